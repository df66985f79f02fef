/*
 * Walks the node tree in separate recursive passes for updates, layouts, drawing and hit tests.
 * Each pass turns back at a node that is not active itself, so everything below it is skipped too.
 * Drawing hands transform, alpha, clip and the decorative flag down by value in a DrawContext, so
 * siblings cannot affect each other; the update pass gathers one minimum through a shared pointer.
 */
#include "engine/render.h"

#include <algorithm>
#include <limits>

#include "engine/animation.h"

namespace eng {

namespace {
void UpdateRec(Node& n, float dt, double* next_change) {
  if (!n.active_self() || n.destroyed()) return;
  n.Update(dt);
  if (Animation* a = n.animation_if_any()) {
    // Stepped before it is asked, so the answer counts from the state this frame reached.
    a->Step(n, dt);
    if (next_change) *next_change = std::min(*next_change, a->SecondsUntilChange());
  }
  // Index loop: an update may add children (they start next frame) or destroy some.
  for (size_t i = 0; i < n.children().size(); ++i) {
    Node* c = n.children()[i].get();
    UpdateRec(*c, dt, next_change);
  }
}

void LayoutRec(Node& n) {
  if (!n.active_self()) return;
  if (n.layout_dirty()) {
    // Cleared first, so a rebuild that marks the node dirty again keeps that mark for the next
    // pass.
    n.ClearLayoutDirty();
    n.RebuildLayout();
  }
  for (size_t i = 0; i < n.children().size(); ++i) LayoutRec(*n.children()[i]);
}

void DrawRec(const Node& n, const DrawContext& parent, DrawList& list) {
  if (!n.active_self()) return;
  DrawContext ctx = parent;
  ctx.world = parent.world * n.LocalTransform();
  if (n.draw_scale != 1) ctx.world = ctx.world * Affine::Compose({0, 0}, 0, {n.draw_scale, n.draw_scale});
  if (n.feedback_scale != 1) {
    // About the rect's centre, whatever the pivot: a pressed button shrinks in place.
    const Rect l = n.LocalRect();
    const Vec2 c{l.x + l.w / 2, l.y + l.h / 2};
    // With centre (50, 20) and scale 0.9 the centre stays put and the corner (0, 0) moves to (5,
    // 2).
    ctx.world = ctx.world * Affine::Compose(c, 0, {n.feedback_scale, n.feedback_scale}) *
                Affine::Compose({-c.x, -c.y}, 0, {1, 1});
  }
  ctx.alpha = parent.alpha * n.group_alpha;
  // Leaves out the children as well, since their alpha is multiplied by this one.
  if (ctx.alpha <= 0.001f) return;
  ctx.decorative = parent.decorative || n.decorative;
  const size_t first = list.items.size();
  n.Draw(list, ctx);
  if (ctx.decorative)
    for (size_t i = first; i < list.items.size(); ++i) list.items[i].decorative = true;
  // Set after the node's own Draw, so only the children are clipped.
  if (n.clip_children) {
    // Clip rect = the node's world bounds (rotation is not supported for clipping).
    Rect l = n.LocalRect();
    Vec2 a = ctx.world.Apply({l.x, l.y}), b = ctx.world.Apply({l.x + l.w, l.y + l.h});
    Rect r{std::min(a.x, b.x), std::min(a.y, b.y), std::abs(b.x - a.x), std::abs(b.y - a.y)};
    ctx.clip = ctx.clipped ? ctx.clip.Intersect(r) : r;
    ctx.clipped = true;
  }
  for (auto& c : n.children()) DrawRec(*c, ctx, list);
}

Node* HitRec(Node& n, Vec2 world) {
  if (!n.active_self()) return nullptr;
  if (n.clip_children && !n.WorldRect().Contains(world)) return nullptr;
  for (auto it = n.children().rbegin(); it != n.children().rend(); ++it)
    if (Node* hit = HitRec(**it, world)) return hit;
  // Asked after the children, which are drawn over it.
  if (n.raycast_target && n.HitTest(world)) return &n;
  return nullptr;
}
}  // namespace

double UpdateTree(Node& root, float dt) {
  double next_change = std::numeric_limits<double>::infinity();
  UpdateRec(root, dt, &next_change);
  return next_change;
}
void RebuildLayouts(Node& root) { LayoutRec(root); }

void BuildDrawList(const Node& root, DrawList& list) {
  DrawContext ctx;
  // The root's own parent space is the world.
  DrawRec(root, ctx, list);
}

Node* HitTestTree(Node& root, Vec2 world) { return HitRec(root, world); }

}  // namespace eng

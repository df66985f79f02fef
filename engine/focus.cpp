#include "engine/focus.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/app.h"
#include "engine/panels.h"
#include "engine/render.h"
#include "engine/scroll_view.h"
#include "engine/input_field.h"
#include "engine/widgets.h"

namespace eng {

namespace {

// Below this summed alpha a button counts as hidden (faded out, not yet faded in).
constexpr float kHiddenAlpha = 0.05f;

bool Inside(const Node* n, const Node* ancestor) {
  for (; n; n = n->parent())
    if (n == ancestor) return true;
  return false;
}

const Panel* PanelOf(const Node* n) {
  for (; n; n = n->parent())
    if (auto* p = dynamic_cast<const Panel*>(n)) return p;
  return nullptr;
}

ScrollView* ScrollerOf(Node* n) {
  for (n = n ? n->parent() : nullptr; n; n = n->parent())
    if (auto* s = dynamic_cast<ScrollView*>(n)) return s;
  return nullptr;
}

// What the ring can stand on: buttons and text fields (Enter starts editing a field, as a tap).
bool Interactive(const Node& n) {
  if (auto* b = dynamic_cast<const Button*>(&n)) return b->interactable;
  if (auto* f = dynamic_cast<const InputField*>(&n)) return f->interactable;
  return false;
}

bool FocusFirst(const Node& n) {
  auto* b = dynamic_cast<const Button*>(&n);
  return b && b->focus_first;
}

void Collect(Node& n, std::vector<Node*>& out) {
  if (!n.active_self() || n.destroyed()) return;
  if (dynamic_cast<Button*>(&n) || dynamic_cast<InputField*>(&n)) out.push_back(&n);
  for (auto& c : n.children()) Collect(*c, out);
}

Vec2 Centre(const Node& b) { return b.WorldRect().Center(); }

}  // namespace

void FocusNavigator::SetKeysInUse(bool on) {
  if (on == keys_in_use_) return;
  keys_in_use_ = on;
  if (on) Refresh();
}

Node* FocusNavigator::focused() const {
  if (!focus_ || focus_token_.expired()) return nullptr;
  return focus_;
}

void FocusNavigator::Focus(Node* b) { SetFocus(b, true); }

void FocusNavigator::SetFocus(Node* b, bool chosen) {
  focus_ = b;
  focus_token_ = b ? b->token() : OwnerToken();
  picked_ = !chosen;
  if (!b) return;
  if (chosen) Remember(b);
  // A button partly scrolled out of its list is scrolled fully into sight.
  if (ScrollView* view = ScrollerOf(b)) {
    Rect r = b->WorldRect(), v = view->WorldRect();
    Vec2 off = view->content_offset();
    const float margin = 20;
    bool moved = false;
    if (view->vertical) {
      if (r.y < v.y) off.y += v.y - r.y + margin, moved = true;
      else if (r.y + r.h > v.y + v.h) off.y -= r.y + r.h - (v.y + v.h) + margin, moved = true;
    }
    if (view->horizontal && !view->paging) {
      if (r.x < v.x) off.x -= v.x - r.x + margin, moved = true;
      else if (r.x + r.w > v.x + v.w) off.x += r.x + r.w - (v.x + v.w) + margin, moved = true;
    }
    if (moved) view->SetContentOffset(off, false);
  }
}

void FocusNavigator::Remember(Node* b) {
  const Panel* p = PanelOf(b);
  if (!p) return;
  // Forget panels that are gone.
  for (auto it = memory_.begin(); it != memory_.end();)
    it = it->second.panel_token.expired() ? memory_.erase(it) : std::next(it);
  memory_[p] = {p->token(), b->token(), b};
}

bool FocusNavigator::Focusable(const Node& b, Vec2* at) const {
  if (!Interactive(b) || !b.active_in_hierarchy() || b.destroyed()) return false;
  if (b.EffectiveAlpha() < kHiddenAlpha) return false;
  Rect r = b.WorldRect();
  if (r.w <= 1 || r.h <= 1) return false;
  // The centre first, then points a quarter of the way in from each corner (a badge may sit on
  // the centre of a button; a list may show only part of one).
  const Vec2 points[] = {r.Center(),
                         {r.x + r.w * 0.25f, r.y + r.h * 0.25f},
                         {r.x + r.w * 0.75f, r.y + r.h * 0.25f},
                         {r.x + r.w * 0.25f, r.y + r.h * 0.75f},
                         {r.x + r.w * 0.75f, r.y + r.h * 0.75f}};
  Vec2 canvas = canvas_.size;
  for (Vec2 p : points) {
    if (p.x < 0 || p.y < 0 || p.x > canvas.x || p.y > canvas.y) continue;
    Node* hit = HitTestTree(canvas_, p);
    if (hit && Inside(hit, &b)) {
      if (at) *at = p;
      return true;
    }
  }
  return false;
}

std::vector<Node*> FocusNavigator::Candidates() const {
  std::vector<Node*> all, out;
  Collect(canvas_, all);
  for (Node* b : all)
    if (Focusable(*b)) out.push_back(b);
  return out;
}

void FocusNavigator::PickDefault() {
  std::vector<Node*> c = Candidates();
  if (c.empty()) {
    focus_ = nullptr;
    focus_token_ = {};
    return;
  }
  // The panel on top is the one whose buttons are reachable; come back to its last focus.
  const Panel* top = nullptr;
  for (Node* b : c)
    if (const Panel* p = PanelOf(b)) top = p;  // tree order: popups come after screens
  if (auto it = memory_.find(top); top && it != memory_.end() && !it->second.panel_token.expired() &&
                                   !it->second.button_token.expired() &&
                                   std::find(c.begin(), c.end(), it->second.button) != c.end()) {
    SetFocus(it->second.button, true);
    return;
  }
  // Else the button the panel's layout names to start on.
  for (Node* b : c)
    if (FocusFirst(*b) && (!top || PanelOf(b) == top)) {
      SetFocus(b, false);
      return;
    }
  // Else the panel's biggest button (its main action, as a rule), the one nearer the centre
  // of two about as big.
  Vec2 mid = canvas_.size * 0.5f;
  Node* best = nullptr;
  float best_area = 0, best_d = 0;
  for (Node* b : c) {
    if (top && PanelOf(b) != top) continue;
    Rect r = b->WorldRect();
    float area = r.w * r.h, d = (Centre(*b) - mid).Length();
    bool same = best && std::abs(area - best_area) <= 0.05f * std::max(area, best_area);
    if (!best || (same ? d < best_d : area > best_area)) best = b, best_area = area, best_d = d;
  }
  SetFocus(best ? best : c.front(), false);
}

void FocusNavigator::Refresh() {
  if (!keys_in_use_) return;
  Node* f = focused();
  if (f && Focusable(*f)) {
    // A start picked while the panel's first button was still on its way in (faded out,
    // covered) gives way to it once it can be reached, unless the player moved on already.
    if (picked_ && !FocusFirst(*f)) {
      std::vector<Node*> all;
      Collect(canvas_, all);
      const Panel* panel = PanelOf(f);
      for (Node* b : all)
        if (FocusFirst(*b) && PanelOf(b) == panel && Focusable(*b)) {
          SetFocus(b, false);
          break;
        }
    }
    return;
  }
  // With nothing to stand on (a screen on its way in), looking again every few frames will do:
  // a look hit-tests every button.
  if (!f && idle_frames_ > 0) {
    --idle_frames_;
    return;
  }
  PickDefault();
  idle_frames_ = focused() ? 0 : 5;
}

bool FocusNavigator::Move(Direction d) {
  Node* from = focused();
  if (!from || !Focusable(*from)) {
    PickDefault();
    return focused() != nullptr;
  }
  const Vec2 dir = d == Direction::Left    ? Vec2{-1, 0}
                   : d == Direction::Right ? Vec2{1, 0}
                   : d == Direction::Up    ? Vec2{0, 1}
                                           : Vec2{0, -1};
  const Vec2 c = Centre(*from);
  const Rect fr = from->WorldRect();
  const bool horizontal = d == Direction::Left || d == Direction::Right;
  Node* best = nullptr;
  float best_score = std::numeric_limits<float>::max();
  for (Node* b : Candidates()) {
    if (b == from || Inside(b, from) || Inside(from, b)) continue;
    Vec2 v = Centre(*b) - c;
    if (v.x * dir.x + v.y * dir.y <= 1) continue;  // its centre lies that way
    const Rect r = b->WorldRect();
    // Gap between the facing edges along the direction, and between the two rects across it
    // (0 when they overlap there: a wide button straight above counts as straight above).
    float along = d == Direction::Right ? r.x - (fr.x + fr.w)
                  : d == Direction::Left ? fr.x - (r.x + r.w)
                  : d == Direction::Up   ? r.y - (fr.y + fr.h)
                                         : fr.y - (r.y + r.h);
    along = std::max(along, 0.f);
    float across = horizontal ? std::max({0.f, r.y - (fr.y + fr.h), fr.y - (r.y + r.h)})
                              : std::max({0.f, r.x - (fr.x + fr.w), fr.x - (r.x + r.w)});
    float centre_across = std::abs(horizontal ? v.y : v.x);
    // Far off to the side and hardly that way at all: not "that way" to a player.
    if (across > 2 * (v.x * dir.x + v.y * dir.y)) continue;
    float score = along + 2 * across + 0.1f * centre_across;
    if (score < best_score) best_score = score, best = b;
  }
  if (best) {
    Focus(best);
    return true;
  }
  // Nothing that way: the list the button sits in scrolls on (a pager turns a page).
  for (ScrollView* view = ScrollerOf(from); view; view = ScrollerOf(view)) {
    bool vertical_move = d == Direction::Up || d == Direction::Down;
    if (vertical_move && view->vertical && !view->paging) {
      Vec2 off = view->content_offset();
      Vec2 before = off;
      off.y += d == Direction::Down ? view->wheel_step : -view->wheel_step;
      view->SetContentOffset(off, false);
      if (view->content_offset().y != before.y) return true;
    } else if (view->paging && ((vertical_move && !view->horizontal) || (!vertical_move && view->horizontal))) {
      int next = view->current_index() + (d == Direction::Right || d == Direction::Down ? 1 : -1);
      if (next >= 0 && next < view->page_count()) {
        view->SnapTo(next, true);
        return true;
      }
    }
  }
  return false;
}

bool FocusNavigator::Cycle(bool forward) {
  std::vector<Node*> c = Candidates();
  if (c.empty()) return false;
  // Reading order: rows (centres within half a typical button height count as one row) from
  // the top, then left to right.
  std::stable_sort(c.begin(), c.end(), [](Node* a, Node* b) {
    Vec2 pa = Centre(*a), pb = Centre(*b);
    if (std::abs(pa.y - pb.y) > 40) return pa.y > pb.y;
    return pa.x < pb.x;
  });
  Node* from = focused();
  auto it = std::find(c.begin(), c.end(), from);
  if (it == c.end()) {
    Focus(forward ? c.front() : c.back());
    return true;
  }
  size_t i = static_cast<size_t>(it - c.begin());
  size_t n = c.size();
  Focus(c[forward ? (i + 1) % n : (i + n - 1) % n]);
  return true;
}

bool FocusNavigator::HandleKey(Key k) {
  switch (k) {
    case Key::Left:
    case Key::Right:
    case Key::Up:
    case Key::Down: {
      // The first key only shows where the focus is.
      Node* f = focused();
      if (!f || !Focusable(*f)) {
        PickDefault();
        return true;
      }
      Move(k == Key::Left    ? Direction::Left
           : k == Key::Right ? Direction::Right
           : k == Key::Up    ? Direction::Up
                             : Direction::Down);
      return true;
    }
    case Key::Tab:
    case Key::BackTab: return Cycle(k == Key::Tab);
    case Key::Enter: {
      Node* f = focused();
      Vec2 at;
      if (!f || !Focusable(*f, &at)) {
        PickDefault();
        return focused() != nullptr;
      }
      if (tap) tap(at);
      else if (auto* b = dynamic_cast<Button*>(f)) b->Click();
      return true;
    }
    default: return false;
  }
}

bool FocusNavigator::RingRect(Rect* out) const {
  if (!keys_in_use_) return false;
  Node* f = focused();
  if (!f || !f->active_in_hierarchy()) return false;
  Rect r = f->WorldRect();
  const float grow = kRingGap + kRingWidth + kRingEdge;
  // Kept inside the canvas, so a button at its edge still shows all four sides of its ring.
  Vec2 c = canvas_.size;
  float x0 = std::max(r.x - grow, 0.f), y0 = std::max(r.y - grow, 0.f);
  float x1 = std::min(r.x + r.w + grow, c.x), y1 = std::min(r.y + r.h + grow, c.y);
  *out = {x0, y0, std::max(x1 - x0, 0.f), std::max(y1 - y0, 0.f)};
  return true;
}

void FocusRingNode::Draw(DrawList& list, const DrawContext& ctx) const {
  Rect r;
  if (!nav_.RingRect(&r)) return;
  // A bright band between two dark edges: visible on light and dark backgrounds alike.
  auto frame = [&](Rect o, float width, Color color) {
    const Rect bars[] = {{o.x, o.y, o.w, width},
                         {o.x, o.y + o.h - width, o.w, width},
                         {o.x, o.y + width, width, o.h - 2 * width},
                         {o.x + o.w - width, o.y + width, width, o.h - 2 * width}};
    for (const Rect& b : bars) {
      DrawItem it;
      it.kind = DrawItem::Kind::Rect;
      it.world = Affine{};
      it.local = b;
      it.color = color;
      it.color.a *= ctx.alpha;
      list.items.push_back(it);
    }
  };
  const float e = FocusNavigator::kRingEdge, w = FocusNavigator::kRingWidth;
  const Color dark{0.06f, 0.07f, 0.13f, 0.9f};
  const Color bright{1.f, 0.84f, 0.18f, 1.f};
  frame(r, e, dark);
  frame({r.x + e, r.y + e, r.w - 2 * e, r.h - 2 * e}, w, bright);
  frame({r.x + e + w, r.y + e + w, r.w - 2 * (e + w), r.h - 2 * (e + w)}, e, dark);
}

}  // namespace eng

/*
 * Moves one child node, "Content", inside a clipped viewport in answer to drags, wheel turns and
 * snap requests. The scroll offset is not stored: it is read back from Content's position, and the
 * moves made here finish in ContentMoved, which tells listeners and makes pages that came into
 * view. A drag positions the content directly and leaves behind either a velocity or a target
 * offset. Update then carries that on frame by frame, as a snap spring, a return from past an end
 * or a decaying glide. Paging adds a resting index and turns it into offsets through the page
 * stride.
 */
#include "engine/scroll_view.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/log.h"
#include "engine/grid_view.h"
#include "engine/template.h"
#include "engine/widget_util.h"

namespace eng {

using namespace widget_util;

// ---------------------------------------------------------------- ScrollView

ScrollView::ScrollView(std::string name) : Node(std::move(name)) {
  clip_children = true;
  raycast_target = true;  // drags on empty parts of the viewport scroll too
}

// The token is tested before the pointer is followed, since Content may have been destroyed
// elsewhere. A cached node that now has another parent is dropped too, and the search by name
// starts again.
Node* ScrollView::content() {
  if (content_ && !content_token_.expired() && content_->parent() == this) return content_;
  content_ = Find("Content");
  if (!content_) {
    auto c = std::make_unique<Node>("Content");
    c->anchor_min = {0, 0};
    c->anchor_max = {1, 1};
    c->size = {0, 0};
    c->pivot = {0, 1};
    content_ = AddChild(std::move(c));
  }
  content_token_ = content_->token();
  return content_;
}

// Being const, this cannot create Content as content() does; without one the offset is 0. World y
// grows upwards, so the vertical offset is how far Content's top edge lies above the viewport's:
// view 500, content 1200, bottom edge at -600 gives -600 + 1200 - 500 = 100.
float ScrollView::OffsetAxis(int a) const {
  const Node* c = (content_ && !content_token_.expired() && content_->parent() == this)
                      ? content_
                      : Find("Content");
  if (!c) return 0;
  float min = MinEdge(*c, a, true);
  if (a == 0) return -min;
  return min + Get(c->RectSize(), 1) * c->scale.y - ViewLength(1);
}

// Inverse of OffsetAxis. Shifting the position by the difference between wanted and present edge
// works whatever Content's anchors and pivot are. It neither clamps nor notifies: callers do the
// first beforehand and call ContentMoved once after both axes.
void ScrollView::SetOffsetAxis(int a, float offset) {
  Node* c = content();
  float len = Get(c->RectSize(), a) * Get(c->scale, a);
  float want = a == 0 ? -offset : ViewLength(1) + offset - len;
  float now = MinEdge(*c, a, true);
  Put(c->position, a, Get(c->position, a) + (want - now));
}

void ScrollView::SetContentLength(int a, float length) {
  Node* c = content();
  // Update gets here every frame when paging with an item count, so an unchanged length must leave
  // the node alone.
  if (std::abs(Get(c->RectSize(), a) - length) < 1e-4f) return;
  ResizeKeepStart(*c, a, length);
}

Vec2 ScrollView::content_offset() const { return {OffsetAxis(0), OffsetAxis(1)}; }

Vec2 ScrollView::max_offset() const {
  const Node* c = Find("Content");
  if (!c) return {0, 0};
  Vec2 s = c->RectSize().Mul(c->scale);
  // Content shorter than the view gives 0, not a negative range, which also keeps the clamps to
  // [0, max] valid.
  return {std::max(0.f, s.x - ViewLength(0)), std::max(0.f, s.y - ViewLength(1))};
}

Vec2 ScrollView::normalized_position() const {
  Vec2 o = content_offset(), m = max_offset();
  // An axis with nothing to scroll reads 0 instead of dividing by zero. During an elastic
  // overshoot the result leaves 0..1: offset -70 of 700 gives -0.1.
  return {m.x > 0 ? o.x / m.x : 0.f, m.y > 0 ? o.y / m.y : 0.f};
}

void ScrollView::SetNormalizedPosition(Vec2 p, bool animate) {
  Vec2 m = max_offset();
  SetContentOffset({p.x * m.x, p.y * m.y}, animate);
}

void ScrollView::SetContentOffset(Vec2 offset, bool animate) {
  Vec2 m = max_offset();
  if (movement != Movement::Unrestricted) {
    offset.x = std::clamp(offset.x, 0.f, m.x);
    offset.y = std::clamp(offset.y, 0.f, m.y);
  }
  // Only the target is recorded; Update does the moving. offset_vel_ is kept on purpose, so a
  // glide that starts in mid-movement carries on from the present speed.
  if (animate) {
    target_ = offset;
    has_target_ = true;
    return;
  }
  has_target_ = false;
  offset_vel_ = {0, 0};
  for (int a = 0; a < 2; ++a)
    if (AxisOn(a)) SetOffsetAxis(a, Get(offset, a));
  ContentMoved();
}

// A growing x offset means content moving left, hence the minus; a growing y offset means content
// moving up, which is already positive.
Vec2 ScrollView::velocity() const { return {-offset_vel_.x, offset_vel_.y}; }

bool ScrollView::ScrollWheel(float notches) {
  if (!vertical || !scroll_enabled || dragging_ || notches == 0) return false;
  if (paging && !horizontal) {
    SnapTo(current_index() + (notches > 0 ? -1 : 1), true);
    return true;
  }
  // Counting from a pending target keeps the rest of an unfinished glide: with a target of 400,
  // one notch up lands on 240. The turn counts as used even when the view is already at its end.
  Vec2 off = has_target_ ? target_ : content_offset();
  off.y -= notches * wheel_step;
  SetContentOffset(off, false);
  return true;
}

// The content stays where it is, but an elastic view left past an end still springs back on the
// next Update.
void ScrollView::StopMovement() {
  has_target_ = false;
  offset_vel_ = {0, 0};
}

void ScrollView::ContentMoved() {
  Vec2 n = normalized_position();
  // Content that fits the view has a constant normalized position, so listeners hear nothing, yet
  // OnScrolled and page making below still run. The new value is stored before Emit so that a
  // listener moving the content again compares against it.
  if (std::abs(n.x - last_normalized_.x) > 1e-6f || std::abs(n.y - last_normalized_.y) > 1e-6f) {
    last_normalized_ = n;
    on_value_changed.Emit(n);
  }
  OnScrolled();
  MakeVisibleItems();
}

// ---- paging ----

int ScrollView::PageCountRaw() const {
  if (item_count >= 0) return item_count;
  const Node* c = Find("Content");
  if (!c) return 0;
  int n = 0;
  for (auto& ch : c->children()) n += ch->active_self() ? 1 : 0;
  return n;
}

float ScrollView::PageLength() const {
  float s = Get(item_size, PageAxis());
  return s > 0 ? s : ViewLength(PageAxis());
}

int ScrollView::page_count() const { return PageCountRaw(); }

int ScrollView::NearestIndex() const {
  int n = page_count();
  if (n <= 0) return -1;
  float stride = PageStride();
  if (stride <= 0) return 0;
  // Offset 500 with stride 300 gives 1.67, so page 2. The clamp covers offsets past either end.
  float frac = (OffsetAxis(PageAxis()) - PageStart()) / stride;
  return std::clamp(static_cast<int>(std::lround(frac)), 0, n - 1);
}

int ScrollView::current_index() const {
  if (dragging_) return NearestIndex();
  // The page count may have shrunk since index_ was set, so it is clamped on reading; the inner
  // max keeps the bounds in order when there are no pages.
  return std::clamp(index_, 0, std::max(0, page_count() - 1));
}

float ScrollView::SnapOffset(int index) const {
  int ax = PageAxis();
  float off = PageStart() + static_cast<float>(index) * PageStride();
  // Late pages may be unable to reach the viewport's start: five pages of 300 in a view of 720 can
  // scroll 780 at most, so page 4 rests at 780, not 1200.
  if (movement != Movement::Unrestricted) off = std::clamp(off, 0.f, Get(max_offset(), ax));
  return off;
}

float ScrollView::ItemEdgeOffset(int index) const {
  return PageStart() + static_cast<float>(index) * PageStride() - OffsetAxis(PageAxis());
}

// Chooses the page for a release from position and speed. At 1.3 strides a slow release goes to
// page 1, a forward flick to 2 and a backward flick to 1.
int ScrollView::PageTarget() const {
  int n = page_count();
  if (n <= 0) return 0;
  float stride = PageStride();
  if (stride <= 0) return 0;
  int ax = PageAxis();
  float frac = (OffsetAxis(ax) - PageStart()) / stride;
  float v = Get(offset_vel_, ax);  // > 0: towards later pages
  int target;
  // Absorbs rounding when the view rests on a page: at 1.9995 a forward flick must lead to 3, but
  // a bare floor would give 2 and go nowhere.
  constexpr float kEps = 1e-3f;
  if (std::abs(v) < flick_velocity) target = static_cast<int>(std::lround(frac));
  else if (v > 0) target = static_cast<int>(std::floor(frac + kEps)) + 1;
  else target = static_cast<int>(std::ceil(frac - kEps)) - 1;
  return std::clamp(target, 0, n - 1);
}

void ScrollView::SizePagingContent() {
  if (!paging || item_count < 0) return;
  int n = item_count;
  // Spacing lies between pages only: three pages of 300 with spacing 20 make 940.
  SetContentLength(PageAxis(), n > 0 ? n * PageLength() + (n - 1) * spacing : 0.f);
}

void ScrollView::SnapTo(int index, bool animate) {
  // Must come first: SnapOffset clamps to max_offset, which depends on Content's length.
  SizePagingContent();
  int n = page_count();
  if (n <= 0) return;
  index_ = std::clamp(index, 0, n - 1);
  Vec2 off = has_target_ ? target_ : content_offset();
  Put(off, PageAxis(), SnapOffset(index_));
  SetContentOffset(off, animate);
}

// The factory is asked only for indices below page_count(). With item_count at -1 the base class
// counts existing children, so an empty Content gets no pages.
void ScrollView::SetItemFactory(std::function<NodePtr(int)> factory) {
  item_factory_ = std::move(factory);
  items_tried_.clear();
  MakeVisibleItems();
}

Node* ScrollView::ItemAt(int index) const {
  auto it = items_.find(index);
  // A page may have been destroyed from outside; its expired token makes the entry read as null.
  if (it == items_.end() || it->second.second.expired()) return nullptr;
  return it->second.first;
}

void ScrollView::MakeVisibleItems() {
  if (!item_factory_) return;
  int n = page_count();
  int ax = PageAxis();
  float off = OffsetAxis(ax), view = ViewLength(ax), len = PageLength(), stride = PageStride();
  for (int i = 0; i < n; ++i) {
    float s = PageStart() + static_cast<float>(i) * stride;
    // Half a unit of slack keeps a neighbour that merely touches the view from being made: at
    // offset 0.3 in a view of 300, the page starting at 300 is skipped.
    if (s + len <= off + 0.5f || s >= off + view - 0.5f) continue;
    // Marked before the call, so an index whose factory throws or returns null is not tried again
    // every frame.
    if (!items_tried_.insert(i).second) continue;
    NodePtr node;
    try {
      node = item_factory_(i);
    } catch (const std::exception& e) {
      LogError("scroll view " + Path() + ": item " + std::to_string(i) + " failed: " + e.what());
    }
    if (!node) continue;
    Node* raw = content()->AddChild(std::move(node));
    PlaceItem(*raw, i);
    items_[i] = {raw, raw->token()};
    on_item_made.Emit(i, raw);
  }
}

// Vertical slots count from the top while y grows upwards, so they depend on Content's height:
// height 940, start 320 and length 300 put the lower edge at 320.
void ScrollView::PlaceItem(Node& item, int index) {
  const int ax = PageAxis(), x = 1 - ax;
  const float s = PageStart() + static_cast<float>(index) * PageStride(), len = PageLength();
  // The slot along the paging axis; across it the page fills the content.
  if (ax == 0) PlaceOnAxis(item, 0, s, len);
  else PlaceOnAxis(item, 1, content()->RectSize().y - s - len, len);
  Put(item.anchor_min, x, 0);
  Put(item.anchor_max, x, 1);
  Put(item.size, x, 0);
  Put(item.position, x, 0);
}

void ScrollView::KeepPageOnResize() {
  // A page is as long as the view: when the view changes size (the window turned), the pages
  // made so far move to their new slots and the view stays on the page it rested on.
  const Vec2 geometry{PageStride(), Get(content()->RectSize(), PageAxis())};
  // Content's length is part of the comparison because vertical slots move with it even when the
  // stride stays the same.
  if (geometry.x == placed_geometry_.x && geometry.y == placed_geometry_.y) return;
  const bool first = placed_geometry_.x < 0;
  placed_geometry_ = geometry;
  if (first || dragging_) return;
  for (auto& [i, entry] : items_)
    if (!entry.second.expired()) PlaceItem(*entry.first, i);
  const int n = page_count();
  if (n <= 0) return;
  index_ = std::clamp(index_, 0, n - 1);
  // A glide under way is sent to the page's new offset; a resting view jumps there at once.
  if (has_target_) {
    Put(target_, PageAxis(), SnapOffset(index_));
  } else {
    SetOffsetAxis(PageAxis(), SnapOffset(index_));
    ContentMoved();
  }
}

// ---- drags ----

void ScrollView::OnPointerDown(const PointerEvent&) {
  // A touch on a gliding list stops it (pages still finish their snap).
  if (!paging && !has_target_) offset_vel_ = {0, 0};
}

void ScrollView::OnBeginDrag(const PointerEvent& e) {
  // First the listeners: a nested list's hand-over decides here whether this view scrolls.
  on_begin_drag.Emit(e);
  SizePagingContent();
  if (scroll_enabled) {
    dragging_ = true;
    has_target_ = false;
    offset_vel_ = {0, 0};
    // Kept in the view's own space, which does not shift as Content moves under the pointer.
    drag_start_local_ = WorldToLocal(e.world);
    drag_start_offset_ = content_offset();
    samples_.clear();
    samples_.push_back({e.time, drag_start_offset_});
  }
}

void ScrollView::DragTo(const PointerEvent& e) {
  // Each offset is worked out from the start of the drag, not from the previous event, so
  // rubber-band resistance does not pile up and returning the pointer returns the content.
  Vec2 d = WorldToLocal(e.world) - drag_start_local_;
  Vec2 m = max_offset();
  for (int a = 0; a < 2; ++a) {
    if (!AxisOn(a)) continue;
    float off = Get(drag_start_offset_, a) + (a == 0 ? -d.x : d.y);
    float hi = Get(m, a);
    if (movement == Movement::Elastic) {
      if (off < 0) off = RubberDelta(off, ViewLength(a));
      else if (off > hi) off = hi + RubberDelta(off - hi, ViewLength(a));
    } else if (movement == Movement::Clamped) {
      off = std::clamp(off, 0.f, hi);
    }
    SetOffsetAxis(a, off);
  }
  // Samples hold the offset actually reached, so resistance past an end also lowers the release
  // velocity.
  samples_.push_back({e.time, content_offset()});
  // Caps the history by dropping the oldest 16 of 33; release looks only at the newest stretch.
  if (samples_.size() > 32) samples_.erase(samples_.begin(), samples_.begin() + 16);
  ContentMoved();
}

void ScrollView::OnDrag(const PointerEvent& e) {
  if (dragging_ && scroll_enabled) DragTo(e);
  on_drag.Emit(e);
}

void ScrollView::ReleaseVelocity(double now) {
  offset_vel_ = {0, 0};
  if (samples_.size() < 2) return;
  // Movement over the last tenth of a second; a pointer held still before release gives 0.
  constexpr double kWindow = 0.1;
  const Sample& last = samples_.back();
  size_t first = samples_.size() - 1;
  while (first > 0 && samples_[first - 1].time >= last.time - kWindow) --first;
  if (first == samples_.size() - 1) --first;  // the sample just before the window
  const Sample& s0 = samples_[first];
  double span = std::max(last.time, now) - s0.time;
  if (span <= 1e-6) return;
  // Offsets 100 at 1.02 s and 148 at 1.10 s give 48 / 0.08 = 600 units/s.
  offset_vel_ = (last.offset - s0.offset) / static_cast<float>(span);
}

void ScrollView::OnEndDrag(const PointerEvent& e) {
  if (dragging_) {
    if (scroll_enabled) DragTo(e);
    // The order matters: the last move supplies the final sample, and PageTarget needs both the
    // resulting offset and this velocity.
    ReleaseVelocity(e.time);
    dragging_ = false;
    if (paging) {
      index_ = PageTarget();
      // Starting from the present offset leaves the axis across the pages where it is.
      target_ = content_offset();
      Put(target_, PageAxis(), SnapOffset(index_));
      has_target_ = true;
    } else if (!inertia) {
      offset_vel_ = {0, 0};
    }
  }
  on_end_drag.Emit(e);
}

// ---- per frame ----

void ScrollView::Update(float dt) {
  // Length first, then page slots, then movement: each step relies on the one before.
  SizePagingContent();
  if (paging) KeepPageOnResize();
  if (!dragging_ && dt > 0) {
    bool moved = false;
    Vec2 m = max_offset();
    if (has_target_) {
      bool done = true;
      for (int a = 0; a < 2; ++a) {
        if (!AxisOn(a)) continue;
        float cur = OffsetAxis(a), tgt = Get(target_, a);
        float v = Get(offset_vel_, a);
        float next = SmoothDamp(cur, tgt, v, snap_smooth_time, dt);
        // A spring only creeps towards its target, so the last quarter unit is closed at once. The
        // glide ends when both enabled axes have arrived.
        if (std::abs(next - tgt) < 0.25f) {
          next = tgt;
          v = 0;
        } else {
          done = false;
        }
        Put(offset_vel_, a, v);
        if (next != cur) {
          SetOffsetAxis(a, next);
          moved = true;
        }
      }
      if (done) {
        has_target_ = false;
        offset_vel_ = {0, 0};
      }
    } else {
      for (int a = 0; a < 2; ++a) {
        if (!AxisOn(a)) continue;
        float cur = OffsetAxis(a), hi = Get(m, a), v = Get(offset_vel_, a);
        float next = cur;
        // The small margin keeps rounding in the offset read back from the position from counting
        // as past an end.
        bool out = movement != Movement::Unrestricted && (cur < -0.01f || cur > hi + 0.01f);
        if (out && movement == Movement::Elastic) {
          float bound = cur < 0 ? 0.f : hi;
          next = SmoothDamp(cur, bound, v, elasticity, dt);
          if (std::abs(next - bound) < 0.5f) next = bound, v = 0;
        } else if (out) {
          next = std::clamp(cur, 0.f, hi);
          v = 0;
        } else if (inertia && v != 0) {
          // Raising to dt makes the slowdown independent of frame rate: 0.135 over 1/60 s leaves
          // about 0.967, so 1000 becomes 967. Below 1 unit/s the glide stops.
          v *= std::pow(deceleration_rate, dt);
          if (std::abs(v) < 1) v = 0;
          next = cur + v * dt;
          if (movement == Movement::Clamped && (next < 0 || next > hi)) {
            next = std::clamp(next, 0.f, hi);
            v = 0;
          }
        } else {
          v = 0;
        }
        Put(offset_vel_, a, v);
        if (next != cur) {
          SetOffsetAxis(a, next);
          moved = true;
        }
      }
    }
    if (moved) ContentMoved();
  }
  // Needed without movement too, as the page count or the view's size can change while the content
  // rests.
  MakeVisibleItems();
  if (paging) {
    int n = NearestIndex();
    // Starts at -2, which no index equals, so the first Update always records one; -1 (no pages)
    // is recorded but not announced.
    if (n != notified_index_) {
      notified_index_ = n;
      if (n >= 0) on_page_changed.Emit(n);
    }
  }
}

void ScrollView::LoadProperties(const nlohmann::json& j, ResourceLoader&, std::string* error) {
  bool h = horizontal;
  if (ReadBool(j, "horizontal", &h, error)) {
    horizontal = h;
    if (h && !j.contains("vertical")) vertical = false;
  }
  ReadBool(j, "vertical", &vertical, error);
  std::string mv;
  if (ReadString(j, "movement", &mv, error)) {
    if (mv == "elastic") movement = Movement::Elastic;
    else if (mv == "clamped") movement = Movement::Clamped;
    else if (mv == "unrestricted") movement = Movement::Unrestricted;
    else AddErr(error, "movement", "must be \"elastic\", \"clamped\" or \"unrestricted\"");
  }
  ReadFloat(j, "elasticity", &elasticity, error);
  ReadFloat(j, "deceleration", &deceleration_rate, error);
  // A share above 1 would make a glide speed up instead of slowing down.
  deceleration_rate = std::clamp(deceleration_rate, 0.f, 1.f);
  ReadBool(j, "inertia", &inertia, error);
  ReadBool(j, "paging", &paging, error);
  ReadVec(j, "itemSize", &item_size, error);
  // A grid reads "spacing" itself (it may be [x, y]).
  if (!dynamic_cast<GridView*>(this)) ReadFloat(j, "spacing", &spacing, error);
  ReadInt(j, "itemCount", &item_count, error);
  ReadFloat(j, "flickVelocity", &flick_velocity, error);
  ReadFloat(j, "smoothTime", &snap_smooth_time, error);
}

}  // namespace eng

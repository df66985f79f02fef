// ScrollView: a clipped viewport with a "Content" child; drag, inertia, elastic bounds, paging.
//
// Template members (besides the common rect members of engine/template.h):
//   "scroll"      "horizontal", "vertical": bool ("horizontal": true alone means horizontal only),
//                 "movement": "elastic" | "clamped" | "unrestricted", "elasticity",
//                 "deceleration": numbers, "inertia": bool, "paging": bool,
//                 "itemSize": [w, h] | number, "spacing": number, "itemCount": int,
//                 "flickVelocity", "smoothTime": numbers
// A member of the wrong type is reported as "member: what is wrong" and leaves the default.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/draw.h"
#include "engine/node.h"
#include "engine/resources.h"
#include "engine/widgets.h"
#include "engine/listeners.h"

namespace eng {

// A clipped viewport (this node) moving its child "Content" (created, filling the viewport,
// when the template has none). Drags move the content; on release it keeps the drag's velocity
// and slows down (inertia); past the ends it springs back (Elastic), stops (Clamped) or goes on
// (Unrestricted).
//
// Offsets: content_offset() is how far the content has scrolled from its start: x >= 0 to the
// right, y >= 0 downwards (the content moves left / up). normalized_position() is that offset
// divided by the scrollable length per axis: 0 at the start (left, top), 1 at the end.
// velocity() is the content's own movement in units/s (x > 0: moving right, y > 0: moving up).
//
// Paging: items of item_size along the scroll axis (horizontal if enabled, else vertical), with
// spacing between them, item i starting at i * (item + spacing) in the content. On release the
// view snaps to the nearest item; a release faster than flick_velocity moves to the next item
// in the flick's direction from where the drag left the content (one page at most). Snapping
// is a critically damped spring with snap_smooth_time. on_page_changed runs from Update (once
// per frame at most) when NearestIndex() changed, and on the first Update. With an item factory
// the pages are made when they first come into view and kept.
//
// Drags: the input router delivers OnBeginDrag/OnDrag/OnEndDrag here when the pointer moved
// past its threshold on anything inside (a pressed button then gets no click). on_begin_drag
// listeners run before the view's own handling (they may set scroll_enabled for this drag);
// on_drag and on_end_drag listeners run after it, so an on_end_drag listener sees the release
// velocity and may call SnapTo to choose a different page. With scroll_enabled false drags move
// nothing but the listeners still run (a nested list hands a drag over to an outer pager by
// forwarding the events to the pager's OnBeginDrag/OnDrag/OnEndDrag). Velocity is measured from
// PointerEvent::time over the last 0.1 s of the drag.
class ScrollView : public Node {
 public:
  explicit ScrollView(std::string name = "");
  const char* type_name() const override { return "scroll"; }

  enum class Movement { Elastic, Clamped, Unrestricted };
  bool horizontal = false, vertical = true;
  Movement movement = Movement::Elastic;
  float elasticity = 0.1f;           // seconds to spring back past an end
  bool inertia = true;
  float deceleration_rate = 0.135f;  // share of the velocity left after one second
  bool scroll_enabled = true;

  bool paging = false;
  Vec2 item_size{0, 0};  // 0 on an axis: the viewport's size
  float spacing = 0;
  int item_count = -1;   // -1: the active children of Content; otherwise the view sizes Content
  float flick_velocity = 50;
  float snap_smooth_time = 0.1f;

  // The child "Content" (created when missing).
  Node* content();
  Vec2 content_offset() const;
  Vec2 max_offset() const;
  // Moves the content (clamped to the ends unless movement is Unrestricted); animate glides
  // there with the snap spring.
  void SetContentOffset(Vec2 offset, bool animate = false);
  Vec2 normalized_position() const;
  void SetNormalizedPosition(Vec2 p, bool animate = false);
  Vec2 velocity() const;
  // Stops inertia and any snap in progress.
  void StopMovement();
  // A mouse wheel turned by `notches` (> 0: away from the user) over the view: a vertical view
  // moves towards its start (up) by wheel_step per notch, a paged one by one page per turn.
  // False when the view does not scroll vertically (the wheel then goes to an outer view).
  bool ScrollWheel(float notches);
  float wheel_step = 160;
  bool dragging() const { return dragging_; }
  bool animating() const { return has_target_; }

  // ---- paging ----
  int page_count() const;
  // The page the view rests on or is snapping to (the nearest one while dragging).
  int current_index() const;
  // The page whose start is nearest to the viewport's start; -1 without pages.
  int NearestIndex() const;
  // Index clamped to the pages; without animation the content jumps there at once.
  void SnapTo(int index, bool animate);
  // Where item i's start edge is relative to the viewport's start edge along the paging axis
  // (x: its left edge minus the viewport's left edge; y: how far below the viewport's top).
  float ItemEdgeOffset(int index) const;
  // Pages made on demand: called once per index when the page first comes into view; the node
  // is added to Content and placed on its slot (a null result means no page there).
  void SetItemFactory(std::function<NodePtr(int index)> factory);
  Node* ItemAt(int index) const;

  Listeners<Vec2> on_value_changed;  // normalized_position, whenever the content moved
  Listeners<int> on_page_changed;    // NearestIndex() changed
  // A page made by the item factory, right after it was added to Content and placed on its slot.
  Listeners<int, Node*> on_item_made;
  Listeners<const PointerEvent&> on_begin_drag, on_drag, on_end_drag;

  bool WantsDrag() const override { return horizontal || vertical; }
  void OnPointerDown(const PointerEvent& e) override;
  void OnBeginDrag(const PointerEvent& e) override;
  void OnDrag(const PointerEvent& e) override;
  void OnEndDrag(const PointerEvent& e) override;
  void Update(float dt) override;
  void LoadProperties(const nlohmann::json& j, ResourceLoader& res, std::string* error) override;

 protected:
  // Called after every change of the content offset.
  virtual void OnScrolled() {}
  // Paging geometry (GridView pages by rows).
  virtual int PageCountRaw() const;
  virtual float PageStart() const { return 0; }
  virtual float PageLength() const;
  float PageStride() const { return PageLength() + spacing; }
  int PageAxis() const { return horizontal ? 0 : 1; }
  // Along one axis, offset -> where the content's edge goes, and the other way round.
  void SetOffsetAxis(int axis, float offset);
  float OffsetAxis(int axis) const;
  void SetContentLength(int axis, float length);
  void ContentMoved();
  float ViewLength(int axis) const { return axis == 0 ? RectSize().x : RectSize().y; }

 private:
  bool AxisOn(int a) const { return a == 0 ? horizontal : vertical; }
  void DragTo(const PointerEvent& e);
  void ReleaseVelocity(double now);
  int PageTarget() const;
  // With item_count set, Content's length along the paging axis follows it.
  void SizePagingContent();
  void MakeVisibleItems();
  // Puts a made page on its slot along the paging axis.
  void PlaceItem(Node& item, int index);
  void KeepPageOnResize();
  float SnapOffset(int index) const;

  Node* content_ = nullptr;
  OwnerToken content_token_;
  bool dragging_ = false;
  Vec2 drag_start_local_, drag_start_offset_;
  struct Sample {
    double time;
    Vec2 offset;
  };
  std::vector<Sample> samples_;
  Vec2 offset_vel_;  // of content_offset(), units/s
  bool has_target_ = false;
  Vec2 target_;
  int index_ = 0;
  Vec2 placed_geometry_{-1, -1};  // page stride and content length the pages were placed for
  int notified_index_ = -2;
  Vec2 last_normalized_{-1, -1};
  std::function<NodePtr(int)> item_factory_;
  std::map<int, std::pair<Node*, OwnerToken>> items_;
  std::set<int> items_tried_;
};

}  // namespace eng

// Extra widgets: toggles, sliders, text input, layout groups, scroll views, recycling grids and
// particle bursts. Basic widgets (Image, Text, Button) live in engine/widgets.h.
//
// Sections
//   Listeners      small listener list shared by the widgets (ids, safe removal while emitting)
//   Toggle         on/off button, optionally one of a ToggleGroup
//   ToggleGroup    keeps at most (or, by default, exactly) one of its toggles on
//   Slider         value in [min, max] shown through a "Fill" child and an optional "Handle"
//   InputField     one line of text typed through the static Dispatch* calls
//   LayoutGroup    HLayout / VLayout: place active children in a row or a column
//   ScrollView     clipped viewport with a "Content" child; drag, inertia, elastic bounds, paging
//   GridView       recycling list/grid on a ScrollView; only visible cells exist
//   ParticleEffect deterministic burst of squares or sprites
//
// Template members (besides the common rect members of engine/template.h):
//   "toggle"      Button members + "isOn": bool, "group": "NAME" (nearest ToggleGroup of that
//                 name among the ancestors' subtrees, resolved when first needed)
//   "togglegroup" "allowSwitchOff": bool
//   "slider"      "min", "max", "value": numbers, "wholeNumbers": bool, "interactable": bool,
//                 "fillMode": "amount" | "width"
//   "input"       Image members + "text", "placeholder": strings, "characterLimit": int,
//                 "fontSize": int, "textColor", "placeholderColor": "#RRGGBB[AA]",
//                 "align": "left" | "center" | "right", "interactable": bool
//   "hlayout", "vlayout"
//                 "padding": [left, right, top, bottom] | number, "spacing": number,
//                 "childAlign": "topLeft" | "top" | "topRight" | "left" | "center" | "right" |
//                 "bottomLeft" | "bottom" | "bottomRight", "controlWidth", "controlHeight",
//                 "reverse", "fit": bool, "ignore": ["child name", ...]
//   "scroll"      "horizontal", "vertical": bool ("horizontal": true alone means horizontal only),
//                 "movement": "elastic" | "clamped" | "unrestricted", "elasticity",
//                 "deceleration": numbers, "inertia": bool, "paging": bool,
//                 "itemSize": [w, h] | number, "spacing": number, "itemCount": int,
//                 "flickVelocity", "smoothTime": numbers
//   "grid"        "scroll" members + "columns": int, "cellSize": [w, h], "spacing": number |
//                 [x, y], "padding": [l, r, t, b] | number, "count": int,
//                 "cellTemplate": "LAYOUT NAME" | "cell": {node object}
//   "particles"   "burst": int, "lifetime", "lifetimeRandom": numbers, "speed": [min, max] |
//                 number, "angle" (direction, degrees CCW, 90 = up), "spread" (cone, degrees),
//                 "gravity" (units/s^2 downward), "radius" (emission disc), "startSize",
//                 "endSize": numbers, "startColor", "endColor": "#RRGGBB[AA]", "sprite":
//                 "GROUP/NAME", "playOnAwake": bool, "worldSpace": bool, "rate", "duration":
//                 numbers, "loop": bool, "seed": int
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

namespace eng {

// Registers "toggle", "togglegroup", "slider", "input", "hlayout", "vlayout", "scroll", "grid"
// and "particles" for templates. Called once by the template builder's built-in registration.
void RegisterExtraWidgetTypes();

// ---------------------------------------------------------------------------- Listeners

namespace detail {
void LogListenerFailure(const char* what);
}

// Listeners run in registration order. A listener may add or remove listeners (removed ones are
// skipped, added ones run from the next Emit). A listener that throws is logged and skipped.
template <class... Args>
class Listeners {
 public:
  using Fn = std::function<void(Args...)>;
  int Add(Fn fn) {
    slots_.push_back({next_id_, std::move(fn)});
    return next_id_++;
  }
  void Remove(int id) {
    for (size_t i = 0; i < slots_.size(); ++i)
      if (slots_[i].id == id) {
        slots_.erase(slots_.begin() + static_cast<long>(i));
        return;
      }
  }
  void Clear() { slots_.clear(); }
  size_t size() const { return slots_.size(); }
  void Emit(Args... args) const {
    if (slots_.empty()) return;
    std::weak_ptr<int> alive = alive_;
    auto copy = slots_;
    for (auto& s : copy) {
      if (alive.expired() || !Has(s.id) || !s.fn) continue;
      try {
        s.fn(args...);
      } catch (const std::exception& e) {
        detail::LogListenerFailure(e.what());
      } catch (...) {
        detail::LogListenerFailure("unknown exception");
      }
    }
  }

 private:
  bool Has(int id) const {
    for (auto& s : slots_)
      if (s.id == id) return true;
    return false;
  }
  struct Slot {
    int id;
    Fn fn;
  };
  std::vector<Slot> slots_;
  int next_id_ = 1;
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

// ---------------------------------------------------------------------------- Toggle

class ToggleGroup;

// A button that flips between on and off when clicked. In a group that does not allow switching
// off, clicking the toggle that is on changes nothing. A descendant named "Checkmark" is shown
// exactly while the toggle is on.
class Toggle : public Button {
 public:
  explicit Toggle(std::string name = "");
  ~Toggle() override;
  const char* type_name() const override { return "toggle"; }

  bool is_on() const { return is_on_; }
  // Changes the state and runs on_value_changed. Switching on inside a group first switches the
  // toggle that was on off (its listeners run first). Switching off the only toggle that is on
  // in a group that does not allow it is refused.
  void SetIsOn(bool on);
  // The same state change without running any listener (the group's other toggles included).
  void SetIsOnWithoutNotify(bool on);
  Listeners<bool> on_value_changed;

  // Joins a group (null leaves it). The group keeps a pointer; both sides unlink on destruction.
  void SetGroup(ToggleGroup* group);
  ToggleGroup* group();
  // Name of a ToggleGroup to join when first needed (template member "group").
  std::string group_name;

  void Update(float dt) override;
  void LoadProperties(const nlohmann::json& j, ResourceLoader& res, std::string* error) override;

 protected:
  void OnClicked() override;
  void OnChildrenChanged() override { ApplyCheckmark(); }

 private:
  friend class ToggleGroup;
  void Set(bool on, bool notify);
  void ApplyCheckmark();
  void ResolveGroupByName();
  bool is_on_ = false;
  ToggleGroup* group_ = nullptr;
  int resolve_attempts_ = 0;
};

// Keeps its toggles exclusive: switching one on switches the others off. Unless
// allow_switch_off, exactly one stays on (EnsureValidState runs every frame).
class ToggleGroup : public Node {
 public:
  using Node::Node;
  ~ToggleGroup() override;
  const char* type_name() const override { return "togglegroup"; }

  bool allow_switch_off = false;
  const std::vector<Toggle*>& toggles() const { return toggles_; }
  // The toggle that is on (null when none).
  Toggle* ActiveToggle() const;
  bool AnyTogglesOn() const { return ActiveToggle() != nullptr; }
  // Switches every toggle off (only when allow_switch_off).
  void SetAllTogglesOff(bool notify = true);
  // When switching off is not allowed and none is on, switches the first active toggle on
  // without notifying; when several are on, keeps only the first.
  void EnsureValidState();

  void Update(float dt) override { EnsureValidState(); }
  void LoadProperties(const nlohmann::json& j, ResourceLoader& res, std::string* error) override;

 private:
  friend class Toggle;
  void Register(Toggle* t);
  void Unregister(Toggle* t);
  void TurnOthersOff(Toggle* keep, bool notify);
  std::vector<Toggle*> toggles_;
};

// ---------------------------------------------------------------------------- Slider

// A horizontal bar for a value in [min_value, max_value], growing left to right. A descendant
// "Fill" shows the normalised value: an Image's fill_amount (FillMode::Amount) or its width
// (FillMode::Width, anchored to the slider's left edge). A descendant "Handle" is moved to the
// value's x. Without a "Fill" the slider draws a plain track and fill itself. When interactable
// a press or a drag sets the value from the pointer's x.
class Slider : public Node {
 public:
  explicit Slider(std::string name = "");
  const char* type_name() const override { return "slider"; }

  enum class FillMode { Amount, Width };

  float min_value() const { return min_; }
  float max_value() const { return max_; }
  float value() const { return value_; }
  bool whole_numbers() const { return whole_; }
  // Range and rounding re-clamp the value (listeners run when it changes).
  void SetRange(float min_value, float max_value);
  void SetMinValue(float v) { SetRange(v, max_); }
  void SetMaxValue(float v) { SetRange(min_, v); }
  void SetWholeNumbers(bool on);
  // Clamped to the range (and rounded with whole numbers); listeners run when it changes.
  void SetValue(float v);
  void SetValueWithoutNotify(float v);
  // 0 at min_value, 1 at max_value (0 when the range is empty).
  float normalized_value() const;
  void SetNormalizedValue(float t);
  Listeners<float> on_value_changed;

  bool interactable = true;
  FillMode fill_mode = FillMode::Amount;
  Color track_color{0, 0, 0, 0.3f};  // used only when there is no "Fill" child

  bool WantsDrag() const override { return interactable; }
  // A bar that is not interactable lets taps through.
  bool HitTest(Vec2 world) const override { return interactable && Node::HitTest(world); }
  void OnPointerDown(const PointerEvent& e) override;
  void OnBeginDrag(const PointerEvent& e) override { OnDrag(e); }
  void OnDrag(const PointerEvent& e) override;
  void Update(float dt) override { ApplyVisuals(); }
  void Draw(DrawList& list, const DrawContext& ctx) const override;
  void LoadProperties(const nlohmann::json& j, ResourceLoader& res, std::string* error) override;

 protected:
  void OnChildrenChanged() override { ApplyVisuals(); }

 private:
  void Set(float v, bool notify);
  float Clean(float v) const;
  void ApplyVisuals();
  float min_ = 0, max_ = 1, value_ = 0;
  bool whole_ = false;
};

// ---------------------------------------------------------------------------- InputField

// One line of text. A click focuses it; typed text arrives through the static Dispatch* calls
// (the SDL backend makes them). Child Text nodes "Text" and "Placeholder" show the text and the
// hint when present (the hint only while the text is empty); otherwise the field draws both
// itself. The field draws its Image background (sprite or colour) like an Image.
class InputField : public Image {
 public:
  explicit InputField(std::string name = "");
  ~InputField() override;
  const char* type_name() const override { return "input"; }

  const std::string& text() const { return text_; }
  // Cut to character_limit; on_value_changed runs when the text changes.
  void SetText(std::string text);
  void SetTextWithoutNotify(std::string text);
  // The hint: the "Placeholder" child's text when there is one.
  std::string placeholder() const;
  void SetPlaceholder(std::string text);
  // In characters (UTF-8 code points); 0 = no limit.
  int character_limit = 0;
  bool interactable = true;
  int font_size = 40;
  TextAlign align = TextAlign::Left;
  Color text_color{0.1f, 0.1f, 0.1f, 1};
  Color placeholder_color{0.5f, 0.5f, 0.5f, 1};
  Listeners<const std::string&> on_value_changed;  // after every edit
  Listeners<const std::string&> on_end_edit;       // when editing ends (submit, focus lost)

  // Starts editing (no-op when not interactable). The previously focused field ends first.
  void Focus();
  // Ends editing (runs on_end_edit) when this field is focused.
  void Unfocus();
  bool focused() const { return Focused() == this; }

  // ---- what the platform layer calls ----
  // The field being edited, or null (also while it is hidden or destroyed).
  static InputField* Focused();
  // Inserts typed text at the end of the focused field; control characters and invalid UTF-8
  // are dropped; the limit cuts what does not fit.
  static void DispatchTextInput(std::string_view utf8);
  // Removes the last character of the focused field.
  static void DispatchBackspace();
  // Ends editing of the focused field (Enter).
  static void DispatchSubmit();
  // A press somewhere: ends editing unless it landed on the focused field (or inside it).
  static void DispatchPointerDown(const Node* hit);
  // Called with the field when editing starts and with null when it ends (the SDL backend
  // starts and stops text input there). One hook; null removes it.
  static void SetFocusHook(std::function<void(InputField* field)> hook);

  void OnClick(const PointerEvent&) override { Focus(); }
  void Update(float dt) override;
  void Draw(DrawList& list, const DrawContext& ctx) const override;
  const std::string* DumpText() const override { return &text_; }
  void LoadProperties(const nlohmann::json& j, ResourceLoader& res, std::string* error) override;

 protected:
  void OnChildrenChanged() override { SyncChildren(); }
  void OnActiveChanged(bool now_active) override;

 private:
  void Edit(std::string text);
  void SyncChildren();
  std::string text_, placeholder_;
  float caret_time_ = 0;
};

// Text helpers used by InputField (UTF-8).
namespace utf8 {
// Number of code points of a valid UTF-8 text.
size_t Length(std::string_view s);
// The first n code points.
std::string Truncate(std::string_view s, size_t n);
// Drops the last code point (no-op on an empty text).
void PopBack(std::string& s);
// Keeps valid, printable code points only (drops control characters and broken sequences).
std::string Sanitize(std::string_view s);
}  // namespace utf8

// ---------------------------------------------------------------------------- LayoutGroup

enum class ChildAlign { TopLeft, Top, TopRight, Left, Center, Right, BottomLeft, Bottom, BottomRight };

// Places the active children (in order, or reversed) in a row (HLayout) or a column (VLayout,
// top to bottom), ignoring their scale. A child's size stays its own unless control_child_width
// / control_child_height is set: on the main axis the children then share the free length
// equally, on the cross axis each fills it. The layout rewrites its children's anchors (to a
// point) and positions. With fit_to_children the layout sets its own length on the main axis to
// what the children take (keeping its left or top edge), as scroll content needs.
// Rebuilt by RebuildLayout(): the app does it for dirty layouts before drawing; a layout marks
// itself dirty when its children, their active flags or their sizes change.
class LayoutGroup : public Node {
 public:
  struct Padding {
    float left = 0, right = 0, top = 0, bottom = 0;
  };
  Padding padding;
  float spacing = 0;
  ChildAlign child_alignment = ChildAlign::TopLeft;
  bool control_child_width = false, control_child_height = false;
  bool reverse = false;
  bool fit_to_children = false;
  // Children with these names are left where they are (backgrounds, markers).
  std::set<std::string> ignore_layout;

  bool horizontal() const { return horizontal_; }
  // Lays the children out now.
  void RebuildLayout() override;
  void Update(float dt) override;
  void LoadProperties(const nlohmann::json& j, ResourceLoader& res, std::string* error) override;

 protected:
  LayoutGroup(std::string name, bool horizontal);

 private:
  uint64_t Signature() const;
  bool horizontal_;
  uint64_t signature_ = 0;
};

class HLayout : public LayoutGroup {
 public:
  explicit HLayout(std::string name = "") : LayoutGroup(std::move(name), true) {}
  const char* type_name() const override { return "hlayout"; }
};

class VLayout : public LayoutGroup {
 public:
  explicit VLayout(std::string name = "") : LayoutGroup(std::move(name), false) {}
  const char* type_name() const override { return "vlayout"; }
};

// ---------------------------------------------------------------------------- ScrollView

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
  int notified_index_ = -2;
  Vec2 last_normalized_{-1, -1};
  std::function<NodePtr(int)> item_factory_;
  std::map<int, std::pair<Node*, OwnerToken>> items_;
  std::set<int> items_tried_;
};

// ---------------------------------------------------------------------------- GridView

// A recycling list or grid on a ScrollView. Vertical (default): rows of `columns` cells from
// the top, scrolling down; horizontal ("horizontal": true): columns of `columns` cells from the
// top, scrolling right. Cells of cell_size with cell_spacing between them, inside padding. Only
// the cells of visible lines plus one line on each side exist; cells leaving that range are
// hidden and reused for indexes coming into view, and the provider is called again for them.
// Cells come from the cell factory, else the cell template, else a plain node.
class GridView : public ScrollView {
 public:
  explicit GridView(std::string name = "");
  ~GridView() override;
  const char* type_name() const override { return "grid"; }

  using CellProvider = std::function<void(Node& cell, int index)>;
  using CellFactory = std::function<NodePtr()>;
  int columns = 1;  // cells per line across the scroll direction
  Vec2 cell_size{100, 100};
  Vec2 cell_spacing{0, 0};
  LayoutGroup::Padding padding;

  void SetCellProvider(CellProvider provider);
  void SetCellFactory(CellFactory factory);
  // A layout template (assets/layouts/NAME.json) instantiated with the grid's own loader.
  void SetCellTemplate(std::string layout_name);
  // A node object built with the grid's own loader.
  void SetCellJson(nlohmann::json node_object);

  int count() const { return count_; }
  // New number of cells: the view goes back to the start and every shown cell is provided again.
  void SetCount(int n);
  // Calls the provider again for every shown cell.
  void Refresh();
  // Brings the line of cell i to the start of the viewport (clamped to the ends).
  void ScrollToIndex(int index, bool animate);
  // The cell showing index, or null when it is not shown.
  Node* CellAt(int index) const;
  // Indexes of the cells that exist and are shown, ascending.
  std::vector<int> ShownIndices() const;
  // Cells made so far (shown and pooled).
  int created_cells() const { return created_; }

  void Update(float dt) override;
  void LoadProperties(const nlohmann::json& j, ResourceLoader& res, std::string* error) override;

 protected:
  void OnScrolled() override {
    if (!suppress_scroll_) UpdateCells(false);
  }
  int PageCountRaw() const override { return Lines(); }
  float PageStart() const override;
  float PageLength() const override;

 private:
  int Lines() const { return columns > 0 ? (count_ + columns - 1) / columns : 0; }
  bool vertical_grid() const { return !horizontal; }
  void Layout();
  void UpdateCells(bool reprovide_all);
  NodePtr MakeCell();
  void PlaceCell(Node& cell, int index);
  void Provide(Node& cell, int index);

  int count_ = 0;
  CellProvider provider_;
  CellFactory factory_;
  std::string template_name_;
  nlohmann::json cell_json_;
  ResourceLoader loader_;
  struct Cell {
    Node* node;
    OwnerToken token;
  };
  std::map<int, Cell> shown_;
  std::vector<Cell> pool_;
  int created_ = 0;
  bool needs_layout_ = true;
  bool factory_failed_logged_ = false;
  bool updating_ = false, again_ = false, again_all_ = false, suppress_scroll_ = false;
};

// ---------------------------------------------------------------------------- ParticleEffect

// A burst of particles from the node's pivot: each flies at a random speed in
// [speed_min, speed_max] in a direction within `spread` degrees around `angle`, falls with
// `gravity`, and over its lifetime goes from start_size/start_color to end_size/end_color
// (fade with the alpha). Drawn as the sprite, or plain squares without one, tinted by the
// node's colour. Randomness comes from the effect's own generator (seed), so runs repeat.
// world_space (default): particles keep their world position when the node moves later;
// otherwise they move with the node. Emission: burst_count at Play(), plus `rate` per second for
// `duration` seconds (again and again with loop). Update advances the simulation.
class ParticleEffect : public Node {
 public:
  explicit ParticleEffect(std::string name = "");
  const char* type_name() const override { return "particles"; }

  int burst_count = 20;
  float lifetime = 1, lifetime_random = 0;  // seconds; each particle gets lifetime +- random
  float speed_min = 200, speed_max = 400;
  float angle = 90, spread = 360;
  float gravity = 0;
  float radius = 0;
  float start_size = 24, end_size = 0;
  Color start_color{1, 1, 1, 1}, end_color{1, 1, 1, 0};
  SpriteRef sprite;
  bool play_on_awake = false;
  bool world_space = true;
  float rate = 0, duration = 0;
  bool loop = false;

  // Emits a burst (adding to particles still alive) and starts the timed emission.
  void Play();
  // Stops emitting; live particles finish unless clear.
  void Stop(bool clear = false);
  void Clear() { particles_.clear(); }
  // Emitting, or particles still alive.
  bool IsPlaying() const { return emitting_ || !particles_.empty(); }
  int alive_count() const { return static_cast<int>(particles_.size()); }
  void SetSeed(uint32_t seed) { rng_ = seed ? seed : 0x9E3779B9u; }

  struct Particle {
    Vec2 pos, vel;  // world or local units (see world_space)
    float age = 0, life = 1, scale = 1;
  };
  const std::vector<Particle>& particles() const { return particles_; }

  void Update(float dt) override;
  void Draw(DrawList& list, const DrawContext& ctx) const override;
  void LoadProperties(const nlohmann::json& j, ResourceLoader& res, std::string* error) override;

 protected:
  void OnActiveChanged(bool now_active) override;

 private:
  float Random01();
  void Emit(int n);
  std::vector<Particle> particles_;
  uint32_t rng_;
  bool emitting_ = false;
  bool awake_pending_ = true;
  float emit_time_ = 0, emit_accum_ = 0;
};

}  // namespace eng

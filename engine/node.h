// Scene nodes: the tree every screen is made of.
//
// Sections
//   OwnerToken   lifetime handle that tweens, timers and handlers hold on their owner
//   Node         name, hierarchy, active flag, rect transform, world conversions
//   DrawList     what a frame draws, built from the tree in tree order
//
// Rect transform (reference units, y up):
//   the parent's rect in its own local space spans [-pivot*size, (1-pivot)*size];
//   the child's anchor points are anchorMin/anchorMax fractions of that rect;
//   the child's size is (anchorMax - anchorMin) * parentSize + size (size alone when the anchors
//   meet); its pivot sits at lerp(anchorMin point, anchorMax point, pivot) + position.
//   Local transform = translate(pivot point) * rotate(rotation) * scale(scale).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/math.h"

namespace eng {

class Node;
class Animation;

// A pointer (mouse or touch) event in world units. Sent by the input router.
struct PointerEvent {
  Vec2 world;         // current position
  Vec2 press_world;   // where the press started
  Vec2 delta;         // movement since the previous event
  double time = 0;    // real seconds since start
};
struct DrawList;
struct DrawContext;
struct Sprite;
class ResourceLoader;

// Held weakly by anything that must die with its owner: expired() once the owner is destroyed.
using OwnerToken = std::weak_ptr<const void>;

using NodePtr = std::unique_ptr<Node>;

class Node {
 public:
  explicit Node(std::string name = "");
  virtual ~Node();
  Node(const Node&) = delete;
  Node& operator=(const Node&) = delete;

  // ---- identity ----
  const std::string& name() const { return name_; }
  void set_name(std::string n) { name_ = std::move(n); }
  // Type tag used by templates and dumps ("node", "image", "text", "button", ...).
  virtual const char* type_name() const { return "node"; }
  // Lifetime handle; expires when the node is destroyed (Destroy() or deletion).
  OwnerToken token() const;
  bool destroyed() const { return destroyed_; }

  // ---- hierarchy ----
  Node* parent() const { return parent_; }
  const std::vector<NodePtr>& children() const { return children_; }
  int child_count() const { return static_cast<int>(children_.size()); }
  Node* child(int i) const;
  // Takes ownership; index -1 appends. Returns the raw child.
  Node* AddChild(NodePtr child, int index = -1);
  template <class T, class... Args>
  T* Add(Args&&... args) {
    auto p = std::make_unique<T>(std::forward<Args>(args)...);
    T* raw = p.get();
    AddChild(std::move(p));
    return raw;
  }
  // Removes this node from its parent and hands back ownership (null when it has no parent).
  NodePtr Detach();
  // Moves this node under new_parent; keep_world keeps its world position (and scale).
  void SetParent(Node* new_parent, bool keep_world = true, int index = -1);
  int sibling_index() const;
  void SetSiblingIndex(int index);
  void SetAsLastSibling() { SetSiblingIndex(child_count_of_parent() - 1); }
  void SetAsFirstSibling() { SetSiblingIndex(0); }
  // Destroys every child now (see Destroy for what that means).
  void DestroyChildren();
  // Takes the node out of the tree at once (not drawn, not found, not tapped), expires its token
  // and the tokens of its subtree, and deletes it at the end of the frame.
  void Destroy();

  // Finds a descendant by a '/'-separated path of names ("Center/AreaTop/3"); null when absent.
  // Searches inactive nodes too.
  Node* Find(std::string_view path) const;
  template <class T>
  T* FindAs(std::string_view path) const { return dynamic_cast<T*>(Find(path)); }
  // First descendant (depth first) with this name.
  Node* FindDeep(std::string_view name) const;
  // Path from the root ("GamePanel/Center/AreaTop/3").
  std::string Path() const;
  Node* Root();

  // ---- active ----
  bool active_self() const { return active_; }
  void SetActive(bool on);
  bool active_in_hierarchy() const;

  // ---- rect transform ----
  Vec2 anchor_min{0.5f, 0.5f}, anchor_max{0.5f, 0.5f};
  Vec2 pivot{0.5f, 0.5f};
  Vec2 position{0, 0};  // pivot offset from the anchor reference point
  Vec2 size{100, 100};  // size, or added to the anchor span when the anchors differ
  Vec2 scale{1, 1};
  float rotation = 0;   // degrees, counter-clockwise
  Color color{1, 1, 1, 1};  // tint of what this node draws (not inherited)
  float group_alpha = 1;    // multiplies the alpha of this node and its whole subtree
  // Scales how this node and its subtree are drawn, about its pivot, without moving them for
  // layout, hit tests or dumps (entry and exit transitions: taps still find the buttons).
  float draw_scale = 1;
  // Input feedback (a button's press): scales the drawing of the node and its subtree about its
  // rect's centre, on top of draw_scale; layout, hit tests and dumps ignore it.
  float feedback_scale = 1;
  // Decoration (a halo's slow turn, an idle shake): while nothing but decoration changes the
  // picture, the frame loop draws at App::decorative_rate instead of the display's full rate.
  // Covers the node's subtree.
  bool decorative = false;

  void SetAnchor(Vec2 a) { anchor_min = anchor_max = a; }
  // Stretch to fill the parent with the given insets (left, bottom, right, top).
  void Stretch(float left = 0, float bottom = 0, float right = 0, float top = 0);
  // The node's actual size after anchors (what is drawn and hit-tested).
  Vec2 RectSize() const;
  // Pivot position in the parent's local space (relative to the parent's pivot).
  Vec2 LocalPosition() const;
  void SetLocalPosition(Vec2 p);
  Affine LocalTransform() const;
  Affine WorldTransform() const;
  Vec2 WorldPosition() const;  // of the pivot
  void SetWorldPosition(Vec2 world);
  Vec2 LocalToWorld(Vec2 local) const;  // local: relative to this node's pivot
  Vec2 WorldToLocal(Vec2 world) const;
  // Bounding box of the node's rect in world units.
  Rect WorldRect() const;
  // Rect in the node's own local space: bottom-left at -pivot*size.
  Rect LocalRect() const;
  // Product of group_alpha from the root down to this node.
  float EffectiveAlpha() const;

  // ---- input ----
  // Whether taps stop at this node (buttons, blocking backgrounds).
  bool raycast_target = false;
  // True when a world point hits this node; default: inside WorldRect. Overlays with holes
  // override it.
  virtual bool HitTest(Vec2 world) const;
  // Pointer handlers; the router calls them on the topmost raycast target under the pointer
  // (press, click) or on the nearest ancestor that WantsDrag() (drags).
  virtual void OnPointerDown(const PointerEvent&) {}
  virtual void OnPointerUp(const PointerEvent&) {}
  virtual void OnClick(const PointerEvent&) {}
  virtual bool WantsDrag() const { return false; }
  virtual void OnBeginDrag(const PointerEvent&) {}
  virtual void OnDrag(const PointerEvent&) {}
  virtual void OnEndDrag(const PointerEvent&) {}
  // Children of a node with clip_children are clipped to its rect (drawn and hit-tested).
  bool clip_children = false;

  // ---- per-frame hooks ----
  // Called once per frame for active nodes, before tweens (dt in game time).
  virtual void Update(float dt) {}
  // Appends what this node draws (not its children) to the list.
  virtual void Draw(DrawList& list, const DrawContext& ctx) const {}
  // Reads the widget's own members of a template object (the common rect members are read by
  // the template builder). Problems are appended to *error as "member: what is wrong".
  virtual void LoadProperties(const nlohmann::json& j, ResourceLoader& res, std::string* error) {}
  // Text of text widgets, for dumps; empty pointer when the node shows no text.
  virtual const std::string* DumpText() const { return nullptr; }
  // The sprite this node draws, for dumps ("GROUP/NAME"); null when it draws none.
  virtual const Sprite* DumpSprite() const { return nullptr; }

  // Named animations on this node (created on first use).
  Animation& animation();
  Animation* animation_if_any() const { return animation_.get(); }

  // Called once when the node enters a tree that is reachable from the app root... kept simple:
  // widgets that cache layout mark themselves dirty with this.
  void MarkLayoutDirty();
  bool layout_dirty() const { return layout_dirty_; }
  virtual void RebuildLayout() {}
  void ClearLayoutDirty() { layout_dirty_ = false; }

 protected:
  // Hook for subclasses: called after a child was added or removed.
  virtual void OnChildrenChanged() {}
  virtual void OnActiveChanged(bool now_active) {}

 private:
  int child_count_of_parent() const;
  void ExpireTokens();
  friend void FlushDestroyedNodes();

  std::string name_;
  Node* parent_ = nullptr;
  std::vector<NodePtr> children_;
  bool active_ = true;
  bool destroyed_ = false;
  bool layout_dirty_ = false;
  mutable std::shared_ptr<const void> life_;
  std::unique_ptr<Animation> animation_;
};

// Deletes every node passed to Destroy() so far. The app calls it at the end of each frame.
void FlushDestroyedNodes();
// Number of nodes waiting for FlushDestroyedNodes (for tests).
size_t PendingDestroyedNodes();

}  // namespace eng

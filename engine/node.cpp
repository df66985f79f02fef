/*
 * Implements a tree of owned nodes with 2D anchor-based layout. A parent owns its children, and
 * parent_ is the link back that transforms, alpha, activity and paths climb. Structural changes go
 * through AddChild and Detach, which mark the parent's layout dirty and call its
 * OnChildrenChanged. Destroy expires the tokens of a subtree at once but only parks the nodes;
 * FlushDestroyedNodes deletes them later, so code still running inside a node survives its
 * removal.
 */
#include "engine/node.h"

#include <algorithm>

#include "engine/animation.h"

namespace eng {

namespace {
std::vector<NodePtr>& Graveyard() {
  static std::vector<NodePtr> g;
  return g;
}
}  // namespace

Node::Node(std::string name) : name_(std::move(name)) {}

Node::~Node() {
  ExpireTokens();
  // Children go first so their destructors still see a valid parent chain if they look.
  while (!children_.empty()) {
    NodePtr c = std::move(children_.back());
    children_.pop_back();
    c->parent_ = nullptr;
  }
}

// The token is created on first request and shared afterwards. Once destroyed_ is set the result
// is empty, so a dying node cannot be given a new life_.
OwnerToken Node::token() const {
  if (destroyed_) return OwnerToken();
  if (!life_) life_ = std::make_shared<char>(0);
  return life_;
}

// Covers the whole subtree, because Destroy detaches only its top node and the descendants stay
// attached below it.
void Node::ExpireTokens() {
  destroyed_ = true;
  life_.reset();
  for (auto& c : children_) c->ExpireTokens();
}

Node* Node::child(int i) const {
  if (i < 0 || i >= child_count()) return nullptr;
  return children_[static_cast<size_t>(i)].get();
}

Node* Node::AddChild(NodePtr c, int index) {
  if (!c) return nullptr;
  if (c->parent_) c->Detach().release();  // cannot happen with unique ownership; defensive
  Node* raw = c.get();
  raw->parent_ = this;
  if (index < 0 || index >= child_count()) {
    children_.push_back(std::move(c));
  } else {
    children_.insert(children_.begin() + index, std::move(c));
  }
  MarkLayoutDirty();
  OnChildrenChanged();
  return raw;
}

// The caller becomes the owner: dropping the result deletes the node. A root yields null.
NodePtr Node::Detach() {
  if (!parent_) return nullptr;
  Node* p = parent_;
  auto it = std::find_if(p->children_.begin(), p->children_.end(),
                         [this](const NodePtr& n) { return n.get() == this; });
  // Ownership leaves the slot before the erase, which would otherwise delete this node in the
  // middle of its own method.
  NodePtr self = std::move(*it);
  p->children_.erase(it);
  parent_ = nullptr;
  p->MarkLayoutDirty();
  p->OnChildrenChanged();
  return self;
}

void Node::SetParent(Node* new_parent, bool keep_world, int index) {
  if (!new_parent || new_parent == parent_) {
    if (new_parent == parent_ && index >= 0) SetSiblingIndex(index);
    return;
  }
  // World values must be read before Detach, while the old parent chain still counts.
  Vec2 world = WorldPosition();
  Vec2 world_scale = WorldTransform().ScaleFactors();
  NodePtr self = Detach();
  if (!self) return;  // a root cannot be reparented: it owns itself elsewhere
  new_parent->AddChild(std::move(self), index);
  if (keep_world) {
    Vec2 ps = new_parent->WorldTransform().ScaleFactors();
    // With a world scale of 2 under a parent scaled by 4, the local scale becomes 0.5. A zero
    // parent scale cannot be divided out, so scale then stays as it was. Rotation is not adjusted.
    if (ps.x != 0 && ps.y != 0) scale = {world_scale.x / ps.x, world_scale.y / ps.y};
    SetWorldPosition(world);
  }
}

int Node::sibling_index() const {
  if (!parent_) return 0;
  for (int i = 0; i < parent_->child_count(); ++i)
    if (parent_->children_[static_cast<size_t>(i)].get() == this) return i;
  return 0;
}

int Node::child_count_of_parent() const { return parent_ ? parent_->child_count() : 1; }

// The index is the final position, clamped to the valid range: in A B C D, moving A to 2 gives B C
// A D.
void Node::SetSiblingIndex(int index) {
  if (!parent_) return;
  int cur = sibling_index();
  index = std::clamp(index, 0, parent_->child_count() - 1);
  if (cur == index) return;
  auto& v = parent_->children_;
  NodePtr self = std::move(v[static_cast<size_t>(cur)]);
  v.erase(v.begin() + cur);
  v.insert(v.begin() + index, std::move(self));
  parent_->MarkLayoutDirty();
  parent_->OnChildrenChanged();
}

void Node::DestroyChildren() {
  while (!children_.empty()) children_.back()->Destroy();
}

void Node::Destroy() {
  // A node already expired through its parent's Destroy still has parent_, so it may pass here and
  // be detached on its own.
  if (destroyed_ && !parent_) return;
  ExpireTokens();
  NodePtr self = Detach();
  if (self) Graveyard().push_back(std::move(self));
}

void FlushDestroyedNodes() {
  // Deleting may destroy more nodes (destructors of widgets); loop until quiet.
  while (!Graveyard().empty()) {
    std::vector<NodePtr> batch;
    // Swapping first lets destructors add to an empty graveyard while this batch is being cleared.
    batch.swap(Graveyard());
    batch.clear();
  }
}

size_t PendingDestroyedNodes() { return Graveyard().size(); }

// Starts at the children, not at this node's own name. Empty segments are skipped, so "a//b"
// equals "a/b" and an empty path returns this node. The first child of a matching name is taken
// without backtracking to a later namesake.
Node* Node::Find(std::string_view path) const {
  const Node* cur = this;
  while (!path.empty()) {
    size_t slash = path.find('/');
    std::string_view part = path.substr(0, slash);
    path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
    if (part.empty()) continue;
    const Node* next = nullptr;
    for (auto& c : cur->children_) {
      if (c->name_ == part) {
        next = c.get();
        break;
      }
    }
    if (!next) return nullptr;
    cur = next;
  }
  return const_cast<Node*>(cur);
}

// Depth first: a match deep under an earlier child wins over a later direct child.
Node* Node::FindDeep(std::string_view name) const {
  for (auto& c : children_) {
    if (c->name_ == name) return c.get();
    if (Node* n = c->FindDeep(name)) return n;
  }
  return nullptr;
}

std::string Node::Path() const {
  std::vector<const Node*> chain;
  for (const Node* n = this; n; n = n->parent_) chain.push_back(n);
  std::string out;
  // The app's canvas and layer nodes are not part of the paths players' scripts use: a node
  // whose name starts with '#' is skipped.
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    if (!(*it)->name_.empty() && (*it)->name_[0] == '#') continue;
    if (!out.empty()) out += '/';
    out += (*it)->name_;
  }
  return out;
}

Node* Node::Root() {
  Node* n = this;
  while (n->parent_) n = n->parent_;
  return n;
}

void Node::SetActive(bool on) {
  if (active_ == on) return;
  active_ = on;
  if (parent_) parent_->MarkLayoutDirty();
  OnActiveChanged(on);
}

bool Node::active_in_hierarchy() const {
  for (const Node* n = this; n; n = n->parent_)
    if (!n->active_) return false;
  return true;
}

// Arguments are insets from the parent's edges. With left 10, right 30 and a parent 200 wide,
// size.x is -40, giving a width of 160, and position.x is -10.
void Node::Stretch(float left, float bottom, float right, float top) {
  anchor_min = {0, 0};
  anchor_max = {1, 1};
  pivot = {0.5f, 0.5f};
  size = {-(left + right), -(bottom + top)};
  position = {(left - right) / 2, (bottom - top) / 2};
}

// With split anchors, size is added to the anchored span of the parent; with equal anchors it is
// the size itself.
Vec2 Node::RectSize() const {
  if (anchor_min == anchor_max || !parent_) return size;
  Vec2 ps = parent_->RectSize();
  return {(anchor_max.x - anchor_min.x) * ps.x + size.x, (anchor_max.y - anchor_min.y) * ps.y + size.y};
}

// Measured from the parent's pivot. In a parent 200 wide with pivot 0.5, both anchors at 1 and
// position -20 give -100 + 200 - 20 = 80.
Vec2 Node::LocalPosition() const {
  if (!parent_) return position;
  Vec2 ps = parent_->RectSize();
  Vec2 pmin = -parent_->pivot.Mul(ps);
  Vec2 amin = pmin + anchor_min.Mul(ps);
  Vec2 amax = pmin + anchor_max.Mul(ps);
  return amin + (amax - amin).Mul(pivot) + position;
}

// Shifting by the difference works because the anchor part of LocalPosition does not depend on
// position.
void Node::SetLocalPosition(Vec2 p) { position += p - LocalPosition(); }

Affine Node::LocalTransform() const { return Affine::Compose(LocalPosition(), rotation, scale); }

// Recomputed up to the root on each call, so nothing needs invalidating, but the cost grows with
// depth.
Affine Node::WorldTransform() const {
  Affine m = LocalTransform();
  for (const Node* n = parent_; n; n = n->parent_) m = n->LocalTransform() * m;
  return m;
}

Vec2 Node::WorldPosition() const { return WorldTransform().Apply({0, 0}); }

void Node::SetWorldPosition(Vec2 world) {
  if (!parent_) {
    position = world;
    return;
  }
  Vec2 local = parent_->WorldTransform().Inverse().Apply(world);
  SetLocalPosition(local);
}

Vec2 Node::LocalToWorld(Vec2 local) const { return WorldTransform().Apply(local); }
Vec2 Node::WorldToLocal(Vec2 world) const { return WorldTransform().Inverse().Apply(world); }

Rect Node::LocalRect() const {
  Vec2 s = RectSize();
  return {-pivot.x * s.x, -pivot.y * s.y, s.x, s.y};
}

// The axis-aligned box around the four transformed corners, so a rotated node gets a box larger
// than itself.
Rect Node::WorldRect() const {
  Rect l = LocalRect();
  Affine m = WorldTransform();
  Vec2 p[4] = {m.Apply({l.x, l.y}), m.Apply({l.x + l.w, l.y}), m.Apply({l.x, l.y + l.h}),
               m.Apply({l.x + l.w, l.y + l.h})};
  float x0 = p[0].x, x1 = p[0].x, y0 = p[0].y, y1 = p[0].y;
  for (auto& q : p) {
    x0 = std::min(x0, q.x);
    x1 = std::max(x1, q.x);
    y0 = std::min(y0, q.y);
    y1 = std::max(y1, q.y);
  }
  return {x0, y0, x1 - x0, y1 - y0};
}

float Node::EffectiveAlpha() const {
  float a = 1;
  for (const Node* n = this; n; n = n->parent_) a *= n->group_alpha;
  return a;
}

// Testing in local space keeps the check exact for rotated nodes, unlike WorldRect.
bool Node::HitTest(Vec2 world) const {
  Vec2 l = WorldToLocal(world);
  return LocalRect().Contains(l);
}

Animation& Node::animation() {
  if (!animation_) animation_ = std::make_unique<Animation>();
  return *animation_;
}

void Node::MarkLayoutDirty() { layout_dirty_ = true; }

}  // namespace eng

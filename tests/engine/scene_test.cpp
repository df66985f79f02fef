/*
 * Checks the node tree without an App: paths, layout, reparenting, deletion, drawing, hit tests,
 * button listeners and text fitting. Most tests build a small tree under one fixed-size root and
 * compare world positions worked out by hand. The tree owns its nodes, so the raw pointers that
 * Add returns are good only while the root lives and the node has not been flushed away. Destroyed
 * nodes wait in a list shared by all trees until FlushDestroyedNodes runs.
 */
#include <gtest/gtest.h>

#include "engine/node.h"
#include "engine/render.h"
#include "engine/widgets.h"

using namespace eng;

namespace {
// Anchors and pivot at zero put the root's bottom-left corner at the world origin, so world
// coordinates run from 0 to 1080 and from 0 to 1920, with y upwards.
std::unique_ptr<Node> Screen() {
  auto root = std::make_unique<Node>("Root");
  root->anchor_min = root->anchor_max = {0, 0};
  root->pivot = {0, 0};
  root->size = {1080, 1920};
  return root;
}

void ExpectNear(Vec2 a, Vec2 b) {
  EXPECT_NEAR(a.x, b.x, 1e-3);
  EXPECT_NEAR(a.y, b.y, 1e-3);
}
}  // namespace

// Find takes a path relative to the node it is called on and skips empty parts, so a double slash
// does no harm. Path starts with the root's own name. FindDeep needs only a name and looks below
// the direct children too.
TEST(Scene, FindByPathAndPathsRoundTrip) {
  auto root = Screen();
  Node* center = root->Add<Node>("Center");
  Node* top = center->Add<Node>("AreaTop");
  Node* three = top->Add<Node>("3");
  EXPECT_EQ(root->Find("Center/AreaTop/3"), three);
  EXPECT_EQ(root->Find("Center/AreaTop/4"), nullptr);
  EXPECT_EQ(root->Find("Center//AreaTop/3"), three);
  EXPECT_EQ(three->Path(), "Root/Center/AreaTop/3");
  EXPECT_EQ(root->FindDeep("3"), three);
}

TEST(Scene, AnchorsPivotAndWorldConversions) {
  auto root = Screen();
  // Anchored to the top-right corner, pivot at its own top-right, 20 units in.
  Node* n = root->Add<Node>("Corner");
  // The pivot lands at (1060, 1900), 20 units in from the corner at (1080, 1920). As it is the
  // node's own top-right, the rectangle starts at (860, 1800).
  n->SetAnchor({1, 1});
  n->pivot = {1, 1};
  n->position = {-20, -20};
  n->size = {200, 100};
  Rect r = n->WorldRect();
  EXPECT_NEAR(r.x, 1080 - 20 - 200, 1e-3);
  EXPECT_NEAR(r.y, 1920 - 20 - 100, 1e-3);

  // A stretched child fills its parent minus insets.
  Node* fill = n->Add<Node>("Fill");
  // Insets of 10 on each side turn 200 x 100 into 180 x 80 around the same centre.
  fill->Stretch(10, 10, 10, 10);
  ExpectNear(fill->RectSize(), {180, 80});
  ExpectNear(fill->WorldRect().Center(), r.Center());

  // Rotation and scale: a child 100 to the right of a parent rotated 90 degrees sits above it.
  Node* spin = root->Add<Node>("Spin");
  spin->position = {0, 0};
  spin->rotation = 90;
  spin->scale = {2, 2};
  Node* arm = spin->Add<Node>("Arm");
  arm->position = {100, 0};
  Vec2 base = spin->WorldPosition();
  // The local offset (100, 0) is doubled by the scale and turned a quarter counter-clockwise,
  // which gives (0, 200).
  ExpectNear(arm->WorldPosition(), base + Vec2(0, 200));
  ExpectNear(arm->WorldToLocal(arm->WorldPosition()), {0, 0});
  // Setting a world position has to undo the parent's rotation and scale: 50 to the left in the
  // world is (0, 25) in the parent's units.
  arm->SetWorldPosition(base + Vec2(-50, 0));
  ExpectNear(arm->WorldPosition(), base + Vec2(-50, 0));
}

TEST(Scene, ReparentKeepsWorldPositionAndActiveInherits) {
  auto root = Screen();
  Node* a = root->Add<Node>("A");
  a->position = {100, 50};
  Node* b = root->Add<Node>("B");
  b->position = {-200, 300};
  b->scale = {0.5f, 0.5f};
  Node* ball = a->Add<Node>("Ball");
  ball->position = {10, 10};
  Vec2 before = ball->WorldPosition();
  // With true the ball keeps its place and size on screen. Its new parent is at half scale, so its
  // own scale has to become 2 for the world scale to stay 1.
  ball->SetParent(b, true);
  EXPECT_EQ(ball->parent(), b);
  ExpectNear(ball->WorldPosition(), before);
  EXPECT_NEAR(ball->WorldTransform().ScaleFactors().x, 1, 1e-4);

  b->SetActive(false);
  // Hiding a parent leaves the child's own flag alone, so the child shows again when the parent
  // does.
  EXPECT_TRUE(ball->active_self());
  EXPECT_FALSE(ball->active_in_hierarchy());
}

// Destroy expires the tokens of the whole subtree and hides it from Find at once, but the memory
// stays until the flush. The child goes with its parent, so only one node is pending.
TEST(Scene, DestroyExpiresTokensAtOnceAndDeletesLater) {
  auto root = Screen();
  Node* panel = root->Add<Node>("Panel");
  Node* kid = panel->Add<Node>("Kid");
  OwnerToken pt = panel->token(), kt = kid->token();
  panel->Destroy();
  EXPECT_TRUE(pt.expired());
  EXPECT_TRUE(kt.expired());
  EXPECT_EQ(root->Find("Panel"), nullptr);
  EXPECT_EQ(PendingDestroyedNodes(), 1u);
  FlushDestroyedNodes();
  EXPECT_EQ(PendingDestroyedNodes(), 0u);
}

TEST(Scene, DrawOrderIsTreeOrderAndHitTestTakesTopmost) {
  auto root = Screen();
  auto* back = root->Add<Image>("Back");
  back->size = {400, 400};
  back->raycast_target = true;
  auto* front = root->Add<Button>("Front");
  front->size = {100, 100};
  front->draw_plain_rect = true;
  auto* hidden = root->Add<Image>("Hidden");
  hidden->SetActive(false);
  DrawList list;
  BuildDrawList(*root, list);
  // The root is a plain node and draws nothing, and the inactive image is skipped, which leaves
  // two items, the back one first.
  ASSERT_EQ(list.items.size(), 2u);
  EXPECT_NEAR(list.items[0].local.w, 400, 1e-3);
  EXPECT_NEAR(list.items[1].local.w, 100, 1e-3);

  Vec2 c = front->WorldPosition();
  EXPECT_EQ(HitTestTree(*root, c), front);
  // 150 units to the side is outside Front, which reaches 50 from its centre, but still inside
  // Back, which reaches 200.
  EXPECT_EQ(HitTestTree(*root, c + Vec2(150, 0)), back);
  // The first sibling is drawn first and so lies beneath; Back now covers Front and takes the same
  // tap.
  front->SetAsFirstSibling();
  EXPECT_EQ(HitTestTree(*root, c), back);
  EXPECT_EQ(HitTestTree(*root, {5, 5}), nullptr);
}

TEST(Scene, ButtonListenersRunInOrderAndCanBeRemoved) {
  auto root = Screen();
  auto* b = root->Add<Button>("B");
  std::vector<int> calls;
  b->AddListener([&] { calls.push_back(1); });
  // AddListener returns the id that RemoveListener needs.
  int second = b->AddListener([&] { calls.push_back(2); });
  b->Click();
  b->RemoveListener(second);
  b->Click();
  b->interactable = false;
  b->Click();
  // The first click calls both listeners in the order they were added, the second only the one
  // left, and the third none because the button is not interactable.
  EXPECT_EQ(calls, (std::vector<int>{1, 2, 1}));
  b->interactable = true;
  b->RemoveAllListeners();
  b->Click();
  EXPECT_EQ(calls.size(), 3u);
}

// Fitting changes the effective size, not font_size. It is worked out from the current text, so a
// short text after a long one is back at 64.
TEST(Scene, FittedTextShrinksToItsRectAndOthersKeepTheirSize) {
  Text t("Banner");
  t.size = {300, 80};
  t.font_size = 64;
  t.SetText("A TITLE THAT IS FAR TOO LONG");
  EXPECT_EQ(t.EffectiveFontSize(), 64);  // not fitted: drawn as asked
  t.fit = true;
  EXPECT_LT(t.EffectiveFontSize(), 64);
  EXPECT_LE(t.PreferredSize().x, 300.f);
  t.SetText("OK");
  EXPECT_EQ(t.EffectiveFontSize(), 64);  // short texts are never enlarged or shrunk
}

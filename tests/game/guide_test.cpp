// The tutorial overlay of the first level: when it opens, which taps pass through its hole, how it
// advances on tubes "0" and "1" only, and the hole's geometry.
#include "board_fixture.h"
#include "platform/guide_controller.h"

namespace prismora::testing {
namespace {

class GuideTest : public BoardTest {
 protected:
  void StartTutorial() {
    pd().GuideId = 0;
    pd().CurrentLevel = 1;
    gm().StartLevel(true, 0, -1);  // level 1 of the fixture: 1110 / 000 / 1
    app_->Advance(0.35f);
  }
  GuideUIPanel* guide() { return app_->panels().Get<GuideUIPanel>(); }
};

TEST_F(GuideTest, FirstLevelHasNoBannerNorButtonsAndOpensTheGuide) {
  StartTutorial();
  EXPECT_FALSE(panel()->ReplayBtn->active_self());
  EXPECT_FALSE(panel()->UndoBtn->active_self());
  EXPECT_FALSE(panel()->AddBtn->active_self());
  EXPECT_FALSE(panel()->BackBtn->active_self());
  EXPECT_FALSE(panel()->StartBg->active_self());
  ASSERT_NE(guide(), nullptr);
  EXPECT_EQ(guide()->guideId(), 0);
  EXPECT_TRUE(guide()->Mask->active_self());
  EXPECT_TRUE(guide()->GuideTexts->child(0)->active_self());
  EXPECT_FALSE(guide()->GuideTexts->child(1)->active_self());
}

TEST_F(GuideTest, TapsOutsideTheHoleDoNothingAndOnlyTubesZeroAndOneAdvance) {
  StartTutorial();
  Tap(2);  // swallowed by the overlay
  app_->Advance(0.2f);
  EXPECT_EQ(panel()->Bottle(gm().game.selected()), nullptr);
  app_->Tap({540, 1800});  // far from any tube
  EXPECT_EQ(guide()->guideId(), 0);
  Tap(0);
  EXPECT_EQ(panel()->Bottle(gm().game.selected()), tube(0));
  app_->Advance(0.2f);
  ASSERT_NE(guide(), nullptr);
  EXPECT_EQ(guide()->guideId(), 1);
  EXPECT_EQ(guide()->Mask->target, tube(1)->bottleBtn);
  Tap(0);  // the hole is on tube 1 now: tube 0 is covered
  EXPECT_EQ(panel()->Bottle(gm().game.selected()), tube(0));
  EXPECT_EQ(guide()->guideId(), 1);
  Tap(1);
  app_->Advance(0.1f);
  EXPECT_EQ(Contents(1), "0000");
  ASSERT_NE(guide(), nullptr);
  EXPECT_EQ(guide()->guideId(), 2);
  // Last step: no dimming, no blocking; only the third text.
  EXPECT_FALSE(guide()->Mask->active_self());
  EXPECT_FALSE(guide()->Finger->active_self());
  EXPECT_TRUE(guide()->GuideTexts->child(2)->active_self());
  EXPECT_FALSE(guide()->GuideTexts->child(0)->active_self());
  app_->Advance(0.6f);
  MoveAndSettle(2, 0);  // the win closes the guide for good
  EXPECT_TRUE(gm().isWin);
  EXPECT_EQ(pd().GuideId, 1);
  EXPECT_EQ(guide(), nullptr);
}

TEST_F(GuideTest, ARecordThatFinishedTheTutorialNeverSeesIt) {
  pd().GuideId = 1;
  pd().CurrentLevel = 1;
  gm().StartLevel(true, 0, -1);
  app_->Advance(1.0f);
  EXPECT_EQ(guide(), nullptr);
  panel()->ReplayBtn->Click();  // hidden on level 1, but a rebuild must not open it either
  app_->Advance(1.0f);
  EXPECT_EQ(guide(), nullptr);
}

TEST_F(GuideTest, RectHoleIsFiftyWiderThanTheTargetAndAsHigh) {
  auto* target = app_->canvas().Add<eng::Node>("Target");
  target->SetAnchor({0, 0});
  target->pivot = {0, 0};
  target->position = {200, 400};
  target->size = {100, 300};
  auto* g = dynamic_cast<GuideUIPanel*>(app_->panels().Open(
      GuideUIPanel::kType, std::make_shared<GuideUIPanelData>(target, 0), eng::PanelLayer::Popup));
  ASSERT_NE(g, nullptr);
  const RectGuide& r = g->Mask->rectGuide;
  EXPECT_FLOAT_EQ(r.SliderX, 100);
  EXPECT_FLOAT_EQ(r.SliderY, 150);
  EXPECT_FLOAT_EQ(r.center.x, 250);
  EXPECT_FLOAT_EQ(r.center.y, 550);
  eng::Vec2 finger = g->Finger->WorldPosition();
  EXPECT_NEAR(finger.x, 300, 0.01);
  EXPECT_NEAR(finger.y, 550, 0.01);
  eng::Rect hole = g->Mask->HoleRect();
  EXPECT_FLOAT_EQ(hole.x, 150);
  EXPECT_FLOAT_EQ(hole.w, 200);
  EXPECT_FLOAT_EQ(hole.h, 300);
  // The overlay draws one dark item whose lit part fits the target (a small margin, room above
  // it for a lifted ball) with a soft edge, rather than the wider hole.
  eng::DrawList list;
  g->Mask->Draw(list, eng::DrawContext{});
  ASSERT_EQ(list.items.size(), 1u);
  EXPECT_EQ(list.items[0].kind, eng::DrawItem::Kind::Overlay);
  const float m = GuideController::kSpotlightMargin;
  EXPECT_FLOAT_EQ(list.items[0].hole.x, 200 - m);
  EXPECT_FLOAT_EQ(list.items[0].hole.w, 100 + 2 * m);
  EXPECT_FLOAT_EQ(list.items[0].hole.h, 300 + 2 * m + GuideController::kSpotlightHeadRoom);
  EXPECT_GT(list.items[0].feather, 0);
  // Taps inside the target pass; outside they are taken.
  EXPECT_FALSE(g->Mask->HitTest({250, 550}));
  EXPECT_TRUE(g->Mask->HitTest({120, 550}));
}

TEST_F(GuideTest, MissingMaterialsAreReported) {
  GuideController mask;
  mask.rectMat = "rect";
  eng::LogCapture log;
  EXPECT_FALSE(mask.Init());
  EXPECT_TRUE(log.Contains(eng::LogLevel::Error, "the overlay materials are not set"));
}

}  // namespace
}  // namespace prismora::testing

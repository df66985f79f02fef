// Faults a new player met around the board: a replay after a win, taps before the tutorial
// overlay, the banner over the props, Escape with popups stacked, and sprite references that grew
// with every replay.
#include "board_fixture.h"
#include "engine/app.h"
#include "platform/guide_controller.h"
#include "platform/native_layer.h"

namespace prismora::testing {
namespace {

class PlayPolishTest : public BoardTest {
 protected:
  // 0001 / 1110 / empty: won in three moves (0->2, 1->0, 2->1).
  std::shared_ptr<LevelData> ThreeMoveLevel(int id) { return Level(id, {{0, 0, 0, 1}, {1, 1, 1, 0}, {}}); }
  void WinByTaps() {
    MoveAndSettle(0, 2);
    MoveAndSettle(1, 0);
    MoveAndSettle(2, 1);
  }
  void Escape() {
    app_->KeyPressed(eng::Key::Escape);
    app_->Advance(0.3f);  // past any closing transition
  }
};

TEST_F(PlayPolishTest, ReplayAfterAWinCanBeWonAgainAndCountsAsAReplay) {
  Play(ThreeMoveLevel(6), 6);
  WinByTaps();
  ASSERT_TRUE(gm().isWin);
  EXPECT_EQ(pd().CurrentLevel, 7);
  app_->Advance(1.f);
  EXPECT_TRUE(Open(LevelEndPanels::WinPanel));
  app_->panels().Close(LevelEndPanels::WinPanel);

  // Retry on the ranking popup replays the level through the replay button.
  panel()->ReplayBtnClick();
  app_->Advance(0.5f);
  EXPECT_FALSE(gm().isWin);
  EXPECT_EQ(Contents(0), "0001");
  WinByTaps();
  EXPECT_TRUE(gm().isWin) << "the replayed board is won again";
  EXPECT_TRUE(gm().IsNoRewardLevel);
  EXPECT_EQ(pd().CurrentLevel, 7) << "no second advance";
  app_->Advance(1.f);
  EXPECT_TRUE(Open(LevelEndPanels::WinPanel)) << "the win panel opens again";
}

TEST_F(PlayPolishTest, TapsBeforeTheTutorialOverlayDoNotTouchTheBoard) {
  pd().GuideId = 0;
  pd().CurrentLevel = 1;
  gm().StartLevel(true, 0, -1);
  for (float t = 0; t < GamePanel::kGuideDelay - 0.05f; t += 0.1f) {  // taps all through the wait
    Tap(0);
    Tap(1);
    app_->Advance(0.1f);
  }
  EXPECT_EQ(panel()->Bottle(gm().game.selected()), nullptr);
  EXPECT_EQ(gm().game.steps(), 0);
  app_->Advance(0.2f);
  auto* guide = app_->panels().Get<GuideUIPanel>();
  ASSERT_NE(guide, nullptr);
  EXPECT_EQ(guide->guideId(), 0);
  // The overlay's first step works on the untouched board.
  Tap(0);
  app_->Advance(0.2f);
  EXPECT_EQ(panel()->Bottle(gm().game.selected()), tube(0));
  guide = app_->panels().Get<GuideUIPanel>();
  ASSERT_NE(guide, nullptr);
  EXPECT_EQ(guide->guideId(), 1);
}

TEST_F(PlayPolishTest, BoardAndPropsStayAboveTheBanner) {
  AndroidUnits::SetNativeLayer(std::make_unique<SimulatedNativeLayer>());
  Play(Level(5, {{0, 1, 2, 3}, {1, 2, 3, 0}, {2, 3, 0, 1}, {3, 0, 1, 2}, {}, {}}), 5);
  const eng::Rect undoBefore = panel()->UndoBtn->WorldRect();
  AndroidUnits::ShowBanner(true);
  app_->Advance(0.1f);
  ASSERT_TRUE(AndroidUnits::BannerShown());
  for (eng::Node* n : {static_cast<eng::Node*>(panel()->UndoBtn), static_cast<eng::Node*>(panel()->AddBtn)})
    EXPECT_GE(n->WorldRect().y, AndroidUnits::kBannerHeight) << n->name() << " is under the banner";
  for (int i = 0; i < 6; ++i)
    EXPECT_GE(tube(i)->WorldRect().y, panel()->UndoBtn->WorldRect().y) << "tube " << i;
  AndroidUnits::ShowBanner(false);
  app_->Advance(0.1f);
  EXPECT_FLOAT_EQ(panel()->UndoBtn->WorldRect().y, undoBefore.y) << "the room goes with the banner";
}

TEST_F(PlayPolishTest, EscapeClosesStackedPopupsBeforeLeavingTheLevel) {
  app_->panels().Register(LevelEndPanels::HomePanelNew, [] { return std::make_unique<StubPanel>(); });
  Play(ThreeMoveLevel(6), 6);
  pd().BottleAddLeft = 0;
  pd().UndosLeft = 0;
  panel()->InitProp();
  // The extra-tube offer over the board, the undo offer over that.
  ASSERT_TRUE(app_->TapPath("GamePanel/Bottom/AddBtn"));
  app_->Advance(0.3f);
  ASSERT_TRUE(Open("TubeAddPanel"));
  app_->panels().Open("UndoAddPanel", nullptr, eng::PanelLayer::Popup);
  app_->Advance(0.3f);
  ASSERT_TRUE(Open("UndoAddPanel"));

  Escape();
  EXPECT_FALSE(Open("UndoAddPanel"));
  EXPECT_TRUE(Open("TubeAddPanel"));
  EXPECT_FALSE(Open(LevelEndPanels::HomePanelNew));
  Escape();
  EXPECT_FALSE(Open("TubeAddPanel"));
  EXPECT_FALSE(Open(LevelEndPanels::HomePanelNew)) << "the key went to a popup, not the screen";
  EXPECT_FALSE(gm().gamePause);
  Escape();  // no popup left: the level screen's back button
  EXPECT_TRUE(Open(LevelEndPanels::HomePanelNew));
  EXPECT_TRUE(gm().gamePause);
}

TEST_F(PlayPolishTest, ReplaysKeepOneReferencePerSprite) {
  Play(ThreeMoveLevel(6), 6);
  app_->Advance(0.5f);
  const size_t held = panel()->loader().held();
  const size_t live = eng::LiveSpriteCount();
  for (int i = 0; i < 200; ++i) {
    panel()->ReplayBtnClick();
    app_->Frame(1.f / 60);
  }
  app_->Advance(0.5f);
  EXPECT_EQ(panel()->loader().held(), held);
  EXPECT_EQ(eng::LiveSpriteCount(), live);
}

}  // namespace
}  // namespace prismora::testing

namespace prismora::testing {
namespace {

TEST_F(PlayPolishTest, TutorialSpotlightFitsTheTubeAndKeepsTheLiftedBallLit) {
  pd().GuideId = 0;
  pd().CurrentLevel = 1;
  gm().StartLevel(true, 0, -1);
  app_->Advance(0.4f);
  auto* guide = app_->panels().Get<GuideUIPanel>();
  ASSERT_NE(guide, nullptr);
  const eng::Rect t0 = tube(0)->bottleBtn->WorldRect(), t1 = tube(1)->bottleBtn->WorldRect();
  eng::Rect lit = guide->Mask->SpotlightRect();
  EXPECT_LE(lit.x + lit.w, t1.x + 20) << "reaches into the next tube";
  EXPECT_GE(lit.x, t0.x - 20);
  EXPECT_LE(lit.y, t0.y);
  EXPECT_GE(lit.y + lit.h, t0.y + t0.h + 140) << "no room for the lifted ball";

  Tap(0);  // step 1 points at tube 1 while tube 0's ball is in the air
  app_->Advance(0.3f);
  guide = app_->panels().Get<GuideUIPanel>();
  ASSERT_NE(guide, nullptr);
  ASSERT_EQ(guide->guideId(), 1);
  lit = guide->Mask->SpotlightRect();
  const eng::Rect ball = tube(0)->TopBall()->WorldRect();
  EXPECT_TRUE(lit.Contains(ball.Center())) << "the lifted ball is dimmed";
  EXPECT_TRUE(lit.Contains(t1.Center()));
}

}  // namespace
}  // namespace prismora::testing

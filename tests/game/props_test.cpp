// The two props on the level screen: the growing extra tube (and the full-height one of special
// levels), the re-layout into two rows, and the purchase dialogs with coins and adverts.
#include "board_fixture.h"
#include "core/tube_add_panel.h"
#include "core/undo_add_panel.h"

namespace prismora::testing {
namespace {

class PropsTest : public BoardTest {};

TEST_F(PropsTest, ExtraTubeGrowsToCapacityFourThenStops) {
  Play(Level(20, {{0, 1, 2, 3}, {3, 2, 1, 0}, {1, 0, 3, 2}}));
  pd().BottleAddLeft = 3;
  pd().Coin = 500;
  for (int expect : {1, 2, 3}) {
    panel()->AddBtn->Click();
    ASSERT_EQ(panel()->bottleControllers.size(), 4u);
    EXPECT_EQ(tube(3)->TopPosIndex, expect);
  }
  EXPECT_EQ(pd().BottleAddLeft, 0);
  EXPECT_EQ(gm().TubeCount, 3);
  EXPECT_EQ(GameFireBaseReport::Count(FireBaseAnalyticConst::UseTube), 3);
  EXPECT_TRUE(panel()->AddAD->active_self());
  panel()->AddBtn->Click();  // none left: the dialog
  auto* dlg = app_->panels().Get<TubeAddPanel>();
  ASSERT_NE(dlg, nullptr);
  EXPECT_EQ(dlg->CoinCount->text(), "500");
  dlg->CoinButton->Click();  // 300 coins: the tube grows at once
  EXPECT_EQ(pd().Coin, 200);
  EXPECT_EQ(pd().BottleAddLeft, 0);
  EXPECT_EQ(tube(3)->TopPosIndex, 4);
  EXPECT_FALSE(Open(TubeAddPanel::kType));
  panel()->AddBtn->Click();  // complete: nothing happens, nothing is spent
  EXPECT_FALSE(Open(TubeAddPanel::kType));
  EXPECT_EQ(tube(3)->TopPosIndex, 4);
  EXPECT_EQ(gm().TubeCount, 4);
}

TEST_F(PropsTest, ShortExtraTubeNeverFinishes) {
  Play(Level(21, {{0, 1, 1, 1}, {1, 0, 0, 0}}));
  pd().BottleAddLeft = 3;
  for (int i = 0; i < 3; ++i) panel()->AddBtn->Click();
  ASSERT_EQ(tube(2)->TopPosIndex, 3);
  MoveAndSettle(1, 2);  // three reds into the capacity-3 tube
  EXPECT_EQ(Contents(2), "000");
  EXPECT_FALSE(tube(2)->isDone);
}

TEST_F(PropsTest, EighthTubeSwitchesTheBoardToTwoRows) {
  GameStart::screenScale = 0.9f;
  Play(Level(22, {{0, 1}, {1, 0}, {2, 3}, {3, 2}, {4, 5}, {5, 4}, {6}}));
  ASSERT_EQ(panel()->bottleControllers.size(), 7u);
  EXPECT_FALSE(panel()->layout.twoRows);
  // Seven tubes fill the row between the side margins.
  EXPECT_FLOAT_EQ(tube(0)->scale.x, (1080 - 2 * GamePanel::kSideMargin) / (7 * BoardLayout::kSlotWidth));
  panel()->AddBtn->Click();
  ASSERT_EQ(panel()->bottleControllers.size(), 8u);
  EXPECT_TRUE(panel()->layout.twoRows);
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(tube(i)->parent(), i < 4 ? panel()->AreaTop : panel()->AreaBottom) << i;
    EXPECT_FLOAT_EQ(tube(i)->scale.x, 0.9f) << i;
  }
  EXPECT_FALSE(panel()->AreaCenter->active_self());
  // Tapping by path reaches tubes in both rows.
  Tap(0);
  EXPECT_EQ(panel()->Bottle(gm().game.selected()), tube(0));
  EXPECT_EQ(TubePath(5), "GamePanel/Center/AreaBottom/5");
}

// The extra tube re-lays the board out while a ball is on its way up: it still ends at the lift
// point of its tube (it used to stop where the tube had been).
TEST_F(PropsTest, BallBeingLiftedFollowsTheNewLayout) {
  Play(Level(24, {{0, 1}, {1, 0}, {2, 3}, {3, 2}, {4, 5}, {5, 4}, {6}}));
  pd().BottleAddLeft = 3;
  Tap(6);
  app_->Advance(1.f / 60.f);
  panel()->AddBtn->Click();  // the eighth tube: two rows, every tube moves
  ASSERT_TRUE(panel()->layout.twoRows);
  app_->Advance(0.5f);
  const eng::Vec2 at = tube(6)->TopBall()->WorldPosition(), want = tube(6)->SelectWorld();
  EXPECT_NEAR(at.x, want.x, 0.5f);
  EXPECT_NEAR(at.y, want.y, 0.5f);
}

TEST_F(PropsTest, SpecialLevelGetsOneFullHeightTube) {
  Play(Level(23, {{1, 1, 1, 1, 1, 0}, {0, 0, 0, 0, 0, 1}}, 6));
  pd().BottleAddLeft = 3;
  panel()->AddBtn->Click();
  ASSERT_EQ(panel()->bottleControllers.size(), 3u);
  EXPECT_EQ(tube(2)->TopPosIndex, 6);
  EXPECT_EQ(gm().game.extra_tube(), 6);
  panel()->AddBtn->Click();
  EXPECT_EQ(panel()->bottleControllers.size(), 3u);
  EXPECT_EQ(pd().BottleAddLeft, 2);
}

// Once the extra tube is complete its button no longer invites a tap: no count or advert badge,
// greyed, not interactable; a tap on it opens no purchase dialog. The next board brings it back.
TEST_F(PropsTest, CompleteExtraTubeShowsItsButtonUsedUp) {
  struct Case {
    int height;
    int grants;       // extra tubes the player holds
    int clicksToEnd;  // taps until the tube is complete
  };
  for (Case c : {Case{4, 5, 4}, Case{6, 3, 1}, Case{4, 3, 4}}) {
    SCOPED_TRACE("height " + std::to_string(c.height) + " grants " + std::to_string(c.grants));
    std::vector<std::vector<int>> tubes(2);
    for (int k = 0; k < c.height; ++k) {
      tubes[0].push_back(k % 2);
      tubes[1].push_back(1 - k % 2);
    }
    Play(Level(29 + c.height, tubes, c.height));
    pd().BottleAddLeft = c.grants;
    pd().Coin = 1000;
    panel()->InitProp();
    eng::Button* add = panel()->AddBtn;
    auto usedUp = [&] {
      return !add->interactable && !panel()->AddAD->active_self() && !panel()->AddCountBG->active_self() &&
             add->color.r < 0.9f;
    };
    for (int i = 0; i < c.clicksToEnd; ++i) {
      SCOPED_TRACE(i);
      EXPECT_FALSE(usedUp());
      EXPECT_TRUE(add->interactable);
      EXPECT_TRUE(panel()->AddAD->active_self() || panel()->AddCountBG->active_self());
      ASSERT_TRUE(app_->TapPath("GamePanel/Bottom/AddBtn"));
      if (Open(TubeAddPanel::kType)) app_->panels().Get<TubeAddPanel>()->CoinButton->Click();  // bought
      ASSERT_FALSE(Open(TubeAddPanel::kType));
    }
    EXPECT_TRUE(gm().game.extra_tube_complete());
    EXPECT_EQ(tube(2)->TopPosIndex, c.height);
    EXPECT_TRUE(usedUp());
    const int left = pd().BottleAddLeft, coins = pd().Coin;
    ASSERT_TRUE(app_->TapPath("GamePanel/Bottom/AddBtn"));
    EXPECT_FALSE(Open(TubeAddPanel::kType));
    EXPECT_EQ(pd().BottleAddLeft, left);
    EXPECT_EQ(pd().Coin, coins);
    // A new board of the same level: the button is live again.
    panel()->ReplayBtn->Click();
    app_->Advance(0.05f);
    EXPECT_EQ(gm().game.extra_tube(), 0);
    EXPECT_TRUE(add->interactable);
    EXPECT_EQ(add->color, eng::Color{});
    EXPECT_TRUE(panel()->AddAD->active_self() || panel()->AddCountBG->active_self());
  }
}

TEST_F(PropsTest, UndoPurchaseWithExactlyTheCoins) {
  Play(Level(24, {{0, 1}, {1, 0}}));
  pd().UndosLeft = 0;
  pd().Coin = 300;
  panel()->UndoBtn->Click();
  auto* dlg = app_->panels().Get<UndoAddPanel>();
  ASSERT_NE(dlg, nullptr);
  dlg->CoinButton->Click();
  EXPECT_EQ(pd().Coin, 0);
  EXPECT_EQ(pd().UndosLeft, 5);
  EXPECT_EQ(panel()->UndoCount->text(), "5");
  EXPECT_FALSE(Open(UndoAddPanel::kType));
}

TEST_F(PropsTest, NotEnoughCoinsOpensTheShopAndSpendsNothing) {
  Play(Level(25, {{0, 1}, {1, 0}}));
  pd().BottleAddLeft = 0;
  pd().Coin = 299;
  panel()->AddBtn->Click();
  app_->panels().Get<TubeAddPanel>()->CoinButton->Click();
  EXPECT_TRUE(Open(LevelEndPanels::ShopPanel));
  EXPECT_TRUE(Open(TubeAddPanel::kType));
  EXPECT_EQ(pd().Coin, 299);
  EXPECT_EQ(panel()->bottleControllers.size(), 2u);
}

TEST_F(PropsTest, AdvertsGrantThroughTheirTags) {
  Play(Level(26, {{0, 1}, {1, 0}}));
  pd().BottleAddLeft = 0;
  pd().UndosLeft = 0;
  // A failed advert or another tag changes nothing.
  panel()->AddBtn->Click();
  eng::EventBus::Instance().Send(EventId::RewardAd, {false, std::string("getTube")});
  eng::EventBus::Instance().Send(EventId::RewardAd, {true, std::string("getUndo")});
  eng::EventBus::Instance().Send(EventId::RewardAd, {std::string("getTube")});
  app_->Advance(0.3f);
  EXPECT_TRUE(Open(TubeAddPanel::kType));
  EXPECT_EQ(pd().BottleAddLeft, 0);
  // Off the device the advert succeeds at once; the level screen adds the tube 0.2 s later.
  app_->panels().Get<TubeAddPanel>()->ADButton->Click();
  EXPECT_FALSE(Open(TubeAddPanel::kType));
  EXPECT_EQ(pd().BottleAddLeft, 1);
  app_->Advance(0.25f);
  EXPECT_EQ(panel()->bottleControllers.size(), 3u);
  EXPECT_EQ(pd().BottleAddLeft, 0);
  panel()->UndoBtn->Click();
  app_->panels().Get<UndoAddPanel>()->ADButton->Click();
  EXPECT_EQ(pd().UndosLeft, 5);
  app_->Advance(0.25f);
  EXPECT_EQ(panel()->UndoCount->text(), "5");
}

TEST_F(PropsTest, ReplayRestartsAndCountsAsSpecified) {
  Play(Level(27, {{0, 1}, {0, 1}}));
  MoveAndSettle(0, 1);
  ASSERT_EQ(gm().game.steps(), 1);
  // Off the device the interstitial answers at once: the restart happens inside the request.
  panel()->ReplayBtn->Click();
  EXPECT_EQ(gm().game.steps(), 0);
  EXPECT_EQ(gm().ReplayCount, 1);
  EXPECT_EQ(Contents(0), "01");
  EXPECT_EQ(Count("levelRestart"), 1);
  EXPECT_EQ(GameFireBaseReport::Count(FireBaseAnalyticConst::LevelReStart), 1);
  // ReplayCount 1: the next replay restarts at once without an advert.
  panel()->ReplayBtn->Click();
  EXPECT_EQ(Count("levelRestart"), 1);
  EXPECT_EQ(gm().ReplayCount, 1);
}

TEST_F(PropsTest, CountersFollowTheRecordOnEveryRebuild) {
  // Props won elsewhere (the level chest, a purchase) show on the next board, not only on a newly
  // opened level screen.
  Play(Level(28, {{0, 1}, {0, 1}}));
  ASSERT_EQ(panel()->AddCount->text(), "2");
  pd().BottleAddLeft = 3;
  pd().UndosLeft = 0;
  gm().StartLevel(true, 0, 28);  // the next attempt rebuilds the open screen
  EXPECT_EQ(panel()->AddCount->text(), "3");
  EXPECT_TRUE(panel()->UndoAD->active_self());
  EXPECT_FALSE(panel()->UndoCountBG->active_self());
  pd().UndosLeft = 7;
  panel()->ReplayBtn->Click();
  EXPECT_EQ(panel()->UndoCount->text(), "7");
  EXPECT_TRUE(panel()->UndoCountBG->active_self());
}

// A purchase made over the level screen (the shop opened by a prop dialog) shows on its badges at
// once: no advert marks and 0 while the record holds the bought props.
TEST_F(PropsTest, APurchaseOverTheLevelScreenRefreshesThePropBadges) {
  Play(Level(28, {{0, 1}, {0, 1}}));
  pd().UndosLeft = 0;
  pd().BottleAddLeft = 0;
  panel()->InitProp();
  ASSERT_TRUE(panel()->UndoAD->active_self());
  ASSERT_TRUE(panel()->AddAD->active_self());
  eng::EventBus::Instance().Send(EventId::BuyProductSucceeded, {std::string("mega_pack")});
  EXPECT_EQ(pd().UndosLeft, 5);
  EXPECT_FALSE(panel()->UndoAD->active_self());
  EXPECT_TRUE(panel()->UndoCountBG->active_self());
  EXPECT_EQ(panel()->UndoCount->text(), "5");
  EXPECT_FALSE(panel()->AddAD->active_self());
  EXPECT_EQ(panel()->AddCount->text(), "5");
}

}  // namespace
}  // namespace prismora::testing

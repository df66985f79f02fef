// The win panel: level chest bar, collection bar, pointer multiplier, claim by advert in both
// native modes, Continue, and being hidden behind the chest popup.
#include <cmath>
#include <limits>

#include "after_win_fixture.h"
#include "engine/animation.h"
#include "online/level_rank_panel.h"
#include "profile/get_reward_panel.h"
#include "profile/move_panel.h"
#include "profile/win_panel.h"

namespace prismora::testing {
namespace {

class WinPanelTest : public AfterWinTest {
 protected:
  WinPanel* OpenWin() {
    auto* p = Panels().Open<WinPanel>(nullptr, eng::PanelLayer::Popup);
    EXPECT_NE(p, nullptr);
    return p;
  }
  // Freezes the pointer at x and lets one fixed tick read it.
  void PointerAt(WinPanel* p, float x) {
    p->MultiPointer->animation().Stop(false);
    p->MultiPointer->position.x = x;
    app_->Advance(0.05f);
  }
  int OpenCount(const char* type) {
    int n = 0;
    for (auto* p : Panels().OpenPanels()) n += p->panel_type() == type;
    return n;
  }
};

TEST(WinPanelZones, PointerZonesGiveTheMultiplier) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    float x;
    int mult;
  };
  for (Case c : {Case{0, 5}, {56.9f, 5}, {-57, 5}, {57, 4}, {-57.1f, 4}, {161.9f, 4}, {-162, 4}, {162, 3},
                 {-162.1f, 3}, {259.9f, 3}, {-260, 3}, {260, 2}, {-260.1f, 2}, {400, 2}, {-400, 2}, {nan, 2}})
    EXPECT_EQ(WinPanel::MultipleForPointer(c.x), c.mult) << c.x;
}

TEST(WinPanelBestLine, ClaimsOnlyAProvenMinimum) {
  struct Case {
    int moves, min;
    bool proven;
    const char* text;
    bool perfect, fault;
  };
  for (const Case c : {Case{14, 11, true, "14 moves - best possible 11", false, false},
                       {11, 11, true, "11 moves - best possible 11", true, false},
                       {1, 1, true, "1 move - best possible 1", true, false},
                       {14, 11, false, "14 moves", false, false},  // a bound: no claim
                       {14, 0, true, "14 moves", false, false},    // unknown
                       {9, 11, true, "9 moves", false, true},      // below the proven fewest: a table fault
                       {-1, 11, true, "", false, false}}) {
    SCOPED_TRACE(c.text);
    std::string fault;
    const BestLine line = BestPossibleLine(c.moves, c.min, c.proven, &fault);
    EXPECT_EQ(line.text, c.text);
    EXPECT_EQ(line.perfect, c.perfect);
    EXPECT_EQ(!fault.empty(), c.fault) << fault;
  }
}

TEST_F(WinPanelTest, LineAndStarFollowTheLevelWon) {
  AfterWinOf(4);
  auto rec = std::make_shared<LevelData>(*GameManager::Instance().CurrentLevelData());
  const int moves = GameManager::Instance().MovesMade();
  struct Case {
    int min;
    bool exact, shown, star;
  };
  for (const Case c : {Case{moves, true, true, true}, {moves - 1, true, true, false}, {moves, false, true, false}}) {
    rec->MinSteps = c.min;
    rec->MinStepsExact = c.exact;
    GameManager::Instance().mCurrentLevelData = rec;
    WinPanel* p = OpenWin();
    ASSERT_TRUE(p->BestText && p->PerfectMark);
    EXPECT_TRUE(p->BestText->active_self());
    EXPECT_EQ(p->BestText->text().find("best possible") != std::string::npos, c.exact);
    EXPECT_EQ(p->PerfectMark->active_self(), c.star);
    Panels().Close(WinPanel::kType);
    app_->Advance(0.5f);
  }
}

TEST_F(WinPanelTest, OrdinaryWinFillsOneChestStepAndTheCollectionBar) {
  AfterWinOf(4);  // CurrentLevel 5; next item: 3002 unlocking at 6
  Record().WinCoinSlider = 4;  // the win committed its step: the bar shows it arriving
  WinPanel* p = OpenWin();
  EXPECT_GE(p->RewardMultiple, 2);  // the pointer is read at once
  EXPECT_FALSE(p->Bottom->active_self());
  EXPECT_EQ(p->SliderText->text(), "3/8");
  EXPECT_EQ(p->collectionId, 3002);
  EXPECT_EQ(p->collectionLevel, 6);
  EXPECT_EQ(p->Icon->sprite()->name, "GameBall_2");
  EXPECT_EQ(p->CSliderText->text(), "3/6");
  EXPECT_EQ(p->CoinCount->text(), "100");
  app_->Advance(0.4f);
  EXPECT_GT(p->Slider->value(), 3.f);
  EXPECT_LT(p->Slider->value(), 4.f);
  app_->Advance(0.6f);
  EXPECT_EQ(Record().WinCoinSlider, 4);
  EXPECT_EQ(p->SliderText->text(), "4/8");
  EXPECT_FLOAT_EQ(p->Slider->value(), 4.f);
  EXPECT_EQ(p->CSliderText->text(), "4/6");
  EXPECT_FALSE(p->isShowCollectionGetPanel);
  EXPECT_TRUE(p->Bottom->active_in_hierarchy());
  EXPECT_FALSE(Panels().IsOpen(GetRewardPanel::kType));
  EXPECT_EQ(Played("levelwin"), 1);
  EXPECT_TRUE(p->glow01->IsPlaying());
  EXPECT_NE(p->HG->rotation, 0.f);  // the halo turns
}

TEST_F(WinPanelTest, EighthWinOpensTheChestAndLeavesTheSliderAtZero) {
  AfterWinOf(8);
  Record().WinCoinSlider = 8;
  WinPanel* p = OpenWin();
  app_->Advance(1.0f);
  // The full chest stays in the record until its popup ends it (a quit now keeps it full).
  EXPECT_EQ(Record().WinCoinSlider, 8);
  EXPECT_EQ(p->SliderText->text(), "0/8");
  ASSERT_TRUE(Panels().IsOpen(GetRewardPanel::kType));
  EXPECT_FALSE(p->active_self());  // hidden behind the chest
  EXPECT_FALSE(p->Bottom->active_self());
  // Declining brings the win panel back with its buttons and no coins.
  Tap("GetRewardPanel/Content/BtnGet");
  EXPECT_FALSE(Panels().IsOpen(GetRewardPanel::kType));
  EXPECT_TRUE(p->active_self());
  EXPECT_TRUE(p->Bottom->active_in_hierarchy());
  EXPECT_EQ(Record().Coin, 100);
  EXPECT_EQ(Record().WinCoinSlider, 0);
}

TEST_F(WinPanelTest, ReplayedLevelShowsNoBarsAndLeavesTheChestAlone) {
  AfterWinOf(3, /*replay=*/true);
  Record().WinCoinSlider = 7;
  WinPanel* p = OpenWin();
  EXPECT_FALSE(p->Slider->active_self());
  EXPECT_FALSE(p->CSlider->active_self());
  EXPECT_TRUE(p->Bottom->active_in_hierarchy());
  app_->Advance(2.f);
  EXPECT_EQ(Record().WinCoinSlider, 7);
  EXPECT_FALSE(Panels().IsOpen(GetRewardPanel::kType));
}

TEST_F(WinPanelTest, NoNextCollectionItemHidesTheCollectionBar) {
  AfterWinOf(18);  // nothing unlocks at 18 or later
  WinPanel* p = OpenWin();
  EXPECT_EQ(p->collectionId, -1);
  EXPECT_EQ(p->collectionLevel, -1);
  EXPECT_FALSE(p->CSlider->active_self());
  app_->Advance(1.f);
  EXPECT_TRUE(p->Bottom->active_in_hierarchy());
}

TEST_F(WinPanelTest, ReachingTheCollectionItemOpensTheCollectionPopup) {
  AfterWinOf(6);  // 3002 unlocks at 6
  WinPanel* p = OpenWin();
  app_->Advance(1.f);
  EXPECT_TRUE(p->isShowCollectionGetPanel);
  EXPECT_EQ(p->CSliderText->text(), "6/6");
  // The popup takes over; the win panel waits hidden with its buttons ready.
  EXPECT_TRUE(Panels().IsOpen("CollectionGetPanel"));
  EXPECT_FALSE(p->active_self());
  EXPECT_TRUE(p->Bottom->active_self());
}

TEST_F(WinPanelTest, PointerDecidesTheClaimedCoins) {
  struct Case {
    float x;
    int coins;
    const char* label;
  };
  for (Case c : {Case{57, 40, "Claim x4"}, {-57, 50, "Claim x5"}, {260, 20, "Claim x2"}}) {
    Panels().CloseAll();
    Record().Coin = 100;
    AfterWinOf(4);
    WinPanel* p = OpenWin();
    app_->Advance(1.f);
    PointerAt(p, c.x);
    EXPECT_EQ(p->MultipleText->text(), c.label);
    Tap("WinPanel/Content/Bottom/Reward");  // off-device: the advert succeeds inside the call
    EXPECT_EQ(Record().Coin, 100 + c.coins) << c.x;
    EXPECT_FALSE(p->Reward->active_self());
    EXPECT_FALSE(p->Continue->active_self());
    EXPECT_EQ(p->CoinText->text(), std::to_string(c.coins));
    EXPECT_EQ(OpenCount(MovePanel::kType), 1);
    app_->Advance(0.12f);
    EXPECT_TRUE(p->Continue->active_self());
    EXPECT_FALSE(p->Reward->active_self());
    EXPECT_EQ(p->CoinCount->text(), "100");
    app_->Advance(2.f);
    EXPECT_EQ(p->CoinCount->text(), std::to_string(100 + c.coins));
  }
}

// Coins bought from the win panel's coin button (the shop over it) are not the level's coin
// win: the balance follows, but no second coin flight runs and the win's gain is not rewritten.
TEST_F(WinPanelTest, CoinsBoughtFromTheCoinButtonAreNotTheLevelsWin) {
  Record().Coin = 100;
  AfterWinOf(4);
  WinPanel* p = OpenWin();
  app_->Advance(1.f);
  const std::string gain = p->CoinText->text();
  Tap("WinPanel/Content/CoinBtn");
  GameModel::Instance().Grant(Goods::Coins(1000));  // the shop delivers a coin pack
  EXPECT_EQ(OpenCount(MovePanel::kType), 0);
  EXPECT_EQ(p->CoinText->text(), gain);
  EXPECT_EQ(p->CoinCount->text(), "1100");
  // The claim afterwards is still the level's: flown and shown.
  Panels().Close("ShopPanel");
  app_->Frame(1.f / 60.f);
  PointerAt(p, 57);
  Tap("WinPanel/Content/Bottom/Reward");
  EXPECT_EQ(Record().Coin, 1140);
  EXPECT_EQ(p->CoinText->text(), "40");
  EXPECT_EQ(OpenCount(MovePanel::kType), 1);
}

TEST_F(WinPanelTest, SimulatedAdvertsPayLaterFailOrAreRefused) {
  SimulatedNativeLayer::Config cfg;
  cfg.advertSeconds = 1.f;
  auto& sim = Simulated(cfg);
  AfterWinOf(4);
  WinPanel* p = OpenWin();
  app_->Advance(1.f);
  PointerAt(p, 0);

  // Completes after playing for a while: the multiplier of the tap is paid then.
  Tap("WinPanel/Content/Bottom/Reward");
  EXPECT_FALSE(p->Reward->active_self());
  EXPECT_FLOAT_EQ(p->MultiPointer->animation().speed, 0.f);
  app_->Advance(0.5f);
  EXPECT_EQ(Record().Coin, 100);
  app_->Advance(0.7f);
  EXPECT_EQ(Record().Coin, 150);

  // Fails: the claim button comes back, the pointer stays where it stopped.
  Panels().CloseAll();
  sim.config().rewarded = SimulatedNativeLayer::AdOutcome::Fail;
  p = OpenWin();
  app_->Advance(1.f);
  PointerAt(p, 100);
  p->MultiPointer->animation().Play(WinPanel::kPointerClip);
  app_->Advance(0.02f);
  float x = p->MultiPointer->position.x;
  Tap("WinPanel/Content/Bottom/Reward");
  app_->Advance(1.3f);
  EXPECT_EQ(Record().Coin, 150);
  EXPECT_TRUE(p->Reward->active_self());
  EXPECT_TRUE(p->Continue->active_self());
  EXPECT_NEAR(p->MultiPointer->position.x, x, 15);

  // Refused: nothing changes, no result will come.
  sim.config().rewarded = SimulatedNativeLayer::AdOutcome::Refuse;
  Tap("WinPanel/Content/Bottom/Reward");
  EXPECT_TRUE(p->Reward->active_self());
  EXPECT_TRUE(p->Continue->active_self());
  app_->Advance(1.3f);
  EXPECT_EQ(Record().Coin, 150);
}

TEST_F(WinPanelTest, ForeignOrMalformedAdvertResultsAreIgnored) {
  AfterWinOf(4);
  WinPanel* p = OpenWin();
  app_->Advance(1.f);
  auto& bus = eng::EventBus::Instance();
  bus.Send(EventId::RewardAd, {true, std::string("getTube")});
  bus.Send(EventId::RewardAd, {true});
  bus.Send(EventId::RewardAd, {int32_t{1}, std::string("multiCoin")});
  bus.Send(EventId::RewardAd, {std::string("multiCoin"), true});
  EXPECT_EQ(Record().Coin, 100);
  EXPECT_TRUE(p->Reward->active_self());
}

TEST_F(WinPanelTest, ContinueBelowLevelFiveStartsTheNextLevelElseOpensTheRanking) {
  GameManager& gm = AfterWinOf(4);
  OpenWin();
  app_->Advance(1.f);
  Tap("WinPanel/Content/Bottom/Continue");
  EXPECT_FALSE(Panels().IsOpen(WinPanel::kType));
  EXPECT_FALSE(Panels().IsOpen(LevelRanklPanel::kType));
  ASSERT_NE(gm.mCurrentLevelData, nullptr);
  EXPECT_EQ(gm.mCurrentLevelData->Id, 5);
  EXPECT_EQ(Record().Coin, 100);  // continuing pays nothing

  AfterWinOf(5);
  OpenWin();
  app_->Advance(1.f);
  Tap("WinPanel/Content/Bottom/Continue");
  EXPECT_FALSE(Panels().IsOpen(WinPanel::kType));
  EXPECT_TRUE(Panels().IsOpen(LevelRanklPanel::kType));
}

TEST_F(WinPanelTest, TheBoardsWinStepOpensThePanel) {
  // First win of level 4 with the chest at 7: the panel comes 0.7 s after the win, the chest follows.
  Record().CurrentLevel = 4;
  Record().WinCoinSlider = 7;
  GameManager& gm = GameManager::Instance();
  gm.StartLevel(true, 0, -1);
  ASSERT_TRUE(Panels().IsOpen("GamePanel"));
  gm.GameWin();
  app_->Advance(0.8f);
  WinPanel* p = Panels().Get<WinPanel>();
  ASSERT_NE(p, nullptr);
  // The win and its chest step are one commit, in storage before the panel shows anything.
  EXPECT_EQ(Record().WinCoinSlider, 8);
  EXPECT_EQ(StoredRecord()["WinCoinSlider"], 8);
  EXPECT_EQ(StoredRecord()["CurrentLevel"], 5);
  app_->Advance(1.f);
  EXPECT_TRUE(Panels().IsOpen(GetRewardPanel::kType));
  EXPECT_EQ(Record().WinCoinSlider, 8);

  // A replay of level 2: no bars, the chest untouched.
  Panels().CloseAll();
  Record().WinCoinSlider = 3;
  gm.StartLevel(true, 0, 2);
  ASSERT_TRUE(gm.IsNoRewardLevel);
  gm.GameWin();
  app_->Advance(0.8f);
  p = Panels().Get<WinPanel>();
  ASSERT_NE(p, nullptr);
  EXPECT_FALSE(p->Slider->active_self());
  EXPECT_TRUE(p->Bottom->active_in_hierarchy());
  app_->Advance(1.f);
  EXPECT_EQ(Record().WinCoinSlider, 3);
}

}  // namespace
}  // namespace prismora::testing

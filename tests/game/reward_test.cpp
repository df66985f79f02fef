// The coin flight (MovePanel and its pool), the reward table and the level chest popup.
#include <cmath>

#include "after_win_fixture.h"
#include "profile/get_reward_panel.h"
#include "profile/move_panel.h"
#include "profile/reward_table.h"
#include "profile/win_panel.h"

namespace prismora::testing {
namespace {

class CoinFlightTest : public AfterWinTest {
 protected:
  void SetUp() override {
    AfterWinTest::SetUp();
    host_ = app_->canvas().Add<eng::Node>("Host");
    host_->Stretch();
    from_ = host_->Add<eng::Image>("From");
    from_->position = {-300, -200};
    to_ = host_->Add<eng::Image>("To");
    to_->position = {350, 800};
    MovePanel::SeedForTests(5);
  }
  // Coins currently placed under the end widget's parent.
  int CoinsAtEnd() const {
    int n = 0;
    for (const auto& c : host_->children()) n += c->name().rfind("MoveCoin", 0) == 0 && c->active_self();
    return n;
  }
  eng::Node* host_ = nullptr;
  eng::Image* from_ = nullptr;
  eng::Image* to_ = nullptr;
};

TEST_F(CoinFlightTest, EightCoinsBurstStaggerLandOnTheButtonAndReturnToThePool) {
  MovePanel* panel = OpenCoinFlight(from_, to_);
  ASSERT_NE(panel, nullptr);
  MoveStarPool* pool = panel->MoveStarParent;
  ASSERT_NE(pool, nullptr);
  EXPECT_FALSE(panel->raycast_target);  // a flight never blocks the buttons beneath it

  // One coin leaves at once, one more every 0.15 s, all from the start widget's origin.
  EXPECT_EQ(CoinsAtEnd(), 1);
  app_->Advance(0.4f);
  EXPECT_EQ(CoinsAtEnd(), 3);
  // Bursts go down (50..100) and sideways (-20..19) from the start point.
  for (const auto& c : host_->children()) {
    if (c->name().rfind("MoveCoin", 0) != 0 || !c->active_self()) continue;
    eng::Vec2 p = c->LocalPosition();
    EXPECT_GE(p.x, -300 - 21);
    EXPECT_LE(p.x, -300 + 20);
    EXPECT_LE(p.y, -200 - 49);
    EXPECT_GE(p.y, -200 - 101);
  }
  // Coin 0 lands 0.95 + 0.8 = 1.75 s after the start, coin 7 at 2.1 s.
  app_->Advance(1.3f);  // 1.7 s: none yet
  EXPECT_EQ(Played("getCoin"), 0);
  app_->Advance(0.05f);  // 1.75 s
  EXPECT_EQ(Played("getCoin"), 1);
  app_->Advance(0.4f);  // 2.15 s
  EXPECT_EQ(Played("getCoin"), 8);
  app_->Advance(0.3f);  // punches over
  EXPECT_EQ(CoinsAtEnd(), 0);
  EXPECT_EQ(pool->made_count(), 8);  // at most flyCount copies for one flight
  EXPECT_EQ(pool->pools.size(), 8u);
  for (auto* coin : pool->pools) {
    EXPECT_FALSE(coin->active_self());
    EXPECT_EQ(coin->parent(), pool);
    EXPECT_FLOAT_EQ(coin->scale.x, 1.f);
  }
  // Open for 0.15 x 8 + 5 = 6.2 s.
  app_->Advance(6.1f - 2.45f);
  EXPECT_TRUE(Panels().IsOpen(MovePanel::kType));
  app_->Advance(0.2f);
  EXPECT_FALSE(Panels().IsOpen(MovePanel::kType));
}

TEST_F(CoinFlightTest, CoinsArriveAtTheEndWidget) {
  OpenCoinFlight(from_, to_, 1);
  // Catch the coin right at its arrival (path ends at 1.75 s).
  eng::Node* coin = nullptr;
  for (int f = 0; f < 200 && Played("getCoin") == 0; ++f) {
    for (const auto& c : host_->children())
      if (c->name().rfind("MoveCoin", 0) == 0) coin = c.get();
    app_->Frame(1.f / 60.f);
  }
  ASSERT_EQ(Played("getCoin"), 1);
  ASSERT_NE(coin, nullptr);
  eng::Vec2 p = coin->LocalPosition();
  EXPECT_NEAR(p.x, 350, 1);
  EXPECT_NEAR(p.y, 800, 1);
}

TEST_F(CoinFlightTest, TwoFlightsRunSideBySideEachWithItsOwnPool) {
  MovePanel* a = OpenCoinFlight(from_, to_);
  app_->Advance(0.1f);
  MovePanel* b = OpenCoinFlight(from_, to_);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_NE(a, b);
  EXPECT_NE(a->MoveStarParent, b->MoveStarParent);
  app_->Advance(2.4f);
  EXPECT_EQ(Played("getCoin"), 16);
  EXPECT_EQ(a->MoveStarParent->made_count(), 8);
  EXPECT_EQ(b->MoveStarParent->made_count(), 8);
}

TEST_F(CoinFlightTest, SilentWithSoundOffAndClosesWhenTheEndWidgetGoes) {
  Record().OpenedAudio = false;
  OpenCoinFlight(from_, to_);
  app_->Advance(2.5f);
  EXPECT_EQ(Played("getCoin"), 0);
  EXPECT_EQ(CoinsAtEnd(), 0);

  Record().OpenedAudio = true;
  MovePanel* second = OpenCoinFlight(from_, to_);
  ASSERT_NE(second, nullptr);
  eng::OwnerToken alive = second->token();
  app_->Advance(0.2f);
  to_->Destroy();  // the balance button's screen closed mid-flight
  app_->Advance(0.3f);
  EXPECT_TRUE(alive.expired());
  EXPECT_EQ(Played("getCoin"), 0);
}

TEST_F(CoinFlightTest, CountUpInTenthsAfterOneSecond) {
  auto* label = host_->Add<eng::Text>("Count");
  label->SetText("100");
  StartCoinCountUp(host_, label, 150);  // gain 50, steps of 5
  app_->Advance(0.95f);
  EXPECT_EQ(label->text(), "100");
  app_->Advance(0.1f);  // first step 0.1 s after the first second
  EXPECT_EQ(label->text(), "100");
  app_->Advance(0.06f);
  EXPECT_EQ(label->text(), "105");
  app_->Advance(1.0f);
  EXPECT_EQ(label->text(), "150");

  label->SetText("150");
  StartCoinCountUp(host_, label, 155);  // too small to count: shown at once after 1 s
  app_->Advance(1.05f);
  EXPECT_EQ(label->text(), "155");
}

// ---------------------------------------------------------------------------- reward table

TEST_F(AfterWinTest, RewardTableGrantsCoinsAndPropsTogether) {
  struct Case {
    int id, coins, tubes, undos;
  };
  for (Case c : {Case{0, 200, 1, 5}, {1, 100, 1, 0}, {2, 50, 0, 2}, {3, 30, 0, 0}, {4, 10, 0, 0}, {5, 150, 0, 0},
                 {6, 150, 1, 0}, {7, 200, 1, 5}, {8, 300, 2, 10}}) {
    Record().Coin = 0;
    Record().BottleAddLeft = 0;
    Record().UndosLeft = 0;
    int tubesWhenCoinsArrived = -1;
    auto h = eng::EventBus::Instance().Register(EventId::RefreshUserCoin, [&](int, const eng::EventArgs&) {
      tubesWhenCoinsArrived = Record().BottleAddLeft + Record().UndosLeft;
    });
    EXPECT_TRUE(GrantReward(c.id));
    eng::EventBus::Instance().Unregister(h);
    EXPECT_EQ(Record().Coin, c.coins) << c.id;
    EXPECT_EQ(Record().BottleAddLeft, c.tubes) << c.id;
    EXPECT_EQ(Record().UndosLeft, c.undos) << c.id;
    EXPECT_EQ(tubesWhenCoinsArrived, c.tubes + c.undos) << c.id;  // one commit: coins and props together
  }
  Record().Coin = 0;
  eng::LogCapture log;
  EXPECT_FALSE(GrantReward(9));
  EXPECT_FALSE(GrantReward(-1));
  EXPECT_EQ(Record().Coin, 0);
  EXPECT_TRUE(log.Contains(eng::LogLevel::Warning, "no reward with id 9"));
}

// ---------------------------------------------------------------------------- level chest

class ChestTest : public AfterWinTest {
 protected:
  void SetUp() override {
    AfterWinTest::SetUp();
    AfterWinOf(8);
    Record().WinCoinSlider = 8;  // the eighth win filled the chest (the win commits its step)
    win_ = Panels().Open<WinPanel>(nullptr, eng::PanelLayer::Popup);
    ASSERT_NE(win_, nullptr);
    app_->Advance(1.f);
    chest_ = Panels().Get<GetRewardPanel>();
    ASSERT_NE(chest_, nullptr);
  }
  void TearDown() override {
    GetRewardPanel::SetPrizeDrawForTests(nullptr);
    AfterWinTest::TearDown();
  }
  int Flights() {
    int n = 0;
    for (auto* p : Panels().OpenPanels()) n += p->panel_type() == MovePanel::kType;
    return n;
  }
  WinPanel* win_ = nullptr;
  GetRewardPanel* chest_ = nullptr;
};

TEST_F(ChestTest, EachPrizeGrantsExactlyItsGoodsThenTheWinPanelContinues) {
  struct Case {
    int prize, coins, tubes, undos;
  };
  for (Case c : {Case{0, 200, 1, 5}, {1, 100, 1, 0}, {2, 50, 0, 2}}) {
    if (!chest_) {
      // Back to a full chest for the next prize.
      Panels().CloseAll();
      Record().WinCoinSlider = 8;
      win_ = Panels().Open<WinPanel>(nullptr, eng::PanelLayer::Popup);
      app_->Advance(1.f);
      chest_ = Panels().Get<GetRewardPanel>();
      ASSERT_NE(chest_, nullptr);
    }
    Record().Coin = 100;
    Record().BottleAddLeft = 2;
    Record().UndosLeft = 5;
    GetRewardPanel::SetPrizeDrawForTests([c] { return c.prize; });
    EXPECT_EQ(Record().WinCoinSlider, 8) << "the chest stays full until the popup ends it";
    Tap("GetRewardPanel/Content/BtnGetByAD");
    EXPECT_EQ(chest_->reid, c.prize);
    EXPECT_EQ(Record().WinCoinSlider, 0) << "the prize empties the chest in the same commit";
    EXPECT_EQ(Record().Coin, 100 + c.coins);
    EXPECT_EQ(Record().BottleAddLeft, 2 + c.tubes);
    EXPECT_EQ(Record().UndosLeft, 5 + c.undos);
    EXPECT_FALSE(chest_->BOX->active_self());
    for (int i = 0; i < 3; ++i) EXPECT_EQ(chest_->GoRewards[i]->active_self(), i == c.prize);
    EXPECT_FALSE(chest_->BtnGetByAD->active_self());
    EXPECT_FALSE(chest_->BtnGet->active_self());
    // Only the chest flies its coins; the hidden win panel leaves them to it.
    EXPECT_EQ(Flights(), 1);
    EXPECT_FALSE(win_->active_self());
    app_->Advance(2.3f);
    EXPECT_EQ(chest_->CoinCount->text(), std::to_string(100 + c.coins));
    EXPECT_TRUE(Panels().IsOpen(GetRewardPanel::kType));
    app_->Advance(0.3f);
    EXPECT_FALSE(Panels().IsOpen(GetRewardPanel::kType));
    EXPECT_TRUE(win_->active_self());
    EXPECT_TRUE(win_->Bottom->active_in_hierarchy());
    EXPECT_EQ(win_->CoinCount->text(), std::to_string(100 + c.coins));
    chest_ = nullptr;
  }
}

// The chest takes one place in the app's background hook while it is open and leaves it when it
// closes (each opening used to add a callback that stayed for good).
TEST_F(ChestTest, OpeningAgainAndAgainLeavesOneBackgroundHook) {
  const size_t open = app_->on_background.size();
  ASSERT_GE(open, 1u);
  for (int i = 0; i < 3; ++i) {
    Panels().CloseAll();
    EXPECT_EQ(app_->on_background.size(), open - 1);
    Record().WinCoinSlider = 8;  // the eighth win filled the chest (the win commits its step)
    Panels().Open<WinPanel>(nullptr, eng::PanelLayer::Popup);
    app_->Advance(1.f);
    ASSERT_NE(Panels().Get<GetRewardPanel>(), nullptr);
    EXPECT_EQ(app_->on_background.size(), open);
  }
}

TEST_F(ChestTest, DecliningAsksForTheMissInterstitialAndPaysNothing) {
  auto& adverts = WatchAdverts();
  Tap("GetRewardPanel/Content/BtnGet");
  ASSERT_EQ(adverts.size(), 1u);
  EXPECT_EQ(adverts[0].second, "miss");
  EXPECT_FALSE(Panels().IsOpen(GetRewardPanel::kType));
  EXPECT_TRUE(win_->active_self());
  EXPECT_EQ(Record().Coin, 100);
  EXPECT_EQ(Record().BottleAddLeft, 2);
  EXPECT_EQ(Record().WinCoinSlider, 0);  // declined: the chest is gone
}

TEST_F(ChestTest, FailedAdvertAndPauseBringTheButtonsBack) {
  SimulatedNativeLayer::Config cfg;
  cfg.advertSeconds = 1.f;
  cfg.rewarded = SimulatedNativeLayer::AdOutcome::Fail;
  auto& sim = Simulated(cfg);
  Tap("GetRewardPanel/Content/BtnGetByAD");
  EXPECT_FALSE(chest_->BtnGetByAD->active_self());
  EXPECT_FALSE(chest_->BtnGet->active_self());
  app_->Advance(1.2f);
  EXPECT_TRUE(chest_->BtnGetByAD->active_self());
  EXPECT_TRUE(chest_->BtnGet->active_self());
  EXPECT_EQ(Record().Coin, 100);

  // Leaving the app while the advert plays brings both buttons back on return.
  sim.config().rewarded = SimulatedNativeLayer::AdOutcome::Complete;
  Tap("GetRewardPanel/Content/BtnGetByAD");
  EXPECT_FALSE(chest_->BtnGet->active_self());
  app_->on_background(true);
  app_->on_background(false);
  EXPECT_TRUE(chest_->BtnGetByAD->active_self());
  EXPECT_TRUE(chest_->BtnGet->active_self());
  // The advert still pays once it completes, and the buttons go for good.
  GetRewardPanel::SetPrizeDrawForTests([] { return 1; });
  app_->Advance(1.2f);
  EXPECT_EQ(Record().Coin, 200);
  EXPECT_FALSE(chest_->BtnGetByAD->active_self());
  app_->on_background(true);
  EXPECT_FALSE(chest_->BtnGetByAD->active_self());
  // A stray second result cannot open the chest twice.
  eng::EventBus::Instance().Send(EventId::RewardAd, {true, std::string("openbox")});
  EXPECT_EQ(Record().Coin, 200);
}

}  // namespace
}  // namespace prismora::testing

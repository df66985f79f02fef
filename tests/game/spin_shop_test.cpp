// The lucky wheel, the shop, the no-ads offer and the delivery of purchases.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <map>

#include <nlohmann/json.hpp>

#include "after_win_fixture.h"
#include "common/game_ad_tag_const.h"
#include "core/tube_add_panel.h"
#include "engine/animation.h"
#include "meta/home_panel_item.h"
#include "meta/home_panel_new.h"
#include "meta/shop_panel.h"
#include "meta/spin_button.h"
#include "meta/spin_panel.h"
#include "profile/move_panel.h"

namespace prismora::testing {
namespace {

// Eight slots; weights as given (slot 8 the bonus with three pairs).
std::string SpinTable(const std::vector<int>& weights) {
  // Rewards go by position and Ids count from 1. Weights {1, 0} give two rows: Id 1 with "Coin,50"
  // and weight 1, Id 2 with "Undo,1" and weight 0. A list of other than eight weights yields a
  // table of that many rows, which the bad-table test uses.
  const char* rewards[8] = {"Coin,50", "Undo,1", "Coin,100", "Tube,1", "Coin,30", "Undo,2", "Coin,200",
                            "Coin,100;Tube,1;Undo,2"};
  std::string t = "[";
  for (size_t i = 0; i < weights.size(); ++i)
    t += std::string(i ? "," : "") + R"({"Id":)" + std::to_string(i + 1) + R"(,"Reward":")" + rewards[i % 8] +
         R"(","Weight":)" + std::to_string(weights[i]) + "}";
  return t + "]";
}

// Fixture for an unlocked wheel with three turns on a day already refilled. It owns the clock the
// model reads, counts Point events, and offers helpers that open the panels, run time and read the
// stored record.
class SpinShopTest : public AfterWinTest {
 protected:
  void SetUp() override {
    AfterWinTest::SetUp();
    // These weights add up to 100, so each one reads directly as a percentage.
    UseSpinTable({25, 15, 15, 10, 20, 8, 5, 2});
    clock_ = kNow;
    // The model asks this function for the time, so a test changes the day or nears midnight by
    // assigning clock_.
    Model().now = [this] { return clock_; };
    Record().CurrentLevel = 12;
    Record().SpinTimes = 3;
    // This equals the day of the month of kNow, so opening the wheel does not refill the turns
    // unless a test changes the day.
    Record().SpinOpenDay = 7;
    // A fixed seed makes the drawn slots repeatable from run to run.
    SpinPanel::SeedForTests(99);
    eng::EventBus::Instance().Register(EventId::Point, [this](int, const eng::EventArgs&) { ++points_; });
  }

  // Writes the table and loads it again, so a test can swap the weights before it opens the panel.
  void UseSpinTable(const std::vector<int>& weights) {
    WriteTable("Spin", SpinTable(weights));
    LoadTable::Instance().LoadData();
  }

  // The panel is opened by its type key and cast down from the base class; the result is null if
  // the opened panel is not a SpinPanel.
  SpinPanel* OpenSpin() {
    return dynamic_cast<SpinPanel*>(Panels().Open(SpinPanel::kType, nullptr, eng::PanelLayer::Popup));
  }
  ShopPanel* OpenShop() {
    return dynamic_cast<ShopPanel*>(Panels().Open(ShopPanel::kType, nullptr, eng::PanelLayer::Popup));
  }
  // Frames of 1/60 s with the record owner's clock moving along.
  void Run(float seconds) {
    // Rounding keeps a product just under a whole number from losing a frame: 5.6 s gives 336
    // frames.
    const int frames = static_cast<int>(std::lround(seconds * 60));
    double t = 0;
    for (int i = 0; i < frames; ++i) {
      t += 1.0 / 60.0;
      // The clock counts whole seconds. The small tolerance lets the tick come on the sixtieth
      // frame even when the summed fractions end a hair below 1. The remainder is dropped when the
      // call returns, so Run(2.1f) ticks twice and Run(0.95f) not at all.
      if (t >= 1.0 - 1e-9) {
        t -= 1.0;
        clock_ += 1;
      }
      // The clock has already moved, so this frame sees the new second.
      app_->Frame(1.f / 60.f);
    }
  }
  // The record as it is in storage now.
  nlohmann::json Stored() { return nlohmann::json::parse(store().GetString(GameModel::kStoreKey, "{}")); }
  int MoveFlights() {
    int n = 0;
    // Each comparison adds 0 or 1, so n ends as the number of coin flights open now.
    for (eng::Panel* p : Panels().OpenPanels()) n += p->panel_type() == MovePanel::kType;
    return n;
  }
  // One whole turn paid with coins: tap, wheel, reward popup, collect. Returns the slot won.
  int CoinTurn(SpinPanel* spin) {
    spin->SpinCoinBtn->Click();
    // The slot is decided at the tap, so it can be read before the wheel has moved. The 5.6 s that
    // follow take the turn to its reward popup, where Receive ends it.
    int won = spin->result;
    Run(5.6f);
    spin->Receive->Click();
    return won;
  }

  std::time_t clock_ = 0;
  int points_ = 0;
};

// ---- the wheel ----

TEST_F(SpinShopTest, BelowLevel10TheWheelIsLockedAndCannotTurn) {
  Record().CurrentLevel = 9;
  // Plenty of coins, so the level is the one reason left for refusing the turn.
  Record().Coin = 1000;
  SpinPanel* spin = OpenSpin();
  ASSERT_NE(spin, nullptr);
  EXPECT_FALSE(spin->SpinCoinBtn->active_self());
  EXPECT_FALSE(spin->SpinADBtn->active_self());
  EXPECT_FALSE(spin->DescBonus->active_self());
  EXPECT_EQ(spin->Time->text(), "Unlock Level 10");
  // The button is hidden, so the handler is called directly to show that it refuses by itself.
  spin->SpinCoinClick();
  EXPECT_EQ(Record().Coin, 1000);
  EXPECT_FALSE(spin->isAni);
}

TEST_F(SpinShopTest, CoinTurnWithExactly150TurnsTheWheelOntoTheWonSlotAndSavesThePrize) {
  // Exactly the price of a turn: the charge leaves 0, so the balance afterwards is the coin part
  // of the prize alone.
  Record().Coin = 150;
  SpinPanel* spin = OpenSpin();
  ASSERT_NE(spin, nullptr);
  ASSERT_TRUE(spin->SpinCoinBtn->active_in_hierarchy());
  const int undos = Record().UndosLeft, tubes = Record().BottleAddLeft;
  Tap("SpinPanel/Content/SpinCoinBtn");
  EXPECT_EQ(Record().SpinTimes, 2);
  EXPECT_EQ(Record().SpinSlider, 1);
  EXPECT_EQ(spin->Count->text(), "2");
  const int won = spin->result;
  // The slot number is used below as a map key and, less one, as a child index, so the range is
  // asserted first.
  ASSERT_GE(won, 1);
  ASSERT_LE(won, 8);
  EXPECT_TRUE(spin->isAni);
  // The charge, the decided prize and the spent turn are in storage at the tap, in one commit;
  // the wheel only shows them.
  std::map<int, std::tuple<int, int, int>> prize = {{1, {50, 0, 0}}, {2, {0, 1, 0}}, {3, {100, 0, 0}},
                                                    {4, {0, 0, 1}},  {5, {30, 0, 0}}, {6, {0, 2, 0}},
                                                    {7, {200, 0, 0}}, {8, {100, 2, 1}}};
  // The tuples hold coins, undos and tubes in that order. Slot 3 expects a balance of 100 and
  // nothing else; slot 8 expects 100 coins, two more undos and one more tube.
  auto [coins, du, dt] = prize[won];
  EXPECT_EQ(Record().Coin, coins);
  EXPECT_EQ(Record().UndosLeft, undos + du);
  EXPECT_EQ(Record().BottleAddLeft, tubes + dt);
  nlohmann::json stored = Stored();
  EXPECT_EQ(stored["Coin"], coins);
  EXPECT_EQ(stored["UndosLeft"], undos + du);
  EXPECT_EQ(stored["BottleAddLeft"], tubes + dt);
  EXPECT_EQ(stored["SpinTimes"], 2);
  EXPECT_EQ(stored["SpinSlider"], 1);
  const ReportedEvent* click = GameFireBaseReport::Last("spin_click");
  ASSERT_NE(click, nullptr);
  // The event carries level 12 and the turn count of 3 from before this turn was spent.
  EXPECT_EQ(click->params, (std::vector<std::string>{"12", "3", "0"}));

  // Mid-turn: neither the close button, nor back, nor another turn does anything.
  Run(2.f);
  spin->CloseBtn->Click();
  // Back returns true here: the panel takes the key press although it stays open.
  EXPECT_TRUE(Panels().HandleBack());
  EXPECT_TRUE(Panels().IsOpen(SpinPanel::kType));
  spin->SpinADClick();
  EXPECT_EQ(Record().SpinTimes, 2);
  EXPECT_FALSE(spin->Reward->active_self());

  // With the 2 s above this makes 5.6 s, by which time the wheel rests and the reward popup is up.
  Run(3.6f);
  ASSERT_TRUE(spin->Reward->active_self());
  // At rest the won slot (45 degrees wide, slot 1 at the top, then clockwise) is under the pointer.
  float rest = std::fmod(spin->Circle->rotation, 360.f);
  // fmod keeps the sign of its first argument, so a negative rotation is brought into 0 to 360.
  if (rest < 0) rest += 360.f;
  // The remainder folds the difference into -180 to 180, so slot 1 resting at 358 degrees is off
  // by -2 and not by 358. Half a slot, 22.5 degrees, is the most it may be off.
  float off = std::remainder(rest - 45.f * static_cast<float>(won - 1), 360.f);
  EXPECT_LE(std::fabs(off), 22.5f) << "slot " << won << " rest angle " << rest;
  ASSERT_NE(spin->cloneItem, nullptr);
  EXPECT_EQ(spin->cloneItem->parent(), spin->pos);
  // Slots count from 1 and children from 0. The popup shows a copy of the slot's picture, and the
  // copy must stand upright whatever angle the wheel stopped at.
  auto* src = dynamic_cast<eng::Image*>(spin->Circle->child(won - 1)->child(0));
  auto* copy = dynamic_cast<eng::Image*>(spin->cloneItem);
  ASSERT_TRUE(src && copy);
  EXPECT_EQ(copy->sprite(), src->sprite());
  EXPECT_EQ(copy->rotation, 0.f);

  // Coming to rest grants nothing more.
  EXPECT_EQ(Record().Coin, coins);
  EXPECT_EQ(Record().UndosLeft, undos + du);
  EXPECT_EQ(Stored()["Coin"], coins);

  EXPECT_TRUE(Panels().HandleBack());  // back collects the shown reward
  EXPECT_FALSE(spin->isAni);
  EXPECT_FALSE(spin->Reward->active_self());
  // Collecting turns the wheel back to 0, so the next turn starts with slot 1 at the top.
  EXPECT_EQ(spin->Circle->rotation, 0.f);
  Tap("SpinPanel/Content/Close");
  EXPECT_FALSE(Panels().IsOpen(SpinPanel::kType));
  EXPECT_EQ(points_, 1);
}

TEST_F(SpinShopTest, CoinTurnShortOfCoinsOpensTheShopAndSpendsNothing) {
  // One coin below the price of 150.
  Record().Coin = 149;
  SpinPanel* spin = OpenSpin();
  spin->SpinCoinBtn->Click();
  EXPECT_TRUE(Panels().IsOpen(ShopPanel::kType));
  EXPECT_EQ(Record().Coin, 149);
  EXPECT_EQ(Record().SpinTimes, 3);
  EXPECT_FALSE(spin->isAni);
}

TEST_F(SpinShopTest, AdvertTurnSpinsOnlyForACompletedSpinAdvert) {
  // Off the device the advert succeeds inside the tap.
  SpinPanel* spin = OpenSpin();
  spin->SpinADBtn->Click();
  EXPECT_TRUE(spin->isAni);
  // The value 1 marks a turn paid with an advert.
  EXPECT_EQ(spin->clickType, 1);
  EXPECT_EQ(Record().SpinTimes, 2);
  Run(5.6f);
  spin->Receive->Click();

  // Simulated layer: a failed advert spends nothing; another tag is not ours; a completed one
  // turns the wheel when it closes.
  SimulatedNativeLayer& layer = Simulated();
  layer.config().rewarded = SimulatedNativeLayer::AdOutcome::Fail;
  spin->SpinADBtn->Click();
  EXPECT_FALSE(spin->isAni);
  // Long enough for the failed advert to end; its result must not start the wheel afterwards.
  Run(4.f);
  EXPECT_FALSE(spin->isAni);
  EXPECT_EQ(Record().SpinTimes, 2);
  // The event carries a success flag and a tag. This one reports success for another placement, so
  // the open wheel has to ignore it.
  eng::EventBus::Instance().Send(EventId::RewardAd, {true, std::string(GameAdTagConst::getTube)});
  EXPECT_FALSE(spin->isAni);

  layer.config().rewarded = SimulatedNativeLayer::AdOutcome::Complete;
  spin->SpinADBtn->Click();
  EXPECT_TRUE(layer.AdvertShowing());
  // With the simulated layer the result comes when the advert closes, so nothing turns during the
  // tap itself.
  EXPECT_FALSE(spin->isAni);
  Run(3.5f);
  EXPECT_TRUE(spin->isAni);
  EXPECT_EQ(Record().SpinTimes, 1);
  // A stray second result during the turn starts nothing.
  eng::EventBus::Instance().Send(EventId::RewardAd, {true, std::string(GameAdTagConst::Spin)});
  EXPECT_EQ(Record().SpinTimes, 1);
}

TEST_F(SpinShopTest, TheTwentyFirstTurnAfterTheUnlockLandsOnTheBonusWhateverTheWeights) {
  UseSpinTable({1, 0, 0, 0, 0, 0, 0, 0});  // only slot 1 can be drawn
  // Twenty-one turns cost 3150 coins, so the balance cannot run out and open the shop instead.
  Record().Coin = 100000;
  Record().BonusTimes = 0;
  SpinPanel* spin = OpenSpin();
  for (int turn = 1; turn <= 20; ++turn) {
    // Refilled by hand before each turn, because a day allows three.
    Record().SpinTimes = 3;
    EXPECT_EQ(CoinTurn(spin), 1) << "turn " << turn;
  }
  EXPECT_EQ(Record().BonusTimes, 20);
  Record().SpinTimes = 3;
  const int coins = Record().Coin, undos = Record().UndosLeft, tubes = Record().BottleAddLeft;
  spin->SpinCoinBtn->Click();
  // Slot 8 has weight 0 in this table, so the draw could not have chosen it; the count of 20 turns
  // forces it.
  EXPECT_EQ(spin->result, 8);
  // The count restarts at 1, not 0, because the bonus turn itself is counted.
  EXPECT_EQ(Record().BonusTimes, 1);
  Run(5.6f);
  // Slot 8 grants every pair of its reward text.
  EXPECT_EQ(Record().Coin, coins - 150 + 100);
  EXPECT_EQ(Record().UndosLeft, undos + 2);
  EXPECT_EQ(Record().BottleAddLeft, tubes + 1);
}

TEST_F(SpinShopTest, WithNoTurnLeftTheStatusCountsDownToMidnightThenTheDayIsRefilled) {
  // 23:59:57 on the 7th, local time.
  std::tm tm{};
  // The date comes from kNow and only the time of day is replaced. Since mktime reads the fields
  // as local time, the test stands three seconds before midnight in whatever time zone it runs.
  localtime_r(&kNow, &tm);
  tm.tm_hour = 23;
  tm.tm_min = 59;
  tm.tm_sec = 57;
  clock_ = std::mktime(&tm);
  Record().SpinTimes = 0;
  SpinPanel* spin = OpenSpin();
  EXPECT_FALSE(spin->SpinCoinBtn->active_self());
  EXPECT_FALSE(spin->SpinADBtn->active_self());
  EXPECT_EQ(spin->Time->text(), "Today's attempts have been used up.00:00:03");
  // One tick takes the clock to 23:59:58, and the text follows it down by a second.
  Run(1.f);
  EXPECT_EQ(spin->Time->text(), "Today's attempts have been used up.00:00:02");
  Run(2.1f);
  ASSERT_TRUE(Panels().IsOpen(SpinPanel::kType));  // midnight: 00:00:00 for one more second
  EXPECT_EQ(spin->Time->text(), "Today's attempts have been used up.00:00:00");
  Run(1.f);
  EXPECT_FALSE(Panels().IsOpen(SpinPanel::kType));
  EXPECT_EQ(Record().SpinTimes, 3);
  // The stored day is the day of the month, so it moves from 7 to 8.
  EXPECT_EQ(Record().SpinOpenDay, 8);
  EXPECT_EQ(points_, 1);

  // 18429 seconds split into 5 h, 7 min and 9 s, each padded to two digits.
  EXPECT_EQ(SpinPanel::CountdownText(5 * 3600 + 7 * 60 + 9), "Today's attempts have been used up.05:07:09");
  // A negative remainder is shown by its size: -61 reads as one minute and one second.
  EXPECT_EQ(SpinPanel::CountdownText(-61), "Today's attempts have been used up.00:01:01");
}

TEST_F(SpinShopTest, MidnightDuringTheLastTurnWaitsForTheRewardToBeCollected) {
  std::tm tm{};
  localtime_r(&kNow, &tm);
  tm.tm_hour = 23;
  tm.tm_min = 59;
  tm.tm_sec = 58;
  // Two seconds before midnight, so the day changes while the wheel is still turning.
  clock_ = std::mktime(&tm);
  // The last turn of the day: once it is spent the panel would count down and close at midnight,
  // which must not cut off the reward.
  Record().SpinTimes = 1;
  Record().Coin = 500;
  SpinPanel* spin = OpenSpin();
  spin->SpinCoinBtn->Click();
  ASSERT_TRUE(spin->isAni);
  Run(5.6f);  // past midnight, the reward popup is up
  ASSERT_TRUE(Panels().IsOpen(SpinPanel::kType));
  EXPECT_TRUE(spin->Reward->active_self());
  spin->Receive->Click();
  // One clock tick after the reward is collected, the postponed closing and refill take place.
  Run(1.1f);
  EXPECT_FALSE(Panels().IsOpen(SpinPanel::kType));
  EXPECT_EQ(Record().SpinTimes, 3);
}

TEST_F(SpinShopTest, WeightedPickFollowsTheWeights) {
  const std::vector<int> shipped = {25, 15, 15, 10, 20, 8, 5, 2};
  std::vector<CustomModelSpin> rows;
  // The weights sum to 100, so the expected share of a slot is its weight divided by 100.
  for (int i = 0; i < 8; ++i) rows.push_back({i + 1, "Coin,1", shipped[i]});
  std::mt19937 rng(2024);
  // Nine counters let the slot numbers 1 to 8 index directly; entry 0 would count picks that found
  // no slot.
  std::vector<int> hits(9, 0);
  const int kPicks = 100000;
  for (int i = 0; i < kPicks; ++i) ++hits[SpinPanel::Pick(rows, rng)];
  EXPECT_EQ(hits[0], 0);
  // At 100000 picks the random spread of a share is below 0.002, so a tolerance of 0.01 leaves
  // ample room and still catches a wrong weighting.
  for (int s = 1; s <= 8; ++s)
    EXPECT_NEAR(static_cast<double>(hits[s]) / kPicks, shipped[s - 1] / 100.0, 0.01) << "slot " << s;

  // No positive weight: no slot; negative weights count as nothing.
  std::vector<CustomModelSpin> none = {{1, "Coin,1", 0}, {2, "Coin,1", -5}};
  EXPECT_EQ(SpinPanel::Pick(none, rng), 0);
  // If -100 were added to the total, the single positive weight would be lost in it. Counted as
  // nothing, it leaves slot 2 as the sole choice.
  std::vector<CustomModelSpin> one = {{1, "Coin,1", -100}, {2, "Coin,1", 1}};
  for (int i = 0; i < 50; ++i) EXPECT_EQ(SpinPanel::Pick(one, rng), 2);
}

TEST_F(SpinShopTest, ABadSpinTableIsLoggedAndATurnThatFindsNoSlotIsGivenBack) {
  struct Case {
    const char* what;
    std::vector<int> weights;
    const char* log;
  };
  const Case cases[] = {
      {"fewer rows, no weight", {0, 0, 0, 0}, "has 4 rows"},
      {"negative weights", {-1, -2, -3, -4, -5, -6, -7, -8}, "no slot of the Spin table has a positive weight"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    UseSpinTable(c.weights);
    Record().Coin = 400;
    Record().SpinTimes = 1;
    // Below the 20 that forces the bonus, so the turn really has to draw from the table.
    Record().BonusTimes = 3;
    // Capture begins before the panel opens, because the table is checked on opening.
    eng::LogCapture log;
    SpinPanel* spin = OpenSpin();
    EXPECT_TRUE(log.Contains(eng::LogLevel::Error, c.log));
    spin->SpinCoinBtn->Click();
    EXPECT_TRUE(log.Contains(eng::LogLevel::Error, "Random err result =0"));
    EXPECT_FALSE(spin->isAni);
    // A turn without a slot costs nothing: coins, turns and the bonus count keep their values, and
    // the button stays for another try.
    EXPECT_EQ(Record().Coin, 400);
    EXPECT_EQ(Record().SpinTimes, 1);
    EXPECT_EQ(Record().BonusTimes, 3);
    EXPECT_TRUE(spin->SpinCoinBtn->active_self());
    spin->CloseBtn->Click();
    EXPECT_FALSE(Panels().IsOpen(SpinPanel::kType));
  }

  // Unreadable reward texts grant nothing and say so.
  WriteTable("Spin", R"([{"Id":1,"Reward":"Coin,lots","Weight":1},{"Id":2,"Reward":"Coin","Weight":0},)"
                     R"({"Id":3,"Reward":"Gem,5","Weight":0},{"Id":4,"Reward":"Coin,1","Weight":0},)"
                     R"({"Id":5,"Reward":"Coin,1","Weight":0},{"Id":6,"Reward":"Coin,1","Weight":0},)"
                     R"({"Id":7,"Reward":"Coin,1","Weight":0},{"Id":8,"Reward":"Coin,1","Weight":0}])");
  // Slot 1 has the only positive weight, so the turn is certain to land on the unreadable reward.
  LoadTable::Instance().LoadData();
  Record().Coin = 150;
  Record().SpinTimes = 3;
  eng::LogCapture log;
  SpinPanel* spin = OpenSpin();
  EXPECT_TRUE(log.Contains(eng::LogLevel::Error, "reward \"Coin,lots\" of slot 1 cannot be read"));
  spin->SpinCoinBtn->Click();
  Run(5.6f);
  EXPECT_TRUE(log.Contains(eng::LogLevel::Error, "reward \"Coin,lots\" of slot 1: \"Coin,lots\": count is not a decimal"));
  EXPECT_TRUE(log.Contains(eng::LogLevel::Error, "nothing granted"));
  // Unlike a turn that finds no slot, this one is charged: the 150 coins are gone although the
  // reward granted nothing.
  EXPECT_EQ(Record().Coin, 0);
  spin->Receive->Click();
  spin->CloseBtn->Click();
  EXPECT_FALSE(Panels().IsOpen(SpinPanel::kType));
}

TEST_F(SpinShopTest, SpinFieldsOutsideTheirRangeAreRepairedWithALogLine) {
  // Each value breaks its range in its own way: more turns than a day allows, a day no month has,
  // and a negative count.
  Record().SpinTimes = 7;
  Record().SpinOpenDay = 40;
  Record().BonusTimes = -2;
  eng::LogCapture log;
  SpinPanel* spin = OpenSpin();
  EXPECT_TRUE(log.Contains(eng::LogLevel::Error, "SpinTimes = 7 is outside 0..3"));
  EXPECT_TRUE(log.Contains(eng::LogLevel::Error, "SpinOpenDay = 40"));
  EXPECT_EQ(Record().SpinTimes, 3);
  // Zero matches no day of the month, so the repaired record counts as not yet refilled today.
  EXPECT_EQ(Record().SpinOpenDay, 0);
  EXPECT_EQ(Record().BonusTimes, 0);
  EXPECT_EQ(spin->Count->text(), "3");
  // The next check of the day refills the turns and sets the day.
  EXPECT_TRUE(Model().SpinPanelCanOpen());
  EXPECT_EQ(Record().SpinOpenDay, 7);
}

// ---- the home page's spin button ----

TEST_F(SpinShopTest, SpinButtonShowsTheRedPointWithThreeTurnsAndMovesWhileAnyAreLeft) {
  struct Case {
    int level, turns;
    bool point, moving;
  };
  const Case cases[] = {{9, 3, false, false}, {10, 3, true, true}, {12, 2, false, true}, {12, 0, false, false}};
  // The button and its red point are built by hand, so Refresh is tested without a home page.
  eng::Node holder;
  auto* btn = holder.Add<eng::Button>("SpinBtn");
  auto* point = btn->Add<eng::Node>("SpinPoint");
  for (const Case& c : cases) {
    SCOPED_TRACE("level " + std::to_string(c.level) + ", turns " + std::to_string(c.turns));
    Record().CurrentLevel = c.level;
    Record().SpinTimes = c.turns;
    // One pair of nodes serves all cases, so Refresh must also undo the previous state: the idle
    // clip started at level 10 goes on with two turns left and has to stop at none.
    SpinButton::Refresh(btn, point);
    EXPECT_EQ(point->active_self(), c.point);
    EXPECT_EQ(btn->animation().current() == SpinButton::kIdleClip, c.moving);
    EXPECT_EQ(btn->decorative, c.moving) << "the idle shake alone draws at the decorative rate";
  }
}

TEST_F(SpinShopTest, TheSpinPanelPopsUpByItselfOncePerDayFromLevel11) {
  Record().SpinOpenDay = 6;  // last refilled yesterday
  Record().SpinTimes = 1;
  Record().CurrentLevel = 10;
  // Level 10 unlocks the wheel, but the pop-up by itself starts one level later.
  EXPECT_FALSE(SpinButton::DailyPopUp());
  EXPECT_FALSE(Panels().IsOpen(SpinPanel::kType));
  Record().CurrentLevel = 11;
  EXPECT_TRUE(SpinButton::DailyPopUp());
  EXPECT_TRUE(Panels().IsOpen(SpinPanel::kType));
  // The pop-up refills the turns for the new day before showing the wheel, so the one turn left
  // from yesterday becomes three.
  EXPECT_EQ(Record().SpinTimes, 3);
  ASSERT_NE(GameFireBaseReport::Last("spin_pop"), nullptr);
  EXPECT_EQ(GameFireBaseReport::Last("spin_pop")->params, (std::vector<std::string>{"11"}));
  Panels().Close(SpinPanel::kType);
  // The first pop-up recorded day 7, and that keeps a second one away until the clock moves on a
  // day.
  EXPECT_FALSE(SpinButton::DailyPopUp());  // the same day again
  clock_ += 24 * 3600;
  EXPECT_TRUE(SpinButton::DailyPopUp());
  EXPECT_EQ(Record().SpinOpenDay, 8);
}

TEST_F(SpinShopTest, TheSpinButtonOpensThePanelAtAnyLevel) {
  eng::Node holder;
  auto* btn = holder.Add<eng::Button>("SpinBtn");
  Record().CurrentLevel = 9;
  // Below the unlock level the click still opens the panel, which then shows the unlock text
  // instead of its turn buttons.
  SpinButton::Clicked(btn);
  auto* spin = Panels().Get<SpinPanel>();
  ASSERT_NE(spin, nullptr);
  EXPECT_EQ(spin->Time->text(), "Unlock Level 10");
  spin->CloseBtn->Click();
  EXPECT_EQ(points_, 1);

  Record().CurrentLevel = 12;
  Record().SpinOpenDay = 6;
  Record().SpinTimes = 0;
  SpinButton::Clicked(btn);  // a new day: the turns are refilled first
  EXPECT_EQ(Record().SpinTimes, 3);
  ASSERT_NE(GameFireBaseReport::Last("spin_icon_click"), nullptr);
  // The reported count is 3, not 0, so the refill happens before the event is sent.
  EXPECT_EQ(GameFireBaseReport::Last("spin_icon_click")->params, (std::vector<std::string>{"12", "3"}));
  EXPECT_TRUE(Panels().Get<SpinPanel>()->SpinCoinBtn->active_self());
}

TEST_F(SpinShopTest, TheHomePagePopsTheWheelUpAndRefreshesItsButtonWhenTheWheelCloses) {
  Record().SpinOpenDay = 6;
  Record().SpinTimes = 0;
  Record().NoADS = true;
  Panels().Open(HomePanelNew::kType);
  // The page gets half a second to appear and raise the wheel before it is inspected.
  app_->Advance(0.5f);
  auto* page = dynamic_cast<HomePanelItem*>(Panels().Get<HomePanelNew>()->PageAt(2));
  ASSERT_NE(page, nullptr);
  ASSERT_TRUE(Panels().IsOpen(SpinPanel::kType));
  EXPECT_EQ(Record().SpinTimes, 3);
  EXPECT_TRUE(page->SpinPoint->active_self());
  EXPECT_FALSE(page->NoADSBtn->active_self());  // bought before: not offered again

  // Enough for one turn, which takes the count from three to two: the red point goes, the idle
  // shake stays.
  Record().Coin = 150;
  Tap("SpinPanel/Content/SpinCoinBtn");
  Run(5.6f);
  Tap("SpinPanel/Reward/Dialog/Receive");
  Tap("SpinPanel/Content/Close");
  app_->Advance(0.5f);
  EXPECT_FALSE(page->SpinPoint->active_self());  // two turns left
  EXPECT_EQ(page->SpinBtn->animation().current(), SpinButton::kIdleClip);

  // Made again the same day: no pop-up.
  Panels().Close(HomePanelNew::kType);
  app_->Advance(0.5f);
  // The page is built anew, but the record already holds today's date, so the wheel stays closed.
  Panels().Open(HomePanelNew::kType);
  app_->Advance(0.5f);
  EXPECT_FALSE(Panels().IsOpen(SpinPanel::kType));
}

// ---- delivery ----

TEST_F(SpinShopTest, EveryProductDeliversItsGoodsAndTheWholeGrantIsStoredAtOnce) {
  struct Case {
    const char* product;
    int coins, undos, tubes;
    bool noAds;
  };
  // Each row gives the expected gain on top of 100 coins, 5 undos and 2 tubes. An unknown or empty
  // product id must leave all of these as they were.
  const Case cases[] = {{"special_pack", 500, 1, 1, false}, {"mega_pack", 1500, 5, 5, false},
                        {"super_pack", 4000, 10, 10, false}, {"1000coins", 1000, 0, 0, false},
                        {"3500coins", 3500, 0, 0, false},    {"8000coins", 8000, 0, 0, false},
                        {"no_ads", 0, 0, 0, true},           {"unknown_pack", 0, 0, 0, false},
                        {"", 0, 0, 0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.product);
    Record().Coin = 100;
    Record().UndosLeft = 5;
    Record().BottleAddLeft = 2;
    Record().NoADS = false;
    // Stores the starting values first, so any difference read back below comes from the delivery.
    Model().SaveData();
    eng::EventBus::Instance().Send(EventId::BuyProductSucceeded, {std::string(c.product)});
    // Storage is read straight after the event with no frame in between, so the grant has to be
    // written inside the handler.
    nlohmann::json stored = Stored();
    EXPECT_EQ(Record().Coin, 100 + c.coins);
    EXPECT_EQ(stored["Coin"], 100 + c.coins);
    EXPECT_EQ(stored["UndosLeft"], 5 + c.undos);
    EXPECT_EQ(stored["BottleAddLeft"], 2 + c.tubes);
    EXPECT_EQ(stored["NoADS"], c.noAds);
  }
  // Not a text: nothing.
  eng::EventBus::Instance().Send(EventId::BuyProductSucceeded, {int32_t{2}});
  EXPECT_EQ(Record().Coin, 100);
}

// A purchase (or a spin prize) granted in a child process that is then killed with SIGKILL: every
// good is in storage.
TEST_F(SpinShopTest, GoodsGrantedJustBeforeAKillAreAllInStorage) {
  // The child works on a database of its own, apart from the store the parent has open.
  const std::string file = (dataDir_ / "killed.db").string();
  struct Case {
    const char* what;
    std::function<void()> grant;
    int coins, undos, tubes;
    bool noAds;
  };
  std::vector<Case> cases = {
      {"mega_pack", [] { eng::EventBus::Instance().Send(EventId::BuyProductSucceeded, {std::string("mega_pack")}); },
       1600, 10, 7, false},
      {"no_ads", [] { eng::EventBus::Instance().Send(EventId::BuyProductSucceeded, {std::string("no_ads")}); }, 100,
       5, 2, true},
      {"bonus spin",
       [this] {
         // A count of 20 forces the bonus slot. The turn is paid with an advert, so 250 coins
         // become 350, with two more undos and one more tube.
         Record().BonusTimes = 20;
         Record().Coin = 250;
         SpinPanel* spin = OpenSpin();
         spin->SpinADBtn->Click();
         Run(5.6f);
       },
       350, 7, 3, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(file);
    // The -wal and -shm files belong to the same SQLite database; one left over from the previous
    // case could bring its data into the new file.
    std::filesystem::remove(file + "-wal");
    std::filesystem::remove(file + "-shm");
    // Empties the stdio buffers before the fork, so the child does not inherit a copy of output
    // still waiting to be written.
    fflush(nullptr);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      eng::SetLogEnabled(false);
      eng::KeyValueStore own;
      // _exit skips the exit handlers and stream flushing copied from the parent. Code 2 means the
      // store did not open.
      if (!own.Open(file)) _exit(2);
      GameModel& m = GameModel::Instance();
      // From here the child's model saves into the file the parent will read, starting from the
      // same known values in each case.
      m.SetStore(&own);
      Record().Coin = 100;
      Record().UndosLeft = 5;
      Record().BottleAddLeft = 2;
      Record().NoADS = false;
      m.SaveData();
      c.grant();
      // SIGKILL cannot be caught, so no destructor, handler or delayed save gets a chance to
      // finish the work. Only what was already stored counts.
      raise(SIGKILL);
      _exit(3);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // Accepts nothing but death by SIGKILL, so a child that ended with code 2 or 3 or crashed
    // earlier fails here, before its file is judged.
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "status " << status;
    eng::KeyValueStore after;
    // The parent opens the file afresh, as the next start of the game would.
    ASSERT_TRUE(after.Open(file));
    nlohmann::json stored = nlohmann::json::parse(after.GetString(GameModel::kStoreKey, "{}"));
    EXPECT_EQ(stored["Coin"], c.coins);
    EXPECT_EQ(stored["UndosLeft"], c.undos);
    EXPECT_EQ(stored["BottleAddLeft"], c.tubes);
    EXPECT_EQ(stored["NoADS"], c.noAds);
  }
}

// ---- the shop ----

TEST_F(SpinShopTest, BuyingMegaPackFliesEightCoinsAndCountsTheBalanceUp) {
  Record().Coin = 100;
  ShopPanel* shop = OpenShop();
  ASSERT_NE(shop, nullptr);
  EXPECT_EQ(shop->CoinCount->text(), "100");
  // A card's node is named after its table row, so "2" is the mega pack.
  auto* coins = shop->Content->Find("2")->FindAs<eng::Text>("Coins");
  ASSERT_NE(coins, nullptr);
  EXPECT_EQ(coins->text(), "1500");
  EXPECT_EQ(shop->Content->Find("2")->FindAs<eng::Text>("UndoCount")->text(), "x5");
  const int undos = Record().UndosLeft, tubes = Record().BottleAddLeft;
  Tap("ShopPanel/Dialog/Content/2");
  // The record holds the full 1600 at once; the label checked further down trails behind for show.
  EXPECT_EQ(Record().Coin, 1600);
  EXPECT_EQ(Record().UndosLeft, undos + 5);
  EXPECT_EQ(Record().BottleAddLeft, tubes + 5);
  ASSERT_EQ(MoveFlights(), 1);
  auto* flight = Panels().Get<MovePanel>();
  EXPECT_EQ(flight->data().flyCount, 8);
  EXPECT_EQ(flight->data().StartObj.get(), shop->Content->Find("2"));
  EXPECT_EQ(flight->data().EndObj.get(), shop->CoinBtn);
  // The count-up waits 1 s, then goes in tenths of the gain every 0.1 s.
  Run(0.95f);
  EXPECT_EQ(shop->CoinCount->text(), "100");
  // Now at 1.05 s, just past the first step: a tenth of the 1500 gained is 150, so the label reads
  // 250.
  Run(0.1f);
  EXPECT_EQ(shop->CoinCount->text(), "250");
  // At 2.25 s all ten steps are over and the label has met the balance.
  Run(1.2f);
  EXPECT_EQ(shop->CoinCount->text(), "1600");

  // A small gain still ends on the balance; a loss is shown at once.
  eng::EventBus::Instance().Send(EventId::AddCoin, {int32_t{7}});
  Run(2.f);
  EXPECT_EQ(shop->CoinCount->text(), "1607");
  eng::EventBus::Instance().Send(EventId::AddCoin, {int32_t{-300}});
  // No time is run here, so the lower balance must be on the label as soon as the event returns.
  EXPECT_EQ(shop->CoinCount->text(), "1307");
}

// Buying is a normal event: the product line is an info line, not an error.
TEST_F(SpinShopTest, ATapOnACardIsNoErrorInTheLog) {
  ASSERT_NE(OpenShop(), nullptr);
  // Capture starts after the shop is open, so the counts cover the tap and the delivery alone.
  eng::LogCapture log;
  Tap("ShopPanel/Dialog/Content/2");
  EXPECT_TRUE(log.Contains(eng::LogLevel::Info, "productid:mega_pack"));
  EXPECT_EQ(log.Count(eng::LogLevel::Warning) + log.Count(eng::LogLevel::Error), 0);
}

TEST_F(SpinShopTest, AScreenShortOfCoinsOpensTheShopAboveItAndSeesThePurchase) {
  Record().Coin = 100;
  auto* dlg = dynamic_cast<TubeAddPanel*>(Panels().Open(TubeAddPanel::kType, nullptr, eng::PanelLayer::Popup));
  ASSERT_NE(dlg, nullptr);
  Tap("TubeAddPanel/Content/Dialog/CoinButton");
  ShopPanel* shop = Panels().Get<ShopPanel>();
  ASSERT_NE(shop, nullptr);
  EXPECT_GT(shop->sibling_index(), dlg->sibling_index());  // drawn above, takes the taps
  Tap("ShopPanel/Dialog/Content/5");
  EXPECT_EQ(Record().Coin, 1100);
  // The dialog underneath shows the new balance without being opened again.
  EXPECT_EQ(dlg->CoinCount->text(), "1100");
  Tap("ShopPanel/Dialog/BtnClose");
  EXPECT_FALSE(Panels().IsOpen(ShopPanel::kType));
  EXPECT_TRUE(Panels().IsOpen(TubeAddPanel::kType));
}

TEST_F(SpinShopTest, NoAdsHidesTheOfferEverywhereAndKeepsAdvertsAwayAfterARestart) {
  SimulatedNativeLayer& layer = Simulated();
  // The banner is put up first, so that its removal by the purchase can be observed.
  AndroidUnits::ShowBanner(true);
  ASSERT_TRUE(layer.record().bannerVisible);
  ShopPanel* shop = OpenShop();
  ASSERT_TRUE(shop->NoAdsEntry()->active_self());
  EXPECT_EQ(shop->NoAdsEntry()->name(), "4");
  eng::Node* dialog = shop->Find("Dialog");
  const float dialogH = dialog->size.y;
  auto gapBetweenRows = [&] {
    const eng::Rect above = shop->Content->Find("1")->WorldRect(), below = shop->Content->Find("5")->WorldRect();
    // Y grows upwards, so this is the upper row's bottom edge minus the lower row's top edge.
    return above.y - (below.y + below.h);
  };
  const float openGap = gapBetweenRows();
  auto* offer = Panels().Open(NoADSPanel::kType, nullptr, eng::PanelLayer::Popup);
  ASSERT_NE(offer, nullptr);
  Tap("NoADSPanel/Dialog/Button");
  EXPECT_EQ(layer.record().purchases, (std::vector<std::string>{"no_ads"}));
  EXPECT_FALSE(Record().NoADS);  // the simulated store answers later
  // Gives the simulated store time to answer; the purchase then closes the offer and removes the
  // strip from the shop lying under it.
  Run(0.6f);
  EXPECT_TRUE(Record().NoADS);
  EXPECT_FALSE(Panels().IsOpen(NoADSPanel::kType));
  EXPECT_FALSE(shop->NoAdsEntry()->active_self());
  // The rows closed up where the strip was, and the dialog is shorter by as much.
  const float strip = shop->NoAdsEntry()->size.y;
  EXPECT_NEAR(gapBetweenRows(), openGap - strip - 27, 0.5f);
  EXPECT_NEAR(dialog->size.y, dialogH - strip - 27, 0.5f);
  EXPECT_GT(shop->Content->Find("1")->WorldRect().y + shop->Content->Find("1")->WorldRect().h,
            0);  // still inside the window
  EXPECT_FALSE(layer.record().bannerVisible);
  EXPECT_EQ(MoveFlights(), 0);
  EXPECT_EQ(Stored()["NoADS"], true);

  // As after a restart: the record comes back from storage; the banner and interstitials stay away.
  shop->Close();
  // The record is blanked before loading, so a NoADS that is true afterwards can have come only
  // from storage.
  Model().PlayerData = ::prismora::PlayerData("", "");
  Model().LoadData();
  ASSERT_TRUE(Record().NoADS);
  AndroidUnits::ShowBanner(true);
  EXPECT_FALSE(layer.record().bannerVisible);
  // The call still returns true although no advert is requested, as the empty list below confirms.
  EXPECT_TRUE(AndroidUnits::ShowAD(GameAdTagConst::levelWin, true));
  EXPECT_TRUE(layer.record().adsRequested.empty());
  Run(0.1f);
  shop = OpenShop();
  EXPECT_FALSE(shop->NoAdsEntry()->active_self());
}

TEST_F(SpinShopTest, ACancelledPurchaseChangesNothing) {
  SimulatedNativeLayer& layer = Simulated();
  layer.config().purchasesSucceed = false;
  Record().Coin = 100;
  OpenShop();
  Tap("ShopPanel/Dialog/Content/5");
  Run(2.f);
  // Proves that the purchase did reach the store, so the unchanged balance is due to the refusal
  // and not to a missed tap.
  EXPECT_EQ(layer.record().purchases, (std::vector<std::string>{"1000coins"}));
  EXPECT_EQ(Record().Coin, 100);
  EXPECT_EQ(MoveFlights(), 0);
}

TEST_F(SpinShopTest, AShopTableWithoutTheNoAdsRowHidesTheOffer) {
  // The table has rows 1 and 2 alone, so the cards for rows 4 and 5 have nothing to sell and must
  // be hidden.
  WriteTable("Shop", R"([{"Id":1,"ProductId":"special_pack","CoinCount":500},{"Id":2,"ProductId":"mega_pack","CoinCount":1500}])");
  LoadTable::Instance().LoadData();
  eng::LogCapture log;
  ShopPanel* shop = OpenShop();
  ASSERT_NE(shop, nullptr);
  EXPECT_FALSE(shop->NoAdsEntry()->active_self());
  EXPECT_FALSE(shop->Content->Find("5")->active_self());
  EXPECT_TRUE(log.Contains(eng::LogLevel::Error, "no no-ads row 4"));
  Panels().Open(NoADSPanel::kType, nullptr, eng::PanelLayer::Popup);
  // With no row behind it, the offer's button buys nothing and leaves the panel open, so the
  // player can still close it and then the shop.
  Tap("NoADSPanel/Dialog/Button");
  EXPECT_FALSE(Record().NoADS);
  Tap("NoADSPanel/Dialog/CloseButton");
  Tap("ShopPanel/Dialog/BtnClose");
  EXPECT_FALSE(Panels().IsOpen(NoADSPanel::kType));
  EXPECT_FALSE(Panels().IsOpen(ShopPanel::kType));
}

}  // namespace
}  // namespace prismora::testing

// The daily challenge page against a loopback time server through the real HTTP client: the
// calendar of the network date (in several zones), the chosen day, taps that must be refused, the
// lock, the boxes and their preview, the arrival of a newly won day, failures and bad records;
// and the two popups: the daily win's claim and the box opening.
#include <gtest/gtest.h>

#include "common/game_const.h"
#include "core/game_panel.h"
#include "daily_fixture.h"
#include "engine/log.h"
#include "platform/analytics.h"
#include "profile/daily_panels.h"

namespace prismora::testing {
namespace {

// Days are numbered by day of year, so 7 March 2026 is 31 + 28 + 7 = 66. The cell for day-of-month
// m in this month carries number 59 + m, and the tests below move between the two numberings.
constexpr const char* kMar7 = "Sat, 07 Mar 2026 12:00:00 GMT";  // days 60..90, today 66

class DailyPageTest : public DailyTest {
 protected:
  // Pins local time to UTC, so the noon date above is 7 March on any machine. Without it the
  // expected day numbers would depend on the host's own zone.
  ScopedTimeZone zone_{"UTC0"};
};

// Counts cells by their own active flag rather than by visibility in the hierarchy, so a hidden
// parent would not change the result. Cells beyond the month's length stay in the list and are
// merely switched off.
int ShownCells(DailyChallengePanelItem& page) {
  int n = 0;
  for (int i = 0; i < page.DateList->child_count(); ++i) n += page.DateList->child(i)->active_self();
  return n;
}

TEST_F(DailyPageTest, CalendarOfTheNetworkMonth) {
  struct Case {
    const char* date;
    const char* text;
    // `first` is the day of year of the 1st and `today` that of the given date. In leap year 2024
    // December starts at 335 + 1 = 336 and its 31st is 366.
    int cells, first, today;
  };
  const Case cases[] = {
      {kMar7, "Mar.   2026", 31, 60, 66},
      {"Sun, 15 Feb 2026 08:00:00 GMT", "Feb.   2026", 28, 32, 46},  // not a leap year: 29-31 hidden
      {"Thu, 15 Feb 2024 08:00:00 GMT", "Feb.   2024", 29, 32, 46},
      {"Tue, 31 Dec 2024 08:00:00 GMT", "Dec.   2024", 31, 336, 366},
  };
  for (const Case& c : cases) {
    auto& page = OpenPage(c.date);
    EXPECT_EQ(page.DateText->text(), c.text);
    EXPECT_EQ(ShownCells(page), c.cells) << c.date;
    EXPECT_EQ(page.DateList->child(0)->name(), std::to_string(c.first));
    EXPECT_EQ(page.CurrentDay, c.today);
    EXPECT_EQ(page.SelectDay, c.today) << "a new record selects today";
    // CellOf takes a day of the month counted from 1, hence the + 1: for March 66 - 60 + 1 = 7.
    eng::Node* today = CellOf(page, c.today - c.first + 1);
    EXPECT_TRUE(On(today, "select") && On(today, "icon") && On(today, "today") && !On(today, "iconh"));
    EXPECT_EQ(dynamic_cast<eng::Text*>(today->Find("select/num"))->text(), std::to_string(c.today - c.first + 1));
    // On the last day of a month there is no cell for tomorrow: 31 December gives 366 - 336 + 1 =
    // 31, which is not below 31, so the check is skipped.
    if (c.today - c.first + 1 < c.cells) {
      eng::Node* tomorrow = CellOf(page, c.today - c.first + 2);
      EXPECT_TRUE(On(tomorrow, "iconh") && !On(tomorrow, "icon") && !On(tomorrow, "today"));
    }
    EXPECT_TRUE(page.ClaimBtn->active_self());
    EXPECT_FALSE(page.ClaimNo->active_self());
    // Each pass needs a fresh page, since the date is fetched on opening. The reference taken
    // above must not be used after this close.
    Panels().Close(TestHome::kType);
    app_->Frame(1.f / 60.f);
  }
  // The level screen's date line reads the network time.
  auto expected = std::chrono::system_clock::time_point(
      TimeUtils::ToInstant(TimeUtils::Make(2024, 12, 31, 8)));
  // Depends on the last case of the table: TimeNow holds the most recently fetched time, so a case
  // added after 31 December 2024 would need this expectation changed too.
  EXPECT_EQ(GameStart::Instance().TimeNow, expected);
}

// With today already won, the selection falls back to the nearest earlier open day. Days 60 and 61
// are open as well, yet 62, the 3rd, is chosen because it is the latest.
TEST_F(DailyPageTest, ChosenDayAndRefusedTaps) {
  // Today won, the 3rd open, the 4th to 6th won.
  SetDays(63, 66, 1);
  auto& page = OpenPage(kMar7);
  EXPECT_EQ(page.SelectDay, 62);
  EXPECT_TRUE(On(CellOf(page, 3), "select"));
  EXPECT_TRUE(On(CellOf(page, 5), "icon") && On(CellOf(page, 5), "iconf"));
  // Won days and future days refuse taps; an open past day can be chosen.
  for (int m : {5, 7, 8, 31}) {
    Tap(CellPath(page, m));
    EXPECT_EQ(page.SelectDay, 62) << m;
  }
  // The 2nd is day 61, open and past. The selection mark must leave the 3rd as it arrives here, as
  // only one cell may look chosen.
  Tap(CellPath(page, 2));
  EXPECT_EQ(page.SelectDay, 61);
  EXPECT_TRUE(On(CellOf(page, 2), "select"));
  EXPECT_FALSE(On(CellOf(page, 3), "select"));
}

// When days 60 to 66 are all won, -1 stands for no selection, and the play button gives way to its
// disabled twin.
TEST_F(DailyPageTest, EveryDayWonLeavesNothingToPlay) {
  SetDays(60, 66, 1);
  auto& page = OpenPage(kMar7);
  EXPECT_EQ(page.SelectDay, -1);
  EXPECT_TRUE(page.ClaimNo->active_in_hierarchy());
  EXPECT_FALSE(page.ClaimBtn->active_in_hierarchy());
  for (int m = 1; m <= 31; ++m) {
    // Click goes straight to the cell, without the path lookup of Tap, so it covers the whole
    // month, won and future days alike.
    CellOf(page, m)->Click();
    EXPECT_EQ(page.SelectDay, -1) << m;
  }
  Tap(page.ClaimNo->Path());
  // Called directly because the visible button alone does not prove the method itself refuses to
  // start with a selection of -1.
  page.PlayChallenge();
  EXPECT_FALSE(Panels().IsOpen("GamePanel"));
  EXPECT_TRUE(Panels().IsOpen(TestHome::kType));
}

// Follows the chosen day from the page into the game: cell 5 is 60 + 4 = 64, GameManager receives
// that number, and the game panel turns it back into day 5 of March 2026.
TEST_F(DailyPageTest, PlayStartsTheChosenDayWithTheNetworkDate) {
  auto& page = OpenPage(kMar7);
  Tap(CellPath(page, 5));
  // Capturing begins after the page has opened, so the error count of zero below covers just the
  // start of the game.
  eng::LogCapture log;
  Tap(page.ClaimBtn->Path());
  EXPECT_FALSE(Panels().IsOpen(TestHome::kType));
  ASSERT_TRUE(Panels().IsOpen("GamePanel"));
  EXPECT_EQ(GameManager::Instance().DailySelectDay, 64);
  // Playing the chosen day is no error: its day is an info line.
  EXPECT_TRUE(log.Contains(eng::LogLevel::Info, "] 64"));
  EXPECT_EQ(log.Count(eng::LogLevel::Error), 0);
  // A daily game leaves the regular level data unset, so code reached from a daily game cannot
  // rely on this pointer.
  EXPECT_EQ(GameManager::Instance().mCurrentLevelData, nullptr);
  EXPECT_EQ(Widget<eng::Text>("GamePanel/Top/DailyDate/Day")->text(), "5");
  EXPECT_EQ(Widget<eng::Text>("GamePanel/Top/DailyDate/Month")->text(), "Mar.");
  EXPECT_EQ(Widget<eng::Text>("GamePanel/Top/DailyDate/Year")->text(), "2026");
}

// The marks and boxes belong to the year they were won in: a record of 2025 opens 2026 with
// every day and box new; a record that does not know its year (written before years were kept)
// keeps its marks and takes this year.
TEST_F(DailyPageTest, LastYearsWonDaysAndBoxesDoNotCarryOver) {
  SetDays(60, 66, 1);
  Record().ChallengeRewardInfo[3] = {1, 1, 0, 0};
  Record().ChallengeYear = 2025;
  auto& page = OpenPage(kMar7);
  // Had the marks of 60 to 66 been kept, the selection would be -1, as in the test where every day
  // is won.
  EXPECT_EQ(page.SelectDay, 66) << "today can be played again";
  EXPECT_TRUE(page.ClaimBtn->active_self());
  EXPECT_EQ(Record().ChallengeYear, 2026);
  EXPECT_EQ(*Record().ChallengeInfo.get(62), 0);
  EXPECT_EQ(*Record().ChallengeRewardInfo.get(3), (std::vector<int32_t>{0, 0, 0, 0}));
  // The reset must reach storage as well as memory; otherwise the next load would bring back the
  // old year.
  const std::string stored = store().GetString(GameModel::kStoreKey);
  EXPECT_NE(stored.find("\"ChallengeYear\":2026"), std::string::npos);
  Panels().Close(TestHome::kType);
  app_->Frame(1.f / 60.f);

  // Same marks as before, but with year 0, which means unknown. The outcome flips from 66 to -1,
  // because an unknown year is filled in without clearing anything.
  SetDays(60, 66, 1);
  Record().ChallengeYear = 0;
  auto& again = OpenPage(kMar7);
  EXPECT_EQ(again.SelectDay, -1) << "marks of a record without a year are kept";
  EXPECT_EQ(Record().ChallengeYear, 2026);
}

// Checks both sides of the limit: at level 41 the tap never reaches the cell and today, 66, stays
// selected; at 42 the same tap selects the 2nd, day 61.
TEST_F(DailyPageTest, LockBelowLevel42) {
  for (int level : {41, 42}) {
    Record().CurrentLevel = level;
    auto& page = OpenPage(kMar7);
    EXPECT_EQ(page.LockLevel->active_self(), level == 41);
    Tap(CellPath(page, 2));  // the lock takes the tap
    EXPECT_EQ(page.SelectDay, level == 41 ? 66 : 61) << level;
    Panels().Close(TestHome::kType);
    app_->Frame(1.f / 60.f);
  }
}

TEST_F(DailyPageTest, BoxesOpenAtTheirCountAndPreviewOtherwise) {
  SetDays(60, 62, 1);  // 3 days won: exactly the first box's count
  auto& page = OpenPage(kMar7);
  EXPECT_EQ(page.MineCount->text(), "3");
  EXPECT_FLOAT_EQ(page.Slider->value(), 3);
  // The bar is scaled in days won, and its end is the last box's count, 25, rather than the length
  // of the month.
  EXPECT_FLOAT_EQ(page.Slider->max_value(), 25);
  EXPECT_TRUE(On(BoxBtn(page, 0), "icon") && !On(BoxBtn(page, 0), "iconh"));
  EXPECT_TRUE(On(BoxBtn(page, 1), "iconh") && !On(BoxBtn(page, 1), "icon"));
  EXPECT_EQ(dynamic_cast<eng::Text*>(BoxBtn(page, 3)->Find("num"))->text(), "25days");

  const int coins = Record().Coin;
  Tap(BoxBtn(page, 0)->Path());
  auto* popup = Panels().Get<OpenBoxPanel>();
  ASSERT_NE(popup, nullptr);
  // Box indexes 0 to 3 map to reward ids 5 to 8, so the first box opens with 5 and the last,
  // further down, with 8.
  EXPECT_EQ(popup->data()->rewardId, 5);
  // The popup opens the bar's own gift box, not another picture.
  auto sprite = [&](const char* node) { return dynamic_cast<eng::Image*>(popup->Find(std::string("Content/") + node)); };
  ASSERT_NE(sprite("Box"), nullptr);
  EXPECT_EQ(sprite("Box")->sprite()->name, dynamic_cast<eng::Image*>(BoxBtn(page, 0)->Find("iconh"))->sprite()->name);
  EXPECT_EQ(sprite("Open")->sprite()->name, "box1_open");
  // The reward is granted as the popup opens, before Continue is tapped. The claimed flag is
  // stored under month 3 at the box's index.
  EXPECT_EQ(Record().Coin, coins + 150);
  EXPECT_EQ((*Record().ChallengeRewardInfo.get(3))[0], 1);
  EXPECT_EQ(GameFireBaseReport::Count(FireBaseAnalyticConst::DailyRewardClaim), 1);
  EXPECT_TRUE(On(BoxBtn(page, 0), "iconf") && !On(BoxBtn(page, 0), "icon"));
  Tap("OpenBoxPanel/Content/Continue");
  app_->Frame(1.f / 60.f);
  EXPECT_FALSE(Panels().IsOpen(OpenBoxPanel::kType));

  // An opened box and a box not reached only preview; a second preview within 1.5 s is ignored.
  Tap(BoxBtn(page, 0)->Path());
  EXPECT_FALSE(Panels().IsOpen(OpenBoxPanel::kType));
  EXPECT_EQ(Record().Coin, coins + 150);
  EXPECT_TRUE(page.BoxsReward->active_in_hierarchy());
  // One preview bubble serves all boxes and is moved under the tapped one, so its parent tells
  // which box it describes.
  EXPECT_EQ(page.BoxsReward->parent(), BoxBtn(page, 0));
  // After 1.0 s the first preview is still up and the tap on the second box is dropped. Another
  // 0.6 s makes 1.6 s, past the 1.5 s limit, so the next tap is accepted.
  app_->Advance(1.0f);
  Tap(BoxBtn(page, 1)->Path());
  EXPECT_EQ(page.BoxsReward->parent(), BoxBtn(page, 0));
  app_->Advance(0.6f);
  EXPECT_FALSE(page.BoxsReward->active_self());
  Tap(BoxBtn(page, 1)->Path());
  ASSERT_EQ(page.BoxsReward->parent(), BoxBtn(page, 1));
  auto* slot0 = dynamic_cast<eng::Image*>(page.BoxsReward->child(0));
  auto* slot1 = dynamic_cast<eng::Image*>(page.BoxsReward->child(1));
  // The second box holds two kinds of reward, 150 coins and one prop, so the third slot must be
  // hidden instead of showing leftovers.
  EXPECT_EQ(dynamic_cast<eng::Text*>(slot0->Find("count"))->text(), "150");
  EXPECT_EQ(slot1->sprite(), page.Rewards[1]->sprite());
  EXPECT_EQ(dynamic_cast<eng::Text*>(slot1->Find("count"))->text(), "1");
  EXPECT_FALSE(page.BoxsReward->child(2)->active_self());
  // Moving the bubble under a box near the edge could push it off the canvas, so its world
  // rectangle is checked at both sides.
  const eng::Rect bubble = page.BoxsReward->WorldRect();
  EXPECT_GE(bubble.x, 0);
  EXPECT_LE(bubble.x + bubble.w, app_->canvas_size().x);
}

TEST_F(DailyPageTest, TheLastBoxGivesItsGoods) {
  // 84 - 60 + 1 = 25 days, just enough for the last box. Days after the 7th count too, since the
  // tally reads the month's marks without comparing them with today.
  SetDays(60, 84, 1);  // 25 days of March won (later ones in an earlier year)
  auto& page = OpenPage(kMar7);
  const int coins = Record().Coin, tubes = Record().BottleAddLeft, undos = Record().UndosLeft;
  Tap(BoxBtn(page, 3)->Path());
  EXPECT_EQ(Panels().Get<OpenBoxPanel>()->data()->rewardId, 8);
  EXPECT_EQ(Record().Coin, coins + 300);
  EXPECT_EQ(Record().BottleAddLeft, tubes + 2);
  EXPECT_EQ(Record().UndosLeft, undos + 10);
  EXPECT_TRUE(Widget<eng::Node>("OpenBoxPanel/Content/rewardsObj/8")->active_in_hierarchy());
  EXPECT_FALSE(Widget<eng::Node>("OpenBoxPanel/Content/rewardsObj/7")->active_self());
  // The claim reached storage with the coins' save.
  GameModel& model = GameModel::Instance();
  // Just the fourth flag is set: opening the last box does not claim the three earlier ones,
  // although their counts are reached as well.
  EXPECT_NE(store().GetString("PlayerData").find(R"("3":[0,0,0,1])"), std::string::npos);
  (void)model;
}

TEST_F(DailyPageTest, NoNetworkTimeShowsNoInternet) {
  // Kept to prove that a failed fetch leaves the last known time alone instead of overwriting it
  // with an empty or half-read one.
  const auto before = GameStart::Instance().TimeNow;
  struct Case {
    TimeServer::Mode mode;
    const char* date;
  };
  const Case cases[] = {{TimeServer::Mode::NoHeader, ""},
                        {TimeServer::Mode::Date, "Sat, 07 Mar 2026 12:00 GMT"},
                        {TimeServer::Mode::Status500, kMar7},
                        {TimeServer::Mode::Never, ""}};
  for (const Case& c : cases) {
    server_.Answer(c.mode, c.date);
    TestHome* home = Panels().Open<TestHome>(nullptr, eng::PanelLayer::Base);
    DailyChallengePanelItem& page = *home->page;
    // Checked before the answer is processed: the waiting sign is up and the calendar hidden, so
    // no stale month shows during a fetch.
    EXPECT_TRUE(page.Waiting->active_self());
    EXPECT_FALSE(page.InfoPanel->active_self());
    WaitForTime(page);
    EXPECT_FALSE(page.Waiting->active_self());
    EXPECT_TRUE(page.NoInternet->active_in_hierarchy()) << static_cast<int>(c.mode);
    EXPECT_FALSE(page.InfoPanel->active_self());
    EXPECT_EQ(GameStart::Instance().TimeNow, before);
    Panels().Close(TestHome::kType);
    app_->Frame(1.f / 60.f);
  }
  // The retry button fetches again.
  server_.Answer(TimeServer::Mode::NoHeader);
  TestHome* home = Panels().Open<TestHome>(nullptr, eng::PanelLayer::Base);
  WaitForTime(*home->page);
  server_.AnswerDate(kMar7);
  // The page stays open between failure and success, so the retry itself has to clear the
  // no-internet view and fill in the calendar.
  Tap(home->page->NoInternet->Find("Retry")->Path());
  WaitForTime(*home->page);
  EXPECT_FALSE(home->page->NoInternet->active_self());
  EXPECT_TRUE(home->page->InfoPanel->active_self());
  EXPECT_EQ(home->page->SelectDay, 66);
}

TEST_F(DailyPageTest, EachActivationFetchesAnew) {
  auto& page = OpenPage(kMar7);
  EXPECT_EQ(server_.requests(), 1);
  // Hides and shows the same page object, without reopening the home. The date must still be
  // fetched again, or a page left open past midnight would keep the old day.
  page.OnPageHidden();
  server_.AnswerDate("Wed, 01 Apr 2026 09:00:00 GMT");
  page.OnPageShown();
  EXPECT_FALSE(page.InfoPanel->active_self());
  WaitForTime(page);
  EXPECT_EQ(server_.requests(), 2);
  EXPECT_EQ(page.DateText->text(), "Apr.   2026");
  // 31 + 28 + 31 + 1 = 91, the 1st of April in a common year.
  EXPECT_EQ(page.SelectDay, 91);
}

TEST_F(DailyPageTest, ZoneDecidesTheLocalDay) {
  // 20:00 UTC on 31 January is already 1 February nine hours east.
  const char* date = "Sat, 31 Jan 2026 20:00:00 GMT";
  {
    auto& page = OpenPage(date);
    EXPECT_EQ(page.DateText->text(), "Jan.   2026");
    EXPECT_EQ(page.SelectDay, 31);
    EXPECT_EQ(ShownCells(page), 31);
    Panels().Close(TestHome::kType);
    app_->Frame(1.f / 60.f);
  }
  // POSIX zone strings count westward, so -9 means nine hours ahead of UTC: 20:00 becomes 05:00 on
  // 1 February, day 32.
  ScopedTimeZone east("XST-9");
  auto& page = OpenPage(date);
  EXPECT_EQ(page.DateText->text(), "Feb.   2026");
  EXPECT_EQ(page.SelectDay, 32);
  EXPECT_EQ(ShownCells(page), 28);
}

// Gives days 63, 64 and 65 one fault each: no level, no entry, and a value other than 0 or 1. Each
// must log its own error and show as closed, while the sound days 60 to 62 still count.
TEST_F(DailyPageTest, BadRecordEntriesAndMissingLevelsShowClosedDays) {
  Record().ChallengeInfo.erase(64);
  Record().ChallengeInfo[65] = 2;
  // Two flags where the month needs four, one for each box.
  Record().ChallengeRewardInfo[3] = {0, 0};
  SetDays(60, 62, 1);
  std::string daily = "[";
  // Writes every level but 63. The comma test looks at the length because the text starts as a
  // lone bracket, so the first entry gets no comma.
  for (int d = 1; d <= 366; ++d)
    if (d != 63) daily += std::string(daily.size() > 1 ? "," : "") + R"({"Id":)" + std::to_string(d) + R"(,"Rows":[[0,1],[1,0]]})";
  WriteTable("Daily", daily + "]");
  LoadTable::Instance().LoadData();
  // Copied after the damage is done and before the page opens, so the comparison at the end shows
  // that the page reports bad entries without repairing or dropping them.
  const auto infoBefore = Record().ChallengeInfo;
  const auto boxesBefore = Record().ChallengeRewardInfo;
  eng::LogCapture log;
  auto& page = OpenPage(kMar7);
  EXPECT_TRUE(log.Contains(eng::LogLevel::Error, "the Daily table has no level for day 63"));
  EXPECT_TRUE(log.Contains(eng::LogLevel::Error, "ChallengeInfo has no entry for day 64"));
  EXPECT_TRUE(log.Contains(eng::LogLevel::Error, "ChallengeInfo holds 2 for day 65"));
  EXPECT_TRUE(log.Contains(eng::LogLevel::Error, "ChallengeRewardInfo for month 3"));
  for (int m : {4, 5, 6}) {
    EXPECT_TRUE(On(CellOf(page, m), "iconh") && !On(CellOf(page, m), "iconf")) << m;
    Tap(CellPath(page, m));
    EXPECT_EQ(page.SelectDay, 66) << m;
  }
  EXPECT_EQ(page.MineCount->text(), "3");
  EXPECT_TRUE(On(BoxBtn(page, 0), "icon"));   // flag present: ready
  EXPECT_TRUE(On(BoxBtn(page, 2), "iconh"));  // no flag: closed
  EXPECT_EQ(Record().ChallengeInfo, infoBefore);
  EXPECT_TRUE(Record().ChallengeRewardInfo == boxesBefore);
}

// The won day is already marked in the record when the page opens: 60 to 64 are five days. The
// count shows 5 at once, while the bar starts at 4 and gains the last step when the icon lands.
TEST_F(DailyPageTest, ANewlyWonDayFliesIntoTheBar) {
  SetDays(60, 64, 1);
  auto data = std::make_shared<HomePanelNewData>();
  data->isDaily = true;
  data->dailyCollect = 64;
  // The answer has to be set before opening, because the page asks for the time as soon as it is
  // shown.
  server_.AnswerDate(kMar7);
  TestHome* home = Panels().Open<TestHome>(data, eng::PanelLayer::Base);
  DailyChallengePanelItem& page = *home->page;
  WaitForTime(page);
  // Clearing the day on use is what keeps the flight from repeating when the page is shown again.
  EXPECT_EQ(home->collect, 0) << "the page consumed the won day";
  EXPECT_FLOAT_EQ(page.Slider->value(), 4);  // one day less until the mark arrives
  EXPECT_EQ(page.MineCount->text(), "5");
  app_->Advance(0.25f);
  ASSERT_TRUE(page.MoveIcon->active_in_hierarchy());
  EXPECT_EQ(page.MoveIcon->parent(), page.Goal);
  // The icon is a child of the goal, not of the cell, so positions are compared in world space.
  // The margin of 40 allows for the distance flown by this moment.
  const eng::Vec2 startedAt = page.MoveIcon->WorldRect().Center();
  const eng::Vec2 cell = CellOf(page, 5)->WorldRect().Center();
  EXPECT_NEAR(startedAt.x, cell.x, 40);
  EXPECT_NEAR(startedAt.y, cell.y, 40);
  app_->Advance(2.0f);
  EXPECT_FALSE(page.MoveIcon->active_self());
  EXPECT_FLOAT_EQ(page.Slider->value(), 5);
  // The running animation count must return to zero, with the bar at its full value of 5.
  EXPECT_EQ(page.sliderAniCount, 0);
  // Shown again later: no second flight.
  page.OnPageShown();
  WaitForTime(page);
  EXPECT_FLOAT_EQ(page.Slider->value(), 5);
}

// ---- popups ----

TEST_F(DailyTest, DailyWinClaimGoesBackToThePageWithTheDay) {
  const int coins = Record().Coin;
  Panels().Open(DailyWinPanel::kType, std::make_shared<DailyWinPanelData>(64), eng::PanelLayer::Popup);
  EXPECT_EQ(Widget<eng::Text>("DailyWinPanel/Content/CoinBtn/CoinCount")->text(), std::to_string(coins));
  app_->Advance(0.3f);
  EXPECT_EQ(Played(AudioConst::LevelWin), 1);
  EXPECT_TRUE(Widget<eng::ParticleEffect>("DailyWinPanel/Content/glow01")->IsPlaying());
  EXPECT_NE(Widget<eng::Image>("DailyWinPanel/Content/HG")->rotation, 0.f);
  // Claiming opens the home, whose page fetches the time, so the server needs its answer before
  // the tap.
  server_.AnswerDate(kMar7);
  Tap("DailyWinPanel/Content/Bottom/ClaimBtn");
  app_->Frame(1.f / 60.f);
  app_->KeyPressed(eng::Key::Escape);  // a second claim by Back is ignored
  app_->Frame(1.f / 60.f);
  EXPECT_FALSE(Panels().IsOpen(DailyWinPanel::kType));
  TestHome* home = Home();
  ASSERT_NE(home, nullptr);
  ASSERT_NE(home->last, nullptr);
  EXPECT_TRUE(home->last->isDaily);
  EXPECT_EQ(home->last->dailyCollect, 64);
  // The claim only carries the day back to the page; it pays no coins.
  EXPECT_EQ(Record().Coin, coins);
  // One click sound and one opening of the home show that the Escape after the tap did not run the
  // claim again.
  EXPECT_EQ(Played(AudioConst::ButtonClick), 1);
  EXPECT_EQ(home->opened, 1);
  // Back on the popup claims as its button does.
  Panels().Open(DailyWinPanel::kType, std::make_shared<DailyWinPanelData>(65), eng::PanelLayer::Popup);
  app_->KeyPressed(eng::Key::Escape);
  app_->Frame(1.f / 60.f);
  EXPECT_FALSE(Panels().IsOpen(DailyWinPanel::kType));
  EXPECT_EQ(home->opened, 2);
  EXPECT_EQ(home->last->dailyCollect, 65);
}

TEST_F(DailyTest, OpenBoxGrantsItsRewardIdOnly) {
  const int coins = Record().Coin, tubes = Record().BottleAddLeft, undos = Record().UndosLeft;
  int coinEvents = 0;
  // The listener runs inside the grant, so it sees the record as other coin listeners would. Props
  // must be added before the event is sent, or a screen refreshing on it would show the new coins
  // with the old tube count.
  eng::EventBus::Instance().Register(EventId::RefreshUserCoin, [&](int, const eng::EventArgs&) {
    ++coinEvents;
    EXPECT_EQ(Record().BottleAddLeft, tubes + 1) << "coins and props arrive together";
  });
  Panels().Open(OpenBoxPanel::kType, std::make_shared<OpenBoxPanelData>(7), eng::PanelLayer::Popup);
  EXPECT_EQ(coinEvents, 1);
  // Reward 7 is 200 coins, one tube and five undos, granted by opening the popup with no page or
  // box involved.
  EXPECT_EQ(Record().Coin, coins + 200);
  EXPECT_EQ(Record().BottleAddLeft, tubes + 1);
  EXPECT_EQ(Record().UndosLeft, undos + 5);
  EXPECT_TRUE(Widget<eng::Node>("OpenBoxPanel/Content/rewardsObj/7")->active_in_hierarchy());
  app_->KeyPressed(eng::Key::Escape);  // Back continues
  app_->Frame(1.f / 60.f);
  EXPECT_FALSE(Panels().IsOpen(OpenBoxPanel::kType));

  eng::LogCapture log;
  // Id 9 lies past the last reward, 8. The popup reports that it has nothing to display, and coins
  // and tubes keep the totals left by reward 7.
  Panels().Open(OpenBoxPanel::kType, std::make_shared<OpenBoxPanelData>(9), eng::PanelLayer::Popup);
  EXPECT_EQ(Record().Coin, coins + 200);
  EXPECT_EQ(Record().BottleAddLeft, tubes + 1);
  EXPECT_TRUE(log.Contains("no prize display for reward id 9"));
}

}  // namespace
}  // namespace prismora::testing

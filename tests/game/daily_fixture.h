// Shared set-up of the daily challenge tests: the after-win fixture with a Daily level for every
// day of the year, a loopback time server that the networkTimeUrl setting points at, and a small
// stand-in home screen ("HomePanelNew") that builds the challenge page from its template, hands
// it a HomeHub and records how it was opened.
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "after_win_fixture.h"
#include "common/panel_records.h"
#include "engine/settings.h"
#include "meta/daily_challenge_panel_item.h"
#include "meta/time_utils.h"
#include "time_server.h"

namespace prismora::testing {

class TestHome : public eng::Panel, public HomeHub {
 public:
  static constexpr const char* kType = "HomePanelNew";
  DailyChallengePanelItem* page = nullptr;
  int32_t collect = 0;
  int opened = 0;
  std::shared_ptr<HomePanelNewData> last;

  int32_t dailyCollect() const override { return collect; }
  void ClearDailyCollect() override { collect = 0; }
  void CloseHome() override { Close(); }
  eng::ScrollView* Pager() override { return nullptr; }

 protected:
  std::string TemplateName() const override { return ""; }
  void OnOpen(std::shared_ptr<eng::PanelData> data) override {
    Stretch();
    Take(data);
    auto node = loader().Instantiate("ChallengesPanel");
    page = dynamic_cast<DailyChallengePanelItem*>(node.get());
    if (!page) return;
    node->set_name("1");
    AddChild(std::move(node));
    page->OnPageCreated(*this);
    page->OnPageShown();
  }
  void OnShowAgain(std::shared_ptr<eng::PanelData> data) override {
    Take(data);
    if (page) page->OnPageShown();
  }

 private:
  void Take(const std::shared_ptr<eng::PanelData>& data) {
    ++opened;
    last = std::dynamic_pointer_cast<HomePanelNewData>(data);
    if (last) collect = last->dailyCollect;
  }
};

class DailyTest : public AfterWinTest {
 protected:
  void SetUp() override {
    AfterWinTest::SetUp();
    Panels().Register<TestHome>(TestHome::kType);
    std::string daily = "[";
    for (int d = 1; d <= 366; ++d)
      daily += std::string(d > 1 ? "," : "") + R"({"Id":)" + std::to_string(d) +
               R"(,"LevelType":1,"Rows":[[0,1,1],[1,0,0],[0,1,1],[1,0,0]]})";
    WriteTable("Daily", daily + "]");
    WriteTable("ChallengeReward", R"([{"Id":1,"Num":3,"Rewards":"Coin,150"},{"Id":2,"Num":8,"Rewards":"Coin,150;Tube,1"},)"
                                  R"({"Id":3,"Num":15,"Rewards":"Coin,200;Tube,1;Undo,5"},)"
                                  R"({"Id":4,"Num":25,"Rewards":"Coin,300;Tube,2;Undo,10"}])");
    LoadTable::Instance().LoadData();
    eng::Settings s;
    s.networkTimeUrl = server_.url();
    TimeUtils::Configure(s);
    TimeUtils::webTimeTimeoutSeconds = 0.5;
    Record().CurrentLevel = 50;
  }
  void TearDown() override {
    TimeUtils::webTimeTimeoutSeconds = 10;
    AfterWinTest::TearDown();
  }

  // Opens the stand-in home screen and waits for the page's network time.
  DailyChallengePanelItem& OpenPage(const std::string& date) {
    server_.AnswerDate(date);
    TestHome* home = Panels().Open<TestHome>(nullptr, eng::PanelLayer::Base);
    EXPECT_NE(home, nullptr);
    EXPECT_NE(home->page, nullptr);
    WaitForTime(*home->page);
    return *home->page;
  }
  TestHome* Home() { return Panels().Get<TestHome>(); }
  void WaitForTime(DailyChallengePanelItem& page) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (page.fetching() && std::chrono::steady_clock::now() < deadline) {
      app_->Frame(1.f / 60.f);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    app_->Frame(1.f / 60.f);
  }
  // Wins (1) or clears (0) a range of days of the year.
  void SetDays(int from, int to, int value) {
    for (int d = from; d <= to; ++d) Record().ChallengeInfo[d] = value;
  }
  // The cell of day-of-month m on the page (1-based), by its place in DateList.
  eng::Button* CellOf(DailyChallengePanelItem& page, int m) {
    return dynamic_cast<eng::Button*>(page.DateList->child(m - 1));
  }
  static bool On(eng::Node* cell, const char* mark) {
    eng::Node* n = cell ? cell->Find(mark) : nullptr;
    return n && n->active_self();
  }
  std::string CellPath(DailyChallengePanelItem& page, int m) { return CellOf(page, m)->Path(); }
  eng::Button* BoxBtn(DailyChallengePanelItem& page, int i) {
    return dynamic_cast<eng::Button*>(page.BoxsParent->child(i));
  }

  TimeServer server_;
};

}  // namespace prismora::testing

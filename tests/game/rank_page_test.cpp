// The global ranking page on its own: built from its template under a test panel with a small
// home hub, fed with ranking answers as the bus delivers them.
#include "online/rank_panel_item.h"

#include <gtest/gtest.h>
#include <functional>
#include <thread>
#include <chrono>

#include <algorithm>
#include <cstdlib>

#include "engine/input_field.h"
#include "engine/template.h"
#include "online/level_rank_panel.h"
#include "common/server_records.h"
#include "platform_fixture.h"

namespace prismora::testing {
namespace {

class TestHub : public HomeHub {
 public:
  int32_t dailyCollect() const override { return 0; }
  void ClearDailyCollect() override {}
  void CloseHome() override { ++closed; }
  eng::ScrollView* Pager() override { return &pager; }
  eng::ScrollView pager{"Pager"};
  int closed = 0;
};

Data Row(const std::string& id, const std::string& name, int rank, int level, int head = 2) {
  Data d;
  d.id = id;
  d.nickname = name;
  d.rank = rank;
  d.level = level;
  d.head = head;
  return d;
}

class RankPageTest : public PlatformTest {
 protected:
  void SetUp() override {
    PlatformTest::SetUp();
    auto& pd = GameModel::Instance().PlayerData;
    pd.Id = "0123456789abcdef0123456789abcdef";
    pd.NickName = "Mira";
    pd.UserIcon = 5;
    eng::Settings s;
    s.liveServerUrl = s.testServerUrl = "http://127.0.0.1:1";
    HttpManager::Instance().Configure(s);
  }
  // Builds the page as the home screen does and creates it.
  RankPanelItem* Page() {
    eng::ResourceLoader loader;
    auto tmpl = loader.LoadTemplate("RankPanel");
    EXPECT_TRUE(tmpl);
    std::string error;
    auto node = eng::BuildNode(*tmpl, loader, &error);
    EXPECT_TRUE(node) << error;
    auto* page = dynamic_cast<RankPanelItem*>(node.get());
    EXPECT_NE(page, nullptr) << "the template's root is not a RankPanelItem";
    if (!page) return nullptr;
    app().panels().layer_node(eng::PanelLayer::Base)->AddChild(std::move(node));
    page->OnPageCreated(hub_);
    app().Frame(1.f / 60.f);
    return page;
  }
  // Stores the ranking as GameModel does and sends the answer event.
  void Answer(std::vector<Data> top, std::vector<Data> mine) {
    PlayerRankJson r;
    r.hasData = true;
    r.data.topRanks = std::move(top);
    r.data.myRanks = std::move(mine);
    eng::EventBus::Instance().Send(EventId::UpdateRankData,
                                   {std::shared_ptr<eng::EventRecord>(std::make_shared<PlayerRankJson>(r))});
    app().Frame(1.f / 60.f);
  }
  // Screenshots for looking at the page (only when PRISMORA_SHOTS names a folder).
  void Shot(const std::string& name) {
    const char* dir = std::getenv("PRISMORA_SHOTS");
    if (!dir) return;
    for (auto [w, h] : {std::pair{540, 960}, std::pair{1080, 1920}, std::pair{1920, 1080}}) {
      app().SetWindowSize(w, h);
      for (int i = 0; i < 30; ++i) app().Frame(1.f / 60.f);  // lists spring back into place
      app().Screenshot(std::string(dir) + "/" + name + "_" + std::to_string(w) + "x" + std::to_string(h) + ".png");
    }
    app().SetWindowSize(540, 960);
    app().Frame(1.f / 60.f);
  }
  static int Shown(const std::vector<RankCell*>& rows) {
    int n = 0;
    for (auto* r : rows) n += r->active_self() ? 1 : 0;
    return n;
  }
  TestHub hub_;
};

TEST_F(RankPageTest, ElevenLeadersSeparatorAndTheRowsAroundThePlayer) {
  RankPanelItem* page = Page();
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->InnerList(), page->ScrollView);
  ASSERT_EQ(page->TopRows().size(), 11u);
  ASSERT_EQ(page->MyRows().size(), 7u);
  // No data yet: the list is hidden and the page waits; a failed request shows the offline notice.
  EXPECT_FALSE(page->ScrollView->active_self());
  EXPECT_TRUE(page->Waiting->active_self());
  EXPECT_FALSE(page->NoInternet->active_self());
  Shot("rank_empty");
  eng::EventBus::Instance().Send(EventId::UpdateRankData, {});
  EXPECT_TRUE(page->NoInternet->active_self());
  EXPECT_FALSE(page->Waiting->active_self());

  std::vector<Data> top;
  for (int i = 1; i <= 12; ++i) top.push_back(Row("u" + std::to_string(i), "P" + std::to_string(i), i, 100 - i));
  const std::string me = GameModel::Instance().PlayerData.Id;
  std::vector<Data> mine = {Row("u40", "Before", 40, 9), Row(me, "ServerName", 41, 9, 7), Row("u42", "After", 42, 8)};
  // GameModel keeps the arrays before the page hears of the answer.
  Answer(top, mine);
  EXPECT_FALSE(page->NoInternet->active_self());
  EXPECT_FALSE(page->Waiting->active_self());
  EXPECT_TRUE(page->ScrollView->active_self());
  EXPECT_EQ(Shown(page->TopRows()), 11);  // at most 11 leaders
  EXPECT_TRUE(page->Separator()->active_self());
  EXPECT_EQ(Shown(page->MyRows()), 3);
  Shot("rank");
  // Rows in order under the list's content: leaders, separator, the player's surroundings.
  auto& rows = page->ScrollView->content()->children();
  EXPECT_EQ(rows[11]->name(), "SplitGo");

  RankCell* first = page->TopRows()[0];
  EXPECT_EQ(first->RankText->text(), "1");
  EXPECT_EQ(first->GuadeText->text(), "Lv.99");
  EXPECT_TRUE(first->ImgRank->active_self());
  EXPECT_EQ(first->ImgRank->sprite()->name, "Rank_1");
  EXPECT_TRUE(page->TopRows()[2]->ImgRank->active_self());
  EXPECT_FALSE(page->TopRows()[3]->ImgRank->active_self());  // place 4: no medal
  EXPECT_FALSE(first->RankBgOwn->active_self());

  // The player's own row: the record's name and avatar, highlighted.
  RankCell* own = page->MyRows()[1];
  EXPECT_EQ(own->UserNameText->text(), "Mira");
  EXPECT_TRUE(own->RankBgOwn->active_self());
  EXPECT_EQ(own->UserIcon->sprite()->name, "5");
  EXPECT_EQ(page->MyRows()[0]->UserIcon->sprite()->name, "2");

  // A profile change shows at once (no answer needed).
  GameModel::Instance().PlayerData.NickName = "Nova";
  GameModel::Instance().PlayerData.UserIcon = 8;
  eng::EventBus::Instance().Send(EventId::RankRefresh, {});
  EXPECT_EQ(own->UserNameText->text(), "Nova");
  EXPECT_EQ(own->UserIcon->sprite()->name, "8");

  // Four leaders and nobody around: no separator, the rows of before are hidden.
  top.resize(4);
  Answer(top, {});
  EXPECT_EQ(Shown(page->TopRows()), 4);
  EXPECT_FALSE(page->Separator()->active_self());
  EXPECT_EQ(Shown(page->MyRows()), 0);
  // A failed refresh keeps the ranking shown; an answer with no leaders brings the notice back.
  eng::EventBus::Instance().Send(EventId::UpdateRankData, {});
  EXPECT_TRUE(page->ScrollView->active_self());
  EXPECT_FALSE(page->NoInternet->active_self());
  Answer({}, {});
  EXPECT_FALSE(page->ScrollView->active_self());
  EXPECT_TRUE(page->NoInternet->active_self());
}

// Offline the page does not wait forever: the request's failure shows "No internet connection"
// with Retry, as the daily page does; Retry asks again (for the account first when the record
// has none, as after an offline first start).
TEST_F(RankPageTest, OfflineShowsNoInternetWithARetryThatAsksAgain) {
  auto settle = [&](const std::function<bool()>& done) {
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!done() && std::chrono::steady_clock::now() < end) {
      app().Frame(1.f / 60.f);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return done();
  };
  for (bool account : {true, false}) {
    SCOPED_TRACE(account ? "with an account" : "no account yet");
    GameModel::Instance().TopRanks.clear();
    if (!account) GameModel::Instance().PlayerData.Id.clear();
    RankPanelItem* page = Page();
    ASSERT_NE(page, nullptr);
    page->OnPageShown();
    EXPECT_TRUE(page->Waiting->active_self());
    ASSERT_TRUE(settle([&] { return page->NoInternet->active_self(); }));  // nobody listens on port 1
    EXPECT_FALSE(page->Waiting->active_self());
    EXPECT_EQ(dynamic_cast<eng::Text*>(page->NoInternet->Find("Title"))->text(), "No internet connection");
    if (account) Shot("rank_offline");
    std::string why;
    ASSERT_TRUE(app().TapPath(page->NoInternet->Find("Retry")->Path(), &why)) << why;
    app().Frame(1.f / 60.f);
    EXPECT_TRUE(page->Waiting->active_self());
    EXPECT_FALSE(page->NoInternet->active_self());
    ASSERT_TRUE(settle([&] { return page->NoInternet->active_self(); }));
    EXPECT_EQ(GameModel::Instance().AccountAsked(), false);
    page->Destroy();
    app().Frame(1.f / 60.f);
  }
}

TEST_F(RankPageTest, LongNamesAreCutWithAnEllipsisAndUnknownAvatarsShowTheFirst) {
  RankPanelItem* page = Page();
  ASSERT_NE(page, nullptr);
  const std::string longName = "WWWWWWWWWWWWWWWWWWWWWWWW";  // 24 wide letters
  Answer({Row("u1", longName, 1, 50, 99), Row("u2", "Al", 2, 40, -3)}, {});
  Shot("rank_long");
  RankCell* row = page->TopRows()[0];
  const std::string shown = row->UserNameText->text();
  ASSERT_GE(shown.size(), 3u);
  EXPECT_EQ(shown.substr(shown.size() - 3), "…");
  EXPECT_EQ(shown.rfind("WWW", 0), 0u);
  EXPECT_LE(eng::fonts::MeasureLine(shown, row->UserNameText->font_size, row->UserNameText->bold).x,
            row->UserNameText->RectSize().x);
  EXPECT_EQ(page->TopRows()[1]->UserNameText->text(), "Al");
  EXPECT_EQ(row->UserIcon->sprite()->name, "1");
  EXPECT_EQ(page->TopRows()[1]->UserIcon->sprite()->name, "1");
}

// A server may send names of thousands of characters (18 rows of 2,900 took seconds to lay
// out): a row never shows more than kRankNameMostShown characters, so nothing longer is measured.
TEST_F(RankPageTest, NamesLongerThanARowCanShowAreCutBeforeTheyAreLaidOut) {
  RankPanelItem* page = Page();
  ASSERT_NE(page, nullptr);
  std::vector<Data> top, mine;
  for (int i = 1; i <= 11; ++i) top.push_back(Row("u" + std::to_string(i), std::string(2900, 'i'), i, 50));
  for (int i = 12; i <= 18; ++i) mine.push_back(Row("u" + std::to_string(i), std::string(2900, '.'), i, 40));
  Answer(top, mine);
  Shot("rank_hostile_names");
  for (RankCell* row : page->TopRows()) {
    const std::string shown = row->UserNameText->text();
    EXPECT_LE(eng::utf8::Length(shown), kRankNameMostShown + 1) << shown.size();
    EXPECT_EQ(shown.substr(shown.size() - 3), "…");
  }
  // However wide the label, and without one measured at all, the cut holds; control
  // characters never reach the screen.
  for (float width : {0.f, 1e6f}) {
    SCOPED_TRACE(width);
    eng::Text label("Name");
    label.size = {width, 60};
    label.font_size = 40;
    const std::string cut = EllipsizeToWidth("ab\x1b[2J" + std::string(2900, 'i'), label);
    EXPECT_EQ(cut, "ab[2J" + std::string(kRankNameMostShown - 5, 'i') + "…");
    EXPECT_EQ(EllipsizeToWidth("Ann\nBo", label), "AnnBo");
  }
}

TEST_F(RankPageTest, EveryShowingAsksForAFreshRanking) {
  RankPanelItem* page = Page();
  ASSERT_NE(page, nullptr);
  page->OnPageShown();
  EXPECT_EQ(HttpManager::Instance().Running(), 1);
  page->OnPageHidden();
  page->OnPageShown();
  EXPECT_EQ(HttpManager::Instance().Running(), 2);
  EXPECT_EQ(std::count_if(log_.lines().begin(), log_.lines().end(),
                          [](const std::string& l) { return l.find("请求 RankDate") != std::string::npos; }),
            2);
}

}  // namespace
}  // namespace prismora::testing

// The level ranking popup and its rows: the player's placeholder row, the server's rows (already
// there or arriving later, against a loopback player server), medals, the own-row pulse, and the
// three buttons.
#include <httplib.h>

#include <chrono>
#include <functional>
#include <thread>

#include "after_win_fixture.h"
#include "online/http_manager.h"
#include "online/level_rank_panel.h"
#include "common/server_records.h"

namespace prismora::testing {
namespace {

using namespace std::chrono_literals;

// Answers every upload with the body it was given, after an optional pause.
class LevelServer {
 public:
  explicit LevelServer(std::string body) : body_(std::move(body)) {
    server_.Put("/api/v1/player", [this](const httplib::Request&, httplib::Response& res) {
      res.set_content(body_, "application/json");
    });
    // One request per connection: stop() then need not wait out the keep-alive of the client's
    // idle connection (5 s by default).
    server_.set_keep_alive_max_count(1);
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running()) std::this_thread::sleep_for(1ms);
  }
  ~LevelServer() {
    server_.stop();
    thread_.join();
  }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }

 private:
  httplib::Server server_;
  std::string body_;
  int port_ = 0;
  std::thread thread_;
};

const char* kRows =
    R"({"status":{"code":0},"data":{"id":"p-1","nickname":"Me","level":7,"head":2,"levelRanks":[)"
    R"({"id":"a","nickname":"Ann","head":2,"rank":1,"step":9},)"
    R"({"id":"p-1","nickname":"ServerName","head":3,"rank":2,"step":12},)"
    R"({"id":"c","nickname":"Cy","head":4,"rank":3,"step":14},)"
    R"({"id":"d","nickname":"Di","head":5,"rank":4,"step":20}]}})";

class LevelRankTest : public AfterWinTest {
 protected:
  LevelRanklPanel* OpenRanking() {
    auto* p = Panels().Open<LevelRanklPanel>(nullptr, eng::PanelLayer::Popup);
    EXPECT_NE(p, nullptr);
    return p;
  }
  std::shared_ptr<PlayerLevelJson> Answer(const char* body) {
    std::string error;
    auto parsed = ParsePlayerLevelJson(body, &error);
    EXPECT_TRUE(parsed) << error;
    return std::make_shared<PlayerLevelJson>(*parsed);
  }
  bool Pump(const std::function<bool()>& done) {
    auto end = std::chrono::steady_clock::now() + 5s;
    while (!done() && std::chrono::steady_clock::now() < end) {
      app_->Frame(1.f / 60.f);
      std::this_thread::sleep_for(1ms);
    }
    return done();
  }
  void PointAt(const std::string& url) {
    eng::Settings s;
    s.liveServerUrl = url;
    HttpManager::Instance().Configure(s);
  }
};

TEST_F(LevelRankTest, PlaceholderRowShowsThePlayerFirstUntilTheServerAnswers) {
  AfterWinOf(6).game.set_steps(17);
  Record().UserIcon = 4;
  auto* p = OpenRanking();
  auto rows = p->Rows();
  ASSERT_GE(rows.size(), 4u);
  EXPECT_TRUE(rows[0]->active_self());
  EXPECT_EQ(rows[0]->RankText->text(), "1");
  EXPECT_EQ(rows[0]->UserNameText->text(), "Me");
  EXPECT_EQ(rows[0]->GuadeText->text(), "17");
  EXPECT_TRUE(rows[0]->RankBgOwn->active_self());
  EXPECT_TRUE(rows[0]->ImgRank->active_self());
  EXPECT_EQ(rows[0]->ImgRank->sprite()->name, "Rank_1");
  EXPECT_EQ(rows[0]->UserIcon->sprite()->name, "4");
  for (size_t i = 1; i < rows.size(); ++i) EXPECT_FALSE(rows[i]->active_self());
  app_->Advance(0.3f);
  EXPECT_EQ(Played("levelwin"), 1);

  // An answer without rows changes nothing.
  eng::EventBus::Instance().Send(EventId::UpdateLevelRankData,
                                 {std::shared_ptr<eng::EventRecord>(Answer(R"({"data":{"levelRanks":[]}})"))});
  eng::EventBus::Instance().Send(EventId::UpdateLevelRankData, {int32_t{3}});
  EXPECT_TRUE(rows[0]->active_self());
  EXPECT_EQ(rows[0]->GuadeText->text(), "17");
  EXPECT_FALSE(rows[1]->active_self());
}

TEST_F(LevelRankTest, OwnRowOfAPlayerWithoutANameSaysYou) {
  // Without an account answer the record has no nickname; the own row must not be blank.
  AfterWinOf(6).game.set_steps(9);
  Record().NickName = "";
  auto* p = OpenRanking();
  ASSERT_FALSE(p->Rows().empty());
  EXPECT_EQ(p->Rows()[0]->UserNameText->text(), "You");
  Record().NickName = "Zed";
  p->InitMyRank();
  EXPECT_EQ(p->Rows()[0]->UserNameText->text(), "Zed");
}

TEST_F(LevelRankTest, ServerRowsMedalsAndTheOwnRowPulse) {
  GameManager& gm = AfterWinOf(6);
  gm.rankData = Answer(kRows);
  auto* p = OpenRanking();
  auto rows = p->Rows();
  ASSERT_GE(rows.size(), 5u);
  EXPECT_EQ(rows[0]->UserNameText->text(), "Ann");
  EXPECT_FALSE(rows[0]->RankBgOwn->active_self());
  EXPECT_EQ(rows[1]->UserNameText->text(), "Me");  // own row: the record's name, not the server's
  EXPECT_TRUE(rows[1]->RankBgOwn->active_self());
  EXPECT_EQ(rows[1]->UserIcon->sprite()->name, "3");  // level rows always show the entry's avatar
  EXPECT_EQ(rows[2]->ImgRank->sprite()->name, "Rank_3");
  EXPECT_TRUE(rows[2]->ImgRank->active_self());
  EXPECT_EQ(rows[3]->RankText->text(), "4");
  EXPECT_FALSE(rows[3]->ImgRank->active_self());
  EXPECT_EQ(rows[3]->GuadeText->text(), "20");
  EXPECT_FALSE(rows[4]->active_self());
  EXPECT_FLOAT_EQ(rows[1]->scale.x, 1.5f);
  EXPECT_FLOAT_EQ(rows[0]->scale.x, 1.f);
  app_->Advance(0.7f);
  EXPECT_FLOAT_EQ(rows[1]->scale.x, 1.f);
  EXPECT_FALSE(p->NoInternet->active_self());
}

TEST_F(LevelRankTest, UploadAnswerBeforeThePopupShowsTheServerRowsAtOnce) {
  LevelServer server(kRows);
  PointAt(server.url());
  GameManager& gm = AfterWinOf(6);
  HttpManager::Instance().PutData("p-1", 7, "Me", 1, 12);
  ASSERT_TRUE(Pump([&] { return gm.rankData != nullptr; }));
  auto* p = OpenRanking();
  EXPECT_EQ(p->Rows()[0]->UserNameText->text(), "Ann");
  EXPECT_TRUE(p->Rows()[3]->active_self());
}

TEST_F(LevelRankTest, UploadAnswerAfterThePopupReplacesThePlaceholderRow) {
  LevelServer server(kRows);
  PointAt(server.url());
  AfterWinOf(6);
  auto* p = OpenRanking();
  auto rows = p->Rows();
  EXPECT_EQ(rows[0]->UserNameText->text(), "Me");
  EXPECT_FALSE(rows[1]->active_self());
  HttpManager::Instance().PutData("p-1", 7, "Me", 1, 12);
  ASSERT_TRUE(Pump([&] { return rows[1]->active_self(); }));
  EXPECT_EQ(rows[0]->UserNameText->text(), "Ann");
  EXPECT_EQ(rows[1]->UserNameText->text(), "Me");
  EXPECT_TRUE(rows[1]->RankBgOwn->active_self());
}

// Offline the popup does not wait forever: a failed upload shows "No internet connection" with
// Retry, which sends the win again; without an account yet the win waits for the account answer,
// and its failure shows the notice too.
TEST_F(LevelRankTest, OfflineShowsNoInternetAndRetrySendsTheWinAgain) {
  PointAt("http://127.0.0.1:1");  // nobody listens
  Record().Id = "p-1";
  GameManager& gm = AfterWinOf(6);
  gm.UploadWin(7, 12);
  auto* p = OpenRanking();
  EXPECT_TRUE(p->Waiting->active_self());
  EXPECT_FALSE(p->NoInternet->active_self());
  ASSERT_TRUE(Pump([&] { return p->NoInternet->active_self(); }));
  EXPECT_FALSE(p->Waiting->active_self());
  EXPECT_TRUE(gm.rankFailed);
  EXPECT_TRUE(p->Rows()[0]->active_self());  // the placeholder row stays
  Panels().Close(LevelRanklPanel::kType);
  app_->Frame(1.f / 60.f);
  p = OpenRanking();  // opened after the failure: the notice at once
  EXPECT_TRUE(p->NoInternet->active_self());
  EXPECT_FALSE(p->Waiting->active_self());

  LevelServer server(kRows);
  PointAt(server.url());
  Tap("LevelRanklPanel/Content/NoInternet/Retry");
  EXPECT_TRUE(p->Waiting->active_self());
  EXPECT_FALSE(p->NoInternet->active_self());
  ASSERT_TRUE(Pump([&] { return p->Rows()[1]->active_self(); }));
  EXPECT_FALSE(p->NoInternet->active_self());
  EXPECT_FALSE(p->Waiting->active_self());
  EXPECT_FALSE(gm.rankFailed);

  // No account yet (an offline first start): the win asks for one and waits for its answer.
  Panels().Close(LevelRanklPanel::kType);
  app_->Frame(1.f / 60.f);
  Record().Id.clear();
  const int asked = accountRequests_;
  gm.UploadWin(7, 12);
  EXPECT_EQ(accountRequests_, asked + 1);
  p = OpenRanking();
  EXPECT_TRUE(p->Waiting->active_self());
  eng::EventBus::Instance().Send(EventId::CreateAccount, {});  // the account request failed
  EXPECT_TRUE(p->NoInternet->active_self());
  EXPECT_TRUE(gm.rankFailed);
}

TEST_F(LevelRankTest, ContinueAfterAReplayStartsTheFollowingLevel) {
  GameManager& gm = AfterWinOf(7, /*replay=*/true, 12);
  Record().Steps[7] = 9;
  OpenRanking();
  Tap("LevelRanklPanel/Content/Bottom/Continue");
  EXPECT_FALSE(Panels().IsOpen(LevelRanklPanel::kType));
  ASSERT_NE(gm.mCurrentLevelData, nullptr);
  EXPECT_EQ(gm.mCurrentLevelData->Id, 8);
  EXPECT_EQ(*Record().Steps.get(7), 9);
  EXPECT_EQ(Record().CurrentLevel, 12);
}

TEST_F(LevelRankTest, HomeDisposesThePlayStateAndLeavesTheBoard) {
  GameManager::Instance().StartLevel(true, 0, 6);
  ASSERT_TRUE(Panels().IsOpen("GamePanel"));
  AfterWinOf(6);
  OpenRanking();
  Tap("LevelRanklPanel/Content/Bottom/Home");
  EXPECT_FALSE(Panels().IsOpen(LevelRanklPanel::kType));
  EXPECT_FALSE(Panels().IsOpen("GamePanel"));
  EXPECT_FALSE(GameManager::Exists());
  EXPECT_TRUE(Panels().IsOpen("HomePanelNew"));
}

TEST_F(LevelRankTest, RetryReplaysTheLevel) {
  GameManager& gm = GameManager::Instance();
  gm.StartLevel(true, 0, 6);
  gm.game.set_steps(5);
  AfterWinOf(6);
  OpenRanking();
  Tap("LevelRanklPanel/Content/Bottom/Retry");
  app_->Advance(0.1f);
  EXPECT_FALSE(Panels().IsOpen(LevelRanklPanel::kType));
  EXPECT_EQ(gm.game.steps(), 0);
  ASSERT_NE(gm.mCurrentLevelData, nullptr);
  EXPECT_EQ(gm.mCurrentLevelData->Id, 6);
}

}  // namespace
}  // namespace prismora::testing

// The player server client against a cpp-httplib player server on loopback: the account request
// and the ranking request that follows it, uploads, the debug server, and every bad answer.
#include "online/http_manager.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <mutex>
#include <regex>
#include <thread>

#include <nlohmann/json.hpp>

#include "engine/storage.h"
#include "common/server_records.h"
#include "platform_fixture.h"

namespace prismora::testing {
namespace {

using namespace std::chrono_literals;

struct SeenRequest {
  std::string method, path, body, player, contentType;
};

// A player server on its own thread; each route answers with a status and body set by the test.
class PlayerServer {
 public:
  struct Answer {
    int status = 200;
    std::string body;
  };

  PlayerServer() {
    auto handle = [this](const httplib::Request& req, httplib::Response& res) {
      Answer a;
      {
        std::lock_guard<std::mutex> lock(mu_);
        seen_.push_back({req.method, req.path, req.body, req.get_header_value("X-Player"),
                         req.get_header_value("Content-Type")});
        a = answers_[req.method + " " + req.path];
      }
      res.status = a.status;
      if (!a.body.empty()) res.set_content(a.body, "application/json");
    };
    server_.Post("/api/v1/player", handle);
    server_.Put("/api/v1/player", handle);
    server_.Get("/api/v1/rank/player", handle);
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ~PlayerServer() {
    server_.stop();
    thread_.join();
  }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }
  void Answer_(const std::string& route, int status, std::string body) {
    std::lock_guard<std::mutex> lock(mu_);
    answers_[route] = {status, std::move(body)};
  }
  std::vector<SeenRequest> seen() {
    std::lock_guard<std::mutex> lock(mu_);
    return seen_;
  }

 private:
  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
  std::mutex mu_;
  std::map<std::string, Answer> answers_;
  std::vector<SeenRequest> seen_;
};

// A loopback port nobody listens on.
int ClosedPort() {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  socklen_t len = sizeof addr;
  getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  close(fd);
  return ntohs(addr.sin_port);
}

const char* kAccount = R"({"status":{"code":0,"message":"ok"},"data":{"id":"p-42","nickname":"Player77777",)"
                       R"("level":4,"head":3,"c_time":1700000000000,"u_time":1700000000001}})";
const char* kRanks = R"({"status":{"code":0,"message":"ok"},"data":{"topRanks":[{"id":"a","nickname":"Ann",)"
                     R"("level":90,"head":2,"rank":1},{"id":"b","nickname":"Bo","level":80,"head":1,"rank":2}],)"
                     R"("myRanks":[{"id":"p-42","nickname":"Player77777","level":4,"head":3,"rank":77}]}})";
const char* kLevel = R"({"status":{"code":0},"data":{"id":"p-1","nickname":"x","level":7,"head":2,)"
                     R"("levelRanks":[{"id":"p-1","nickname":"x","level":7,"head":2,"rank":1,"step":100}]}})";

class HttpManagerTest : public PlatformTest {
 protected:
  void SetUp() override {
    PlatformTest::SetUp();
    ASSERT_TRUE(store_.Open((dataDir_ / "prismora.db").string()));
    GameModel::Instance().SetStore(&store_);
    Point(server_.url());
  }
  void TearDown() override {
    PlatformTest::TearDown();
    store_.Close();
  }

  void Point(const std::string& liveUrl, const std::string& testUrl = "http://127.0.0.1:1") {
    eng::Settings s;
    s.liveServerUrl = liveUrl;
    s.testServerUrl = testUrl;
    HttpManager::Instance().Configure(s);
  }

  // Runs frames (as the game loop does) until done() or five seconds have passed.
  bool Pump(const std::function<bool()>& done) {
    auto end = std::chrono::steady_clock::now() + 5s;
    while (!done() && std::chrono::steady_clock::now() < end) {
      app().Frame(1.f / 60.f);
      std::this_thread::sleep_for(1ms);
    }
    return done();
  }
  bool Settle() {
    return Pump([] { return HttpManager::Instance().Running() == 0; });
  }
  // The three requests ended without a usable answer: each says so with its event and no values
  // (the screens waiting for it stop waiting), and nothing else was sent.
  void ExpectEachReportedAsFailed() {
    for (int id : {EventId::CreateAccount, EventId::UpdateRankData, EventId::UpdateLevelRankData}) {
      auto events = Seen(id);
      ASSERT_EQ(events.size(), 1u) << id;
      EXPECT_TRUE(events[0].args.empty()) << id;
    }
    EXPECT_EQ(seen_.size(), 3u);
  }

  PlayerServer server_;
  eng::KeyValueStore store_;
};

TEST_F(HttpManagerTest, NewPlayerAccountThenRankingRequest) {
  server_.Answer_("POST /api/v1/player", 200, kAccount);
  server_.Answer_("GET /api/v1/rank/player", 200, kRanks);
  auto& model = GameModel::Instance();
  model.PlayerData.CurrentLevel = 4;
  model.PlayerData.UserIcon = 3;

  HttpManager::Instance().CreateAccount();
  EXPECT_TRUE(log_.Contains(eng::LogLevel::Info, "创建用户,url:" + server_.url() + "/api/v1/player"));
  ASSERT_TRUE(Pump([&] { return !Seen(EventId::UpdateRankData).empty(); }));

  auto seen = server_.seen();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].method, "POST");
  EXPECT_EQ(seen[0].contentType, "application/json;charset=utf-8");
  auto body = nlohmann::ordered_json::parse(seen[0].body);
  std::vector<std::string> keys;
  for (auto it = body.begin(); it != body.end(); ++it) keys.push_back(it.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"nickname", "level", "region", "head"}));
  EXPECT_TRUE(std::regex_match(body["nickname"].get<std::string>(), std::regex("Player[0-9]{5,7}")));
  EXPECT_EQ(body["level"], 4);
  EXPECT_EQ(body["region"], "US");
  EXPECT_EQ(body["head"], 3);
  EXPECT_EQ(seen[0].body.find(' '), std::string::npos);  // compact

  // The record took the id and nickname, and the ranking request followed with the id.
  EXPECT_EQ(model.PlayerData.Id, "p-42");
  EXPECT_EQ(model.PlayerData.NickName, "Player77777");
  EXPECT_EQ(seen[1].method, "GET");
  EXPECT_EQ(seen[1].path, "/api/v1/rank/player");
  EXPECT_EQ(seen[1].player, "p-42");
  auto* created = eng::ArgRecord<PlayerDataJson>(Seen(EventId::CreateAccount).at(0).args, 0);
  ASSERT_NE(created, nullptr);
  EXPECT_EQ(created->data.c_time, 1700000000000);
  auto* ranks = eng::ArgRecord<PlayerRankJson>(Seen(EventId::UpdateRankData).at(0).args, 0);
  ASSERT_NE(ranks, nullptr);
  ASSERT_EQ(ranks->data.topRanks.size(), 2u);
  EXPECT_EQ(ranks->data.topRanks[1].nickname, "Bo");
  EXPECT_EQ(ranks->data.myRanks.at(0).rank, 77);
  EXPECT_EQ(model.TopRanks.size(), 2u);
  // The id is the account's credential: the log lines show it masked, never whole.
  EXPECT_TRUE(log_.Contains(eng::LogLevel::Info, "Rank Url:" + server_.url() + "/api/v1/rank/player,X-Player:***"));
  EXPECT_TRUE(log_.Contains(eng::LogLevel::Info, "创建用户成功 "));
  EXPECT_FALSE(log_.Contains("p-42"));
}

// A name the player has before the first account (the default of the first start, or one chosen
// offline) is what the account is made with and stays the record's name; one changed while the
// answer was on its way is kept and uploaded instead of the answer's.
TEST_F(HttpManagerTest, AccountIsMadeWithTheStoredNameAndALaterRenameIsUploaded) {
  auto& model = GameModel::Instance();
  auto account = [](const char* id, const char* name) {
    return std::string(R"({"status":{"code":0},"data":{"id":")") + id + R"(","nickname":")" + name +
           R"(","level":1,"head":1}})";
  };
  server_.Answer_("POST /api/v1/player", 200, account("p-5", "Tess Amber"));
  server_.Answer_("PUT /api/v1/player", 200, kLevel);
  model.PlayerData.NickName = "Tess Amber";
  HttpManager::Instance().CreateAccount();
  ASSERT_TRUE(Pump([&] { return !Seen(EventId::CreateAccount).empty(); }));
  ASSERT_TRUE(Settle());
  auto seen = server_.seen();
  ASSERT_GE(seen.size(), 1u);
  EXPECT_EQ(nlohmann::json::parse(seen[0].body)["nickname"], "Tess Amber");
  EXPECT_EQ(model.PlayerData.Id, "p-5");
  EXPECT_EQ(model.PlayerData.NickName, "Tess Amber");
  for (const auto& r : seen) EXPECT_NE(r.method, "PUT");  // nothing to correct

  // Renamed to "Nova Reed" after the request went out: the answer still carries the old name.
  model.PlayerData.Id.clear();
  server_.Answer_("POST /api/v1/player", 200, account("p-6", "Tess Amber"));
  model.PlayerData.NickName = "Nova Reed";
  HttpManager::Instance().CreateAccount();
  ASSERT_TRUE(Pump([&] { return Seen(EventId::CreateAccount).size() == 2; }));
  ASSERT_TRUE(Settle());
  EXPECT_EQ(model.PlayerData.NickName, "Nova Reed");
  bool uploaded = false;
  for (const auto& r : server_.seen())
    if (r.method == "PUT" && r.player == "p-6")
      uploaded = r.body == R"({"level":1,"head":"1","step":-1,"nickname":"Nova Reed"})";
  EXPECT_TRUE(uploaded);
}

TEST_F(HttpManagerTest, UploadsEscapeTheNicknameAndFixTheStep) {
  server_.Answer_("PUT /api/v1/player", 200, kLevel);
  auto& http = HttpManager::Instance();
  http.PutData("p-1", 7, "a\"b\\c", 2, 0);
  EXPECT_EQ(http.client().Pending(), 0u);  // the upload waits one frame before it is sent
  ASSERT_TRUE(Settle());                   // one at a time: the server may take parallel ones in any order
  http.PutData("p-1", 7, "", 2, -1);
  http.PutData("", 7, "nobody", 2, 5);  // no id: no upload
  ASSERT_TRUE(Settle());

  auto seen = server_.seen();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].method, "PUT");
  EXPECT_EQ(seen[0].player, "p-1");
  EXPECT_EQ(seen[0].contentType, "application/json;charset=utf-8");
  EXPECT_EQ(seen[0].body, R"({"level":7,"head":"2","step":100,"nickname":"a\"b\\c"})");
  EXPECT_EQ(seen[1].body, R"({"level":7,"head":"2","step":-1})");
  auto levels = Seen(EventId::UpdateLevelRankData);
  ASSERT_EQ(levels.size(), 2u);
  auto* answer = eng::ArgRecord<PlayerLevelJson>(levels[0].args, 0);
  ASSERT_NE(answer, nullptr);
  ASSERT_EQ(answer->data.levelRanks.size(), 1u);
  EXPECT_EQ(answer->data.levelRanks[0].step, 100);
}

TEST_F(HttpManagerTest, DebugModeUsesTheTestServer) {
  Point("http://127.0.0.1:" + std::to_string(ClosedPort()), server_.url());
  GameStart::Instance().isDebug = true;
  GameModel::Instance().PlayerData.Id = "p-9";
  auto& http = HttpManager::Instance();
  EXPECT_EQ(http.Url(), server_.url());
  http.CreateAccount();
  http.UpdateRank();
  http.PutData("p-9", 3, "n", 1, 4);
  ASSERT_TRUE(Settle());
  EXPECT_EQ(server_.seen().size(), 3u);
}

TEST_F(HttpManagerTest, NoConnection) {
  Point("http://127.0.0.1:" + std::to_string(ClosedPort()));
  auto& http = HttpManager::Instance();
  http.CreateAccount();
  http.RequestPlayerData("p-1");
  http.PutData("p-1", 2, "n", 1, 3);
  ASSERT_TRUE(Settle());
  ExpectEachReportedAsFailed();
  EXPECT_TRUE(log_.Contains(eng::LogLevel::Info, "创建用户失败"));
  EXPECT_GE(log_.Count(eng::LogLevel::Warning), 1);
  EXPECT_EQ(GameModel::Instance().PlayerData.Id, "");
}

TEST_F(HttpManagerTest, AnswersThatAreNotJsonObjectsAreReportedAsFailed) {
  auto& model = GameModel::Instance();
  for (const char* body : {"", "<html>oops</html>", "[1,2,3]", "{\"data\":"}) {
    SCOPED_TRACE(body);
    seen_.clear();
    log_.Clear();
    for (const char* route : {"POST /api/v1/player", "PUT /api/v1/player", "GET /api/v1/rank/player"})
      server_.Answer_(route, 200, body);
    HttpManager::Instance().CreateAccount();
    HttpManager::Instance().RequestPlayerData("p-1");
    HttpManager::Instance().PutData("p-1", 2, "n", 1, 3);
    ASSERT_TRUE(Settle());
    ExpectEachReportedAsFailed();
    EXPECT_EQ(model.PlayerData.Id, "");
    if (std::string(body).empty()) {
      EXPECT_TRUE(log_.Contains(eng::LogLevel::Error, "RequestPlayerData.error"));
      EXPECT_FALSE(log_.Contains("RequestPlayerData: the server's answer"));
    } else {
      EXPECT_TRUE(log_.Contains(eng::LogLevel::Error, "RequestPlayerData: the server's answer (HTTP 200) is unusable"));
    }
    EXPECT_TRUE(log_.Contains(eng::LogLevel::Error, "CreateAccount: the server's answer (HTTP 200) is unusable"));
    EXPECT_TRUE(log_.Contains(eng::LogLevel::Error, "PutPlayerData: the server's answer (HTTP 200) is unusable"));
  }
}

TEST_F(HttpManagerTest, AnswersOverTheCapAreRefusedAndOthersStillParse) {
  // A valid ranking answer padded past 64 KiB, and numbers no double holds.
  std::string fat = R"({"status":{"code":0,"message":")" + std::string(70 * 1024, 'x') + R"("},"data":{}})";
  const std::pair<std::string, const char*> cases[] = {
      {fat, "the server's answer is larger than 64 KiB; ignored"},
      {R"({"data":{"id":"a","level":1e400}})", "the server's answer (HTTP 200) is unusable: not JSON ([json.exception.out_of_range.406]"},
      {std::string(100, '[') + std::string(100, ']'), "the server's answer (HTTP 200) is unusable: not JSON (nested 100 levels deep"},
  };
  for (const auto& [body, logged] : cases) {
    SCOPED_TRACE(logged);
    seen_.clear();
    log_.Clear();
    for (const char* route : {"POST /api/v1/player", "PUT /api/v1/player", "GET /api/v1/rank/player"})
      server_.Answer_(route, 200, body);
    HttpManager::Instance().CreateAccount();
    HttpManager::Instance().RequestPlayerData("p-1");
    HttpManager::Instance().PutData("p-1", 2, "n", 1, 3);
    ASSERT_TRUE(Settle());
    ExpectEachReportedAsFailed();
    for (const char* what : {"CreateAccount: ", "RequestPlayerData: ", "PutPlayerData: "})
      EXPECT_TRUE(log_.Contains(eng::LogLevel::Error, std::string(what) + logged)) << what;
  }
}

// Any status outside 2xx is a failed request: no account is taken from it (a redirect or a
// 404 page is no account), the ranking reports the failure, and the upload is kept for later.
TEST_F(HttpManagerTest, StatusOutside2xxIsAFailedRequest) {
  auto& model = GameModel::Instance();
  for (int status : {302, 404, 500}) {
    SCOPED_TRACE(status);
    seen_.clear();
    log_.Clear();
    const std::string body = R"({"status":{"code":)" + std::to_string(status) +
                             R"(,"message":"boom\u001b[2J"},"data":{"id":"p-7","nickname":"Evil","level":1}})";
    for (const char* route : {"POST /api/v1/player", "PUT /api/v1/player", "GET /api/v1/rank/player"})
      server_.Answer_(route, status, body);
    model.TopRanks.assign(1, Data{});
    HttpManager::Instance().CreateAccount();
    HttpManager::Instance().RequestPlayerData("p-1");
    HttpManager::Instance().PutData("p-1", 2, "n", 1, 3);
    ASSERT_TRUE(Settle());
    ExpectEachReportedAsFailed();
    EXPECT_EQ(model.PlayerData.Id, "");
    EXPECT_EQ(model.TopRanks.size(), 1u);
    // The server's message is shown printable.
    for (const char* what : {"CreateAccount", "RequestPlayerData", "PutPlayerData"})
      EXPECT_TRUE(log_.Contains(eng::LogLevel::Warning, std::string(what) + ": the server refused the request (HTTP " +
                                                            std::to_string(status) + "): boom[2J"))
          << what;
    EXPECT_TRUE(log_.Contains(eng::LogLevel::Info, "创建用户失败"));
    EXPECT_EQ(nlohmann::json::parse(store_.GetString("PendingUpload")), (nlohmann::json{{"level", 2}, {"step", 3}}));
  }
}

// An upload the server refuses is not lost: the newest progress is kept and sent again with the
// next upload and at the next start, until the server takes it.
TEST_F(HttpManagerTest, ARefusedUploadIsKeptAndSentAgainLater) {
  auto& model = GameModel::Instance();
  model.PlayerData.Id = "p-1";
  model.PlayerData.NickName = "Ann";
  model.PlayerData.UserIcon = 2;
  server_.Answer_("PUT /api/v1/player", 400, R"({"status":{"code":400,"message":"nickname: too long"}})");
  auto& http = HttpManager::Instance();
  http.PutData("p-1", 8, "Ann", 2, 12);
  ASSERT_TRUE(Settle());
  EXPECT_TRUE(log_.Contains(eng::LogLevel::Warning, "PutPlayerData: the server refused the request (HTTP 400): nickname: too long"));
  EXPECT_EQ(nlohmann::json::parse(store_.GetString("PendingUpload")), (nlohmann::json{{"level", 8}, {"step", 12}}));

  // A replay of an earlier level: the kept level 8 goes again first; both refused, 8 stays kept.
  http.PutData("p-1", 3, "Ann", 2, 5);
  ASSERT_TRUE(Settle());
  ASSERT_EQ(server_.seen().size(), 3u);
  EXPECT_EQ(nlohmann::json::parse(store_.GetString("PendingUpload"))["level"], 8);

  // The next start: the server takes uploads again and gets level 8 with its move count.
  server_.Answer_("PUT /api/v1/player", 200, kLevel);
  server_.Answer_("GET /api/v1/rank/player", 200, kRanks);
  HttpManager::ResetForTests();
  Point(server_.url());
  HttpManager::Instance().UpdateRank();
  ASSERT_TRUE(Settle());
  auto seen = server_.seen();
  ASSERT_EQ(seen.size(), 5u);
  std::vector<std::string> puts;
  for (const auto& r : seen)
    if (r.method == "PUT") puts.push_back(r.body);
  EXPECT_EQ(puts.back(), R"({"level":8,"head":"2","step":12,"nickname":"Ann"})");
  EXPECT_FALSE(store_.HasKey("PendingUpload"));

  // Taken: nothing more is sent again.
  HttpManager::Instance().PutData("p-1", 9, "Ann", 2, 7);
  ASSERT_TRUE(Settle());
  EXPECT_EQ(server_.seen().size(), 6u);
}

// A server answer nested 30,000 deep (under the size cap) is refused by the reader on every
// path, the log line that masks ids included; nothing crashes.
TEST_F(HttpManagerTest, DeeplyNestedAnswersAreRefusedAndLoggedBySize) {
  const std::string deep = std::string(30000, '[') + std::string(30000, ']');
  for (const char* route : {"POST /api/v1/player", "PUT /api/v1/player", "GET /api/v1/rank/player"})
    server_.Answer_(route, 200, deep);
  HttpManager::Instance().CreateAccount();
  HttpManager::Instance().RequestPlayerData("p-1");
  HttpManager::Instance().PutData("p-1", 2, "n", 1, 3);
  ASSERT_TRUE(Settle());
  EXPECT_TRUE(log_.Contains(eng::LogLevel::Info, "Rank Data: (60000 bytes, not JSON)"));
  for (const char* what : {"CreateAccount: ", "RequestPlayerData: ", "PutPlayerData: "})
    EXPECT_TRUE(log_.Contains(eng::LogLevel::Error, std::string(what) + "the server's answer (HTTP 200) is unusable: not JSON (nested 30000 levels deep"))
        << what;
  ExpectEachReportedAsFailed();
  // The masked form of an answer the reader takes.
  EXPECT_EQ(HttpManager::LoggedBody(R"({"data":{"id":"abcdefgh","x":[{"id":"zz"}]}})"),
            R"({"data":{"id":"abcd***","x":[{"id":"***"}]}})");
  // Whole characters are kept, never half of one.
  EXPECT_EQ(HttpManager::LoggedBody("{\"id\":\"a\xC3\xA9\xC3\xA9\xC3\xA9zz\"}"), "{\"id\":\"a\xC3\xA9\xC3\xA9\xC3\xA9***\"}");
}

TEST_F(HttpManagerTest, ARequestOutlivingTheManagerEndsQuietly) {
  server_.Answer_("GET /api/v1/rank/player", 200, kRanks);
  server_.Answer_("POST /api/v1/player", 200, kAccount);
  HttpManager::Instance().RequestPlayerData("p-1");
  // The manager goes while its request is on the wire (the server has it and answers).
  ASSERT_TRUE(Pump([this] { return server_.seen().size() == 1; }));
  HttpManager::ResetForTests();
  // A new manager's request, sent after the first answer, comes back: by then the first
  // answer had every chance to be delivered too.
  Point(server_.url());
  HttpManager::Instance().CreateAccount();
  ASSERT_TRUE(Pump([this] { return !Seen(EventId::CreateAccount).empty(); }));
  EXPECT_TRUE(Seen(EventId::UpdateRankData).empty());
}

TEST(ServerRecordsTest, MembersOfTheWrongTypeAreReportedAndLeftEmpty) {
  std::string error;
  std::vector<std::string> warnings;
  auto r = ParsePlayerRankJson(
      R"({"status":"x","data":{"topRanks":[{"id":7,"nickname":"A","level":"9","rank":1,"extra":true},5],)"
      R"("myRanks":null}})",
      &error, &warnings);
  ASSERT_TRUE(r.has_value()) << error;
  ASSERT_EQ(r->data.topRanks.size(), 1u);
  EXPECT_EQ(r->data.topRanks[0].id, "");
  EXPECT_EQ(r->data.topRanks[0].nickname, "A");
  EXPECT_EQ(r->data.topRanks[0].level, 0);
  EXPECT_EQ(r->data.topRanks[0].rank, 1);
  EXPECT_EQ(warnings, (std::vector<std::string>{"status: expected object", "data.topRanks[0].id: expected string",
                                                "data.topRanks[0].level: expected whole number",
                                                "data.topRanks[1]: expected object"}));
  auto big = ParsePlayerDataJson(R"({"data":{"level":99999999999,"c_time":99999999999}})", &error, &warnings);
  ASSERT_TRUE(big.has_value());
  EXPECT_EQ(big->data.level, 0);
  EXPECT_EQ(big->data.c_time, 99999999999);
  EXPECT_FALSE(ParsePlayerLevelJson("", &error).has_value());
  EXPECT_EQ(error, "empty body");
}

TEST(HttpManagerNames, RandomNameAndAccountBody) {
  std::regex form("Player[0-9]{5,7}");
  for (int i = 0; i < 200; ++i) {
    std::string n = HttpManager::RandomName();
    ASSERT_TRUE(std::regex_match(n, form)) << n;
    int v = std::stoi(n.substr(6));
    ASSERT_GE(v, 10000);
    ASSERT_LE(v, 9999999);
  }
  HttpManager::Data d{"Q\"uote", 3, "US", 5};
  EXPECT_EQ(d.ToJson(), R"({"nickname":"Q\"uote","level":3,"region":"US","head":5})");
}

}  // namespace
}  // namespace prismora::testing

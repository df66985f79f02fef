// The player server through real HTTP on the loopback: the three requests member for member,
// places and ties, best move counts, every refusal, concurrent writes, and a kill -9 during
// writes. One conformance suite, run against each store: SQLite; PostgreSQL; PostgreSQL with
// the rankings in Redis (real engines, started for the test by scripts/serve-cluster).
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <atomic>
#include <mutex>
#include <regex>
#include <set>
#include <thread>

#include "server/level_minimums.h"
#include "server_fixture.h"
#include "services.h"

namespace prismora::server::testing {
namespace {

// PostgreSQL and Redis, started once per test program when a case needs them.
Services& SharedServices() {
  static Services services;
  static bool started = false;
  static std::string error;
  if (!started) {
    started = true;
    if (!services.Start(0, &error)) ADD_FAILURE() << error;
  }
  EXPECT_TRUE(error.empty()) << error;
  return services;
}

// The store the server runs on: "sqlite", "postgres" or "postgres+redis". Each case gets a fresh
// database (and an emptied Redis).
class StoreConformance : public ServerTest, public ::testing::WithParamInterface<std::string> {
 protected:
  std::vector<std::string> StoreArgs() override {
    if (GetParam() == "sqlite") return {};
    Services& s = SharedServices();
    if (::testing::Test::HasFailure()) return {};
    std::vector<std::string> args = {"--store", s.NewDatabase()};
    if (GetParam() == "postgres+redis") {
      EXPECT_EQ(s.RedisCommand({"FLUSHALL"}), "OK");
      args.insert(args.end(), {"--redis", s.Redis()});
    }
    return args;
  }
};

using namespace std::chrono_literals;

int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

void ExpectOkStatus(const Reply& r) {
  ASSERT_EQ(r.status, 200) << r.body.dump();
  ASSERT_TRUE(r.body.is_object());
  EXPECT_EQ(r.body["status"], json({{"code", 0}, {"message", "ok"}}));
}

// The places and names of a row list, "1 Ann" ... for readable comparisons.
std::vector<std::string> Rows(const json& rows) {
  std::vector<std::string> out;
  for (const auto& r : rows) out.push_back(std::to_string(r.value("rank", 0)) + " " + r.value("nickname", ""));
  return out;
}

TEST_P(StoreConformance, AccountAnswerCarriesEveryMemberAndAnUnguessableId) {
  const int64_t before = NowMs();
  Reply r = Post(R"({"nickname":"Player123456","level":4,"region":"US","head":3})");
  ExpectOkStatus(r);
  const json& d = r.body["data"];
  EXPECT_TRUE(std::regex_match(d.value("id", ""), std::regex("[0-9a-f]{32}"))) << d.dump();
  EXPECT_EQ(d["nickname"], "Player123456");
  EXPECT_EQ(d["level"], 4);
  EXPECT_EQ(d["head"], 3);
  EXPECT_GE(d.value("c_time", int64_t{0}), before);
  EXPECT_LE(d.value("c_time", int64_t{0}), NowMs());
  EXPECT_EQ(d["u_time"], d["c_time"]);
  EXPECT_EQ(d["rank"], 1);
  EXPECT_EQ(d["levels"], 3);

  // Ids never repeat; the region may be left out.
  std::set<std::string> ids = {d.value("id", "")};
  for (int i = 0; i < 20; ++i) {
    Reply more = Post(R"({"nickname":"P","level":1,"head":1})");
    ExpectOkStatus(more);
    ids.insert(more.body["data"].value("id", ""));
  }
  EXPECT_EQ(ids.size(), 21u);
}

TEST_P(StoreConformance, RankingOrdersByLevelThenWhoReachedItFirst) {
  // Created in this order; then levels are reached in a different order.
  std::vector<std::string> ids;
  for (int i = 0; i < 14; ++i) ids.push_back(NewPlayer("P" + std::to_string(i), 1));
  // P5 reaches level 9 before P2 does; P7 reaches level 12; P0..P13 others at their levels.
  ASSERT_EQ(Upload(ids[5], 9, 1, 30).status, 200);
  ASSERT_EQ(Upload(ids[2], 9, 1, 30).status, 200);
  ASSERT_EQ(Upload(ids[7], 12, 1, 30).status, 200);
  for (int i : {0, 1, 3, 4, 6, 8, 9, 10, 11, 12, 13}) ASSERT_EQ(Upload(ids[i], 2 + i % 3, 1, 30).status, 200);

  Reply r = Rank(ids[13]);
  ExpectOkStatus(r);
  const json& top = r.body["data"]["topRanks"];
  ASSERT_EQ(top.size(), 11u);
  // Level 4: P11 and P8 (raised in the order 8, 11); level 3: P1, P4, P10, P13 ...
  EXPECT_EQ(Rows(top), (std::vector<std::string>{"1 P7", "2 P5", "3 P2", "4 P8", "5 P11", "6 P1", "7 P4",
                                                  "8 P10", "9 P13", "10 P0", "11 P3"}));
  EXPECT_EQ(top[0]["level"], 12);
  EXPECT_EQ(top[0]["levels"], 11);
  // Other players are named by a public handle, never by their secret id.
  for (const auto& row : top) {
    EXPECT_EQ(row.size(), 8u) << row.dump();
    if (row["nickname"] != "P13") {
      EXPECT_TRUE(std::regex_match(row.value("id", ""), std::regex("u[0-9]+"))) << row.dump();
    } else {
      EXPECT_EQ(row["id"], ids[13]);
    }
  }

  // Seven rows around P13 (place 9): three above, three below.
  EXPECT_EQ(Rows(r.body["data"]["myRanks"]),
            (std::vector<std::string>{"6 P1", "7 P4", "8 P10", "9 P13", "10 P0", "11 P3", "12 P6"}));
  // At the ends the window shifts to keep seven rows.
  EXPECT_EQ(Rows(Rank(ids[7]).body["data"]["myRanks"]),
            (std::vector<std::string>{"1 P7", "2 P5", "3 P2", "4 P8", "5 P11", "6 P1", "7 P4"}));
  EXPECT_EQ(Rows(Rank(ids[12]).body["data"]["myRanks"]),
            (std::vector<std::string>{"8 P10", "9 P13", "10 P0", "11 P3", "12 P6", "13 P9", "14 P12"}));
}

TEST_P(StoreConformance, SmallRankingShowsEveryoneOnce) {
  std::string a = NewPlayer("Ann", 3), b = NewPlayer("Bo", 5);
  Reply r = Rank(a);
  ExpectOkStatus(r);
  EXPECT_EQ(Rows(r.body["data"]["topRanks"]), (std::vector<std::string>{"1 Bo", "2 Ann"}));
  EXPECT_EQ(Rows(r.body["data"]["myRanks"]), (std::vector<std::string>{"1 Bo", "2 Ann"}));
  EXPECT_EQ(r.body["data"]["myRanks"][1]["id"], a);
}

TEST_P(StoreConformance, UploadRaisesLevelOnlyAndKeepsTheBestMoveCount) {
  std::string me = NewPlayer("Me", 1);
  // First win of level 1 uploads level 2: the move count belongs to level 1.
  Reply r = Upload(me, 2, 2, 40, "Mia");
  ExpectOkStatus(r);
  const json& d = r.body["data"];
  EXPECT_EQ(d["id"], me);
  EXPECT_EQ(d["nickname"], "Mia");
  EXPECT_EQ(d["level"], 2);
  EXPECT_EQ(d["head"], 2);
  ASSERT_EQ(d["levelRanks"].size(), 1u);
  EXPECT_EQ(d["levelRanks"][0], json({{"id", me}, {"nickname", "Mia"}, {"level", 2}, {"head", 2},
                                      {"c_time", d["c_time"]}, {"u_time", d["u_time"]}, {"rank", 1},
                                      {"step", 40}}));
  // Wins up to level 5, then a replay of level 1 (uploads 1): level stays 5, a worse count is
  // not kept, a better one is.
  ASSERT_EQ(Upload(me, 3, 2, 10).status, 200);
  ASSERT_EQ(Upload(me, 4, 2, 10).status, 200);
  ASSERT_EQ(Upload(me, 5, 2, 10).status, 200);
  r = Upload(me, 1, 2, 55);
  ExpectOkStatus(r);
  EXPECT_EQ(r.body["data"]["level"], 5);
  EXPECT_EQ(r.body["data"]["levelRanks"][0]["step"], 40);
  r = Upload(me, 1, 2, 25);
  EXPECT_EQ(r.body["data"]["levelRanks"][0]["step"], 25);
  // A profile change (step -1) renames and changes the avatar, wins nothing, lowers nothing.
  r = Upload(me, 3, 7, -1, "Mira");
  ExpectOkStatus(r);
  EXPECT_EQ(r.body["data"]["level"], 5);
  EXPECT_EQ(r.body["data"]["nickname"], "Mira");
  EXPECT_EQ(r.body["data"]["head"], 7);
  EXPECT_TRUE(r.body["data"]["levelRanks"].empty());
  // The ranking shows the change; no nickname member keeps the name.
  ASSERT_EQ(Upload(me, 5, 4, -1).status, 200);
  json mine = Rank(me).body["data"]["myRanks"][0];
  EXPECT_EQ(mine["nickname"], "Mira");
  EXPECT_EQ(mine["head"], 4);
  EXPECT_EQ(mine["level"], 5);
}

TEST_P(StoreConformance, MoveCountsBelowTheLevelsMinimumAreRefusedAndChangeNothing) {
  LevelMinimums mins;
  std::string error;
  ASSERT_TRUE(mins.Load(std::string(PRISMORA_SOURCE_DIR) + "/assets/tables", &error)) << error;
  const int32_t min40 = mins.For(40), min41 = mins.For(41);
  ASSERT_GT(min40, 1);
  const std::string me = NewPlayer("Honest", 40);
  // A first win of level 40 uploads level 41: the count is checked against level 40, and a
  // refused upload neither raises the level nor renames.
  Reply r = Upload(me, 41, 1, min40 - 1, "Cheat");
  EXPECT_EQ(r.status, 400) << r.body.dump();
  EXPECT_EQ(r.body["status"]["message"], "step: " + std::to_string(min40 - 1) +
                                             " is fewer moves than level 40 can be won in (" + std::to_string(min40) + ")");
  json mine = Rank(me).body["data"]["myRanks"][0];
  EXPECT_EQ(mine["level"], 40);
  EXPECT_EQ(mine["nickname"], "Honest");
  r = Upload(me, 41, 1, min40);
  ASSERT_EQ(r.status, 200) << r.body.dump();
  EXPECT_EQ(r.body["data"]["level"], 41);
  EXPECT_EQ(r.body["data"]["levelRanks"][0]["step"], min40);
  // Now at 41, uploading 41 is a replay of level 41: its own minimum holds.
  if (min41 > 1) {
    EXPECT_EQ(Upload(me, 41, 1, min41 - 1).status, 400);
  }
  r = Upload(me, 41, 1, min41);
  ASSERT_EQ(r.status, 200) << r.body.dump();
  EXPECT_EQ(r.body["data"]["levelRanks"][0]["step"], min41);
  // An unknown player is still unknown, whatever the count.
  EXPECT_EQ(Upload(std::string(32, 'a'), 41, 1, 1).status, 404);
}

TEST_P(StoreConformance, LevelRankingByFewestMovesTiesFirstComeOwnRowAlwaysThere) {
  // Seven players win level 3 (upload 4) with these move counts, in this order.
  std::vector<std::pair<std::string, int>> wins = {{"A", 30}, {"B", 20}, {"C", 30}, {"D", 25},
                                                   {"E", 20}, {"F", 40}, {"G", 50}};
  std::map<std::string, std::string> id;
  for (auto& [name, step] : wins) {
    id[name] = NewPlayer(name, 3);
    ASSERT_EQ(Upload(id[name], 4, 1, step).status, 200);
  }
  // G is seventh: the first four and G's own row at its place.
  Reply r = Upload(id["G"], 3, 1, 60);  // a worse replay of level 3 keeps 50
  ExpectOkStatus(r);
  const json& rows = r.body["data"]["levelRanks"];
  EXPECT_EQ(Rows(rows), (std::vector<std::string>{"1 B", "2 E", "3 D", "4 A", "7 G"}));
  EXPECT_EQ(rows[4]["step"], 50);
  EXPECT_EQ(rows[4]["id"], id["G"]);
  EXPECT_TRUE(std::regex_match(rows[0].value("id", ""), std::regex("u[0-9]+")));
  // C improves to 20 after B and E: third among the twenties.
  r = Upload(id["C"], 3, 1, 20);
  EXPECT_EQ(Rows(r.body["data"]["levelRanks"]), (std::vector<std::string>{"1 B", "2 E", "3 C", "4 D", "5 A"}));
  // A level nobody else has won: only the own row.
  r = Upload(id["A"], 5, 1, 12);
  EXPECT_EQ(Rows(r.body["data"]["levelRanks"]), (std::vector<std::string>{"1 A"}));
}

struct Refusal {
  const char* what;
  const char* method;
  const char* path;
  bool withPlayer;  // send the valid player's id as X-Player
  std::string body;
  int status;
  const char* message;  // start of status.message
};

TEST_P(StoreConformance, RefusalsAreJsonAnswersNamingTheProblemAndChangeNothing) {
  const std::string me = NewPlayer("Keep", 3, 2);
  const std::string big(4097, ' ');
  const std::vector<Refusal> cases = {
      {"body over 4 KiB", "POST", "/api/v1/player", false, "{\"nickname\":\"x\",\"level\":1,\"head\":1}" + big, 413,
       "body: larger than 4096"},
      {"upload over 4 KiB", "PUT", "/api/v1/player", true, big + "{}", 413, "body: larger than 4096"},
      {"not JSON", "POST", "/api/v1/player", false, "nickname=x", 400, "body: not valid JSON"},
      {"empty body", "POST", "/api/v1/player", false, "", 400, "body: empty"},
      {"not an object", "PUT", "/api/v1/player", true, "[1,2]", 400, "body: expected a JSON object"},
      {"invalid UTF-8", "POST", "/api/v1/player", false, "{\"nickname\":\"\xC3\x28\",\"level\":1,\"head\":1}", 400,
       "body: not valid JSON"},
      {"nickname missing", "POST", "/api/v1/player", false, R"({"level":1,"head":1})", 400, "nickname: missing"},
      {"nickname number", "POST", "/api/v1/player", false, R"({"nickname":5,"level":1,"head":1})", 400,
       "nickname: expected a string"},
      {"nickname 25 chars", "PUT", "/api/v1/player", true,
       R"({"level":3,"head":"2","step":-1,"nickname":"abcdefghijklmnopqrstuvwxy"})", 400,
       "nickname: at most 24 characters"},
      {"nickname control", "PUT", "/api/v1/player", true,
       R"({"level":3,"head":"2","step":-1,"nickname":"a\u0007b"})", 400, "nickname: control characters"},
      {"nickname C1 control", "PUT", "/api/v1/player", true,
       R"({"level":3,"head":"2","step":-1,"nickname":"a\u0085b"})", 400, "nickname: control characters"},
      {"nickname NUL", "PUT", "/api/v1/player", true, R"({"level":3,"head":"2","step":-1,"nickname":"a\u0000"})",
       400, "nickname: control characters"},
      {"nickname empty", "PUT", "/api/v1/player", true, R"({"level":3,"head":"2","step":-1,"nickname":""})", 400,
       "nickname: must not be empty"},
      {"level 0", "POST", "/api/v1/player", false, R"({"nickname":"x","level":0,"head":1})", 400,
       "level: expected a whole number from 1 to 100000"},
      {"level too high", "PUT", "/api/v1/player", true, R"({"level":100001,"head":"2","step":5})", 400, "level:"},
      {"level huge", "PUT", "/api/v1/player", true, R"({"level":18446744073709551615,"head":"2","step":5})", 400,
       "level:"},
      {"level fraction", "PUT", "/api/v1/player", true, R"({"level":3.5,"head":"2","step":5})", 400, "level:"},
      {"level text", "PUT", "/api/v1/player", true, R"({"level":"3","head":"2","step":5})", 400, "level:"},
      {"level missing", "PUT", "/api/v1/player", true, R"({"head":"2","step":5})", 400, "level: missing"},
      {"head 0", "PUT", "/api/v1/player", true, R"({"level":3,"head":"0","step":5})", 400,
       "head: expected an avatar number from 1 to 8"},
      {"head 9", "POST", "/api/v1/player", false, R"({"nickname":"x","level":1,"head":9})", 400, "head:"},
      {"head text", "PUT", "/api/v1/player", true, R"({"level":3,"head":"two","step":5})", 400, "head:"},
      {"head negative text", "PUT", "/api/v1/player", true, R"({"level":3,"head":"-1","step":5})", 400, "head:"},
      {"step 0", "PUT", "/api/v1/player", true, R"({"level":3,"head":"2","step":0})", 400,
       "step: expected -1 or a move count"},
      {"step -2", "PUT", "/api/v1/player", true, R"({"level":3,"head":"2","step":-2})", 400, "step:"},
      {"step missing", "PUT", "/api/v1/player", true, R"({"level":3,"head":"2"})", 400, "step: missing"},
      {"region control", "POST", "/api/v1/player", false, R"({"nickname":"x","level":1,"head":1,"region":"U\nS"})",
       400, "region: control characters"},
      {"upload without X-Player", "PUT", "/api/v1/player", false, R"({"level":3,"head":"2","step":5})", 400,
       "X-Player: missing"},
      {"ranking without X-Player", "GET", "/api/v1/rank/player", false, "", 400, "X-Player: missing"},
      {"unknown address", "GET", "/api/v1/rank/week", true, "", 404, "no such address"},
      {"wrong method", "DELETE", "/api/v1/player", true, "", 404, "no such address"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto cli = server_.Client();
    httplib::Headers h;
    if (c.withPlayer) h.emplace("X-Player", me);
    std::string m = c.method;
    httplib::Result res = m == "POST" ? cli.Post(c.path, h, c.body, "application/json")
                          : m == "PUT" ? cli.Put(c.path, h, c.body, "application/json")
                          : m == "GET" ? cli.Get(c.path, h)
                                       : cli.Delete(c.path, h);
    Reply r = ToReply(res);
    EXPECT_EQ(r.status, c.status) << r.body.dump();
    ASSERT_TRUE(r.body.is_object()) << (res ? res->body : "no answer");
    EXPECT_EQ(r.body["status"]["code"], c.status);
    EXPECT_EQ(r.body["status"].value("message", "").rfind(c.message, 0), 0u) << r.body.dump();
    EXPECT_FALSE(r.body.contains("data"));
  }
  // Unknown players: a well-formed id nobody has, and one of another shape.
  for (const std::string& who : {std::string(32, 'a'), std::string("'; DROP TABLE players; --")}) {
    Reply r = Rank(who);
    EXPECT_EQ(r.status, 404);
    EXPECT_EQ(r.body["status"]["message"], "X-Player: no such player");
    EXPECT_EQ(Upload(who, 9, 1, 5).status, 404);
  }
  // X-Player given twice names no single player.
  {
    auto cli = server_.Client();
    Reply r = ToReply(cli.Get("/api/v1/rank/player", {{"X-Player", me}, {"X-Player", std::string(32, 'b')}}));
    EXPECT_EQ(r.status, 400);
  }
  // Nothing of the refused writes arrived; 24 characters of any script are fine.
  json mine = Rank(me).body["data"]["myRanks"][0];
  EXPECT_EQ(mine["nickname"], "Keep");
  EXPECT_EQ(mine["level"], 3);
  EXPECT_EQ(mine["head"], 2);
  const std::string name24 = "ÄÖÜäöüßéèêëç漢字かなカナ한국😀🎲 a";  // 24 characters
  Reply ok = Upload(me, 3, 2, -1, name24);
  ExpectOkStatus(ok);
  EXPECT_EQ(ok.body["data"]["nickname"], name24);
}

TEST_P(StoreConformance, ConcurrentWritesOfOnePlayerKeepTheHighestLevelAndTheCounts) {
  const std::string me = NewPlayer("Busy", 1);
  const std::string other = NewPlayer("Other", 50);
  std::vector<std::thread> threads;
  std::atomic<int> failures{0};
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&, t] {
      auto cli = server_.Client();
      for (int i = 0; i < 10; ++i) {
        int level = 2 + t * 10 + i;  // every thread climbs its own range; the highest is 81
        // Move counts far above any level's minimum: this is about the writes, not the counts.
        json body = {{"level", level}, {"head", "1"}, {"step", 500 + i}, {"nickname", "T" + std::to_string(t)}};
        auto res = cli.Put("/api/v1/player", {{"X-Player", me}}, body.dump(), "application/json");
        if (!res || res->status != 200) ++failures;
      }
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(failures.load(), 0);
  Reply r = Rank(other);
  ExpectOkStatus(r);
  EXPECT_EQ(r.body["data"]["topRanks"][0]["level"], 81);
  // Exactly two players are counted, whatever order the writes came in.
  EXPECT_EQ(r.body["data"]["myRanks"].size(), 2u);
  EXPECT_EQ(r.body["data"]["myRanks"][1]["rank"], 2);
}

TEST_P(StoreConformance, KillNineDuringWritesLosesNothingThatWasAnswered) {
  struct Answered {
    std::string id, nickname;
    int level = 0;
  };
  std::mutex mu;
  std::vector<Answered> answered;
  std::atomic<bool> stop{false};
  std::vector<std::thread> writers;
  for (int t = 0; t < 6; ++t) {
    writers.emplace_back([&, t] {
      auto cli = server_.Client();
      for (int i = 0; !stop; ++i) {
        std::string name = "W" + std::to_string(t) + "-" + std::to_string(i);
        json body = {{"nickname", name}, {"level", 1}, {"region", "US"}, {"head", 1}};
        auto res = cli.Post("/api/v1/player", body.dump(), "application/json");
        if (!res || res->status != 200) return;  // the server is gone
        std::string id = json::parse(res->body)["data"]["id"];
        {
          std::lock_guard<std::mutex> lock(mu);
          answered.push_back({id, name, 1});
        }
        for (int level = 2; level <= 4 && !stop; ++level) {
          json up = {{"level", level}, {"head", "2"}, {"step", 10}, {"nickname", name + "+"}};
          auto put = cli.Put("/api/v1/player", {{"X-Player", id}}, up.dump(), "application/json");
          if (!put || put->status != 200) return;
          std::lock_guard<std::mutex> lock(mu);
          for (auto& a : answered)
            if (a.id == id) a = {id, name + "+", level};
        }
      }
    });
  }
  // Kill while the writers are busy, once more than five accounts were answered.
  const auto give_up = std::chrono::steady_clock::now() + 30s;
  for (;;) {
    {
      std::lock_guard<std::mutex> lock(mu);
      if (answered.size() > 5) break;
    }
    if (std::chrono::steady_clock::now() > give_up) break;
    std::this_thread::sleep_for(5ms);
  }
  server_.Kill9();
  stop = true;
  for (auto& w : writers) w.join();
  ASSERT_GT(answered.size(), 5u);

  ASSERT_TRUE(StartServer());
  for (const auto& a : answered) {
    Reply r = Rank(a.id);
    ASSERT_EQ(r.status, 200) << "answered account " << a.nickname << " is missing";
    const json& mine = r.body["data"]["myRanks"];
    bool seen = false;
    for (const auto& row : mine) {
      if (row["id"] != a.id) continue;
      seen = true;
      // An answered upload is there; one sent after it may have been stored without an answer.
      EXPECT_GE(row.value("level", 0), a.level) << a.nickname;
      if (row.value("level", 0) == a.level) {
        EXPECT_EQ(row["nickname"], a.nickname);
      }
    }
    EXPECT_TRUE(seen) << a.nickname;
  }
}

INSTANTIATE_TEST_SUITE_P(Stores, StoreConformance, ::testing::Values("sqlite", "postgres", "postgres+redis"),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                           return info.param == "sqlite" ? std::string("Sqlite")
                                  : info.param == "postgres" ? std::string("Postgres")
                                                             : std::string("PostgresRedis");
                         });

TEST(ServerCommandLine, BadFlagsAndBadDatabaseAreReportedWithTheirExitCode) {
  auto dir = std::filesystem::temp_directory_path() / ("prismora-server-cli-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  auto notDb = (dir / "not.db").string();
  {
    std::FILE* f = std::fopen(notDb.c_str(), "wb");
    std::fputs("this is not a database, just text long enough to be read as a header........", f);
    std::fclose(f);
  }
  struct Case {
    std::vector<std::string> args;
    int exitCode;
    const char* err;
  } cases[] = {
      {{"--frobnicate"}, 2, "unknown option --frobnicate"},
      {{"--port", "70000"}, 2, "--port expects a number from 0 to 65535"},
      {{"--port"}, 2, "--port needs a value"},
      {{"--threads", "x"}, 2, "--threads expects a number"},
      {{"--db", notDb, "--port", "0"}, 1, "not.db"},
      {{"--bind", "256.1.1.1", "--db", (dir / "ok.db").string()}, 1, "cannot listen"},
      {{"--store", "mysql://db"}, 2, "--store expects sqlite or a PostgreSQL connection string"},
      {{"--redis", "127.0.0.1:6379"}, 2, "--redis needs a PostgreSQL store"},
      {{"--pool", "0"}, 2, "--pool expects a number from 1 to 1000"},
      // Nothing listens on port 1; the password never reaches the log.
      {{"--store", "postgres://prismora:s3cretpw@127.0.0.1:1/db"}, 1, "PostgreSQL: "},
      {{"--store", "host=127.0.0.1 port=1 password=s3cretpw dbname=db"}, 1, "PostgreSQL: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[0]);
    RunResult r = RunServer(c.args, dir);
    EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
    EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("s3cretpw"), std::string::npos) << r.err;
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace prismora::server::testing

namespace prismora::server::testing {
namespace {

// A burst of new connections (a proxy opening its pool, many players at once) is accepted at
// once: the listen queue is long enough that the kernel drops none of them (a dropped one waits
// a second for its retry).
TEST(ServerConnections, ABurstOfNewConnectionsIsAcceptedWithoutDrops) {
  auto dir = std::filesystem::temp_directory_path() / ("prismora-server-burst-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  ServerProcess server;
  ASSERT_TRUE(server.Start((dir / "server.db").string()));
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(server.port()));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  std::vector<pollfd> socks;
  for (int i = 0; i < 300; ++i) {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    ASSERT_GE(fd, 0);
    connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socks.push_back({fd, POLLOUT, 0});
  }
  // Connected means the handshake completed; a dropped SYN is retried only after a second.
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(700);
  size_t connected = 0;
  while (connected < socks.size() && std::chrono::steady_clock::now() < end) {
    poll(socks.data(), socks.size(), 50);
    connected = 0;
    for (auto& p : socks) {
      int err = 0;
      socklen_t len = sizeof err;
      if ((p.revents & POLLOUT) && getsockopt(p.fd, SOL_SOCKET, SO_ERROR, &err, &len) == 0 && err == 0) {
        ++connected;
        p.events = 0;
      } else if (p.events == 0) {
        ++connected;
      }
    }
  }
  for (auto& p : socks) close(p.fd);
  EXPECT_EQ(connected, socks.size());
  server.Stop();
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace prismora::server::testing

// The player service on real engines (PostgreSQL, Redis, nginx, several servers, started by
// scripts/serve-cluster): the three stores give identical answers to one script, and the
// service survives a server killed under load, Redis killed and restarted empty, and
// PostgreSQL stopped as a crash would and started again.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <atomic>
#include <map>
#include <mutex>
#include <random>
#include <set>
#include <thread>

#include "server_fixture.h"
#include "services.h"

namespace prismora::server::testing {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

httplib::Client ClientOn(int port) {
  httplib::Client c("127.0.0.1", port);
  c.set_connection_timeout(5);
  c.set_read_timeout(15);
  c.set_keep_alive(true);
  c.set_tcp_nodelay(true);  // headers and body leave together, as curl sends them
  return c;
}

Reply Send(httplib::Client& c, const std::string& method, const std::string& player, const std::string& body) {
  httplib::Headers h;
  if (!player.empty()) h.emplace("X-Player", player);
  if (method == "POST") return ToReply(c.Post("/api/v1/player", h, body, "application/json"));
  if (method == "PUT") return ToReply(c.Put("/api/v1/player", h, body, "application/json"));
  return ToReply(c.Get("/api/v1/rank/player", h));
}

std::string CreateBody(const std::string& name, int level) {
  return json({{"nickname", name}, {"level", level}, {"region", "US"}, {"head", 1}}).dump();
}
std::string UploadBody(int level, int step, int head = 1) {
  return json({{"level", level}, {"head", std::to_string(head)}, {"step", step}}).dump();
}

// Waits for a condition, at most `limit`.
template <typename F>
bool WaitFor(F done, std::chrono::milliseconds limit = 20000ms) {
  const auto end = Clock::now() + limit;
  while (!done()) {
    if (Clock::now() > end) return false;
    std::this_thread::sleep_for(50ms);
  }
  return true;
}

bool RedisComplete(const Services& s) {
  return s.RedisCommand({"EXISTS", "prismora:complete"}) == "1" &&
         s.RedisCommand({"EXISTS", "prismora:rebuilding"}) == "0";
}

// An answer with what differs between stores by design taken out: times, and the secret ids
// (the requester's own id becomes "me"; other players' public handles stay).
json Normalised(const Reply& r, const std::string& me) {
  json j = r.body;
  std::function<void(json&)> walk = [&](json& v) {
    if (v.is_object()) {
      v.erase("c_time");
      v.erase("u_time");
      if (v.contains("id") && v["id"].is_string() && v["id"] == me) v["id"] = "me";
      for (auto& [k, x] : v.items()) walk(x);
    } else if (v.is_array()) {
      for (auto& x : v) walk(x);
    }
  };
  walk(j);
  return json{{"http", r.status}, {"body", j}};
}

TEST(Stores, OneScriptGetsIdenticalAnswersFromEveryStore) {
  Services services;
  std::string error;
  ASSERT_TRUE(services.Start(0, &error)) << error;
  auto dir = std::filesystem::temp_directory_path() / ("prismora-stores-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  ASSERT_EQ(services.RedisCommand({"FLUSHALL"}), "OK");
  ServerProcess sqlite, pg, pgRedis;
  ASSERT_TRUE(sqlite.Start((dir / "server.db").string()));
  ASSERT_TRUE(pg.Start("", {"--store", services.NewDatabase()}));
  ASSERT_TRUE(pgRedis.Start("", {"--store", services.NewDatabase(), "--redis", services.Redis()}));
  ASSERT_TRUE(WaitFor([&] { return RedisComplete(services); })) << "the Redis rankings were not built";
  std::vector<ServerProcess*> stores = {&sqlite, &pg, &pgRedis};
  std::vector<httplib::Client> clients;
  for (auto* s : stores) clients.push_back(ClientOn(s->port()));

  // Every store gets the same request; the answers must be the same, member for member.
  std::vector<std::vector<std::string>> ids(stores.size());  // each store's ids, by creation
  int compared = 0;
  auto each = [&](const std::string& method, int who, const std::string& body) {
    std::vector<json> answers;
    for (size_t i = 0; i < stores.size(); ++i) {
      const std::string player = who >= 0 ? ids[i][static_cast<size_t>(who)] : who == -2 ? std::string(32, 'c') : "";
      Reply r = Send(clients[i], method, player, body);
      if (method == "POST" && r.status == 200) ids[i].push_back(r.body["data"].value("id", ""));
      answers.push_back(Normalised(r, method == "POST" && r.status == 200 ? ids[i].back() : player));
    }
    ++compared;
    EXPECT_EQ(answers[0], answers[1]) << method << " " << body << " (sqlite, postgres)";
    EXPECT_EQ(answers[0], answers[2]) << method << " " << body << " (sqlite, postgres + redis)";
  };

  std::mt19937 rng(7);
  const int players = 24;
  for (int p = 0; p < players; ++p) each("POST", -1, CreateBody("P" + std::to_string(p), 1 + static_cast<int>(rng() % 4)));
  std::vector<int> level(players, 1);
  for (int round = 0; round < 6; ++round) {
    for (int p = 0; p < players; ++p) {
      const int dice = static_cast<int>(rng() % 10);
      if (dice < 5) {
        level[p] = std::max(level[p], 1 + static_cast<int>(rng() % 4)) + 1;  // a first win
        each("PUT", p, UploadBody(level[p], 10 + static_cast<int>(rng() % 4)));  // ties on purpose
      } else if (dice < 8) {
        each("PUT", p, UploadBody(1 + static_cast<int>(rng() % 3), 9 + static_cast<int>(rng() % 5)));  // a replay
      } else {
        each("PUT", p, json({{"level", 1}, {"head", "3"}, {"step", -1}, {"nickname", "N" + std::to_string(p)}}).dump());
      }
      if (p % 3 == 0) each("GET", p, "");
    }
  }
  for (int p = 0; p < players; ++p) each("GET", p, "");
  // Refusals answer the same too.
  each("GET", -2, "");
  each("PUT", -2, UploadBody(3, 5));
  each("PUT", 0, R"({"level":0,"head":"1","step":5})");
  each("POST", -1, R"({"nickname":"","level":1,"head":1})");
  EXPECT_GT(compared, 150);

  // The Redis store did answer from its sorted sets: every player is in the global set, and a
  // score moved in Redis alone moves that player in its answers.
  EXPECT_EQ(services.RedisCommand({"ZCARD", "prismora:rank"}), std::to_string(players));
  const std::string last = services.RedisCommand({"ZRANGE", "prismora:rank", "-1", "-1"});
  ASSERT_EQ(services.RedisCommand({"ZADD", "prismora:rank", "1", last}), "0");
  Reply r = Send(clients[2], "GET", ids[2][0], "");
  EXPECT_EQ(r.body["data"]["topRanks"][0]["id"], "u" + last) << r.body.dump();
  std::filesystem::remove_all(dir);
}

// PostgreSQL, Redis, three servers and nginx.
class ClusterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(services_.Start(3, &error)) << error;
    port_ = services_.NginxPort();
    ASSERT_GT(port_, 0);
    ASSERT_TRUE(WaitFor([&] { return RedisComplete(services_); }));
    auto c = ClientOn(port_);
    for (int p = 0; p < 40; ++p) {
      Reply r = Send(c, "POST", "", CreateBody("C" + std::to_string(p), 1 + p % 5));
      ASSERT_EQ(r.status, 200) << r.body.dump();
      players_.push_back({r.body["data"].value("id", ""), 1 + p % 5});
    }
  }

  struct Player {
    std::string id;
    int acked = 1;  // the highest level an answered upload stored
  };

  // Clients through nginx: each owns a slice of the players, uploads a first win for one, then
  // asks for the ranking of one, until stopped. Answers other than 200 are collected by status;
  // a request slower than 8 s counts as a hang.
  struct Load {
    std::atomic<bool> stop{false};
    std::mutex mu;
    std::map<int, int> statuses;
    std::vector<std::string> problems;
    std::vector<std::thread> threads;
  };
  void StartLoad(Load& load, int clients = 6) {
    for (int t = 0; t < clients; ++t) {
      load.threads.emplace_back([this, &load, t, clients] {
        auto c = ClientOn(port_);
        for (size_t i = static_cast<size_t>(t); !load.stop; i += static_cast<size_t>(clients)) {
          Player& p = players_[i % players_.size()];
          const int next = p.acked + 1;
          auto t0 = Clock::now();
          Reply up = Send(c, "PUT", p.id, UploadBody(next, 20));
          Note(load, up, t0, "upload");
          if (up.status == 200) {
            std::lock_guard<std::mutex> lock(mutex_);
            p.acked = std::max(p.acked, next);
          }
          t0 = Clock::now();
          Reply rank = Send(c, "GET", p.id, "");
          Note(load, rank, t0, "ranking");
          if (rank.status == 200) CheckOwnRow(load, rank, p);
        }
      });
    }
  }
  void StopLoad(Load& load) {
    load.stop = true;
    for (auto& t : load.threads) t.join();
    load.threads.clear();
  }
  void Note(Load& load, const Reply& r, Clock::time_point t0, const char* what) {
    std::lock_guard<std::mutex> lock(load.mu);
    ++load.statuses[r.status];
    if (Clock::now() - t0 > 8s) load.problems.push_back(std::string(what) + ": no answer for 8 s");
    if (r.status != 200 && r.status != 503)
      load.problems.push_back(std::string(what) + ": HTTP " + std::to_string(r.status) + " " + r.body.dump());
    if (r.status == 503 && !(r.body.is_object() && r.body["status"]["code"] == 503))
      load.problems.push_back(std::string(what) + ": 503 without the JSON status: " + r.body.dump());
  }
  // A ranking answer is consistent: places in order, the player's own row among its 7 with at
  // least the level its answered uploads stored.
  void CheckOwnRow(Load& load, const Reply& r, const Player& p) {
    int acked = 0;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      acked = p.acked;
    }
    const json& mine = r.body["data"]["myRanks"];
    bool seen = false;
    int64_t previous = 0;
    std::string problem;
    for (const auto& row : mine) {
      const int64_t place = row.value("rank", int64_t{0});
      if (previous && place != previous + 1) problem = "places out of order: " + mine.dump();
      previous = place;
      if (row["id"] == p.id) {
        seen = true;
        if (row.value("level", 0) + 1 < acked)  // an upload may be answered while this was read
          problem = "own level " + std::to_string(row.value("level", 0)) + " below " + std::to_string(acked);
      }
    }
    if (!seen) problem = "own row missing: " + mine.dump();
    if (!problem.empty()) {
      std::lock_guard<std::mutex> lock(load.mu);
      load.problems.push_back(problem);
    }
  }
  // Every answered upload is stored: asked of the service (through nginx) after the fault.
  void ExpectAcknowledgedWritesPresent() {
    auto c = ClientOn(port_);
    for (const auto& p : players_) {
      Reply r;
      ASSERT_TRUE(WaitFor([&] {
        r = Send(c, "GET", p.id, "");
        return r.status == 200;
      })) << r.body.dump();
      bool found = false;
      for (const auto& row : r.body["data"]["myRanks"])
        if (row["id"] == p.id) {
          found = true;
          EXPECT_GE(row.value("level", 0), p.acked) << p.id;
        }
      EXPECT_TRUE(found);
    }
  }
  // Every player's ranking as the service answers it, and as PostgreSQL alone does (a server
  // of its own without Redis): identical.
  void ExpectPlacesAgreeWithPostgres() {
    ServerProcess plain;
    ASSERT_TRUE(plain.Start("", {"--store", services_.Store()}));
    auto viaRedis = ClientOn(port_);
    auto viaPg = ClientOn(plain.port());
    for (const auto& p : players_) {
      Reply a = Send(viaRedis, "GET", p.id, ""), b = Send(viaPg, "GET", p.id, "");
      EXPECT_EQ(a.status, 200);
      EXPECT_EQ(a.body, b.body) << p.id;
    }
  }
  std::string ServerLogs() {
    std::string all;
    for (const auto& f : std::filesystem::directory_iterator(services_.Value("SERVER_LOGS"))) {
      if (f.path().extension() != ".log") continue;
      std::ifstream in(f.path());
      all += std::string(std::istreambuf_iterator<char>(in), {});
    }
    return all;
  }

  Services services_;
  int port_ = 0;
  std::mutex mutex_;
  std::vector<Player> players_;
};

TEST_F(ClusterTest, KillNineOfOneServerUnderLoadLosesNothingAndNginxRoutesAround) {
  Load load;
  StartLoad(load);
  ASSERT_TRUE(WaitFor([&] {
    std::lock_guard<std::mutex> lock(load.mu);
    return load.statuses[200] > 200;
  }));
  const std::vector<int> pids = services_.Ints("SERVER_PIDS");
  ASSERT_EQ(pids.size(), 3u);
  kill(pids[0], SIGKILL);
  // The load goes on on the two others.
  int before = 0;
  {
    std::lock_guard<std::mutex> lock(load.mu);
    before = load.statuses[200];
  }
  ASSERT_TRUE(WaitFor([&] {
    std::lock_guard<std::mutex> lock(load.mu);
    return load.statuses[200] > before + 300;
  }));
  StopLoad(load);
  // Requests the dead server held were retried on another one: nobody saw a failure.
  EXPECT_TRUE(load.problems.empty()) << load.problems.front();
  EXPECT_EQ(load.statuses.size(), 1u) << "only 200 answers expected; 503s: " << load.statuses[503];
  ExpectAcknowledgedWritesPresent();
}

TEST_F(ClusterTest, RedisKilledAndRestartedEmptyIsRebuiltAndAnswersStayCorrect) {
  Load load;
  StartLoad(load);
  ASSERT_TRUE(WaitFor([&] {
    std::lock_guard<std::mutex> lock(load.mu);
    return load.statuses[200] > 200;
  }));
  services_.KillRedis();
  std::this_thread::sleep_for(300ms);  // requests meet no Redis at all for a while
  ASSERT_TRUE(services_.StartRedis());
  int before = 0;
  {
    std::lock_guard<std::mutex> lock(load.mu);
    before = load.statuses[200];
  }
  ASSERT_TRUE(WaitFor([&] {
    std::lock_guard<std::mutex> lock(load.mu);
    return load.statuses[200] > before + 300;
  }));
  StopLoad(load);
  EXPECT_TRUE(load.problems.empty()) << load.problems.front();
  EXPECT_EQ(load.statuses.size(), 1u) << "only 200 answers expected";
  // The sets are rebuilt (and said so in the log) and hold everyone.
  ASSERT_TRUE(WaitFor([&] { return RedisComplete(services_); })) << "Redis was not rebuilt";
  EXPECT_EQ(services_.RedisCommand({"ZCARD", "prismora:rank"}), std::to_string(players_.size()));
  EXPECT_NE(ServerLogs().find("rankings rebuilt in Redis from PostgreSQL: 40 players"), std::string::npos)
      << ServerLogs();
  ExpectPlacesAgreeWithPostgres();
  ExpectAcknowledgedWritesPresent();
}

TEST_F(ClusterTest, PostgresStoppedImmediatelyAndRestartedServersReconnectAnswering503Meanwhile) {
  Load load;
  StartLoad(load);
  ASSERT_TRUE(WaitFor([&] {
    std::lock_guard<std::mutex> lock(load.mu);
    return load.statuses[200] > 200;
  }));
  ASSERT_TRUE(services_.PgCtl("-m immediate stop"));
  // While it is down every request is answered at once with a 503 JSON answer.
  ASSERT_TRUE(WaitFor([&] {
    std::lock_guard<std::mutex> lock(load.mu);
    return load.statuses[503] > 20;
  }));
  ASSERT_TRUE(services_.PgCtl("start"));
  int before = 0;
  {
    std::lock_guard<std::mutex> lock(load.mu);
    before = load.statuses[200];
  }
  // The same servers answer again, without a restart.
  ASSERT_TRUE(WaitFor([&] {
    std::lock_guard<std::mutex> lock(load.mu);
    return load.statuses[200] > before + 300;
  })) << "the servers did not reconnect";
  StopLoad(load);
  EXPECT_TRUE(load.problems.empty()) << load.problems.front();
  EXPECT_GT(load.statuses[503], 20);
  ExpectAcknowledgedWritesPresent();
  ExpectPlacesAgreeWithPostgres();
}

// The edge: nginx refuses what the servers never need to see, in the servers' JSON form, and
// limits each address.
TEST(ClusterEdge, NginxLimitsBodiesHeadersSlowClientsAccountsAndConnections) {
  Services services;
  std::string error;
  ASSERT_TRUE(services.Start(1, &error, {"--create-rate", "1", "--conn-limit", "4"})) << error;
  const int port = services.NginxPort();
  auto c = ClientOn(port);
  Reply big = Send(c, "POST", "", CreateBody("x", 1) + std::string(5000, ' '));
  EXPECT_EQ(big.status, 413);
  EXPECT_EQ(big.body["status"]["code"], 413);
  httplib::Headers many;
  for (int i = 0; i < 40; ++i) many.emplace("X-Filler-" + std::to_string(i), std::string(1000, 'a'));
  Reply headers = ToReply(c.Get("/api/v1/rank/player", many));
  EXPECT_EQ(headers.status, 400);
  EXPECT_EQ(headers.body["status"]["code"], 400);
  Reply unknown = ToReply(c.Get("/elsewhere"));
  EXPECT_EQ(unknown.status, 404);
  EXPECT_EQ(unknown.body["status"]["message"], "no such address");

  // Account creation: a burst of 20, then one a second per address (429 with Retry-After).
  std::map<int, int> created;
  std::string id;
  for (int i = 0; i < 30; ++i) {
    auto res = c.Post("/api/v1/player", CreateBody("A" + std::to_string(i), 1), "application/json");
    ASSERT_TRUE(res);
    ++created[res->status];
    if (res->status == 429) {
      EXPECT_EQ(res->get_header_value("Retry-After"), "1");
      EXPECT_EQ(json::parse(res->body, nullptr, false)["status"]["code"], 429);
    } else if (id.empty()) {
      id = json::parse(res->body)["data"]["id"];
    }
  }
  EXPECT_GE(created[200], 20);
  EXPECT_LE(created[200], 23);
  EXPECT_GE(created[429], 7);
  // Other requests are not counted against it.
  EXPECT_EQ(Send(c, "GET", id, "").status, 200);

  // A client that sends half its headers and stalls is cut off by the header time-out (5 s).
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  const std::string half = "GET /api/v1/rank/player HTTP/1.1\r\nHost: x\r\n";
  ASSERT_EQ(write(fd, half.data(), half.size()), static_cast<ssize_t>(half.size()));
  const auto t0 = Clock::now();
  pollfd p{fd, POLLIN, 0};
  ASSERT_EQ(poll(&p, 1, 9000), 1) << "the stalled connection was kept open";
  char buf[256];
  ssize_t n = read(fd, buf, sizeof buf);
  EXPECT_LE(n, 0) << std::string(buf, static_cast<size_t>(std::max<ssize_t>(n, 0)));
  EXPECT_GE(Clock::now() - t0, 4s);
  close(fd);

  // Connections per address (at most 4 here): while requests are in progress (their bodies
  // still coming), another is refused; idle keep-alive connections are not counted.
  std::vector<int> pending;
  for (int i = 0; i < 8; ++i) {
    int s = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_EQ(connect(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    const std::string head = "PUT /api/v1/player HTTP/1.1\r\nHost: x\r\nX-Player: " + id +
                             "\r\nContent-Type: application/json\r\nContent-Length: 60\r\n\r\n{";
    ASSERT_EQ(write(s, head.data(), head.size()), static_cast<ssize_t>(head.size()));
    pending.push_back(s);
  }
  Reply refused;
  ASSERT_TRUE(WaitFor([&] {
    auto fifth = ClientOn(port);
    refused = Send(fifth, "GET", id, "");
    return refused.status == 429;
  }, 3000ms)) << refused.status;
  EXPECT_EQ(refused.body["status"]["code"], 429);
  for (int s : pending) close(s);
  EXPECT_TRUE(WaitFor([&] { return Send(c, "GET", id, "").status == 200; }, 3000ms));
}

}  // namespace
}  // namespace prismora::server::testing

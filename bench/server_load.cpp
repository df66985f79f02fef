// Load benchmark of the player server (not a test): seeds a database with many players, starts
// build/prismora-server on a loopback port, and drives it with keep-alive clients: ranking
// requests and uploads in a fixed mix, for a fixed time. Prints requests per second, latency
// percentiles, errors and the largest size the database's write-ahead log reached.
//
//   bench_server_load [--players N] [--clients N] [--seconds S] [--uploads PERCENT] [--rate R]
//                     [--compare] [--keep-db] [--cluster N [--no-redis]]
//
// --cluster N measures the cluster instead of one server on SQLite: scripts/serve-cluster with
// N servers on PostgreSQL (rankings in Redis unless --no-redis) behind nginx; the players are
// seeded into PostgreSQL and the clients talk to nginx.
// Defaults: 100000 players, 64 clients, 30 s, 20 % uploads, every client as fast as it can
// (--rate R paces all clients together to R requests per second; a request's latency is then
// counted from the moment it was due, so a stalled server cannot hide its backlog).
// --compare first runs S seconds of ranking requests only, then S seconds of the mix, on the
// same server and database, and prints the mix's throughput as a share of the ranking-only one.
// Uploaded move counts are drawn at or above each level's MinSteps from the packaged tables (the
// server refuses fewer). Everything stays on 127.0.0.1 and is bounded: at most 1,000,000
// players, 256 clients and 600 s a phase.
#include <httplib.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include <hiredis/hiredis.h>

#include <fstream>
#include <map>

#include "server/level_minimums.h"
#include "server/pg_store.h"
#include "server/sqlite_store.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
namespace srv = prismora::server;

struct Options {
  int players = 100000;
  int clients = 64;
  double seconds = 30;
  int uploadPercent = 20;
  int rate = 0;  // requests per second over all clients; 0: each client as fast as it can
  bool keepDb = false;
  bool compare = false;
  int cluster = 0;  // servers behind nginx; 0: one server on SQLite
  bool redis = true;
};

bool ParseArgs(int argc, char** argv, Options* o) {
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto next = [&](long lo, long hi, long* out) {
      if (i + 1 >= argc) return false;
      char* end = nullptr;
      long v = std::strtol(argv[++i], &end, 10);
      if (*end || v < lo || v > hi) return false;
      *out = v;
      return true;
    };
    long v = 0;
    if (a == "--players" && next(1, 1000000, &v)) o->players = static_cast<int>(v);
    else if (a == "--clients" && next(1, 256, &v)) o->clients = static_cast<int>(v);
    else if (a == "--seconds" && next(1, 600, &v)) o->seconds = static_cast<double>(v);
    else if (a == "--uploads" && next(0, 100, &v)) o->uploadPercent = static_cast<int>(v);
    else if (a == "--rate" && next(0, 1000000, &v)) o->rate = static_cast<int>(v);
    else if (a == "--keep-db") o->keepDb = true;
    else if (a == "--compare") o->compare = true;
    else if (a == "--cluster" && next(1, 32, &v)) o->cluster = static_cast<int>(v);
    else if (a == "--no-redis") o->redis = false;
    else {
      std::cerr << "usage: bench_server_load [--players 1..1000000] [--clients 1..256] [--seconds 1..600] "
                   "[--uploads 0..100] [--rate REQ_PER_S] [--compare] [--keep-db] [--cluster 1..32 [--no-redis]]\n";
      return false;
    }
  }
  return true;
}

// A seeded player the clients know about.
struct Known {
  std::string id;
  int level = 1;
};

struct ClientStats {
  std::vector<float> latencyMs, rankMs, uploadMs;
  long requests = 0, errors = 0, uploads = 0;
};

// Starts args[0] with its standard output on a pipe; the pipe's read end in *readEnd; -1 on failure.
pid_t SpawnReadingStdout(std::vector<std::string> args, int* readEnd) {
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  int out[2];
  if (pipe(out) != 0) return -1;
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, out[1], 1);
  posix_spawn_file_actions_addclose(&fa, out[0]);
  pid_t pid = -1;
  int rc = posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  close(out[1]);
  if (rc != 0) {
    close(out[0]);
    return -1;
  }
  *readEnd = out[0];
  return pid;
}

pid_t StartServer(const std::string& db, int* port) {
  std::string bin = std::string(PRISMORA_BINARY_DIR) + "/prismora-server";
  // Every client comes from 127.0.0.1: the per-address connection cap is raised to fit them.
  std::vector<std::string> args = {bin, "--port", "0", "--db", db, "--bind", "127.0.0.1", "--per-address", "1024"};
  int fd = -1;
  pid_t pid = SpawnReadingStdout(args, &fd);
  if (pid < 0) return -1;
  char line[128] = {0};
  ssize_t n = read(fd, line, sizeof line - 1);
  close(fd);
  if (n <= 0 || std::sscanf(line, "listening on %d", port) != 1) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return -1;
  }
  return pid;
}

// scripts/serve-cluster with n servers; its pid, and its state (KEY=VALUE) in *state.
pid_t StartCluster(int n, bool redis, const std::string& stateFile, std::map<std::string, std::string>* state) {
  std::vector<std::string> args = {std::string(PRISMORA_SOURCE_DIR) + "/scripts/serve-cluster", "--servers",
                                   std::to_string(n), "--state", stateFile, "--build-dir", PRISMORA_BINARY_DIR,
                                   "--conn-limit", "60000", "--create-rate", "100000"};
  if (!redis) args.push_back("--no-redis");
  int fd = -1;
  pid_t pid = SpawnReadingStdout(args, &fd);
  if (pid < 0) return -1;
  std::string text;
  char buf[512];
  while (text.find("ready\n") == std::string::npos) {
    ssize_t got = read(fd, buf, sizeof buf);
    if (got <= 0) break;
    text.append(buf, static_cast<size_t>(got));
  }
  close(fd);
  std::ifstream in(stateFile);
  for (std::string line; std::getline(in, line);)
    if (auto eq = line.find('='); eq != std::string::npos) (*state)[line.substr(0, eq)] = line.substr(eq + 1);
  if (text.find("ready\n") == std::string::npos || state->count("URL") == 0) {
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    return -1;
  }
  std::printf("%s", text.c_str());
  return pid;
}

// Waits until the servers have rebuilt the Redis rankings after seeding.
bool WaitForRedis(int port) {
  for (int i = 0; i < 1200; ++i) {
    timeval tv{2, 0};
    redisContext* c = redisConnectWithTimeout("127.0.0.1", port, tv);
    long long complete = 0, rebuilding = 1;
    if (c && !c->err) {
      if (auto* r = static_cast<redisReply*>(redisCommand(c, "EXISTS prismora:complete"))) {
        complete = r->integer;
        freeReplyObject(r);
      }
      if (auto* r = static_cast<redisReply*>(redisCommand(c, "EXISTS prismora:rebuilding"))) {
        rebuilding = r->integer;
        freeReplyObject(r);
      }
    }
    if (c) redisFree(c);
    if (complete == 1 && rebuilding == 0) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  Options opt;
  if (!ParseArgs(argc, argv, &opt)) return 2;

  auto dir = std::filesystem::temp_directory_path() / ("prismora-server-load-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const std::string dbFile = (dir / "server.db").string();

  // Seed: levels fall off like a real player base (many early, few far ahead), each player with
  // its best move counts on up to three levels below its own.
  std::vector<Known> known;
  pid_t clusterPid = -1;
  std::map<std::string, std::string> cluster;
  {
    auto t0 = Clock::now();
    std::mt19937 rng(12345);
    std::exponential_distribution<double> spread(1.0 / 80.0);
    std::uniform_int_distribution<int> head(1, 8), step(12, 90);
    std::vector<srv::NewPlayer> players;
    std::vector<srv::SeedBest> bests;
    for (int i = 0; i < opt.players; ++i) {
      srv::NewPlayer p;
      p.nickname = "Player" + std::to_string(10000 + i);
      p.level = std::min(2000, 1 + static_cast<int>(spread(rng)));
      p.head = head(rng);
      players.push_back(p);
      for (int l = std::max(1, p.level - 3); l < p.level; ++l) bests.push_back({static_cast<size_t>(i), l, step(rng)});
    }
    std::unique_ptr<srv::PlayerStore> db;
    std::string error;
    if (opt.cluster > 0) {
      clusterPid = StartCluster(opt.cluster, opt.redis, (dir / "state").string(), &cluster);
      if (clusterPid < 0) {
        std::cerr << "the cluster did not start\n";
        return 1;
      }
      setenv("PGPASSWORD", cluster["PG_PASSWORD"].c_str(), 1);
      auto pg = std::make_unique<srv::PgStore>();
      srv::PgStore::Options o;
      o.conninfo = cluster["PG_STORE"];
      if (opt.redis) o.redis = "127.0.0.1:" + cluster["REDIS_PORT"];
      if (!pg->Open(o, &error)) {
        std::cerr << "cannot open " << o.conninfo << ": " << error << "\n";
        return 1;
      }
      db = std::move(pg);
    } else {
      auto lite = std::make_unique<srv::SqliteStore>();
      if (!lite->Open(dbFile, &error)) {
        std::cerr << "cannot open " << dbFile << ": " << error << "\n";
        return 1;
      }
      db = std::move(lite);
    }
    srv::StoreError seedError;
    auto ids = db->Seed(players, bests, &seedError);
    if (!ids) {
      std::cerr << "seeding failed: " << seedError.text << "\n";
      return 1;
    }
    for (size_t i = 0; i < ids->size(); ++i) known.push_back({(*ids)[i], players[i].level});
    db->Close();
    std::printf("seeded %d players and %zu best move counts in %.1f s\n", opt.players, bests.size(),
                std::chrono::duration<double>(Clock::now() - t0).count());
  }

  int port = 0;
  pid_t server = -1;
  if (opt.cluster > 0) {
    const std::string& url = cluster["URL"];
    port = std::stoi(url.substr(url.rfind(':') + 1));
    if (opt.redis && !WaitForRedis(std::stoi(cluster["REDIS_PORT"]))) {
      std::cerr << "the servers did not rebuild the Redis rankings\n";
      kill(clusterPid, SIGTERM);
      waitpid(clusterPid, nullptr, 0);
      return 1;
    }
  } else {
    server = StartServer(dbFile, &port);
    if (server < 0) {
      std::cerr << "the server did not start\n";
      return 1;
    }
  }

  prismora::server::LevelMinimums minSteps;
  {
    std::string error;
    if (!minSteps.Load(std::string(PRISMORA_SOURCE_DIR) + "/assets/tables", &error)) {
      std::cerr << "cannot read the level tables: " << error << "\n";
      return 1;
    }
  }

  // The write-ahead log's size, sampled every 50 ms while the clients run.
  const std::string walFile = dbFile + "-wal";
  std::atomic<bool> sampling{true};
  std::atomic<uintmax_t> walMax{0};
  std::thread sampler([&] {
    while (sampling) {
      std::error_code ec;
      const uintmax_t size = std::filesystem::file_size(walFile, ec);
      if (!ec && size > walMax) walMax = size;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  });

  struct Phase {
    double rps = 0;
    long errors = 0;
  };
  // One timed run of all clients with this share of uploads.
  auto runPhase = [&](int uploadPercent, const char* name) {
    walMax = 0;
    // Every client owns a slice of the players for its uploads (so one player's uploads come
    // from one client, as from one phone) and asks for the ranking of any player.
    std::atomic<bool> go{false}, stop{false};
    std::vector<ClientStats> stats(static_cast<size_t>(opt.clients));
    std::vector<std::thread> threads;
    for (int c = 0; c < opt.clients; ++c) {
      threads.emplace_back([&, c] {
        ClientStats& st = stats[static_cast<size_t>(c)];
        st.latencyMs.reserve(200000);
        httplib::Client cli("127.0.0.1", port);
        cli.set_keep_alive(true);
        cli.set_tcp_nodelay(true);  // as curl does: headers and body leave at once
        cli.set_connection_timeout(5);
        cli.set_read_timeout(10);
        std::mt19937 rng(static_cast<unsigned>(1000 + c + 7919 * uploadPercent));
        std::uniform_int_distribution<size_t> anyone(0, known.size() - 1);
        std::uniform_int_distribution<int> percent(0, 99), extra(0, 80);
        const size_t sliceStart = known.size() * static_cast<size_t>(c) / static_cast<size_t>(opt.clients);
        const size_t sliceEnd = known.size() * static_cast<size_t>(c + 1) / static_cast<size_t>(opt.clients);
        std::uniform_int_distribution<size_t> mine(sliceStart, std::max(sliceStart, sliceEnd - 1));
        // Warm the connection up before the clock starts.
        cli.Get("/api/v1/rank/player", {{"X-Player", known[anyone(rng)].id}});
        while (!go) std::this_thread::yield();
        const auto interval = opt.rate > 0
                                  ? std::chrono::duration<double>(static_cast<double>(opt.clients) / opt.rate)
                                  : std::chrono::duration<double>(0);
        auto due = Clock::now() + std::chrono::duration_cast<Clock::duration>(interval * (c / double(opt.clients)));
        while (!stop) {
          bool upload = percent(rng) < uploadPercent;
          auto t0 = Clock::now();
          if (opt.rate > 0) {
            std::this_thread::sleep_until(due);
            t0 = due;
            due += std::chrono::duration_cast<Clock::duration>(interval);
          }
          httplib::Result res{nullptr, httplib::Error::Unknown};
          if (upload) {
            Known& k = known[mine(rng)];
            int level = k.level, won = k.level;
            if (percent(rng) < 50) {
              level = ++k.level;  // a first win uploads the next level
            } else {
              level = won = 1 + static_cast<int>(rng() % static_cast<unsigned>(k.level));  // a replay
            }
            nlohmann::json body = {
                {"level", level}, {"head", std::to_string(1 + c % 8)}, {"step", minSteps.For(won) + extra(rng)}};
            res = cli.Put("/api/v1/player", {{"X-Player", k.id}}, body.dump(), "application/json;charset=utf-8");
            ++st.uploads;
          } else {
            res = cli.Get("/api/v1/rank/player", {{"X-Player", known[anyone(rng)].id}});
          }
          float ms = std::chrono::duration<float, std::milli>(Clock::now() - t0).count();
          ++st.requests;
          if (!res || res->status != 200 || res->body.find("\"code\":0") == std::string::npos) {
            // The first few failures are shown as they were: what failed matters more than the count.
            if (++st.errors <= 3)
              std::fprintf(stderr, "error: %s %s\n", upload ? "upload" : "ranking",
                           res ? (std::to_string(res->status) + " " + res->body.substr(0, 200)).c_str()
                               : httplib::to_string(res.error()).c_str());
          }
          st.latencyMs.push_back(ms);
          (upload ? st.uploadMs : st.rankMs).push_back(ms);
        }
      });
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(500));  // connections open and warm
    auto start = Clock::now();
    go = true;
    std::this_thread::sleep_for(std::chrono::duration<double>(opt.seconds));
    stop = true;
    for (auto& t : threads) t.join();
    double elapsed = std::chrono::duration<double>(Clock::now() - start).count();

    std::vector<float> all, ranks, ups;
    long requests = 0, errors = 0, uploads = 0;
    for (auto& st : stats) {
      all.insert(all.end(), st.latencyMs.begin(), st.latencyMs.end());
      ranks.insert(ranks.end(), st.rankMs.begin(), st.rankMs.end());
      ups.insert(ups.end(), st.uploadMs.begin(), st.uploadMs.end());
      requests += st.requests;
      errors += st.errors;
      uploads += st.uploads;
    }
    for (auto* v : {&all, &ranks, &ups}) std::sort(v->begin(), v->end());
    auto pctOf = [](const std::vector<float>& v, double p) {
      if (v.empty()) return 0.f;
      return v[std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size())))];
    };
    auto pct = [&](double p) { return pctOf(all, p); };
    std::printf("[%s] %s: players %d, clients %d, %.1f s, rate %s, uploads %.1f %%\n", name,
                opt.cluster > 0 ? (std::to_string(opt.cluster) + " servers on PostgreSQL" +
                                   (opt.redis ? " + Redis" : "") + " behind nginx").c_str()
                                : "one server on SQLite",
                opt.players, opt.clients, elapsed, opt.rate > 0 ? std::to_string(opt.rate).c_str() : "unpaced",
                requests ? 100.0 * static_cast<double>(uploads) / static_cast<double>(requests) : 0.0);
    std::printf("[%s] requests %ld, %.0f req/s, p50 %.2f ms, p90 %.2f ms, p99 %.2f ms, max %.2f ms, errors %ld\n",
                name, requests, static_cast<double>(requests) / elapsed, pct(0.50), pct(0.90), pct(0.99),
                all.empty() ? 0.f : all.back(), errors);
    std::printf("[%s] ranking requests: p50 %.2f ms, p99 %.2f ms; uploads: p50 %.2f ms, p99 %.2f ms\n", name,
                pctOf(ranks, 0.5), pctOf(ranks, 0.99), pctOf(ups, 0.5), pctOf(ups, 0.99));
    if (opt.cluster == 0)
      std::printf("[%s] write-ahead log: at most %.1f MB\n", name, static_cast<double>(walMax.load()) / 1e6);
    std::fflush(stdout);
    return Phase{static_cast<double>(requests) / elapsed, errors};
  };

  long errors = 0;
  if (opt.compare) {
    Phase only = runPhase(0, "rankings only");
    Phase mixed = runPhase(opt.uploadPercent, "mix");
    errors = only.errors + mixed.errors;
    std::printf("mix / rankings only: %.2f\n", only.rps > 0 ? mixed.rps / only.rps : 0.0);
  } else {
    errors = runPhase(opt.uploadPercent, "mix").errors;
  }
  sampling = false;
  sampler.join();

  const pid_t stopping = server > 0 ? server : clusterPid;
  kill(stopping, SIGTERM);
  int status = 0;
  waitpid(stopping, &status, 0);
  if (!opt.keepDb) std::filesystem::remove_all(dir);
  else std::printf("database kept at %s\n", dbFile.c_str());
  return errors == 0 ? 0 : 1;
}

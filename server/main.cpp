// prismora-server: the player server (accounts, level uploads, rankings) on one SQLite file, or
// on PostgreSQL (any number of servers sharing one database) with the rankings in Redis.
//
//   prismora-server [--port N] [--db FILE] [--store STORE] [--redis HOST:PORT] [--pool N]
//                   [--bind ADDR] [--threads N] [--tables DIR] [--per-address N]
//                   [--create-limit N/S] [--allow-origin ORIGIN]...
//
// --port 0 (the default) takes any free port; the first line on stdout is "listening on PORT".
// --db defaults to $XDG_DATA_HOME/prismora/server.db (~/.local/share/prismora/server.db).
// --store is "sqlite" (the default: the --db file) or a PostgreSQL connection string (a
// postgres:// URI or libpq key=value pairs; a password is best given in PGPASSWORD or
// ~/.pgpass rather than on the command line). --redis (PostgreSQL only) keeps the rankings in
// Redis sorted sets. --pool is the number of PostgreSQL connections at most (default 32).
// --bind defaults to 127.0.0.1: the server is reachable from this machine only unless told
// otherwise. --threads is the number of worker threads answering requests (default 64: a
// quarter for rankings, the rest for writes, which mostly wait for their commit); connections
// themselves hold no thread. --tables is the folder of the level tables whose MinSteps bound
// the move counts (default: the packaged tables). --per-address caps the open connections
// from one address (default 32); --create-limit the new accounts per address (default 10/600:
// ten, then one more every 60 s). Behind a proxy every client has the proxy's address: lift
// both there (scripts/serve-cluster does) and let the proxy keep them per client.
// --allow-origin lets the web game served from ORIGIN (e.g. http://127.0.0.1:8080; "*" for any)
// call the server from the browser (server/cors.h).
// SIGINT / SIGTERM stop it after the writes in progress are stored.
#include <vector>
#include <pthread.h>
#include <signal.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <thread>

#include "server/cors.h"
#include "server/http_front.h"
#include "server/level_minimums.h"
#include "server/pg_store.h"
#include "server/player_api.h"
#include "server/player_store.h"
#include "server/rate_limit.h"
#include "server/sqlite_store.h"

namespace {

struct Options {
  int port = 0;
  std::string db;
  std::string store = "sqlite";
  std::string redis;
  int pool = 32;
  std::string bind = "127.0.0.1";
  int threads = 64;
  std::string tables = PRISMORA_DEFAULT_TABLES;
  int perAddress = 32;
  int createBurst = 10, createPeriod = 600;
  std::vector<std::string> origins;  // --allow-origin, for the web game
};

const char* kUsage =
    "usage: prismora-server [--port N] [--db FILE] [--store sqlite|POSTGRES] [--redis HOST:PORT] [--pool N]\n"
    "                       [--bind ADDR] [--threads N] [--tables DIR] [--per-address N]\n"
    "                       [--create-limit N/SECONDS] [--allow-origin ORIGIN]...\n";

bool ParseInt(const std::string& text, int lo, int hi, int* out) {
  if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos) return false;
  int v = std::stoi(text);
  if (v < lo || v > hi) return false;
  *out = v;
  return true;
}

std::string DefaultDb() {
  std::filesystem::path base;
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg)
    base = xdg;
  else if (const char* home = std::getenv("HOME"); home && *home)
    base = std::filesystem::path(home) / ".local" / "share";
  else
    base = ".";
  return (base / "prismora" / "server.db").string();
}

// 0: parsed; 1: asked for help; 2: a bad command line (message printed).
int Parse(int argc, char** argv, Options* o) {
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--help" || a == "-h") {
      std::cout << kUsage;
      return 1;
    }
    bool known = a == "--port" || a == "--db" || a == "--bind" || a == "--threads" || a == "--store" ||
                 a == "--redis" || a == "--pool" || a == "--allow-origin" || a == "--tables" ||
                 a == "--per-address" || a == "--create-limit";
    if (!known) {
      std::cerr << "prismora-server: unknown option " << a << "\n" << kUsage;
      return 2;
    }
    if (i + 1 >= argc) {
      std::cerr << "prismora-server: " << a << " needs a value\n" << kUsage;
      return 2;
    }
    std::string v = argv[++i];
    if (a == "--port" && !ParseInt(v, 0, 65535, &o->port)) {
      std::cerr << "prismora-server: --port expects a number from 0 to 65535, not \"" << v << "\"\n";
      return 2;
    }
    if (a == "--threads" && !ParseInt(v, 2, 4096, &o->threads)) {
      std::cerr << "prismora-server: --threads expects a number from 2 to 4096, not \"" << v << "\"\n";
      return 2;
    }
    if (a == "--db") {
      if (v.empty()) {
        std::cerr << "prismora-server: --db needs a file name\n";
        return 2;
      }
      o->db = v;
    }
    if (a == "--pool" && !ParseInt(v, 1, 1000, &o->pool)) {
      std::cerr << "prismora-server: --pool expects a number from 1 to 1000, not \"" << v << "\"\n";
      return 2;
    }
    if (a == "--store") {
      const bool pg = v.rfind("postgres://", 0) == 0 || v.rfind("postgresql://", 0) == 0 ||
                      v.find('=') != std::string::npos;
      if (v != "sqlite" && !pg) {
        std::cerr << "prismora-server: --store expects sqlite or a PostgreSQL connection string "
                     "(postgres://... or key=value pairs)\n";
        return 2;
      }
      o->store = v;
    }
    if (a == "--redis") o->redis = v;
    if (a == "--bind") o->bind = v;
    if (a == "--allow-origin") {
      if (std::string why = prismora::server::CheckOrigin(v); !why.empty()) {
        std::cerr << "prismora-server: --allow-origin \"" << v << "\": " << why << "\n";
        return 2;
      }
      o->origins.push_back(v);
    }
    if (a == "--tables") o->tables = v;
    if (a == "--per-address" && !ParseInt(v, 1, 100000, &o->perAddress)) {
      std::cerr << "prismora-server: --per-address expects a number from 1 to 100000, not \"" << v << "\"\n";
      return 2;
    }
    if (a == "--create-limit" && !prismora::server::RateLimit::Parse(v, &o->createBurst, &o->createPeriod)) {
      std::cerr << "prismora-server: --create-limit expects COUNT/SECONDS (each 1 to 1000000), not \"" << v << "\"\n";
      return 2;
    }
  }
  if (!o->redis.empty() && o->store == "sqlite") {
    std::cerr << "prismora-server: --redis needs a PostgreSQL store (--store postgres://...)\n";
    return 2;
  }
  if (o->db.empty()) o->db = DefaultDb();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  Options opt;
  if (int rc = Parse(argc, argv, &opt); rc != 0) return rc == 1 ? 0 : 2;

  // Signals go to one waiting thread, so stopping is an ordinary call, not a signal handler.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
  signal(SIGPIPE, SIG_IGN);

  std::unique_ptr<prismora::server::PlayerStore> store;
  std::string where;
  std::string error;
  if (opt.store == "sqlite") {
    std::error_code ec;
    std::filesystem::path dbPath(opt.db);
    if (dbPath.has_parent_path()) std::filesystem::create_directories(dbPath.parent_path(), ec);
    if (ec) {
      std::cerr << "prismora-server: cannot create the folder of " << opt.db << ": " << ec.message() << "\n";
      return 1;
    }
    auto db = std::make_unique<prismora::server::SqliteStore>();
    if (!db->Open(opt.db, &error)) {
      std::cerr << "prismora-server: " << error << "\n";
      return 1;
    }
    store = std::move(db);
    where = opt.db;
  } else {
    auto pg = std::make_unique<prismora::server::PgStore>();
    prismora::server::PgStore::Options o;
    o.conninfo = opt.store;
    o.redis = opt.redis;
    o.pool = opt.pool;
    where = prismora::server::MaskSecrets(opt.store) + (opt.redis.empty() ? "" : ", rankings in Redis at " + opt.redis);
    if (!pg->Open(o, &error)) {
      std::cerr << "prismora-server: " << prismora::server::MaskSecrets(error) << "\n";
      return 1;
    }
    store = std::move(pg);
  }

  prismora::server::LevelMinimums minSteps;
  if (!minSteps.Load(opt.tables, &error)) {
    std::cerr << "prismora-server: the level tables give no move count minimums: " << error << "\n";
    return 1;
  }
  prismora::server::RateLimit createLimit(opt.createBurst, opt.createPeriod);
  prismora::server::PlayerApi api(*store, &minSteps, &createLimit);
  prismora::server::FrontOptions front;
  front.limits.maxBody = prismora::server::ServerLimits::kMaxBody;
  front.readWorkers = std::max(1, opt.threads / 4);
  front.writeWorkers = std::max(1, opt.threads - front.readWorkers);
  front.maxPerAddress = static_cast<size_t>(opt.perAddress);
  prismora::server::HttpFront server(
      front,
      prismora::server::AllowOrigins([&api](const auto& req, const auto& peer) { return api.Handle(req, peer); },
                                     opt.origins),
      prismora::server::PlayerApi::ErrorBody);
  const int port = server.Bind(opt.bind, opt.port, &error);
  if (port <= 0) {
    std::cerr << "prismora-server: " << error << "\n";
    return 1;
  }
  std::printf("listening on %d\n", port);
  std::fflush(stdout);
  std::cerr << "prismora-server: " << where << ", " << opt.bind << ":" << port << ", minimum move counts of "
            << minSteps.levels() << " levels" << std::endl;

  std::thread stopper([&server, stopSignals] {
    int sig = 0;
    sigwait(&stopSignals, &sig);
    server.Stop();
  });
  bool ok = server.Run();
  // Wake the signal thread if the server stopped on its own.
  if (stopper.joinable()) {
    pthread_kill(stopper.native_handle(), SIGTERM);
    stopper.join();
  }
  store->Close();
  const auto& turned = server.counters();
  std::cerr << "prismora-server: stopped; connections turned away " << turned.refusedConnections << ", requests timed out "
            << turned.timedOut << ", refused as malformed or too large " << turned.malformed
            << ", idle connections closed for room " << turned.evictedIdle << std::endl;
  return ok ? 0 : 1;
}

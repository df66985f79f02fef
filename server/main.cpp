// prismora-server: the player server (accounts, level uploads, rankings) on one SQLite file.
//
//   prismora-server [--port N] [--db FILE] [--bind ADDR] [--threads N] [--tables DIR]
//                   [--per-address N] [--create-limit N/S]
//
// --port 0 (the default) takes any free port; the first line on stdout is "listening on PORT".
// --db defaults to $XDG_DATA_HOME/prismora/server.db (~/.local/share/prismora/server.db).
// --bind defaults to 127.0.0.1: the server is reachable from this machine only unless told
// otherwise. --threads is the number of worker threads answering requests (default 64: a
// quarter for rankings, the rest for writes, which mostly wait for their commit); connections
// themselves hold no thread. --tables is the folder of the level tables whose MinSteps bound
// the move counts (default: the packaged tables). --per-address caps the open connections
// from one address (default 32); --create-limit the new accounts per address (default 10/600:
// ten, then one more every 60 s).
// SIGINT / SIGTERM stop it after the writes in progress are stored.
#include <pthread.h>
#include <signal.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <thread>

#include "server/http_front.h"
#include "server/level_minimums.h"
#include "server/player_api.h"
#include "server/player_db.h"
#include "server/rate_limit.h"

namespace {

struct Options {
  int port = 0;
  std::string db;
  std::string bind = "127.0.0.1";
  int threads = 64;
  std::string tables = PRISMORA_DEFAULT_TABLES;
  int perAddress = 32;
  int createBurst = 10, createPeriod = 600;
};

const char* kUsage =
    "usage: prismora-server [--port N] [--db FILE] [--bind ADDR] [--threads N] [--tables DIR]\n"
    "                       [--per-address N] [--create-limit N/SECONDS]\n";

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
    bool known = a == "--port" || a == "--db" || a == "--bind" || a == "--threads" || a == "--tables" ||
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
    if (a == "--bind") o->bind = v;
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

  std::error_code ec;
  std::filesystem::path dbPath(opt.db);
  if (dbPath.has_parent_path()) std::filesystem::create_directories(dbPath.parent_path(), ec);
  if (ec) {
    std::cerr << "prismora-server: cannot create the folder of " << opt.db << ": " << ec.message() << "\n";
    return 1;
  }
  prismora::server::PlayerDb db;
  std::string error;
  if (!db.Open(opt.db, &error)) {
    std::cerr << "prismora-server: " << error << "\n";
    return 1;
  }

  prismora::server::LevelMinimums minSteps;
  if (!minSteps.Load(opt.tables, &error)) {
    std::cerr << "prismora-server: the level tables give no move count minimums: " << error << "\n";
    return 1;
  }
  prismora::server::RateLimit createLimit(opt.createBurst, opt.createPeriod);
  prismora::server::PlayerApi api(db, &minSteps, &createLimit);
  prismora::server::FrontOptions front;
  front.limits.maxBody = prismora::server::ServerLimits::kMaxBody;
  front.readWorkers = std::max(1, opt.threads / 4);
  front.writeWorkers = std::max(1, opt.threads - front.readWorkers);
  front.maxPerAddress = static_cast<size_t>(opt.perAddress);
  prismora::server::HttpFront server(
      front, [&api](const auto& req, const auto& peer) { return api.Handle(req, peer); },
      prismora::server::PlayerApi::ErrorBody);
  const int port = server.Bind(opt.bind, opt.port, &error);
  if (port <= 0) {
    std::cerr << "prismora-server: " << error << "\n";
    return 1;
  }
  std::printf("listening on %d\n", port);
  std::fflush(stdout);
  std::cerr << "prismora-server: " << opt.db << ", " << opt.bind << ":" << port << ", minimum move counts of "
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
  db.Close();
  const auto& turned = server.counters();
  std::cerr << "prismora-server: stopped; connections turned away " << turned.refusedConnections << ", requests timed out "
            << turned.timedOut << ", refused as malformed or too large " << turned.malformed
            << ", idle connections closed for room " << turned.evictedIdle << std::endl;
  return ok ? 0 : 1;
}

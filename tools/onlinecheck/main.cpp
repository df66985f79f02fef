// prismora-onlinecheck: runs the game against our real player server on the loopback.
//
//   prismora-onlinecheck --server BIN --work DIR --data DIR [--nickname NAME] -- GAME COMMAND...
//
// Starts BIN on a free loopback port with a fresh database DIR/server.db, seeds players (levels
// 1 to 40, some with best move counts on level 5), writes DIR/online-settings.json pointing both
// server URLs at it, and runs the game command with "--settings FILE" appended (the command may
// start with xvfb-run). When the game has ended it reads the game's record from
// DATA/prismora.db and checks that the server holds that player with the record's level,
// nickname and avatar (the uploads and the profile change arrived), then stops the server. With
// --nickname both must hold exactly that name (a name the player had before the account was made).
// Exit code 0 when all of that holds; every failed check is printed.
#include <httplib.h>
#include <signal.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

extern char** environ;

namespace {

using nlohmann::json;

pid_t Spawn(std::vector<std::string> args, int stdoutFd) {
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  if (stdoutFd >= 0) posix_spawn_file_actions_adddup2(&fa, stdoutFd, 1);
  pid_t pid = -1;
  int rc = posix_spawnp(&pid, argv[0], &fa, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  return rc == 0 ? pid : -1;
}

int WaitFor(pid_t pid) {
  int status = 0;
  if (waitpid(pid, &status, 0) < 0) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
}

std::string StoredRecord(const std::string& db) {
  sqlite3* h = nullptr;
  std::string out;
  if (sqlite3_open_v2(db.c_str(), &h, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(h, "SELECT value FROM kv WHERE key = 'PlayerData'", -1, &s, nullptr) == SQLITE_OK &&
        sqlite3_step(s) == SQLITE_ROW)
      out = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
    sqlite3_finalize(s);
  }
  sqlite3_close(h);
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  std::string server, work, data, nickname;
  std::vector<std::string> game;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--") {
      for (++i; i < argc; ++i) game.push_back(argv[i]);
      break;
    }
    if (i + 1 >= argc) break;
    if (a == "--server") server = argv[++i];
    else if (a == "--work") work = argv[++i];
    else if (a == "--data") data = argv[++i];
    else if (a == "--nickname") nickname = argv[++i];
  }
  if (server.empty() || work.empty() || data.empty() || game.empty()) {
    std::cerr << "usage: prismora-onlinecheck --server BIN --work DIR --data DIR -- GAME COMMAND...\n";
    return 2;
  }
  std::filesystem::create_directories(work);
  const std::string db = work + "/server.db";
  for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(db + suffix);

  int out[2];
  if (pipe(out) != 0) return 1;
  // The seeding below makes more accounts from one address than the creation limit allows.
  pid_t srv = Spawn({server, "--port", "0", "--bind", "127.0.0.1", "--db", db, "--create-limit", "1000/1"}, out[1]);
  close(out[1]);
  char line[128] = {0};
  ssize_t n = srv > 0 ? read(out[0], line, sizeof line - 1) : -1;
  close(out[0]);
  int port = 0;
  if (n <= 0 || std::sscanf(line, "listening on %d", &port) != 1) {
    std::cerr << "onlinecheck: the player server did not start\n";
    if (srv > 0) kill(srv, SIGKILL);
    return 1;
  }
  auto stop = [&] {
    kill(srv, SIGTERM);
    WaitFor(srv);
  };

  // Seeded players: Seed01..Seed30 on levels 1..41; those past level 5 also won it.
  httplib::Client cli("127.0.0.1", port);
  int failures = 0;
  for (int i = 1; i <= 30; ++i) {
    int level = 1 + (i * 7) % 41;
    char name[16];
    std::snprintf(name, sizeof name, "Seed%02d", i);
    json body = {{"nickname", name}, {"level", level}, {"region", "US"}, {"head", 1 + i % 8}};
    auto res = cli.Post("/api/v1/player", body.dump(), "application/json");
    if (!res || res->status != 200) {
      std::cerr << "onlinecheck: seeding " << name << " failed\n";
      stop();
      return 1;
    }
    std::string id = json::parse(res->body)["data"]["id"];
    if (level > 5) {
      json up = {{"level", 5}, {"head", std::to_string(1 + i % 8)}, {"step", 6 + (i * 7) % 40}};
      cli.Put("/api/v1/player", {{"X-Player", id}}, up.dump(), "application/json");
    }
  }

  const std::string settings = work + "/online-settings.json";
  {
    std::string url = "http://127.0.0.1:" + std::to_string(port);
    std::FILE* f = std::fopen(settings.c_str(), "wb");
    if (!f) {
      std::cerr << "onlinecheck: cannot write " << settings << "\n";
      stop();
      return 1;
    }
    std::fprintf(f, "{\"liveServerUrl\": \"%s\", \"testServerUrl\": \"%s\", \"supportMail\": \"help@example.org\"}\n",
                 url.c_str(), url.c_str());
    std::fclose(f);
  }

  game.push_back("--settings");
  game.push_back(settings);
  pid_t g = Spawn(game, -1);
  int rc = g > 0 ? WaitFor(g) : -1;
  if (rc != 0) {
    std::cerr << "onlinecheck: the game ended with " << rc << "\n";
    ++failures;
  }

  // What the game stored and what the server holds must agree.
  json record = json::parse(StoredRecord(data + "/prismora.db"), nullptr, false);
  if (!record.is_object() || record.value("Id", "").empty()) {
    std::cerr << "onlinecheck: the game's record has no server id (no account was made)\n";
    stop();
    return 1;
  }
  const std::string id = record.value("Id", "");
  auto res = cli.Get("/api/v1/rank/player", {{"X-Player", id}});
  json rank = res ? json::parse(res->body, nullptr, false) : json();
  json me;
  if (rank.is_object() && rank.contains("data"))
    for (const auto& row : rank["data"]["myRanks"])
      if (row.value("id", "") == id) me = row;
  if (!me.is_object()) {
    std::cerr << "onlinecheck: the server does not know the game's player " << id << "\n";
    ++failures;
  } else {
    auto expect = [&](const char* what, const json& server, const json& game) {
      if (server != game) {
        std::cerr << "onlinecheck: " << what << ": server " << server.dump() << ", game " << game.dump() << "\n";
        ++failures;
      }
    };
    expect("level", me["level"], record["CurrentLevel"]);
    expect("nickname", me["nickname"], record["NickName"]);
    expect("avatar", me["head"], record["UserIcon"]);
    if (!nickname.empty()) {
      expect("nickname kept", me["nickname"], nickname);
      expect("record's nickname kept", record["NickName"], nickname);
    }
    std::printf("onlinecheck: player %s at place %d of %zu leaders shown, level %d, \"%s\", avatar %d\n",
                id.c_str(), me.value("rank", 0), rank["data"]["topRanks"].size(), me.value("level", 0),
                me.value("nickname", "").c_str(), me.value("head", 0));
  }
  stop();
  return failures == 0 ? 0 : 1;
}

// Runs build/prismora-server as a child process on a loopback port and talks to it over HTTP.
#pragma once

#include <gtest/gtest.h>
#include <httplib.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

extern char** environ;

namespace prismora::server::testing {

using nlohmann::json;

inline std::string ServerBinary() { return std::string(PRISMORA_BINARY_DIR) + "/prismora-server"; }

// The result of running the server program to its end (for command-line checks).
struct RunResult {
  int exitCode = -1;
  std::string out, err;
};

class ServerProcess {
 public:
  ~ServerProcess() { Stop(); }

  // Starts the server on the database file (none: the store is in `extra`) and waits for its
  // "listening on PORT" line. The account creation limit is lifted unless `extra` sets one (the
  // tests create many players from one address).
  bool Start(const std::string& db, std::vector<std::string> extra = {}) {
    std::vector<std::string> args = {ServerBinary(), "--port", "0"};
    if (!db.empty()) args.insert(args.end(), {"--db", db});
    if (std::find(extra.begin(), extra.end(), "--create-limit") == extra.end())
      args.insert(args.end(), {"--create-limit", "1000000/1"});
    args.insert(args.end(), extra.begin(), extra.end());
    int out[2];
    if (pipe(out) != 0) return false;
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, out[1], 1);
    posix_spawn_file_actions_addclose(&fa, out[0]);
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    int rc = posix_spawn(&pid_, argv[0], &fa, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    close(out[1]);
    if (rc != 0) {
      close(out[0]);
      pid_ = -1;
      return false;
    }
    std::string line;
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (line.find('\n') == std::string::npos && std::chrono::steady_clock::now() < end) {
      pollfd p{out[0], POLLIN, 0};
      if (poll(&p, 1, 100) <= 0) continue;
      char buf[256];
      ssize_t n = read(out[0], buf, sizeof buf);
      if (n <= 0) break;
      line.append(buf, static_cast<size_t>(n));
    }
    close(out[0]);
    firstLine_ = line.substr(0, line.find('\n'));
    if (std::sscanf(firstLine_.c_str(), "listening on %d", &port_) != 1) {
      Stop();
      return false;
    }
    return true;
  }

  // Ends the process at once, as a crash or power cut would, without letting it finish anything.
  void Kill9() {
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }
  // Asks it to stop (SIGTERM) and returns its exit code.
  int Stop() {
    if (pid_ <= 0) return -1;
    kill(pid_, SIGTERM);
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  int port() const { return port_; }
  pid_t pid() const { return pid_; }
  const std::string& firstLine() const { return firstLine_; }
  httplib::Client Client() const {
    httplib::Client c("127.0.0.1", port_);
    c.set_connection_timeout(5);
    c.set_read_timeout(10);
    return c;
  }

 private:
  pid_t pid_ = -1;
  int port_ = 0;
  std::string firstLine_;
};

// Runs the server program with these arguments until it exits (at most a few seconds).
inline RunResult RunServer(const std::vector<std::string>& extra, const std::filesystem::path& dir) {
  RunResult r;
  std::string cmd = "timeout 10 " + ServerBinary();
  for (const auto& a : extra) cmd += " '" + a + "'";
  cmd += " >" + (dir / "out.txt").string() + " 2>" + (dir / "err.txt").string();
  int status = std::system(cmd.c_str());
  r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  auto slurp = [](const std::filesystem::path& p) {
    std::string s;
    if (FILE* f = std::fopen(p.c_str(), "rb")) {
      char buf[4096];
      size_t n;
      while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) s.append(buf, n);
      std::fclose(f);
    }
    return s;
  };
  r.out = slurp(dir / "out.txt");
  r.err = slurp(dir / "err.txt");
  return r;
}

// An answer: the HTTP status and the parsed body (discarded when not JSON).
struct Reply {
  int status = 0;
  json body;
};

inline Reply ToReply(const httplib::Result& res) {
  Reply r;
  if (!res) return r;
  r.status = res->status;
  r.body = json::parse(res->body, nullptr, false);
  return r;
}

class ServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           ("prismora-server-test-" + std::to_string(getpid()) + "-" + std::to_string(counter_++));
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    storeArgs_ = StoreArgs();
    if (::testing::Test::HasFatalFailure()) return;
    ASSERT_TRUE(StartServer()) << "the server did not start";
  }
  // Extra server arguments naming the store (none: SQLite in the test's folder).
  virtual std::vector<std::string> StoreArgs() { return {}; }
  // Starts (again) the server on the test's store.
  bool StartServer() { return server_.Start(db(), storeArgs_); }
  void TearDown() override {
    server_.Stop();
    std::filesystem::remove_all(dir_);
  }
  std::string db() const { return (dir_ / "server.db").string(); }

  Reply Post(const std::string& body) {
    auto c = server_.Client();
    return ToReply(c.Post("/api/v1/player", body, "application/json;charset=utf-8"));
  }
  Reply Put(const std::string& player, const std::string& body) {
    auto c = server_.Client();
    return ToReply(c.Put("/api/v1/player", {{"X-Player", player}}, body, "application/json;charset=utf-8"));
  }
  Reply Rank(const std::string& player) {
    auto c = server_.Client();
    return ToReply(c.Get("/api/v1/rank/player", {{"X-Player", player}}));
  }
  // Creates a player the way the game does; returns its id.
  std::string NewPlayer(const std::string& name, int level = 1, int head = 1) {
    json body = {{"nickname", name}, {"level", level}, {"region", "US"}, {"head", head}};
    Reply r = Post(body.dump());
    EXPECT_EQ(r.status, 200) << r.body.dump();
    return r.body.is_object() ? r.body["data"].value("id", "") : "";
  }
  // Uploads as the game does (head as text).
  Reply Upload(const std::string& id, int level, int head, int step, const std::string& name = "") {
    json body = {{"level", level}, {"head", std::to_string(head)}, {"step", step}};
    if (!name.empty()) body["nickname"] = name;
    return Put(id, body.dump());
  }

  static inline int counter_ = 0;
  std::filesystem::path dir_;
  std::vector<std::string> storeArgs_;
  ServerProcess server_;
};

}  // namespace prismora::server::testing

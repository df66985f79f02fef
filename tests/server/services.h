// PostgreSQL, Redis and (optionally) player servers behind nginx for the tests, started by
// scripts/serve-cluster as a child of the test: it takes free loopback ports and a temporary
// folder, and stops everything when the test ends, however it ends (its parent's end is
// enough). The state file it writes tells the ports, process ids and folders.
#pragma once

#include <hiredis/hiredis.h>
#include <pqxx/pqxx>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace prismora::server::testing {

class Services {
 public:
  ~Services() { Stop(); }

  // servers: player servers behind nginx (0: only PostgreSQL and Redis). False with *error.
  // extra: more serve-cluster options (a later --create-rate or --conn-limit wins).
  bool Start(int servers, std::string* error, const std::vector<std::string>& extra = {}) {
    state_ = std::filesystem::temp_directory_path() /
             ("prismora-services-" + std::to_string(getpid()) + "-" + std::to_string(counter_++));
    std::vector<std::string> args = {std::string(PRISMORA_SOURCE_DIR) + "/scripts/serve-cluster", "--servers",
                                     std::to_string(servers), "--state", state_.string(), "--build-dir",
                                     PRISMORA_BINARY_DIR, "--create-rate", "1000", "--conn-limit", "1000"};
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
      *error = "cannot run scripts/serve-cluster";
      return false;
    }
    std::string text;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(90);
    while (text.find("ready\n") == std::string::npos && std::chrono::steady_clock::now() < end) {
      pollfd p{out[0], POLLIN, 0};
      if (poll(&p, 1, 100) <= 0) continue;
      char buf[512];
      ssize_t n = read(out[0], buf, sizeof buf);
      if (n <= 0) break;
      text.append(buf, static_cast<size_t>(n));
    }
    close(out[0]);
    if (text.find("ready\n") == std::string::npos) {
      *error = "scripts/serve-cluster did not get ready: " + text;
      Stop();
      return false;
    }
    std::ifstream in(state_);
    for (std::string line; std::getline(in, line);) {
      auto eq = line.find('=');
      if (eq != std::string::npos) values_[line.substr(0, eq)] = line.substr(eq + 1);
    }
    // The servers this test starts find the password where libpq looks for it.
    setenv("PGPASSWORD", Value("PG_PASSWORD").c_str(), 1);
    return true;
  }

  void Stop() {
    if (pid_ <= 0) return;
    StopRedisChild();
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
    std::filesystem::remove(state_);
  }

  std::string Value(const std::string& key) const {
    auto it = values_.find(key);
    return it == values_.end() ? "" : it->second;
  }
  std::vector<int> Ints(const std::string& key) const {
    std::vector<int> out;
    std::istringstream in(Value(key));
    for (int v; in >> v;) out.push_back(v);
    return out;
  }
  std::string Store(const std::string& db = "prismora") const {
    return "host=127.0.0.1 port=" + Value("PG_PORT") + " user=prismora dbname=" + db;
  }
  std::string Redis() const { return "127.0.0.1:" + Value("REDIS_PORT"); }
  int NginxPort() const {
    const std::string url = Value("URL");
    return url.empty() ? 0 : std::stoi(url.substr(url.rfind(':') + 1));
  }

  // A fresh database; its connection string.
  std::string NewDatabase() {
    const std::string name = "t" + std::to_string(databases_++);
    pqxx::connection c(Store("postgres"));
    pqxx::nontransaction(c).exec("CREATE DATABASE " + name);
    return Store(name);
  }

  // Runs one Redis command; the reply as text (integers in decimal, arrays joined by spaces),
  // or "!" when Redis did not answer.
  std::string RedisCommand(const std::vector<std::string>& args) const {
    timeval tv{2, 0};
    redisContext* c = redisConnectWithTimeout("127.0.0.1", std::stoi(Value("REDIS_PORT")), tv);
    if (!c || c->err) {
      if (c) redisFree(c);
      return "!";
    }
    std::vector<const char*> argv;
    std::vector<size_t> lens;
    for (const auto& a : args) {
      argv.push_back(a.data());
      lens.push_back(a.size());
    }
    auto* r = static_cast<redisReply*>(redisCommandArgv(c, static_cast<int>(args.size()), argv.data(), lens.data()));
    std::string out = "!";
    if (r) {
      if (r->type == REDIS_REPLY_INTEGER) {
        out = std::to_string(r->integer);
      } else if (r->type == REDIS_REPLY_ARRAY) {
        out.clear();
        for (size_t i = 0; i < r->elements; ++i) out += (i ? " " : "") + std::string(r->element[i]->str ? r->element[i]->str : "");
      } else if (r->str) {
        out = r->str;
      } else {
        out = "";
      }
      freeReplyObject(r);
    }
    redisFree(c);
    return out;
  }

  // PostgreSQL stopped as a crash would (-m immediate) and started again.
  bool PgCtl(const std::string& what) const {
    std::string cmd = Value("PG_CTL") + " -D '" + Value("PG_DATA") + "' -w -t 60 " + what + " >/dev/null 2>&1";
    if (what == "start") cmd = Value("PG_CTL") + " -D '" + Value("PG_DATA") + "' -l '" + Value("PG_LOG") +
                               "' -w -t 60 start >/dev/null 2>&1";
    return std::system(cmd.c_str()) == 0;
  }

  // Redis killed (SIGKILL) and a new, empty one started on the same port.
  void KillRedis() {
    StopRedisChild();
    if (!redisKilled_) {
      kill(std::stoi(Value("REDIS_PID")), SIGKILL);
      redisKilled_ = true;
    }
  }
  bool StartRedis() {
    const std::string dir = Value("DIR") + "/redis";
    std::vector<std::string> args = {"redis-server", "--port", Value("REDIS_PORT"), "--bind", "127.0.0.1",
                                     "--protected-mode", "yes", "--save", "", "--appendonly", "no", "--dir", dir,
                                     "--logfile", dir + "/log2", "--daemonize", "no"};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    if (posix_spawnp(&redisChild_, "redis-server", nullptr, nullptr, argv.data(), environ) != 0) return false;
    for (int i = 0; i < 200; ++i) {
      if (RedisCommand({"PING"}) == "PONG") return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    return false;
  }

 private:
  void StopRedisChild() {
    if (redisChild_ <= 0) return;
    kill(redisChild_, SIGKILL);
    waitpid(redisChild_, nullptr, 0);
    redisChild_ = -1;
  }

  static inline int counter_ = 0;
  pid_t pid_ = -1;
  pid_t redisChild_ = -1;
  bool redisKilled_ = false;
  int databases_ = 0;
  std::filesystem::path state_;
  std::map<std::string, std::string> values_;
};

}  // namespace prismora::server::testing

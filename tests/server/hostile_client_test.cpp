// The player server against hostile clients, over raw loopback sockets: oversized chunked
// bodies and headers refused while reading (and no memory kept), slow and idle connections
// that hold nobody up, the per-address connection cap, request smuggling refused, the account
// creation limit, and move counts below a level's minimum. Also the request parser on its own,
// fed byte by byte.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <fstream>
#include <thread>

#include "server/http_request.h"
#include "server/level_minimums.h"
#include "server_fixture.h"

namespace prismora::server::testing {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// One raw TCP connection to the server, optionally from another loopback address.
class Raw {
 public:
  explicit Raw(int port, const char* from = nullptr) {
    fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (from) {
      sockaddr_in src{};
      src.sin_family = AF_INET;
      inet_pton(AF_INET, from, &src.sin_addr);
      bind(fd_, reinterpret_cast<sockaddr*>(&src), sizeof src);
    }
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    inet_pton(AF_INET, "127.0.0.1", &a.sin_addr);
    ok_ = connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    int one = 1;
    setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  }
  ~Raw() {
    if (fd_ >= 0) close(fd_);
  }
  Raw(const Raw&) = delete;
  Raw& operator=(const Raw&) = delete;
  Raw(Raw&& o) noexcept : fd_(o.fd_), ok_(o.ok_), in_(std::move(o.in_)) { o.fd_ = -1; }

  bool connected() const { return ok_; }
  // False once the server has closed or reset the connection.
  bool Send(const std::string& data) {
    size_t sent = 0;
    while (sent < data.size()) {
      ssize_t n = send(fd_, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
      if (n <= 0) return false;
      sent += static_cast<size_t>(n);
    }
    return true;
  }
  // Waits up to `wait` for a whole answer (status line, headers, Content-Length body). The
  // status, 0 when the connection ended (or the time ran out) first.
  struct Answer {
    int status = 0;
    std::string head, body;
    bool closed = false;  // the server closed the connection (after the answer, if any)
  };
  Answer Read(std::chrono::milliseconds wait = 5000ms) {
    Answer a;
    const auto end = Clock::now() + wait;
    for (;;) {
      const size_t headEnd = in_.find("\r\n\r\n");
      if (headEnd != std::string::npos) {
        a.head = in_.substr(0, headEnd);
        size_t length = 0;
        if (auto p = Lower(a.head).find("content-length:"); p != std::string::npos)
          length = std::stoul(a.head.substr(p + 15));
        if (in_.size() >= headEnd + 4 + length) {
          a.body = in_.substr(headEnd + 4, length);
          std::sscanf(a.head.c_str(), "HTTP/1.1 %d", &a.status);
          in_.erase(0, headEnd + 4 + length);
          // A 100 Continue is not the answer.
          if (a.status == 100) return Read(std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()));
          return a;
        }
      }
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
      if (left <= 0) return a;
      pollfd p{fd_, POLLIN, 0};
      if (poll(&p, 1, static_cast<int>(left)) <= 0) continue;
      char buf[65536];
      ssize_t n = recv(fd_, buf, sizeof buf, 0);
      if (n <= 0) {
        a.closed = true;
        return a;
      }
      in_.append(buf, static_cast<size_t>(n));
    }
  }
  // Whether the server ends the connection within `wait` (reading and dropping what it sends).
  bool ClosedWithin(std::chrono::milliseconds wait) {
    const auto end = Clock::now() + wait;
    while (Clock::now() < end) {
      pollfd p{fd_, POLLIN, 0};
      if (poll(&p, 1, 50) <= 0) continue;
      char buf[4096];
      ssize_t n = recv(fd_, buf, sizeof buf, 0);
      if (n <= 0) return true;
      in_.append(buf, static_cast<size_t>(n));
    }
    return false;
  }
  const std::string& pending() const { return in_; }

  static std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
  }

 private:
  int fd_ = -1;
  bool ok_ = false;
  std::string in_;
};

std::string RankRequest(const std::string& player) {
  return "GET /api/v1/rank/player HTTP/1.1\r\nHost: x\r\nX-Player: " + player + "\r\n\r\n";
}

std::string CreateBody(const std::string& name) {
  return "{\"nickname\":\"" + name + "\",\"level\":1,\"head\":1}";
}

std::string CreateRequest(const std::string& name) {
  const std::string body = CreateBody(name);
  return "POST /api/v1/player HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\nContent-Length: " +
         std::to_string(body.size()) + "\r\n\r\n" + body;
}

// Resident memory of a process in KiB.
long RssKb(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  return -1;
}

class HostileTest : public ServerTest {
 protected:
  // A server with other flags (the fixture's own one is stopped first).
  void Restart(std::vector<std::string> extra) {
    server_.Stop();
    std::filesystem::remove(db());
    ASSERT_TRUE(server_.Start(db(), std::move(extra)));
  }
};

TEST_F(HostileTest, OversizedChunkedBodiesAndHeadersAreRefusedWhileReadingAndLeaveNoMemory) {
  const long before = RssKb(server_.pid());
  ASSERT_GT(before, 0);
  // Chunks adding up past 4 KiB: 413 once the limit is crossed, long before the client is done;
  // one chunk announcing 64 MiB: 413 from its size line alone.
  struct Case {
    const char* what;
    std::string head;
    std::string chunk;
    int status;
  } cases[] = {
      {"many small chunks", "POST /api/v1/player HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n",
       "400\r\n" + std::string(1024, 'a') + "\r\n", 413},
      {"one huge chunk", "POST /api/v1/player HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n",
       "4000000\r\n" + std::string(65536, 'a'), 413},
      {"one endless header", "GET /api/v1/rank/player HTTP/1.1\r\nHost: x\r\nX-Junk: ", std::string(65536, 'j'),
       431},
      {"many headers", "GET /api/v1/rank/player HTTP/1.1\r\nHost: x\r\n", "X-A: 1\r\n", 431},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Eight connections at once, each offering up to 8 MiB.
    std::vector<Raw> conns;
    for (int i = 0; i < 8; ++i) {
      conns.emplace_back(server_.port());
      ASSERT_TRUE(conns.back().connected());
      ASSERT_TRUE(conns.back().Send(c.head));
    }
    std::vector<std::thread> senders;
    std::atomic<size_t> offered{0};
    for (auto& conn : conns)
      senders.emplace_back([&] {
        for (size_t sent = 0; sent < (size_t{8} << 20); sent += c.chunk.size()) {
          if (!conn.Send(c.chunk)) return;  // the server has answered and closed
          offered += c.chunk.size();
        }
      });
    for (auto& t : senders) t.join();
    for (auto& conn : conns) {
      Raw::Answer a = conn.Read();
      EXPECT_EQ(a.status, c.status) << a.head;
      EXPECT_NE(a.head.find("Connection: close"), std::string::npos);
      json body = json::parse(a.body, nullptr, false);
      ASSERT_TRUE(body.is_object()) << a.body;
      EXPECT_EQ(body["status"]["code"], c.status);
    }
    // The server stopped reading early: far less than the 64 MiB offered went in.
    EXPECT_LT(offered.load(), size_t{32} << 20);
  }
  // Nothing of it was kept, and the server still answers.
  EXPECT_LT(RssKb(server_.pid()) - before, 32 * 1024);
  const std::string me = NewPlayer("Still", 2);
  EXPECT_EQ(Rank(me).status, 200);
}

TEST_F(HostileTest, SlowAndIdleClientsHoldNoWorkerAndSlowRequestsEndAtTheirDeadline) {
  // Few workers and a high per-address cap, so only the front's design keeps this working.
  Restart({"--threads", "4", "--per-address", "1000"});
  const std::string me = NewPlayer("Patient", 3);
  // 150 connections sending one header byte now and then, 100 idle keep-alive connections
  // after one answered request each.
  std::vector<Raw> slow, idle;
  for (int i = 0; i < 150; ++i) {
    slow.emplace_back(server_.port());
    ASSERT_TRUE(slow.back().Send("GET /api/v1/rank/player HTTP/1.1\r\nX"));
  }
  for (int i = 0; i < 100; ++i) {
    idle.emplace_back(server_.port());
    ASSERT_TRUE(idle.back().Send(RankRequest(me)));
    ASSERT_EQ(idle.back().Read().status, 200);
  }
  const auto started = Clock::now();
  std::atomic<bool> trickling{true};
  std::thread trickle([&] {
    // A byte every 500 ms: a time-out restarted by each byte would never fire.
    while (trickling) {
      for (auto& s : slow) s.Send("-");
      std::this_thread::sleep_for(500ms);
    }
  });
  // A normal request is answered at once.
  for (int i = 0; i < 5; ++i) {
    Raw fresh(server_.port());
    const auto t0 = Clock::now();
    ASSERT_TRUE(fresh.Send(RankRequest(me)));
    Raw::Answer a = fresh.Read(3000ms);
    EXPECT_EQ(a.status, 200);
    EXPECT_LT(Clock::now() - t0, 1000ms);
  }
  // The slow requests end with 408 at their whole-request deadline (10 s after their first
  // byte), however steadily they trickle; the idle ones are closed after the keep-alive time.
  Raw::Answer late = slow.front().Read(15000ms);
  const auto waited = Clock::now() - started;
  trickling = false;
  trickle.join();
  EXPECT_EQ(late.status, 408) << late.head;
  EXPECT_GT(waited, 8s);
  EXPECT_LT(waited, 13s);
  EXPECT_TRUE(idle.front().ClosedWithin(3000ms));
}

TEST_F(HostileTest, ConnectionsPerAddressAreCappedOthersStillGetIn) {
  Restart({"--per-address", "8"});
  const std::string me = NewPlayer("Crowd", 3);
  std::vector<Raw> mine;
  for (int i = 0; i < 8; ++i) {
    mine.emplace_back(server_.port());
    ASSERT_TRUE(mine.back().Send(RankRequest(me)));
    ASSERT_EQ(mine.back().Read().status, 200);
  }
  // The ninth from the same address is turned away at once...
  Raw extra(server_.port());
  extra.Send(RankRequest(me));
  Raw::Answer a = extra.Read(3000ms);
  EXPECT_TRUE(a.status == 429 || (a.status == 0 && a.closed)) << a.head;
  if (a.status == 429) {
    EXPECT_NE(a.head.find("Retry-After: "), std::string::npos);
  }
  // ... while another address is served, and a place freed is taken again.
  Raw other(server_.port(), "127.0.0.2");
  ASSERT_TRUE(other.Send(RankRequest(me)));
  EXPECT_EQ(other.Read().status, 200);
  mine.pop_back();
  std::this_thread::sleep_for(300ms);
  Raw again(server_.port());
  ASSERT_TRUE(again.Send(RankRequest(me)));
  EXPECT_EQ(again.Read().status, 200);
}

TEST_F(HostileTest, AmbiguousFramingIsRefusedAndNothingSmuggledIsAnswered) {
  const std::string me = NewPlayer("Framed", 3);
  const std::string body = CreateBody("Smuggled");
  const std::string inner = RankRequest(me);
  const std::string len = std::to_string(body.size());
  struct Case {
    const char* what;
    std::string request;
    int status;
  } cases[] = {
      {"two different lengths",
       "POST /api/v1/player HTTP/1.1\r\nHost: x\r\nContent-Length: " + len + "\r\nContent-Length: 5\r\n\r\n" + body +
           inner,
       400},
      {"a length list that disagrees",
       "POST /api/v1/player HTTP/1.1\r\nHost: x\r\nContent-Length: " + len + ", 5\r\n\r\n" + body + inner, 400},
      {"chunked and a length",
       "POST /api/v1/player HTTP/1.1\r\nHost: x\r\nContent-Length: 4\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n" +
           inner,
       400},
      {"chunked after another coding",
       "POST /api/v1/player HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: gzip, chunked\r\n\r\n0\r\n\r\n" + inner, 400},
      {"two encodings fields",
       "POST /api/v1/player HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\nTransfer-Encoding: identity\r\n\r\n0\r\n\r\n" +
           inner,
       400},
      {"space before the colon",
       "POST /api/v1/player HTTP/1.1\r\nHost: x\r\nContent-Length : " + len + "\r\n\r\n" + body + inner, 400},
      {"folded header", "GET /api/v1/rank/player HTTP/1.1\r\nHost: x\r\nX-Player: " + me + "\r\n  folded\r\n\r\n", 400},
      {"bare CR", "GET /api/v1/rank/player HTTP/1.1\r\nHost: x\rX-Player: " + me + "\r\n\r\n", 400},
      {"bad chunk size",
       "POST /api/v1/player HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n-5\r\n" + body + "\r\n0\r\n\r\n", 400},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Raw r(server_.port());
    ASSERT_TRUE(r.Send(c.request));
    Raw::Answer a = r.Read();
    EXPECT_EQ(a.status, c.status) << a.head << "\n" << a.body;
    // The connection ends: the request behind it is never answered.
    EXPECT_TRUE(r.ClosedWithin(3000ms));
    EXPECT_EQ(r.pending().find("HTTP/1.1"), std::string::npos) << r.pending();
  }
  // Nobody was created by any of them; the same length twice, and a well-formed chunked body,
  // are fine.
  EXPECT_EQ(Rank(me).body["data"]["topRanks"].size(), 1u);
  Raw same(server_.port());
  ASSERT_TRUE(same.Send("POST /api/v1/player HTTP/1.1\r\nHost: x\r\nContent-Length: " + len +
                        "\r\nContent-Length: " + len + "\r\n\r\n" + body));
  EXPECT_EQ(same.Read().status, 200);
  char size[16];
  std::snprintf(size, sizeof size, "%zx", body.size() - 5);
  Raw chunked(server_.port());
  ASSERT_TRUE(chunked.Send("POST /api/v1/player HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n5\r\n" +
                            body.substr(0, 5) + "\r\n" + size + "\r\n" + body.substr(5) + "\r\n0\r\n\r\n"));
  EXPECT_EQ(chunked.Read().status, 200);
}

TEST_F(HostileTest, AccountCreationIsLimitedPerAddressWithRetryAfter) {
  Restart({"--create-limit", "3/60"});
  for (int i = 0; i < 3; ++i) {
    Raw r(server_.port());
    ASSERT_TRUE(r.Send(CreateRequest("P" + std::to_string(i))));
    EXPECT_EQ(r.Read().status, 200);
  }
  Raw r(server_.port());
  ASSERT_TRUE(r.Send(CreateRequest("Flood")));
  Raw::Answer a = r.Read();
  EXPECT_EQ(a.status, 429);
  const size_t at = a.head.find("Retry-After: ");
  ASSERT_NE(at, std::string::npos) << a.head;
  const int wait = std::stoi(a.head.substr(at + 13));
  EXPECT_GE(wait, 1);
  EXPECT_LE(wait, 20);  // one account every 20 s
  EXPECT_EQ(json::parse(a.body)["status"]["code"], 429);
  // Another address has its own allowance; rankings and uploads are not limited.
  Raw other(server_.port(), "127.0.0.3");
  ASSERT_TRUE(other.Send(CreateRequest("Elsewhere")));
  Raw::Answer ok = other.Read();
  ASSERT_EQ(ok.status, 200);
  const std::string id = json::parse(ok.body)["data"]["id"];
  for (int i = 0; i < 10; ++i) EXPECT_EQ(Rank(id).status, 200);
}

TEST_F(HostileTest, MoveCountsBelowTheLevelsMinimumAreRefusedAndChangeNothing) {
  LevelMinimums mins;
  std::string error;
  ASSERT_TRUE(mins.Load(std::string(PRISMORA_SOURCE_DIR) + "/assets/tables", &error)) << error;
  const int32_t min40 = mins.For(40), min41 = mins.For(41);
  EXPECT_EQ(mins.For(mins.levels() + 1), 1);  // past the table: not checked
  ASSERT_GT(min40, 1);
  const std::string me = NewPlayer("Honest", 40);
  // A first win of level 40 uploads level 41: the count is checked against level 40.
  Reply r = Upload(me, 41, 1, min40 - 1);
  EXPECT_EQ(r.status, 400) << r.body.dump();
  EXPECT_EQ(r.body["status"]["message"], "step: " + std::to_string(min40 - 1) + " is fewer moves than level 40 can be won in (" +
                                             std::to_string(min40) + ")");
  EXPECT_EQ(Rank(me).body["data"]["myRanks"][0]["level"], 40);  // the level did not rise either
  r = Upload(me, 41, 1, min40);
  ASSERT_EQ(r.status, 200) << r.body.dump();
  EXPECT_EQ(r.body["data"]["levelRanks"][0]["step"], min40);
  // A replay of level 41 (uploads 41 once the player is there) is checked against level 41.
  EXPECT_EQ(Upload(me, 41, 1, min41 - 1).status, min41 > 1 ? 400 : 200);
  EXPECT_EQ(Upload(me, 41, 1, min41).status, 200);
  // Past the last table level the game makes the levels; the server does not check their
  // counts (the last table level's minimum does not bind a made level).
  const std::string far = NewPlayer("Far", 5000);
  EXPECT_EQ(Upload(far, 5000, 1, 1).status, 200);
  EXPECT_EQ(Upload(far, 5001, 1, 1).status, 200);
  EXPECT_EQ(Rank(far).body["data"]["myRanks"][0]["level"], 5001);  // the ranking carries on
  // A profile change carries no count and is never refused for it.
  EXPECT_EQ(Upload(me, 41, 3, -1).status, 200);
}

TEST(ServerTables, MissingOrIncompleteTablesStopTheServerWithAMessage) {
  auto dir = std::filesystem::temp_directory_path() / ("prismora-server-tables-" + std::to_string(getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir / "tables");
  for (const char* name : {"Level", "Level_A", "Level_B"})
    std::filesystem::copy_file(std::string(PRISMORA_SOURCE_DIR) + "/assets/tables/" + name + ".json",
                               dir / "tables" / (std::string(name) + ".json"));
  {
    std::ofstream(dir / "tables" / "Level_A.json") << R"([{"Id":1,"BottleCount":4,"Rows":[[0]]}])";
  }
  RunResult r = RunServer({"--tables", (dir / "tables").string(), "--db", (dir / "a.db").string()}, dir);
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("Level_A: row 1 (Id 1): no MinSteps"), std::string::npos) << r.err;
  r = RunServer({"--tables", (dir / "none").string(), "--db", (dir / "a.db").string()}, dir);
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("cannot read"), std::string::npos) << r.err;
  r = RunServer({"--create-limit", "10", "--db", (dir / "a.db").string()}, dir);
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_NE(r.err.find("--create-limit expects COUNT/SECONDS"), std::string::npos) << r.err;
  std::filesystem::remove_all(dir);
}

// The parser alone: every case fed whole and byte by byte must end the same way.
TEST(RequestParser, FramingLimitsAndPipeliningByteByByte) {
  struct Case {
    const char* what;
    std::string bytes;
    RequestParser::Result result;
    int status;        // on Error
    std::string body;  // on Done
  } cases[] = {
      {"length body", "PUT /a HTTP/1.1\r\nContent-Length: 3\r\n\r\nabcNEXT", RequestParser::Result::Done, 0, "abc"},
      {"chunked with extension and trailer",
       "POST /a HTTP/1.1\r\nTransfer-Encoding: Chunked\r\n\r\n3;x=y\r\nabc\r\n2\r\nde\r\n0\r\nT: 1\r\n\r\nNEXT",
       RequestParser::Result::Done, 0, "abcde"},
      {"bare LF lines", "GET /a?q=1 HTTP/1.0\nConnection: keep-alive\n\n", RequestParser::Result::Done, 0, ""},
      {"body at the limit", "PUT /a HTTP/1.1\r\nContent-Length: 16\r\n\r\n" + std::string(16, 'b'),
       RequestParser::Result::Done, 0, std::string(16, 'b')},
      {"length over the limit", "PUT /a HTTP/1.1\r\nContent-Length: 17\r\n\r\n", RequestParser::Result::Error, 413, ""},
      {"huge length", "PUT /a HTTP/1.1\r\nContent-Length: 99999999999999999999\r\n\r\n", RequestParser::Result::Error,
       400, ""},
      {"chunks over the limit", "PUT /a HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n9\r\n123456789\r\n8\r\n",
       RequestParser::Result::Error, 413, ""},
      {"chunk without line end", "PUT /a HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n1\r\naX", RequestParser::Result::Error,
       400, ""},
      {"long request line", "GET /" + std::string(200, 'a') + " HTTP/1.1\r\n", RequestParser::Result::Error, 414, ""},
      {"headers too large", "GET / HTTP/1.1\r\nX: " + std::string(300, 'h'), RequestParser::Result::Error, 431, ""},
      {"too many headers", "GET / HTTP/1.1\r\nA: 1\r\nB: 1\r\nC: 1\r\nD: 1\r\nE: 1\r\n", RequestParser::Result::Error,
       431, ""},
      {"trailer counts", "POST /a HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n0\r\nA: 1\r\nB: 1\r\nC: 1\r\nD: 1\r\nE: 1\r\n",
       RequestParser::Result::Error, 431, ""},
      {"HTTP/2 preface", "PRI * HTTP/2.0\r\n\r\n", RequestParser::Result::Error, 505, ""},
      {"not HTTP", "hello\r\n", RequestParser::Result::Error, 400, ""},
      {"chunked in HTTP/1.0", "POST /a HTTP/1.0\r\nTransfer-Encoding: chunked\r\n\r\n", RequestParser::Result::Error, 400,
       ""},
      {"unfinished", "GET /a HTTP/1.1\r\nHost: x\r\n", RequestParser::Result::NeedMore, 0, ""},
  };
  HttpLimits limits;
  limits.maxRequestLine = 128;
  limits.maxHeaderBytes = 256;
  limits.maxHeaders = 4;
  limits.maxBody = 16;
  for (const auto& c : cases) {
    for (bool byByte : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (byByte ? ", byte by byte" : ", whole"));
      RequestParser p(limits);
      RequestParser::Result r = RequestParser::Result::NeedMore;
      size_t consumed = 0;
      if (byByte) {
        for (size_t i = 0; i < c.bytes.size() && r == RequestParser::Result::NeedMore; ++i) {
          size_t used = 0;
          r = p.Feed(c.bytes.data() + i, 1, &used);
          consumed += used;
        }
      } else {
        r = p.Feed(c.bytes.data(), c.bytes.size(), &consumed);
      }
      ASSERT_EQ(r, c.result) << p.errorMessage();
      if (r == RequestParser::Result::Error) {
        EXPECT_EQ(p.errorStatus(), c.status) << p.errorMessage();
      }
      if (r == RequestParser::Result::Done) {
        EXPECT_EQ(p.request().body, c.body);
        // What follows the request is left for the next one.
        const std::string rest = c.bytes.substr(consumed);
        EXPECT_TRUE(rest.empty() || rest == "NEXT") << rest;
      }
    }
  }
  // HTTP/1.0 closes unless asked to keep alive; HTTP/1.1 keeps alive unless asked to close.
  RequestParser p(limits);
  size_t used = 0;
  const std::string close11 = "GET / HTTP/1.1\r\nConnection: close\r\n\r\n";
  ASSERT_EQ(p.Feed(close11.data(), close11.size(), &used), RequestParser::Result::Done);
  EXPECT_FALSE(p.request().keepAlive);
  p.Reset();
  const std::string plain10 = "GET /x?y HTTP/1.0\r\n\r\n";
  ASSERT_EQ(p.Feed(plain10.data(), plain10.size(), &used), RequestParser::Result::Done);
  EXPECT_FALSE(p.request().keepAlive);
  EXPECT_EQ(p.request().path, "/x");
}

}  // namespace
}  // namespace prismora::server::testing

/*
 * Serves HTTP over non-blocking sockets with one epoll thread per loop and two pools of worker
 * threads. A loop accepts a connection, feeds its bytes to the parser and hands a whole request to
 * a pool; the worker runs the handler, puts the answer in the loop's done list and wakes the loop,
 * which writes it. While the server runs, a connection is touched only by its own loop's thread,
 * so workers name it by id. Bind must succeed before Run; after Stop, Run ends the loops first and
 * then the workers.
 */
#include "server/http_front.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <iostream>
#include <mutex>
#include <thread>
#include <unordered_map>

namespace prismora::server {

namespace {

// Steady clock, so a change of the wall clock cannot expire or extend a deadline.
int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// The address a peer is counted under: IPv4 as it is, IPv6 by its /64 (one subscriber's
// network), an IPv4-mapped IPv6 address as the IPv4 address.
std::string PeerKey(const sockaddr_storage& sa) {
  char text[INET6_ADDRSTRLEN] = {0};
  if (sa.ss_family == AF_INET) {
    inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in&>(sa).sin_addr, text, sizeof text);
    return text;
  }
  if (sa.ss_family == AF_INET6) {
    in6_addr a = reinterpret_cast<const sockaddr_in6&>(sa).sin6_addr;
    if (IN6_IS_ADDR_V4MAPPED(&a)) {
      inet_ntop(AF_INET, a.s6_addr + 12, text, sizeof text);
      return text;
    }
    // Clears the low 64 bits, so all hosts of one /64 give the same text and share one count.
    std::memset(a.s6_addr + 8, 0, 8);
    inet_ntop(AF_INET6, &a, text, sizeof text);
    return std::string(text) + "/64";
  }
  return "?";
}

constexpr size_t kReadChunk = 16384;
constexpr size_t kDrainBytes = 65536;  // read and dropped after an error answer, before closing
constexpr int64_t kDrainMs = 2000;
constexpr int64_t kTickMs = 200;

struct Task {
  void* loop = nullptr;  // the event loop that owns the connection
  // An id and not a pointer, since the connection may be gone before the answer is ready.
  uint64_t conn = 0;
  HttpRequest request;
  std::string peer;
};

// A fixed set of threads taking tasks in arrival order.
class Pool {
 public:
  void Start(int threads, std::function<void(Task&)> run) {
    // Set before the first thread starts, as the workers read it without the lock.
    run_ = std::move(run);
    for (int i = 0; i < threads; ++i) threads_.emplace_back([this] { Loop(); });
  }
  void Push(Task t) {
    {
      std::lock_guard<std::mutex> lock(mu_);
      tasks_.push_back(std::move(t));
    }
    cv_.notify_one();
  }
  // Lets the threads empty the queue before they end. A task pushed after Join has returned would
  // stay in the queue.
  void Join() {
    {
      std::lock_guard<std::mutex> lock(mu_);
      stop_ = true;
    }
    cv_.notify_all();
    for (auto& t : threads_) t.join();
    threads_.clear();
  }

 private:
  void Loop() {
    for (;;) {
      Task t;
      {
        std::unique_lock<std::mutex> lock(mu_);
        cv_.wait(lock, [this] { return stop_ || !tasks_.empty(); });
        // The wait ended without a task, so stop_ is set; queued tasks are taken first.
        if (tasks_.empty()) return;
        t = std::move(tasks_.front());
        tasks_.pop_front();
      }
      run_(t);
    }
  }
  std::function<void(Task&)> run_;
  std::vector<std::thread> threads_;
  std::mutex mu_;
  std::condition_variable cv_;
  std::deque<Task> tasks_;
  bool stop_ = false;
};

}  // namespace

const char* HttpFront::Reason(int status) {
  switch (status) {
    case 100: return "Continue";
    case 200: return "OK";
    case 204: return "No Content";
    case 400: return "Bad Request";
    case 404: return "Not Found";
    case 408: return "Request Timeout";
    case 413: return "Payload Too Large";
    case 414: return "URI Too Long";
    case 429: return "Too Many Requests";
    case 431: return "Request Header Fields Too Large";
    case 500: return "Internal Server Error";
    case 503: return "Service Unavailable";
    case 505: return "HTTP Version Not Supported";
    default: return "Unknown";
  }
}

// What every event loop shares: the options, the handler, the worker pools and the counts that
// span all connections.
struct HttpFront::Impl {
  struct Loop;

  HttpFront& self;
  FrontOptions opt;
  Handler handler;
  ErrorBody errorBody;
  std::atomic<bool> stopping{false};
  Pool readers, writers;
  std::mutex addressMu;
  std::unordered_map<std::string, size_t> perAddress;
  std::atomic<size_t> connections{0};
  std::vector<std::unique_ptr<Loop>> loops;

  Impl(HttpFront& s, FrontOptions o, Handler h, ErrorBody e)
      : self(s), opt(std::move(o)), handler(std::move(h)), errorBody(std::move(e)) {}

  FrontAnswer ErrorAnswer(int status, const std::string& message) const {
    FrontAnswer a;
    a.status = status;
    a.body = errorBody(status, message);
    return a;
  }

  // A place for a connection from peer; false when its address (or the server) is full.
  bool Admit(const std::string& peer) {
    std::lock_guard<std::mutex> lock(addressMu);
    size_t& n = perAddress[peer];
    if (n >= opt.maxPerAddress) {
      // The lookup above has just made this entry (the limit is 0), so it is taken out again and
      // refused peers do not pile up in the map.
      if (n == 0) perAddress.erase(peer);
      return false;
    }
    ++n;
    ++connections;
    return true;
  }
  void Release(const std::string& peer) {
    std::lock_guard<std::mutex> lock(addressMu);
    if (auto it = perAddress.find(peer); it != perAddress.end() && --it->second == 0) perAddress.erase(it);
    --connections;
  }

  void RunTask(Task& t);
};

// One event thread: its own listening socket (SO_REUSEPORT: the kernel spreads new connections
// over the loops), its epoll set and its connections.
struct HttpFront::Impl::Loop {
  // Reading leads to Busy when a request is whole, Busy to Writing when its answer comes, and
  // Writing back to Reading, to a close, or to Draining after an error answer. A refused request
  // goes from Reading straight to Writing.
  enum class Phase { Reading, Busy, Writing, Draining };

  struct Conn {
    int fd = -1;
    uint64_t id = 0;
    std::string peer;
    RequestParser parser;
    std::string in;  // bytes read past the request being answered (a pipelined next request)
    std::string out;
    size_t outPos = 0;
    Phase phase = Phase::Reading;
    bool closeAfterWrite = false;
    bool drainAfterWrite = false;
    size_t drained = 0;
    int64_t deadline = 0;      // when the current phase gives up
    int64_t lastActive = 0;
    explicit Conn(const HttpLimits& l) : parser(l) {}
  };

  struct Done {
    uint64_t conn = 0;
    FrontAnswer answer;
    bool keepAlive = true;
  };

  Impl& shared;
  HttpFront& self;
  const FrontOptions& opt;
  int listenFd = -1, epollFd = -1, wakeFd = -1;
  const std::atomic<bool>& stopping;
  std::unordered_map<uint64_t, std::unique_ptr<Conn>> conns;
  // Starts at 1 because event id 0 stands for the listening socket. Ids are not reused, so a late
  // answer cannot reach a newer connection.
  uint64_t nextId = 1;
  // Guards done, which workers fill and the loop empties.
  std::mutex doneMu;
  std::vector<Done> done;

  explicit Loop(Impl& s) : shared(s), self(s.self), opt(s.opt), stopping(s.stopping) {
    epollFd = epoll_create1(EPOLL_CLOEXEC);
    wakeFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  }

  ~Loop() {
    for (auto& [id, c] : conns) close(c->fd);
    if (listenFd >= 0) close(listenFd);
    if (epollFd >= 0) close(epollFd);
    if (wakeFd >= 0) close(wakeFd);
  }

  void Wake() {
    uint64_t one = 1;
    // This adds to the eventfd's counter. A full counter would refuse the write, but then the
    // descriptor is already readable and the loop wakes anyway.
    ssize_t ignored = write(wakeFd, &one, sizeof one);
    (void)ignored;
  }

  // ---- answers ----

  std::string Render(const FrontAnswer& a, bool keepAlive) const {
    std::string s;
    s.reserve(a.body.size() + 160);
    s += "HTTP/1.1 ";
    s += std::to_string(a.status);
    s += ' ';
    s += Reason(a.status);
    if (a.status != 204) {  // a 204 (a CORS preflight) carries no body and no length
      s += "\r\nContent-Type: application/json; charset=utf-8\r\nContent-Length: ";
      s += std::to_string(a.body.size());
    }
    s += keepAlive ? "\r\nKeep-Alive: timeout=" + std::to_string(opt.idleSeconds) : std::string("\r\nConnection: close");
    s += "\r\n";
    for (const auto& [k, v] : a.headers) s += k + ": " + v + "\r\n";
    s += "\r\n";
    s += a.body;
    return s;
  }

  FrontAnswer ErrorAnswer(int status, const std::string& message) const { return shared.ErrorAnswer(status, message); }

  // ---- connections ----

  void CloseConn(Conn& c) {
    // Gives back all that Accept took: the epoll entry, the descriptor, the place from Admit and
    // the map entry. Callers that walk conns must finish the walk first, as the erase invalidates
    // the iterator.
    epoll_ctl(epollFd, EPOLL_CTL_DEL, c.fd, nullptr);
    close(c.fd);
    shared.Release(c.peer);
    conns.erase(c.id);  // c is gone after this
  }

  // Sends an answer; the connection closes after it (keepAlive false) or reads the next request.
  void Answer(Conn& c, const FrontAnswer& a, bool keepAlive, bool drain) {
    // Appended, not assigned: out may still hold an unsent part of a 100 Continue.
    c.out += Render(a, keepAlive);
    c.phase = Phase::Writing;
    c.closeAfterWrite = !keepAlive;
    c.drainAfterWrite = drain;
    c.deadline = NowMs() + opt.writeSeconds * 1000;
    // Flush may close and free c, so nothing may touch c after this.
    Flush(c);
  }

  void Refuse(Conn& c, int status, const std::string& message) {
    // Adds 1 for a status other than 408; Sweep has already counted a late request as timedOut.
    self.counters_.malformed += status != 408;
    Answer(c, ErrorAnswer(status, message), false, true);
  }

  // Writes what is pending; false when the connection was closed.
  bool Flush(Conn& c) {
    while (c.outPos < c.out.size()) {
      // MSG_NOSIGNAL turns a write to a closed peer into an error; the default SIGPIPE would end
      // the process.
      ssize_t n = send(c.fd, c.out.data() + c.outPos, c.out.size() - c.outPos, MSG_NOSIGNAL);
      if (n > 0) {
        c.outPos += static_cast<size_t>(n);
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true;  // EPOLLOUT comes back
      CloseConn(c);
      return false;
    }
    c.out.clear();
    c.outPos = 0;
    // What went out was a 100 Continue and not an answer, so the parser and the phase stay as they
    // are.
    if (c.phase != Phase::Writing) return true;
    if (c.closeAfterWrite) {
      if (!c.drainAfterWrite) {
        CloseConn(c);
        return false;
      }
      // Read and drop what the client still sends for a moment: closing a socket with unread
      // bytes resets the connection, and the client could lose the answer.
      shutdown(c.fd, SHUT_WR);
      c.phase = Phase::Draining;
      c.deadline = NowMs() + kDrainMs;
      return Drain(c);
    }
    // The connection takes its next request, with a fresh parser and a new idle time. Read must
    // follow at once: the next request may already wait in c.in or in the socket, and
    // edge-triggered epoll does not report old bytes again.
    c.parser.Reset();
    c.phase = Phase::Reading;
    c.lastActive = NowMs();
    c.deadline = c.lastActive + opt.idleSeconds * 1000;
    return Read(c);
  }

  bool Drain(Conn& c) {
    char buf[kReadChunk];
    for (;;) {
      ssize_t n = recv(c.fd, buf, sizeof buf, 0);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true;
      // Draining ends when the client closes, on an error or after more than 65536 dropped bytes;
      // for a client that stays silent, Sweep ends it after kDrainMs.
      c.drained += n > 0 ? static_cast<size_t>(n) : 0;
      if (n <= 0 || c.drained > kDrainBytes) {
        CloseConn(c);
        return false;
      }
    }
  }

  // Feeds bytes to the parser; false when the connection was closed or handed on.
  bool Parse(Conn& c, const char* data, size_t n) {
    const bool wasStarted = c.parser.Started();
    size_t used = 0;
    auto r = c.parser.Feed(data, n, &used);
    // The start of a request replaces the idle deadline with the request deadline. Later bytes do
    // not move it, so a client that sends byte by byte still has requestSeconds for the whole
    // request.
    if (!wasStarted && c.parser.Started()) c.deadline = NowMs() + opt.requestSeconds * 1000;
    if (r == RequestParser::Result::Error) {
      Refuse(c, c.parser.errorStatus(), c.parser.errorMessage());
      return false;
    }
    if (r == RequestParser::Result::NeedMore) {
      if (c.parser.WantsContinue()) {
        c.parser.ContinueSent();
        c.out += "HTTP/1.1 100 Continue\r\n\r\n";
        if (!Flush(c)) return false;
      }
      return true;
    }
    // Keeps the bytes after this request: of 700 fed and 500 used, 200 stay for the next one. They
    // are parsed only after the answer, which keeps answers in the order of the requests.
    c.in.assign(data + used, n - used);
    Dispatch(c);
    return false;
  }

  // Reads until the socket is empty or a request is complete; false when the connection was
  // closed or its request handed to a worker.
  bool Read(Conn& c) {
    if (!c.in.empty()) {
      // Moved out first, because Parse may assign c.in while it still holds a pointer to these
      // bytes.
      std::string pending = std::move(c.in);
      c.in.clear();
      if (!Parse(c, pending.data(), pending.size())) return false;
    }
    char buf[kReadChunk];
    for (;;) {
      ssize_t n = recv(c.fd, buf, sizeof buf, 0);
      if (n > 0) {
        c.lastActive = NowMs();
        // When a request is handed on here, bytes still in the socket wait there until Flush calls
        // Read again.
        if (!Parse(c, buf, static_cast<size_t>(n))) return false;
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true;
      CloseConn(c);  // the client closed (or failed) before a whole request
      return false;
    }
  }

  void Dispatch(Conn& c) {
    c.phase = Phase::Busy;
    // 0 exempts the connection from Sweep while the handler works.
    c.deadline = 0;
    Task t;
    t.loop = this;
    t.conn = c.id;
    t.peer = c.peer;
    // The request is moved out, so the parser needs the Reset in Flush before it is fed again.
    t.request = std::move(c.parser.request());
    // Writes have their own pool, so a queue of them does not hold up GET and HEAD.
    const bool reads = t.request.method == "GET" || t.request.method == "HEAD";
    (reads ? shared.readers : shared.writers).Push(std::move(t));
  }

  // Called on a worker thread. The entry is in the list before the wake-up, so the woken loop
  // finds it.
  void Deliver(Done d) {
    {
      std::lock_guard<std::mutex> lock(doneMu);
      done.push_back(std::move(d));
    }
    Wake();
  }

  void Accept() {
    for (;;) {
      sockaddr_storage sa{};
      socklen_t len = sizeof sa;
      int fd = accept4(listenFd, reinterpret_cast<sockaddr*>(&sa), &len, SOCK_NONBLOCK | SOCK_CLOEXEC);
      if (fd < 0) {
        if (errno == EINTR || errno == ECONNABORTED) continue;
        if (errno == EMFILE || errno == ENFILE) {
          std::cerr << "prismora-server: out of file descriptors; a connection waits" << std::endl;
          // Closing an idle connection frees a descriptor. The listening socket is
          // level-triggered, so the next epoll_wait reports the waiting connection again.
          EvictIdle();
        }
        return;
      }
      std::string peer = PeerKey(sa);
      // At the limit, an idle connection of this loop gives way: with 1000 of 1000 open, one is
      // closed and full stays false. It is true only when none is idle.
      const bool full = shared.connections >= opt.maxConnections && !EvictIdle();
      // Admit comes last because it takes a place that CloseConn must give back; the refusal below
      // has nothing to release.
      if (stopping || full || !shared.Admit(peer)) {
        ++self.counters_.refusedConnections;
        const std::string refusal =
            Render([&] {
              FrontAnswer a = ErrorAnswer(stopping ? 503 : 429, stopping ? "the server is stopping"
                                                                          : "too many connections from this address");
              a.headers.emplace_back("Retry-After", "1");
              return a;
            }(), false);
        // MSG_DONTWAIT keeps a peer that does not read from holding up the loop.
        ssize_t ignored = send(fd, refusal.data(), refusal.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        (void)ignored;
        shutdown(fd, SHUT_WR);
        close(fd);
        continue;
      }
      int one = 1;
      // Sends small answers at once instead of holding them back to fill a packet (Nagle's
      // algorithm).
      setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
      auto c = std::make_unique<Conn>(opt.limits);
      c->fd = fd;
      c->id = nextId++;
      c->peer = peer;
      c->lastActive = NowMs();
      c->deadline = c->lastActive + opt.idleSeconds * 1000;
      epoll_event ev{};
      // Edge-triggered for both directions, so the registration need not change with the phase. In
      // return, Read, Drain and Flush must go on until EAGAIN, or no further event may come.
      ev.events = EPOLLIN | EPOLLOUT | EPOLLRDHUP | EPOLLET;
      ev.data.u64 = c->id;
      Conn& ref = *c;
      conns.emplace(c->id, std::move(c));
      // The connection is already in the map, so CloseConn can undo a failure here like any other
      // close.
      if (epoll_ctl(epollFd, EPOLL_CTL_ADD, fd, &ev) != 0) {
        CloseConn(ref);
        continue;
      }
      Read(ref);
    }
  }

  // Closes the connection that has waited longest for its next request; false when none waits.
  bool EvictIdle() {
    // Only connections between two requests (or before the first) qualify, so no request in
    // progress is lost.
    Conn* oldest = nullptr;
    for (auto& [id, c] : conns)
      if (c->phase == Phase::Reading && !c->parser.Started() && (!oldest || c->lastActive < oldest->lastActive))
        oldest = c.get();
    if (!oldest) return false;
    ++self.counters_.evictedIdle;
    CloseConn(*oldest);
    return true;
  }

  void OnEvent(uint64_t id, uint32_t events) {
    auto it = conns.find(id);
    // An earlier event of the same batch may have closed this connection, for instance when Accept
    // evicted it.
    if (it == conns.end()) return;
    Conn& c = *it->second;
    if (events & EPOLLOUT) {
      // After false, c may be freed, so the lines below must not run.
      if (!c.out.empty() && !Flush(c)) return;
    }
    if (events & (EPOLLIN | EPOLLRDHUP | EPOLLHUP | EPOLLERR)) {
      if (c.phase == Phase::Reading) Read(c);
      else if (c.phase == Phase::Draining) Drain(c);
      // Busy: the request is being answered; what comes next is read after the answer.
    }
  }

  void OnDone() {
    std::vector<Done> ready;
    {
      std::lock_guard<std::mutex> lock(doneMu);
      // Swapped under the lock and answered outside it, so workers do not wait for a send.
      ready.swap(done);
    }
    for (auto& d : ready) {
      auto it = conns.find(d.conn);
      if (it == conns.end()) continue;
      Answer(*it->second, d.answer, d.keepAlive && !stopping, false);
    }
  }

  void Sweep() {
    const int64_t now = NowMs();
    // Ids are collected first, because closing a connection erases it from conns.
    std::vector<uint64_t> expired;
    for (auto& [id, c] : conns)
      if (c->deadline != 0 && now >= c->deadline) expired.push_back(id);
    for (uint64_t id : expired) {
      auto it = conns.find(id);
      if (it == conns.end()) continue;
      Conn& c = *it->second;
      // A request that has begun gets a 408; a connection that has sent nothing of one is closed
      // without an answer.
      if (c.phase == Phase::Reading && c.parser.Started()) {
        ++self.counters_.timedOut;
        Refuse(c, 408, "the request did not arrive in time");
      } else {
        CloseConn(c);  // idle, stuck writing, or done draining
      }
    }
  }

  void Run() {
    epoll_event ev{};
    ev.events = EPOLLIN;
    ev.data.u64 = 0;  // the listening socket
    epoll_ctl(epollFd, EPOLL_CTL_ADD, listenFd, &ev);
    ev.data.u64 = UINT64_MAX;  // answers ready, or a stop
    epoll_ctl(epollFd, EPOLL_CTL_ADD, wakeFd, &ev);
    int64_t nextSweep = NowMs() + kTickMs;
    int64_t stopBy = 0;
    epoll_event events[256];
    for (;;) {
      // stopBy is 0 until the stop has been handled, so this block runs once per loop.
      if (stopping && stopBy == 0) {
        // Stop taking connections; those waiting for a request close now, answers in progress
        // are still given (for at most a few seconds).
        stopBy = NowMs() + opt.writeSeconds * 1000;
        epoll_ctl(epollFd, EPOLL_CTL_DEL, listenFd, nullptr);
        close(listenFd);
        // With -1, a listening event still in a batch is skipped and the destructor does not close
        // the descriptor again.
        listenFd = -1;
        std::vector<uint64_t> idle;
        for (auto& [id, c] : conns)
          if (c->phase == Phase::Reading || c->phase == Phase::Draining) idle.push_back(id);
        for (uint64_t id : idle) CloseConn(*conns[id]);
      }
      if (stopping && (conns.empty() || NowMs() >= stopBy)) break;
      // Returns after about 200 ms even without events, so the sweep and the stop check also run
      // on a quiet server.
      int n = epoll_wait(epollFd, events, 256, static_cast<int>(kTickMs));
      if (n < 0 && errno != EINTR) {
        std::cerr << "prismora-server: epoll_wait failed: " << std::strerror(errno) << std::endl;
        break;
      }
      for (int i = 0; i < n; ++i) {
        const uint64_t id = events[i].data.u64;
        if (id == 0) {
          if (listenFd >= 0) Accept();
        } else if (id == UINT64_MAX) {
          uint64_t count = 0;
          // Sets the counter back to 0; otherwise the level-triggered eventfd would wake the loop
          // without end. It comes before OnDone, so an answer delivered during OnDone causes a new
          // wake-up.
          ssize_t ignored = read(wakeFd, &count, sizeof count);
          (void)ignored;
          OnDone();
        } else {
          OnEvent(id, events[i].events);
        }
      }
      if (const int64_t now = NowMs(); now >= nextSweep) {
        Sweep();
        nextSweep = now + kTickMs;
      }
    }
    // Reached with open connections when the stop time has run out or epoll_wait failed.
    std::vector<uint64_t> rest;
    for (auto& [id, c] : conns) rest.push_back(id);
    for (uint64_t id : rest) CloseConn(*conns[id]);
  }
};

void HttpFront::Impl::RunTask(Task& t) {
  Loop::Done d;
  d.conn = t.conn;
  d.keepAlive = t.request.keepAlive;
  try {
    d.answer = handler(t.request, t.peer);
  } catch (const std::exception& e) {
    // The exception's text goes to the log only; the client gets a plain 500, and its connection
    // does not stay Busy.
    std::cerr << "prismora-server: request failed: " << e.what() << std::endl;
    d.answer = ErrorAnswer(500, "internal error");
  }
  static_cast<Loop*>(t.loop)->Deliver(std::move(d));
}

HttpFront::HttpFront(FrontOptions options, Handler handler, ErrorBody errorBody)
    : impl_(std::make_unique<Impl>(*this, std::move(options), std::move(handler), std::move(errorBody))) {
  for (int i = 0; i < std::max(1, impl_->opt.loops); ++i) impl_->loops.push_back(std::make_unique<Impl::Loop>(*impl_));
}

HttpFront::~HttpFront() = default;

// Returns the port in use, or -1 with *error filled, so error must not be null. It takes the first
// address on which every loop gets a socket. With port 0 and three loops, if the first socket is
// given 40001, the other two bind to 40001 as well.
int HttpFront::Bind(const std::string& host, int port, std::string* error) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
  addrinfo* found = nullptr;
  const std::string service = std::to_string(port);
  if (int rc = getaddrinfo(host.empty() ? nullptr : host.c_str(), service.c_str(), &hints, &found); rc != 0) {
    *error = "cannot listen on " + host + ":" + service + ": " + gai_strerror(rc);
    return -1;
  }
  // Every loop listens on the same address and port (the first socket picks the port when 0).
  std::string why = "no address";
  int bound = -1;
  for (addrinfo* a = found; a && bound < 0; a = a->ai_next) {
    std::vector<int> fds;
    int chosen = port;
    for (size_t i = 0; i < impl_->loops.size(); ++i) {
      int fd = socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
      if (fd < 0) break;
      int one = 1;
      setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
      // Needed on each socket before bind, or the second loop's bind to the same port would fail.
      setsockopt(fd, SOL_SOCKET, SO_REUSEPORT, &one, sizeof one);
      if (a->ai_family == AF_INET6)
        reinterpret_cast<sockaddr_in6*>(a->ai_addr)->sin6_port = htons(static_cast<uint16_t>(chosen));
      else
        reinterpret_cast<sockaddr_in*>(a->ai_addr)->sin_port = htons(static_cast<uint16_t>(chosen));
      if (bind(fd, a->ai_addr, a->ai_addrlen) != 0 || listen(fd, 1024) != 0) {
        why = std::strerror(errno);
        close(fd);
        break;
      }
      sockaddr_storage sa{};
      socklen_t len = sizeof sa;
      getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &len);
      chosen = sa.ss_family == AF_INET6 ? ntohs(reinterpret_cast<sockaddr_in6&>(sa).sin6_port)
                                        : ntohs(reinterpret_cast<sockaddr_in&>(sa).sin_port);
      fds.push_back(fd);
    }
    if (fds.size() == impl_->loops.size()) {
      for (size_t i = 0; i < fds.size(); ++i) impl_->loops[i]->listenFd = fds[i];
      bound = chosen;
    } else {
      // A partial set is closed before the next address is tried, as each loop needs its own
      // socket.
      for (int fd : fds) close(fd);
    }
  }
  freeaddrinfo(found);
  if (bound < 0) *error = "cannot listen on " + host + ":" + service + ": " + why;
  return bound;
}

// Blocks until the server has stopped. All loops are checked before the first thread starts, so a
// false return leaves no thread running.
bool HttpFront::Run() {
  Impl& m = *impl_;
  for (auto& l : m.loops) {
    if (l->listenFd < 0) return false;
    if (l->epollFd < 0 || l->wakeFd < 0) {
      std::cerr << "prismora-server: cannot start the event loop: " << std::strerror(errno) << std::endl;
      return false;
    }
  }
  m.readers.Start(m.opt.readWorkers, [&m](Task& t) { m.RunTask(t); });
  m.writers.Start(m.opt.writeWorkers, [&m](Task& t) { m.RunTask(t); });
  std::vector<std::thread> others;
  for (size_t i = 1; i < m.loops.size(); ++i) others.emplace_back([&m, i] { m.loops[i]->Run(); });
  // The first loop runs on the caller's thread, so one loop needs no extra event thread.
  m.loops[0]->Run();
  for (auto& t : others) t.join();
  // The workers finish what they hold (the store answers every write it took).
  m.readers.Join();
  m.writers.Join();
  return true;
}

// Returns without waiting; Run does the shutdown. The flag is set before the wake-ups, so a woken
// loop sees it.
void HttpFront::Stop() {
  impl_->stopping = true;
  for (auto& l : impl_->loops)
    if (l->wakeFd >= 0) l->Wake();
}

}  // namespace prismora::server

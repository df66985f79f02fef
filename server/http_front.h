// The player server's HTTP front: a few event threads own the connections (accepting, reading,
// writing, time-outs; the kernel spreads new connections over them) and hand each request, once
// it has arrived whole, to a pool of workers.
//
// Why not the HTTP library's server: the Debian build of cpp-httplib 0.11 reads chunked bodies
// and headers without a limit (its limits are compiled into the shared library), restarts its
// read time-out on every byte, and keeps one worker thread per open connection, idle keep-alive
// connections included; none of that can be configured from outside. Here a connection costs a
// worker only while its request is being answered.
//
// What a client can hold:
//   - memory: one request within HttpLimits (plus one read buffer) per connection;
//   - time: a request must arrive whole within requestSeconds of its first byte (408 after);
//     an idle keep-alive connection is closed after idleSeconds, and sooner when the server is
//     full and a new connection needs its place;
//   - connections: at most maxPerAddress from one address (an IPv6 /64 counts as one address),
//     maxConnections in all.
// Requests that read (GET) and requests that write go to separate worker pools, so uploads
// waiting for their commit never hold the workers the rankings need.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "server/http_request.h"

namespace prismora::server {

struct FrontOptions {
  HttpLimits limits;
  int loops = 4;  // event threads
  int readWorkers = 16;
  int writeWorkers = 48;
  int requestSeconds = 10;
  int idleSeconds = 5;
  int writeSeconds = 5;
  size_t maxConnections = 4096;
  size_t maxPerAddress = 32;
};

struct FrontAnswer {
  int status = 200;
  std::string body;
  std::vector<std::pair<std::string, std::string>> headers;  // besides the framing ones
};

class HttpFront {
 public:
  // peer: the client's address as counted for the limits ("127.0.0.1", "2001:db8:1:2::/64").
  using Handler = std::function<FrontAnswer(const HttpRequest& request, const std::string& peer)>;
  // The body of an answer the front gives itself (a refused request, a full server).
  using ErrorBody = std::function<std::string(int status, const std::string& message)>;

  HttpFront(FrontOptions options, Handler handler, ErrorBody errorBody);
  ~HttpFront();
  HttpFront(const HttpFront&) = delete;
  HttpFront& operator=(const HttpFront&) = delete;

  // Listens on host:port (port 0: any free port). The port listened on, or -1 with *error set.
  int Bind(const std::string& host, int port, std::string* error);
  // Serves until Stop(); answers the requests in progress before it returns. False when the
  // event loop could not run.
  bool Run();
  // From any thread (a signal thread included).
  void Stop();

  // What the front has turned away so far (for the log and the tests).
  struct Counters {
    std::atomic<uint64_t> refusedConnections{0}, timedOut{0}, evictedIdle{0}, malformed{0};
  };
  const Counters& counters() const { return counters_; }

  static const char* Reason(int status);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  Counters counters_;
};

}  // namespace prismora::server

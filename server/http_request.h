// Reading one HTTP/1.1 request from bytes as they arrive, within fixed limits, so a client can
// make the server hold no more than those limits whatever it sends.
//
// Limits (HttpLimits): the request line, the header section (request line, fields and a chunked
// body's trailer together) in bytes and in fields, and the body (Content-Length or the sum of
// the chunks). Past a limit the parser stops at once with the answer to give: 414 for a long
// request line, 431 for headers, 413 for a body; nothing more of the request is kept.
//
// Framing that proxies and servers could read differently is refused with 400: Content-Length
// together with Transfer-Encoding, Content-Length values that differ, a Transfer-Encoding other
// than one "chunked", a field name with white space before its colon, a folded field line, a
// bare CR, a malformed chunk size. Identical Content-Length values are one length (RFC 9110).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace prismora::server {

struct HttpLimits {
  size_t maxRequestLine = 2048;
  size_t maxHeaderBytes = 8192;  // request line + fields (+ trailer fields)
  size_t maxHeaders = 64;        // fields (+ trailer fields)
  size_t maxBody = 4096;
};

struct HttpRequest {
  std::string method;
  std::string target;  // as sent
  std::string path;    // target without the query
  int minorVersion = 1;
  std::vector<std::pair<std::string, std::string>> headers;  // names as sent, values trimmed
  std::string body;
  bool keepAlive = true;

  // The first value of a field (names compare without case), or null.
  const std::string* Header(std::string_view name) const;
  size_t HeaderCount(std::string_view name) const;
};

class RequestParser {
 public:
  enum class Result { NeedMore, Done, Error };

  explicit RequestParser(const HttpLimits& limits) : limits_(limits) {}

  // Reads from data[0..n); *used is how many bytes belong to this request (the rest is the next
  // request's). Done: request() is complete. Error: errorStatus()/errorMessage() say why; the
  // connection cannot be read further.
  Result Feed(const char* data, size_t n, size_t* used);

  // True once the header section asked for "Expect: 100-continue" and the body has not begun:
  // the caller sends the interim answer once (and calls ContinueSent()).
  bool WantsContinue() const { return wantsContinue_; }
  void ContinueSent() { wantsContinue_ = false; }
  // Whether any byte of a request has arrived since the last Reset.
  bool Started() const { return started_; }

  HttpRequest& request() { return req_; }
  int errorStatus() const { return errorStatus_; }
  const std::string& errorMessage() const { return errorMessage_; }

  // Ready for the next request on the same connection.
  void Reset();

 private:
  enum class State { RequestLine, Headers, Body, ChunkSize, ChunkData, ChunkEnd, Trailers, Done, Error };

  Result Fail(int status, std::string message);
  bool TakeLine(const char* data, size_t n, size_t* pos, size_t limit, int status, const char* what,
                std::string_view* line);
  Result OnRequestLine(std::string_view line);
  Result OnHeaderLine(std::string_view line, bool trailer);
  Result OnHeadersDone();

  HttpLimits limits_;
  State state_ = State::RequestLine;
  HttpRequest req_;
  std::string line_;        // the line being gathered across reads
  size_t headerBytes_ = 0;  // bytes of the header section so far
  size_t fields_ = 0;
  size_t remaining_ = 0;    // of the body or the current chunk
  bool chunked_ = false;
  bool wantsContinue_ = false;
  bool started_ = false;
  int errorStatus_ = 0;
  std::string errorMessage_;
};

}  // namespace prismora::server

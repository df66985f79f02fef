/*
 * Turns the bytes of one HTTP request, arriving in pieces of any size, into an HttpRequest or an
 * error status and message. Feed runs a state machine: request line, headers, then nothing more, a
 * body of known length, or chunks with trailers. The line-based states collect through TakeLine
 * into line_, which carries a partial line from one Feed call to the next and must be emptied
 * before another line begins. OnHeadersDone decides the framing once the fields are complete. Done
 * and Error both hold until Reset.
 */
#include "server/http_request.h"

#include <algorithm>
#include <cstring>

namespace prismora::server {

namespace {

constexpr size_t kMaxChunkLine = 256;  // size, extensions and line end

bool EqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

bool IsTokenChar(char c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  // strchr also matches the terminating NUL of its set, so a NUL byte has to be ruled out
  // separately.
  return std::strchr("!#$%&'*+-.^_`|~", c) != nullptr && c != '\0';
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// A decimal length of at most 18 digits, or -1.
long long ParseLength(std::string_view s) {
  // Eighteen nines still fit in a long long, so the loop below cannot overflow. An empty piece,
  // such as the one after the comma in "5,", is not a length.
  if (s.empty() || s.size() > 18) return -1;
  long long v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return -1;
    v = v * 10 + (c - '0');
  }
  return v;
}

}  // namespace

const std::string* HttpRequest::Header(std::string_view name) const {
  for (const auto& [k, v] : headers)
    if (EqualNoCase(k, name)) return &v;
  return nullptr;
}

size_t HttpRequest::HeaderCount(std::string_view name) const {
  return static_cast<size_t>(
      std::count_if(headers.begin(), headers.end(), [&](const auto& h) { return EqualNoCase(h.first, name); }));
}

// Everything but limits_ returns to its starting value. Bytes that Feed did not use are not kept
// here, so the caller passes them again after this call.
void RequestParser::Reset() {
  state_ = State::RequestLine;
  req_ = HttpRequest{};
  line_.clear();
  headerBytes_ = fields_ = remaining_ = 0;
  chunked_ = wantsContinue_ = started_ = false;
  errorStatus_ = 0;
  errorMessage_.clear();
}

// Drops the gathered line, body and fields, so a refused request stops holding them. Views into
// line_ and references to fields are dead afterwards, which is why callers return straight away.
RequestParser::Result RequestParser::Fail(int status, std::string message) {
  state_ = State::Error;
  errorStatus_ = status;
  errorMessage_ = std::move(message);
  line_.clear();
  line_.shrink_to_fit();
  req_.body.clear();
  req_.body.shrink_to_fit();
  req_.headers.clear();
  req_.headers.shrink_to_fit();
  return Result::Error;
}

// Gathers one line (without its LF, and without a CR before it) into *line. False when more
// bytes are needed, or on an error (state_ is Error then).
bool RequestParser::TakeLine(const char* data, size_t n, size_t* pos, size_t limit, int status, const char* what,
                             std::string_view* line) {
  const char* start = data + *pos;
  const size_t avail = n - *pos;
  const void* lf = std::memchr(start, '\n', avail);
  const size_t take = lf ? static_cast<size_t>(static_cast<const char*>(lf) - start) + 1 : avail;
  // The limit counts the line end too and is tested before anything is appended, so line_ stays
  // within it even when no LF ever comes.
  if (line_.size() + take > limit) {
    Fail(status, what);
    return false;
  }
  line_.append(start, take);
  *pos += take;
  // The partial line stays in line_ and its bytes count as consumed. A CR that ends one read is
  // thus still there when its LF opens the next.
  if (!lf) return false;
  line_.pop_back();  // LF
  if (!line_.empty() && line_.back() == '\r') line_.pop_back();
  if (line_.find('\r') != std::string::npos) {
    Fail(400, "malformed request: a CR inside a line");
    return false;
  }
  *line = line_;
  return true;
}

RequestParser::Result RequestParser::Feed(const char* data, size_t n, size_t* used) {
  size_t pos = 0;
  *used = 0;
  if (n > 0) started_ = true;
  Result r = Result::NeedMore;
  while (r == Result::NeedMore && state_ != State::Error) {
    std::string_view line;
    switch (state_) {
      case State::RequestLine: {
        // Empty lines before a request are skipped (RFC 9112 2.2).
        if (!TakeLine(data, n, &pos, limits_.maxRequestLine, 414, "request line too long", &line)) break;
        if (line.empty()) {
          line_.clear();
          continue;
        }
        headerBytes_ = line.size();
        r = OnRequestLine(line);
        line_.clear();
        continue;
      }
      case State::Headers:
      case State::Trailers: {
        const bool trailer = state_ == State::Trailers;
        // Line ends are not counted in headerBytes_, so two bytes are added for CR LF. With 8192
        // allowed and 100 used, the next line may take 8092 bytes plus its ending.
        const size_t room = limits_.maxHeaderBytes > headerBytes_ ? limits_.maxHeaderBytes - headerBytes_ : 0;
        if (!TakeLine(data, n, &pos, room + 2, 431, "headers: larger than the limit", &line)) break;
        headerBytes_ += line.size();
        if (line.empty()) {
          line_.clear();
          if (trailer) {
            state_ = State::Done;
            r = Result::Done;
          } else {
            r = OnHeadersDone();
          }
          continue;
        }
        // A line ended by a lone LF can get one byte past the room above, since the spare CR byte
        // went to its text.
        if (headerBytes_ > limits_.maxHeaderBytes) return Fail(431, "headers: larger than the limit");
        r = OnHeaderLine(line, trailer);
        line_.clear();
        continue;
      }
      case State::Body:
      case State::ChunkData: {
        if (pos == n) break;
        // In a plain body with 10 bytes remaining and 25 at hand, 10 are taken and *used leaves
        // the other 15 for the next request.
        const size_t take = std::min(remaining_, n - pos);
        wantsContinue_ = false;
        req_.body.append(data + pos, take);
        pos += take;
        remaining_ -= take;
        if (remaining_ == 0) {
          if (state_ == State::Body) {
            state_ = State::Done;
            r = Result::Done;
          } else {
            state_ = State::ChunkEnd;
          }
        }
        continue;
      }
      case State::ChunkEnd: {
        const bool whole = TakeLine(data, n, &pos, 2, 400, "malformed chunk: no line end after the data", &line);
        if (state_ == State::Error) break;
        if (!whole) {
          // Two bytes are allowed here, so a single wrong byte passes TakeLine's limit; it is
          // refused now instead of waiting for more input.
          if (!line_.empty() && line_[0] != '\r') return Fail(400, "malformed chunk: no line end after the data");
          break;
        }
        line_.clear();
        if (!line.empty()) return Fail(400, "malformed chunk: no line end after the data");
        state_ = State::ChunkSize;
        continue;
      }
      case State::ChunkSize: {
        if (!TakeLine(data, n, &pos, kMaxChunkLine, 400, "malformed chunk: size line too long", &line)) break;
        wantsContinue_ = false;
        std::string_view size = line.substr(0, line.find(';'));
        size = Trim(size);
        // Eight hex digits give at most 0xFFFFFFFF, which fits unsigned long everywhere, so stoul
        // cannot throw. A sign or a 0x prefix, which stoul would accept, fails the digit test.
        if (size.empty() || size.size() > 8 || size.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
          return Fail(400, "malformed chunk: bad size");
        // "1a;x=1" gives 26. The conversion comes before line_.clear() because size is a view into
        // line_.
        const size_t len = std::stoul(std::string(size), nullptr, 16);
        line_.clear();
        if (len == 0) {
          state_ = State::Trailers;
          continue;
        }
        // Tested on the announced size, before the data arrives: with a limit of 4096 and 4000
        // bytes held, a chunk of 60 (96 bytes) passes and one of 61 (97 bytes) is refused.
        if (req_.body.size() + len > limits_.maxBody)
          return Fail(413, "body: larger than " + std::to_string(limits_.maxBody) + " bytes");
        remaining_ = len;
        state_ = State::ChunkData;
        continue;
      }
      case State::Done:
        r = Result::Done;
        break;
      case State::Error:
        break;
    }
    if (pos == n) break;
  }
  *used = pos;
  if (state_ == State::Error) return Result::Error;
  if (state_ == State::Done) return Result::Done;
  return Result::NeedMore;
}

RequestParser::Result RequestParser::OnRequestLine(std::string_view line) {
  const size_t sp1 = line.find(' ');
  // Without a first space the second search is skipped, since npos + 1 would wrap to 0.
  const size_t sp2 = sp1 == std::string_view::npos ? sp1 : line.find(' ', sp1 + 1);
  if (sp1 == std::string_view::npos || sp2 == std::string_view::npos || line.find(' ', sp2 + 1) != std::string_view::npos)
    return Fail(400, "malformed request line");
  std::string_view method = line.substr(0, sp1), target = line.substr(sp1 + 1, sp2 - sp1 - 1),
                   version = line.substr(sp2 + 1);
  if (method.empty() || !std::all_of(method.begin(), method.end(), IsTokenChar))
    return Fail(400, "malformed request line");
  // The count of 2 makes the NUL part of the searched set; as a plain C string it would end after
  // the tab.
  if (target.empty() || target.find_first_of("\t\0", 0, 2) != std::string_view::npos)
    return Fail(400, "malformed request line");
  if (version == "HTTP/1.1")
    req_.minorVersion = 1;
  else if (version == "HTTP/1.0")
    req_.minorVersion = 0;
  else
    return Fail(version.rfind("HTTP/", 0) == 0 ? 505 : 400, "unsupported HTTP version");
  req_.method = method;
  req_.target = target;
  req_.path = std::string(target.substr(0, target.find('?')));
  state_ = State::Headers;
  return Result::NeedMore;
}

RequestParser::Result RequestParser::OnHeaderLine(std::string_view line, bool trailer) {
  if (++fields_ > limits_.maxHeaders) return Fail(431, "headers: more than " + std::to_string(limits_.maxHeaders));
  if (line.front() == ' ' || line.front() == '\t') return Fail(400, "malformed header: folded line");
  const size_t colon = line.find(':');
  if (colon == std::string_view::npos || colon == 0) return Fail(400, "malformed header");
  std::string_view name = line.substr(0, colon);
  // A space is not a token character, so this also refuses white space between the name and the
  // colon.
  if (!std::all_of(name.begin(), name.end(), IsTokenChar)) return Fail(400, "malformed header name");
  std::string_view value = Trim(line.substr(colon + 1));
  if (value.find('\0') != std::string_view::npos) return Fail(400, "malformed header value");
  // Trailer fields are counted against the limits but not kept: none of them may change what
  // the request means.
  if (!trailer) req_.headers.emplace_back(std::string(name), std::string(value));
  return Result::NeedMore;
}

RequestParser::Result RequestParser::OnHeadersDone() {
  // Content-Length: every value (several fields, or a comma list) must be the same number.
  long long length = -1;
  // "5, 5" yields 5, while "5, 6" and "5," are refused. The length stays -1 when there is no such
  // field, which keeps a missing length apart from 0.
  for (const auto& [k, v] : req_.headers) {
    if (!EqualNoCase(k, "Content-Length")) continue;
    std::string_view rest = v;
    while (true) {
      const size_t comma = rest.find(',');
      long long n = ParseLength(Trim(rest.substr(0, comma)));
      if (n < 0) return Fail(400, "Content-Length: not a length");
      if (length >= 0 && n != length) return Fail(400, "Content-Length: given twice with different values");
      length = n;
      if (comma == std::string_view::npos) break;
      rest.remove_prefix(comma + 1);
    }
  }
  const size_t encodings = req_.HeaderCount("Transfer-Encoding");
  if (encodings > 0) {
    if (length >= 0) return Fail(400, "Transfer-Encoding and Content-Length together");
    if (encodings > 1 || !EqualNoCase(*req_.Header("Transfer-Encoding"), "chunked"))
      return Fail(400, "Transfer-Encoding: only chunked is understood");
    if (req_.minorVersion == 0) return Fail(400, "Transfer-Encoding in an HTTP/1.0 request");
    chunked_ = true;
  }
  // Compared as signed numbers: as size_t, the -1 of a missing length would look enormous.
  if (length > static_cast<long long>(limits_.maxBody))
    return Fail(413, "body: larger than " + std::to_string(limits_.maxBody) + " bytes");

  const std::string* connection = req_.Header("Connection");
  if (req_.minorVersion == 0)
    req_.keepAlive = connection && EqualNoCase(Trim(*connection), "keep-alive");
  else
    req_.keepAlive = !(connection && EqualNoCase(Trim(*connection), "close"));
  const std::string* expect = req_.Header("Expect");
  const bool bodyComing = chunked_ || length > 0;
  wantsContinue_ = bodyComing && req_.minorVersion == 1 && expect && EqualNoCase(*expect, "100-continue");

  if (chunked_) {
    state_ = State::ChunkSize;
    return Result::NeedMore;
  }
  if (length > 0) {
    remaining_ = static_cast<size_t>(length);
    // The size comes from the client, but the maxBody check above already bounds it.
    req_.body.reserve(remaining_);
    state_ = State::Body;
    return Result::NeedMore;
  }
  state_ = State::Done;
  return Result::Done;
}

}  // namespace prismora::server

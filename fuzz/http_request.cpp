// The player server's request parser on any bytes, cut into pieces at places the input chooses:
// it ends with a request within the limits, a refusal with an HTTP status, or wants more; a
// body never exceeds the limit, and a request read in pieces is the one read whole. Never a
// crash.
#include "fuzz_util.h"
#include "server/http_request.h"

#include <algorithm>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace prismora::server;
  if (size < 1) return 0;
  const size_t piece = 1 + data[0] % 17;  // the first byte picks the piece size
  const char* bytes = reinterpret_cast<const char*>(data + 1);
  const size_t n = size - 1;
  HttpLimits limits;
  limits.maxRequestLine = 256;
  limits.maxHeaderBytes = 512;
  limits.maxHeaders = 8;
  limits.maxBody = 64;

  RequestParser whole(limits), pieces(limits);
  size_t usedWhole = 0;
  const auto r = whole.Feed(bytes, n, &usedWhole);
  FUZZ_CHECK(usedWhole <= n);
  auto result = RequestParser::Result::NeedMore;
  size_t usedPieces = 0;
  for (size_t at = 0; at < n && result == RequestParser::Result::NeedMore; at += piece) {
    size_t used = 0;
    const size_t len = std::min(piece, n - at);
    result = pieces.Feed(bytes + at, len, &used);
    FUZZ_CHECK(used <= len);
    usedPieces += used;
  }
  FUZZ_CHECK(result == r);
  if (r == RequestParser::Result::Done) {
    FUZZ_CHECK(whole.request().body.size() <= limits.maxBody);
    FUZZ_CHECK(whole.request().body == pieces.request().body);
    FUZZ_CHECK(whole.request().headers == pieces.request().headers);
    FUZZ_CHECK(whole.request().target == pieces.request().target);
    FUZZ_CHECK(usedWhole == usedPieces);
  }
  if (r == RequestParser::Result::Error) {
    FUZZ_CHECK(whole.errorStatus() >= 400 && whole.errorStatus() < 600);
    FUZZ_CHECK(whole.errorStatus() == pieces.errorStatus());
  }
  return 0;
}

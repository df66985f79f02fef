/*
 * Checks the text of allowed origins and wraps a request handler so that its answers carry CORS
 * headers for them. The wrapper first matches the request's Origin against the list, then either
 * answers an API preflight itself or calls the wrapped handler, and last names the matched origin
 * in the answer. AllowOrigins does not call CheckOrigin; it compares the strings just as given.
 */
#include "server/cors.h"

#include <algorithm>
#include <cctype>
#include <memory>

namespace prismora::server {

std::string CheckOrigin(const std::string& text) {
  if (text == "*") return "";
  std::string rest;
  if (text.rfind("http://", 0) == 0)
    rest = text.substr(7);
  else if (text.rfind("https://", 0) == 0)
    rest = text.substr(8);
  else
    return "an origin starts with http:// or https://";
  if (rest.empty()) return "an origin names a host";
  size_t colon = rest.rfind(':');
  // For "localhost:8080" the last colon gives host "localhost" and port "8080"; without a colon,
  // substr(0, npos) takes the whole rest.
  std::string host = rest.substr(0, colon), port = colon == std::string::npos ? "" : rest.substr(colon + 1);
  if (host.empty()) return "an origin names a host";
  for (unsigned char c : host)
    if (!std::isalnum(c) && c != '-' && c != '.' && c != '[' && c != ']' && c != ':')
      return "an origin is scheme://host[:port] with nothing after (no path, no slash)";
  if (colon != std::string::npos &&
      (port.empty() || port.size() > 5 || port.find_first_not_of("0123456789") != std::string::npos))
    return "the port of an origin is a number";
  return "";
}

HttpFront::Handler AllowOrigins(HttpFront::Handler handler, std::vector<std::string> origins) {
  if (origins.empty()) return handler;
  // Copies of the returned handler share this one read-only list.
  auto allowed = std::make_shared<const std::vector<std::string>>(std::move(origins));
  return [allowed, handler = std::move(handler)](const HttpRequest& req, const std::string& peer) {
    // The origin to name in the answer, or empty when the request's is not allowed.
    std::string origin;
    if (const std::string* o = req.Header("Origin"))
      for (const auto& a : *allowed)
        if (a == "*" || a == *o) {
          origin = a == "*" ? "*" : *o;
          break;
        }
    FrontAnswer answer;
    if (req.method == "OPTIONS" && req.path.rfind("/api/", 0) == 0) {
      answer.status = 204;
      if (origin.empty()) return answer;  // no CORS headers: the browser refuses the call
      answer.headers.emplace_back("Access-Control-Allow-Methods", "GET, POST, PUT");
      answer.headers.emplace_back("Access-Control-Allow-Headers", "Content-Type, X-Player");
      answer.headers.emplace_back("Access-Control-Max-Age", "600");
    } else {
      answer = handler(req, peer);
    }
    if (origin.empty()) return answer;
    answer.headers.emplace_back("Access-Control-Allow-Origin", origin);
    // The answer depends on the Origin here, so a cache must not reuse it for another origin.
    if (origin != "*") answer.headers.emplace_back("Vary", "Origin");
    return answer;
  };
}

}  // namespace prismora::server

#include "server/cors.h"

#include <httplib.h>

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

void AllowOrigins(httplib::Server& server, std::vector<std::string> origins) {
  if (origins.empty()) return;
  auto allowed = std::make_shared<const std::vector<std::string>>(std::move(origins));
  auto match = [allowed](const httplib::Request& req) -> std::string {
    if (!req.has_header("Origin")) return "";
    std::string origin = req.get_header_value("Origin");
    for (const auto& a : *allowed)
      if (a == "*" || a == origin) return a == "*" ? "*" : origin;
    return "";
  };
  server.set_post_routing_handler([match](const httplib::Request& req, httplib::Response& res) {
    std::string origin = match(req);
    if (origin.empty()) return;
    res.set_header("Access-Control-Allow-Origin", origin);
    if (origin != "*") res.set_header("Vary", "Origin");
  });
  server.Options(R"(/api/.*)", [match](const httplib::Request& req, httplib::Response& res) {
    res.status = 204;
    if (match(req).empty()) return;  // no CORS headers: the browser refuses the call
    res.set_header("Access-Control-Allow-Methods", "GET, POST, PUT");
    res.set_header("Access-Control-Allow-Headers", "Content-Type, X-Player");
    res.set_header("Access-Control-Max-Age", "600");
  });
}

}  // namespace prismora::server

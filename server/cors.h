// Cross-origin answers for the web game: with --allow-origin ORIGIN (repeatable) the server
// lets pages from those origins call the API. A request whose Origin header is one of them (or
// any, for "*") gets Access-Control-Allow-Origin naming it; the browser's preflight (OPTIONS)
// is answered with the methods and headers the game sends. Other origins get no such headers,
// so their browsers refuse to hand them the answers. No cookies are used, so no credentials are
// allowed either.
#pragma once

#include <string>
#include <vector>

#include "server/http_front.h"

namespace prismora::server {

// Empty when text is "*" or an origin as browsers send it (http or https, a host, an optional
// port, nothing after); otherwise why not.
std::string CheckOrigin(const std::string& text);

// The handler with the headers and the preflight answers for these origins added (the handler
// itself when there are none).
HttpFront::Handler AllowOrigins(HttpFront::Handler handler, std::vector<std::string> origins);

}  // namespace prismora::server

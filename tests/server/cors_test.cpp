// The web game's cross-origin calls: --allow-origin names the pages that may call the server;
// their requests and the browser's preflight get the CORS headers, other origins get none.
#include <filesystem>

#include "server/cors.h"
#include "server_fixture.h"

namespace prismora::server::testing {
namespace {

// Runs two servers in turn on one database file, the first with a single allowed origin and the
// second without the flag, so the flag is the only option that differs between them.
TEST(ServerCors, AllowedOriginsGetTheHeadersOthersDoNot) {
  auto dir = std::filesystem::temp_directory_path() / ("prismora-server-cors-" + std::to_string(getpid()));
  // The process id keeps concurrent runs apart. A failed ASSERT returns before the cleanup at the
  // end, so a directory left under a reused id is cleared first.
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  ServerProcess server;
  ASSERT_TRUE(server.Start((dir / "s.db").string(), {"--allow-origin", "http://127.0.0.1:8080"}));
  auto c = server.Client();

  auto post = c.Post("/api/v1/player", {{"Origin", "http://127.0.0.1:8080"}}, R"({"nickname":"Ann","level":1,"region":"US","head":1})",
                     "application/json");
  ASSERT_TRUE(post);
  EXPECT_EQ(post->status, 200) << post->body;
  EXPECT_EQ(post->get_header_value("Access-Control-Allow-Origin"), "http://127.0.0.1:8080");
  // Vary tells caches that the answer depends on the request's Origin, so a copy stored for one
  // page is not served to another.
  EXPECT_EQ(post->get_header_value("Vary"), "Origin");

  // The preflight a browser sends before a PUT with X-Player.
  auto pre = c.Options("/api/v1/player", {{"Origin", "http://127.0.0.1:8080"},
                                          {"Access-Control-Request-Method", "PUT"},
                                          {"Access-Control-Request-Headers", "content-type, x-player"}});
  ASSERT_TRUE(pre);
  EXPECT_EQ(pre->status, 204);
  EXPECT_EQ(pre->get_header_value("Access-Control-Allow-Origin"), "http://127.0.0.1:8080");
  // The header may list several methods, so the test looks for PUT within it and leaves the rest
  // of the list open.
  EXPECT_NE(pre->get_header_value("Access-Control-Allow-Methods").find("PUT"), std::string::npos);
  EXPECT_NE(pre->get_header_value("Access-Control-Allow-Headers").find("X-Player"), std::string::npos);

  // Another origin, or none: answered as before, without CORS headers.
  for (const char* origin : {"http://evil.example", "http://127.0.0.1:8081", ""}) {
    SCOPED_TRACE(origin);
    httplib::Headers h;
    // The empty entry stands for a request with no Origin header at all. Port 8081 differs from
    // the allowed origin in the port alone, which already makes it another origin.
    if (*origin) h.emplace("Origin", origin);
    auto get = c.Get("/api/v1/rank/player", h);
    // Only the arrival of an answer is required here; its status is not compared.
    ASSERT_TRUE(get);
    EXPECT_FALSE(get->has_header("Access-Control-Allow-Origin"));
    auto opt = c.Options("/api/v1/player", h);
    ASSERT_TRUE(opt);
    EXPECT_FALSE(opt->has_header("Access-Control-Allow-Origin"));
    EXPECT_FALSE(opt->has_header("Access-Control-Allow-Methods"));
  }
  // The first server is stopped before the second one opens the same s.db.
  server.Stop();

  // Without the flag nobody gets them.
  ServerProcess plain;
  ASSERT_TRUE(plain.Start((dir / "s.db").string()));
  auto c2 = plain.Client();
  auto get = c2.Get("/api/v1/rank/player", {{"Origin", "http://127.0.0.1:8080"}});
  ASSERT_TRUE(get);
  EXPECT_FALSE(get->has_header("Access-Control-Allow-Origin"));
  plain.Stop();
  std::filesystem::remove_all(dir);
}

TEST(ServerCors, OriginsAreCheckedOnTheCommandLine) {
  const std::pair<const char*, bool> cases[] = {
      {"*", true},
      {"http://127.0.0.1:8080", true},
      {"https://play.prismora.example", true},
      {"http://[::1]:8080", true},
      {"ftp://example.org", false},
      {"http://example.org/", false},
      {"http://example.org:port", false},
      {"https://", false},
      {"example.org", false},
  };
  // CheckOrigin returns an empty text for an acceptable origin. Even a lone trailing slash is
  // refused: browsers send scheme, host and optional port without a path, so such a value would
  // never equal an Origin header.
  for (const auto& [text, ok] : cases) EXPECT_EQ(CheckOrigin(text).empty(), ok) << text;

  auto dir = std::filesystem::temp_directory_path() / ("prismora-server-cors-cli-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  // The same rule through the real command line: the path /x must end the run with exit code 2 and
  // an error naming the flag.
  RunResult r = RunServer({"--allow-origin", "http://example.org/x", "--db", (dir / "s.db").string()}, dir);
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_NE(r.err.find("--allow-origin"), std::string::npos) << r.err;
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace prismora::server::testing

// The player server's three requests, checked and answered as JSON.
//
//   POST /api/v1/player       {"nickname","level","region","head"} -> a new account:
//                             {"status":{...},"data":{"id",...}} with the secret id.
//   PUT  /api/v1/player       X-Player + {"level","head" (text or number),"step"[,"nickname"]}
//                             -> {"status","data":{player..., "levelRanks":[...]}}
//   GET  /api/v1/rank/player  X-Player -> {"status","data":{"topRanks":[11],"myRanks":[7]}}
//
// Every answer is a JSON object with "status" {"code","message"}: code 0 and "ok" on success,
// else the HTTP status and what was wrong ("level: expected a whole number from 1 to 100000").
// Refused: bodies over 4 KiB (413), a body that is not the expected JSON (400, naming the
// member), a missing X-Player (400), an unknown one (404); while the store cannot be reached
// (its database restarting) 503 with Retry-After, nothing half done. Ranking rows name other players by a
// public handle ("u" + row number), never by their secret id; the requesting player's own rows
// carry its real id so the game can find them.
#pragma once

#include <cstddef>
#include <string>

namespace httplib {
class Server;
}

namespace prismora::server {

class PlayerStore;

struct ApiAnswer {
  int status = 200;
  std::string body;
};

struct ServerLimits {
  static constexpr size_t kMaxBody = 4096;
  static constexpr size_t kMaxNickname = 24;  // characters (code points)
  static constexpr size_t kMaxRegion = 16;
  static constexpr int kAvatars = 8;
};

class PlayerApi {
 public:
  explicit PlayerApi(PlayerStore& db) : db_(db) {}

  // player: the X-Player header, or null when the request had none.
  ApiAnswer CreatePlayer(const std::string& body);
  ApiAnswer UpdatePlayer(const std::string* player, const std::string& body);
  ApiAnswer Ranking(const std::string* player);

  static ApiAnswer Error(int status, const std::string& message);

  // The routes, the body limit, time-outs, keep-alive and JSON error answers on a server with a
  // pool of `threads` workers (one per open connection).
  void Mount(httplib::Server& server, int threads);

 private:
  PlayerStore& db_;
};

// Empty when text is acceptable as a nickname (1 to 24 characters of valid UTF-8 without
// control characters); otherwise why not.
std::string CheckName(const std::string& text, size_t maxChars);

}  // namespace prismora::server

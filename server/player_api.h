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
// member), a missing X-Player (400), an unknown one (404), a move count below the fewest moves
// the level can be won in (400), account creation faster than the per-address limit (429 with
// Retry-After); while the store cannot be reached (its database restarting) 503 with
// Retry-After, nothing half done. Ranking rows name other players by a
// public handle ("u" + row number), never by their secret id; the requesting player's own rows
// carry its real id so the game can find them.
#pragma once

#include <cstddef>
#include <string>

#include "server/http_front.h"

namespace prismora::server {

class PlayerStore;
class LevelMinimums;
class RateLimit;

struct ApiAnswer {
  int status = 200;
  std::string body;
  int retryAfter = 0;  // seconds, for a 429 or a 503
};

struct ServerLimits {
  static constexpr size_t kMaxBody = 4096;
  static constexpr size_t kMaxNickname = 24;  // characters (code points)
  static constexpr size_t kMaxRegion = 16;
  static constexpr int kAvatars = 8;
};

class PlayerApi {
 public:
  // minSteps and createLimit may be null: no move count check, no creation limit.
  explicit PlayerApi(PlayerStore& db, const LevelMinimums* minSteps = nullptr, RateLimit* createLimit = nullptr)
      : db_(db), minSteps_(minSteps), createLimit_(createLimit) {}

  // player: the X-Player header, or null when the request had none. peer: the address the
  // creation limit counts.
  ApiAnswer CreatePlayer(const std::string& body, const std::string& peer = "");
  ApiAnswer UpdatePlayer(const std::string* player, const std::string& body);
  ApiAnswer Ranking(const std::string* player);

  static ApiAnswer Error(int status, const std::string& message);

  // Routes one request that arrived whole (the front has checked its framing and limits).
  FrontAnswer Handle(const HttpRequest& request, const std::string& peer);
  // The JSON body of an answer the front gives itself.
  static std::string ErrorBody(int status, const std::string& message);

 private:
  PlayerStore& db_;
  const LevelMinimums* minSteps_;
  RateLimit* createLimit_;
};

// Empty when text is acceptable as a nickname (1 to 24 characters of valid UTF-8 without
// control characters); otherwise why not.
std::string CheckName(const std::string& text, size_t maxChars);

}  // namespace prismora::server

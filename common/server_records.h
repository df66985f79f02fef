// Records of the player server's answers. Members named as in the JSON; members the JSON lacks
// (or null) stay empty or 0; JSON members without a field are ignored; a member of the wrong type
// is logged as a warning and left at its default. The *Json answers travel on the EventBus.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/events.h"

namespace prismora {

struct Status {
  int32_t code = 0;
  std::string message;
};

// One player in the global ranking; also the created account.
struct Data {
  std::string id;
  std::string nickname;
  int32_t level = 0;
  int32_t head = 0;
  int64_t c_time = 0;
  int64_t u_time = 0;
  int32_t rank = 0;
  int32_t levels = 0;
};

struct RankData {
  std::vector<Data> topRanks;
  std::vector<Data> myRanks;
};

// One row of a level's ranking.
struct LevelRanks {
  std::string id;
  std::string nickname;
  int32_t level = 0;
  int32_t head = 0;
  int64_t c_time = 0;
  int64_t u_time = 0;
  int32_t rank = 0;
  int32_t step = 0;
};

struct LevelRankData {
  std::string id;
  std::string nickname;
  int32_t level = 0;
  int32_t head = 0;
  int64_t c_time = 0;
  int64_t u_time = 0;
  std::vector<LevelRanks> levelRanks;
};

// Answer to account creation.
struct PlayerDataJson : eng::EventRecord {
  Status status;
  Data data;
  bool hasData = false;  // the answer carried a "data" object
};

// Answer to the ranking request.
struct PlayerRankJson : eng::EventRecord {
  Status status;
  RankData data;
  bool hasData = false;
};

// Answer to the player upload.
struct PlayerLevelJson : eng::EventRecord {
  Status status;
  LevelRankData data;
  bool hasData = false;
};

// Whether an account id has the form the client can send back in X-Player: 1 to 64 ASCII
// letters, digits, '-' or '_'.
bool IsSendablePlayerId(std::string_view id);

// Parse an answer body. nullopt (and *error says why) when the text is not a JSON object.
// Members of the wrong type are reported through *warnings ("data.level: expected number").
std::optional<PlayerDataJson> ParsePlayerDataJson(const std::string& body, std::string* error,
                                                  std::vector<std::string>* warnings = nullptr);
std::optional<PlayerRankJson> ParsePlayerRankJson(const std::string& body, std::string* error,
                                                  std::vector<std::string>* warnings = nullptr);
std::optional<PlayerLevelJson> ParsePlayerLevelJson(const std::string& body, std::string* error,
                                                    std::vector<std::string>* warnings = nullptr);

}  // namespace prismora

#include "server/player_api.h"

#include <iostream>
#include <optional>

#include <nlohmann/json.hpp>

#include "server/level_minimums.h"
#include "server/player_store.h"
#include "server/rate_limit.h"

namespace prismora::server {

namespace {

using nlohmann::json;
using ojson = nlohmann::ordered_json;

ojson StatusOk() { return ojson{{"code", 0}, {"message", "ok"}}; }

ApiAnswer Ok(ojson data) {
  ojson body;
  body["status"] = StatusOk();
  body["data"] = std::move(data);
  return {200, body.dump(-1, ' ', false, ojson::error_handler_t::replace)};
}

// The id a row shows: the requester's own secret id, a public handle for everyone else.
std::string ShownId(const PlayerRow& row, const std::string& requester) {
  return row.id == requester ? row.id : "u" + std::to_string(row.num);
}

ojson PlayerJson(const PlayerRow& row, const std::string& requester) {
  ojson j;
  j["id"] = ShownId(row, requester);
  j["nickname"] = row.nickname;
  j["level"] = row.level;
  j["head"] = row.head;
  j["c_time"] = row.c_time;
  j["u_time"] = row.u_time;
  return j;
}

// A row of the global ranking (Data); "levels" counts the levels completed.
ojson RankRowJson(const PlayerRow& row, const std::string& requester) {
  ojson j = PlayerJson(row, requester);
  j["rank"] = row.place;
  j["levels"] = row.level - 1;
  return j;
}

ojson LevelRowJson(const PlayerRow& row, const std::string& requester) {
  ojson j = PlayerJson(row, requester);
  j["rank"] = row.place;
  j["step"] = row.step;
  return j;
}

// A body's members, read with the message that names what is wrong.
struct Body {
  json j;
  std::string error;

  explicit Body(const std::string& text) {
    j = json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (j.is_discarded())
      error = text.empty() ? "body: empty, expected a JSON object" : "body: not valid JSON";
    else if (!j.is_object())
      error = "body: expected a JSON object";
  }
  const json* Member(const char* key) {
    auto it = j.find(key);
    return it == j.end() || it->is_null() ? nullptr : &*it;
  }
  // A whole number in [lo, hi] (or `also`); false with error set otherwise.
  bool Int(const char* key, int64_t lo, int64_t hi, int32_t* out, const std::string& range,
           std::optional<int64_t> also = std::nullopt) {
    const json* v = Member(key);
    if (!v) {
      error = std::string(key) + ": missing";
      return false;
    }
    int64_t n = 0;
    if (v->is_number_integer() && v->is_number_unsigned()) {
      auto u = v->get<uint64_t>();
      n = u > static_cast<uint64_t>(hi) ? hi + 1 : static_cast<int64_t>(u);
    } else if (v->is_number_integer()) {
      n = v->get<int64_t>();
    } else {
      error = std::string(key) + ": expected " + range;
      return false;
    }
    if ((n < lo || n > hi) && !(also && n == *also)) {
      error = std::string(key) + ": expected " + range;
      return false;
    }
    *out = static_cast<int32_t>(n);
    return true;
  }
  // The avatar: a number, or a text holding one (the upload sends it as text).
  bool Head(int32_t* out) {
    const std::string range = "an avatar number from 1 to " + std::to_string(ServerLimits::kAvatars);
    const json* v = Member("head");
    if (v && v->is_string()) {
      const std::string s = v->get<std::string>();
      if (s.empty() || s.size() > 2 || s.find_first_not_of("0123456789") != std::string::npos) {
        error = "head: expected " + range;
        return false;
      }
      int n = std::stoi(s);
      if (n < 1 || n > ServerLimits::kAvatars) {
        error = "head: expected " + range;
        return false;
      }
      *out = n;
      return true;
    }
    return Int("head", 1, ServerLimits::kAvatars, out, range);
  }
  // A text checked as a name; absent gives nullopt with no error when optional.
  bool Name(const char* key, size_t maxChars, bool required, std::optional<std::string>* out) {
    const json* v = Member(key);
    if (!v) {
      if (required) error = std::string(key) + ": missing";
      return !required;
    }
    if (!v->is_string()) {
      error = std::string(key) + ": expected a string";
      return false;
    }
    std::string s = v->get<std::string>();
    std::string why = CheckName(s, maxChars);
    if (!why.empty()) {
      error = std::string(key) + ": " + why;
      return false;
    }
    *out = std::move(s);
    return true;
  }
};

const std::string kLevelRange = "a whole number from 1 to " + std::to_string(PlayerStore::kMaxLevel);
const std::string kStepRange = "-1 or a move count from 1 to " + std::to_string(PlayerStore::kMaxStep);

ApiAnswer StorageError(const std::string& what, const StoreError& error) {
  std::cerr << "prismora-server: " << what << ": " << error.text << std::endl;
  if (error.unavailable) {
    ApiAnswer a = PlayerApi::Error(503, "the player store is unavailable: try again shortly");
    a.retryAfter = 1;
    return a;
  }
  return PlayerApi::Error(500, "the server could not store or read the player");
}

}  // namespace

std::string CheckName(const std::string& text, size_t maxChars) {
  if (text.empty()) return "must not be empty";
  size_t chars = 0;
  const auto* s = reinterpret_cast<const unsigned char*>(text.data());
  const size_t n = text.size();
  for (size_t i = 0; i < n;) {
    unsigned char b = s[i];
    uint32_t cp = 0;
    size_t len = 0;
    if (b < 0x80) {
      cp = b;
      len = 1;
    } else if (b >= 0xC2 && b <= 0xDF) {
      cp = b & 0x1F;
      len = 2;
    } else if (b >= 0xE0 && b <= 0xEF) {
      cp = b & 0x0F;
      len = 3;
    } else if (b >= 0xF0 && b <= 0xF4) {
      cp = b & 0x07;
      len = 4;
    } else {
      return "not valid UTF-8";
    }
    if (i + len > n) return "not valid UTF-8";
    for (size_t k = 1; k < len; ++k) {
      if ((s[i + k] & 0xC0) != 0x80) return "not valid UTF-8";
      cp = (cp << 6) | (s[i + k] & 0x3F);
    }
    // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
    if ((len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)) ||
        (cp >= 0xD800 && cp <= 0xDFFF))
      return "not valid UTF-8";
    if (cp < 0x20 || (cp >= 0x7F && cp <= 0x9F)) return "control characters are not allowed";
    i += len;
    if (++chars > maxChars) return "at most " + std::to_string(maxChars) + " characters";
  }
  return "";
}

ApiAnswer PlayerApi::Error(int status, const std::string& message) {
  ojson body;
  body["status"] = ojson{{"code", status}, {"message", message}};
  return {status, body.dump(-1, ' ', false, ojson::error_handler_t::replace)};
}

ApiAnswer PlayerApi::CreatePlayer(const std::string& text, const std::string& peer) {
  // Checked before the body: a flood of creations costs no parsing once it is over the limit.
  if (createLimit_) {
    if (int wait = createLimit_->Take(peer, NowMs()); wait > 0) {
      ApiAnswer a = Error(429, "too many new players from this address; try again in " + std::to_string(wait) + " s");
      a.retryAfter = wait;
      return a;
    }
  }
  Body b(text);
  if (!b.error.empty()) return Error(400, b.error);
  std::optional<std::string> nickname, region;
  NewPlayer p;
  if (!b.Name("nickname", ServerLimits::kMaxNickname, true, &nickname) ||
      !b.Int("level", 1, PlayerStore::kMaxLevel, &p.level, kLevelRange) || !b.Head(&p.head) ||
      !b.Name("region", ServerLimits::kMaxRegion, false, &region))
    return Error(400, b.error);
  p.nickname = *nickname;
  if (region) p.region = *region;
  StoreError error;
  auto row = db_.Create(p, &error);
  if (!row) return StorageError("creating a player", error);
  return Ok(RankRowJson(*row, row->id));
}

ApiAnswer PlayerApi::UpdatePlayer(const std::string* player, const std::string& text) {
  if (!player) return Error(400, "X-Player: missing");
  Body b(text);
  if (!b.error.empty()) return Error(400, b.error);
  PlayerUpdate u;
  if (!b.Int("level", 1, PlayerStore::kMaxLevel, &u.level, kLevelRange) || !b.Head(&u.head) ||
      !b.Int("step", 1, PlayerStore::kMaxStep, &u.step, kStepRange, -1) ||
      !b.Name("nickname", ServerLimits::kMaxNickname, false, &u.nickname))
    return Error(400, b.error);
  if (!LooksLikePlayerId(*player)) return Error(404, "X-Player: no such player");
  if (minSteps_) u.minSteps = [m = minSteps_](int32_t level) { return m->For(level); };
  StoreError error;
  auto result = db_.Update(*player, u, &error);
  if (!result) return StorageError("updating a player", error);
  if (!result->found) return Error(404, "X-Player: no such player");
  if (result->belowMinimum > 0)
    return Error(400, "step: " + std::to_string(u.step) + " is fewer moves than level " +
                          std::to_string(result->wonLevel) + " can be won in (" +
                          std::to_string(result->belowMinimum) + ")");
  ojson data = PlayerJson(result->player, *player);
  ojson rows = ojson::array();
  for (const auto& r : result->levelRanks) rows.push_back(LevelRowJson(r, *player));
  data["levelRanks"] = std::move(rows);
  return Ok(std::move(data));
}

ApiAnswer PlayerApi::Ranking(const std::string* player) {
  if (!player) return Error(400, "X-Player: missing");
  if (!LooksLikePlayerId(*player)) return Error(404, "X-Player: no such player");
  StoreError error;
  auto result = db_.Ranking(*player, &error);
  if (!result) return StorageError("reading the ranking", error);
  if (!result->found) return Error(404, "X-Player: no such player");
  ojson top = ojson::array(), mine = ojson::array();
  for (const auto& r : result->top) top.push_back(RankRowJson(r, *player));
  for (const auto& r : result->around) mine.push_back(RankRowJson(r, *player));
  ojson data;
  data["topRanks"] = std::move(top);
  data["myRanks"] = std::move(mine);
  return Ok(std::move(data));
}

std::string PlayerApi::ErrorBody(int status, const std::string& message) { return Error(status, message).body; }

FrontAnswer PlayerApi::Handle(const HttpRequest& req, const std::string& peer) {
  auto reply = [](const ApiAnswer& a) {
    FrontAnswer f;
    f.status = a.status;
    f.body = a.body;
    if (a.retryAfter > 0) f.headers.emplace_back("Retry-After", std::to_string(a.retryAfter));
    return f;
  };
  // The X-Player header, or null when absent; given twice it names no one player.
  const std::string* player = req.Header("X-Player");
  const bool twice = req.HeaderCount("X-Player") > 1;
  auto once = [&](auto answer) { return reply(twice ? Error(400, "X-Player: given more than once") : answer()); };
  if (req.path == "/api/v1/player" && req.method == "POST") return reply(CreatePlayer(req.body, peer));
  if (req.path == "/api/v1/player" && req.method == "PUT")
    return once([&] { return UpdatePlayer(player, req.body); });
  if (req.path == "/api/v1/rank/player" && req.method == "GET") return once([&] { return Ranking(player); });
  return reply(Error(404, "no such address"));
}

}  // namespace prismora::server

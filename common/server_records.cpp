/*
 * Turns the text of a player server answer into typed records. Each parse function first has
 * ParseObject turn the body into a JSON object, and only a failure there yields nullopt. After
 * that a Reader copies the members into a record that starts at its defaults, so a bad member
 * costs that member and not the answer. The Reader holds nothing but the caller's warning list;
 * the path is built on the way down, so that a warning names the exact spot.
 */
#include "common/server_records.h"

#include <limits>

#include <nlohmann/json.hpp>

#include "engine/json_read.h"

namespace prismora {

namespace {

using nlohmann::json;

// Reads members leniently: absent or null keeps the default; a wrong type is noted and skipped.
struct Reader {
  // Not owned. May be null: the record comes out the same, just without notes.
  std::vector<std::string>* warnings;

  void Warn(const std::string& path, const char* expected) {
    if (warnings) warnings->push_back(path + ": expected " + expected);
  }
  // The pointer reaches into obj, so it is good only while the parsed document lives.
  const json* Member(const json& obj, const char* key) {
    auto it = obj.find(key);
    if (it == obj.end() || it->is_null()) return nullptr;
    return &*it;
  }
  void Text(const json& obj, const char* key, const std::string& path, std::string* out) {
    if (const json* v = Member(obj, key)) {
      if (v->is_string())
        *out = v->get<std::string>();
      else
        Warn(path + key, "string");
    }
  }
  // The range is checked before the cast, since a cast to a narrower type would change the value
  // silently. For an int32_t, 2147483648 is noted as out of range and 3.5 as not whole; both leave
  // *out untouched.
  template <class Int>
  void Number(const json& obj, const char* key, const std::string& path, Int* out) {
    const json* v = Member(obj, key);
    if (!v) return;
    if (v->is_number_integer()) {
      // The parser stores non-negative integers as unsigned, so the signed branch is left with the
      // negatives. Comparing as uint64_t keeps a value beyond int64_t from turning negative and
      // passing.
      if (v->is_number_unsigned()) {
        auto u = v->get<uint64_t>();
        if (u <= static_cast<uint64_t>(std::numeric_limits<Int>::max())) {
          *out = static_cast<Int>(u);
          return;
        }
      } else {
        auto s = v->get<int64_t>();
        if (s >= std::numeric_limits<Int>::min() && s <= std::numeric_limits<Int>::max()) {
          *out = static_cast<Int>(s);
          return;
        }
      }
      Warn(path + key, "a number in range");
      return;
    }
    Warn(path + key, "whole number");
  }
  // The object at key, or null (a wrong type is noted).
  const json* Object(const json& obj, const char* key, const std::string& path) {
    const json* v = Member(obj, key);
    if (!v) return nullptr;
    if (!v->is_object()) {
      Warn(path + key, "object");
      return nullptr;
    }
    return v;
  }
  template <class T, class Fn>
  void Array(const json& obj, const char* key, const std::string& path, std::vector<T>* out, Fn read) {
    const json* v = Member(obj, key);
    if (!v) return;
    if (!v->is_array()) {
      Warn(path + key, "array");
      return;
    }
    for (size_t i = 0; i < v->size(); ++i) {
      // Ends in a dot so that member names can be appended: a bad level in the second row of
      // topRanks is reported as "data.topRanks[1].level".
      std::string p = path + key + "[" + std::to_string(i) + "].";
      const json& e = (*v)[i];
      // A row that is no object is left out, so *out can be shorter than the JSON array and its
      // indexes need not match.
      if (!e.is_object()) {
        Warn(p.substr(0, p.size() - 1), "object");
        continue;
      }
      T item;
      read(e, p, &item);
      out->push_back(std::move(item));
    }
  }

  void ReadStatus(const json& j, Status* s) {
    if (const json* o = Object(j, "status", "")) {
      Number(*o, "code", "status.", &s->code);
      Text(*o, "message", "status.", &s->message);
    }
  }
  // A template because the record types share these six members without a common base.
  template <class T>
  void Player(const json& o, const std::string& p, T* d) {
    Text(o, "id", p, &d->id);
    Text(o, "nickname", p, &d->nickname);
    Number(o, "level", p, &d->level);
    Number(o, "head", p, &d->head);
    Number(o, "c_time", p, &d->c_time);
    Number(o, "u_time", p, &d->u_time);
  }
  void ReadData(const json& o, const std::string& p, Data* d) {
    Player(o, p, d);
    Number(o, "rank", p, &d->rank);
    Number(o, "levels", p, &d->levels);
  }
  void ReadRows(const json& o, const char* key, const std::string& p, std::vector<Data>* out) {
    Array(o, key, p, out, [this](const json& e, const std::string& ep, Data* d) { ReadData(e, ep, d); });
  }
};

// Success means the value is an object, which the Reader's lookups build on. error may be null and
// is written only on failure.
std::optional<json> ParseObject(const std::string& body, std::string* error) {
  if (body.empty()) {
    if (error) *error = "empty body";
    return std::nullopt;
  }
  // Any reader error (syntax, a number beyond a double, nesting too deep) is "not JSON".
  std::string why;
  std::optional<json> j = eng::ParseJson(body, &why);
  if (!j) {
    if (error) *error = "not JSON (" + why + ")";
    return std::nullopt;
  }
  if (!j->is_object()) {
    if (error) *error = std::string("JSON ") + j->type_name() + ", not an object";
    return std::nullopt;
  }
  return j;
}

}  // namespace

std::optional<PlayerDataJson> ParsePlayerDataJson(const std::string& body, std::string* error,
                                                  std::vector<std::string>* warnings) {
  auto j = ParseObject(body, error);
  if (!j) return std::nullopt;
  Reader r{warnings};
  PlayerDataJson out;
  // Read whether or not data is there, so an answer with a status alone still parses, with hasData
  // false.
  r.ReadStatus(*j, &out.status);
  if (const json* d = r.Object(*j, "data", "")) {
    out.hasData = true;
    r.ReadData(*d, "data.", &out.data);
  }
  return out;
}

std::optional<PlayerRankJson> ParsePlayerRankJson(const std::string& body, std::string* error,
                                                  std::vector<std::string>* warnings) {
  auto j = ParseObject(body, error);
  if (!j) return std::nullopt;
  Reader r{warnings};
  PlayerRankJson out;
  r.ReadStatus(*j, &out.status);
  if (const json* d = r.Object(*j, "data", "")) {
    out.hasData = true;
    r.ReadRows(*d, "topRanks", "data.", &out.data.topRanks);
    r.ReadRows(*d, "myRanks", "data.", &out.data.myRanks);
  }
  return out;
}

std::optional<PlayerLevelJson> ParsePlayerLevelJson(const std::string& body, std::string* error,
                                                    std::vector<std::string>* warnings) {
  auto j = ParseObject(body, error);
  if (!j) return std::nullopt;
  Reader r{warnings};
  PlayerLevelJson out;
  r.ReadStatus(*j, &out.status);
  if (const json* d = r.Object(*j, "data", "")) {
    out.hasData = true;
    r.Player(*d, "data.", &out.data);
    // A row here has step where Data has levels, so ReadData does not fit and the row is put
    // together from Player and two more members.
    r.Array(*d, "levelRanks", "data.", &out.data.levelRanks,
            [&r](const json& e, const std::string& p, LevelRanks* row) {
              r.Player(e, p, row);
              r.Number(e, "rank", p, &row->rank);
              r.Number(e, "step", p, &row->step);
            });
  }
  return out;
}

bool IsSendablePlayerId(std::string_view id) {
  // The size counts bytes. Explicit ranges are used because isalnum depends on the locale and must
  // not be given a negative char; the bytes of a non-ASCII UTF-8 letter fall outside them.
  if (id.empty() || id.size() > 64) return false;
  for (char c : id) {
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
    if (!ok) return false;
  }
  return true;
}

}  // namespace prismora

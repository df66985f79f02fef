#include "core/puzzle/level_record.h"

#include <algorithm>

namespace prismora::puzzle {

namespace {

using nlohmann::json;

void set_error(std::string* error, std::string message) {
  if (error) *error = std::move(message);
}

// Reads an optional int member; false (with a message) when present but not an integer.
bool read_int(const json& obj, const char* name, int& out, std::string* error) {
  auto it = obj.find(name);
  if (it == obj.end() || it->is_null()) return true;
  if (!it->is_number_integer()) {
    set_error(error, std::string(name) + " is not an integer");
    return false;
  }
  const auto v = it->get<long long>();
  if (v < -1000000 || v > 1000000) {
    set_error(error, std::string(name) + " " + std::to_string(v) + " is out of range");
    return false;
  }
  out = static_cast<int>(v);
  return true;
}

bool read_rows(const json& obj, std::vector<std::vector<int>>& rows, std::string* error) {
  auto it = obj.find("Rows");
  if (it == obj.end() || it->is_null()) {
    set_error(error, "Rows is missing");
    return false;
  }
  if (!it->is_array()) {
    set_error(error, "Rows is not an array of arrays");
    return false;
  }
  for (size_t r = 0; r < it->size(); ++r) {
    const json& layer = (*it)[r];
    if (!layer.is_array()) {
      set_error(error, "Rows[" + std::to_string(r) + "] is not an array");
      return false;
    }
    std::vector<int> out;
    for (size_t t = 0; t < layer.size(); ++t) {
      const std::string where = "Rows[" + std::to_string(r) + "][" + std::to_string(t) + "]";
      if (!layer[t].is_number_integer()) {
        set_error(error, where + " is not an integer");
        return false;
      }
      const auto c = layer[t].get<long long>();
      if (c < 0 || c >= kColourCount) {
        set_error(error, where + ": colour " + std::to_string(c) + " outside 0..11");
        return false;
      }
      out.push_back(static_cast<int>(c));
    }
    rows.push_back(std::move(out));
  }
  if (rows.empty() || rows[0].empty()) {
    set_error(error, "Rows is empty");
    return false;
  }
  return true;
}

// Layers longer than the board, tubes over capacity, colour counts.
std::optional<Board> board_from_rows(const std::vector<std::vector<int>>& rows, int tube_count,
                                     int capacity, int level_height, CoverKind kind,
                                     std::string* error) {
  for (size_t r = 0; r < rows.size(); ++r)
    if (rows[r].size() > static_cast<size_t>(tube_count)) {
      set_error(error, "Rows[" + std::to_string(r) + "] has " + std::to_string(rows[r].size()) +
                           " entries, more than the " + std::to_string(tube_count) + " tubes");
      return std::nullopt;
    }
  auto tubes = rows_to_tubes(rows, tube_count);
  std::string why;
  auto board = Board::make(level_height, kind, tubes, std::vector<int>(tube_count, capacity), &why);
  if (!board) {
    set_error(error, why);
    return std::nullopt;
  }
  why = board->check_colour_counts();
  if (!why.empty()) {
    set_error(error, why);
    return std::nullopt;
  }
  return board;
}

}  // namespace

std::vector<std::vector<int>> rows_to_tubes(const std::vector<std::vector<int>>& rows,
                                            int tube_count) {
  std::vector<std::vector<int>> tubes(tube_count > 0 ? tube_count : 0);
  for (auto layer = rows.rbegin(); layer != rows.rend(); ++layer)
    for (size_t t = 0; t < layer->size() && t < tubes.size(); ++t) tubes[t].push_back((*layer)[t]);
  return tubes;
}

std::optional<LevelRecord> parse_level_data(const json& record, std::string* error) {
  if (!record.is_object()) {
    set_error(error, "level record is not a JSON object");
    return std::nullopt;
  }
  LevelRecord out;
  out.kind = RecordKind::Level;
  int bottle_count = 0, bottle_height = 4;
  if (!read_int(record, "Id", out.id, error) ||
      !read_int(record, "BottleCount", bottle_count, error) ||
      !read_int(record, "BottleHeight", bottle_height, error) ||
      !read_int(record, "LevelType", out.level_type, error) ||
      !read_int(record, "StepLimit", out.step_limit, error) ||
      !read_int(record, "LevelDiff", out.level_diff, error) || !read_rows(record, out.rows, error))
    return std::nullopt;
  if (bottle_height < kMinFinishCapacity || bottle_height > kMaxCapacity) {
    set_error(error, "BottleHeight " + std::to_string(bottle_height) + " outside 4..8");
    return std::nullopt;
  }
  if (bottle_count < 1 || bottle_count > kMaxTubes) {
    set_error(error, "BottleCount " + std::to_string(bottle_count) + " outside 1.." +
                         std::to_string(kMaxTubes));
    return std::nullopt;
  }
  if (out.step_limit < -1) {
    set_error(error, "StepLimit " + std::to_string(out.step_limit) + " below -1");
    return std::nullopt;
  }
  auto board = board_from_rows(out.rows, bottle_count, bottle_height, bottle_height,
                               out.level_type == 1 ? CoverKind::Hidden : CoverKind::None, error);
  if (!board) return std::nullopt;
  out.board = std::move(*board);
  return out;
}

std::optional<LevelRecord> parse_daily_level_data(const json& record, std::string* error) {
  if (!record.is_object()) {
    set_error(error, "daily record is not a JSON object");
    return std::nullopt;
  }
  LevelRecord out;
  out.kind = RecordKind::Daily;
  if (!read_int(record, "Id", out.id, error) ||
      !read_int(record, "LevelType", out.level_type, error) || !read_rows(record, out.rows, error))
    return std::nullopt;
  if (out.id < 1 || out.id > 366) {
    set_error(error, "daily Id " + std::to_string(out.id) + " is not a day 1..366");
    return std::nullopt;
  }
  const int tubes = static_cast<int>(out.rows[0].size()) + 2;
  if (tubes > kMaxTubes) {
    set_error(error, "Rows[0] has " + std::to_string(tubes - 2) + " entries; at most " +
                         std::to_string(kMaxTubes - 2) + " (two tubes start empty)");
    return std::nullopt;
  }
  const int capacity = out.level_type == 1 ? 4 : 5;
  const int height = out.id % 2 == 1 ? 4 : 5;
  auto board = board_from_rows(out.rows, tubes, capacity, height,
                               height == 4 ? CoverKind::Mystery : CoverKind::None, error);
  if (!board) return std::nullopt;
  out.board = std::move(*board);
  return out;
}

std::optional<LevelRecord> parse_record_text(std::string_view text,
                                             std::optional<RecordKind> kind, std::string* error) {
  // A record is a few levels deep; deeper nesting is refused before anything walks the tree
  // (copying or reading a value nested thousands deep would overflow the stack).
  constexpr int kMaxDepth = 64;
  int deepest = 0;
  json::parser_callback_t depth = [&deepest](int d, json::parse_event_t, json&) {
    deepest = std::max(deepest, d);
    return true;
  };
  json doc = json::parse(text.begin(), text.end(), depth, /*allow_exceptions=*/false);
  if (doc.is_discarded()) {
    set_error(error, "not valid JSON");
    return std::nullopt;
  }
  if (deepest > kMaxDepth) {
    set_error(error, "nested deeper than " + std::to_string(kMaxDepth) + " levels");
    return std::nullopt;
  }
  if (doc.is_array()) {
    if (doc.size() != 1) {
      set_error(error, "expected one level record, the array holds " + std::to_string(doc.size()));
      return std::nullopt;
    }
    doc = doc[0];
  }
  if (!doc.is_object()) {
    set_error(error, "expected a JSON object (one level record)");
    return std::nullopt;
  }
  if (!kind) {
    const bool level = doc.contains("BottleCount") || doc.contains("BottleHeight") ||
                       doc.contains("StepLimit") || doc.contains("LevelDiff");
    kind = level ? RecordKind::Level : RecordKind::Daily;
  }
  return *kind == RecordKind::Level ? parse_level_data(doc, error)
                                    : parse_daily_level_data(doc, error);
}

}  // namespace prismora::puzzle

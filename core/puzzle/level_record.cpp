/*
 * Turns a level record, given as JSON text, a JSON object or plain fields, into a starting board,
 * or into a message naming the first fault. JSON members are read into a LevelFields, the record's
 * kind turns those fields into a Shape, the layers are checked against that shape, and only then
 * are they turned into tubes and handed to Board::make. The order matters, since each step relies
 * on limits the one before has checked. The JSON path also demands correct colour counts, which
 * make_record alone does not. No state is kept between calls; results travel through return values
 * and the optional error string.
 */
#include "core/puzzle/level_record.h"

#include <algorithm>

namespace prismora::puzzle {

namespace {

using nlohmann::json;

// A null error means the caller does not want the message, so helpers can report faults without
// testing the pointer themselves.
void set_error(std::string* error, std::string message) {
  if (error) *error = std::move(message);
}

// Reads an optional int member; false (with a message) when present but not an integer.
bool read_int(const json& obj, const char* name, int& out, std::string* error) {
  auto it = obj.find(name);
  // An absent or null member leaves out untouched, so the default in LevelFields stands; for
  // example, a record without BottleHeight gets height 4.
  if (it == obj.end() || it->is_null()) return true;
  if (!it->is_number_integer()) {
    set_error(error, std::string(name) + " is not an integer");
    return false;
  }
  const auto v = it->get<long long>();
  // The range is checked on the wide value, before the cast to int could cut it down to a
  // different number.
  if (v < -1000000 || v > 1000000) {
    set_error(error, std::string(name) + " " + std::to_string(v) + " is out of range");
    return false;
  }
  out = static_cast<int>(v);
  return true;
}

// Unlike the integer members, Rows has no usable default, so absent or null is a fault here.
// Layers are appended as they are read, so after a failure rows may hold the earlier ones and must
// not be used.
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
      if (c < -1000000 || c > 1000000) {
        set_error(error, where + " " + std::to_string(c) + " is out of range");
        return false;
      }
      out.push_back(static_cast<int>(c));  // make_record checks the colour
    }
    rows.push_back(std::move(out));
  }
  return true;
}

// Colours, layer widths, tubes over capacity and no balls at all; "" when the layout can be
// played on `tubes` tubes of `capacity`.
std::string check_layout(const std::vector<std::vector<int>>& rows, int tubes, int capacity) {
  // Balls are counted rather than layers, because a layout such as [[],[]] has layers but nothing
  // to play.
  size_t balls = 0;
  for (size_t r = 0; r < rows.size(); ++r) {
    // Width has to be checked before the conversion below, since rows_to_tubes silently drops
    // entries beyond the last tube. The cast relies on tubes being positive, which shape_of
    // ensures.
    if (rows[r].size() > static_cast<size_t>(tubes))
      return "Rows[" + std::to_string(r) + "] has " + std::to_string(rows[r].size()) + " balls for " +
             std::to_string(tubes) + " tubes";
    for (size_t t = 0; t < rows[r].size(); ++t) {
      const int c = rows[r][t];
      if (c < 0 || c >= kColourCount)
        return "Rows[" + std::to_string(r) + "][" + std::to_string(t) + "]: colour " + std::to_string(c) +
               " outside 0.." + std::to_string(kColourCount - 1);
    }
    balls += rows[r].size();
  }
  if (balls == 0) return "Rows is empty";
  // Capacity can only be judged per tube, after stacking: layers may be uneven, so the number of
  // layers does not say how full each tube is.
  const auto by_tube = rows_to_tubes(rows, tubes);
  for (size_t t = 0; t < by_tube.size(); ++t)
    if (by_tube[t].size() > static_cast<size_t>(capacity))
      return "tube " + std::to_string(t) + " holds " + std::to_string(by_tube[t].size()) +
             " balls, more than its capacity " + std::to_string(capacity);
  return {};
}

// make_record, then the colour counts the tools ask for.
std::optional<LevelRecord> counted(std::optional<LevelRecord> rec, std::string* error) {
  // An empty record passes straight through, keeping the message make_record already wrote.
  if (!rec) return rec;
  if (std::string why = rec->board.check_colour_counts(); !why.empty()) {
    set_error(error, why);
    return std::nullopt;
  }
  return rec;
}

}  // namespace

std::vector<std::vector<int>> rows_to_tubes(const std::vector<std::vector<int>>& rows,
                                            int tube_count) {
  // A zero or negative count gives no tubes instead of a huge size after conversion to unsigned.
  std::vector<std::vector<int>> tubes(tube_count > 0 ? tube_count : 0);
  // Walking the layers backwards puts the bottom ball first. A short layer leaves no gap:
  // [[1],[2,3]] with 2 tubes gives {2,1} and {3}.
  for (auto layer = rows.rbegin(); layer != rows.rend(); ++layer)
    for (size_t t = 0; t < layer->size() && t < tubes.size(); ++t) tubes[t].push_back((*layer)[t]);
  return tubes;
}

namespace {

// What a record's kind makes of its fields: the board's tube count, capacity, level height and
// covered balls. "" or the first fault of the fields themselves (the balls are checked later).
struct Shape {
  // Capacity and height are separate because a daily record can differ in them: Id 7 with
  // LevelType 0 has tubes holding 5 balls but finishes a colour at 4.
  int tubes = 0, capacity = 4, height = 4;
  CoverKind cover = CoverKind::None;
};

// On a fault out is left as it was, so callers must see an empty string before using the shape.
std::string shape_of(const LevelFields& f, Shape& out) {
  if (f.kind == RecordKind::Level) {
    if (f.bottle_height < 1 || f.bottle_height > kMaxCapacity)
      return "BottleHeight " + std::to_string(f.bottle_height) + " outside 1.." + std::to_string(kMaxCapacity);
    if (f.bottle_count < 1 || f.bottle_count > kMaxLevelTubes)
      return "BottleCount " + std::to_string(f.bottle_count) + " outside 1.." + std::to_string(kMaxLevelTubes);
    if (f.step_limit < -1) return "StepLimit " + std::to_string(f.step_limit) + " below -1";
    out = {f.bottle_count, f.bottle_height, f.bottle_height, f.level_type == 1 ? CoverKind::Hidden : CoverKind::None};
    return {};
  }
  if (f.id < 1 || f.id > 366) return "Id " + std::to_string(f.id) + " is not a day 1..366";
  // Rows[0] sets the tube count for a daily record, so it has to exist before the next line reads
  // it. Later layers may be up to two balls wider than it.
  if (f.rows.empty() || f.rows[0].empty()) return "Rows is empty";
  const int tubes = static_cast<int>(f.rows[0].size()) + 2;
  if (tubes > kMaxLevelTubes)
    return "Rows[0] has " + std::to_string(tubes - 2) + " balls; at most " + std::to_string(kMaxLevelTubes - 2) +
           " (two tubes start empty)";
  // Parity of the day picks the level height, while LevelType picks the capacity. With 5 balls in
  // Rows[0], Id 7 and LevelType 1 this gives 7 tubes of capacity 4, height 4 and mystery balls.
  const int height = f.id % 2 == 1 ? 4 : 5;
  out = {tubes, f.level_type == 1 ? 4 : 5, height, height == 4 ? CoverKind::Mystery : CoverKind::None};
  return {};
}

// Copies the rows exactly as given, so after make_record_leaving_out they can still list balls
// that the board lacks. Step limit and difficulty are copied for Level only; a daily record keeps
// the defaults -1 and 0 whatever the fields say.
LevelRecord record_of(const LevelFields& f, Board board) {
  LevelRecord out;
  out.kind = f.kind;
  out.id = f.id;
  out.level_type = f.level_type;
  out.rows = f.rows;
  if (f.kind == RecordKind::Level) {
    out.step_limit = f.step_limit;
    out.level_diff = f.level_diff;
  }
  out.board = std::move(board);
  return out;
}

std::optional<Board> make_board(const Shape& shape, const std::vector<std::vector<int>>& tubes, std::string* error) {
  std::string why;
  auto board = Board::make(shape.height, shape.cover, tubes, std::vector<int>(shape.tubes, shape.capacity), &why);
  if (!board) set_error(error, why);
  return board;
}

}  // namespace

std::optional<LevelRecord> make_record(const LevelFields& f, std::string* error) {
  Shape shape;
  std::string fault = shape_of(f, shape);
  // The layout is checked only once the shape is good, because a failed shape still has 0 tubes.
  if (fault.empty()) fault = check_layout(f.rows, shape.tubes, shape.capacity);
  if (!fault.empty()) {
    set_error(error, fault);
    return std::nullopt;
  }
  auto board = make_board(shape, rows_to_tubes(f.rows, shape.tubes), error);
  if (!board) return std::nullopt;
  return record_of(f, std::move(*board));
}

std::optional<LevelRecord> make_record_leaving_out(const LevelFields& f, std::vector<std::string>* notes,
                                                   std::string* error) {
  // A failed first try has already filled *error, and it stays filled if the reduced board then
  // succeeds. Callers must judge by the returned value, not by the message.
  if (auto rec = make_record(f, error)) return rec;
  Shape shape;
  if (!shape_of(f, shape).empty()) return std::nullopt;  // *error names the fault
  // Keep what can be played: bad colours are dropped, what overflows a tube is left out.
  const auto by_tube = rows_to_tubes(f.rows, shape.tubes);
  std::vector<std::vector<int>> kept(by_tube.size());
  size_t balls = 0;
  for (size_t t = 0; t < by_tube.size(); ++t) {
    for (int c : by_tube[t]) {
      // Colour is tested before room, so a bad ball takes no space. With capacity 4, a tube of 1,
      // 14, 2, 3, 4, 5, 6 keeps 1, 2, 3, 4, notes the 14, then notes the overflow once at 5 and
      // stops.
      if (c < 0 || c >= kColourCount) {
        if (notes) notes->push_back("tube " + std::to_string(t) + ": colour " + std::to_string(c) + " is not 0..11; ball left out");
        continue;
      }
      if (static_cast<int>(kept[t].size()) == shape.capacity) {
        if (notes)
          notes->push_back("tube " + std::to_string(t) + ": more balls than its capacity " +
                           std::to_string(shape.capacity) + "; the rest are left out");
        break;
      }
      kept[t].push_back(c);
    }
    balls += kept[t].size();
  }
  // With nothing left to play, *error still holds the fault from the first try.
  if (balls == 0) return std::nullopt;
  auto board = make_board(shape, kept, error);
  if (!board) return std::nullopt;
  return record_of(f, std::move(*board));
}

std::optional<LevelRecord> parse_level_data(const json& record, std::string* error) {
  if (!record.is_object()) {
    set_error(error, "level record is not a JSON object");
    return std::nullopt;
  }
  LevelFields f;
  f.kind = RecordKind::Level;
  // The chain stops at the first member that fails, so *error names that one and no record is
  // built from half-read fields.
  if (!read_int(record, "Id", f.id, error) || !read_int(record, "BottleCount", f.bottle_count, error) ||
      !read_int(record, "BottleHeight", f.bottle_height, error) ||
      !read_int(record, "LevelType", f.level_type, error) ||
      !read_int(record, "StepLimit", f.step_limit, error) ||
      !read_int(record, "LevelDiff", f.level_diff, error) || !read_rows(record, f.rows, error))
    return std::nullopt;
  return counted(make_record(f, error), error);
}

std::optional<LevelRecord> parse_daily_level_data(const json& record, std::string* error) {
  if (!record.is_object()) {
    set_error(error, "daily record is not a JSON object");
    return std::nullopt;
  }
  LevelFields f;
  f.kind = RecordKind::Daily;
  // Bottle and step members are not read for a daily record, so even wrongly typed ones do not
  // make it fail.
  if (!read_int(record, "Id", f.id, error) || !read_int(record, "LevelType", f.level_type, error) ||
      !read_rows(record, f.rows, error))
    return std::nullopt;
  return counted(make_record(f, error), error);
}

std::optional<LevelRecord> parse_record_text(std::string_view text,
                                             std::optional<RecordKind> kind, std::string* error) {
  // A record is a few levels deep; deeper nesting is refused before anything walks the tree
  // (copying or reading a value nested thousands deep would overflow the stack).
  constexpr int kMaxDepth = 64;
  int deepest = 0;
  json::parser_callback_t depth = [&deepest](int d, json::parse_event_t, json&) {
    deepest = std::max(deepest, d);
    // Returning true keeps every parsed value; the callback only measures depth.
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
    // The assignment takes its argument by value, so the element is copied out before the array
    // that owns it is replaced.
    doc = doc[0];
  }
  if (!doc.is_object()) {
    set_error(error, "expected a JSON object (one level record)");
    return std::nullopt;
  }
  // Only members that the daily form does not use decide the guess; Id, LevelType and Rows occur
  // in both. Presence is enough, so a null BottleCount still selects Level, which then fails
  // because the count stays 0.
  if (!kind) {
    const bool level = doc.contains("BottleCount") || doc.contains("BottleHeight") ||
                       doc.contains("StepLimit") || doc.contains("LevelDiff");
    kind = level ? RecordKind::Level : RecordKind::Daily;
  }
  return *kind == RecordKind::Level ? parse_level_data(doc, error)
                                    : parse_daily_level_data(doc, error);
}

}  // namespace prismora::puzzle

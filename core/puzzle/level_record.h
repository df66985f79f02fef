// Level records (the table JSON form) turned into puzzle boards.
//
// Sections
//   1. LevelRecord           what a record says, with the board it starts
//   2. Parsing               the one rule for a playable record (make_record, shared by the
//                            game's tables and the tools), the JSON forms, a record file's text
//   3. Rows layout           layers (Rows[0] on top) to tubes (bottom to top)
//
// Contracts: nothing here throws or asserts on bad input; every failure returns nullopt and a
// message naming the fault ("Rows[2][1]: colour 14 outside 0..11", "colour 3 has 5 balls,
// expected 4"). A record from make_record can be played: no tube holds more than its capacity;
// one from the JSON parsers can also be won: every colour used has exactly LevelHeight balls.

#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/puzzle/board.h"

namespace prismora::puzzle {

// ---------------------------------------------------------------------------------------------
// 1. LevelRecord
// ---------------------------------------------------------------------------------------------

enum class RecordKind {
  Level,  // LevelData: numbered and special levels
  Daily,  // DailyLevelData: one level per day of the year
};

struct LevelRecord {
  RecordKind kind = RecordKind::Level;
  int id = 0;
  int level_type = 0;
  int step_limit = -1;  // -1: no limit (daily levels never have one)
  int level_diff = 0;
  std::vector<std::vector<int>> rows;  // as in the record
  Board board;                         // the starting board
};

// ---------------------------------------------------------------------------------------------
// 2. Parsing
// ---------------------------------------------------------------------------------------------

// What a record's members say, before any check (absent members keep these defaults).
struct LevelFields {
  RecordKind kind = RecordKind::Level;
  int id = 0;
  int bottle_count = 0;   // Level only
  int bottle_height = 4;  // Level only
  int level_type = 0;
  int step_limit = -1;    // Level only
  int level_diff = 0;     // Level only
  std::vector<std::vector<int>> rows;
};

// Level tubes leave room for the extra tube of the prop.
inline constexpr int kMaxLevelTubes = kMaxTubes - 1;

// The one rule for a playable record, shared by the game's tables and the tools:
//   Level: BottleCount tubes (1..15) of capacity BottleHeight (1..8), LevelHeight = BottleHeight,
//     hidden balls when LevelType is 1, StepLimit -1 or more.
//   Daily: len(Rows[0]) + 2 tubes (at most 15), capacity 4 for LevelType 1 else 5; LevelHeight 4
//     on odd days and 5 on even days; mystery balls when LevelHeight is 4; Id a day 1..366.
//   Both: colours 0..11, no layer wider than the board, no tube over its capacity, some balls.
// Colour counts are not checked here (a record that cannot be won still plays; the tools ask
// check_colour_counts as well). nullopt and *error naming the first fault.
std::optional<LevelRecord> make_record(const LevelFields& fields, std::string* error);

// For a record that reached play without the table check (the developer panel edits records in
// place; tests hand records in): make_record, or when only balls are at fault (a colour outside
// 0..11, more balls than a tube holds) the board without them, each left-out ball or run named
// in *notes. nullopt and *error when the record cannot be played even so.
std::optional<LevelRecord> make_record_leaving_out(const LevelFields& fields,
                                                   std::vector<std::string>* notes,
                                                   std::string* error);

// The table JSON forms read into fields, then make_record, then the colour counts (every colour
// used has exactly LevelHeight balls): what the tools accept. Members present must have the
// right JSON type; unknown members are ignored.
std::optional<LevelRecord> parse_level_data(const nlohmann::json& record, std::string* error);
std::optional<LevelRecord> parse_daily_level_data(const nlohmann::json& record,
                                                  std::string* error);

// Parses one record from a file's text: a JSON object or a one-element array. `kind` nullopt
// guesses: an object with any of BottleCount, BottleHeight, StepLimit, LevelDiff is LevelData,
// otherwise DailyLevelData.
std::optional<LevelRecord> parse_record_text(std::string_view text,
                                             std::optional<RecordKind> kind, std::string* error);

// ---------------------------------------------------------------------------------------------
// 3. Rows layout
// ---------------------------------------------------------------------------------------------

// Tube t holds entry t of each layer, from the last layer up to Rows[0], skipping layers
// without an entry t. [[1,2],[3,4,5],[6,7,8]] with 3 tubes -> {6,3,1}, {7,4,2}, {8,5}.
std::vector<std::vector<int>> rows_to_tubes(const std::vector<std::vector<int>>& rows,
                                            int tube_count);

}  // namespace prismora::puzzle

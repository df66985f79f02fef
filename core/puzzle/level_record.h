// Level records (the table JSON form) turned into puzzle boards.
//
// Sections
//   1. LevelRecord           what a record says, with the board it starts
//   2. Parsing               LevelData / DailyLevelData objects, a record file's text
//   3. Rows layout           layers (Rows[0] on top) to tubes (bottom to top) and back
//
// Contracts: nothing here throws or asserts on bad input; every failure returns nullopt and a
// message naming the fault ("Rows[2][1]: colour 14 outside 0..11", "colour 3 has 5 balls,
// expected 4"). A parsed record is well formed: every colour used has exactly LevelHeight balls
// and no tube holds more than its capacity.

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

// LevelData: BottleCount tubes of capacity BottleHeight (4..8, default 4), LevelHeight =
// BottleHeight, hidden balls when LevelType is 1. Absent members keep the table defaults; the
// members present must have the right JSON type.
std::optional<LevelRecord> parse_level_data(const nlohmann::json& record, std::string* error);

// DailyLevelData: len(Rows[0]) + 2 tubes, capacity 4 for LevelType 1 else 5; LevelHeight 4 on
// odd days and 5 on even days (as the game starts them); mystery balls when LevelHeight is 4.
// Id must be a day 1..366.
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

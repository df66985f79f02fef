// The fewest moves each numbered level can be won in, from the packaged level tables
// ("MinSteps", written and checked by the content builder), so the server can refuse a move
// count no player can have made.
//
// A level number maps to the same level in "Level", "Level_A" and "Level_B" (which one a player
// gets is an A/B choice the server does not know), so its minimum is the smallest of the three.
// Numbers past the last table level are levels the game makes from the number (its own
// generator and solver, seconds of work per level at worst): the server does not make them
// again, so a move count there is not checked (minimum 1). Making them here would let any
// client buy seconds of server work per upload with a level number.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace prismora::server {

class LevelMinimums {
 public:
  // Reads the three numbered tables from dir. False with *error naming the table and record
  // when a table cannot be read or a record has no valid MinSteps.
  bool Load(const std::string& dir, std::string* error);
  // From texts (name -> table text), as Load reads them.
  bool LoadTexts(const std::map<std::string, std::string>& tables, std::string* error);

  // The fewest moves for a level number (1 when nothing is known about it, and past the table).
  int32_t For(int32_t level) const;
  int32_t levels() const { return static_cast<int32_t>(min_.size()) - 1; }

  static const std::vector<std::string>& TableNames();

 private:
  std::vector<int32_t> min_ = {1};  // by level number; [0] unused
};

}  // namespace prismora::server

// Level codes: a level a player made, written as a short text of letters and digits that can be
// read aloud, typed or pasted ("1A3F-K9Q2-7MXT-0"). docs/LEVEL_CODES.md is the format's reference
// (alphabet, check character, version 1's bit layout); this file is the game's reader and writer.
//
// Sections
//   1. CodeLevel          what a code holds: colours, tube height, the balls of each tube
//   2. Writing, reading   encode_level_code, decode_level_code (never throws, any input)
//   3. Helpers            the playable board, a random deal
//
// Contracts: decode_level_code accepts any bytes and either returns a level that passes
// check_code_level or says why not (a typo the check character caught, an unknown version, a
// level outside the game's limits, a malformed code). Encoding is canonical: a decoded code
// encodes back to the same symbols, whatever separators, case or look-alike letters it was
// typed with.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/puzzle/board.h"

namespace prismora::puzzle {

// ---------------------------------------------------------------------------------------------
// 1. CodeLevel
// ---------------------------------------------------------------------------------------------

inline constexpr int kCodeVersion = 1;      // the version this game writes
inline constexpr int kCodeMinHeight = kMinFinishCapacity;  // lower tubes never finish
inline constexpr int kCodeMaxHeight = kMaxCapacity;
inline constexpr int kCodeMaxColours = kColourCount;
inline constexpr int kCodeMaxTubes = kMaxTubes - 1;  // room is left for the extra tube
// Longest text read at all, and most symbols a code may have (separators not counted); the
// largest level (12 colours, 15 tubes of 8) takes 93 symbols, 116 characters grouped.
inline constexpr std::size_t kCodeMaxText = 400;
inline constexpr std::size_t kCodeMaxSymbols = 120;
inline constexpr int kCodeGroup = 4;  // symbols between two '-' in a written code

// A level as a code holds it: `tubes.size()` tubes of capacity `height`, tubes[t] its balls
// bottom to top, colours 0..colours-1. Playable when every colour has exactly `height` balls.
struct CodeLevel {
  int colours = 0;
  int height = 4;
  std::vector<std::vector<int>> tubes;
  int tube_count() const { return static_cast<int>(tubes.size()); }
  int ball_count() const;
  bool operator==(const CodeLevel&) const = default;
};

// "" when the level can be written and played; otherwise its first fault in a player's words
// (tubes and colours counted from 1), e.g. "colour 2 has 3 balls, not 4", "16 tubes, at most 15".
std::string check_code_level(const CodeLevel& level);

// ---------------------------------------------------------------------------------------------
// 2. Writing, reading
// ---------------------------------------------------------------------------------------------

// The code of a level, grouped by kCodeGroup symbols with '-'; nullopt and *error (the fault
// check_code_level names) for a level that cannot be written.
std::optional<std::string> encode_level_code(const CodeLevel& level, std::string* error = nullptr);

enum class CodeError {
  None,
  Empty,           // nothing but separators
  BadCharacter,    // a character outside the alphabet, separators and look-alikes
  TooLong,         // more text or symbols than any level needs
  Typo,            // the check character does not match: a symbol was mistyped
  UnknownVersion,  // a later version of the game wrote it
  TooLarge,        // more colours or taller tubes than the game has
  Malformed,       // the symbols do not describe a level (cut short, extra symbols, bad counts)
};

struct DecodedCode {
  std::optional<CodeLevel> level;
  CodeError error = CodeError::None;
  int version = 0;      // the version symbol, once the check has passed
  std::string message;  // for the player: what is wrong (empty on success)
};

// Reads a code as a player types it: case does not matter, '-', spaces and other whitespace
// are skipped, O reads as 0 and I, L as 1.
DecodedCode decode_level_code(std::string_view text);

// The symbols of a code, separators gone, look-alikes read, in upper case; nullopt when a
// character is outside the alphabet (or the text is longer than kCodeMaxText).
std::optional<std::string> normalise_code(std::string_view text);

// The code's symbols grouped with '-' ("1A3FK9" -> "1A3F-K9").
std::string group_code(std::string_view symbols);

// The check symbol's value (0..31) for symbol values `values`; part of the format.
int code_check_value(const std::vector<int>& values);

// ---------------------------------------------------------------------------------------------
// 3. Helpers
// ---------------------------------------------------------------------------------------------

// The starting board of the level: tubes of capacity `height`, nothing covered. nullopt and
// *error when the level breaks check_code_level.
std::optional<Board> code_level_board(const CodeLevel& level, std::string* error = nullptr);

// A random deal: `colours` colours of `height` balls shuffled into the first `colours` tubes,
// the other tubes empty. Nothing is proven about it (the caller asks the solver). The same
// seed gives the same deal on every machine.
CodeLevel deal_code_level(int colours, int tubes, int height, std::uint64_t seed);

}  // namespace prismora::puzzle

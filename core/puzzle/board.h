// Pure puzzle model: tubes, balls, covered balls and the game's exact move rules.
//
// No engine or SDL dependency: the level in play (puzzle::Game, game.h) applies every tap to a
// Board (the tube and ball controllers only show it and animate), and the solver, the hint, the
// level generator's checks and the content tools use the same model.
//
// Sections
//   1. Ball, Tube, Move            plain records
//   2. Board                       construction, queries, moves, undo, put-back, extra tube
//   3. Text forms                  "3>5" moves, move lists, the multi-line board text
//
// Rules in one place (what Board::move does, ball by ball, as the game's tubes do it):
//   - A move S>T is allowed when S is not empty, S != T, T is not full, and T is empty or T's
//     top colour equals S's top colour (true colours; an overlay never changes the colour).
//   - The balls moved: the top ball always (it is the one lifted, so a mystery ball shows while
//     lifted); then, after each ball taken, if the new top still shows its overlay the run stops
//     there (a hidden ball is revealed for good at that moment, a mystery ball stays covered);
//     otherwise the run goes on while the new top has the same colour and T still has room.
//     So a move carries min(run above the first covered ball, free room in T) balls, at least 1.
//     Consequence for mystery levels: from a tube whose top is an unmoved mystery ball, exactly
//     one ball moves, because the ball under it is itself an unmoved (covered) mystery ball.
//   - Every ball that lands shows its colour; a mystery ball that has moved stays shown.
//   - After each ball lands, T checks itself: capacity below 4 -> its finished flag is left as it
//     was (such a tube never finishes); holding exactly LevelHeight balls of one colour ->
//     finished, and every ball in it is shown; otherwise not finished. A tube that loses a ball
//     is not finished. A tube that starts full of one colour is not finished until it receives.
//   - The level is won when every tube is empty or finished.
//   - The level screen's no-move warning shows when no tube is empty and no
//     tube's top run of one colour (covered balls counted by their true colour) fits whole onto
//     another tube with the same top colour; a move that only partly fits does not count.
//   - Put-back (tap the lifted tube again) changes no ball, but an unmoved mystery ball on top
//     is covered again. The game counts it as a step; the solver never uses it.

#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace prismora::puzzle {

// ---------------------------------------------------------------------------------------------
// 1. Ball, Tube, Move
// ---------------------------------------------------------------------------------------------

inline constexpr int kMaxTubes = 16;     // level tubes plus the extra tube
inline constexpr int kMaxCapacity = 8;   // tube images exist for capacities 1..8
inline constexpr int kColourCount = 12;  // colour indexes 0..11
inline constexpr int kMinFinishCapacity = 4;  // tubes below this capacity never finish

// Which balls of a board start covered (fixed per board).
enum class CoverKind : std::uint8_t {
  None,     // every ball shows its colour
  Hidden,   // numbered/special levels of LevelType 1: all but each tube's top start covered
  Mystery,  // daily levels of LevelHeight 4: every ball starts covered, shown while lifted
};

struct Ball {
  std::uint8_t colour = 0;  // 0..11
  bool covered = false;     // the question-mark overlay is showing
  bool moved = false;       // mystery boards only: has been carried to another tube (stays shown)
  bool operator==(const Ball&) const = default;
};

struct Tube {
  std::uint8_t capacity = 4;  // 1..8
  std::uint8_t count = 0;     // balls[0..count-1], 0 = bottom
  bool finished = false;      // the game's isDone flag
  std::array<Ball, kMaxCapacity> balls{};
  int top_colour() const { return count ? balls[count - 1].colour : -1; }
  int room() const { return capacity - count; }
  bool operator==(const Tube& o) const;
};

// One tap pair: lift from tube `from`, drop on tube `to` (0-based, board order).
struct Move {
  int from = 0;
  int to = 0;
  bool operator==(const Move&) const = default;
};

// ---------------------------------------------------------------------------------------------
// 2. Board
// ---------------------------------------------------------------------------------------------

class Board {
 public:
  Board() = default;

  // Builds a board in its starting state. `tubes[t]` lists tube t's colours bottom to top;
  // `capacities[t]` its capacity. Covered flags follow `kind` (Hidden: all but the top;
  // Mystery: all). Returns nullopt and sets *error (when given) for: level height outside 1..8,
  // more than kMaxTubes tubes, a capacity outside 1..8, more balls than capacity, a colour
  // outside 0..11. Colour counts are not checked here (see check_colour_counts).
  static std::optional<Board> make(int level_height, CoverKind kind,
                                   const std::vector<std::vector<int>>& tubes,
                                   const std::vector<int>& capacities, std::string* error);

  // Builds a board from explicit tubes (flags taken as given) after checking their invariants:
  // the same limits as make, plus: a Hidden board never has a covered top ball; moved balls
  // are never covered and appear only on Mystery boards; a finished tube has capacity 4 or
  // more and holds exactly level_height shown balls of one colour.
  static std::optional<Board> from_tubes(int level_height, CoverKind kind, std::vector<Tube> tubes,
                                         std::string* error);

  int level_height() const { return level_height_; }
  CoverKind cover_kind() const { return kind_; }
  int tube_count() const { return static_cast<int>(tubes_.size()); }
  const Tube& tube(int t) const { return tubes_[t]; }
  const std::vector<Tube>& tubes() const { return tubes_; }

  // -1 for an empty tube or a bad index.
  int top_colour(int t) const;
  bool is_full(int t) const;
  bool is_finished(int t) const;
  // Every tube is empty or finished.
  bool is_won() const;

  // Balls that move(from, to) would carry; 0 when the move is not allowed (bad indexes,
  // same tube, empty source, full target, mismatching top colours).
  int move_size(Move m) const;
  bool can_move(Move m) const { return move_size(m) > 0; }
  // All allowed moves in (from, to) order.
  std::vector<Move> legal_moves() const;

  // Performs the move; returns the number of balls moved (0: not allowed, board unchanged).
  int move(Move m);

  // The first pair (in from, to order) whose source's whole top run of one colour (true
  // colours, covered balls included) fits in a target with the same top colour; run and room
  // say how many balls and how much space. nullopt when no pair fits.
  struct RunFit {
    Move move;
    int run = 0;
    int room = 0;
  };
  std::optional<RunFit> whole_run_fit() const;

  // Undoes a move of `balls` balls made from `m.from` to `m.to`, as the game's undo does:
  // the balls return deepest first without animation, each return checks the source tube for
  // being finished; revealed balls stay revealed and moved mystery balls stay shown. Returns
  // false (board unchanged) when `m.to` holds fewer than `balls` balls or `m.from` lacks room.
  bool undo(Move m, int balls);

  // The lifted top ball of `t` is put back (the second tap on the same tube). Only effect on
  // the model: an unmoved mystery ball on top is covered again. No-op on an empty tube.
  void put_back(int t);

  // The extra-tube prop: appends an empty tube of `capacity` (1..8); returns its index or -1
  // when the board is full or the capacity is out of range.
  int add_tube(int capacity);
  // Grows tube `t` by one slot (the regular extra tube grows 1, 2, 3, 4); the finished flag is
  // left as it is. Returns false when the capacity would exceed 8.
  bool grow_tube(int t);

  // Balls of each colour (index 0..11).
  std::array<int, kColourCount> colour_counts() const;
  // Empty string when every colour used has exactly level_height() balls; otherwise a message
  // naming the first fault, e.g. "colour 3 has 5 balls, expected 4".
  std::string check_colour_counts() const;

  bool operator==(const Board&) const = default;

 private:
  void receive(int t, Ball b);  // one ball lands; then the finished check
  void check_finished(int t);

  int level_height_ = 4;
  CoverKind kind_ = CoverKind::None;
  std::vector<Tube> tubes_;
};

// ---------------------------------------------------------------------------------------------
// 3. Text forms
// ---------------------------------------------------------------------------------------------

// "3>5". Parsing accepts exactly digits '>' digits (indexes 0..kMaxTubes-1); nullopt otherwise.
std::string format_move(Move m);
std::optional<Move> parse_move(std::string_view text);

// Moves separated by spaces and/or commas: "0>1 2>0". Empty text is an empty list. On a bad
// token returns nullopt and sets *error to name it.
std::string format_moves(const std::vector<Move>& moves);
std::optional<std::vector<Move>> parse_moves(std::string_view text, std::string* error);

// Multi-line board text, used in failure messages, tests and tool output:
//   height 4 hidden            (kind: none | hidden | mystery)
//   0 cap 4: ?6 ?3 1           (tube index, capacity, balls bottom to top)
//   1 cap 4: 2 2 2 2 done      ("done": the tube is finished)
//   2 cap 4:                   (empty tube)
// Ball tokens: "3" shown, "?3" covered, "^3" (mystery boards) shown but never moved, e.g.
// revealed by finishing its tube (a put-back may cover it again). On mystery boards a plain
// "3" is a ball that has moved. Each line ends with '\n'.
std::string format_board(const Board& board);
// Parses format_board's text (blank lines and trailing spaces ignored). nullopt and *error
// naming the line and fault on malformed text or a board that breaks Board::from_tubes.
std::optional<Board> parse_board(std::string_view text, std::string* error);

}  // namespace prismora::puzzle

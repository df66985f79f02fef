// The level in play as one value: the board, the lifted tube, the step counters, the extra tube
// and the move history. Every tap, undo and extra-tube use is applied here and returns what
// happened; the level screen builds its nodes from the value and animates the outcomes, and
// never reads state back from its nodes.
//
// Sections
//   1. Action, Outcome     what the player does, what it did
//   2. Game                construction from a level record, queries, apply
//   3. Text forms          "tap 3" / "undo" / "add" actions, the game's text (board + counters)
//
// Rules beyond the board's (see board.h for what a move does):
//   - Tap with nothing lifted: a non-empty tube is lifted; a tap on an empty tube does nothing.
//   - Tap on the lifted tube: the ball is put back; that counts as a step.
//   - Tap on another tube: the move when the board allows it (a step); otherwise the lifted
//     ball goes down and the tapped tube is lifted (no step).
//   - Each step counts Steps up and the moves left down (a level without a limit starts at -1
//     and goes on below it). A special level (level height above 4) consults its limit after a
//     put-back, a selection moved and a move: no moves left and not won is the loss.
//   - Undo returns the last move's balls deepest first (put-back of a ball lifted elsewhere
//     first); refused when there is no move or its target has no balls. No step is counted.
//   - The extra tube: on a level of height 4 it starts with one slot and grows by one per use up
//     to the level's tube capacity; on a special level one use adds a tube of the level's
//     capacity. Once it has the level's capacity it is complete and further uses do nothing.
//   - The board is won by the move or undo that finishes its last tube.
//   - The no-move tip: no tube is empty and no top run fits whole on a tube of its colour; the
//     extra tube is offered while it can still be added or grown below the level height.
//
// The value has no clock: whether a tube's balls are still moving (a lift is refused, an undo
// waits) is the screen's to ask before it applies an action.

#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/puzzle/board.h"
#include "core/puzzle/level_record.h"

namespace prismora::puzzle {

// ---------------------------------------------------------------------------------------------
// 1. Action, Outcome
// ---------------------------------------------------------------------------------------------

struct Action {
  enum class Kind : std::uint8_t { Tap, Undo, AddTube };
  Kind kind = Kind::Tap;
  int tube = -1;  // Tap only
  static Action tap(int t) { return {Kind::Tap, t}; }
  static Action undo() { return {Kind::Undo, -1}; }
  static Action add_tube() { return {Kind::AddTube, -1}; }
  bool operator==(const Action&) const = default;
};

struct Outcome {
  enum class Kind : std::uint8_t {
    Ignored,         // a tap on an empty tube with nothing lifted, or on no tube of the board
    Selected,        // `selected`'s top ball is lifted
    PutBack,         // `put_back`'s lifted ball went down again (a step)
    SelectionMoved,  // `put_back`'s ball went down and `selected` is lifted (a step check, no step)
    Moved,           // `move` carried `balls` balls (a step)
    Undone,          // the last move is undone: `balls` balls went back from move.to to move.from
    NothingToUndo,   // no move to undo, or its target holds no balls
    TubeAdded,       // `tube` is a new extra tube of `capacity`
    TubeGrown,       // the extra tube `tube` grew to `capacity`
    TubeComplete,    // the extra tube can grow no more: nothing changed
    Refused,         // the board refused what the rules allowed (`error` says what)
  };
  Kind kind = Kind::Ignored;
  int selected = -1;            // Selected, SelectionMoved
  int put_back = -1;            // PutBack, SelectionMoved, Undone with another tube lifted
  Move move{};                  // Moved, Undone (the move as it was played)
  int balls = 0;                // Moved, Undone
  int tube = -1, capacity = 0;  // TubeAdded, TubeGrown
  std::vector<int> finished;    // tubes this action finished, in the order they did
  bool won = false;             // this action won the board
  bool step_check = false;      // a special level's step limit was consulted
  bool lost = false;            // the consulted limit has no moves left and the board is not won
  std::string error;            // Refused
};

// ---------------------------------------------------------------------------------------------
// 2. Game
// ---------------------------------------------------------------------------------------------

class Game {
 public:
  Game() = default;
  // A level at its start. step_limit -1: no limit; daily levels never have one.
  Game(Board board, RecordKind kind, int step_limit);
  explicit Game(const LevelRecord& record)
      : Game(record.board, record.kind, record.kind == RecordKind::Daily ? -1 : record.step_limit) {}

  const Board& board() const { return board_; }
  RecordKind kind() const { return kind_; }
  bool daily() const { return kind_ == RecordKind::Daily; }
  int level_height() const { return board_.level_height(); }
  // Taller tubes than the ordinary 4: the step limit counts, the special banner, plate, win
  // dialog and analytics names; no level progress of its own.
  bool special() const { return board_.level_height() > 4; }
  // Colour 0 of a special numbered level is the step-counter ball (its badge shows moves left).
  bool step_badges() const { return special() && !daily(); }
  // Capacity of the level's own tubes (the extra tube's full size).
  int level_capacity() const { return level_capacity_; }

  int selected() const { return selected_; }
  int steps() const { return steps_; }
  // The step limit minus the steps taken (-1 - steps on a level without a limit).
  int moves_left() const { return moves_left_; }
  // Moves left when a limit applies (special level, limit not gone below 0), else -1.
  int limited_moves_left() const { return special() && moves_left_ >= 0 ? moves_left_ : -1; }
  // The developer panel's forced win and the tests set the counters directly.
  void set_steps(int n) { steps_ = n; }
  void set_moves_left(int n) { moves_left_ = n; }
  // A rebuilt board of the same attempt keeps the counters of `other`.
  void keep_counters(const Game& other) {
    steps_ = other.steps_;
    moves_left_ = other.moves_left_;
  }

  // The extra tube's growth: 0 none yet; on a height-4 level its capacity; on a special level
  // the level height once added.
  int extra_tube() const { return extra_; }
  bool extra_tube_complete() const { return extra_ == level_capacity_; }
  // The no-move tip offers the extra tube: it can still be added or grown below the level height.
  bool extra_tube_helps() const { return extra_ < board_.level_height() && !extra_tube_complete(); }

  struct Played {
    Move move;
    int balls = 0;
    bool operator==(const Played&) const = default;
  };
  // The moves that undo would take back, oldest first.
  const std::vector<Played>& history() const { return history_; }

  // No tube is empty and no tube's whole top run fits on another of its colour.
  bool stuck() const;
  bool won() const { return board_.is_won(); }

  Outcome apply(Action a);

  bool operator==(const Game&) const = default;

 private:
  Outcome tap(int t);
  Outcome undo();
  Outcome add_tube();
  void count_step();
  void finish_check(Outcome& o, int tube, bool was_finished);

  Board board_;
  RecordKind kind_ = RecordKind::Level;
  int level_capacity_ = 4;
  int selected_ = -1;
  int steps_ = 0;
  int moves_left_ = -1;
  int extra_ = 0;
  std::vector<Played> history_;
};

// ---------------------------------------------------------------------------------------------
// 3. Text forms
// ---------------------------------------------------------------------------------------------

// "tap 3", "undo", "add". Parsing accepts exactly those (tube 0..kMaxTubes-1); nullopt otherwise.
std::string format_action(Action a);
std::optional<Action> parse_action(std::string_view text);
// Actions separated by commas: "tap 0, tap 2, undo". On a bad one nullopt and *error naming it.
std::optional<std::vector<Action>> parse_actions(std::string_view text, std::string* error);

// What an action did, on one line: "selected 2", "put back 1", "selection 0 -> 2", "moved 0>3 x2",
// "undone 0>3 x2", "nothing to undo", "tube added 5 cap 1", "tube grown 5 cap 2",
// "tube complete", "ignored", "refused: WHY"; then " put back N" (an undo's put-back),
// " finished T..." , " won", " check" (the step limit consulted), " lost".
std::string format_outcome(const Outcome& o);

// The board's text, then one line of counters:
//   selected 2 steps 5 left 9 extra 1 history 0>3 1>3
// ("selected -" with nothing lifted; "history" lists the moves undo would take back).
std::string format_game(const Game& game);

}  // namespace prismora::puzzle

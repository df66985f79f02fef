/*
 * Applies the player's actions to a level held as one value. Game::apply hands each action to tap,
 * undo or add_tube, which changes the board and counters and reports the result in an Outcome.
 * Taps work in pairs joined by selected_: one lifts, the next puts back, moves or shifts the lift.
 * A move the board accepts goes to history_ with its ball count, which undo needs to reverse it.
 * Finished tubes are found by comparing a tube before and after the board changes, so the earlier
 * state must be sampled first. The remaining functions convert actions, outcomes and games to text
 * and parse actions.
 */
#include "core/puzzle/game.h"

#include <charconv>

namespace prismora::puzzle {

// ---------------------------------------------------------------------------------------------
// Game
// ---------------------------------------------------------------------------------------------

Game::Game(Board board, RecordKind kind, int step_limit)
    : board_(std::move(board)),
      kind_(kind),
      level_capacity_(board_.tube_count() > 0 ? board_.tube(0).capacity : 4),
      moves_left_(step_limit) {}

bool Game::stuck() const {
  // Only the count is tested, not the capacity, so a one-slot extra tube that is still empty also
  // keeps the game from being stuck.
  for (const Tube& t : board_.tubes())
    if (t.count == 0) return false;
  return !board_.whole_run_fit();
}

Outcome Game::apply(Action a) {
  switch (a.kind) {
    case Action::Kind::Tap: return tap(a.tube);
    case Action::Kind::Undo: return undo();
    case Action::Kind::AddTube: return add_tube();
  }
  // Reached only for a kind outside the enum; the default Outcome reads as Ignored.
  return {};
}

void Game::count_step() {
  ++steps_;
  --moves_left_;
}

void Game::finish_check(Outcome& o, int tube, bool was_finished) {
  // A tube that was already finished is not reported twice. The win is looked up only past this
  // test, so `won` marks the action that completed the board and not later ones.
  if (!board_.is_finished(tube) || was_finished) return;
  o.finished.push_back(tube);
  o.won = board_.is_won();
}

Outcome Game::tap(int t) {
  Outcome o;
  if (t < 0 || t >= board_.tube_count()) return o;  // Ignored
  if (selected_ < 0) {
    if (board_.tube(t).count == 0) return o;  // Ignored
    selected_ = t;
    o.kind = Outcome::Kind::Selected;
    o.selected = t;
    return o;  // a lift is no step: the limit is not consulted
  }
  if (selected_ == t) {
    board_.put_back(t);
    count_step();
    selected_ = -1;
    o.kind = Outcome::Kind::PutBack;
    o.put_back = t;
  } else {
    const Move m{selected_, t};
    // Sampled before the move, because afterwards a tube finished just now looks the same as one
    // finished earlier.
    const bool target_was_finished = board_.is_finished(t);
    const int n = board_.move(m);
    if (n == 0) {
      // Not a move: the lifted ball goes down and the tapped tube is lifted.
      board_.put_back(selected_);
      o.kind = Outcome::Kind::SelectionMoved;
      o.put_back = selected_;
      o.selected = t;
      selected_ = t;
    } else {
      count_step();
      // The ball count is stored because the move names only the two tubes, while undo has to ask
      // the board for exactly this many balls.
      history_.push_back({m, n});
      selected_ = -1;
      o.kind = Outcome::Kind::Moved;
      o.move = m;
      o.balls = n;
      finish_check(o, t, target_was_finished);
    }
  }
  // The early returns above skip this check, so lifting a ball or tapping nothing cannot lose the
  // level.
  o.step_check = special() && !board_.is_won();
  // With one move left, a put-back brings moves_left_ to 0 and loses. A level without a limit
  // starts at -1 and counts down to -2, -3, so it does not meet this equality.
  o.lost = o.step_check && moves_left_ == 0;
  return o;
}

Outcome Game::undo() {
  Outcome o;
  o.kind = Outcome::Kind::NothingToUndo;
  if (history_.empty()) return o;
  const Played last = history_.back();
  // Leaves before anything changes: the history entry and the current selection both stay.
  if (board_.tube(last.move.to).count == 0) return o;
  // If the lifted ball belongs to the tube the undo takes from, no put-back is reported; the
  // selection is just cleared below.
  if (selected_ >= 0 && selected_ != last.move.to) {
    board_.put_back(selected_);
    o.put_back = selected_;
  }
  history_.pop_back();
  selected_ = -1;
  const bool source_was_finished = board_.is_finished(last.move.from);
  if (!board_.undo(last.move, last.balls)) {
    o.kind = Outcome::Kind::Refused;
    o.error = "undo of " + std::to_string(last.balls) + " balls from tube " + std::to_string(last.move.to) +
              " to " + std::to_string(last.move.from) + " refused by the board";
    return o;
  }
  o.kind = Outcome::Kind::Undone;
  o.move = last.move;
  o.balls = last.balls;
  finish_check(o, last.move.from, source_was_finished);
  return o;
}

Outcome Game::add_tube() {
  Outcome o;
  // With a capacity of 4 on a height-4 level, four uses take extra_ through 1, 2, 3 and 4, and the
  // fifth stops here.
  if (extra_tube_complete()) {
    o.kind = Outcome::Kind::TubeComplete;
    return o;
  }
  if (extra_ != 0) {
    // Relies on the extra tube being the last on the board.
    const int t = board_.tube_count() - 1;
    ++extra_;
    if (!board_.grow_tube(t)) {
      o.kind = Outcome::Kind::Refused;
      o.error = "the board cannot grow its extra tube to " + std::to_string(extra_);
      return o;
    }
    o.kind = Outcome::Kind::TubeGrown;
    o.tube = t;
    o.capacity = board_.tube(t).capacity;
    return o;
  }
  // A special level gets a full tube at once; an ordinary one starts with one slot.
  const int capacity = special() ? level_capacity_ : 1;
  extra_ = special() ? board_.level_height() : 1;
  const int t = board_.add_tube(capacity);
  if (t < 0) {
    o.kind = Outcome::Kind::Refused;
    o.error = "the board cannot take another tube of " + std::to_string(capacity);
    return o;
  }
  o.kind = Outcome::Kind::TubeAdded;
  o.tube = t;
  o.capacity = capacity;
  return o;
}

// ---------------------------------------------------------------------------------------------
// Text forms
// ---------------------------------------------------------------------------------------------

std::string format_action(Action a) {
  switch (a.kind) {
    case Action::Kind::Tap: return "tap " + std::to_string(a.tube);
    case Action::Kind::Undo: return "undo";
    case Action::Kind::AddTube: return "add";
  }
  return {};
}

std::optional<Action> parse_action(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  if (text == "undo") return Action::undo();
  if (text == "add") return Action::add_tube();
  if (text.substr(0, 4) != "tap ") return std::nullopt;
  std::string_view digits = text.substr(4);
  // Two digits at most, which also keeps the number far from overflowing an int.
  if (digits.empty() || digits.size() > 2) return std::nullopt;
  int t = 0;
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), t);
  // from_chars skips no spaces and stops at the first non-digit, so "tap  3" fails on its second
  // space and "tap 3x" on the end test. "tap 03" passes as tube 3.
  if (ec != std::errc() || end != digits.data() + digits.size() || t < 0 || t >= kMaxTubes) return std::nullopt;
  return Action::tap(t);
}

std::optional<std::vector<Action>> parse_actions(std::string_view text, std::string* error) {
  std::vector<Action> out;
  // Empty text gives an empty list, not an error. A comma at the very end is accepted too, since
  // nothing is left to parse, but "undo,,add" fails on the empty piece.
  while (!text.empty()) {
    const size_t comma = text.find(',');
    std::string_view piece = text.substr(0, comma);
    text = comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1);
    std::optional<Action> a = parse_action(piece);
    if (!a) {
      if (error) *error = "bad action \"" + std::string(piece) + "\"";
      return std::nullopt;
    }
    out.push_back(*a);
  }
  return out;
}

std::string format_outcome(const Outcome& o) {
  using K = Outcome::Kind;
  std::string s;
  switch (o.kind) {
    case K::Ignored: s = "ignored"; break;
    case K::Selected: s = "selected " + std::to_string(o.selected); break;
    case K::PutBack: s = "put back " + std::to_string(o.put_back); break;
    case K::SelectionMoved: s = "selection " + std::to_string(o.put_back) + " -> " + std::to_string(o.selected); break;
    case K::Moved: s = "moved " + format_move(o.move) + " x" + std::to_string(o.balls); break;
    case K::Undone: s = "undone " + format_move(o.move) + " x" + std::to_string(o.balls); break;
    case K::NothingToUndo: s = "nothing to undo"; break;
    case K::TubeAdded: s = "tube added " + std::to_string(o.tube) + " cap " + std::to_string(o.capacity); break;
    case K::TubeGrown: s = "tube grown " + std::to_string(o.tube) + " cap " + std::to_string(o.capacity); break;
    case K::TubeComplete: s = "tube complete"; break;
    case K::Refused: s = "refused: " + o.error; break;
  }
  // PutBack and SelectionMoved already name this tube in their main text, so the suffix is limited
  // to other kinds.
  if ((o.kind == K::Undone || o.kind == K::Refused || o.kind == K::NothingToUndo) && o.put_back >= 0)
    s += " put back " + std::to_string(o.put_back);
  if (!o.finished.empty()) {
    s += " finished";
    for (int t : o.finished) s += " " + std::to_string(t);
  }
  if (o.won) s += " won";
  if (o.step_check) s += " check";
  if (o.lost) s += " lost";
  return s;
}

std::string format_game(const Game& game) {
  std::string s = format_board(game.board());
  s += "selected ";
  s += game.selected() < 0 ? std::string("-") : std::to_string(game.selected());
  s += " steps " + std::to_string(game.steps()) + " left " + std::to_string(game.moves_left()) + " extra " +
       std::to_string(game.extra_tube()) + " history";
  // Ball counts are not written, so two histories that differ only in them give the same text.
  for (const Game::Played& p : game.history()) s += " " + format_move(p.move);
  s += '\n';
  return s;
}

}  // namespace prismora::puzzle

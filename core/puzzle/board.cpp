/*
 * Holds tubes of coloured balls and changes them through moves, undos and added space. Filled
 * boards come from make or from from_tubes; parse_board ends in from_tubes too, so text meets the
 * same invariant checks as tubes built in code. move_size alone decides whether a move is legal
 * and how many balls travel, and move, can_move and legal_moves rest on it. Balls that land
 * through move or undo pass through receive one at a time, and check_finished then refreshes the
 * flag that is_won reads.
 */
#include "core/puzzle/board.h"

#include <charconv>
#include <sstream>

namespace prismora::puzzle {

namespace {

// A null error is allowed, for callers that only need to know whether the call succeeded.
void set_error(std::string* error, std::string message) {
  if (error) *error = std::move(message);
}

const char* kind_name(CoverKind k) {
  switch (k) {
    case CoverKind::Hidden: return "hidden";
    case CoverKind::Mystery: return "mystery";
    default: return "none";
  }
}

// Parses a whole non-negative decimal number; nullopt for anything else.
std::optional<int> parse_uint(std::string_view s) {
  // Six characters at most keep the value within int, so the largest result is 999999. The limit
  // is on length, not value: "0000003" is refused.
  if (s.empty() || s.size() > 6) return std::nullopt;
  int v = 0;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  // from_chars stops at the first character it can't use, so p short of the end means trailing
  // text: "3x" leaves p on the x. It also accepts a minus sign, hence the test of v.
  if (ec != std::errc() || p != s.data() + s.size() || v < 0) return std::nullopt;
  return v;
}

// The returned views point into s, so the text must outlive them. Separators in a row give no
// empty tokens: "0>1, 2>0" yields two.
std::vector<std::string_view> split_tokens(std::string_view s, std::string_view seps) {
  std::vector<std::string_view> out;
  size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && seps.find(s[i]) != std::string_view::npos) ++i;
    size_t j = i;
    while (j < s.size() && seps.find(s[j]) == std::string_view::npos) ++j;
    // j equals i only when separators ran to the end of the text and no token is left.
    if (j > i) out.push_back(s.substr(i, j - i));
    i = j;
  }
  return out;
}

// Shared by make and from_tubes, ahead of their per-tube checks. Zero tubes pass.
bool check_limits(int level_height, size_t tube_count, std::string* error) {
  if (level_height < 1 || level_height > kMaxCapacity) {
    set_error(error, "level height " + std::to_string(level_height) + " outside 1..8");
    return false;
  }
  if (tube_count > static_cast<size_t>(kMaxTubes)) {
    set_error(error, std::to_string(tube_count) + " tubes, at most " + std::to_string(kMaxTubes));
    return false;
  }
  return true;
}

}  // namespace

// Slots at or above count are skipped, so leftovers there can't make two tubes differ.
bool Tube::operator==(const Tube& o) const {
  if (capacity != o.capacity || count != o.count || finished != o.finished) return false;
  for (int i = 0; i < count; ++i)
    if (!(balls[i] == o.balls[i])) return false;
  return true;
}

// ---------------------------------------------------------------------------------------------
// Construction
// ---------------------------------------------------------------------------------------------

std::optional<Board> Board::make(int level_height, CoverKind kind,
                                 const std::vector<std::vector<int>>& tubes,
                                 const std::vector<int>& capacities, std::string* error) {
  if (!check_limits(level_height, tubes.size(), error)) return std::nullopt;
  // The loop below reads capacities[t] for each tube, so the lengths must match first.
  if (capacities.size() != tubes.size()) {
    set_error(error, "capacity list length differs from the tube count");
    return std::nullopt;
  }
  Board b;
  b.level_height_ = level_height;
  b.kind_ = kind;
  for (size_t t = 0; t < tubes.size(); ++t) {
    const int cap = capacities[t];
    if (cap < 1 || cap > kMaxCapacity) {
      set_error(error, "tube " + std::to_string(t) + " has capacity " + std::to_string(cap) +
                           ", outside 1..8");
      return std::nullopt;
    }
    if (tubes[t].size() > static_cast<size_t>(cap)) {
      set_error(error, "tube " + std::to_string(t) + " holds " + std::to_string(tubes[t].size()) +
                           " balls, more than its capacity " + std::to_string(cap));
      return std::nullopt;
    }
    Tube tube;
    tube.capacity = static_cast<std::uint8_t>(cap);
    const int n = static_cast<int>(tubes[t].size());
    for (int i = 0; i < n; ++i) {
      const int c = tubes[t][i];
      if (c < 0 || c >= kColourCount) {
        set_error(error, "tube " + std::to_string(t) + " has colour " + std::to_string(c) +
                             ", outside 0..11");
        return std::nullopt;
      }
      Ball ball;
      ball.colour = static_cast<std::uint8_t>(c);
      // With colours 6, 3, 1, Hidden covers 6 and 3 and shows 1, since only i = 2 equals n - 1;
      // Mystery covers all three.
      ball.covered = kind == CoverKind::Mystery || (kind == CoverKind::Hidden && i < n - 1);
      tube.balls[i] = ball;
    }
    // finished stays false even for a full tube of one colour, because the finished check runs
    // only when a ball lands through receive.
    tube.count = static_cast<std::uint8_t>(n);
    b.tubes_.push_back(tube);
  }
  return b;
}

std::optional<Board> Board::from_tubes(int level_height, CoverKind kind, std::vector<Tube> tubes,
                                       std::string* error) {
  if (!check_limits(level_height, tubes.size(), error)) return std::nullopt;
  for (size_t t = 0; t < tubes.size(); ++t) {
    const Tube& tube = tubes[t];
    const std::string name = "tube " + std::to_string(t);
    if (tube.capacity < 1 || tube.capacity > kMaxCapacity) {
      set_error(error, name + " has capacity " + std::to_string(tube.capacity) + ", outside 1..8");
      return std::nullopt;
    }
    // Must come before the ball loop: with capacity already limited to 8, this keeps count within
    // the balls array.
    if (tube.count > tube.capacity) {
      set_error(error, name + " holds " + std::to_string(tube.count) +
                           " balls, more than its capacity " + std::to_string(tube.capacity));
      return std::nullopt;
    }
    for (int i = 0; i < tube.count; ++i) {
      const Ball& ball = tube.balls[i];
      if (ball.colour >= kColourCount) {
        set_error(error, name + " has colour " + std::to_string(ball.colour) + ", outside 0..11");
        return std::nullopt;
      }
      if (ball.covered && kind == CoverKind::None) {
        set_error(error, name + " has a covered ball on a board without covered balls");
        return std::nullopt;
      }
      // move uncovers a mystery ball and marks it as moved in one step, and put_back skips moved
      // balls, so play can't produce a ball with both flags set.
      if (ball.moved && (kind != CoverKind::Mystery || ball.covered)) {
        set_error(error, name + ": only shown mystery balls can be marked as moved");
        return std::nullopt;
      }
    }
    if (tube.finished) {
      // level_height is at least 1, so an empty tube can't pass as finished.
      bool ok = tube.capacity >= kMinFinishCapacity && tube.count == level_height;
      for (int i = 0; ok && i < tube.count; ++i)
        ok = tube.balls[i].colour == tube.balls[0].colour && !tube.balls[i].covered;
      if (!ok) {
        set_error(error, name + " is marked finished but does not hold " +
                             std::to_string(level_height) + " shown balls of one colour" +
                             (tube.capacity < kMinFinishCapacity ? " (or is too short)" : ""));
        return std::nullopt;
      }
    }
    // move reveals the new top as soon as the run above it leaves, so a covered top can't arise
    // from play on a Hidden board.
    if (kind == CoverKind::Hidden && tube.count > 0 && tube.balls[tube.count - 1].covered) {
      set_error(error, name + " has a covered top ball on a hidden-ball board");
      return std::nullopt;
    }
    // Clear what lies above the stack so equal boards compare equal.
    for (int i = tube.count; i < kMaxCapacity; ++i) tubes[t].balls[i] = Ball{};
  }
  Board b;
  b.level_height_ = level_height;
  b.kind_ = kind;
  b.tubes_ = std::move(tubes);
  return b;
}

// ---------------------------------------------------------------------------------------------
// Queries
// ---------------------------------------------------------------------------------------------

int Board::top_colour(int t) const {
  if (t < 0 || t >= tube_count()) return -1;
  return tubes_[t].top_colour();
}

// A bad index gives false, so false alone doesn't prove that the tube exists and has room.
bool Board::is_full(int t) const {
  return t >= 0 && t < tube_count() && tubes_[t].count >= tubes_[t].capacity;
}

bool Board::is_finished(int t) const {
  return t >= 0 && t < tube_count() && tubes_[t].finished;
}

// Empty tubes don't count against a win, so a board with no balls, or with no tubes, is won.
bool Board::is_won() const {
  for (const Tube& t : tubes_)
    if (t.count > 0 && !t.finished) return false;
  return true;
}

// Stricter than move_size: with a run of 3 shown balls and a matching target with room for 2, move
// would carry 2, but this skips the pair.
std::optional<Board::RunFit> Board::whole_run_fit() const {
  const int n = tube_count();
  for (int i = 0; i < n; ++i) {
    const Tube& s = tubes_[i];
    const int c = s.top_colour();
    // Skipping empty sources also rules out empty targets below, since their top colour is -1 and
    // c is at least 0 from here on.
    if (c < 0) continue;
    int run = 0;
    for (int k = s.count - 1; k >= 0 && s.balls[k].colour == c; --k) ++run;
    for (int j = 0; j < n; ++j) {
      if (j == i || tubes_[j].top_colour() != c) continue;
      if (tubes_[j].room() >= run) return RunFit{{i, j}, run, tubes_[j].room()};
    }
  }
  return std::nullopt;
}

int Board::move_size(Move m) const {
  if (m.from < 0 || m.to < 0 || m.from >= tube_count() || m.to >= tube_count()) return 0;
  if (m.from == m.to) return 0;
  const Tube& s = tubes_[m.from];
  const Tube& t = tubes_[m.to];
  if (s.count == 0 || t.count >= t.capacity) return 0;
  const int c = s.top_colour();
  if (t.count > 0 && t.top_colour() != c) return 0;
  // The lifted top ball always goes; below it the run stops at the first covered ball.
  int room = t.room();
  int n = 0;
  int i = s.count - 1;
  // Example: bottom to top 2, covered 2, 2, 2 with room 3. Two shown balls are counted, then the
  // covered one ends the loop, so n is 2 although room remains.
  while (i >= 0 && room > 0 && s.balls[i].colour == c) {
    ++n;
    --room;
    --i;
    if (i >= 0 && s.balls[i].covered) break;
  }
  return n;
}

// The finished flag isn't consulted, so moves out of a finished tube into an empty one are listed
// too.
std::vector<Move> Board::legal_moves() const {
  std::vector<Move> out;
  for (int f = 0; f < tube_count(); ++f)
    for (int t = 0; t < tube_count(); ++t)
      if (can_move({f, t})) out.push_back({f, t});
  return out;
}

std::array<int, kColourCount> Board::colour_counts() const {
  std::array<int, kColourCount> counts{};
  // Indexing by colour relies on make and from_tubes refusing colours of 12 and above.
  for (const Tube& t : tubes_)
    for (int i = 0; i < t.count; ++i) ++counts[t.balls[i].colour];
  return counts;
}

std::string Board::check_colour_counts() const {
  const auto counts = colour_counts();
  // Colours with no balls are accepted, so a board may use only some of the twelve. The lowest
  // faulty index is the one reported.
  for (int c = 0; c < kColourCount; ++c)
    if (counts[c] != 0 && counts[c] != level_height_)
      return "colour " + std::to_string(c) + " has " + std::to_string(counts[c]) +
             " balls, expected " + std::to_string(level_height_);
  return {};
}

// ---------------------------------------------------------------------------------------------
// Moves
// ---------------------------------------------------------------------------------------------

void Board::check_finished(int t) {
  Tube& tube = tubes_[t];
  if (tube.capacity < kMinFinishCapacity) return;  // flag kept: a short tube never finishes
  // The count is compared with the level height, not the capacity. On a board of height 4, a tube
  // of capacity 5 finishes with 4 equal balls, and a fifth landing on it clears the flag again.
  if (tube.count == level_height_) {
    bool same = true;
    for (int i = 1; i < tube.count; ++i) same = same && tube.balls[i].colour == tube.balls[0].colour;
    if (same) {
      // Only covered changes; moved stays false for balls that never travelled, which is the state
      // format_board writes as '^'.
      for (int i = 0; i < tube.count; ++i) tube.balls[i].covered = false;
      tube.finished = true;
      return;
    }
  }
  tube.finished = false;
}

// Has no room check of its own: move and undo settle on a number of balls that fits before they
// call it.
void Board::receive(int t, Ball b) {
  Tube& tube = tubes_[t];
  tube.balls[tube.count++] = b;
  check_finished(t);
}

// Works in two passes: lift n balls into run, then land them. run[0] is the old top and lands
// first, so the order flips. Moving from 5, 2, 2 onto 2 carries two balls and leaves 5 behind.
int Board::move(Move m) {
  const int n = move_size(m);
  if (n == 0) return 0;
  Tube& s = tubes_[m.from];
  std::array<Ball, kMaxCapacity> run{};
  for (int k = 0; k < n; ++k) {
    Ball b = s.balls[--s.count];
    // Resets the vacated slot so that no old ball stays above the stack.
    s.balls[s.count] = Ball{};
    if (kind_ == CoverKind::Mystery) {
      b.covered = false;  // lifted (the top ball) or already shown (the ones below it)
      b.moved = true;
    }
    run[k] = b;
  }
  // Needed here because check_finished runs only on the tube that receives.
  s.finished = false;
  // The run stopped at a covered ball: a hidden one is revealed for good; a mystery one stays.
  if (s.count > 0 && s.balls[s.count - 1].covered && kind_ == CoverKind::Hidden)
    s.balls[s.count - 1].covered = false;
  // The check after each ball can leave a lasting effect. At height 4, a capacity 5 tube with
  // three equal balls, some covered, that receives two more finishes on the first and uncovers
  // all; the second clears the flag but the balls stay shown.
  for (int k = 0; k < n; ++k) receive(m.to, run[k]);
  return n;
}

// Nothing records past moves, so the caller must keep each move with the count that move returned
// and undo them newest first. Only counts are checked, not colours.
bool Board::undo(Move m, int balls) {
  if (m.from < 0 || m.to < 0 || m.from >= tube_count() || m.to >= tube_count() || m.from == m.to)
    return false;
  Tube& t = tubes_[m.to];
  Tube& s = tubes_[m.from];
  // Both tubes are checked before the first ball leaves, so a refusal changes nothing.
  if (balls < 1 || t.count < balls || s.room() < balls) return false;
  for (int k = 0; k < balls; ++k) {
    // The ball on top of the target landed last and was the deepest of the run, so taking from the
    // top restores the source's order.
    Ball b = t.balls[--t.count];
    t.balls[t.count] = Ball{};
    // receive checks only the tube it fills, so the flag of the tube losing the ball is cleared
    // here.
    t.finished = false;
    receive(m.from, b);
  }
  return true;
}

// The model doesn't track which ball is lifted; this acts on whatever is on top of the tube. On
// None and Hidden boards it changes nothing.
void Board::put_back(int t) {
  if (t < 0 || t >= tube_count() || tubes_[t].count == 0) return;
  Ball& top = tubes_[t].balls[tubes_[t].count - 1];
  if (kind_ == CoverKind::Mystery && !top.moved) top.covered = true;
}

// The new tube goes at the end, so the indexes of the others, and moves recorded with them, keep
// their meaning.
int Board::add_tube(int capacity) {
  if (tube_count() >= kMaxTubes || capacity < 1 || capacity > kMaxCapacity) return -1;
  Tube t;
  t.capacity = static_cast<std::uint8_t>(capacity);
  tubes_.push_back(t);
  return tube_count() - 1;
}

// Going from 3 to 4 makes a tube able to finish, but no check runs here; the flag can change only
// when a ball next lands.
bool Board::grow_tube(int t) {
  if (t < 0 || t >= tube_count() || tubes_[t].capacity >= kMaxCapacity) return false;
  ++tubes_[t].capacity;
  return true;
}

// ---------------------------------------------------------------------------------------------
// Text forms
// ---------------------------------------------------------------------------------------------

std::string format_move(Move m) { return std::to_string(m.from) + ">" + std::to_string(m.to); }

std::optional<Move> parse_move(std::string_view text) {
  // Splits at the first '>'. A second one falls into the right half, where parse_uint refuses it,
  // so "1>2>3" fails.
  const size_t gt = text.find('>');
  if (gt == std::string_view::npos) return std::nullopt;
  auto from = parse_uint(text.substr(0, gt));
  auto to = parse_uint(text.substr(gt + 1));
  if (!from || !to || *from >= kMaxTubes || *to >= kMaxTubes) return std::nullopt;
  return Move{*from, *to};
}

std::string format_moves(const std::vector<Move>& moves) {
  std::string out;
  for (size_t i = 0; i < moves.size(); ++i) {
    if (i) out += ' ';
    out += format_move(moves[i]);
  }
  return out;
}

// Checks form and index range only. Whether a move is legal depends on the board and is settled by
// move.
std::optional<std::vector<Move>> parse_moves(std::string_view text, std::string* error) {
  std::vector<Move> out;
  for (std::string_view tok : split_tokens(text, " ,\t\r\n")) {
    auto m = parse_move(tok);
    if (!m) {
      set_error(error, "bad move \"" + std::string(tok) + "\" (expected FROM>TO, 0..15)");
      return std::nullopt;
    }
    out.push_back(*m);
  }
  return out;
}

std::string format_board(const Board& board) {
  std::ostringstream os;
  os << "height " << board.level_height() << ' ' << kind_name(board.cover_kind()) << '\n';
  for (int t = 0; t < board.tube_count(); ++t) {
    const Tube& tube = board.tube(t);
    // capacity and colour are uint8_t, which a stream would print as characters, hence the casts
    // to int.
    os << t << " cap " << int(tube.capacity) << ':';
    for (int i = 0; i < tube.count; ++i) {
      const Ball& b = tube.balls[i];
      os << ' ';
      // Testing covered first loses nothing: a covered mystery ball is an unmoved one, so '?'
      // implies what '^' would say.
      if (b.covered)
        os << '?';
      else if (board.cover_kind() == CoverKind::Mystery && !b.moved)
        os << '^';
      os << int(b.colour);
    }
    if (tube.finished) os << " done";
    os << '\n';
  }
  return os.str();
}

std::optional<Board> parse_board(std::string_view text, std::string* error) {
  std::vector<std::string_view> lines;
  for (std::string_view l : split_tokens(text, "\n")) {
    // Handles the '\r' of CRLF text and lines of blanks only, which the split on '\n' keeps.
    while (!l.empty() && (l.back() == ' ' || l.back() == '\r' || l.back() == '\t'))
      l.remove_suffix(1);
    if (!l.empty()) lines.push_back(l);
  }
  if (lines.empty()) {
    set_error(error, "empty board text");
    return std::nullopt;
  }
  auto head = split_tokens(lines[0], " \t");
  auto height = head.size() == 3 && head[0] == "height" ? parse_uint(head[1]) : std::nullopt;
  CoverKind kind = CoverKind::None;
  bool kind_ok = head.size() == 3 &&
                 (head[2] == "none" || head[2] == "hidden" || head[2] == "mystery");
  if (kind_ok) kind = head[2] == "hidden"    ? CoverKind::Hidden
                      : head[2] == "mystery" ? CoverKind::Mystery
                                             : CoverKind::None;
  if (!height || !kind_ok) {
    set_error(error, "line 1: expected \"height N none|hidden|mystery\"");
    return std::nullopt;
  }
  std::vector<Tube> tubes;
  for (size_t li = 1; li < lines.size(); ++li) {
    const std::string where = "line " + std::to_string(li + 1) + ": ";
    std::string_view line = lines[li];
    const size_t colon = line.find(':');
    if (colon == std::string_view::npos) {
      set_error(error, where + "expected \"INDEX cap N: balls\"");
      return std::nullopt;
    }
    auto lhs = split_tokens(line.substr(0, colon), " \t");
    auto index = lhs.size() == 3 ? parse_uint(lhs[0]) : std::nullopt;
    auto cap = lhs.size() == 3 && lhs[1] == "cap" ? parse_uint(lhs[2]) : std::nullopt;
    if (!index || !cap) {
      set_error(error, where + "expected \"INDEX cap N: balls\"");
      return std::nullopt;
    }
    // A tube's index is its position in the vector, so lines must run 0, 1, 2 and so on; a gap or
    // a repeat is refused.
    if (static_cast<size_t>(*index) != tubes.size()) {
      set_error(error, where + "tube index " + std::to_string(*index) + ", expected " +
                           std::to_string(tubes.size()));
      return std::nullopt;
    }
    if (*cap < 1 || *cap > kMaxCapacity) {
      set_error(error, where + "capacity " + std::to_string(*cap) + " outside 1..8");
      return std::nullopt;
    }
    Tube tube;
    tube.capacity = static_cast<std::uint8_t>(*cap);
    auto toks = split_tokens(line.substr(colon + 1), " \t");
    // The word must come off before the balls are counted and parsed, or it would be read as a
    // ball. The flag is only a claim until from_tubes tests it.
    if (!toks.empty() && toks.back() == "done") {
      tube.finished = true;
      toks.pop_back();
    }
    // With cap at most 8, this also keeps the writes to balls below inside the array.
    if (toks.size() > static_cast<size_t>(*cap)) {
      set_error(error, where + "more balls than capacity " + std::to_string(*cap));
      return std::nullopt;
    }
    for (std::string_view tok : toks) {
      Ball b;
      // split_tokens yields no empty tokens, so tok[0] exists. A lone "?" becomes empty once the
      // mark is removed, and parse_uint then refuses it.
      if (tok[0] == '?') {
        b.covered = true;
        tok.remove_prefix(1);
      } else if (tok[0] == '^') {
        if (kind != CoverKind::Mystery) {
          set_error(error, where + "'^' marks a ball only on mystery boards");
          return std::nullopt;
        }
        tok.remove_prefix(1);
      } else if (kind == CoverKind::Mystery) {
        // On mystery boards "3" sets moved, "^3" leaves both flags false and "?3" sets only
        // covered.
        b.moved = true;
      }
      auto c = parse_uint(tok);
      if (!c || *c >= kColourCount) {
        set_error(error, where + "bad ball \"" + std::string(tok) + "\" (colour 0..11)");
        return std::nullopt;
      }
      b.colour = static_cast<std::uint8_t>(*c);
      tube.balls[tube.count++] = b;
    }
    tubes.push_back(tube);
  }
  std::string why;
  // The height's range and the number of tubes are first checked here: "height 9 none" gets past
  // the heading test and fails at this call.
  auto board = Board::from_tubes(static_cast<int>(*height), kind, std::move(tubes), &why);
  if (!board) set_error(error, why);
  return board;
}

}  // namespace prismora::puzzle

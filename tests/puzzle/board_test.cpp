// Move rules of the pure puzzle model, written as board texts (see core/puzzle/board.h).

#include <gtest/gtest.h>

#include "core/puzzle/board.h"

using namespace prismora::puzzle;

namespace {

// Checks the board rules by writing positions as text, acting on them and comparing the result
// with another text, so a failed check shows the whole position. B turns a text into a Board; its
// own correctness rests on the parser checked at the end by the text round trips. The move table
// uses B twice per case, for the start and the expected end. The later tests run longer sequences
// on one Board, where each step relies on the position the step before it left behind, so their
// lines cannot be reordered.
Board B(const std::string& text) {
  std::string error;
  auto b = parse_board(text, &error);
  // EXPECT rather than ASSERT, because a gtest ASSERT returns without a value and so cannot be
  // used in a function that returns a Board. A bad text is reported here, and the caller goes on
  // with an empty Board.
  EXPECT_TRUE(b.has_value()) << error << "\n" << text;
  return b ? *b : Board{};
}

// A tube's balls are written from bottom to top, so the last one is the ball that moves first. "?"
// marks a covered ball, "^" a mystery ball that is shown but has not moved, and "done" a finished
// tube. The number after "height" is how many balls of one colour finish a tube, which can differ
// from the tube's "cap". For example, 0>1 on "0 1 1 1" and an empty tube of capacity 4 carries the
// three blues and leaves "0".
struct MoveCase {
  const char* name;
  const char* before;
  Move move;
  int balls;  // expected number moved (0: refused, board unchanged)
  const char* after;
};

// Colours: 0 red, 1 blue, 2 green, 3 yellow.
const MoveCase kMoveCases[] = {
    {"whole run into empty tube",
     "height 4 none\n0 cap 4: 0 1 1 1\n1 cap 4:\n", {0, 1}, 3,
     "height 4 none\n0 cap 4: 0\n1 cap 4: 1 1 1\n"},
    {"partial move limited by room 2",
     "height 4 none\n0 cap 4: 0 1 1 1\n1 cap 4: 3 3\n2 cap 2:\n", {0, 2}, 2,
     "height 4 none\n0 cap 4: 0 1\n1 cap 4: 3 3\n2 cap 2: 1 1\n"},
    {"two blues onto blue with room 2",
     "height 4 none\n0 cap 4: 0 1 1\n1 cap 4: 2 1\n", {0, 1}, 2,
     "height 4 none\n0 cap 4: 0\n1 cap 4: 2 1 1 1\n"},
    // green, green, green, blue already fills a capacity-4 tube: no room, so no move.
    {"four balls in a capacity-4 target leave no room",
     "height 4 none\n0 cap 4: 0 1 1\n1 cap 4: 2 2 2 1\n2 cap 4:\n", {0, 1}, 0,
     "height 4 none\n0 cap 4: 0 1 1\n1 cap 4: 2 2 2 1\n2 cap 4:\n"},
    {"room 1: one blue moves, one stays (capacity 5)",
     "height 4 none\n0 cap 4: 0 1 1\n1 cap 5: 2 2 2 1\n", {0, 1}, 1,
     "height 4 none\n0 cap 4: 0 1\n1 cap 5: 2 2 2 1 1\n"},
    {"mismatching top refused",
     "height 4 none\n0 cap 4: 0 1\n1 cap 4: 2\n", {0, 1}, 0,
     "height 4 none\n0 cap 4: 0 1\n1 cap 4: 2\n"},
    {"same tube refused",
     "height 4 none\n0 cap 4: 0 1\n", {0, 0}, 0, "height 4 none\n0 cap 4: 0 1\n"},
    {"empty source refused",
     "height 4 none\n0 cap 4:\n1 cap 4: 2\n", {0, 1}, 0, "height 4 none\n0 cap 4:\n1 cap 4: 2\n"},
    {"hidden: run stops at the covered ball and reveals it",
     "height 4 hidden\n0 cap 4: ?0 ?1 1\n1 cap 4:\n", {0, 1}, 1,
     "height 4 hidden\n0 cap 4: ?0 1\n1 cap 4: 1\n"},
    {"hidden: the revealed ball then moves, revealing the next",
     "height 4 hidden\n0 cap 4: ?0 1\n1 cap 4: 1\n", {0, 1}, 1,
     "height 4 hidden\n0 cap 4: 0\n1 cap 4: 1 1\n"},
    {"hidden: a partial move reveals nothing",
     "height 4 hidden\n0 cap 4: ?2 1 1\n1 cap 4: 3 3 1\n", {0, 1}, 1,
     "height 4 hidden\n0 cap 4: ?2 1\n1 cap 4: 3 3 1 1\n"},
    {"mystery: one unmoved ball per move, the next stays covered",
     "height 4 mystery\n0 cap 4: ?1 ?1 ?1 ?1\n1 cap 4:\n", {0, 1}, 1,
     "height 4 mystery\n0 cap 4: ?1 ?1 ?1\n1 cap 4: 1\n"},
    {"mystery: moved balls run together, stop at the unmoved one",
     "height 4 mystery\n0 cap 4: ?1 1 1\n1 cap 4:\n", {0, 1}, 2,
     "height 4 mystery\n0 cap 4: ?1\n1 cap 4: 1 1\n"},
    {"mystery: shown unmoved balls (revealed by a finish) run on",
     "height 4 mystery\n0 cap 4: ^1 ^1 1\n1 cap 4:\n", {0, 1}, 3,
     "height 4 mystery\n0 cap 4:\n1 cap 4: 1 1 1\n"},
    {"full target refused, even with the same top colour",
     "height 4 none\n0 cap 4: 0 1\n1 cap 4: 2 2 2 1\n", {0, 1}, 0,
     "height 4 none\n0 cap 4: 0 1\n1 cap 4: 2 2 2 1\n"},
    {"fourth ball finishes the tube",
     "height 4 none\n0 cap 4: 2 1\n1 cap 4: 1 1 1\n", {0, 1}, 1,
     "height 4 none\n0 cap 4: 2\n1 cap 4: 1 1 1 1 done\n"},
    {"finishing reveals the covered balls of the tube",
     "height 4 hidden\n0 cap 4: ?1 ?1 1\n1 cap 4: 1\n", {1, 0}, 1,
     "height 4 hidden\n0 cap 4: 1 1 1 1 done\n1 cap 4:\n"},
    {"finishing shows unmoved mystery balls",
     "height 4 mystery\n0 cap 4: ?1 ?1 ?1\n1 cap 4: 1\n", {1, 0}, 1,
     "height 4 mystery\n0 cap 4: ^1 ^1 ^1 1 done\n1 cap 4:\n"},
    {"capacity-3 tube with three of a colour is never finished",
     "height 4 none\n0 cap 4: 0 1\n1 cap 3: 1 1\n", {0, 1}, 1,
     "height 4 none\n0 cap 4: 0\n1 cap 3: 1 1 1\n"},
    {"taking a ball from a finished tube unfinishes it",
     "height 4 none\n0 cap 4: 1 1 1 1 done\n1 cap 4:\n", {0, 1}, 4,
     "height 4 none\n0 cap 4:\n1 cap 4: 1 1 1 1 done\n"},
    {"tube larger than LevelHeight finishes with exactly LevelHeight balls",
     "height 5 none\n0 cap 6: 1 1 1 1\n1 cap 5: 0 1\n", {1, 0}, 1,
     "height 5 none\n0 cap 6: 1 1 1 1 1 done\n1 cap 5: 0\n"},
    {"six balls in a capacity-6 tube of a height-5 level are not finished",
     "height 5 none\n0 cap 6: 1 1 1 1 1 done\n1 cap 5: 0 1\n", {1, 0}, 1,
     "height 5 none\n0 cap 6: 1 1 1 1 1 1\n1 cap 5: 0\n"},
};

}  // namespace

TEST(BoardMoves, Table) {
  for (const MoveCase& c : kMoveCases) {
    SCOPED_TRACE(c.name);
    Board b = B(c.before);
    const Board expected = B(c.after);
    // Must be asked before the move: move changes the board, and move_size would then describe the
    // next move instead.
    const int predicted = b.move_size(c.move);
    const int moved = b.move(c.move);
    EXPECT_EQ(moved, predicted);
    EXPECT_EQ(moved, c.balls);
    // The text comparison comes first for a readable difference; the one after it goes through
    // Board's own equality. In the refused cases the expected text repeats the start, so both also
    // show that a refusal changes nothing.
    EXPECT_EQ(format_board(b), format_board(expected));
    EXPECT_EQ(b, expected);
  }
}

TEST(BoardMoves, TubeFullAtStartIsNotFinishedUntilItReceives) {
  Board b = B("height 4 none\n0 cap 4: 1 1 1 1\n1 cap 4:\n");
  // Four equal balls are not enough: finished is a mark the tube gains when a ball arrives, and a
  // text without "done" leaves it unset. That is why this board, with one full blue tube and one
  // empty, is not yet won.
  EXPECT_FALSE(b.is_finished(0));
  EXPECT_FALSE(b.is_won());
  EXPECT_EQ(b.move({0, 1}), 4);  // the whole tube pours into the empty one and finishes there
  EXPECT_TRUE(b.is_finished(1));
  EXPECT_TRUE(b.is_won());
}

TEST(BoardMoves, WinNeedsEveryTubeEmptyOrFinished) {
  Board b = B("height 4 none\n0 cap 4: 0 0 0\n1 cap 4: 1 1 1 1 done\n2 cap 1: 0\n");
  EXPECT_FALSE(b.is_won());
  // The single red makes tube 0 four reds and so finishes it, and the same move empties tube 2.
  // Tube 1 was already finished, so both halves of the win rule are met at once.
  EXPECT_EQ(b.move({2, 0}), 1);
  EXPECT_TRUE(b.is_won());
  // A short extra tube holding balls blocks the win: it can never finish.
  Board c = B("height 4 none\n0 cap 4: 1 1 1 1 done\n1 cap 3: 0 0 0\n2 cap 4: 0\n");
  EXPECT_FALSE(c.is_won());
}

// The level screen's no-move warning asks whole_run_fit: only a move carrying the whole top run
// (covered balls counted by their true colour) onto a tube with the same top colour counts.
TEST(BoardMoves, WholeRunFitIgnoresMovesThatOnlyPartlyFit) {
  struct Case {
    const char* what;
    const char* board;
    bool fits;
    // Read only when fits is true; the zeros in the other cases are fillers.
    int from, to, run, room;
  };
  // In the first case three reds meet a tube with room 4 - 2 = 2, and the single red on tube 1
  // cannot go the other way because tube 0 is full. In the second, 1>0 would fit as well (a run of
  // 1 on room 1), so the expected 0>1 also fixes which fit is returned. In the third, the covered
  // red makes the run 2 against room 1; counting shown balls alone would give 1 and a false fit.
  const Case cases[] = {
      {"run of 3 on room 2: a partial move only", "height 4 none\n0 cap 4: 1 0 0 0\n1 cap 4: 2 0\n2 cap 4: 3 2\n",
       false, 0, 0, 0, 0},
      {"run of 2 on room 2", "height 4 none\n0 cap 4: 1 0 0\n1 cap 4: 2 0\n2 cap 4: 3 2\n", true, 0, 1, 2, 2},
      {"a covered ball of the run's colour counts in the run",
       "height 4 hidden\n0 cap 4: 1 ?0 0\n1 cap 4: 3 0 0\n2 cap 4: 3 2 1 2\n", false, 0, 0, 0, 0},
      {"no equal tops", "height 4 none\n0 cap 4: 1 0\n1 cap 4: 2 3\n", false, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto fit = B(c.board).whole_run_fit();
    // ASSERT, so that an unexpected result ends the test before an empty optional is read below.
    ASSERT_EQ(fit.has_value(), c.fits);
    if (!fit) continue;
    EXPECT_EQ(fit->move, (Move{c.from, c.to}));
    EXPECT_EQ(fit->run, c.run);
    EXPECT_EQ(fit->room, c.room);
  }
}

TEST(BoardMoves, UndoRestoresOrderKeepsReveals) {
  Board b = B("height 4 hidden\n0 cap 4: ?2 ?0 1 1\n1 cap 4: 3 1\n2 cap 4: 3 3 3\n");
  const int n = b.move({0, 1});
  // The count has to be kept, because undo is told how many balls to take back. Tube 1 holds 2 of
  // 4, so both blues fit, and the red beneath them is uncovered.
  EXPECT_EQ(n, 2);
  EXPECT_EQ(format_board(b), "height 4 hidden\n0 cap 4: ?2 0\n1 cap 4: 3 1 1 1\n2 cap 4: 3 3 3\n");
  EXPECT_TRUE(b.undo({0, 1}, n));
  // Both blues return in their former order; the revealed red stays revealed.
  EXPECT_EQ(format_board(b), "height 4 hidden\n0 cap 4: ?2 0 1 1\n1 cap 4: 3 1\n2 cap 4: 3 3 3\n");
  EXPECT_FALSE(b.undo({0, 1}, 3));  // tube 1 holds only 2 balls
  // An undo that completes the source finishes it.
  Board c = B("height 4 none\n0 cap 4: 1 1 1 1 done\n1 cap 4: 2\n");
  // Blue cannot go onto green, so nothing moves although tube 1 has room for three.
  ASSERT_EQ(c.move({0, 1}), 0);
  // Four blues split two and two: the move gathers them in tube 1 and finishes it. The undo takes
  // two away again, and the finished mark must go with them, or a tube of two balls would count
  // towards a win.
  Board d = B("height 4 none\n0 cap 4: 1 1\n1 cap 4: 1 1\n");
  ASSERT_EQ(d.move({0, 1}), 2);
  ASSERT_TRUE(d.is_finished(1));
  ASSERT_TRUE(d.undo({0, 1}, 2));
  EXPECT_FALSE(d.is_finished(1));
  EXPECT_EQ(format_board(d), "height 4 none\n0 cap 4: 1 1\n1 cap 4: 1 1\n");
}

TEST(BoardMoves, PutBackCoversOnlyUnmovedMysteryBalls) {
  Board b = B("height 4 mystery\n0 cap 4: ^1 ^1\n1 cap 4: 2 1\n2 cap 4: 0\n");
  // Only the top ball is covered again; the "^" ball beneath it keeps its mark.
  b.put_back(0);
  EXPECT_EQ(format_board(b), "height 4 mystery\n0 cap 4: ^1 ?1\n1 cap 4: 2 1\n2 cap 4: 0\n");
  b.put_back(1);  // a moved ball stays shown
  EXPECT_EQ(format_board(b), "height 4 mystery\n0 cap 4: ^1 ?1\n1 cap 4: 2 1\n2 cap 4: 0\n");
  // The covered ball is taken when it is the lifted one, and the shown one below runs with it.
  EXPECT_EQ(b.move({0, 1}), 2);
  // Here the top ball has not moved either, but it stays shown: on a hidden board a covered top
  // would be an invalid position, which the parser refuses.
  Board h = B("height 4 hidden\n0 cap 4: ?0 1\n");
  h.put_back(0);  // hidden balls are not affected
  EXPECT_EQ(format_board(h), "height 4 hidden\n0 cap 4: ?0 1\n");
}

TEST(BoardMoves, ExtraTubeGrowsAndShortTubeNeverFinishes) {
  Board b = B("height 4 none\n0 cap 4: 0 1 1 1\n1 cap 4: 1 0 0 0\n");
  // The extra tube starts with capacity 1, so the next move carries just one of the three blues.
  // Two growths then make room for the other two.
  const int extra = b.add_tube(1);
  ASSERT_EQ(extra, 2);
  EXPECT_EQ(b.move({0, extra}), 1);
  EXPECT_TRUE(b.grow_tube(extra));
  EXPECT_TRUE(b.grow_tube(extra));
  EXPECT_EQ(b.move({0, extra}), 2);
  EXPECT_EQ(b.tube(extra).count, 3);
  // Three blues fill the tube at capacity 3, yet a height-4 level needs four. Growing it again
  // only makes room; the mark comes with the fourth ball.
  EXPECT_FALSE(b.is_finished(extra));
  EXPECT_TRUE(b.grow_tube(extra));
  EXPECT_EQ(b.move({1, 0}), 3);  // reds home: tube 0 finished
  EXPECT_TRUE(b.is_finished(0));
  EXPECT_EQ(b.move({1, extra}), 1);  // the 4th blue lands in the grown tube, now capacity 4
  EXPECT_TRUE(b.is_finished(extra));
  EXPECT_TRUE(b.is_won());
  // Capacity 9 is above the limit of 8, and -1 takes the place of a tube index.
  EXPECT_EQ(b.add_tube(9), -1);
}

TEST(BoardMake, CoverKindsAndLimits) {
  std::string error;
  // The kind decides which balls start covered: Hidden leaves the top one shown, as in "?6 ?3 1",
  // while Mystery below covers the top as well, giving "?6 ?3".
  auto h = Board::make(4, CoverKind::Hidden, {{6, 3, 1}, {}}, {4, 4}, &error);
  ASSERT_TRUE(h);
  EXPECT_EQ(format_board(*h), "height 4 hidden\n0 cap 4: ?6 ?3 1\n1 cap 4:\n");
  auto m = Board::make(4, CoverKind::Mystery, {{6, 3}}, {4}, &error);
  ASSERT_TRUE(m);
  EXPECT_EQ(format_board(*m), "height 4 mystery\n0 cap 4: ?6 ?3\n");
  EXPECT_FALSE(Board::make(4, CoverKind::None, {{1, 2, 3, 4, 5}}, {4}, &error));
  EXPECT_EQ(error, "tube 0 holds 5 balls, more than its capacity 4");
  EXPECT_FALSE(Board::make(4, CoverKind::None, {{12}}, {4}, &error));
  EXPECT_EQ(error, "tube 0 has colour 12, outside 0..11");
  // Each of the next three breaks one limit: a capacity of 9, a height of 0, and 17 tubes, one
  // more than the indexes 0..15 can name.
  EXPECT_FALSE(Board::make(4, CoverKind::None, {{}}, {9}, &error));
  EXPECT_FALSE(Board::make(0, CoverKind::None, {{}}, {4}, &error));
  EXPECT_FALSE(Board::make(4, CoverKind::None, std::vector<std::vector<int>>(17), std::vector<int>(17, 4), &error));
  // Five blues on a height-4 level can never all end in finished tubes, yet make accepts them.
  // Colour counts are a separate question, which a caller has to put to check_colour_counts; it
  // answers with a message.
  auto bad = Board::make(4, CoverKind::None, {{1, 1, 1, 1, 1}, {}}, {5, 5}, &error);
  ASSERT_TRUE(bad);
  EXPECT_EQ(bad->check_colour_counts(), "colour 1 has 5 balls, expected 4");
}

TEST(TextForms, MovesRoundTripAndRejectBadInput) {
  EXPECT_EQ(parse_move("3>5"), (Move{3, 5}));
  EXPECT_EQ(format_move({3, 5}), "3>5");
  std::string error;
  // Commas, single spaces and runs of spaces all separate moves on the way in; format_moves writes
  // one space, so the text comes back in a single form.
  auto list = parse_moves("0>1, 12>3  4>0", &error);
  ASSERT_TRUE(list);
  EXPECT_EQ(format_moves(*list), "0>1 12>3 4>0");
  // An empty list is a valid script of no moves, while an empty text for a single move is refused
  // just below.
  EXPECT_EQ(parse_moves("", &error)->size(), 0u);
  for (const char* bad : {"", "3", "3>", ">5", "3>>5", "a>1", "-1>2", "3>16", "3 >5", "3>5x"})
    EXPECT_FALSE(parse_move(bad)) << bad;
  // One bad entry fails the whole list, and the message quotes that entry, not the full text.
  EXPECT_FALSE(parse_moves("0>1 2-3", &error));
  EXPECT_EQ(error, "bad move \"2-3\" (expected FROM>TO, 0..15)");
}

TEST(TextForms, BoardRoundTripAndRejectBadInput) {
  // These texts must already be in the exact form format_board writes, down to the final newline,
  // because they are compared character by character.
  const char* texts[] = {
      "height 4 none\n0 cap 4: 0 1 1 1\n1 cap 4:\n2 cap 1: 3\n",
      "height 4 hidden\n0 cap 4: ?6 ?3 1\n1 cap 4: 2 2 2 2 done\n",
      "height 4 mystery\n0 cap 4: ?1 ^2 3\n1 cap 5:\n",
      "height 8 none\n0 cap 8: 0 1 2 3 4 5 6 7\n",
  };
  for (const char* t : texts) {
    std::string error;
    auto b = parse_board(t, &error);
    ASSERT_TRUE(b) << error << "\n" << t;
    EXPECT_EQ(format_board(*b), t);
  }
  // Errors in the text itself name a line, counted from 1 with the height line first. Errors in
  // the position it describes name a tube, counted from 0. So "?1" is readable as a ball, but is
  // then refused on a board of kind none.
  struct Bad {
    const char* text;
    const char* error;
  } bads[] = {
      {"", "empty board text"},
      {"height x none\n", "line 1: expected \"height N none|hidden|mystery\""},
      {"height 4 odd\n", "line 1: expected \"height N none|hidden|mystery\""},
      {"height 4 none\n0 cap 4 1 2\n", "line 2: expected \"INDEX cap N: balls\""},
      {"height 4 none\n1 cap 4: 1\n", "line 2: tube index 1, expected 0"},
      {"height 4 none\n0 cap 9: 1\n", "line 2: capacity 9 outside 1..8"},
      {"height 4 none\n0 cap 2: 1 1 1\n", "line 2: more balls than capacity 2"},
      {"height 4 none\n0 cap 4: 1 x\n", "line 2: bad ball \"x\" (colour 0..11)"},
      {"height 4 none\n0 cap 4: 12\n", "line 2: bad ball \"12\" (colour 0..11)"},
      {"height 4 none\n0 cap 4: ^1\n", "line 2: '^' marks a ball only on mystery boards"},
      {"height 4 none\n0 cap 4: ?1\n", "tube 0 has a covered ball on a board without covered balls"},
      {"height 4 hidden\n0 cap 4: 1 ?1\n", "tube 0 has a covered top ball on a hidden-ball board"},
      {"height 4 none\n0 cap 4: 1 1 1 done\n",
       "tube 0 is marked finished but does not hold 4 shown balls of one colour"},
      {"height 4 none\n0 cap 3: 1 1 1 done\n",
       "tube 0 is marked finished but does not hold 4 shown balls of one colour (or is too short)"},
  };
  for (const Bad& b : bads) {
    std::string error;
    EXPECT_FALSE(parse_board(b.text, &error)) << b.text;
    EXPECT_EQ(error, b.error) << b.text;
  }
}

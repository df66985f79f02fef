// The level as one value (core/puzzle/game.h): taps, put-backs, undo, the extra tube, the step
// limit and the win, written as board texts and action scripts.

#include <gtest/gtest.h>

#include "core/puzzle/game.h"

using namespace prismora::puzzle;

namespace {

// Plays whole levels from short scripts and compares what each action reports and the state left
// at the end. G builds a Game from a board text, a record kind and a step limit, and Play runs a
// script on it and returns one line per outcome. Play changes the Game it is given, so a test can
// call it again to carry on from the same position. The table covers the rules of play, and the
// tests after it cover the stuck check, building from a record and the action texts.
Game G(const std::string& text, RecordKind kind = RecordKind::Level, int step_limit = -1) {
  std::string error;
  auto b = parse_board(text, &error);
  EXPECT_TRUE(b.has_value()) << error << "\n" << text;
  return Game(b ? *b : Board{}, kind, step_limit);
}

// Plays `actions` and returns the outcomes, one per line.
std::string Play(Game& g, const std::string& actions) {
  std::string error;
  auto list = parse_actions(actions, &error);
  // A script that does not parse fails the test here and is then played as an empty list, so the
  // Game stays as it was and the returned text is empty.
  EXPECT_TRUE(list.has_value()) << error;
  // Every outcome line ends in a newline, the last one too, so the expected texts must end in one
  // as well.
  std::string out;
  for (const Action& a : list.value_or(std::vector<Action>{})) out += format_outcome(g.apply(a)) + "\n";
  return out;
}

// The first tap on a tube lifts its top ball and a second tap on the same tube puts it back. The
// put-back counts as a step and the lift does not, so four taps on tube 0 give two steps.
struct Case {
  const char* name;
  const char* board;
  RecordKind kind;
  // -1 means no limit. The "left" number in the final state still counts down from it, so one step
  // gives -2 and two give -3, and a negative number is not a loss. With a limit of 2, the second
  // put-back brings it to 0, and that outcome reads "lost", while a winning move that brings it to
  // 0 reads "won".
  int step_limit;
  const char* actions;
  const char* outcomes;
  const char* after;  // format_game after the actions
};

// Colours: 0 red, 1 blue, 2 green, 3 yellow.
const Case kCases[] = {
    {"a lift is no step; putting the ball back is one",
     "height 4 none\n0 cap 4: 0 1\n1 cap 4: 2\n2 cap 4:\n", RecordKind::Level, -1, "tap 0, tap 0, tap 0, tap 0",
     "selected 0\nput back 0\nselected 0\nput back 0\n",
     "height 4 none\n0 cap 4: 0 1\n1 cap 4: 2\n2 cap 4:\nselected - steps 2 left -3 extra 0 history\n"},
    {"a tap on an empty tube with nothing lifted does nothing",
     "height 4 none\n0 cap 4: 0 1\n1 cap 4:\n", RecordKind::Level, -1, "tap 1, tap 9",
     "ignored\nignored\n", "height 4 none\n0 cap 4: 0 1\n1 cap 4:\nselected - steps 0 left -1 extra 0 history\n"},
    {"a tube the ball cannot go to takes the selection, no step",
     "height 4 none\n0 cap 4: 0 1\n1 cap 4: 2\n2 cap 4:\n", RecordKind::Level, -1, "tap 0, tap 1",
     "selected 0\nselection 0 -> 1\n",
     "height 4 none\n0 cap 4: 0 1\n1 cap 4: 2\n2 cap 4:\nselected 1 steps 0 left -1 extra 0 history\n"},
    {"a move is a step and goes into the history",
     "height 4 none\n0 cap 4: 0 1 1\n1 cap 4: 2\n2 cap 4:\n", RecordKind::Level, -1, "tap 0, tap 2",
     "selected 0\nmoved 0>2 x2\n",
     "height 4 none\n0 cap 4: 0\n1 cap 4: 2\n2 cap 4: 1 1\nselected - steps 1 left -2 extra 0 history 0>2\n"},
    {"the move that finishes the last tube wins",
     "height 4 none\n0 cap 4: 1\n1 cap 4: 1 1 1\n", RecordKind::Level, -1, "tap 0, tap 1",
     "selected 0\nmoved 0>1 x1 finished 1 won\n",
     "height 4 none\n0 cap 4:\n1 cap 4: 1 1 1 1 done\nselected - steps 1 left -2 extra 0 history 0>1\n"},
    {"undo takes the last move back without a step; then there is nothing to undo",
     "height 4 none\n0 cap 4: 0 1 1\n1 cap 4: 2\n2 cap 4:\n", RecordKind::Level, -1, "tap 0, tap 2, undo, undo",
     "selected 0\nmoved 0>2 x2\nundone 0>2 x2\nnothing to undo\n",
     "height 4 none\n0 cap 4: 0 1 1\n1 cap 4: 2\n2 cap 4:\nselected - steps 1 left -2 extra 0 history\n"},
    {"undo puts a ball lifted elsewhere back first",
     "height 4 none\n0 cap 4: 0 1\n1 cap 4: 2\n2 cap 4:\n", RecordKind::Level, -1, "tap 0, tap 2, tap 1, undo",
     "selected 0\nmoved 0>2 x1\nselected 1\nundone 0>2 x1 put back 1\n",
     "height 4 none\n0 cap 4: 0 1\n1 cap 4: 2\n2 cap 4:\nselected - steps 1 left -2 extra 0 history\n"},
    {"an undo that makes its source whole again can win",
     "height 4 none\n0 cap 4: 1 1 1 1 done\n1 cap 2:\n", RecordKind::Level, -1, "tap 0, tap 1, undo",
     "selected 0\nmoved 0>1 x2\nundone 0>1 x2 finished 0 won\n",
     "height 4 none\n0 cap 4: 1 1 1 1 done\n1 cap 2:\nselected - steps 1 left -2 extra 0 history\n"},
    {"the extra tube grows 1, 2, 3, 4 on a height-4 level, then is complete",
     "height 4 none\n0 cap 4: 0 1\n1 cap 4: 1 0\n", RecordKind::Level, -1, "add, add, add, add, add",
     "tube added 2 cap 1\ntube grown 2 cap 2\ntube grown 2 cap 3\ntube grown 2 cap 4\ntube complete\n",
     "height 4 none\n0 cap 4: 0 1\n1 cap 4: 1 0\n2 cap 4:\nselected - steps 0 left -1 extra 4 history\n"},
    {"a daily level of capacity 5 gets a whole tube at once",
     "height 5 none\n0 cap 5: 0 1\n1 cap 5:\n", RecordKind::Daily, -1, "add, add",
     "tube added 2 cap 5\ntube complete\n",
     "height 5 none\n0 cap 5: 0 1\n1 cap 5:\n2 cap 5:\nselected - steps 0 left -1 extra 5 history\n"},
    {"special level: put-backs and selection moves consult the limit; none left is the loss",
     "height 5 none\n0 cap 5: 0 1\n1 cap 5: 2\n2 cap 5:\n", RecordKind::Level, 2,
     "tap 0, tap 1, tap 1, tap 0, tap 0",
     "selected 0\nselection 0 -> 1 check\nput back 1 check\nselected 0\nput back 0 check lost\n",
     "height 5 none\n0 cap 5: 0 1\n1 cap 5: 2\n2 cap 5:\nselected - steps 2 left 0 extra 0 history\n"},
    {"special level: the win on the last allowed step is no loss",
     "height 5 none\n0 cap 5: 1\n1 cap 5: 1 1 1 1\n", RecordKind::Level, 1, "tap 0, tap 1",
     "selected 0\nmoved 0>1 x1 finished 1 won\n",
     "height 5 none\n0 cap 5:\n1 cap 5: 1 1 1 1 1 done\nselected - steps 1 left 0 extra 0 history 0>1\n"},
    {"special level: one use of the extra tube adds a tube of the level's capacity",
     "height 6 none\n0 cap 6: 0 1\n1 cap 6: 1 0\n", RecordKind::Level, 9, "add, add",
     "tube added 2 cap 6\ntube complete\n",
     "height 6 none\n0 cap 6: 0 1\n1 cap 6: 1 0\n2 cap 6:\nselected - steps 0 left 9 extra 6 history\n"},
    {"hidden balls: the move reveals the ball beneath",
     "height 4 hidden\n0 cap 4: ?0 ?1 1\n1 cap 4:\n", RecordKind::Level, -1, "tap 0, tap 1",
     "selected 0\nmoved 0>1 x1\n",
     "height 4 hidden\n0 cap 4: ?0 1\n1 cap 4: 1\nselected - steps 1 left -2 extra 0 history 0>1\n"},
    {"mystery balls: one moves at a time; a never-moved shown top is covered again when put back",
     "height 4 mystery\n0 cap 4: ?0 ?1 ?1\n1 cap 4: ?2 ^3\n2 cap 4:\n", RecordKind::Daily, -1,
     "tap 0, tap 2, tap 1, tap 1",
     "selected 0\nmoved 0>2 x1\nselected 1\nput back 1\n",
     "height 4 mystery\n0 cap 4: ?0 ?1\n1 cap 4: ?2 ?3\n2 cap 4: 1\nselected - steps 2 left -3 extra 0 history 0>2\n"},
};

TEST(Game, ActionsFollowTheRules) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // A fresh Game for each case, so steps, selection and history never carry over from one to the
    // next.
    Game g = G(c.board, c.kind, c.step_limit);
    // Has to run before the state is compared, since playing the script is what produces that
    // state. Checking the outcomes too catches a wrong step that a later one makes up for.
    EXPECT_EQ(Play(g, c.actions), c.outcomes);
    EXPECT_EQ(format_game(g), c.after);
  }
}

TEST(Game, StuckAndTheExtraTubeTip) {
  // Every tube in use and no top run fits whole on its colour: stuck, and the extra tube helps
  // until it is complete.
  Game g = G("height 4 none\n0 cap 2: 0 1\n1 cap 2: 1 0\n");
  // Both tubes are full, with blue on top of one and red on the other, so no ball can go anywhere.
  EXPECT_TRUE(g.stuck());
  EXPECT_TRUE(g.extra_tube_helps());
  Play(g, "add");
  EXPECT_FALSE(g.stuck());  // an empty tube
  EXPECT_TRUE(g.extra_tube_helps());
  // The first add gave a tube of capacity 1; these three take it to 2, 3 and 4. At the level's
  // height of 4 it is complete, so there is no more help to offer.
  Play(g, "add, add, add");
  EXPECT_TRUE(g.extra_tube_complete());
  EXPECT_FALSE(g.extra_tube_helps());
  // A run that fits only in part does not count.
  EXPECT_TRUE(G("height 4 none\n0 cap 3: 0 1 1\n1 cap 2: 0 1\n").stuck());
  // The two blues on tube 0 meet a blue top with room 4 - 2 = 2, so the whole run fits and the
  // level is not stuck.
  EXPECT_FALSE(G("height 4 none\n0 cap 3: 0 1 1\n1 cap 4: 0 1\n").stuck());
}

TEST(Game, BuiltFromTheRecord) {
  std::string error;
  auto special = parse_record_text(
      R"({"Id": 10, "BottleCount": 3, "BottleHeight": 5, "StepLimit": 12, "Rows": [[0,1],[0,1],[1,0],[1,0],[0,1]]})",
      std::nullopt, &error);
  // ASSERT, because the record is dereferenced on the next line.
  ASSERT_TRUE(special) << error;
  Game g(*special);
  EXPECT_TRUE(g.special());
  EXPECT_TRUE(g.step_badges());
  // No step has been taken yet, so both counts equal the record's StepLimit.
  EXPECT_EQ(g.moves_left(), 12);
  EXPECT_EQ(g.limited_moves_left(), 12);
  EXPECT_EQ(g.level_capacity(), 5);
  // This record gives neither a BottleHeight nor a StepLimit. Its five rows are still enough to
  // make the level special, and limited_moves_left answers -1 where there is no limit.
  auto daily = parse_record_text(R"({"Id": 2, "Rows": [[0,1],[1,0],[0,1],[1,0],[0,1]]})", std::nullopt, &error);
  ASSERT_TRUE(daily) << error;
  Game d(*daily);
  EXPECT_TRUE(d.daily());
  EXPECT_TRUE(d.special());        // height 5
  EXPECT_FALSE(d.step_badges());   // no step-counter balls on a daily level
  EXPECT_EQ(d.limited_moves_left(), -1);
  // A rebuilt board of the same attempt keeps the counters.
  Play(g, "tap 0, tap 0");
  // Built from the same record, this Game has its own fresh counters until keep_counters takes
  // over those of g. The lift and put-back cost g one step, hence 12 - 1 = 11 moves left.
  Game again(*special);
  again.keep_counters(g);
  EXPECT_EQ(again.steps(), 1);
  EXPECT_EQ(again.moves_left(), 11);
  // The put-back had already left g with nothing lifted, so no selection is expected here either.
  EXPECT_EQ(again.selected(), -1);
}

TEST(Game, ActionTextForms) {
  EXPECT_EQ(parse_action("tap 3"), Action::tap(3));
  // Spaces around an action are ignored, but "tap  3" with two spaces inside is refused below.
  EXPECT_EQ(parse_action(" undo "), Action::undo());
  EXPECT_EQ(parse_action("add"), Action::add_tube());
  // 16 is one past the highest tube index the text form allows. An index within 0..15 that the
  // board does not have still parses, and the Game then ignores it, as the table shows with "tap
  // 9" on two tubes.
  for (const char* bad : {"", "tap", "tap -1", "tap 16", "tap 3x", "tap  3", "Undo", "add 1"})
    EXPECT_FALSE(parse_action(bad)) << bad;
  for (const Action& a : {Action::tap(15), Action::undo(), Action::add_tube()})
    EXPECT_EQ(parse_action(format_action(a)), a);
  std::string error;
  // One bad action rejects the whole script, so the valid tap before it is not returned either.
  EXPECT_FALSE(parse_actions("tap 0, jump, undo", &error));
  // The quoted action keeps the space that followed the comma.
  EXPECT_EQ(error, "bad action \" jump\"");
  // An empty script is a valid list of no actions, although an empty single action is refused.
  EXPECT_EQ(parse_actions("", &error)->size(), 0u);
}

}  // namespace

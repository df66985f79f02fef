// Taps on tubes: selection, moves (whole and partial runs), hidden and mystery balls, steps,
// undo and its refusals; and random play checked ball for ball against the pure puzzle model.
#include <random>

#include "board_fixture.h"
#include "core/puzzle/board.h"
#include "core/undo_add_panel.h"

namespace prismora::testing {
namespace {

class MovesTest : public BoardTest {};

TEST_F(MovesTest, MovesCarryTheTopRunUpToTheTargetsRoom) {
  struct Case {
    const char* what;
    std::vector<int> target;
    std::string sourceAfter, targetAfter;
  };
  // S holds red, blue, blue (0, 1, 1); T is a capacity-4 tube.
  for (const Case& c : {Case{"room 2: both blues", {3, 1}, "0", "3111"},
                        Case{"room 1: one blue", {3, 3, 1}, "01", "3311"},
                        Case{"empty target: both blues", {}, "0", "11"}}) {
    SCOPED_TRACE(c.what);
    std::vector<std::vector<int>> tubes = {{0, 1, 1}};
    if (!c.target.empty()) tubes.push_back(c.target);
    Play(Level(30, tubes, 4, 0, -1, c.target.empty() ? 1 : 0));
    const int s = 0, t = 1;
    MoveAndSettle(s, t);
    EXPECT_EQ(Contents(s), c.sourceAfter);
    EXPECT_EQ(Contents(t), c.targetAfter);
    EXPECT_EQ(gm().game.steps(), 1);
    EXPECT_EQ(gm().game.history().size(), 1u);
    EXPECT_EQ(panel()->StepCount->text(), "1");
  }
}

TEST_F(MovesTest, FullOrMismatchingTargetTakesTheSelectionWithoutAStep) {
  Play(Level(31, {{2, 2, 2, 1}, {0, 1}, {0, 3}}));
  Tap(1);
  app_->Advance(0.2f);
  Tap(0);  // full, same top colour
  app_->Advance(0.3f);
  EXPECT_EQ(panel()->Bottle(gm().game.selected()), tube(0));
  EXPECT_EQ(gm().game.steps(), 0);
  Tap(2);  // top 3 against 1
  app_->Advance(0.3f);
  EXPECT_EQ(panel()->Bottle(gm().game.selected()), tube(2));
  EXPECT_EQ(Contents(0), "2221");
  EXPECT_EQ(Contents(2), "03");
  // The put-back balls are back in their slots once their landing squash has settled.
  app_->Advance(0.2f);
  EXPECT_NEAR(tube(0)->balls[3]->LocalPosition().y, 0, 0.01);
  EXPECT_EQ(gm().game.steps(), 0);
}

TEST_F(MovesTest, PutBackCountsAStep) {
  Play(Level(32, {{0, 1}, {1, 0}}));
  for (int i = 0; i < 4; ++i) {
    Tap(0);
    app_->Advance(0.3f);
  }
  EXPECT_EQ(gm().game.steps(), 2);
  EXPECT_EQ(gm().game.moves_left(), -3);
  EXPECT_EQ(panel()->Bottle(gm().game.selected()), nullptr);
  EXPECT_EQ(Contents(0), "01");
  EXPECT_EQ(panel()->StepCount->text(), "2");
}

TEST_F(MovesTest, ContentsChangeAtTheTapAndLandingTubesIgnoreTaps) {
  Play(Level(33, {{0, 1, 1}, {1}}));
  Tap(0);
  app_->Advance(0.2f);
  Tap(1);
  // Logical state at once, while the balls are still flying.
  EXPECT_EQ(Contents(0), "0");
  EXPECT_EQ(Contents(1), "111");
  EXPECT_TRUE(tube(1)->AnyBallIsMoving());
  Tap(1);  // nothing selected, tube 1 is animating: ignored
  EXPECT_EQ(panel()->Bottle(gm().game.selected()), nullptr);
  app_->Advance(0.6f);
  EXPECT_FALSE(tube(1)->AnyBallIsMoving());
  // Landed balls sit on their slots.
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(tube(1)->balls[i]->parent(), tube(1)->positions[i]);
    EXPECT_NEAR(tube(1)->balls[i]->LocalPosition().x, 0, 0.01);
  }
  Tap(1);
  EXPECT_EQ(panel()->Bottle(gm().game.selected()), tube(1));
}

TEST_F(MovesTest, HiddenBallIsRevealedWhenItBecomesTheTop) {
  // LevelType 1: every ball but the top one starts covered.
  Play(Level(34, {{0, 1, 1}, {2, 2}}, 4, 1, -1, 1));
  EXPECT_EQ(Contents(0), "??1");
  EXPECT_EQ(Contents(1), "?2");
  MoveAndSettle(0, 2);  // one blue moves: the covered blue below stops the run and is revealed
  EXPECT_EQ(Contents(0), "?1");
  EXPECT_EQ(Contents(2), "1");
  MoveAndSettle(0, 2);
  EXPECT_EQ(Contents(0), "0");  // revealed in turn
  EXPECT_EQ(Contents(2), "11");
  // Undo keeps revealed balls revealed.
  tube(0);
  gm().OnClickUndo();
  EXPECT_EQ(Contents(0), "01");
}

TEST_F(MovesTest, MysteryBallsMoveOneAtATime) {
  pd().CurrentLevel = 50;
  // Day 123 (odd): height 4, every ball covered; tube 0 holds 1,0,1,0 and tube 1 0,1,0,1.
  gm().StartDailyLevel(true, 123);
  app_->Advance(0.05f);
  EXPECT_EQ(Contents(0), "????");
  Tap(0);
  app_->Advance(0.2f);
  EXPECT_EQ(Contents(0), "???0");  // shown while lifted
  Tap(0);
  app_->Advance(0.3f);
  EXPECT_EQ(Contents(0), "????");  // put back unmoved: covered again
  MoveAndSettle(0, 2);
  EXPECT_EQ(Contents(2), "0");
  EXPECT_EQ(Contents(0), "???");
  MoveAndSettle(1, 3);
  MoveAndSettle(1, 2);  // 0 onto 0: one ball per move
  EXPECT_EQ(Contents(2), "00");
  EXPECT_EQ(Contents(1), "??");
  gm().OnClickUndo();
  EXPECT_EQ(Contents(1), "??0");  // a moved mystery ball stays shown
}

TEST_F(MovesTest, UndoReturnsTheBallsInOrderAndCostsOneUndo) {
  Play(Level(35, {{3, 0, 1, 1}, {2, 1}}));
  pd().UndosLeft = 2;
  MoveAndSettle(0, 1);
  EXPECT_EQ(Contents(1), "2111");
  EXPECT_EQ(Contents(0), "30");
  int step = gm().game.steps();
  gm().OnClickUndo();
  EXPECT_EQ(Contents(0), "3011");
  EXPECT_EQ(Contents(1), "21");
  EXPECT_EQ(gm().game.steps(), step);
  EXPECT_EQ(pd().UndosLeft, 1);
  ASSERT_NE(GameFireBaseReport::Last(FireBaseAnalyticConst::UseUndo), nullptr);
  EXPECT_EQ(GameFireBaseReport::Last(FireBaseAnalyticConst::UseUndo)->params[0], "35");
  // Nothing left to undo: nothing happens, nothing is spent.
  gm().OnClickUndo();
  EXPECT_EQ(pd().UndosLeft, 1);
  EXPECT_FALSE(Open(UndoAddPanel::kType));
}

TEST_F(MovesTest, UndoDuringTheLandingIsIgnored) {
  Play(Level(36, {{0, 1, 1}, {1}}));
  Tap(0);
  app_->Advance(0.2f);
  Tap(1);
  app_->Advance(0.1f);
  gm().OnClickUndo();
  EXPECT_EQ(Contents(1), "111");
  EXPECT_EQ(pd().UndosLeft, 5);
  app_->Advance(0.5f);
  gm().OnClickUndo();
  EXPECT_EQ(Contents(1), "1");
  EXPECT_EQ(pd().UndosLeft, 4);
}

TEST_F(MovesTest, UndoWithoutUndosOpensThePurchaseDialog) {
  Play(Level(37, {{0, 1}, {1}}));
  pd().UndosLeft = 0;
  gm().OnClickUndo();
  EXPECT_TRUE(Open(UndoAddPanel::kType));
}

TEST_F(MovesTest, UndoPutsAnotherSelectedBallBackFirst) {
  Play(Level(38, {{0, 1}, {2, 1}, {3}}));
  MoveAndSettle(0, 1);
  Tap(2);
  app_->Advance(0.2f);
  gm().OnClickUndo();
  EXPECT_EQ(panel()->Bottle(gm().game.selected()), nullptr);
  app_->Advance(0.4f);
  EXPECT_NEAR(tube(2)->balls[0]->LocalPosition().y, 0, 0.01);
  EXPECT_EQ(Contents(0), "01");
}

TEST_F(MovesTest, KeysUndoAndGoBack) {
  Play(Level(39, {{0, 1}, {1}}));
  MoveAndSettle(0, 1);
  app_->KeyPressed(eng::Key::Undo);
  EXPECT_EQ(Contents(0), "01");
  app_->KeyPressed(eng::Key::Escape);
  EXPECT_TRUE(Open(LevelEndPanels::HomePanelNew));
  EXPECT_TRUE(gm().gamePause);
  ASSERT_NE(GameFireBaseReport::Last(FireBaseAnalyticConst::QuitHome), nullptr);
  // The home screen is over the board now: the keys are no longer the board's.
  int undos = pd().UndosLeft;
  app_->KeyPressed(eng::Key::Undo);
  EXPECT_EQ(pd().UndosLeft, undos);
}

// Random taps on the real tubes and the same moves on the puzzle model: contents, covers and
// finished flags agree after every move, including hidden levels.
TEST_F(MovesTest, RandomPlayAgreesWithThePuzzleModel) {
  std::mt19937 rng(7);
  for (int round = 0; round < 4; ++round) {
    SCOPED_TRACE(round);
    const int levelType = round % 2;
    std::vector<std::vector<int>> tubes = {{0, 1, 2, 0}, {1, 2, 0, 1}, {2, 0, 1, 2}};
    Play(Level(40 + round, tubes, 4, levelType, -1, 2));
    std::vector<std::vector<int>> model_tubes = tubes;
    model_tubes.push_back({});
    model_tubes.push_back({});
    auto board = puzzle::Board::make(4, levelType == 1 ? puzzle::CoverKind::Hidden : puzzle::CoverKind::None,
                                     model_tubes, {4, 4, 4, 4, 4}, nullptr);
    ASSERT_TRUE(board);
    for (int moves = 0; moves < 40 && !gm().isWin; ++moves) {
      auto legal = board->legal_moves();
      if (legal.empty()) break;
      puzzle::Move m = legal[rng() % legal.size()];
      MoveAndSettle(m.from, m.to);
      board->move(m);
      for (int t = 0; t < 5; ++t) {
        const puzzle::Tube& mt = board->tube(t);
        std::string expect;
        for (int i = 0; i < mt.count; ++i)
          expect += mt.balls[i].covered ? '?' : static_cast<char>('0' + mt.balls[i].colour);
        ASSERT_EQ(Contents(t), expect) << "tube " << t << " after " << m.from << ">" << m.to;
        ASSERT_EQ(tube(t)->isDone, mt.finished) << "tube " << t;
      }
      ASSERT_EQ(gm().isWin, board->is_won());
    }
    app_->panels().CloseAll();
    app_->Advance(0.05f);
    GameManager::ResetForTests();
  }
}

}  // namespace
}  // namespace prismora::testing

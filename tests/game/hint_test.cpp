// The level screen's hint button and dead-end warning, through the real worker thread: the
// warning on the first move into a dead end and gone on the undo, none on hidden-ball levels,
// the hinted move starting a shortest solution, moves left respected, coin and advert payments
// (nothing charged when no move is found), and a search past its budget answering "unknown".

#include <algorithm>
#include <chrono>
#include <random>
#include <thread>

#include "board_fixture.h"
#include "core/hint_add_panel.h"
#include "core/hint_controller.h"
#include "core/puzzle/solver.h"

namespace prismora::testing {
namespace {

class HintTest : public BoardTest {
 protected:
  void SetUp() override {
    BoardTest::SetUp();
    saved_ = HintController::Budget();
  }
  void TearDown() override {
    HintController::Budget() = saved_;
    BoardTest::TearDown();
  }

  HintController* hint() { return HintController::Current(); }

  // Frames until the worker has answered the board on screen and no hint waits (real time: the
  // search runs on its own thread).
  void Settle() {
    for (int i = 0; i < 2000; ++i) {
      app_->Advance(1.0f / 60);
      if (hint() && !hint()->search().busy() && !hint()->HintPending()) {
        app_->Advance(1.0f / 60);
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ADD_FAILURE() << "the hint search did not answer";
  }

  // Shortest solution length from the board on screen.
  int Fewest() {
    int left = -1;
    auto b = hint()->CurrentBoard(&left);
    EXPECT_TRUE(b);
    auto r = left >= 0 ? puzzle::solve_within(*b, left) : puzzle::solve(*b);
    EXPECT_EQ(r.status, puzzle::SolveStatus::Solved);
    return int(r.moves.size());
  }

  const ReportedEvent* HintEvent() { return GameFireBaseReport::Last(HintController::kHintEvent); }

  // Three colours and one spare tube; moving tube 1's top onto the spare tube leaves no way out.
  std::shared_ptr<LevelData> Tight(int id, int levelType = 0) {
    return Level(id, {{2, 1, 0, 1}, {0, 1, 0, 2}, {2, 0, 2, 1}}, 4, levelType, -1, 1);
  }

  puzzle::HintBudget saved_;
};

TEST_F(HintTest, DeadEndWarningComesWithTheMoveAndGoesWithTheUndo) {
  Play(Tight(30));
  pd().UndosLeft = 5;
  Settle();
  ASSERT_NE(hint(), nullptr);
  EXPECT_TRUE(hint()->WarningEnabled());
  EXPECT_EQ(hint()->Verdict(), puzzle::HintVerdict::Solvable);
  EXPECT_FALSE(hint()->DeadEndShown());
  eng::Node* tip = panel()->Find("Top/DeadEndTip");
  ASSERT_NE(tip, nullptr);
  EXPECT_FALSE(tip->active_in_hierarchy());

  MoveAndSettle(1, 3);
  Settle();
  EXPECT_EQ(hint()->Verdict(), puzzle::HintVerdict::DeadEnd);
  EXPECT_TRUE(hint()->DeadEndShown());
  EXPECT_TRUE(tip->active_in_hierarchy());
  auto* text = panel()->FindAs<eng::Text>("Top/DeadEndTip/Text");
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->text(), "No way out from here - undo, or add a tube");
  // The undo button pulses (its scale leaves 1 while the punch plays).
  app_->Advance(0.1f);
  EXPECT_NE(panel()->UndoBtn->scale.x, 1.0f);

  panel()->UndoBtnClick();
  Settle();
  EXPECT_EQ(hint()->Verdict(), puzzle::HintVerdict::Solvable);
  EXPECT_FALSE(hint()->DeadEndShown());
  EXPECT_FALSE(tip->active_in_hierarchy());
  EXPECT_FLOAT_EQ(panel()->UndoBtn->scale.x, 1.0f);
}

TEST_F(HintTest, HiddenLevelsGetNoWarningButAPaidHintFromTheTrueBoard) {
  Play(Tight(31, 1));
  Settle();
  EXPECT_FALSE(hint()->WarningEnabled());
  MoveAndSettle(0, 3);
  Settle();
  EXPECT_FALSE(hint()->Verdict().has_value());  // nothing searched unasked
  MoveAndSettle(1, 0);
  Settle();
  EXPECT_FALSE(hint()->DeadEndShown());

  pd().Coin = 120;
  const int before = Fewest();
  hint()->HintBtnClick();
  Settle();
  ASSERT_TRUE(hint()->ShownHint().has_value());
  EXPECT_EQ(pd().Coin, 70);
  const puzzle::Move m = *hint()->ShownHint();
  auto b = hint()->CurrentBoard(nullptr);
  ASSERT_GT(b->move(m), 0);
  EXPECT_EQ(int(puzzle::solve(*b).moves.size()), before - 1);
}

TEST_F(HintTest, CoinHintShowsAShortestFirstMoveLitAndArcedUntilTheMove) {
  Play(Tight(32));
  pd().Coin = 50;  // exactly the price
  Settle();
  const int before = Fewest();
  hint()->HintBtnClick();
  Settle();
  ASSERT_TRUE(hint()->ShownHint().has_value());
  const puzzle::Move m = *hint()->ShownHint();
  EXPECT_EQ(pd().Coin, 0);
  EXPECT_EQ(nlohmann::json::parse(store_->GetString("PlayerData"))["Coin"], 0);  // saved at once
  const ReportedEvent* e = HintEvent();
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->params, (std::vector<std::string>{"32", "coin"}));
  // The move is not made for the player; the shown move is the first of a shortest solution.
  EXPECT_EQ(gm().game.steps(), 0);
  auto b = hint()->CurrentBoard(nullptr);
  ASSERT_GT(b->move(m), 0);
  EXPECT_EQ(int(puzzle::solve(*b).moves.size()), before - 1);
  // Source first, then target.
  const float base = panel()->layout.scale;
  app_->Advance(0.1f);
  EXPECT_NE(tube(m.from)->scale.x, base);
  EXPECT_FLOAT_EQ(tube(m.to)->scale.x, base);
  app_->Advance(0.5f);
  EXPECT_NE(tube(m.to)->scale.x, base);
  // Source and target are lit, and an arc ends in an arrow over the target's mouth.
  EXPECT_TRUE(tube(m.from)->Lit());
  EXPECT_TRUE(tube(m.to)->Lit());
  for (int i = 0; i < int(panel()->bottleControllers.size()); ++i) {
    if (i == m.from || i == m.to) continue;
    EXPECT_FALSE(tube(i)->Lit()) << i;
  }
  eng::Node* arrow = hint()->Find("HintArc/Arrow");
  ASSERT_NE(arrow, nullptr);
  EXPECT_TRUE(arrow->active_in_hierarchy());
  EXPECT_NEAR(arrow->WorldPosition().x, tube(m.to)->WorldPosition().x, 1.f);
  EXPECT_GT(arrow->WorldPosition().y, tube(m.to)->WorldRect().y + tube(m.to)->WorldRect().h - 1);
  // After 3 s the pulse ends with the scales back; the light and the arc stay, still, for as long
  // as the player takes.
  app_->Advance(2.6f);
  EXPECT_FLOAT_EQ(tube(m.from)->scale.x, base);
  EXPECT_FLOAT_EQ(tube(m.to)->scale.x, base);
  app_->Advance(20.f);
  ASSERT_TRUE(hint()->ShownHint().has_value());
  EXPECT_TRUE(tube(m.from)->Lit());
  EXPECT_TRUE(tube(m.to)->Lit());
  EXPECT_NE(hint()->Find("HintArc/Arrow"), nullptr);
  EXPECT_EQ(app_->tweens().FrameChangingCount(app_->canvas()), 0) << "a still hint costs no frames";

  // The move puts the hint out.
  MoveAndSettle(m.from, m.to);
  EXPECT_FALSE(hint()->ShownHint().has_value());
  EXPECT_FALSE(tube(m.from)->Lit());
  EXPECT_FALSE(tube(m.to)->Lit());
  EXPECT_EQ(hint()->Find("HintArc"), nullptr);

  // A second hint (with coins) stops as soon as the player moves, too.
  pd().Coin = 100;
  hint()->HintBtnClick();
  Settle();
  ASSERT_TRUE(hint()->ShownHint().has_value());
  const puzzle::Move m2 = *hint()->ShownHint();
  MoveAndSettle(m2.from, m2.to);
  EXPECT_FALSE(hint()->ShownHint().has_value());
  EXPECT_EQ(pd().Coin, 50);
}

TEST_F(HintTest, NoWayOutCostsNothing) {
  Play(Tight(33));
  Settle();
  MoveAndSettle(1, 3);
  Settle();
  pd().Coin = 100;
  hint()->HintBtnClick();
  Settle();
  EXPECT_FALSE(hint()->ShownHint().has_value());
  EXPECT_EQ(pd().Coin, 100);
  EXPECT_EQ(HintEvent(), nullptr);
  auto* tip = panel()->FindAs<eng::Text>("HintTip");
  ASSERT_NE(tip, nullptr);
  EXPECT_TRUE(tip->active_in_hierarchy());
  EXPECT_EQ(tip->text(), HintController::kNoWayText);
}

TEST_F(HintTest, ShortOfCoinsTheAdvertPaysAndAFailedOneGivesNothing) {
  Play(Tight(34));
  pd().Coin = 49;
  Settle();
  hint()->HintBtnClick();
  ASSERT_TRUE(Open(HintAddPanel::kType));
  // A failed or foreign advert: nothing.
  eng::EventBus::Instance().Send(EventId::RewardAd, {false, std::string("hint")});
  eng::EventBus::Instance().Send(EventId::RewardAd, {true, std::string("getTube")});
  Settle();
  EXPECT_FALSE(hint()->ShownHint().has_value());
  EXPECT_TRUE(Open(HintAddPanel::kType));
  // The coin button with too few coins opens the shop and spends nothing.
  app_->panels().Get<HintAddPanel>()->CoinButton->Click();
  EXPECT_TRUE(Open(LevelEndPanels::ShopPanel));
  EXPECT_EQ(pd().Coin, 49);
  // Off the device the advert succeeds at once.
  app_->panels().Get<HintAddPanel>()->ADButton->Click();
  EXPECT_FALSE(Open(HintAddPanel::kType));
  Settle();
  ASSERT_TRUE(hint()->ShownHint().has_value());
  EXPECT_EQ(pd().Coin, 49);
  ASSERT_NE(HintEvent(), nullptr);
  EXPECT_EQ(HintEvent()->params, (std::vector<std::string>{"34", "ad"}));
  EXPECT_EQ(Count("hint"), 2);  // the failed one sent above, then the real one
}

TEST_F(HintTest, SpecialLevelHintKeepsWithinTheMovesLeft) {
  Play(Level(35, {{0, 1, 0, 1, 0}, {1, 0, 1, 0, 1}}, 5, 0, 20, 2));
  Settle();
  const int n = Fewest();
  ASSERT_GT(n, 1);
  pd().Coin = 200;
  gm().game.set_moves_left(n - 1);  // one move too few
  Settle();
  EXPECT_TRUE(hint()->DeadEndShown());
  hint()->HintBtnClick();
  Settle();
  EXPECT_FALSE(hint()->ShownHint().has_value());
  EXPECT_EQ(pd().Coin, 200);
  gm().game.set_moves_left(n);
  Settle();
  EXPECT_FALSE(hint()->DeadEndShown());
  hint()->HintBtnClick();
  Settle();
  ASSERT_TRUE(hint()->ShownHint().has_value());
  EXPECT_EQ(pd().Coin, 150);
}

TEST_F(HintTest, SearchPastItsBudgetIsUnknownFreeAndSilent) {
  HintController::Budget().seconds = 1e-6;
  // Twelve colours, two spare tubes: far more than a few hundred states to search.
  std::vector<int> pool;
  for (int c = 0; c < 12; ++c) pool.insert(pool.end(), 4, c);
  std::shuffle(pool.begin(), pool.end(), std::mt19937(5));
  std::vector<std::vector<int>> tubes(12);
  for (int i = 0; i < 48; ++i) tubes[i % 12].push_back(pool[i]);
  Play(Level(36, tubes, 4, 0, -1, 2));
  Settle();
  EXPECT_EQ(hint()->Verdict(), puzzle::HintVerdict::Unknown);
  EXPECT_FALSE(hint()->DeadEndShown());
  pd().Coin = 100;
  hint()->HintBtnClick();
  Settle();
  EXPECT_FALSE(hint()->ShownHint().has_value());
  EXPECT_EQ(pd().Coin, 100);
  auto* tip = panel()->FindAs<eng::Text>("HintTip");
  EXPECT_EQ(tip->text(), HintController::kNoMoveFoundText);
}

}  // namespace
}  // namespace prismora::testing

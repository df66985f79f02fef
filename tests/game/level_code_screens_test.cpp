// The code screens: the Create screen's editing, live check and share; "Play a code" refusing
// what it cannot play; a code level that pays nothing and ends when another level starts.
#include <chrono>
#include <thread>

#include "after_win_fixture.h"
#include "core/game_panel.h"
#include "meta/create_panel.h"
#include "meta/play_code_panel.h"
#include "profile/win_panel.h"

namespace prismora::testing {
namespace {

class LevelCodeScreensTest : public AfterWinTest {
 protected:
  // Frames until `done` holds (the worker runs in real time); false after 10 s.
  template <class F>
  bool FramesUntil(F done) {
    for (int i = 0; i < 1000; ++i) {
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      app_->Advance(1.f / 60);
    }
    return done();
  }
  CreatePanel* OpenCreate() {
    auto* p = Panels().Open<CreatePanel>(nullptr, eng::PanelLayer::Base);
    EXPECT_NE(p, nullptr);
    return p;
  }
  // Places balls of the colours listed for each tube, bottom first.
  static void Place(CreatePanel* p, const std::vector<std::vector<int>>& tubes) {
    for (size_t t = 0; t < tubes.size(); ++t)
      for (int c : tubes[t]) {
        p->SelectColour(c);
        EXPECT_TRUE(p->TapTube(static_cast<int>(t))) << "tube " << t << " colour " << c;
      }
  }
  std::string Text(const std::string& path) {
    auto* t = Widget<eng::Text>(path);
    return t ? t->text() : "<no " + path + ">";
  }
};

TEST_F(LevelCodeScreensTest, CreateChecksTheLevelLiveAndSharesOnlyASolvableOne) {
  CreatePanel* p = OpenCreate();
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->StatusText(), "Place 16 more balls");
  p->SetColours(2);
  p->SetTubes(4);
  Place(p, {{0, 1, 0, 1}, {1, 0, 1}});
  EXPECT_EQ(p->check(), CreatePanel::Check::Incomplete);
  EXPECT_EQ(Text("CreatePanel/Bottom/Status"), "Place 1 more ball");
  // Colour 1 has all its balls: a tap with it refused; so is a tap on a full tube.
  p->SelectColour(1);
  EXPECT_FALSE(p->TapTube(2));
  p->SelectColour(0);
  EXPECT_FALSE(p->TapTube(0));
  p->Share();  // not proven: nothing shared
  EXPECT_EQ(p->shared_code(), "");
  EXPECT_TRUE(p->TapTube(1));
  EXPECT_EQ(p->check(), CreatePanel::Check::Searching);
  EXPECT_EQ(p->StatusText(), CreatePanel::kSearchingText);
  ASSERT_TRUE(FramesUntil([&] { return p->check() != CreatePanel::Check::Searching; }));
  EXPECT_EQ(p->StatusText(), "Solvable in 7 moves");
  EXPECT_TRUE(Widget<eng::Button>("CreatePanel/Bottom/Buttons/ShareBtn")->interactable);
  p->Share();
  EXPECT_EQ(p->shared_code(), "14HR-PA00-3");
  EXPECT_EQ(Text("CreatePanel/Bottom/Code"), "14HR-PA00-3");
  // No window here: the code is shown and the player told to write it down.
  EXPECT_EQ(Text("CreatePanel/Bottom/Copied"), CreatePanel::kNotCopiedText);

  // Taller tubes need more balls; undo gives the proven level back (and its verdict again).
  p->SetHeight(5);
  EXPECT_EQ(p->StatusText(), "Place 2 more balls");
  EXPECT_EQ(p->shared_code(), "");
  p->Undo();
  ASSERT_TRUE(FramesUntil([&] { return p->check() != CreatePanel::Check::Searching; }));
  EXPECT_EQ(p->check(), CreatePanel::Check::Solvable);
  // Two tubes only, both full and mixed: proven unsolvable, nothing to share.
  p->SetTubes(2);
  ASSERT_TRUE(FramesUntil([&] { return p->check() != CreatePanel::Check::Searching; }));
  EXPECT_EQ(p->StatusText(), "Not solvable");
  EXPECT_FALSE(Widget<eng::Button>("CreatePanel/Bottom/Buttons/ShareBtn")->interactable);
  // Fewer colours drop the balls of the colours gone.
  p->SetTubes(4);
  p->SetColours(3);
  p->Clear();
  EXPECT_EQ(p->level().ball_count(), 0);
  Place(p, {{0, 0, 0, 0}, {1, 1, 1, 1}, {2, 2, 2, 2}});
  ASSERT_TRUE(FramesUntil([&] { return p->check() != CreatePanel::Check::Searching; }));
  // Tubes that start full of one colour finish only when they receive: still a level to play.
  EXPECT_EQ(p->check(), CreatePanel::Check::Solvable);
  p->SetColours(2);
  EXPECT_EQ(p->level().ball_count(), 8);
}

TEST_F(LevelCodeScreensTest, RandomDealIsProvenSolvable) {
  CreatePanel* p = OpenCreate();
  ASSERT_NE(p, nullptr);
  p->Deal(12345);
  EXPECT_EQ(puzzle::check_code_level(p->level()), "");
  ASSERT_TRUE(FramesUntil([&] { return p->check() != CreatePanel::Check::Searching; }));
  EXPECT_EQ(p->check(), CreatePanel::Check::Solvable) << p->StatusText();
  // The board shows the deal: tube 0's balls, in the ball set's colours.
  EXPECT_NE(Node("CreatePanel/Board/0/3"), nullptr);
  EXPECT_EQ(Node("CreatePanel/Board/5/0"), nullptr);
}

TEST_F(LevelCodeScreensTest, PlayACodeRefusesWhatItCannotPlayAndPlaysTheRest) {
  Record().CurrentLevel = 8;
  auto* p = Panels().Open<PlayCodePanel>(nullptr, eng::PanelLayer::Popup);
  ASSERT_NE(p, nullptr);
  const struct {
    const char* code;
    const char* says;
  } refused[] = {
      {"", "Type or paste a level code"},
      {"14HR-PA00-4", "That code has a typo"},
      {"2000-0", "That code has a typo"},
      {"149R-PA2", PlayCodePanel::kUnsolvableText},
  };
  for (const auto& r : refused) {
    SCOPED_TRACE(r.code);
    p->CodeInput->SetText(r.code);
    p->PlayBtnClick();
    ASSERT_TRUE(FramesUntil([&] { return !p->Checking(); }));
    EXPECT_NE(p->Message->text().find(r.says), std::string::npos) << p->Message->text();
    EXPECT_FALSE(Panels().IsOpen(GamePanel::kType));
  }
  p->CodeInput->SetText("14hr pa00 3");
  p->PlayBtnClick();
  EXPECT_EQ(p->Message->text(), PlayCodePanel::kCheckingText);
  ASSERT_TRUE(FramesUntil([&] { return Panels().IsOpen(GamePanel::kType); }));
  EXPECT_FALSE(Panels().IsOpen(PlayCodePanel::kType));
  GameManager& gm = GameManager::Instance();
  ASSERT_TRUE(gm.IsCodeLevel());
  EXPECT_EQ(gm.CodeLevelCode(), "14HR-PA00-3");
  EXPECT_EQ(gm.CodeLevelMinMoves(), 7);
  EXPECT_EQ(gm.game.board().tube_count(), 4);
  EXPECT_EQ(Text("GamePanel/Top/LevelBg/LevelText"), GamePanel::kCodeLevelPlate);

  // Won in 9 moves: the win panel compares, and pays and records nothing.
  const int coins = Record().Coin;
  const auto steps = Record().Steps;
  gm.game.set_steps(9);
  gm.GameWin();
  app_->Advance(1.0f);
  ASSERT_TRUE(Panels().IsOpen(WinPanel::kType));
  EXPECT_EQ(Text("WinPanel/Content/BestLine/BestText"), "9 moves - best possible 7");
  EXPECT_FALSE(Shown("WinPanel/Content/Bottom/Reward"));
  EXPECT_EQ(Record().CurrentLevel, 8);
  EXPECT_EQ(Record().Coin, coins);
  EXPECT_EQ(Record().Steps, steps);
  Tap("WinPanel/Content/Bottom/Continue");
  app_->Advance(0.5f);
  EXPECT_TRUE(Panels().IsOpen("HomePanelNew"));

  // The next numbered level ends the code level.
  gm.StartLevel(false, 0, -1);
  EXPECT_FALSE(gm.IsCodeLevel());
  ASSERT_TRUE(gm.mCurrentLevelData);
  EXPECT_EQ(gm.mCurrentLevelData->Id, 8);
}

}  // namespace
}  // namespace prismora::testing

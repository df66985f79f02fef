// The end of a level: the win the moment the last tube completes (and what it records), the
// dialogs 0.7 s later, replays, daily levels, the step-limit loss and the no-move check.
#include <cstdlib>

#include "profile/sp_level_panels.h"
#include "board_fixture.h"
#include "core/lose_panel.h"
#include "core/puzzle/solver.h"
#include "profile/endless_levels.h"

namespace prismora::testing {
namespace {

class LevelEndTest : public BoardTest {
 protected:
  // Numbered levels 1..n, so that CurrentLevel n is in the table.
  void PadLevels(int n) {
    auto& levels = LoadTable::Instance().levels;
    for (int id = 1; id <= n; ++id)
      if (!levels.count(id)) levels[id] = Level(id, {{0, 0, 0}, {0}});
  }
};

TEST_F(LevelEndTest, WinAtTheLastTubeRecordsItAndOpensTheDialogLater) {
  Play(Level(7, {{0, 0, 0, 1}, {1, 1, 1}, {0}}), 7);
  MoveAndSettle(0, 1);
  EXPECT_TRUE(tube(1)->isDone);
  EXPECT_FALSE(gm().isWin);
  Tap(2);
  app_->Advance(0.2f);
  Tap(0);
  // Won at the tap, before the balls land.
  EXPECT_TRUE(gm().isWin);
  EXPECT_TRUE(gm().gamePause);
  EXPECT_EQ(pd().CurrentLevel, 8);
  EXPECT_EQ(*pd().Steps.get(7), 2);
  const ReportedEvent* done = GameFireBaseReport::Last(FireBaseAnalyticConst::LevelComplete);
  ASSERT_NE(done, nullptr);
  EXPECT_EQ(done->paramNames, (std::vector<std::string>{"level", "restart", "addtube", "duration", "step"}));
  EXPECT_EQ(done->params[0], "7");
  EXPECT_EQ(done->params[4], "2");
  EXPECT_EQ(done->paramTypes, std::vector<std::string>(5, "1"));
  app_->Advance(0.6f);
  EXPECT_FALSE(Open(LevelEndPanels::WinPanel));
  app_->Advance(0.15f);
  EXPECT_TRUE(Open(LevelEndPanels::WinPanel));
  EXPECT_EQ(Count("levelWin"), 1);  // CurrentLevel 8: the interstitial is due
}

TEST_F(LevelEndTest, EveryLevelEndIsASavePoint) {
  // What storage holds the moment the level ends, before any dialog or reward claim.
  auto stored = [&] {
    PlayerData p;
    EXPECT_TRUE(PlayerData::FromJsonText(store_->GetString(GameModel::kStoreKey), &p, nullptr));
    return p;
  };
  auto closeDialogs = [&] {
    app_->Advance(0.75f);
    for (const char* t : {LevelEndPanels::WinPanel, LevelEndPanels::DailyWinPanel}) app_->panels().Close(t);
  };
  // A first win: the raised level and the move count (a crash under the win panel keeps them).
  Play(Level(7, {{0, 0, 0}, {0}}), 7);
  MoveAndSettle(1, 0);
  ASSERT_TRUE(gm().isWin);
  EXPECT_EQ(stored().CurrentLevel, 8);
  EXPECT_EQ(*stored().Steps.get(7), 1);
  closeDialogs();

  // A replay's better move count.
  pd().Steps[3] = 9;
  Play(Level(3, {{0, 0, 0}, {0}}), 8);
  ASSERT_TRUE(gm().IsNoRewardLevel);
  MoveAndSettle(1, 0);
  EXPECT_EQ(*stored().Steps.get(3), 1);
  EXPECT_EQ(stored().CurrentLevel, 8);
  closeDialogs();

  // A daily win.
  gm().StartDailyLevel(true, 124);
  app_->Advance(0.05f);
  gm().GameWin();
  EXPECT_EQ(*stored().ChallengeInfo.get(124), 1);
  closeDialogs();

  // A special level lost on its last step: the end is saved too (the undo spent on the way).
  PadLevels(11);
  pd().CurrentLevel = 11;
  gm().StartLevel(true, 10, -1);
  app_->Advance(0.05f);
  pd().UndosLeft = 3;
  for (int i = 0; i < 2; ++i) {
    Tap(2);
    app_->Advance(0.2f);
    Tap(2);
    app_->Advance(0.3f);
  }
  ASSERT_EQ(gm().game.moves_left(), 0);
  EXPECT_EQ(stored().UndosLeft, 3);
}

TEST_F(LevelEndTest, ALevelLeftOutOfTheTableIsSkippedNotShownBlank) {
  auto& levels = LoadTable::Instance().levels;
  levels.clear();
  levels[1] = Level(1, {{0, 0, 0}, {0}});
  levels[3] = Level(3, {{1, 1, 1}, {1}});  // level 2 was left out at load
  pd().CurrentLevel = 2;
  eng::LogCapture log;
  gm().StartLevel(true, 0, -1);
  app_->Advance(0.05f);
  ASSERT_NE(panel(), nullptr);
  EXPECT_EQ(gm().mCurrentLevelData->Id, 3);
  EXPECT_EQ(pd().CurrentLevel, 3);
  EXPECT_FALSE(gm().IsNoRewardLevel);
  EXPECT_TRUE(log.Contains(eng::LogLevel::Warning, "level 2 cannot be played; level 3 instead"));
  // Past the last id (not the count of records, 2) the levels are made: level 4 is level 4.
  EndlessLevels::ResetForTests();
  pd().CurrentLevel = 4;
  gm().StartLevel(true, 0, -1);
  EXPECT_EQ(gm().mCurrentLevelData->Id, 4);
  EXPECT_FALSE(gm().IsNoRewardLevel);
  EndlessLevels::ResetForTests();
}

TEST_F(LevelEndTest, PastTheTableLevelsAreMadeAndWonLikeAnyOther) {
  auto& levels = LoadTable::Instance().levels;
  levels.clear();
  PadLevels(5);  // the table ends at level 5
  EndlessLevels::ResetForTests();
  pd().CurrentLevel = 6;
  pd().WinCoinSlider = 2;
  gm().StartLevel(true, 0, -1);
  app_->Advance(0.05f);
  std::shared_ptr<LevelData> rec = gm().CurrentLevelData();
  ASSERT_TRUE(rec);
  EXPECT_EQ(rec->Id, 6);
  const EndlessMade again = MakeEndlessLevel(6, LoadTable::Instance().levelAb);
  ASSERT_TRUE(again.level);
  EXPECT_EQ(rec->Rows, again.level->Rows);  // the level its number makes
  EXPECT_FALSE(gm().IsNoRewardLevel);
  // Level 7 is made while 6 is played.
  EXPECT_TRUE(EndlessLevels::Instance().Wait(7, LoadTable::Instance().levelAb));

  // Won with the solver's moves: progress, the best count, the chest step, as in the table.
  std::string err;
  auto playable = PlayableRecord(*rec, &err);
  ASSERT_TRUE(playable) << err;
  const puzzle::SolveResult r = puzzle::solve(playable->board, {});
  ASSERT_EQ(r.status, puzzle::SolveStatus::Solved);
  for (const puzzle::Move& m : r.moves) MoveAndSettle(m.from, m.to);
  EXPECT_TRUE(gm().isWin);
  EXPECT_EQ(pd().CurrentLevel, 7);
  ASSERT_TRUE(pd().Steps.get(6));
  EXPECT_EQ(*pd().Steps.get(6), static_cast<int>(r.moves.size()));
  EXPECT_EQ(pd().WinCoinSlider, 3);
  // The record keeps the level past the table through a range check.
  GameModel::Instance().FitRanges();
  EXPECT_EQ(pd().CurrentLevel, 7);
  EXPECT_TRUE(pd().Steps.get(6));

  // The next start takes the level made ahead.
  gm().StartLevel(true, 0, -1);
  app_->Advance(0.05f);
  ASSERT_TRUE(gm().CurrentLevelData());
  EXPECT_EQ(gm().CurrentLevelData()->Id, 7);
  EndlessLevels::ResetForTests();
}

TEST_F(LevelEndTest, InterstitialFromLevelFiveAndTheBannerAfterLevelOne) {
  struct Case {
    int level;
    int interstitials;
    bool banner;
  };
  for (const Case& c : {Case{4, 0, false}, Case{5, 1, false}, Case{1, 0, true}}) {
    SCOPED_TRACE(c.level);
    adverts_.clear();
    eng::LogCapture log;
    Play(Level(c.level, {{0, 0, 0}, {0}}), c.level);
    MoveAndSettle(1, 0);
    ASSERT_TRUE(gm().isWin);
    EXPECT_EQ(Count("levelWin"), c.interstitials);
    EXPECT_EQ(log.Contains(eng::LogLevel::Info, "DoBannerAd ,showOrHide = True"), c.banner);
    EXPECT_TRUE(Open(LevelEndPanels::WinPanel));
    app_->panels().Close(LevelEndPanels::WinPanel);
  }
}

TEST_F(LevelEndTest, ReplayKeepsTheBestStepsAndNoProgress) {
  auto rec = Level(3, {{0, 0, 0}, {0}});
  pd().Steps[3] = 2;
  for (int putBacks : {0, 3}) {
    SCOPED_TRACE(putBacks);
    Play(rec, 9);
    gm().StartLevel(true, 0, 3);  // replay of an earlier level
    app_->Advance(0.05f);
    ASSERT_TRUE(gm().IsNoRewardLevel);
    for (int i = 0; i < putBacks; ++i) {
      Tap(0);
      app_->Advance(0.2f);
      Tap(0);
      app_->Advance(0.3f);
    }
    GameFireBaseReport::ClearRecent();
    MoveAndSettle(1, 0);
    ASSERT_TRUE(gm().isWin);
    EXPECT_EQ(pd().CurrentLevel, 9);
    EXPECT_EQ(GameFireBaseReport::Count(FireBaseAnalyticConst::LevelComplete), 0);
    EXPECT_TRUE(Open(LevelEndPanels::WinPanel));
    app_->panels().Close(LevelEndPanels::WinPanel);
  }
  EXPECT_EQ(*pd().Steps.get(3), 1);  // lowered by the 1-step win, kept by the 4-step one
}

TEST_F(LevelEndTest, TutorialLevelWinSetsGuideIdAndLevelTenUnlocksTheSpin) {
  pd().GuideId = 0;
  Play(Level(1, {{0, 0, 0}, {0}}), 1);
  app_->Advance(0.4f);
  ASSERT_TRUE(Open(GuideUIPanel::kType));
  gm().BottleChoose(tube(1));
  app_->Advance(0.2f);
  gm().BottleChoose(tube(0));
  EXPECT_EQ(pd().GuideId, 1);
  EXPECT_FALSE(Open(GuideUIPanel::kType));

  app_->panels().CloseAll();
  Play(Level(9, {{0, 0, 0}, {0}}), 9);
  MoveAndSettle(1, 0);
  EXPECT_EQ(pd().CurrentLevel, 10);
  EXPECT_EQ(pd().SpinTimes, 3);
  EXPECT_EQ(pd().BonusTimes, 0);
}

TEST_F(LevelEndTest, PassLevelEventOnlyOnTheFirstDay) {
  for (int daysSince : {0, 1}) {
    SCOPED_TRACE(daysSince);
    GameFireBaseReport::ClearRecent();
    pd().FirstOpenTimeStr = PlayerData::FormatDate(std::time(nullptr) - daysSince * 86400);
    Play(Level(8, {{0, 0, 0}, {0}}), 8);
    MoveAndSettle(1, 0);
    EXPECT_EQ(pd().CurrentLevel, 9);
    EXPECT_EQ(GameFireBaseReport::Count(FireBaseAnalyticConst::PassLevel8), daysSince == 0 ? 1 : 0);
    app_->panels().CloseAll();
  }
}

TEST_F(LevelEndTest, DailyWinMarksTheDayAndOpensTheDailyDialog) {
  pd().CurrentLevel = 50;
  gm().StartDailyLevel(true, 124);  // height 5, no covers, tubes 0 and 1 full of mixed colours
  app_->Advance(0.05f);
  EXPECT_EQ(gm().game.level_height(), 5);
  EXPECT_EQ(Contents(0), "01010");
  EXPECT_EQ(tube(0)->TopPosIndex, 5);
  gm().GameWin();
  EXPECT_EQ(*pd().ChallengeInfo.get(124), 1);
  EXPECT_EQ(pd().CurrentLevel, 50);
  app_->Advance(0.75f);
  EXPECT_TRUE(Open(LevelEndPanels::DailyWinPanel));
  EXPECT_EQ(Count("dailyLevelWin"), 1);
}

TEST_F(LevelEndTest, SpecialLevelLostOnItsLastStep) {
  // Special level 10 of the fixture table: height 5, StepLimit 2.
  PadLevels(11);
  pd().CurrentLevel = 11;
  gm().StartLevel(true, 10, -1);
  app_->Advance(0.05f);
  ASSERT_EQ(gm().game.level_height(), 5);
  // Colour 0 balls are step counters showing the moves left.
  BallController* counter = tube(1)->balls[0];
  EXPECT_TRUE(counter->stepLimit->active_self());
  EXPECT_FALSE(counter->ballColor->active_self());
  EXPECT_EQ(counter->stepCount->text(), "2");
  Tap(2);
  app_->Advance(0.2f);
  Tap(2);  // a put-back is a step
  EXPECT_EQ(counter->stepCount->text(), "1");
  app_->Advance(0.3f);
  Tap(2);
  app_->Advance(0.2f);
  Tap(2);
  EXPECT_EQ(gm().game.moves_left(), 0);
  app_->Advance(0.6f);
  EXPECT_FALSE(Open(LosePanel::kType));
  app_->Advance(0.15f);
  auto* lose = app_->panels().Get<LosePanel>();
  ASSERT_NE(lose, nullptr);
  EXPECT_EQ(lose->SPId, 10);
  // Retry starts the special level afresh.
  lose->PlayBtn->Click();
  EXPECT_EQ(gm().game.moves_left(), 2);
  EXPECT_EQ(gm().game.steps(), 0);
  EXPECT_FALSE(Open(LosePanel::kType));
}

// A step-limited level shows its moves left on a "MOVES LEFT" plate that counts down with every
// step (red for the last three); other levels show the move counter instead. The tip explains
// the limit with the level's own number of moves.
TEST_F(LevelEndTest, SpecialLevelShowsAClearMovesLeftCounterAndTheTipExplainsIt) {
  app_->panels().Register<SPTipPanel>(SPTipPanel::kType);  // the real tip, not the stand-in
  PadLevels(11);
  pd().CurrentLevel = 11;
  pd().OpenSpTip = false;
  gm().StartLevel(true, 10, -1);
  app_->Advance(0.05f);
  GamePanel* p = panel();
  ASSERT_NE(p, nullptr);
  ASSERT_NE(p->MovesLeftBg, nullptr);
  EXPECT_TRUE(p->MovesLeftBg->active_self());
  EXPECT_FALSE(p->StepBg->active_self());
  EXPECT_EQ(p->MovesLeft->text(), "2");
  EXPECT_EQ(dynamic_cast<eng::Text*>(p->MovesLeftBg->Find("Label"))->text(), "MOVES LEFT");
  EXPECT_LT(p->MovesLeft->color.g, 0.5f);  // two left: red
  if (const char* dir = std::getenv("PRISMORA_SHOTS")) {  // for looking at the plate
    for (auto [w, h] : {std::pair{540, 960}, std::pair{1080, 1920}, std::pair{1920, 1080}}) {
      app_->SetWindowSize(w, h);
      app_->Frame(1.f / 60.f);
      app_->Screenshot(std::string(dir) + "/moves_left_" + std::to_string(w) + "x" + std::to_string(h) + ".png");
    }
    app_->SetWindowSize(540, 960);
    app_->Frame(1.f / 60.f);
  }
  Tap(2);
  app_->Advance(0.2f);
  Tap(2);  // a put-back is a step
  app_->Frame(1.f / 60.f);
  EXPECT_EQ(p->MovesLeft->text(), "1");
  // The tip (once, after the start banner) names the limit.
  app_->Advance(3.f);
  auto* tip = app_->panels().Get<SPTipPanel>();
  ASSERT_NE(tip, nullptr);
  auto* body = dynamic_cast<eng::Text*>(tip->FindDeep("Body"));
  ASSERT_NE(body, nullptr);
  EXPECT_EQ(body->text(), SPTipPanel::TipText(2));
  EXPECT_NE(body->text().find("allows 2 moves"), std::string::npos);
  EXPECT_NE(body->text().find("MOVES LEFT"), std::string::npos);
  EXPECT_NE(SPTipPanel::TipText(-1).find("MOVES LEFT"), std::string::npos);

  // A numbered level: the move counter, no plate.
  PadLevels(11);
  Play(Level(3, {{0, 1}, {1, 0}}));
  EXPECT_FALSE(panel()->MovesLeftBg->active_self());
  EXPECT_TRUE(panel()->StepBg->active_self());
}

TEST_F(LevelEndTest, SpecialLevelWonOnTheLastAllowedMove) {
  PadLevels(11);
  pd().CurrentLevel = 11;
  gm().StartLevel(true, 10, -1);
  app_->Advance(0.05f);
  MoveAndSettle(0, 1);  // the top 0 of tube 0 completes tube 1
  EXPECT_TRUE(tube(1)->isDone);
  MoveAndSettle(2, 0);  // StepLimit reaches 0 with this move, which wins
  EXPECT_TRUE(gm().isWin);
  EXPECT_EQ(gm().game.moves_left(), 0);
  app_->Advance(0.3f);
  EXPECT_FALSE(Open(LosePanel::kType));
  EXPECT_TRUE(Open(LevelEndPanels::SPWinPanel));
  EXPECT_EQ(pd().CurrentLevel, 11);  // a special level changes no progress
  EXPECT_EQ(GameFireBaseReport::Count(FireBaseAnalyticConst::SPLevelComplete), 1);
}

TEST_F(LevelEndTest, LoseDialogSkipGoesOnWithTheCurrentLevel) {
  pd().CurrentLevel = 3;
  auto* lose = dynamic_cast<LosePanel*>(
      app_->panels().Open(LosePanel::kType, std::make_shared<LosePanelData>(10), eng::PanelLayer::Popup));
  ASSERT_NE(lose, nullptr);
  lose->SkipBtn->Click();
  const ReportedEvent* skip = GameFireBaseReport::Last(FireBaseAnalyticConst::SPLevelSkip);
  ASSERT_NE(skip, nullptr);
  EXPECT_EQ(skip->params[0], "10");
  EXPECT_EQ(Count("levelSkip"), 1);
  ASSERT_NE(gm().mCurrentLevelData, nullptr);
  EXPECT_EQ(gm().mCurrentLevelData->Id, 3);
}

TEST_F(LevelEndTest, CheckGameOverIgnoresMovesThatOnlyPartlyFit) {
  // Every tube holds balls; S's top run of three reds meets red on T with room 2 only.
  Play(Level(12, {{1, 0, 0, 0}, {2, 3}, {3, 2}}), 12);
  pd().CurrentLevel = 12;
  // Tube 1's top is 3, tube 2's top is 2: no equal tops except none -> stuck.
  EXPECT_TRUE(panel()->CheckGameOver());
  Play(Level(13, {{1, 0, 0, 0}, {2, 0}, {3, 2}}), 13);
  EXPECT_TRUE(panel()->CheckGameOver());  // room 2 < run 3, although a partial move exists
  Play(Level(14, {{1, 0, 0}, {2, 0}, {3, 2}}), 14);
  EXPECT_FALSE(panel()->CheckGameOver());  // room 2 >= run 2
}

// A run that fits is the normal case: its line is an info line, never a warning.
TEST_F(LevelEndTest, AFittingRunIsNoWarning) {
  Play(Level(14, {{1, 0, 0}, {2, 0}, {3, 2}}), 14);
  eng::LogCapture log;
  EXPECT_FALSE(panel()->CheckGameOver());
  EXPECT_TRUE(log.Contains(eng::LogLevel::Info, "removeTubeID"));
  EXPECT_EQ(log.Count(eng::LogLevel::Warning) + log.Count(eng::LogLevel::Error), 0);
}

TEST_F(LevelEndTest, NoMoveMessageFromLevelTenOnly) {
  for (int level : {9, 10}) {
    SCOPED_TRACE(level);
    Play(Level(level, {{1, 0, 0, 0}, {2, 3}, {3, 2}}), level);
    MoveAndSettle(1, 1);  // a put-back runs no check; a receive does
    Tap(2);
    app_->Advance(0.2f);
    Tap(1);  // 2 onto 3: mismatch, selection moves
    app_->Advance(0.3f);
    panel()->IsNoMove();
    EXPECT_EQ(panel()->NoMove->active_self(), level == 10);
    EXPECT_EQ(panel()->noMoveTipPlaying, level == 10);
  }
}

}  // namespace
}  // namespace prismora::testing

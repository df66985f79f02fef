// The level screen shows the play state's value, tap for tap, over random play on every level kind:
// plain and hidden-ball numbered levels, special levels with their step limits, daily levels with
// mystery balls (height 4) and of height 5, with the extra tube and undo mixed in. Records are
// sampled from the shipped tables with fixed seeds, plus a few small hand-made levels that reach
// the rare cases (wins, the win on the last allowed step, a full-grown extra tube in use).
#include "model_agreement_fixture.h"

namespace prismora::testing {
namespace {

using nlohmann::json;

TEST_F(ScreenShowsValueTest, PlainNumberedLevels) {
  std::mt19937 rng(20240101);
  Coverage cov;
  auto cases = Sample("Level", 59, rng, [](const puzzle::LevelRecord& r) { return r.level_type == 0 && r.id > 1; });
  auto first = Sample("Level", 1, rng, [](const puzzle::LevelRecord& r) { return r.id == 1; });
  cases.insert(cases.begin(), first.begin(), first.end());
  ASSERT_EQ(cases.size(), 60u);
  RoundStyle s;
  s.maxActions = 80;
  // Every third round grows the extra tube to capacity 4 before the first move.
  Run(cases, 2, s, 30, 3, 4, rng, cov);
  cov.Print("plain numbered levels");
  if (HasFailure()) return;  // the coverage below means little after a disagreement
  EXPECT_GT(cov.moves, 4000);
  EXPECT_GT(cov.wins, 40);
  EXPECT_GT(cov.tubesGrown, 100);
  EXPECT_GT(cov.undos, 100);
}

TEST_F(ScreenShowsValueTest, HiddenBallLevels) {
  std::mt19937 rng(20240202);
  Coverage cov;
  auto cases = Sample("Level", 40, rng, [](const puzzle::LevelRecord& r) { return r.level_type == 1; });
  ASSERT_EQ(cases.size(), 40u);
  RoundStyle s;
  s.maxActions = 80;
  Run(cases, 2, s, 30, 4, 4, rng, cov);
  cov.Print("hidden-ball levels");
  if (HasFailure()) return;  // the coverage below means little after a disagreement
  EXPECT_GT(cov.moves, 3000);
  EXPECT_GT(cov.reveals, 1000);
  EXPECT_GT(cov.wins, 30);
}

TEST_F(ScreenShowsValueTest, SpecialLevelsWithStepLimits) {
  std::mt19937 rng(20240303);
  Coverage cov;
  std::vector<PlayCase> cases;
  for (int h = 5; h <= 8; ++h) {
    auto some = Sample("SpecialLevel", 10, rng, [h](const puzzle::LevelRecord& r) { return r.board.level_height() == h; });
    ASSERT_EQ(some.size(), 10u) << "height " << h;
    cases.insert(cases.end(), some.begin(), some.end());
  }
  RoundStyle s;
  s.maxActions = 140;  // the step limit ends the round first
  s.add = 0.02;
  // Few random moves, then the solver: some rounds win within the limit, the rest run out.
  Run(cases, 2, s, 30, 3, 1, rng, cov);
  cov.Print("special levels");
  if (HasFailure()) return;  // the coverage below means little after a disagreement
  EXPECT_GT(cov.moves, 2500);
  EXPECT_GT(cov.losses, 10);
  EXPECT_GT(cov.wins, 10);
  EXPECT_GT(cov.tubesAdded, 25);
}

TEST_F(ScreenShowsValueTest, DailyMysteryLevels) {
  std::mt19937 rng(20240404);
  Coverage cov;
  auto cases = Sample("Daily", 40, rng, [](const puzzle::LevelRecord& r) { return r.id % 2 == 1; });
  ASSERT_EQ(cases.size(), 40u);
  for (const PlayCase& c : cases) ASSERT_EQ(c.record.board.cover_kind(), puzzle::CoverKind::Mystery) << c.name;
  RoundStyle s;
  s.maxActions = 80;
  Run(cases, 2, s, 30, 3, 4, rng, cov);
  cov.Print("daily mystery levels");
  if (HasFailure()) return;  // the coverage below means little after a disagreement
  EXPECT_GT(cov.moves, 2000);
  EXPECT_GT(cov.mysterySingles, 1000);
  EXPECT_GT(cov.wins, 30);
}

TEST_F(ScreenShowsValueTest, DailyHeightFiveLevels) {
  std::mt19937 rng(20240505);
  Coverage cov;
  auto cases = Sample("Daily", 40, rng, [](const puzzle::LevelRecord& r) { return r.id % 2 == 0; });
  ASSERT_EQ(cases.size(), 40u);
  for (const PlayCase& c : cases) ASSERT_EQ(c.record.board.level_height(), 5) << c.name;
  RoundStyle s;
  s.maxActions = 90;
  Run(cases, 2, s, 30, 3, 1, rng, cov);
  cov.Print("daily height-5 levels");
  if (HasFailure()) return;  // the coverage below means little after a disagreement
  EXPECT_GT(cov.moves, 2000);
  EXPECT_GT(cov.wins, 30);
}

// Small levels random play wins often, played many times: wins after undos and extra tubes,
// hidden special levels, a full-grown extra tube that must be emptied again.
TEST_F(ScreenShowsValueTest, HandMadeLevels) {
  std::mt19937 rng(20240606);
  Coverage cov;
  const int next = static_cast<int>(LoadTable::Instance().levels.size()) + 1;  // numbered ids go on without gaps
  std::vector<PlayCase> cases = {
      HandMade("two colours", json{{"Id", next}, {"BottleCount", 4}, {"Rows", {{0, 1}, {1, 0}, {0, 1}, {1, 0}}}}, false),
      HandMade("three colours, hidden",
               json{{"Id", next + 1}, {"BottleCount", 5}, {"LevelType", 1},
                    {"Rows", {{2, 1, 0}, {1, 0, 2}, {0, 2, 1}, {2, 1, 0}}}},
               false),
      // Every tube full: nothing moves until the extra tube is added.
      HandMade("full tubes", json{{"Id", next + 2}, {"BottleCount", 3}, {"Rows", {{1, 0, 2}, {0, 2, 1}, {2, 1, 0}, {0, 1, 2}}}}, false),
      HandMade("special, hidden, height 5",
               json{{"Id", 7}, {"BottleCount", 4}, {"BottleHeight", 5}, {"LevelType", 1}, {"StepLimit", 14},
                    {"Rows", {{0, 1, 2}, {2, 0, 1}, {1, 2, 0}, {0, 1, 2}, {2, 0, 1}}}},
               false),
      HandMade("special, height 6", json{{"Id", 8}, {"BottleCount", 4}, {"BottleHeight", 6}, {"StepLimit", 12},
                                         {"Rows", {{1, 0}, {0, 1}, {1, 0}, {0, 1}, {1, 0}, {0, 1}}}},
               false),
      HandMade("daily mystery", json{{"Id", 365}, {"LevelType", 1}, {"Rows", {{0, 1}, {1, 0}, {0, 1}, {1, 0}}}}, true),
      HandMade("daily height 5", json{{"Id", 364}, {"LevelType", 0}, {"Rows", {{0, 1}, {1, 0}, {0, 1}, {1, 0}, {0, 1}}}}, true),
  };
  RoundStyle s;
  s.maxActions = 60;
  s.undo = 0.1;
  s.add = 0.05;
  Run(cases, 30, s, 20, 2, 4, rng, cov);
  cov.Print("hand-made levels");
  if (HasFailure()) return;  // the coverage below means little after a disagreement
  EXPECT_GT(cov.wins, 100);
  EXPECT_GT(cov.losses, 20);
}

// Scripted rounds for what random play seldom hits exactly.
TEST_F(ScreenShowsValueTest, ScriptedEdgeCases) {
  Coverage cov;
  const int next = static_cast<int>(LoadTable::Instance().levels.size()) + 1;
  // Special level solved in exactly its StepLimit of 3: the win on the last step is a win.
  PlayCase lastStep = HandMade("win on the last step",
                               json{{"Id", 9}, {"BottleCount", 3}, {"BottleHeight", 5}, {"StepLimit", 3},
                                    {"Rows", {{1, 0}, {0, 1}, {0, 1}, {0, 1}, {0, 1}}}},
                               false);
  auto plan = puzzle::solve(lastStep.record.board);
  ASSERT_EQ(plan.status, puzzle::SolveStatus::Solved);
  ASSERT_EQ(plan.moves.size(), 3u);
  std::vector<std::string> script;
  for (auto m : plan.moves)
    for (const std::string& tok : {"t" + std::to_string(m.from), std::string("settle"), "t" + std::to_string(m.to), std::string("settle")})
      script.push_back(tok);
  EXPECT_TRUE(PlayScript(lastStep, script, cov));
  EXPECT_EQ(cov.wins, 1);
  // The same level with one put-back first: the third step is the last one and it loses.
  EXPECT_TRUE(PlayScript(lastStep, {"t0", "settle", "t0", "settle", "t0", "t2", "settle", "t1", "t0"}, cov));
  EXPECT_EQ(cov.losses, 1);
  // Taps on a landing tube, an undo while it lands (refused) and once it has landed.
  PlayCase quick = HandMade("quick taps", json{{"Id", next}, {"BottleCount", 4}, {"Rows", {{0, 1}, {1, 0}, {0, 1}, {1, 0}}}}, false);
  EXPECT_TRUE(PlayScript(quick, {"t0", "w0.05", "t2", "t2", "undo", "w0.05", "t0", "t2", "settle", "undo", "undo", "settle", "undo"}, cov));
  EXPECT_GE(cov.undosRefused, 1);
  // The extra tube grows 1, 2, 3, 4 (a fifth use does nothing) and is filled and emptied on the way.
  EXPECT_TRUE(PlayScript(quick, {"add", "t0", "t4", "settle", "add", "t1", "t0", "settle", "t1", "t4", "settle",
                                 "add", "add", "add", "t1", "t4", "t2", "settle", "undo", "undo"},
                         cov));
  EXPECT_EQ(cov.tubesAdded, 1);
  EXPECT_EQ(cov.tubesGrown, 3);
  // Mystery: tube 0 is finished (its two never-moved balls shown), the finishing move undone;
  // lifting its top and putting it back covers that never-moved ball again.
  PlayCase mystery = HandMade("mystery put-back", json{{"Id", 363}, {"LevelType", 1}, {"Rows", {{1, 0}, {1, 0}, {0, 1}, {0, 1}}}}, true);
  EXPECT_TRUE(PlayScript(mystery, {"t0", "t2", "settle", "t0", "t2", "settle", "t1", "t3", "settle", "t1", "t3", "settle",
                                   "t3", "t0", "settle", "undo", "t0", "settle", "t0", "settle", "t0", "t2"},
                         cov));
  EXPECT_EQ(cov.mysteryHides, 1);
  cov.Print("scripted edge cases");
}

}  // namespace
}  // namespace prismora::testing

// The levels after the last table level: the same level from the same number on every run,
// proven winnable, within the difficulty band of the table's last levels; the portable draws
// of the generator; the game's worker making the next level ahead.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "core/load_table.h"
#include "core/puzzle/level_record.h"
#include "core/puzzle/solver.h"
#include "profile/endless_levels.h"
#include "profile/level_curve.h"
#include "profile/level_generator.h"

namespace prismora {
namespace {

nlohmann::json ReadTable(const std::string& name) {
  std::ifstream in(std::string(PRISMORA_SOURCE_DIR) + "/assets/tables/" + name + ".json");
  std::stringstream s;
  s << in.rdbuf();
  return nlohmann::json::parse(s.str());
}

std::string RowsText(const LevelData& d) { return nlohmann::json(d.Rows).dump(); }

// The measured difficulty of the last `count` levels of a table, by the builder's grading.
struct Band {
  double lo = 1e9, hi = -1e9, mean = 0;
  int coloursLo = 99, coloursHi = 0;
};
Band LastLevelsBand(const std::string& table, int count) {
  const nlohmann::json rows = ReadTable(table);
  Band b;
  for (size_t i = rows.size() - count; i < rows.size(); ++i) {
    std::string err;
    auto rec = puzzle::parse_level_data(rows[i], &err);
    EXPECT_TRUE(rec) << err;
    if (!rec) continue;
    const curve::Grade g = curve::GradeBoard(rec->board);
    b.lo = std::min(b.lo, g.score);
    b.hi = std::max(b.hi, g.score);
    const int colours = rec->board.tube_count() - curve::SpareTubes(rec->id);
    b.coloursLo = std::min(b.coloursLo, colours);
    b.coloursHi = std::max(b.coloursHi, colours);
    b.mean += g.score / count;
  }
  return b;
}

TEST(EndlessLevels, SameLevelOnEveryRunWinnableAndInTheBand) {
  struct Case {
    int ab;
    const char* table;
  };
  for (const Case c : {Case{0, "Level"}, Case{2, "Level_B"}}) {
    SCOPED_TRACE(c.table);
    const int last = static_cast<int>(ReadTable(c.table).size());
    const Band band = LastLevelsBand(c.table, 200);
    for (int id : {last + 1, 5000}) {
      SCOPED_TRACE(id);
      const EndlessMade a = MakeEndlessLevel(id, c.ab);
      const EndlessMade b = MakeEndlessLevel(id, c.ab);
      ASSERT_TRUE(a.level) << a.error;
      ASSERT_TRUE(b.level) << b.error;
      EXPECT_EQ(RowsText(*a.level), RowsText(*b.level));
      EXPECT_EQ(a.level->BottleCount, b.level->BottleCount);
      EXPECT_EQ(a.level->MinSteps, b.level->MinSteps);
      EXPECT_EQ(a.level->Id, id);

      // Playable by the game's one rule, every colour complete, won by a replayed solution.
      std::string err;
      auto rec = PlayableRecord(*a.level, &err);
      ASSERT_TRUE(rec) << err;
      EXPECT_EQ(rec->board.check_colour_counts(), "");
      EXPECT_LT(curve::FinishedTubeAtStart(rec->board), 0);
      puzzle::SolveOptions fast;
      fast.mode = puzzle::SolveMode::Fast;
      const puzzle::SolveResult r = puzzle::solve(rec->board, fast);
      ASSERT_EQ(r.status, puzzle::SolveStatus::Solved);
      EXPECT_TRUE(puzzle::replay(rec->board, r.moves));
      ASSERT_TRUE(a.grade.solved);

      // The difficulty of the table's last levels: board size, and a measured score within
      // their range (a twentieth of its span either side: one pick of ten candidates can land a
      // little outside the picks of 200 levels).
      const int colours = a.level->BottleCount - curve::SpareTubes(id);
      EXPECT_GE(colours, band.coloursLo);
      EXPECT_LE(colours, band.coloursHi);
      const double slack = (band.hi - band.lo) / 20;
      EXPECT_GE(a.grade.score, band.lo - slack);
      EXPECT_LE(a.grade.score, band.hi + slack);
      // The minimum never exceeds a real solution (with the extra tube it can only be lower).
      EXPECT_GE(a.level->MinSteps, 1);
      EXPECT_LE(a.level->MinSteps, static_cast<int>(r.moves.size()));
      std::printf("%s level %d: %d colours, score %.1f (band %.1f..%.1f), MinSteps %d%s, made in %.3f s\n",
                  c.table, id, colours, a.grade.score, band.lo, band.hi, a.level->MinSteps,
                  a.level->MinStepsExact ? " exact" : " bound", a.seconds);
    }
  }
}

TEST(EndlessLevels, FiftyLevelsPastTheTableAverageTheLastTableLevels) {
  const int last = static_cast<int>(ReadTable("Level").size());
  const Band band = LastLevelsBand("Level", 200);
  double mean = 0;
  for (int id = last + 1; id <= last + 50; ++id) {
    const EndlessMade m = MakeEndlessLevel(id, 0);
    ASSERT_TRUE(m.level) << id << ": " << m.error;
    mean += m.grade.score / 50;
  }
  EXPECT_NEAR(mean, band.mean, band.mean * 0.1) << "levels past the table average " << mean;
}

TEST(EndlessLevels, NeighboursDifferAndTheCurveRulesHold) {
  const EndlessMade a = MakeEndlessLevel(1001, 0), b = MakeEndlessLevel(1002, 0), c = MakeEndlessLevel(1001, 1);
  ASSERT_TRUE(a.level && b.level && c.level);
  EXPECT_NE(RowsText(*a.level), RowsText(*b.level));
  EXPECT_NE(RowsText(*a.level), RowsText(*c.level));  // another table's curve, its own level
  // 1003 is a covered-ball level (23, 28, ...): the table's rule carries on.
  const EndlessMade hidden = MakeEndlessLevel(1003, 0);
  ASSERT_TRUE(hidden.level);
  EXPECT_EQ(hidden.level->LevelType, 1);
  EXPECT_EQ(a.level->LevelType, 0);
}

TEST(EndlessLevels, PortableDrawsAreOurOwnRule) {
  // The portable mapping of the engine's raw output: fixed numbers, whatever the library.
  GlintLevelGenerator gen;
  gen.SetPortable(true);
  std::mt19937_64 rng(42);
  std::vector<int> got;
  for (int i = 0; i < 8; ++i) got.push_back(gen.Draw(rng, 0, 9));
  std::mt19937_64 raw(42);
  std::vector<int> want;
  for (int i = 0; i < 8; ++i) want.push_back(static_cast<int>(raw() % 10));  // no rejection this close
  EXPECT_EQ(got, want);
  EXPECT_EQ(gen.Draw(rng, 5, 5), 5);
  EXPECT_EQ(gen.Draw(rng, 7, 3), 7);
  for (int i = 0; i < 1000; ++i) {
    const int v = gen.Draw(rng, -3, 3);
    ASSERT_GE(v, -3);
    ASSERT_LE(v, 3);
  }
}

TEST(EndlessLevels, WorkerMakesTheNextLevelAhead) {
  EndlessLevels::ResetForTests();
  EndlessLevels& e = EndlessLevels::Instance();
  EXPECT_EQ(e.Ready(1001, 0), nullptr);
  e.Prefetch(1001, 0);
  const std::shared_ptr<LevelData> waited = e.Wait(1001, 0);
  ASSERT_TRUE(waited);
  EXPECT_EQ(e.Ready(1001, 0), waited);
  EXPECT_EQ(RowsText(*waited), RowsText(*MakeEndlessLevel(1001, 0).level));
  EXPECT_GT(e.LastSeconds(), 0);
  // Out of range: nothing queued, nothing made.
  e.Prefetch(0, 0);
  e.Prefetch(kMaxLevelNumber + 1, 0);
  EXPECT_EQ(e.Wait(kMaxLevelNumber + 1, 0), nullptr);
  // A queued level is dropped with the worker (no hang on shutdown).
  e.Prefetch(1002, 0);
  EndlessLevels::ResetForTests();
}

}  // namespace
}  // namespace prismora

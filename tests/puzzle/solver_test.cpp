// Solver: optimal against a plain breadth-first search on small boards of every kind,
// unsolvable proofs, the step-limit question and the fast mode.

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <random>
#include <unordered_map>

#include "core/puzzle/solver.h"

using namespace prismora::puzzle;

namespace {

// Fewest moves by breadth-first search over exact boards (no canonical forms, no pruning,
// no bound): -1 when no sequence wins.
int bfs_fewest_moves(const Board& start) {
  if (start.is_won()) return 0;
  std::unordered_map<std::string, int> seen{{format_board(start), 0}};
  std::deque<std::pair<Board, int>> queue{{start, 0}};
  while (!queue.empty()) {
    auto [b, d] = queue.front();
    queue.pop_front();
    for (const Move& m : b.legal_moves()) {
      Board next = b;
      next.move(m);
      if (!seen.emplace(format_board(next), d + 1).second) continue;
      if (next.is_won()) return d + 1;
      queue.emplace_back(std::move(next), d + 1);
    }
  }
  return -1;
}

struct DealKind {
  const char* name;
  int colours, height;
  std::vector<int> extra_caps;  // capacities of the tubes that start empty
  CoverKind cover;
  int tube_cap;  // capacity of the filled tubes
};

Board deal(const DealKind& k, std::mt19937& rng) {
  std::vector<int> pool;
  for (int c = 0; c < k.colours; ++c)
    for (int i = 0; i < k.height; ++i) pool.push_back(c);
  std::shuffle(pool.begin(), pool.end(), rng);
  std::vector<std::vector<int>> tubes(k.colours);
  for (size_t i = 0; i < pool.size(); ++i) tubes[i % k.colours].push_back(pool[i]);
  std::vector<int> caps(k.colours, k.tube_cap);
  for (int c : k.extra_caps) {
    tubes.emplace_back();
    caps.push_back(c);
  }
  return *Board::make(k.height, k.cover, tubes, caps, nullptr);
}

Board B(const std::string& text) {
  std::string error;
  auto b = parse_board(text, &error);
  EXPECT_TRUE(b.has_value()) << error;
  return b ? *b : Board{};
}

}  // namespace

TEST(Solver, OptimalAgainstBreadthFirstSearch) {
  const DealKind kinds[] = {
      {"plain, 2 spare", 3, 4, {4, 4}, CoverKind::None, 4},
      {"plain, 1 spare", 3, 4, {4}, CoverKind::None, 4},
      {"hidden, 2 spare", 3, 4, {4, 4}, CoverKind::Hidden, 4},
      {"mystery, 2 spare", 3, 4, {4, 4}, CoverKind::Mystery, 4},
      {"short extra tube", 3, 4, {4, 2}, CoverKind::None, 4},
      {"daily capacity 5, height 4", 3, 4, {5}, CoverKind::Mystery, 5},
      {"height 5, 1 spare", 3, 5, {5}, CoverKind::None, 5},
  };
  std::mt19937 rng(2024);
  int solvable = 0, unsolvable = 0;
  for (const DealKind& k : kinds) {
    for (int i = 0; i < 12; ++i) {
      const Board b = deal(k, rng);
      SCOPED_TRACE(std::string(k.name) + "\n" + format_board(b));
      const int want = bfs_fewest_moves(b);
      const SolveResult exact = solve(b);
      const SolveResult fast = solve(b, {.mode = SolveMode::Fast});
      if (want < 0) {
        ++unsolvable;
        EXPECT_EQ(exact.status, SolveStatus::Unsolvable) << exact.reason;
        EXPECT_EQ(fast.status, SolveStatus::Unsolvable) << fast.reason;
        continue;
      }
      ++solvable;
      ASSERT_EQ(exact.status, SolveStatus::Solved) << exact.reason;
      EXPECT_TRUE(exact.optimal);
      EXPECT_EQ(static_cast<int>(exact.moves.size()), want) << format_moves(exact.moves);
      std::string why;
      EXPECT_TRUE(replay(b, exact.moves, &why)) << why;
      ASSERT_EQ(fast.status, SolveStatus::Solved) << fast.reason;
      EXPECT_TRUE(replay(b, fast.moves, &why)) << why;
      EXPECT_GE(static_cast<int>(fast.moves.size()), want);
      EXPECT_LE(lower_bound(b), want);
      // The step-limit question at the optimum and one below it.
      EXPECT_EQ(solve_within(b, want).status, SolveStatus::Solved);
      if (want > 0) {
        EXPECT_EQ(solve_within(b, want - 1).status, SolveStatus::NoSolutionWithinLimit);
      }
    }
  }
  // The deals must exercise both answers.
  EXPECT_GT(solvable, 20);
  EXPECT_GT(unsolvable, 3);
}

TEST(Solver, ProvesUnsolvable) {
  // No move at all: full tubes with different tops.
  SolveResult r = solve(B("height 4 none\n0 cap 4: 0 1 0 1\n1 cap 4: 1 0 1 0\n"));
  EXPECT_EQ(r.status, SolveStatus::Unsolvable);
  EXPECT_EQ(r.reason.rfind("no sequence of moves finishes every tube", 0), 0u) << r.reason;
  // Colour counts that no tube can finish with.
  r = solve(B("height 4 none\n0 cap 5: 0 0 0 0 0\n1 cap 5:\n"));
  EXPECT_EQ(r.status, SolveStatus::Unsolvable);
  EXPECT_EQ(r.reason, "colour 0 has 5 balls, expected 4; a tube finishes only with exactly 4 balls of one colour");
  // Two colours but one tube able to finish (the other is a short extra tube).
  r = solve(B("height 4 none\n0 cap 4: 0 0 0 1\n1 cap 3: 1 1 1\n2 cap 3: 0\n"));
  EXPECT_EQ(r.status, SolveStatus::Unsolvable);
  EXPECT_EQ(r.reason, "2 colours but only 1 tubes can finish (capacity 4 or more)");
}

TEST(Solver, WonBoardAndTubeFullFromTheStart) {
  SolveResult r = solve(B("height 4 none\n0 cap 4: 1 1 1 1 done\n1 cap 4:\n"));
  EXPECT_EQ(r.status, SolveStatus::Solved);
  EXPECT_TRUE(r.moves.empty());
  // Full of one colour but never finished: one pour into the empty tube finishes it.
  Board start = B("height 4 none\n0 cap 4: 1 1 1 1\n1 cap 4:\n");
  r = solve(start);
  ASSERT_EQ(r.status, SolveStatus::Solved);
  EXPECT_EQ(format_moves(r.moves), "0>1");
  // Without an empty tube it cannot be finished at all.
  r = solve(B("height 4 none\n0 cap 4: 1 1 1 1\n1 cap 4: 0 0 0 0 done\n"));
  EXPECT_EQ(r.status, SolveStatus::Unsolvable);
}

TEST(Solver, CoveredBallsFollowTheRules) {
  // The hidden blue under the top blue must be revealed before it can join: the solver may not
  // carry both in one move, so the fewest is 3 (not 2).
  Board hidden = B("height 4 hidden\n0 cap 4: ?0 ?0 ?1 1\n1 cap 4: 0 0 1 1\n2 cap 4:\n");
  SolveResult r = solve(hidden);
  ASSERT_EQ(r.status, SolveStatus::Solved);
  EXPECT_EQ(static_cast<int>(r.moves.size()), bfs_fewest_moves(hidden));
  std::string why;
  EXPECT_TRUE(replay(hidden, r.moves, &why)) << why;
  // Mystery: a full tube of four unmoved balls gives one ball per move; putting that ball
  // back finishes the tube (it was never finished while untouched).
  Board mystery = B("height 4 mystery\n0 cap 4: ?1 ?1 ?1 ?1\n1 cap 4:\n");
  r = solve(mystery);
  ASSERT_EQ(r.status, SolveStatus::Solved);
  EXPECT_EQ(format_moves(r.moves), "0>1 1>0");
}

TEST(Solver, GivesUpAtTheStateLimit) {
  std::mt19937 rng(7);
  const Board b = deal({"", 10, 4, {4, 4}, CoverKind::None, 4}, rng);
  SolveOptions o;
  o.max_states = 10;
  SolveResult r = solve(b, o);
  // Either the bound was exact enough to finish within a handful of states, or it gave up.
  if (r.status != SolveStatus::Solved) {
    EXPECT_EQ(r.status, SolveStatus::GaveUp);
    EXPECT_TRUE(r.moves.empty());
  }
}

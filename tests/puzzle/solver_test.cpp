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
  // The limit is checked every 256 expansions, so a search the bound guides well may still
  // finish: its answer must then be a real solution. Otherwise it gave up with no moves.
  if (r.status == SolveStatus::Solved) {
    std::string error;
    EXPECT_TRUE(replay(b, r.moves, &error)) << error;
    EXPECT_FALSE(r.moves.empty());
  } else {
    EXPECT_EQ(r.status, SolveStatus::GaveUp);
    EXPECT_TRUE(r.moves.empty());
  }
}

namespace {

// The bound's first part, computed from the board directly: runs of one colour, less the
// colours that have a bottom run in a tube able to finish.
int runs_bound(const Board& b) {
  int runs = 0;
  unsigned based = 0;
  for (const Tube& t : b.tubes()) {
    for (int i = 0; i < t.count; ++i)
      if (i == 0 || t.balls[i].colour != t.balls[i - 1].colour) ++runs;
    if (t.count && t.capacity >= std::max(kMinFinishCapacity, b.level_height()))
      based |= 1u << t.balls[0].colour;
  }
  return runs - __builtin_popcount(based);
}

}  // namespace

// Every state reachable from small deals: the bound never exceeds the true distance to a win
// (found by searching the whole state graph backwards) and no move lowers it by more than one,
// which is what lets A* close states for good. The deals are chosen so that the colour term
// (a colour whose runs cannot be merged onto a base without a wasted move) is often added.
TEST(Solver, BoundIsAdmissibleAndConsistentOnEveryReachableState) {
  const DealKind kinds[] = {
      {"plain, 2 spare", 3, 4, {4, 4}, CoverKind::None, 4},
      {"plain, capacity 6, 1 spare", 3, 4, {6}, CoverKind::None, 6},
      {"hidden, capacity 5", 3, 4, {5}, CoverKind::Hidden, 5},
      {"short extra tube", 3, 4, {4, 2}, CoverKind::None, 4},
      {"height 5, 1 spare", 3, 5, {5}, CoverKind::None, 5},
  };
  std::mt19937 rng(77);
  long states = 0, raised = 0;
  for (const DealKind& k : kinds) {
    for (int deal_no = 0; deal_no < 6; ++deal_no) {
      const Board start = deal(k, rng);
      SCOPED_TRACE(std::string(k.name) + "\n" + format_board(start));
      std::unordered_map<std::string, int> id{{format_board(start), 0}};
      std::vector<Board> boards{start};
      std::vector<std::vector<int>> preds(1);
      std::vector<std::pair<int, int>> edges;
      for (size_t i = 0; i < boards.size(); ++i) {
        if (boards[i].is_won()) continue;
        for (const Move& m : boards[i].legal_moves()) {
          Board next = boards[i];
          next.move(m);
          auto [it, fresh] = id.emplace(format_board(next), static_cast<int>(boards.size()));
          if (fresh) {
            boards.push_back(next);
            preds.emplace_back();
          }
          preds[it->second].push_back(static_cast<int>(i));
          edges.emplace_back(static_cast<int>(i), it->second);
        }
      }
      // Distance to a win, backwards from every won state.
      std::vector<int> dist(boards.size(), -1);
      std::deque<int> queue;
      for (size_t i = 0; i < boards.size(); ++i)
        if (boards[i].is_won()) {
          dist[i] = 0;
          queue.push_back(static_cast<int>(i));
        }
      while (!queue.empty()) {
        const int v = queue.front();
        queue.pop_front();
        for (int p : preds[v])
          if (dist[p] < 0) {
            dist[p] = dist[v] + 1;
            queue.push_back(p);
          }
      }
      std::vector<int> h(boards.size());
      for (size_t i = 0; i < boards.size(); ++i) {
        h[i] = lower_bound(boards[i]);
        if (boards[i].is_won()) {
          EXPECT_EQ(h[i], 0) << format_board(boards[i]);
        }
        if (dist[i] >= 0) {
          EXPECT_LE(h[i], dist[i]) << format_board(boards[i]);
        }
        raised += h[i] > runs_bound(boards[i]);
      }
      for (auto [a, b] : edges) {
        EXPECT_LE(h[a], h[b] + 1) << format_board(boards[a]) << "->\n" << format_board(boards[b]);
      }
      states += static_cast<long>(boards.size());
    }
  }
  EXPECT_GT(states, 10000);
  EXPECT_GT(raised, 100);  // the colour term must actually be exercised
  RecordProperty("states", static_cast<int>(states));
  RecordProperty("raised", static_cast<int>(raised));
}

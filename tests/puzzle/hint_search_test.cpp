// Hint search: the hinted move starts a shortest solution (checked against the exact solver on
// positions of shipped levels after random moves), moves left respected, dead ends proven,
// budgets giving "unknown", and the worker never answering for an older position.

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>

#include "core/puzzle/hint_search.h"
#include "core/puzzle/level_record.h"

using namespace prismora::puzzle;

namespace {

std::vector<LevelRecord> load_table(const std::string& name, RecordKind kind) {
  std::ifstream in(std::string(PRISMORA_SOURCE_DIR) + "/assets/tables/" + name + ".json");
  std::stringstream ss;
  ss << in.rdbuf();
  const auto j = nlohmann::json::parse(ss.str(), nullptr, false);
  std::vector<LevelRecord> out;
  if (!j.is_array()) return out;
  for (const auto& r : j) {
    auto rec = kind == RecordKind::Level ? parse_level_data(r, nullptr)
                                         : parse_daily_level_data(r, nullptr);
    if (rec) out.push_back(std::move(*rec));
  }
  return out;
}

Board B(const std::string& text) {
  std::string err;
  auto b = parse_board(text, &err);
  EXPECT_TRUE(b) << err;
  return b ? *b : Board{};
}

// A dead end: two colours interleaved in two full tubes, no spare tube.
const char* kDeadEnd =
    "height 4 none\n"
    "0 cap 4: 0 1 0 1\n"
    "1 cap 4: 1 0 1 0\n";

// Waits for the newest answer (the worker answers within its budget).
std::optional<HintAnswer> wait_answer(HintSearch& hs, double seconds = 5) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < end) {
    if (auto a = hs.Take()) return a;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return std::nullopt;
}

}  // namespace

// On positions reached by random moves from shipped levels of every kind, a Solvable answer's
// move is allowed and leaves a board whose shortest solution is exactly one move shorter; a
// DeadEnd answer agrees with the exact solver.
TEST(HintSearch, HintedMoveStartsAShortestSolution) {
  struct Source {
    const char* table;
    RecordKind kind;
    int stride;
  };
  const Source sources[] = {{"Level", RecordKind::Level, 17},
                            {"SpecialLevel", RecordKind::Level, 9},
                            {"Daily", RecordKind::Daily, 19}};
  std::mt19937 rng(7);
  int checked = 0, dead = 0;
  for (const Source& s : sources) {
    const auto records = load_table(s.table, s.kind);
    ASSERT_FALSE(records.empty()) << s.table;
    for (size_t i = 0; i < records.size(); i += s.stride) {
      Board b = records[i].board;
      const int random_moves = std::uniform_int_distribution<int>(0, 12)(rng);
      int played = 0;
      for (; played < random_moves; ++played) {
        const auto moves = b.legal_moves();
        if (moves.empty() || b.is_won()) break;
        b.move(moves[std::uniform_int_distribution<size_t>(0, moves.size() - 1)(rng)]);
      }
      const int left = records[i].step_limit >= 0 ? std::max(0, records[i].step_limit - played) : -1;
      const HintAnswer a = solve_hint(b, left, HintBudget{5.0});
      SolveOptions exact;
      exact.max_seconds = 10;
      const SolveResult ref = left >= 0 ? solve_within(b, left, exact) : solve(b, exact);
      SCOPED_TRACE(std::string(s.table) + " id " + std::to_string(records[i].id) + "\n" +
                   format_board(b));
      if (ref.status == SolveStatus::GaveUp) continue;
      if (ref.status != SolveStatus::Solved) {
        EXPECT_EQ(a.verdict, HintVerdict::DeadEnd);
        ++dead;
        continue;
      }
      ASSERT_EQ(a.verdict, HintVerdict::Solvable);
      if (!a.shortest) {  // a board too big for a shortest answer in good time
        EXPECT_GE(a.moves, int(ref.moves.size()));
        continue;
      }
      EXPECT_EQ(a.moves, int(ref.moves.size()));
      if (ref.moves.empty()) continue;
      ASSERT_TRUE(a.first.has_value());
      Board next = b;
      ASSERT_GT(next.move(*a.first), 0) << format_move(*a.first);
      const SolveResult after = solve(next, exact);
      ASSERT_EQ(after.status, SolveStatus::Solved);
      EXPECT_EQ(after.moves.size() + 1, ref.moves.size()) << "hint " << format_move(*a.first);
      if (left >= 0) {
        EXPECT_LE(a.moves, left);
      }
      ++checked;
    }
  }
  EXPECT_GT(checked, 50);
  EXPECT_GT(checked + dead, 90);
}

// Moves left: a board needing N moves is a dead end with N - 1 left and solvable with N.
TEST(HintSearch, MovesLeftAndDeadEnds) {
  const Board b = B("height 4 none\n0 cap 4: 0 1 0 1\n1 cap 4: 1 0 1 0\n2 cap 4:\n3 cap 4:\n");
  const SolveResult ref = solve(b);
  ASSERT_EQ(ref.status, SolveStatus::Solved);
  const int n = int(ref.moves.size());
  EXPECT_EQ(solve_hint(b, n, {}).verdict, HintVerdict::Solvable);
  EXPECT_EQ(solve_hint(b, n - 1, {}).verdict, HintVerdict::DeadEnd);
  EXPECT_EQ(solve_hint(b, -1, {}).moves, n);
  EXPECT_EQ(solve_hint(B(kDeadEnd), -1, {}).verdict, HintVerdict::DeadEnd);
  // A won board is solvable with nothing to show.
  const HintAnswer won = solve_hint(B("height 4 none\n0 cap 4: 2 2 2 2 done\n1 cap 4:\n"), -1, {});
  EXPECT_EQ(won.verdict, HintVerdict::Solvable);
  EXPECT_FALSE(won.first.has_value());
}

// One of the slowest shipped starts (level 808, tens of milliseconds) with a budget far too
// small for it answers "unknown", and so does a search cancelled from outside.
TEST(HintSearch, BudgetAndCancelGiveUnknown) {
  const auto records = load_table("Level", RecordKind::Level);
  ASSERT_GE(records.size(), 808u);
  const Board& hard = records[807].board;
  ASSERT_EQ(records[807].id, 808);
  ASSERT_EQ(solve_hint(hard, -1, HintBudget{10.0}).verdict, HintVerdict::Solvable);
  EXPECT_EQ(solve_hint(hard, -1, HintBudget{1e-6}).verdict, HintVerdict::Unknown);
  EXPECT_EQ(solve_hint(hard, -1, HintBudget{5.0, 1024}).verdict, HintVerdict::Unknown);
  std::atomic<bool> cancel{true};
  EXPECT_EQ(solve_hint(hard, -1, HintBudget{5.0}, &cancel).verdict, HintVerdict::Unknown);
}

// An exact search that would store more than the budget's states gives way to the greedy one:
// the hint still starts a solution (not always a shortest one). With a step limit only the exact
// search can say whether the moves left suffice, so it runs on.
TEST(HintSearch, BigSearchesSettleForAnySolution) {
  const auto records = load_table("Level", RecordKind::Level);
  ASSERT_GE(records.size(), 808u);
  const Board& hard = records[807].board;
  HintBudget small;
  small.seconds = 60;  // time is not what this is about (sanitized builds are slow)
  small.exact_states = 200;
  const HintAnswer a = solve_hint(hard, -1, small);
  ASSERT_EQ(a.verdict, HintVerdict::Solvable);
  EXPECT_FALSE(a.shortest);
  ASSERT_TRUE(a.first.has_value());
  Board next = hard;
  ASSERT_GT(next.move(*a.first), 0);
  EXPECT_EQ(solve(next, SolveOptions{SolveMode::Fast}).status, SolveStatus::Solved) << "the hint leads somewhere";
  const SolveResult ref = solve(hard);
  ASSERT_EQ(ref.status, SolveStatus::Solved);
  EXPECT_GE(a.moves, int(ref.moves.size()));

  const HintAnswer limited = solve_hint(hard, int(ref.moves.size()), small);
  EXPECT_EQ(limited.verdict, HintVerdict::Solvable);
  EXPECT_TRUE(limited.shortest);
  EXPECT_EQ(limited.moves, int(ref.moves.size()));
  EXPECT_TRUE(solve_hint(hard, -1, {}).shortest) << "the default budget solves it exactly";
}

// A newer position cancels the older search: whatever the timing, the only answer handed out
// is the newest position's, and it is an allowed move on that position.
TEST(HintSearch, WorkerAnswersOnlyTheNewestPosition) {
  const auto records = load_table("Level", RecordKind::Level);
  ASSERT_GE(records.size(), 10u);
  HintSearch hs;
  for (int round = 0; round < 20; ++round) {
    const Board& older = records[records.size() - 1 - round].board;
    const Board& newer = records[round].board;
    const auto id_old = hs.Post(older, -1);
    if (round % 2) std::this_thread::sleep_for(std::chrono::microseconds(200 * round));
    const auto id_new = hs.Post(newer, -1);
    ASSERT_NE(id_old, id_new);
    const auto a = wait_answer(hs);
    ASSERT_TRUE(a.has_value()) << "no answer in round " << round;
    EXPECT_EQ(a->id, id_new);
    ASSERT_EQ(a->verdict, HintVerdict::Solvable);
    ASSERT_TRUE(a->first.has_value());
    EXPECT_TRUE(newer.can_move(*a->first)) << format_move(*a->first);
    EXPECT_FALSE(hs.Take().has_value());  // each answer is taken once
  }
  // Cancel leaves nothing to take, even once the worker has finished the cancelled search: the
  // worker runs one search at a time, so the answer to a position posted after the cancel comes
  // only after that search ended, and it is that position's answer that is handed out.
  hs.Post(records[3].board, -1);
  hs.Cancel();
  EXPECT_FALSE(hs.Take().has_value());
  EXPECT_FALSE(hs.busy());
  const auto id_after = hs.Post(records[4].board, -1);
  const auto a = wait_answer(hs);
  ASSERT_TRUE(a.has_value()) << "no answer after the cancel";
  EXPECT_EQ(a->id, id_after);
  EXPECT_FALSE(hs.Take().has_value());
  EXPECT_FALSE(hs.busy());
}

// Solver for puzzle boards: a fewest-moves solution or a proof that there is none, and a fast
// mode that finds some solution quickly (for hints and content checks).
//
// Sections
//   1. Options and results
//   2. Solving             solve(), solve_within()
//   3. Helpers             lower_bound(), replay()
//
// Rules are exactly Board's (see board.h): partial moves limited by the target's room, runs
// stopping at covered balls, hidden balls revealed as in the game, tubes below capacity 4 never
// finished. The solver plays the true board: it knows every colour, covered or not, but the
// moves it makes follow the covered flags. A "move" is one tap pair between two different
// tubes; put-backs are never used (they only cost a step).
//
// Search: A* over canonical states (tubes packed into 64-bit words, sorted within each group of
// equal capacity, so interchangeable tubes are stored once), with a consistent lower bound:
//   runs - colours + colours that have no bottom run in a tube able to finish
//   + colours whose runs cannot be merged onto a base without a wasted move,
// where runs counts maximal one-colour segments in all tubes; the last term is decided exactly
// per colour by a small search over that colour's runs (see solver.cpp for why no move lowers
// the sum by more than one). It is 0 on a won board. Pruning that keeps optimality: never pour from a finished
// tube (into an empty tube of larger capacity excepted), one target per group of identical
// empty tubes, no whole one-colour tube into an identical empty tube unless that finishes it.
// The fast mode is greedy best-first on the same bound.

#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/puzzle/board.h"

namespace prismora::puzzle {

// ---------------------------------------------------------------------------------------------
// 1. Options and results
// ---------------------------------------------------------------------------------------------

enum class SolveMode {
  Exact,  // fewest moves (A*)
  Fast,   // some solution, quickly (greedy best-first); not necessarily the shortest
};

struct SolveOptions {
  SolveMode mode = SolveMode::Exact;
  int max_moves = -1;  // Exact: look only for solutions of at most this many moves (-1: any)
  std::size_t max_states = 12'000'000;        // give up once this many states are stored
  std::size_t max_bytes = std::size_t(1) << 30;  // ... or the search uses this much memory
  double max_seconds = 0;                     // ... or it has run this long (0: no time limit)
  // Read between batches of states: once it holds true the search gives up (GaveUp). The flag
  // must outlive the call; another thread may set it.
  const std::atomic<bool>* cancel = nullptr;
};

enum class SolveStatus {
  Solved,               // `moves` wins the board
  Unsolvable,           // proven: no sequence of moves wins
  NoSolutionWithinLimit,  // proven: no solution of at most max_moves moves (Exact only)
  GaveUp,               // a state or memory limit was reached first; nothing is proven
};

struct SearchStats {
  std::uint64_t expanded = 0;   // states whose moves were generated
  std::uint64_t generated = 0;  // child states produced (before duplicate detection)
  std::uint64_t stored = 0;     // distinct states kept
  std::size_t peak_bytes = 0;   // memory held by the search's own tables at their largest
  double seconds = 0;           // wall time of the search
  int lower_bound = 0;          // the bound at the start
};

struct SolveResult {
  SolveStatus status = SolveStatus::GaveUp;
  bool optimal = false;     // Solved by the exact mode: no shorter solution exists
  std::vector<Move> moves;  // in board order of the board given (0-based)
  std::string reason;       // Unsolvable / limit / gave up: why, in one sentence
  SearchStats stats;
};

// "solved", "unsolvable", "no solution within limit", "gave up".
const char* status_name(SolveStatus s);

// ---------------------------------------------------------------------------------------------
// 2. Solving
// ---------------------------------------------------------------------------------------------

// Solves `board` from its current state (covered flags, finished flags and all).
SolveResult solve(const Board& board, const SolveOptions& options = {});

// The step-limit question of special levels: can the board be won in at most `step_limit`
// moves? (A win on the last allowed move is a win.) Exact search bounded by the limit; a
// negative limit means no limit.
SolveResult solve_within(const Board& board, int step_limit, SolveOptions options = {});

// ---------------------------------------------------------------------------------------------
// 3. Helpers
// ---------------------------------------------------------------------------------------------

// The admissible bound used by the search (0 on a won board; never above the fewest moves).
int lower_bound(const Board& board);

// Plays `moves` on a copy of `board`; true when every move is allowed and the board ends won.
// On failure *error (when given) names the first bad move.
bool replay(Board board, const std::vector<Move>& moves, std::string* error = nullptr);

}  // namespace prismora::puzzle

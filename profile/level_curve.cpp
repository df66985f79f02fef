/*
 * Turns a level id into the choices that shape its board, generates boards and measures how hard
 * they are. CurveFor selects a curve, from which ColoursFor takes the colour count and
 * PickPosition a place between 0 and 1 that Pick turns into an index. GradeBoard solves a board
 * and scores it through Difficulty. Apart from the constant curves no state is kept here; Generate
 * works on the generator and dice it is handed.
 */
#include "profile/level_curve.h"

#include <algorithm>
#include <cmath>

#include "core/puzzle/solver.h"

namespace prismora::curve {

// The SplitMix64 step. Each operation can be undone modulo 2^64, so different inputs give
// different outputs; the addition keeps 0 from mapping to itself.
uint64_t Mix(uint64_t x) {
  x += 0x9E3779B97F4A7C15ull;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  return x ^ (x >> 31);
}

// Mixing between the arguments makes their order count. For one table and id, different k always
// give different seeds.
uint64_t Seed(uint64_t table, uint64_t id, uint64_t k) { return Mix(Mix(Mix(table) ^ id) ^ k); }

std::optional<GlintLevelGenerator::Layers> Generate(GlintLevelGenerator& gen, uint64_t seed, int n, int height,
                                                    int family, Dice& dice, std::string& name) {
  gen.SetSeed(seed);
  const int bottles = n + 2;
  int T = 0, D = 0, A = 0, S = 0, C = 0, K = 0, E = 0;
  bool same = false;
  switch (family) {
    case 0:  // a plain shuffled deal
      name = "plain";
      break;
    case 1:  // top row grouped, pairs under matching top balls: gentler
      name = "grouped";
      // For n = 12, T is at most 2, and a T of 2 limits D to (12 - 6) / 3 = 2.
      T = n >= 6 ? dice(0, n / 6) : 0;
      D = dice(0, std::max(0, (n - 3 * T) / 3));
      A = height == 4 ? dice(1, std::max(1, n / 2)) : 0;
      break;
    case 2:  // vertical runs of three: gentle to medium
      name = "runs";
      K = dice(1, std::max(1, n / 3));
      break;
    default: {  // top colours buried at the bottom: harder
      name = "stifled";
      D = dice(0, std::max(0, n / 4));
      const int topColours = n - D;
      S = dice(1, std::max(1, std::min(topColours, (n + 1) / 2)));
      same = D > 0 && dice(0, 1) == 1;
      C = same ? dice(0, std::min(D, S)) : 0;
      if (same && 2 * C + (S - C) > n) C = 0;
      break;
    }
  }
  if (height == 4)
    return gen.GenerateGlintLevel(bottles, D, T, A, S, same, C, K, E);
  // The call for other heights takes no K, so a "runs" deal would be a plain one and is named so.
  if (family == 2) name = "plain";
  return gen.GenerateGlintHighLevel(bottles, D, T, 0, S, same, C, height, 0);
}

const std::array<Curve, 3>& Curves() {
  static const std::array<Curve, 3> curves = {{
      {"Level", 1, 9, {9, 10, 11, 12, 10, 11, 12, 11, 12, 12}, 0.05, 0.75, 1.0},
      {"Level_A", 2, 14, {8, 9, 10, 11, 9, 10, 11, 10, 11, 12}, 0.0, 0.45, 0.8},
      {"Level_B", 3, 8, {10, 11, 12, 12, 11, 12, 12, 11, 12, 12}, 0.25, 0.95, 1.0},
  }};
  return curves;
}

// Values other than 1 and 2, negative ones included, fall back to the first curve.
const Curve& CurveFor(int abValue) { return Curves()[abValue == 1 || abValue == 2 ? abValue : 0]; }

// With a ramp_every of 9, id 20 has a ramp of 3 + 18 / 9 = 5, so a cycle entry of 9 is cut to 5.
int ColoursFor(const Curve& c, int id) {
  // During the ramp the cycle only caps the size, so no block is harder than the one after it.
  const int ramp = std::min(12, 3 + (id - 2) / c.ramp_every);
  return std::min(ramp, c.cycle[id % 10]);
}

// Levels 23, 28, 33 and so on.
bool IsHidden(int id) { return id >= 20 && id % 5 == 3; }

int CandidatesFor(int id) { return id < 30 ? 6 : 10; }

int SpareTubes(int id) { return id <= 12 ? 3 : 2; }  // the first levels get one more empty tube

double PickPosition(const Curve& c, int id, int count) {
  const double along = std::min(1.0, double(id - 2) / std::max(1, count - 2));
  double p = c.p_start + (c.p_end - c.p_start) * along;
  if (id % 10 == 0 && id >= 10) p = c.p_spike;
  return p;
}

// Needs a count of at least 1. For 10 entries, 0.40 gives 3.6, rounded to index 4.
int Pick(int count, double p) {
  p = std::clamp(p, 0.0, 1.0);
  return std::clamp(static_cast<int>(std::lround(p * (count - 1))), 0, count - 1);
}

// 20 moves with 160 expanded states score 20 + 3 * log2(8) = 29. The floor of 1 keeps the score
// from dropping below the move count.
double Difficulty(int moves, std::uint64_t expanded) {
  if (moves <= 0) return 0;
  const double extra = std::max(1.0, double(expanded) / double(moves));
  return moves + 3.0 * std::log2(extra);
}

Grade GradeBoard(const puzzle::Board& board, std::size_t max_states, const std::atomic<bool>* cancel) {
  Grade g;
  g.lower_bound = puzzle::lower_bound(board);
  puzzle::SolveOptions exact;
  exact.max_states = max_states;
  exact.cancel = cancel;
  puzzle::SolveResult r = puzzle::solve(board, exact);
  g.seconds = r.stats.seconds;
  std::string err;
  if (r.status == puzzle::SolveStatus::Solved) {
    if (!puzzle::replay(board, r.moves, &err)) {
      g.why = "the exact solution does not replay: " + err;
      return g;
    }
    g.solved = true;
    g.optimal = r.optimal;
    g.moves = static_cast<int>(r.moves.size());
    g.expanded = r.stats.expanded;
    g.score = Difficulty(g.moves, g.expanded);
    return g;
  }
  if (r.status == puzzle::SolveStatus::Unsolvable) {
    g.why = r.reason.empty() ? "no sequence of moves wins" : r.reason;
    return g;
  }
  // Checked before the fallback, so a cancelled exact search does not start a second one.
  if (cancel && cancel->load()) {
    g.why = "cancelled";
    return g;
  }
  // The exact search ran out of room: any replayed solution still proves the board solvable.
  puzzle::SolveOptions fast;
  fast.mode = puzzle::SolveMode::Fast;
  fast.cancel = cancel;
  puzzle::SolveResult f = puzzle::solve(board, fast);
  g.seconds += f.stats.seconds;
  if (f.status == puzzle::SolveStatus::Solved && puzzle::replay(board, f.moves, &err)) {
    g.solved = true;
    g.moves = static_cast<int>(f.moves.size());
    g.expanded = r.stats.expanded;  // the effort spent before giving up: a floor
    // Counts at least the whole state budget, so a board the exact search gave up on is not scored
    // as an easy one.
    g.score = Difficulty(g.moves, std::max<std::uint64_t>(g.expanded, max_states));
    return g;
  }
  g.why = "undecided: " + (f.reason.empty() ? r.reason : f.reason);
  return g;
}

// Solves with one extra tube, so the result also holds for a player who adds one. Without a proven
// optimum it returns the lower bound, and never less than 1.
int ProvenMinSteps(const puzzle::Board& board, std::size_t max_states, bool* exact,
                   const std::atomic<bool>* cancel) {
  puzzle::Board helped = board;
  if (helped.add_tube(board.level_height()) < 0) helped = board;
  puzzle::SolveOptions o;
  o.max_states = max_states;
  o.cancel = cancel;
  const puzzle::SolveResult r = puzzle::solve(helped, o);
  const bool proven = r.status == puzzle::SolveStatus::Solved && r.optimal && puzzle::replay(helped, r.moves);
  if (exact) *exact = proven;
  return std::max(1, proven ? static_cast<int>(r.moves.size()) : puzzle::lower_bound(helped));
}

int FinishedTubeAtStart(const puzzle::Board& board) {
  const int h = board.level_height();
  for (int t = 0; t < board.tube_count(); ++t) {
    const puzzle::Tube& tube = board.tube(t);
    // Only full tubes count; the height test also keeps an empty tube from matching a height of 0.
    if (tube.count != h || h <= 0) continue;
    bool same = true;
    for (int i = 1; i < tube.count && same; ++i) same = tube.balls[i].colour == tube.balls[0].colour;
    if (same) return t;
  }
  return -1;
}

}  // namespace prismora::curve

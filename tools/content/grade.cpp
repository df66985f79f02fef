// Solving one board and measuring how hard it was; a small thread pool for the table work.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <thread>

#include "tools/content/content.h"

namespace prismora::content {

double Difficulty(int moves, std::uint64_t expanded) {
  if (moves <= 0) return 0;
  const double extra = std::max(1.0, double(expanded) / double(moves));
  return moves + 3.0 * std::log2(extra);
}

Grade GradeBoard(const puzzle::Board& board, std::size_t max_states) {
  Grade g;
  g.lower_bound = puzzle::lower_bound(board);
  puzzle::SolveOptions exact;
  exact.max_states = max_states;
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
  // The exact search ran out of room: any replayed solution still proves the board solvable.
  puzzle::SolveOptions fast;
  fast.mode = puzzle::SolveMode::Fast;
  puzzle::SolveResult f = puzzle::solve(board, fast);
  g.seconds += f.stats.seconds;
  if (f.status == puzzle::SolveStatus::Solved && puzzle::replay(board, f.moves, &err)) {
    g.solved = true;
    g.moves = static_cast<int>(f.moves.size());
    g.expanded = r.stats.expanded;  // the effort spent before giving up: a floor
    g.score = Difficulty(g.moves, std::max<std::uint64_t>(g.expanded, max_states));
    return g;
  }
  g.why = "undecided: " + (f.reason.empty() ? r.reason : f.reason);
  return g;
}

int ProvenMinSteps(const puzzle::Board& board, std::size_t max_states, bool* exact) {
  puzzle::Board helped = board;
  if (helped.add_tube(board.level_height()) < 0) helped = board;
  puzzle::SolveOptions o;
  o.max_states = max_states;
  const puzzle::SolveResult r = puzzle::solve(helped, o);
  const bool proven = r.status == puzzle::SolveStatus::Solved && r.optimal && puzzle::replay(helped, r.moves);
  if (exact) *exact = proven;
  return std::max(1, proven ? static_cast<int>(r.moves.size()) : puzzle::lower_bound(helped));
}

int FinishedTubeAtStart(const puzzle::Board& board) {
  const int h = board.level_height();
  for (int t = 0; t < board.tube_count(); ++t) {
    const puzzle::Tube& tube = board.tube(t);
    if (tube.count != h || h <= 0) continue;
    bool same = true;
    for (int i = 1; i < tube.count && same; ++i) same = tube.balls[i].colour == tube.balls[0].colour;
    if (same) return t;
  }
  return -1;
}

void ParallelFor(int count, int threads, const std::function<void(int)>& fn) {
  if (threads <= 0) threads = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  threads = std::min(threads, std::max(1, count));
  std::atomic<int> next{0};
  auto worker = [&] {
    for (int i = next++; i < count; i = next++) fn(i);
  };
  if (threads == 1) return worker();
  std::vector<std::thread> pool;
  for (int t = 0; t < threads; ++t) pool.emplace_back(worker);
  for (auto& t : pool) t.join();
}

}  // namespace prismora::content

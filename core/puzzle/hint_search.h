// Hint search: the one worker thread of the game. The main thread posts a position; the worker
// solves its own copy of the board and leaves an answer that the main thread takes between
// frames. A newer position cancels the search for an older one, and an answer for an older
// position is never handed out.
//
// Verdicts: Solvable (with the first move of a shortest solution within the moves left; of the
// greedy search's solution when the exact search grows past HintBudget::exact_states),
// DeadEnd (proven: no way to win from here, or none within the moves left), Unknown (the search
// ran past its time or memory budget, or was cancelled). The worker touches nothing but its own
// job and answer slots.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "core/puzzle/board.h"
#include "core/puzzle/solver.h"

namespace prismora::puzzle {

enum class HintVerdict { Solvable, DeadEnd, Unknown };

const char* verdict_name(HintVerdict v);

struct HintAnswer {
  std::uint64_t id = 0;             // the id Post returned for this position
  HintVerdict verdict = HintVerdict::Unknown;
  std::optional<Move> first;        // Solvable and not yet won: the move to show
  int moves = 0;                    // Solvable: length of the solution `first` starts
  bool shortest = true;             // Solvable: that solution is a shortest one (see HintBudget)
  double seconds = 0;               // time the search took
};

struct HintBudget {
  double seconds = 1.0;                          // wall time per search
  std::size_t max_bytes = std::size_t(256) << 20;  // memory of one search's tables
  // Without a step limit, an exact search that stores this many states gives way to the greedy
  // search, whose solution (not always a shortest one) the hint then starts: the few boards that
  // need far more (hidden balls, Level_B 873: 146,000) answer in a tenth of the time. With a step
  // limit only the exact search can say whether the moves left suffice, so it runs on.
  std::size_t exact_states = 50'000;
};

// Solves one position synchronously with the worker's rules (used by the worker, the tools and
// tests). moves_left < 0: no step limit.
HintAnswer solve_hint(const Board& board, int moves_left, const HintBudget& budget,
                      const std::atomic<bool>* cancel = nullptr);

class HintSearch {
 public:
  explicit HintSearch(HintBudget budget = {});
  ~HintSearch();  // cancels the running search and joins the worker
  HintSearch(const HintSearch&) = delete;
  HintSearch& operator=(const HintSearch&) = delete;

  // Posts a position (copied) and returns its id; any older search is cancelled.
  std::uint64_t Post(const Board& board, int moves_left);
  // Cancels whatever runs or waits; no answer will come for it.
  void Cancel();
  // The answer for the newest position once ready (each answer is taken once).
  std::optional<HintAnswer> Take();
  // The id of the newest posted position (0: none or cancelled).
  std::uint64_t latest() const;
  // True while the newest position has no answer yet.
  bool busy() const;

 private:
  struct Job {
    std::uint64_t id = 0;
    Board board;
    int moves_left = -1;
    std::shared_ptr<std::atomic<bool>> cancel;
  };
  void Run();

  const HintBudget budget_;
  mutable std::mutex mu_;
  std::condition_variable cv_;
  std::optional<Job> pending_;
  std::shared_ptr<std::atomic<bool>> running_cancel_;
  std::optional<HintAnswer> answer_;
  std::uint64_t next_id_ = 0;
  std::uint64_t latest_ = 0;
  std::uint64_t answered_ = 0;  // id of the last position the worker answered
  bool stop_ = false;
  std::thread worker_;
};

}  // namespace prismora::puzzle

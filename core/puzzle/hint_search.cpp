/*
 * Finds out on a background thread whether a position can still be won and which move to show.
 * Post replaces the waiting job and wakes Run, which solves it through solve_hint and stores the
 * answer for Take. Ids join the two sides: latest_ is the position that counts, answered_ the last
 * one answered. These fields are shared under mu_, while a running search is reached through its
 * atomic cancel flag.
 */
#include "core/puzzle/hint_search.h"

#include <chrono>

namespace prismora::puzzle {

const char* verdict_name(HintVerdict v) {
  switch (v) {
    case HintVerdict::Solvable: return "solvable";
    case HintVerdict::DeadEnd: return "dead end";
    default: return "unknown";
  }
}

HintAnswer solve_hint(const Board& board, int moves_left, const HintBudget& budget,
                      const std::atomic<bool>* cancel) {
  HintAnswer a;
  SolveOptions opts;
  opts.mode = SolveMode::Exact;
  opts.max_seconds = budget.seconds;
  opts.max_bytes = budget.max_bytes;
  opts.cancel = cancel;
  // An exact_states of 0 leaves the solver's default state cap in place.
  if (moves_left < 0 && budget.exact_states > 0) opts.max_states = budget.exact_states;
  SolveResult r = moves_left >= 0 ? solve_within(board, moves_left, opts) : solve(board, opts);
  a.seconds = r.stats.seconds;
  const bool limited_by_states = r.status == SolveStatus::GaveUp && r.stats.stored >= opts.max_states;
  if (moves_left < 0 && limited_by_states && !(cancel && cancel->load())) {
    // Too big for a shortest answer in good time: any solution's first move still helps.
    SolveOptions fast = opts;
    fast.mode = SolveMode::Fast;
    fast.max_states = SolveOptions{}.max_states;
    // The greedy run gets the rest of the time: 0.7 s if the exact one took 0.3 of 1.0. The tiny
    // floor keeps the limit positive when nothing is left.
    if (budget.seconds > 0) fast.max_seconds = std::max(budget.seconds - a.seconds, 1e-9);
    r = solve(board, fast);
    a.seconds += r.stats.seconds;
    a.shortest = false;
  }
  switch (r.status) {
    case SolveStatus::Solved:
      a.verdict = HintVerdict::Solvable;
      a.moves = static_cast<int>(r.moves.size());
      if (!r.moves.empty()) a.first = r.moves.front();
      break;
    case SolveStatus::Unsolvable:
    case SolveStatus::NoSolutionWithinLimit:
      a.verdict = HintVerdict::DeadEnd;
      break;
    default:
      a.verdict = HintVerdict::Unknown;
      break;
  }
  return a;
}

// worker_ is declared last, so the mutex and the slots exist before Run starts using them.
HintSearch::HintSearch(HintBudget budget) : budget_(budget), worker_([this] { Run(); }) {}

HintSearch::~HintSearch() {
  {
    std::lock_guard<std::mutex> lock(mu_);
    stop_ = true;
    pending_.reset();
    if (running_cancel_) running_cancel_->store(true);
  }
  // The lock is released first: Run needs mu_ to see stop_, so joining while holding it would
  // deadlock.
  cv_.notify_all();
  worker_.join();
}

std::uint64_t HintSearch::Post(const Board& board, int moves_left) {
  std::lock_guard<std::mutex> lock(mu_);
  if (running_cancel_) running_cancel_->store(true);
  Job job;
  job.id = ++next_id_;
  job.board = board;
  job.moves_left = moves_left;
  job.cancel = std::make_shared<std::atomic<bool>>(false);
  latest_ = job.id;
  answer_.reset();
  pending_ = std::move(job);
  cv_.notify_all();
  return latest_;
}

void HintSearch::Cancel() {
  std::lock_guard<std::mutex> lock(mu_);
  if (running_cancel_) running_cancel_->store(true);
  pending_.reset();
  answer_.reset();
  // Ids start at 1, so a search still winding down cannot match 0 and its answer is dropped in
  // Run.
  latest_ = 0;
}

std::optional<HintAnswer> HintSearch::Take() {
  std::lock_guard<std::mutex> lock(mu_);
  if (!answer_ || answer_->id != latest_) return std::nullopt;
  std::optional<HintAnswer> out = std::move(answer_);
  // A moved-from optional still holds a value; the reset makes a second Take return nothing.
  answer_.reset();
  return out;
}

std::uint64_t HintSearch::latest() const {
  std::lock_guard<std::mutex> lock(mu_);
  return latest_;
}

bool HintSearch::busy() const {
  std::lock_guard<std::mutex> lock(mu_);
  return latest_ != 0 && answered_ != latest_;
}

void HintSearch::Run() {
  for (;;) {
    Job job;
    {
      std::unique_lock<std::mutex> lock(mu_);
      cv_.wait(lock, [this] { return stop_ || pending_.has_value(); });
      if (stop_) return;
      job = std::move(*pending_);
      pending_.reset();
      running_cancel_ = job.cancel;
    }
    // Solved without the lock, so Post and Cancel can get in and raise the flag meanwhile.
    HintAnswer a = solve_hint(job.board, job.moves_left, budget_, job.cancel.get());
    a.id = job.id;
    std::lock_guard<std::mutex> lock(mu_);
    running_cancel_.reset();
    // A cancelled search, or one overtaken by a newer position, leaves no answer.
    if (!job.cancel->load() && job.id == latest_) {
      answered_ = job.id;
      answer_ = std::move(a);
    }
  }
}

}  // namespace prismora::puzzle

/*
 * Makes the levels past the table and keeps a few of them ready on one background thread.
 * MakeEndlessLevel draws candidate boards from fixed seeds, keeps those the solver solves, sorts
 * them by score and picks one. Prefetch queues a key; Run takes it from the front, makes it with
 * mu_ released, files it in made_ or failed_ and wakes Wait. The mutex guards this shared state,
 * while cancel_ is atomic so that a running search can read it without the lock.
 */
#include "profile/endless_levels.h"

#include <algorithm>
#include <chrono>
#include <vector>

#include "engine/log.h"
#include "profile/level_generator.h"

namespace prismora {

namespace {

// Kept apart from the table builder's tags (1..5), so no level past the table repeats a
// candidate drawn for a table.
constexpr uint64_t kEndlessTag = 0x454E444C00ull;  // "ENDL"
constexpr int kMaxDraws = 16;                       // as the builder: a finished tube draws again
constexpr std::size_t kGradeStates = 3'000'000;     // the builder's grading budget
constexpr std::size_t kKeepMade = 8;                // made levels kept (the current and the next few)

std::unique_ptr<EndlessLevels>& Slot() {
  static std::unique_ptr<EndlessLevels> instance;
  return instance;
}

struct Candidate {
  std::shared_ptr<LevelData> data;
  curve::Grade grade;
};

// The test for fifty must come first, as its levels also end in zero: 1010 gives 4, 1020 gives 3
// and 1015 gives 0.
int LevelDiffFor(int id) {
  // The builder marks the hardest of each block of ten (11..20, ...) and of fifty (11..60, ...);
  // past the table the spike that closes the block stands for it.
  if (id % 50 == 10) return 4;
  return id % 10 == 0 ? 3 : 0;
}

}  // namespace

EndlessMade MakeEndlessLevel(int id, int abValue, const std::atomic<bool>* cancel) {
  const auto t0 = std::chrono::steady_clock::now();
  EndlessMade out;
  const curve::Curve& c = curve::CurveFor(abValue);
  const uint64_t tag = kEndlessTag | c.tag;
  const int n = curve::ColoursFor(c, id);
  const int tubes = n + curve::SpareTubes(id);
  const int type = curve::IsHidden(id) ? 1 : 0;
  GlintLevelGenerator gen;
  gen.SetPortable(true);
  gen.SetLogging(false);  // refusals are part of the drawing, not faults
  std::vector<Candidate> cands;
  for (int k = 0; k < curve::CandidatesFor(id); ++k) {
    for (int a = 0; a < kMaxDraws; ++a) {
      if (cancel && cancel->load()) return out.error = "cancelled", out;
      // The attempt sits in the high 32 bits and the candidate in the low ones, so each draw has
      // its own seed input: a = 1, k = 2 gives 0x100000002 for the board and 0x1000003EA for the
      // dice.
      const uint64_t round = uint64_t(a) << 32;
      curve::Dice dice{curve::Seed(tag, id, round | uint64_t(1000 + k))};
      std::string family;
      auto rows = curve::Generate(gen, curve::Seed(tag, id, round | uint64_t(k)), n, 4, k % 4, dice, family);
      if (!rows) {
        if (a == 0) break;  // these parameters are refused: the candidate is dropped
        continue;
      }
      auto d = std::make_shared<LevelData>();
      d->Id = id;
      d->BottleCount = tubes;
      d->BottleHeight = 4;
      d->LevelType = type;
      d->Rows.assign(rows->begin(), rows->end());
      std::string err;
      auto rec = PlayableRecord(*d, &err);
      // A board that is not playable drops this candidate without another draw, while one with a
      // finished tube is drawn again, up to kMaxDraws draws in all.
      if (!rec || !rec->board.check_colour_counts().empty()) break;
      if (curve::FinishedTubeAtStart(rec->board) >= 0) continue;
      Candidate cand{d, curve::GradeBoard(rec->board, kGradeStates, cancel)};
      if (cand.grade.solved) cands.push_back(std::move(cand));
      break;
    }
  }
  if (cancel && cancel->load()) return out.error = "cancelled", out;
  if (cands.empty()) {
    out.error = "no candidate of level " + std::to_string(id) + " was proven winnable";
    return out;
  }
  // Equal scores keep their draw order, so the pick does not depend on how the library sorts.
  std::stable_sort(cands.begin(), cands.end(),
                   [](const Candidate& x, const Candidate& y) { return x.grade.score < y.grade.score; });
  Candidate& pick = cands[curve::Pick(static_cast<int>(cands.size()), curve::PickPosition(c, id, id - 1))];
  pick.data->LevelDiff = LevelDiffFor(id);
  std::string err;
  auto rec = PlayableRecord(*pick.data, &err);
  bool exact = false;
  pick.data->MinSteps = rec ? curve::ProvenMinSteps(rec->board, curve::kMinStepsStates, &exact, cancel) : 0;
  pick.data->MinStepsExact = exact;
  if (cancel && cancel->load()) return out.error = "cancelled", out;
  out.level = pick.data;
  out.grade = pick.grade;
  out.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  return out;
}

// ---- the game's worker ----

EndlessLevels& EndlessLevels::Instance() {
  auto& s = Slot();
  if (!s) s = std::make_unique<EndlessLevels>();
  return *s;
}

void EndlessLevels::ResetForTests() { Slot().reset(); }

// stop_ is set under the lock so the worker cannot miss it between testing its condition and going
// to sleep. cancel_ then cuts short a level in the making, and the join must end before the
// members the thread uses are destroyed.
EndlessLevels::~EndlessLevels() {
  {
    std::lock_guard<std::mutex> lock(mu_);
    stop_ = true;
    queue_.clear();
  }
  cancel_ = true;
  cv_.notify_all();
  if (worker_.joinable()) worker_.join();
}

// Called with mu_ held, which keeps two callers from each starting a thread; the new one waits for
// the lock in Run.
void EndlessLevels::Start() {
  if (!worker_.joinable()) worker_ = std::thread([this] { Run(); });
}

std::shared_ptr<LevelData> EndlessLevels::Ready(int id, int abValue) {
  std::lock_guard<std::mutex> lock(mu_);
  auto it = made_.find({abValue, id});
  return it == made_.end() ? nullptr : it->second;
}

void EndlessLevels::Prefetch(int id, int abValue) {
  if (id < 1 || id > kMaxLevelNumber) return;
  std::lock_guard<std::mutex> lock(mu_);
  const Key key{abValue, id};
  // A failed key stays refused for the life of this object, since the same seeds would only repeat
  // the work.
  if (made_.count(key) || failed_.count(key) || running_ == key) return;
  if (std::find(queue_.begin(), queue_.end(), key) != queue_.end()) return;
  queue_.push_front(key);
  Start();
  cv_.notify_all();
}

std::shared_ptr<LevelData> EndlessLevels::Wait(int id, int abValue) {
  if (id < 1 || id > kMaxLevelNumber) return nullptr;
  // Before the lock is taken, because Prefetch locks mu_ itself and one thread must not lock a
  // std::mutex twice.
  Prefetch(id, abValue);
  std::unique_lock<std::mutex> lock(mu_);
  const Key key{abValue, id};
  {
    // The level wanted now goes before any level fetched ahead.
    auto it = std::find(queue_.begin(), queue_.end(), key);
    if (it != queue_.end()) {
      queue_.erase(it);
      queue_.push_front(key);
    }
  }
  doneCv_.wait(lock, [&] { return stop_ || made_.count(key) || failed_.count(key); });
  auto it = made_.find(key);
  return it == made_.end() ? nullptr : it->second;
}

bool EndlessLevels::Busy() const {
  std::lock_guard<std::mutex> lock(mu_);
  return !queue_.empty() || running_ != Key{0, 0};
}

double EndlessLevels::LastSeconds() const {
  std::lock_guard<std::mutex> lock(mu_);
  return lastSeconds_;
}

void EndlessLevels::Run() {
  std::unique_lock<std::mutex> lock(mu_);
  for (;;) {
    cv_.wait(lock, [&] { return stop_ || !queue_.empty(); });
    if (stop_) return;
    const Key key = queue_.front();
    queue_.pop_front();
    // Set before unlocking, so that a key gone from the queue is still seen as in hand and is not
    // queued twice.
    running_ = key;
    lock.unlock();
    EndlessMade made = MakeEndlessLevel(key.second, key.first, &cancel_);
    lock.lock();
    running_ = {0, 0};
    if (stop_) return;
    if (made.level) {
      // Keep the newest few: the level played and the ones fetched ahead of it.
      if (made_.size() >= kKeepMade) made_.erase(made_.begin());
      made_[key] = made.level;
      lastSeconds_ = made.seconds;
    } else {
      failed_[key] = made.error;
      eng::LogError("EndlessLevels: level " + std::to_string(key.second) + ": " + made.error);
    }
    doneCv_.notify_all();
  }
}

}  // namespace prismora

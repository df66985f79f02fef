// EndlessLevels: the numbered levels after the last level of the table.
//
// Level N past the table is made from seeds that depend only on N and on the table it continues
// (Level, Level_A or Level_B: the curve the player's A/B group plays), so every player of that
// table gets the same level N on every machine: the generator draws with its portable rule and
// every choice after it (grading, the pick) is the solver's deterministic work, never a clock.
// The curve rules are the content builder's (profile/level_curve.h): as many candidates as a
// late table level, graded by the exact solver, the pick at the position of the table's last
// level (its spikes on every tenth level), with the table's covered-ball and spare-tube rules.
// Only a candidate the solver proved winnable is picked; its MinSteps is worked out as the
// builder does.
//
// Making a level takes the exact search of ten boards (about a second, see docs/CONTENT.md), so
// the game makes it on a worker thread of its own while the level before it is played
// (Prefetch); the level screen takes it ready (Ready) when the player gets there.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "core/load_table.h"
#include "profile/level_curve.h"

namespace prismora {

// The highest level number the game plays (the player server's limit too).
inline constexpr int kMaxLevelNumber = 100000;

struct EndlessMade {
  std::shared_ptr<LevelData> level;  // null when no candidate was proven (or cancelled)
  curve::Grade grade;                // the picked candidate's
  double seconds = 0;                // wall time of making it
  std::string error;
};

// Makes level `id` continuing the table of A/B value `abValue` (synchronous; the worker, tests
// and tools call it). `cancel` stops it early (an empty result).
EndlessMade MakeEndlessLevel(int id, int abValue, const std::atomic<bool>* cancel = nullptr);

class EndlessLevels {
 public:
  static EndlessLevels& Instance();
  // Stops the worker and forgets every made level.
  static void ResetForTests();

  EndlessLevels() = default;
  ~EndlessLevels();  // cancels the running job and joins the worker
  EndlessLevels(const EndlessLevels&) = delete;
  EndlessLevels& operator=(const EndlessLevels&) = delete;

  // The level if it is made (null otherwise; nothing is queued).
  std::shared_ptr<LevelData> Ready(int id, int abValue);
  // Queues level id for the worker (no-op when made or queued). The newest wish goes first.
  void Prefetch(int id, int abValue);
  // The level, made on the calling thread's behalf when not ready yet: waits for the worker.
  // Only for a start that cannot wait a frame (a level opened before its prefetch ended).
  std::shared_ptr<LevelData> Wait(int id, int abValue);
  // Whether the worker is making or has queued a level.
  bool Busy() const;
  // Wall time the last level took to make (0 before any).
  double LastSeconds() const;

 private:
  using Key = std::pair<int, int>;  // (abValue, id)
  void Run();
  void Start();

  mutable std::mutex mu_;
  std::condition_variable cv_, doneCv_;
  std::deque<Key> queue_;
  std::map<Key, std::shared_ptr<LevelData>> made_;
  std::map<Key, std::string> failed_;
  Key running_{0, 0};
  std::atomic<bool> cancel_{false};
  bool stop_ = false;
  double lastSeconds_ = 0;
  std::thread worker_;
};

}  // namespace prismora

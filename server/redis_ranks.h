// The rankings as Redis sorted sets: one set for the global ranking and one per level, members
// the players' row numbers, scores their ranking keys made exact in a double (the level or move
// count times 2^36 plus the sequence number, so the set's order is the key's order). Redis holds
// nothing that only lives there: every score is written after the PostgreSQL commit with
// ZADD LT (a player's keys only ever fall, so an old value never overwrites a newer one), and a
// marker key says the sets are complete. When the marker is missing (Redis new, emptied or
// restarted) the store rebuilds the sets from PostgreSQL on a thread of its own and every caller
// answers from PostgreSQL meanwhile. When a score could not be written (Redis unreachable) the
// sets are marked incomplete as soon as Redis answers again, so they are rebuilt.
#pragma once

#include <hiredis/hiredis.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace prismora::server {

class RedisRanks {
 public:
  // Streams every player's (num, rank_key) and every best move count's (level, num, step_key)
  // from one snapshot of the database.
  using PlayerSink = std::function<bool(int64_t num, int64_t rankKey)>;
  using BestSink = std::function<bool(int32_t level, int64_t num, int64_t stepKey)>;
  using Loader = std::function<bool(const PlayerSink&, const BestSink&, std::string* error)>;

  RedisRanks() = default;
  ~RedisRanks();
  RedisRanks(const RedisRanks&) = delete;
  RedisRanks& operator=(const RedisRanks&) = delete;

  // hostPort "HOST:PORT"; Redis need not be up yet. False with *error for a malformed address.
  bool Open(const std::string& hostPort, Loader loader, std::string* error);
  void Close();

  // After a commit: the player's new keys.
  void SetRank(int64_t num, int64_t rankKey);
  void SetStep(int32_t level, int64_t num, int64_t stepKey);

  // The global ranking around a player (its current key repaired into the set first). nullopt:
  // answer from the database (Redis unreachable, or the sets are being rebuilt).
  struct Window {
    int64_t place = 0, total = 0, start = 0;  // start: place of around[0]
    std::vector<int64_t> top, around;         // row numbers in ranking order
  };
  std::optional<Window> Global(int64_t num, int64_t rankKey);
  struct LevelTop {
    int64_t place = 0;
    std::vector<int64_t> top;
  };
  std::optional<LevelTop> Level(int32_t level, int64_t num, int64_t stepKey, int rows);

  // The database changed behind the sets' back (seeding): they are rebuilt.
  void Invalidate();

  // Whether Redis answered the last request with complete sets (callers then prefer it).
  bool Live() const { return live_; }
  // Number of completed rebuilds (tests and logs).
  int Rebuilds() const { return rebuilds_; }

  static constexpr const char* kGlobalKey = "prismora:rank";
  static constexpr const char* kLevelPrefix = "prismora:level:";
  static constexpr const char* kMarkerKey = "prismora:complete";
  static constexpr const char* kLockKey = "prismora:rebuilding";

 private:
  struct Reply;
  redisContext* Acquire();
  void Release(redisContext* c, bool broken);
  // Runs one command; null reply when Redis could not be reached (the context is dropped).
  Reply Command(const std::vector<std::string>& args);
  // Every 250 ms: looks for the marker, rebuilds the sets when it is missing.
  void Monitor();
  void Rebuild();

  std::string host_;
  int port_ = 0;
  Loader loader_;
  std::mutex mu_;
  std::vector<redisContext*> idle_;
  std::chrono::steady_clock::time_point retryAt_{};
  bool stale_ = false;  // a score could not be written: the sets must be rebuilt
  std::atomic<bool> live_{false};
  std::atomic<int> rebuilds_{0};
  std::atomic<bool> closing_{false};
  std::condition_variable wake_;
  std::thread monitorThread_;
};

// The exact double score of a ranking key in the sets; nullopt once the sequence number no
// longer fits (the caller then answers from the database).
std::optional<int64_t> RankScore(int64_t rankKey);
std::optional<int64_t> StepScore(int64_t stepKey);

}  // namespace prismora::server

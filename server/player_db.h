// The player server's storage: one SQLite file in WAL mode, every statement prepared once.
//
//   players       one row per account: the secret id, nickname, region, avatar, level,
//                 rank_key (the global ranking order: higher level first, then whoever reached
//                 that level first), creation and update times (ms since the epoch).
//   level_counts  players per level, so a place is 1 + the players on higher levels (a sum over
//                 at most one row per level) + those who reached the same level earlier (a range
//                 of the rank_key index).
//   best_steps    each player's fewest moves per won level, with step_key (fewer moves first,
//                 then whoever set it first); step_counts holds players per (level, moves).
//   meta          the sequence counter behind both tie orders.
//
// Writes go through one writer thread that gathers the writes waiting at that moment into one
// transaction (synchronous FULL) and answers them only after the commit, so a crash loses
// nothing that was answered, and many concurrent writers share one disk flush. Reads take a
// connection of their own from a pool and run in one read transaction (a consistent snapshot).
// Every method may be called from any thread.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace prismora::server {

// One player as the answers show it.
struct PlayerRow {
  int64_t num = 0;  // internal row number
  std::string id;   // secret account id
  std::string nickname;
  std::string region;
  int32_t head = 1;
  int32_t level = 1;
  int64_t c_time = 0;
  int64_t u_time = 0;
  int64_t place = 0;  // place in the ranking the row belongs to (1 is best)
  int32_t step = 0;   // level rankings: the player's fewest moves on that level
};

struct NewPlayer {
  std::string nickname;
  int32_t level = 1;
  std::string region = "US";
  int32_t head = 1;
};

struct PlayerUpdate {
  int32_t level = 1;
  int32_t head = 1;
  int32_t step = -1;                    // -1: a profile change, no level won
  std::optional<std::string> nickname;  // absent: keep the stored one
  // The fewest moves a level can be won in (empty: any count of at least 1). A move count below
  // it for the level it belongs to is refused and nothing is written.
  std::function<int32_t(int32_t level)> minSteps;
};

struct UpdateResult {
  bool found = false;
  PlayerRow player;
  int32_t wonLevel = 0;  // the level the move count belongs to (0: none)
  int32_t belowMinimum = 0;  // the refused count's minimum on wonLevel (0: not refused)
  std::vector<PlayerRow> levelRanks;
};

struct RankingResult {
  bool found = false;
  std::vector<PlayerRow> top;
  std::vector<PlayerRow> around;
};

// A seeded best move count (benchmarks and tests).
struct SeedBest {
  size_t player = 0;  // index into the seeded players
  int32_t level = 0;
  int32_t step = 0;
};

class PlayerDb {
 public:
  static constexpr int kTopRows = 11;
  static constexpr int kAroundRows = 7;
  static constexpr int kLevelRows = 5;
  static constexpr int32_t kMaxLevel = 100000;
  static constexpr int32_t kMaxStep = 100000;

  PlayerDb();
  ~PlayerDb();
  PlayerDb(const PlayerDb&) = delete;
  PlayerDb& operator=(const PlayerDb&) = delete;

  // Opens (creating) the file and its tables and starts the writer. False with *error set when
  // the file cannot be used.
  bool Open(const std::string& path, std::string* error);
  void Close();

  // Every operation: nullopt (and *error) on a storage failure.
  std::optional<PlayerRow> Create(const NewPlayer& player, std::string* error);
  // Level only rises. A move count (step >= 1) belongs to level U - 1 when the uploaded level U
  // is above the stored one (a first win uploads the next level), otherwise to level U itself
  // (a replay uploads the replayed level).
  std::optional<UpdateResult> Update(const std::string& id, const PlayerUpdate& update, std::string* error);
  std::optional<RankingResult> Ranking(const std::string& id, std::string* error);
  // Inserts many players (and best move counts) in one transaction; their ids in order.
  std::optional<std::vector<std::string>> Seed(const std::vector<NewPlayer>& players,
                                               const std::vector<SeedBest>& bests, std::string* error);

  struct Conn;  // a connection with its prepared statements

 private:
  struct Job;
  void WriterLoop();
  void CheckpointLoop(Conn& c);
  bool RunWrite(std::function<bool(Conn&, std::string*)> work, std::string* error);
  std::unique_ptr<Conn> AcquireReader(std::string* error);
  void ReleaseReader(std::unique_ptr<Conn> conn);

  std::string path_;
  std::unique_ptr<Conn> writer_;
  std::thread writerThread_;
  std::thread checkpointThread_;
  std::mutex jobsMu_;
  std::condition_variable jobsCv_;
  std::condition_variable stopCv_;
  std::deque<std::shared_ptr<Job>> jobs_;
  bool stopping_ = false;

  std::mutex readersMu_;
  std::vector<std::unique_ptr<Conn>> readers_;
};

// A new secret account id: 128 random bits from the kernel as 32 lower-case hex digits.
std::string NewPlayerId();
// Whether text has the shape of an account id (32 lower-case hex digits).
bool LooksLikePlayerId(const std::string& text);
// Milliseconds since the epoch.
int64_t NowMs();

}  // namespace prismora::server

// The player server's storage interface and the records it trades in. Two implementations:
// SqliteStore (server/sqlite_store.h, one file, the default) and PgStore (server/pg_store.h,
// PostgreSQL, optionally with the rankings in Redis sorted sets). Both keep the same tables, the
// same ranking keys and the same answers; every method may be called from any thread, and a
// write is answered only once it is committed.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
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
  // it for the level it belongs to is refused and nothing is written (see RefusedMinimum).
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

// Why an operation failed: the store could not be reached at all (the database is down or
// restarting: the request may be sent again, HTTP 503), or anything else (HTTP 500).
struct StoreError {
  bool unavailable = false;
  std::string text;
};

class PlayerStore {
 public:
  static constexpr int kTopRows = 11;
  static constexpr int kAroundRows = 7;
  static constexpr int kLevelRows = 5;
  static constexpr int32_t kMaxLevel = 100000;
  static constexpr int32_t kMaxStep = 100000;

  virtual ~PlayerStore() = default;

  // Every operation: nullopt (and *error) on a storage failure.
  virtual std::optional<PlayerRow> Create(const NewPlayer& player, StoreError* error) = 0;
  // Level only rises. A move count (step >= 1) belongs to level U - 1 when the uploaded level U
  // is above the stored one (a first win uploads the next level), otherwise to level U itself
  // (a replay uploads the replayed level).
  virtual std::optional<UpdateResult> Update(const std::string& id, const PlayerUpdate& update,
                                             StoreError* error) = 0;
  virtual std::optional<RankingResult> Ranking(const std::string& id, StoreError* error) = 0;
  // Inserts many players (and best move counts) in one transaction; their ids in order.
  virtual std::optional<std::vector<std::string>> Seed(const std::vector<NewPlayer>& players,
                                                       const std::vector<SeedBest>& bests, StoreError* error) = 0;
  // Stops after the writes in progress are stored.
  virtual void Close() = 0;
};

// Ranking keys: the level (or move count) in the high bits, the sequence number below, so one
// integer index orders players and breaks ties by who came first.
namespace keys {
constexpr int kSeqBits = 40;
constexpr int64_t kSeqLimit = int64_t{1} << kSeqBits;
constexpr int64_t kLevelKeyBase = int64_t{1} << 20;  // above kMaxLevel

constexpr int64_t RankKey(int32_t level, int64_t seq) { return ((kLevelKeyBase - level) << kSeqBits) | seq; }
constexpr int64_t LevelKeyStart(int32_t level) { return (kLevelKeyBase - level) << kSeqBits; }
constexpr int64_t StepKey(int32_t step, int64_t seq) { return (int64_t{step} << kSeqBits) | seq; }
constexpr int64_t StepKeyStart(int32_t step) { return int64_t{step} << kSeqBits; }
}  // namespace keys

// Puts the rows around a player in order: `before` (nearest first, as read from the index
// downwards), the player and `after`, numbering places from the player's place.
std::vector<PlayerRow> AroundRows(std::vector<PlayerRow> before, PlayerRow me, int64_t place,
                                  std::vector<PlayerRow> after);
// How many rows before and after a player at `place` of `total` the 7 around it take: three
// either side, shifted at the ends of the ranking.
void AroundWindow(int64_t place, int64_t total, int64_t* nBefore, int64_t* nAfter);
// The leading rows of a level's ranking (already numbered), with the player's own row (place
// ownPlace, best ownStep) taking the last slot when it is not among them.
std::vector<PlayerRow> LevelRanking(std::vector<PlayerRow> top, const PlayerRow& me, int32_t ownStep,
                                    int64_t ownPlace);

// The level an upload's move count belongs to, given the player's stored level: U - 1 when the
// uploaded level U is above it (a first win), else U (a replay).
constexpr int32_t WonLevel(int32_t uploaded, int32_t stored) { return uploaded > stored ? uploaded - 1 : uploaded; }
// The one move count rule every store applies, under the lock of the player's row (the won level
// depends on the stored level): the minimum of the won level when update.step is below it, else
// 0 (not refused, or no minimums given).
int32_t RefusedMinimum(const PlayerUpdate& update, int32_t stored);
// Whether some stored level could make the upload's move count too few (false: RefusedMinimum
// is 0 whatever the stored level, and a store need not read the row first).
bool MayBeBelowMinimum(const PlayerUpdate& update);

// A new secret account id: 128 random bits from the kernel as 32 lower-case hex digits.
std::string NewPlayerId();
// Whether text has the shape of an account id (32 lower-case hex digits).
bool LooksLikePlayerId(const std::string& text);
// Milliseconds since the epoch.
int64_t NowMs();

// The --store value as it may be logged: any password in it replaced by "***".
std::string MaskSecrets(const std::string& store);

}  // namespace prismora::server

// The player server's default store: one SQLite file in WAL mode, every statement prepared once.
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

#include "server/player_store.h"

namespace prismora::server {

class SqliteStore : public PlayerStore {
 public:
  SqliteStore();
  ~SqliteStore() override;
  SqliteStore(const SqliteStore&) = delete;
  SqliteStore& operator=(const SqliteStore&) = delete;

  // Opens (creating) the file and its tables and starts the writer. False with *error set when
  // the file cannot be used.
  bool Open(const std::string& path, std::string* error);
  void Close() override;

  // The store's interface: the operations below, their failures never "unavailable" (the file
  // is local).
  std::optional<PlayerRow> Create(const NewPlayer& player, StoreError* error) override;
  std::optional<UpdateResult> Update(const std::string& id, const PlayerUpdate& update, StoreError* error) override;
  std::optional<RankingResult> Ranking(const std::string& id, StoreError* error) override;
  std::optional<std::vector<std::string>> Seed(const std::vector<NewPlayer>& players,
                                               const std::vector<SeedBest>& bests, StoreError* error) override;

  // The same operations with the failure as text.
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
  // A won level's leading rows and the player's own row, read after the upload's commit.
  bool AnswerLevelRanking(const PlayerRow& me, int32_t level, int32_t best, int64_t bestKey,
                          std::vector<PlayerRow>* out, std::string* error);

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

}  // namespace prismora::server

// The player store on PostgreSQL (libpqxx): the same tables and keys as the SQLite store
// (players, level_counts, best_steps, step_counts; the sequence behind both tie orders is the
// sequence rank_seq), so places are computed the same way. Any number of servers may share one
// database. Every write is one transaction that locks the player's row first (concurrent writes
// of one player are serialised by the database) and is answered only after its commit: the
// group commit is PostgreSQL's own. Reads run in one repeatable-read snapshot.
//
// Connections come from a pool of at most `pool`; a connection that broke (the database was
// stopped or restarted) is dropped with every idle one, the request is tried once more on a new
// connection and otherwise answered as unavailable, so servers reconnect by themselves.
//
// With a Redis address the global and level rankings come from Redis sorted sets
// (server/redis_ranks.h), rebuilt from this database whenever they are missing.
#pragma once

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <pqxx/connection>

#include "server/player_store.h"

namespace prismora::server {

class RedisRanks;

class PgStore : public PlayerStore {
 public:
  struct Options {
    std::string conninfo;  // libpq URI or key=value string
    std::string redis;     // HOST:PORT, or empty
    int pool = 32;         // connections at most
  };

  PgStore();
  ~PgStore() override;
  PgStore(const PgStore&) = delete;
  PgStore& operator=(const PgStore&) = delete;

  // Connects, creates the tables when missing, and starts the Redis rankings when asked for.
  bool Open(const Options& options, std::string* error);
  void Close() override;

  std::optional<PlayerRow> Create(const NewPlayer& player, StoreError* error) override;
  std::optional<UpdateResult> Update(const std::string& id, const PlayerUpdate& update, StoreError* error) override;
  std::optional<RankingResult> Ranking(const std::string& id, StoreError* error) override;
  std::optional<std::vector<std::string>> Seed(const std::vector<NewPlayer>& players,
                                               const std::vector<SeedBest>& bests, StoreError* error) override;

 private:
  using Conn = pqxx::connection;
  std::unique_ptr<Conn> Connect();
  std::unique_ptr<Conn> Acquire(StoreError* error);
  void Release(std::unique_ptr<Conn> c);
  // Runs work on a pooled connection with the retries described above.
  bool Run(const std::function<void(Conn&)>& work, StoreError* error);
  bool LoadRanks(const std::function<bool(int64_t, int64_t)>& player,
                 const std::function<bool(int32_t, int64_t, int64_t)>& best, std::string* error);

  Options options_;
  std::mutex mu_;
  std::condition_variable freed_;
  std::vector<std::unique_ptr<Conn>> idle_;
  int open_ = 0;  // connections in use or idle
  bool closed_ = true;
  std::unique_ptr<RedisRanks> redis_;
};

}  // namespace prismora::server

/*
 * Keeps players, their ranking and their best move counts in PostgreSQL, with an optional copy of
 * both orders in Redis. A request goes through Run, which borrows a pooled connection from
 * Acquire, executes a callback holding one transaction, and hands the connection to Release or
 * discards it. Writes go through two SQL functions defined in the schema; their keys are then
 * mirrored to Redis. Rankings try Redis first and fall back to counting in PostgreSQL. The pool
 * state (idle_, open_, closed_) is touched only under mu_. Open must succeed before requests are
 * served, since Acquire refuses while closed_ is set.
 */
#include "server/pg_store.h"

#include <pqxx/pqxx>

#include <chrono>
#include <cstdlib>
#include <iostream>
#include <map>

#include "server/redis_ranks.h"

namespace prismora::server {

namespace {

using namespace std::chrono_literals;
using keys::LevelKeyStart;
using keys::RankKey;
using keys::StepKey;
using keys::StepKeyStart;

// Created once per database; the advisory lock keeps servers starting together from racing.
const char* kSchema = R"sql(
SELECT pg_advisory_xact_lock(7216531);
CREATE TABLE IF NOT EXISTS players(
  num BIGSERIAL PRIMARY KEY,
  id TEXT NOT NULL UNIQUE,
  nickname TEXT NOT NULL,
  region TEXT NOT NULL,
  head INTEGER NOT NULL,
  level INTEGER NOT NULL,
  rank_key BIGINT NOT NULL UNIQUE,
  c_time BIGINT NOT NULL,
  u_time BIGINT NOT NULL);
CREATE TABLE IF NOT EXISTS level_counts(
  level INTEGER PRIMARY KEY,
  players BIGINT NOT NULL);
CREATE TABLE IF NOT EXISTS best_steps(
  level INTEGER NOT NULL,
  player BIGINT NOT NULL,
  step INTEGER NOT NULL,
  step_key BIGINT NOT NULL,
  PRIMARY KEY(level, player));
CREATE UNIQUE INDEX IF NOT EXISTS best_steps_order ON best_steps(level, step_key);
CREATE TABLE IF NOT EXISTS step_counts(
  level INTEGER NOT NULL,
  step INTEGER NOT NULL,
  players BIGINT NOT NULL,
  PRIMARY KEY(level, step));
CREATE SEQUENCE IF NOT EXISTS rank_seq MINVALUE 1 MAXVALUE 1099511627775;

-- Rank and step keys as in server/player_store.h (keys::): (2^20 - level) << 40 | sequence and
-- moves << 40 | sequence.
-- A new account in one round trip: its row, the level count, its place.
CREATE OR REPLACE FUNCTION prismora_create(p_id text, p_nick text, p_region text, p_head int, p_level int,
    p_now bigint, OUT o_num bigint, OUT o_key bigint, OUT o_place bigint) LANGUAGE plpgsql AS $$
BEGIN
  o_key := ((1048576 - p_level)::bigint << 40) | nextval('rank_seq');
  INSERT INTO players(id, nickname, region, head, level, rank_key, c_time, u_time)
    VALUES (p_id, p_nick, p_region, p_head, p_level, o_key, p_now, p_now) RETURNING num INTO o_num;
  INSERT INTO level_counts(level, players) VALUES (p_level, 1)
    ON CONFLICT (level) DO UPDATE SET players = level_counts.players + 1;
  o_place := 1 + (SELECT coalesce(sum(players), 0) FROM level_counts WHERE level > p_level)
    + (SELECT count(*) FROM players WHERE rank_key >= ((1048576 - p_level)::bigint << 40) AND rank_key < o_key);
END $$;

-- An upload in one round trip, the same rules as the SQLite store: the player's row locked
-- first, the level only rises (a new rank key and level counts when it does), a move count is
-- kept only when below the player's best on the won level (a new step key and step counts).
CREATE OR REPLACE FUNCTION prismora_upload(p_id text, p_level int, p_head int, p_step int, p_nick text,
    p_now bigint, OUT o_found boolean, OUT o_num bigint, OUT o_nickname text, OUT o_region text,
    OUT o_head int, OUT o_level int, OUT o_ctime bigint, OUT o_utime bigint, OUT o_rank_key bigint,
    OUT o_new_rank boolean, OUT o_won int, OUT o_best int, OUT o_best_key bigint, OUT o_new_best boolean)
    LANGUAGE plpgsql AS $$
DECLARE
  v_stored int;
  v_old_step int;
  v_old_key bigint;
BEGIN
  o_won := 0;
  o_new_rank := false;
  o_new_best := false;
  SELECT num, nickname, region, level, rank_key, c_time
    INTO o_num, o_nickname, o_region, v_stored, o_rank_key, o_ctime
    FROM players WHERE id = p_id FOR UPDATE;
  o_found := FOUND;
  IF NOT o_found THEN RETURN; END IF;
  o_level := v_stored;
  IF p_level > v_stored THEN
    o_new_rank := true;
    o_rank_key := ((1048576 - p_level)::bigint << 40) | nextval('rank_seq');
    UPDATE level_counts SET players = players - 1 WHERE level = v_stored;
    INSERT INTO level_counts(level, players) VALUES (p_level, 1)
      ON CONFLICT (level) DO UPDATE SET players = level_counts.players + 1;
    o_level := p_level;
  END IF;
  IF p_nick IS NOT NULL THEN o_nickname := p_nick; END IF;
  o_head := p_head;
  o_utime := p_now;
  UPDATE players SET nickname = o_nickname, head = o_head, level = o_level, rank_key = o_rank_key, u_time = p_now
    WHERE num = o_num;
  IF p_step < 1 THEN RETURN; END IF;
  o_won := CASE WHEN o_new_rank THEN p_level - 1 ELSE p_level END;
  SELECT step, step_key INTO v_old_step, v_old_key FROM best_steps WHERE level = o_won AND player = o_num;
  IF v_old_key IS NULL OR p_step < v_old_step THEN
    -- A new best (a tie keeps the earlier one, which came first).
    IF v_old_key IS NOT NULL THEN
      UPDATE step_counts SET players = players - 1 WHERE level = o_won AND step = v_old_step;
    END IF;
    o_best := p_step;
    o_best_key := (p_step::bigint << 40) | nextval('rank_seq');
    o_new_best := true;
    INSERT INTO best_steps(level, player, step, step_key) VALUES (o_won, o_num, o_best, o_best_key)
      ON CONFLICT (level, player) DO UPDATE SET step = excluded.step, step_key = excluded.step_key;
    INSERT INTO step_counts(level, step, players) VALUES (o_won, o_best, 1)
      ON CONFLICT (level, step) DO UPDATE SET players = step_counts.players + 1;
  ELSE
    o_best := v_old_step;
    o_best_key := v_old_key;
  END IF;
END $$;
)sql";

// ReadRow reads these columns by position, so a change in the order here must be made there too.
// The alias p is required in every query using it.
#define PLAYER_COLS "p.num, p.id, p.nickname, p.region, p.head, p.level, p.c_time, p.u_time"
// Unlike PLAYER_COLS this leaves out the id, which the caller already has, and carries rank_key at
// index 5. Only Find reads this layout.
#define FIND_COLS "num, nickname, region, head, level, rank_key, c_time, u_time"

// Prepared by Connect under these names. The sums use coalesce because a sum over no rows is NULL,
// which could not be read as an integer, and the cast is there because PostgreSQL sums bigint
// values as numeric. The last two entries read the OUT parameters of the schema's functions, so
// names must match there and positions must match in Create and Update.
const std::pair<const char*, const char*> kStatements[] = {
    {"find", "SELECT " FIND_COLS " FROM players WHERE id = $1"},
    {"sum_above", "SELECT coalesce(sum(players), 0)::bigint FROM level_counts WHERE level > $1"},
    {"count_level_before", "SELECT count(*) FROM players WHERE rank_key >= $1 AND rank_key < $2"},
    {"total", "SELECT coalesce(sum(players), 0)::bigint FROM level_counts"},
    {"top", "SELECT " PLAYER_COLS " FROM players p ORDER BY p.rank_key LIMIT $1"},
    {"before", "SELECT " PLAYER_COLS " FROM players p WHERE p.rank_key < $1 ORDER BY p.rank_key DESC LIMIT $2"},
    {"after", "SELECT " PLAYER_COLS " FROM players p WHERE p.rank_key > $1 ORDER BY p.rank_key LIMIT $2"},
    {"steps_below", "SELECT coalesce(sum(players), 0)::bigint FROM step_counts WHERE level = $1 AND step < $2"},
    {"count_step_before", "SELECT count(*) FROM best_steps WHERE level = $1 AND step_key >= $2 AND step_key < $3"},
    {"level_top", "SELECT " PLAYER_COLS ", b.step FROM best_steps b JOIN players p ON p.num = b.player "
                  "WHERE b.level = $1 ORDER BY b.step_key LIMIT $2"},
    {"rows_by_num", "SELECT " PLAYER_COLS " FROM players p WHERE p.num = ANY($1::bigint[])"},
    {"level_rows_by_num", "SELECT " PLAYER_COLS ", b.step FROM best_steps b JOIN players p ON p.num = b.player "
                          "WHERE b.level = $1 AND b.player = ANY($2::bigint[])"},
    {"lock_level", "SELECT level FROM players WHERE id = $1 FOR UPDATE"},
    {"create", "SELECT o_num, o_key, o_place FROM prismora_create($1, $2, $3, $4, $5, $6)"},
    {"upload", "SELECT o_found, o_num, o_nickname, o_region, o_head, o_level, o_ctime, o_utime, o_rank_key, "
               "o_new_rank, o_won, o_best, o_best_key, o_new_best FROM prismora_upload($1, $2, $3, $4, $5, $6)"},
};

// withStep may be true only for queries that append b.step after PLAYER_COLS, as index 8. The
// place is not a stored column, so callers fill it in afterwards.
PlayerRow ReadRow(const pqxx::row& r, bool withStep) {
  PlayerRow p;
  p.num = r[0].as<int64_t>();
  p.id = r[1].as<std::string>();
  p.nickname = r[2].as<std::string>();
  p.region = r[3].as<std::string>();
  p.head = r[4].as<int32_t>();
  p.level = r[5].as<int32_t>();
  p.c_time = r[6].as<int64_t>();
  p.u_time = r[7].as<int64_t>();
  if (withStep) p.step = r[8].as<int32_t>();
  return p;
}

std::vector<PlayerRow> ReadRows(const pqxx::result& res, bool withStep) {
  std::vector<PlayerRow> out;
  for (const auto& r : res) out.push_back(ReadRow(r, withStep));
  return out;
}

// The rank key travels beside the row because Place and the neighbour queries need it to locate
// the player in the global order.
struct Found {
  PlayerRow row;
  int64_t rankKey = 0;
};

// The id column is unique, so there is at most one row. An unknown id gives nullopt, while
// database errors leave as exceptions for Run to sort out.
std::optional<Found> Find(pqxx::transaction_base& tx, const std::string& id) {
  pqxx::result res = tx.exec_prepared("find", id);
  if (res.empty()) return std::nullopt;
  const auto& r = res[0];
  Found f;
  f.row.num = r[0].as<int64_t>();
  f.row.id = id;
  f.row.nickname = r[1].as<std::string>();
  f.row.region = r[2].as<std::string>();
  f.row.head = r[3].as<int32_t>();
  f.row.level = r[4].as<int32_t>();
  f.rankKey = r[5].as<int64_t>();
  f.row.c_time = r[6].as<int64_t>();
  f.row.u_time = r[7].as<int64_t>();
  return f;
}

// For queries that return exactly one row, such as aggregates and setval; it does not check for an
// empty result.
int64_t One(const pqxx::result& r) { return r[0][0].as<int64_t>(); }

// Whole levels above are added up from level_counts, and only players of the same level with a
// smaller key are counted one by one. With 2 players on level 5 and a player who is second on
// level 4, the place is 1 + 2 + 1 = 4. Both queries should see one snapshot, or a player moving up
// between them could be counted twice or missed.
int64_t Place(pqxx::transaction_base& tx, int32_t level, int64_t rankKey) {
  return 1 + One(tx.exec_prepared("sum_above", level)) +
         One(tx.exec_prepared("count_level_before", LevelKeyStart(level), rankKey));
}

// The same scheme as Place within one level, where fewer moves are better. If 2 players needed 10
// moves and this one is the second with 12, the place is 1 + 2 + 1 = 4. Ties are ordered by the
// sequence number in the low bits of the key, so the earlier result comes first.
int64_t StepPlace(pqxx::transaction_base& tx, int32_t level, int32_t step, int64_t stepKey) {
  return 1 + One(tx.exec_prepared("steps_below", level, step)) +
         One(tx.exec_prepared("count_step_before", level, StepKeyStart(step), stepKey));
}

// Expects best and bestKey to be the player's current entry for the level, so in Update it runs
// after the upload, in a transaction that can see that write.
std::vector<PlayerRow> PgLevelRanks(pqxx::transaction_base& tx, int32_t level, const PlayerRow& me, int32_t best,
                                    int64_t bestKey) {
  const int64_t place = StepPlace(tx, level, best, bestKey);
  std::vector<PlayerRow> rows = ReadRows(tx.exec_prepared("level_top", level, PlayerStore::kLevelRows), true);
  // The query starts at the smallest step key of the level, so the index plus one is the true
  // place.
  for (size_t i = 0; i < rows.size(); ++i) rows[i].place = static_cast<int64_t>(i) + 1;
  return LevelRanking(std::move(rows), me, best, place);
}

// A PostgreSQL array literal of row numbers.
std::string NumArray(const std::vector<int64_t>& nums) {
  // Row numbers 4 and 9 give "{4,9}", and an empty list gives "{}", which matches no row.
  std::string s = "{";
  for (size_t i = 0; i < nums.size(); ++i) s += (i ? "," : "") + std::to_string(nums[i]);
  return s + "}";
}

// Rows in the order of nums (numbered from firstPlace); nullopt when one of them is missing.
std::optional<std::vector<PlayerRow>> InOrder(const pqxx::result& res, const std::vector<int64_t>& nums,
                                              int64_t firstPlace, bool withStep) {
  // The ANY queries return rows in no particular order and once per number, hence the lookup by
  // row number.
  std::map<int64_t, PlayerRow> byNum;
  for (const auto& r : res) {
    PlayerRow p = ReadRow(r, withStep);
    byNum.emplace(p.num, std::move(p));
  }
  std::vector<PlayerRow> out;
  for (size_t i = 0; i < nums.size(); ++i) {
    auto it = byNum.find(nums[i]);
    // One missing row fails the whole list instead of leaving a gap in the places; both callers
    // then compute the ranking from PostgreSQL.
    if (it == byNum.end()) return std::nullopt;
    out.push_back(it->second);
    // With firstPlace 40, the third entry gets place 42.
    out.back().place = firstPlace + static_cast<int64_t>(i);
  }
  return out;
}

// States in which the server is gone or not there yet: connection failures (08), shutdown and
// start-up (57P01..57P03).
bool ServerDown(const std::string& sqlstate) {
  // The rfind call with position 0 is a prefix test: 08006 matches, while a unique violation,
  // 23505, does not. Run retries on a new connection for the states accepted here.
  return sqlstate.rfind("08", 0) == 0 || sqlstate == "57P01" || sqlstate == "57P02" || sqlstate == "57P03";
}

}  // namespace

// Defined here and not in the header because the unique_ptr member needs the complete RedisRanks
// type, which the header only declares.
PgStore::PgStore() = default;
PgStore::~PgStore() { Close(); }

// Throws when the server cannot be reached. It leaves open_ alone, so the caller must account for
// the new connection.
std::unique_ptr<PgStore::Conn> PgStore::Connect() {
  auto c = std::make_unique<Conn>(options_.conninfo);
  {
    // Without a surrounding transaction the SET commands last for the whole session. The block
    // ends this object before the connection is used for anything else, as libpqxx allows one
    // active transaction object per connection.
    pqxx::nontransaction n(*c);
    // Nothing waits without end: a stuck statement or lock fails the request instead.
    n.exec("SET statement_timeout = 5000; SET lock_timeout = 5000; SET idle_in_transaction_session_timeout = 10000");
  }
  // Prepared statements belong to a session, so each new connection has to get the full set.
  for (const auto& [name, sql] : kStatements) c->prepare(name, sql);
  return c;
}

// Can be called again to reopen, as it starts by closing. On failure it returns false with the
// reason in error, which must not be null. The connection is made directly and not through
// Acquire, because closed_ is still set at that point.
bool PgStore::Open(const Options& options, std::string* error) {
  Close();
  options_ = options;
  // libpq's own connect time-out, unless the connection string sets one.
  setenv("PGCONNECT_TIMEOUT", "3", 0);
  try {
    auto c = Connect();
    pqxx::work tx(*c);
    // Runs at every Open. Tables are only created when missing, so an edited column in kSchema
    // does not reach an existing database, while an edited function body does. PostgreSQL refuses
    // to replace a function whose OUT parameters have changed; such a change needs the old
    // function dropped first.
    tx.exec(kSchema);
    tx.commit();
    std::lock_guard<std::mutex> lock(mu_);
    closed_ = false;
    open_ = 1;
    idle_.push_back(std::move(c));
  } catch (const std::exception& e) {
    *error = std::string("PostgreSQL: ") + e.what();
    while (!error->empty() && error->back() == '\n') error->pop_back();
    return false;
  }
  if (!options_.redis.empty()) {
    // Started after the pool is open because the loader reads through Run. redis_ is set only once
    // its Open has succeeded, so a non-null redis_ has been opened.
    auto redis = std::make_unique<RedisRanks>();
    auto loader = [this](const RedisRanks::PlayerSink& p, const RedisRanks::BestSink& b, std::string* e) {
      return LoadRanks(p, b, e);
    };
    if (!redis->Open(options_.redis, loader, error)) return false;
    redis_ = std::move(redis);
  }
  return true;
}

// Redis goes first, since its loader calls back into this object and needs the pool. Connections
// still in use stay counted in open_ and are dropped by Release, which sees closed_. Waiters are
// woken so that Acquire can return its error at once. A second call finds nothing left to do.
void PgStore::Close() {
  if (redis_) redis_->Close();
  redis_.reset();
  std::lock_guard<std::mutex> lock(mu_);
  closed_ = true;
  open_ -= static_cast<int>(idle_.size());
  idle_.clear();
  freed_.notify_all();
}

// Takes an idle connection, else opens one while below the limit, else waits up to 5 s for Release
// or a dropped connection. Returns null with error filled in. The loop checks everything again
// after a wake-up, because another thread may have taken what was freed or the store may have
// closed.
std::unique_ptr<PgStore::Conn> PgStore::Acquire(StoreError* error) {
  std::unique_lock<std::mutex> lock(mu_);
  const auto deadline = std::chrono::steady_clock::now() + 5s;
  for (;;) {
    if (closed_) {
      *error = {false, "the store is closed"};
      return nullptr;
    }
    if (!idle_.empty()) {
      // The most recently returned connection is used first.
      auto c = std::move(idle_.back());
      idle_.pop_back();
      return c;
    }
    if (open_ < options_.pool) {
      // The slot is claimed before unlocking, so threads connecting at the same time cannot
      // together exceed the pool limit. Connecting happens without the lock, leaving the others
      // free to take and return connections.
      ++open_;
      lock.unlock();
      try {
        return Connect();
      } catch (const std::exception& e) {
        lock.lock();
        // The claimed slot is given back and one waiter woken, or the pool would shrink by one
        // with every failed attempt.
        --open_;
        freed_.notify_one();
        std::string what = e.what();
        while (!what.empty() && what.back() == '\n') what.pop_back();
        *error = {true, "cannot connect to PostgreSQL: " + what};
        return nullptr;
      }
    }
    if (freed_.wait_until(lock, deadline) == std::cv_status::timeout) {
      *error = {true, "every PostgreSQL connection stayed busy for 5 s"};
      return nullptr;
    }
  }
}

// Must be called once for each connection got from Acquire, unless Run's dropAll takes it. A
// connection that is broken, or returned after Close, gives up its slot instead; either way one
// waiter can go on.
void PgStore::Release(std::unique_ptr<Conn> c) {
  std::lock_guard<std::mutex> lock(mu_);
  if (c && c->is_open() && !closed_) {
    idle_.push_back(std::move(c));
  } else {
    --open_;
  }
  freed_.notify_one();
}

// The callback may run several times, so it must reset whatever results it writes. Errors leave it
// as exceptions, and the specific handlers have to stand before sql_error and std::exception to be
// reached. The flag set in error is true for connection trouble and false for an error on a
// working connection.
bool PgStore::Run(const std::function<void(Conn&)>& work, StoreError* error) {
  // A broken connection usually means the database restarted: every idle one is broken too.
  auto dropAll = [this](std::unique_ptr<Conn> c) {
    c.reset();
    std::lock_guard<std::mutex> lock(mu_);
    // One for the broken connection plus all idle ones. With 5 open, 3 of them idle, 5 - 4 leaves
    // 1, the connection another thread is using. That one is found broken, if it is, by its own
    // request. Everyone is woken because several slots may be free now.
    open_ -= 1 + static_cast<int>(idle_.size());
    idle_.clear();
    freed_.notify_all();
  };
  for (int attempt = 0;; ++attempt) {
    auto c = Acquire(error);
    if (!c) return false;
    try {
      work(*c);
      Release(std::move(c));
      return true;
    } catch (const pqxx::in_doubt_error& e) {
      // The commit may or may not have taken effect, so running the work again could apply it
      // twice; the caller gets the error instead.
      dropAll(std::move(c));
      *error = {true, std::string("the connection broke during a commit: ") + e.what()};
      return false;
    } catch (const pqxx::broken_connection& e) {
      dropAll(std::move(c));
      if (attempt == 0) continue;  // nothing was committed: once more on a new connection
      *error = {true, e.what()};
      return false;
    } catch (const pqxx::transaction_rollback& e) {
      // Deadlock or serialisation failure: nothing was written, try again.
      Release(std::move(c));
      // Allows up to four runs in total. The counter is shared with the connection case: after a
      // deadlock on the first run, a connection lost on the second is no longer retried.
      if (attempt < 3) continue;
      *error = {false, e.what()};
      return false;
    } catch (const pqxx::sql_error& e) {
      // Some failures arrive as plain SQL errors although the connection is gone, so both the
      // state code and the connection itself are asked.
      const bool down = ServerDown(e.sqlstate()) || !c->is_open();
      if (down) {
        dropAll(std::move(c));
        if (attempt == 0) continue;
      } else {
        Release(std::move(c));
      }
      *error = {down, e.what()};
      return false;
    } catch (const std::exception& e) {
      const bool down = !c->is_open();
      if (down)
        dropAll(std::move(c));
      else
        Release(std::move(c));
      *error = {down, e.what()};
      return false;
    }
  }
}

// The SQL function inserts the row, raises the level count and works out the place in one call.
// The new id and the time are made inside the callback, so a retry uses fresh ones.
std::optional<PlayerRow> PgStore::Create(const NewPlayer& player, StoreError* error) {
  PlayerRow out;
  int64_t key = 0;
  bool ok = Run(
      [&](Conn& c) {
        // In a transaction of its own: a connection lost during the commit is reported as such
        // (in doubt), never sent again (that could make a second account).
        pqxx::work tx(c);
        const int64_t now = NowMs();
        out = PlayerRow{};
        out.id = NewPlayerId();
        pqxx::row r = tx.exec_prepared1("create", out.id, player.nickname, player.region, player.head, player.level, now);
        out.num = r[0].as<int64_t>();
        key = r[1].as<int64_t>();
        out.place = r[2].as<int64_t>();
        out.nickname = player.nickname;
        out.region = player.region;
        out.head = player.head;
        out.level = player.level;
        out.c_time = out.u_time = now;
        // Without this the transaction would be rolled back when tx is destroyed.
        tx.commit();
      },
      error);
  if (!ok) return std::nullopt;
  // Sent only after the commit, so Redis is not given a rank for an account that was rolled back.
  if (redis_) redis_->SetRank(out.num, key);
  return out;
}

// The callback takes one of three ways: with the minimum check, as a single statement when Redis
// is live, or with the level ranking read in the same transaction. Changed keys then go to Redis,
// and a level ranking not made yet is built from Redis or, failing that, from PostgreSQL. An
// unknown id is a result with found false; nullopt means an error.
std::optional<UpdateResult> PgStore::Update(const std::string& id, const PlayerUpdate& update, StoreError* error) {
  UpdateResult out;
  int64_t rankKey = 0, bestKey = 0;
  int32_t best = 0;
  bool newRank = false, newBest = false, ranksDone = false;
  // The write is one statement; an upload sent twice changes nothing more (the level only
  // rises, the move count only falls), so a connection lost on the way may send it again.
  auto upload = [&](pqxx::transaction_base& tx) {
    out = UpdateResult{};
    std::optional<std::string> nick = update.nickname;
    // A missing nickname is passed as NULL, which makes the function keep the stored one. The
    // function yields exactly one row even for an unknown id, as exec_prepared1 demands.
    pqxx::row r = tx.exec_prepared1("upload", id, update.level, update.head, update.step, nick, NowMs());
    out.found = r[0].as<bool>();
    // For an unknown player the remaining columns are NULL and could not be converted.
    if (!out.found) return;
    PlayerRow& me = out.player;
    me.num = r[1].as<int64_t>();
    me.id = id;
    me.nickname = r[2].as<std::string>();
    me.region = r[3].as<std::string>();
    me.head = r[4].as<int32_t>();
    me.level = r[5].as<int32_t>();
    me.c_time = r[6].as<int64_t>();
    me.u_time = r[7].as<int64_t>();
    rankKey = r[8].as<int64_t>();
    newRank = r[9].as<bool>();
    // A rise is credited to the level before the new one: from stored level 7, an upload of level
    // 8 with moves wins level 7. Without a rise the uploaded level itself is the one won, as in a
    // replay of level 5. It is 0 when the upload has no move count.
    out.wonLevel = r[10].as<int32_t>();
    // The function returns before setting the best columns when no level was won, so they are NULL
    // then.
    if (out.wonLevel > 0) {
      best = r[11].as<int32_t>();
      bestKey = r[12].as<int64_t>();
      newBest = r[13].as<bool>();
    }
  };
  // Asked once, so the callback and its retries act on the same answer even if Redis comes or goes
  // meanwhile.
  const bool useRedis = redis_ && redis_->Live();
  // A move count that may be below its level's minimum: the row is locked and its level read
  // first, in the upload's transaction, so the rule sees the level the upload is applied to.
  const bool checkMinimum = MayBeBelowMinimum(update);
  bool ok = Run(
      [&](Conn& c) {
        ranksDone = false;
        if (checkMinimum) {
          out = UpdateResult{};
          pqxx::work tx(c);
          // The row lock lasts until the transaction ends, so the level cannot change between this
          // check and the upload. The function locks the same row again, which does not block
          // within one transaction.
          pqxx::result lock = tx.exec_prepared("lock_level", id);
          if (lock.empty()) return;  // unknown player: nothing written
          const int32_t stored = lock[0][0].as<int32_t>();
          if (const int32_t least = RefusedMinimum(update, stored)) {
            out.found = true;
            out.wonLevel = WonLevel(update.level, stored);
            out.belowMinimum = least;
            return;  // refused: the transaction ends unwritten
          }
          upload(tx);
          // With Redis live the ranking is left for after the commit.
          if (!useRedis && out.found && out.wonLevel > 0) {
            out.levelRanks = PgLevelRanks(tx, out.wonLevel, out.player, best, bestKey);
            ranksDone = true;
          }
          tx.commit();
          return;
        }
        if (useRedis) {
          // A single statement is its own transaction in PostgreSQL, so the function still applies
          // fully or not at all, without separate BEGIN and COMMIT round trips.
          pqxx::nontransaction tx(c);
          upload(tx);
          return;
        }
        // Without Redis the level's rows are read in the same transaction as the write.
        pqxx::work tx(c);
        upload(tx);
        if (out.found && out.wonLevel > 0) {
          out.levelRanks = PgLevelRanks(tx, out.wonLevel, out.player, best, bestKey);
          ranksDone = true;
        }
        tx.commit();
      },
      error);
  if (!ok) return std::nullopt;
  if (!out.found || out.belowMinimum > 0 || !redis_) return out;
  // Only keys that changed are sent, and before the level ranking is asked for below. This also
  // happens when Redis was not live and the ranking has already been read from PostgreSQL.
  if (newRank) redis_->SetRank(out.player.num, rankKey);
  if (newBest) redis_->SetStep(out.wonLevel, out.player.num, bestKey);
  if (out.wonLevel == 0 || ranksDone) return out;

  // The level's leading rows from its sorted set, their rows from the database.
  const int32_t won = out.wonLevel;
  if (auto top = redis_->Level(won, out.player.num, bestKey, kLevelRows)) {
    // A failure here is not reported, because the PostgreSQL query below is still to be tried.
    StoreError ignored;
    std::optional<std::vector<PlayerRow>> rows;
    Run(
        [&](Conn& c) {
          pqxx::nontransaction tx(c);
          rows = InOrder(tx.exec_prepared("level_rows_by_num", won, NumArray(top->top)), top->top, 1, true);
        },
        &ignored);
    if (rows) {
      out.levelRanks = LevelRanking(std::move(*rows), out.player, best, top->place);
      return out;
    }
  }
  // Redis could not answer: the same rows from the database.
  ok = Run(
      [&](Conn& c) {
        pqxx::transaction<pqxx::repeatable_read, pqxx::read_only> tx(c);
        out.levelRanks = PgLevelRanks(tx, won, out.player, best, bestKey);
      },
      error);
  if (!ok) return std::nullopt;
  return out;
}

// The Redis way needs the player's rank key from PostgreSQL first. If Redis gives no answer, or
// lists a player without a row, the full calculation in PostgreSQL follows. An unknown id returns
// a result with found false.
std::optional<RankingResult> PgStore::Ranking(const std::string& id, StoreError* error) {
  RankingResult out;
  if (redis_ && redis_->Live()) {
    // The player's row from the database, its place and neighbours from the sorted set.
    std::optional<Found> found;
    if (!Run([&](Conn& c) {
          pqxx::nontransaction tx(c);
          found = Find(tx, id);
        },
             error))
      return std::nullopt;
    if (!found) return out;
    if (auto w = redis_->Global(found->row.num, found->rankKey)) {
      // One query fetches the rows of both windows. A player in both is returned once by the
      // database, and InOrder copies the row into each list.
      std::vector<int64_t> nums = w->top;
      nums.insert(nums.end(), w->around.begin(), w->around.end());
      std::optional<std::vector<PlayerRow>> top, around;
      bool ok = Run(
          [&](Conn& c) {
            pqxx::nontransaction tx(c);
            pqxx::result res = tx.exec_prepared("rows_by_num", NumArray(nums));
            top = InOrder(res, w->top, 1, false);
            around = InOrder(res, w->around, w->start, false);
          },
          error);
      if (!ok) return std::nullopt;
      if (top && around) {
        out.found = true;
        out.top = std::move(*top);
        out.around = std::move(*around);
        return out;
      }
    }
  }
  bool ok = Run(
      [&](Conn& c) {
        // Clears what an earlier attempt may have left behind.
        out = RankingResult{};
        // One snapshot: every count and row from the same moment.
        pqxx::transaction<pqxx::repeatable_read, pqxx::read_only> tx(c);
        auto found = Find(tx, id);
        if (!found) return;
        out.found = true;
        const int64_t place = Place(tx, found->row.level, found->rankKey);
        const int64_t total = One(tx.exec_prepared("total"));
        out.top = ReadRows(tx.exec_prepared("top", kTopRows), false);
        for (size_t i = 0; i < out.top.size(); ++i) out.top[i].place = static_cast<int64_t>(i) + 1;
        int64_t nBefore = 0, nAfter = 0;
        AroundWindow(place, total, &nBefore, &nAfter);
        std::vector<PlayerRow> before, after;
        // The query sorts descending so that the limit keeps the nearest players: with keys 10,
        // 20, 30 and 40, the two before 40 are 30 and 20, where ascending order would give 10 and
        // 20.
        if (nBefore > 0) before = ReadRows(tx.exec_prepared("before", found->rankKey, nBefore), false);
        if (nAfter > 0) after = ReadRows(tx.exec_prepared("after", found->rankKey, nAfter), false);
        out.around = AroundRows(std::move(before), found->row, place, std::move(after));
      },
      error);
  if (!ok) return std::nullopt;
  return out;
}

// Returns the new ids in the order of players. Rows are streamed in bulk, bypassing the SQL
// functions, so the counts those functions maintain are added afterwards in the same transaction.
// With no players it returns at once and writes nothing.
std::optional<std::vector<std::string>> PgStore::Seed(const std::vector<NewPlayer>& players,
                                                      const std::vector<SeedBest>& bests, StoreError* error) {
  std::vector<std::string> ids;
  if (players.empty()) return ids;
  // The player of a seeded best is an index into players, not a row number; it becomes one below
  // by adding firstNum. Checking first means nothing is written for a bad list.
  for (const auto& b : bests)
    if (b.player >= players.size()) {
      *error = {false, "seeded best move count names no seeded player"};
      return std::nullopt;
    }
  bool ok = Run(
      [&](Conn& c) {
        ids.clear();
        pqxx::work tx(c);
        tx.exec("SET LOCAL statement_timeout = 0");  // a million rows take longer than a request may
        const int64_t n = static_cast<int64_t>(players.size());
        const int64_t nb = static_cast<int64_t>(bests.size());
        // Blocks of row numbers and sequence numbers taken at once (seeding is for a store no one
        // else writes to at that moment; the unique keys would catch an overlap).
        const int64_t lastNum =
            One(tx.exec_params("SELECT setval('players_num_seq', nextval('players_num_seq') + $1 - 1)", n));
        // If the last number used was 10 and n is 3, nextval gives 11 and setval stores 13, so the
        // block is 13 - 3 + 1 = 11 up to 13.
        const int64_t firstNum = lastNum - n + 1;
        const int64_t lastSeq =
            One(tx.exec_params("SELECT setval('rank_seq', nextval('rank_seq') + $1 - 1)", n + nb));
        // Players take the first n sequence numbers and best move counts the next nb, so no two
        // keys share one. Among seeded players of equal level, the one listed first ranks first.
        int64_t seq = lastSeq - (n + nb) + 1;
        const int64_t now = NowMs();
        {
          pqxx::stream_to s(tx, "players",
                            std::vector<std::string>{"num", "id", "nickname", "region", "head", "level", "rank_key",
                                                     "c_time", "u_time"});
          for (int64_t i = 0; i < n; ++i) {
            const auto& p = players[static_cast<size_t>(i)];
            ids.push_back(NewPlayerId());
            s << std::make_tuple(firstNum + i, ids.back(), p.nickname, p.region, p.head, p.level,
                                 RankKey(p.level, seq++), now, now);
          }
          // Ends the bulk copy and reports its errors; the connection can run no other statement
          // before that.
          s.complete();
        }
        {
          pqxx::stream_to s(tx, "best_steps", std::vector<std::string>{"level", "player", "step", "step_key"});
          for (const auto& b : bests)
            s << std::make_tuple(b.level, firstNum + static_cast<int64_t>(b.player), b.step, StepKey(b.step, seq++));
          s.complete();
        }
        // Counts only the block just added, then adds it to what is already stored for each level,
        // so seeding a store that has players keeps its totals right.
        tx.exec_params(
            "INSERT INTO level_counts(level, players) SELECT level, count(*) FROM players "
            "WHERE num BETWEEN $1 AND $2 GROUP BY level "
            "ON CONFLICT(level) DO UPDATE SET players = level_counts.players + excluded.players",
            firstNum, lastNum);
        tx.exec_params(
            "INSERT INTO step_counts(level, step, players) SELECT level, step, count(*) FROM best_steps "
            "WHERE player BETWEEN $1 AND $2 GROUP BY level, step "
            "ON CONFLICT(level, step) DO UPDATE SET players = step_counts.players + excluded.players",
            firstNum, lastNum);
        tx.commit();
        // Fresh statistics, and the visibility map set so counts over an index range read the
        // index alone (autovacuum does the same on a live database, later).
        pqxx::nontransaction(c).exec("VACUUM ANALYZE");
      },
      error);
  if (!ok) return std::nullopt;
  // The seeded keys were not sent to Redis one by one, so its sets no longer match the tables.
  if (redis_) redis_->Invalidate();
  return ids;
}

// Passes each player's rank key and then each best step key to the two callbacks. A callback that
// returns false stops the load; the result is then false but error stays untouched. If Run
// retries, reading starts over and the callbacks can get the same rows again.
bool PgStore::LoadRanks(const std::function<bool(int64_t, int64_t)>& player,
                        const std::function<bool(int32_t, int64_t, int64_t)>& best, std::string* error) {
  StoreError e;
  bool stopped = false;
  bool ok = Run(
      [&](Conn& c) {
        stopped = false;
        // Both cursors read one snapshot, so the players and the best move counts belong to the
        // same moment.
        pqxx::transaction<pqxx::repeatable_read, pqxx::read_only> tx(c);
        tx.exec("DECLARE ranks NO SCROLL CURSOR FOR SELECT num, rank_key FROM players");
        for (;;) {
          // Batches keep memory bounded, and the 5 s statement limit applies to each fetch and not
          // to the whole table. The callbacks must get through a batch within the 10 s idle limit
          // set in Connect, or the server ends the session.
          pqxx::result r = tx.exec("FETCH 20000 FROM ranks");
          if (r.empty()) break;
          for (const auto& row : r)
            if (!player(row[0].as<int64_t>(), row[1].as<int64_t>())) {
              stopped = true;
              return;
            }
        }
        // Sorting by level hands over all entries of one level in a row.
        tx.exec("DECLARE bests NO SCROLL CURSOR FOR SELECT level, player, step_key FROM best_steps ORDER BY level");
        for (;;) {
          pqxx::result r = tx.exec("FETCH 20000 FROM bests");
          if (r.empty()) break;
          for (const auto& row : r)
            if (!best(row[0].as<int32_t>(), row[1].as<int64_t>(), row[2].as<int64_t>())) {
              stopped = true;
              return;
            }
        }
      },
      &e);
  if (!ok) *error = e.text;
  return ok && !stopped;
}

}  // namespace prismora::server

#include "server/sqlite_store.h"

#include <sqlite3.h>
#include <sys/random.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <future>
#include <stdexcept>

namespace prismora::server {

namespace {

using keys::kSeqLimit;
using keys::LevelKeyStart;
using keys::RankKey;
using keys::StepKey;
using keys::StepKeyStart;

const char* kSchema = R"sql(
CREATE TABLE IF NOT EXISTS players(
  num INTEGER PRIMARY KEY,
  id TEXT NOT NULL UNIQUE,
  nickname TEXT NOT NULL,
  region TEXT NOT NULL,
  head INTEGER NOT NULL,
  level INTEGER NOT NULL,
  rank_key INTEGER NOT NULL UNIQUE,
  c_time INTEGER NOT NULL,
  u_time INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS level_counts(
  level INTEGER PRIMARY KEY,
  players INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS best_steps(
  level INTEGER NOT NULL,
  player INTEGER NOT NULL,
  step INTEGER NOT NULL,
  step_key INTEGER NOT NULL,
  PRIMARY KEY(level, player)) WITHOUT ROWID;
CREATE UNIQUE INDEX IF NOT EXISTS best_steps_order ON best_steps(level, step_key);
CREATE TABLE IF NOT EXISTS step_counts(
  level INTEGER NOT NULL,
  step INTEGER NOT NULL,
  players INTEGER NOT NULL,
  PRIMARY KEY(level, step)) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS meta(
  key TEXT PRIMARY KEY,
  value INTEGER NOT NULL);
INSERT OR IGNORE INTO meta(key, value) VALUES('seq', 0);
)sql";

// The database file grows by this much at a time (see the readers' memory map).
constexpr int kChunkBytes = 32 << 20;

#define PLAYER_COLS "p.num, p.id, p.nickname, p.region, p.head, p.level, p.c_time, p.u_time"

// One prepared statement, reset after each use.
class Stmt {
 public:
  Stmt() = default;
  ~Stmt() { sqlite3_finalize(s_); }
  Stmt(const Stmt&) = delete;
  Stmt& operator=(const Stmt&) = delete;

  bool Prepare(sqlite3* db, const char* sql, std::string* error) {
    if (sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &s_, nullptr) == SQLITE_OK) return true;
    *error = std::string("cannot prepare a statement: ") + sqlite3_errmsg(db);
    return false;
  }
  Stmt& Bind(int i, int64_t v) {
    sqlite3_bind_int64(s_, i, v);
    return *this;
  }
  Stmt& Bind(int i, const std::string& v) {
    sqlite3_bind_text64(s_, i, v.data(), v.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
    return *this;
  }
  // SQLITE_ROW, SQLITE_DONE, or an error code.
  int Step() { return sqlite3_step(s_); }
  void Reset() {
    sqlite3_reset(s_);
    sqlite3_clear_bindings(s_);
  }
  int64_t Int(int col) const { return sqlite3_column_int64(s_, col); }
  std::string Text(int col) const {
    const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(s_, col));
    return t ? std::string(t, static_cast<size_t>(sqlite3_column_bytes(s_, col))) : std::string();
  }
  sqlite3_stmt* raw() const { return s_; }

 private:
  sqlite3_stmt* s_ = nullptr;
};

// Resets a statement when a use of it ends, however it ends.
struct Use {
  Stmt& s;
  explicit Use(Stmt& st) : s(st) {}
  ~Use() { s.Reset(); }
};

}  // namespace

struct SqliteStore::Conn {
  sqlite3* db = nullptr;
  // reads
  Stmt findById, sumAbove, countLevelBefore, total, top, before, after, stepsBelow, countStepBefore, levelTop;
  // writes (writer only)
  Stmt insertPlayer, updatePlayer, levelInc, levelDec, getBest, putBest, stepInc, stepDec, getSeq, setSeq;

  ~Conn() {
    // Statements first: closing waits for none of them (close_v2 defers until they are gone).
    sqlite3_close_v2(db);
  }

  std::string Err() const { return db ? sqlite3_errmsg(db) : "no database"; }

  bool Exec(const char* sql, std::string* error) {
    char* msg = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &msg) == SQLITE_OK) return true;
    *error = msg ? msg : Err();
    sqlite3_free(msg);
    return false;
  }

  bool Open(const std::string& path, bool writer, std::string* error) {
    int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | (writer ? SQLITE_OPEN_CREATE : 0);
    if (sqlite3_open_v2(path.c_str(), &db, flags, nullptr) != SQLITE_OK) {
      *error = "cannot open " + path + ": " + Err();
      return false;
    }
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, 5000);
    if (writer) {
      std::string e;
      // Checkpoints run on a thread of their own (SqliteStore::CheckpointLoop), not inside a commit
      // that other writers wait for.
      // A page cache as large as the database of a big player base: the writer reads no page
      // twice from the file.
      if (!Exec("PRAGMA cache_size=-65536", &e) || !Exec("PRAGMA journal_mode=WAL", &e) ||
          !Exec("PRAGMA synchronous=FULL", &e) ||
          !Exec("PRAGMA wal_autocheckpoint=0", &e) || !Exec("PRAGMA journal_size_limit=16777216", &e) ||
          !Exec(kSchema, &e)) {
        *error = path + ": " + e;
        return false;
      }
      int chunk = kChunkBytes;
      sqlite3_file_control(db, "main", SQLITE_FCNTL_CHUNK_SIZE, &chunk);
      // journal_mode answers with the mode it ended up in.
      Stmt mode;
      if (!mode.Prepare(db, "PRAGMA journal_mode", error)) return false;
      if (mode.Step() != SQLITE_ROW || mode.Text(0) != "wal") {
        *error = path + ": the database cannot use WAL mode";
        return false;
      }
    } else {
      std::string e;
      // Readers map the file: a read transaction after any write starts with an empty page
      // cache, and reading through the map costs no copy. The writers grow the file in chunks
      // (kChunkBytes), so the map is redone rarely (every remap unmaps pages under every other
      // reader: TLB shootdowns across the cores).
      if (!Exec("PRAGMA query_only=1", &e) || !Exec("PRAGMA mmap_size=1073741824", &e)) {
        *error = path + ": " + e;
        return false;
      }
    }
    struct {
      Stmt* s;
      const char* sql;
    } reads[] = {
        {&findById, "SELECT num, nickname, region, head, level, rank_key, c_time, u_time FROM players WHERE id = ?1"},
        {&sumAbove, "SELECT coalesce(sum(players), 0) FROM level_counts WHERE level > ?1"},
        {&countLevelBefore, "SELECT count(*) FROM players WHERE rank_key >= ?1 AND rank_key < ?2"},
        {&total, "SELECT coalesce(sum(players), 0) FROM level_counts"},
        {&top, "SELECT " PLAYER_COLS " FROM players p ORDER BY p.rank_key LIMIT ?1"},
        {&before, "SELECT " PLAYER_COLS " FROM players p WHERE p.rank_key < ?1 ORDER BY p.rank_key DESC LIMIT ?2"},
        {&after, "SELECT " PLAYER_COLS " FROM players p WHERE p.rank_key > ?1 ORDER BY p.rank_key LIMIT ?2"},
        {&stepsBelow, "SELECT coalesce(sum(players), 0) FROM step_counts WHERE level = ?1 AND step < ?2"},
        {&countStepBefore,
         "SELECT count(*) FROM best_steps WHERE level = ?1 AND step_key >= ?2 AND step_key < ?3"},
        {&levelTop, "SELECT " PLAYER_COLS ", b.step FROM best_steps b JOIN players p ON p.num = b.player "
                    "WHERE b.level = ?1 ORDER BY b.step_key LIMIT ?2"},
        {&getBest, "SELECT step, step_key FROM best_steps WHERE level = ?1 AND player = ?2"},
    };
    for (auto& r : reads)
      if (!r.s->Prepare(db, r.sql, error)) return false;
    if (!writer) return true;
    struct {
      Stmt* s;
      const char* sql;
    } writes[] = {
        {&insertPlayer,
         "INSERT INTO players(id, nickname, region, head, level, rank_key, c_time, u_time) "
         "VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?7)"},
        {&updatePlayer, "UPDATE players SET nickname = ?1, head = ?2, level = ?3, rank_key = ?4, u_time = ?5 "
                        "WHERE num = ?6"},
        {&levelInc, "INSERT INTO level_counts(level, players) VALUES(?1, 1) "
                    "ON CONFLICT(level) DO UPDATE SET players = players + 1"},
        {&levelDec, "UPDATE level_counts SET players = players - 1 WHERE level = ?1"},
        {&putBest, "INSERT INTO best_steps(level, player, step, step_key) VALUES(?1, ?2, ?3, ?4) "
                   "ON CONFLICT(level, player) DO UPDATE SET step = excluded.step, step_key = excluded.step_key"},
        {&stepInc, "INSERT INTO step_counts(level, step, players) VALUES(?1, ?2, 1) "
                   "ON CONFLICT(level, step) DO UPDATE SET players = players + 1"},
        {&stepDec, "UPDATE step_counts SET players = players - 1 WHERE level = ?1 AND step = ?2"},
        {&getSeq, "SELECT value FROM meta WHERE key = 'seq'"},
        {&setSeq, "UPDATE meta SET value = ?1 WHERE key = 'seq'"},
    };
    for (auto& w : writes)
      if (!w.s->Prepare(db, w.sql, error)) return false;
    return true;
  }

  // Runs a statement that returns no rows (or whose rows are not wanted).
  bool Run(Stmt& s, std::string* error) {
    Use u(s);
    int rc = s.Step();
    if (rc == SQLITE_DONE || rc == SQLITE_ROW) return true;
    *error = Err();
    return false;
  }
  // Runs a statement with one integer result.
  bool One(Stmt& s, int64_t* out, std::string* error) {
    Use u(s);
    int rc = s.Step();
    if (rc == SQLITE_ROW) {
      *out = s.Int(0);
      return true;
    }
    *error = rc == SQLITE_DONE ? "no result" : Err();
    return false;
  }
  // Reads rows of PLAYER_COLS (with the step column at 8 when withStep).
  bool Rows(Stmt& s, std::vector<PlayerRow>* out, bool withStep, std::string* error) {
    Use u(s);
    for (;;) {
      int rc = s.Step();
      if (rc == SQLITE_DONE) return true;
      if (rc != SQLITE_ROW) {
        *error = Err();
        return false;
      }
      PlayerRow r;
      r.num = s.Int(0);
      r.id = s.Text(1);
      r.nickname = s.Text(2);
      r.region = s.Text(3);
      r.head = static_cast<int32_t>(s.Int(4));
      r.level = static_cast<int32_t>(s.Int(5));
      r.c_time = s.Int(6);
      r.u_time = s.Int(7);
      if (withStep) r.step = static_cast<int32_t>(s.Int(8));
      out->push_back(std::move(r));
    }
  }

  struct Found {
    PlayerRow row;
    int64_t rankKey = 0;
  };
  // The player with this id: true with *found set, true with !*found when unknown, false on error.
  bool Find(const std::string& id, std::optional<Found>* found, std::string* error) {
    Use u(findById.Bind(1, id));
    int rc = findById.Step();
    if (rc == SQLITE_DONE) {
      found->reset();
      return true;
    }
    if (rc != SQLITE_ROW) {
      *error = Err();
      return false;
    }
    Found f;
    f.row.num = findById.Int(0);
    f.row.id = id;
    f.row.nickname = findById.Text(1);
    f.row.region = findById.Text(2);
    f.row.head = static_cast<int32_t>(findById.Int(3));
    f.row.level = static_cast<int32_t>(findById.Int(4));
    f.rankKey = findById.Int(5);
    f.row.c_time = findById.Int(6);
    f.row.u_time = findById.Int(7);
    *found = std::move(f);
    return true;
  }

  // Global place of a player on level with rank key: those on higher levels plus those who
  // reached the same level earlier.
  bool Place(int32_t level, int64_t rankKey, int64_t* place, std::string* error) {
    int64_t above = 0, same = 0;
    if (!One(sumAbove.Bind(1, level), &above, error)) return false;
    if (!One(countLevelBefore.Bind(1, LevelKeyStart(level)).Bind(2, rankKey), &same, error)) return false;
    *place = 1 + above + same;
    return true;
  }

  // Place of a best move count on a level.
  bool StepPlace(int32_t level, int32_t step, int64_t stepKey, int64_t* place, std::string* error) {
    int64_t fewer = 0, same = 0;
    if (!One(stepsBelow.Bind(1, level).Bind(2, step), &fewer, error)) return false;
    if (!One(countStepBefore.Bind(1, level).Bind(2, StepKeyStart(step)).Bind(3, stepKey), &same, error))
      return false;
    *place = 1 + fewer + same;
    return true;
  }

  // The leading rows of a level's ranking with the player's own row.
  bool LevelRanking(int32_t level, const PlayerRow& me, int32_t ownStep, int64_t ownPlace,
                    std::vector<PlayerRow>* out, std::string* error) {
    std::vector<PlayerRow> rows;
    if (!Rows(levelTop.Bind(1, level).Bind(2, kLevelRows), &rows, true, error)) return false;
    for (size_t i = 0; i < rows.size(); ++i) rows[i].place = static_cast<int64_t>(i) + 1;
    *out = server::LevelRanking(std::move(rows), me, ownStep, ownPlace);
    return true;
  }
};

struct SqliteStore::Job {
  std::function<bool(Conn&, std::string*)> work;
  std::promise<std::string> done;  // empty text: committed; otherwise why it failed
};

namespace {

// Sequence numbers are handed out by the writer thread only.
thread_local int64_t* tWriterSeq = nullptr;

int64_t NextSeq() {
  if (*tWriterSeq + 1 >= kSeqLimit) throw std::runtime_error("the sequence counter is exhausted");
  return ++*tWriterSeq;
}

}  // namespace

SqliteStore::SqliteStore() = default;
SqliteStore::~SqliteStore() { Close(); }

bool SqliteStore::Open(const std::string& path, std::string* error) {
  Close();
  path_ = path;
  auto conn = std::make_unique<Conn>();
  if (!conn->Open(path, true, error)) return false;
  // A quick check catches a damaged file before anything is written to it.
  {
    Stmt check;
    if (!check.Prepare(conn->db, "PRAGMA quick_check", error)) return false;
    if (check.Step() != SQLITE_ROW || check.Text(0) != "ok") {
      *error = path + ": the database is damaged (" + check.Text(0) + ")";
      return false;
    }
  }
  int64_t seq = 0;
  if (!conn->One(conn->getSeq, &seq, error)) return false;
  auto checkpointer = std::make_unique<Conn>();
  if (!checkpointer->Open(path, false, error)) return false;
  checkpointer->Exec("PRAGMA query_only=0", error);
  int chunk = kChunkBytes;
  sqlite3_file_control(checkpointer->db, "main", SQLITE_FCNTL_CHUNK_SIZE, &chunk);
  writer_ = std::move(conn);
  stopping_ = false;
  writerThread_ = std::thread([this, seq] {
    int64_t s = seq;
    tWriterSeq = &s;
    WriterLoop();
  });
  checkpointThread_ = std::thread([this, c = std::move(checkpointer)]() mutable { CheckpointLoop(*c); });
  return true;
}

void SqliteStore::CheckpointLoop(Conn& c) {
  // Copies committed pages from the log into the database file four times a second without
  // blocking the writer or the readers. The log starting over is the writer's part (see
  // WriterLoop): this only keeps the pages left to copy then few.
  std::unique_lock<std::mutex> lock(jobsMu_);
  while (!stopping_) {
    stopCv_.wait_for(lock, std::chrono::milliseconds(250));
    if (stopping_) break;
    lock.unlock();
    sqlite3_wal_checkpoint_v2(c.db, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
    lock.lock();
  }
  lock.unlock();
  if (writerThread_.joinable()) writerThread_.join();
  sqlite3_wal_checkpoint_v2(c.db, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
}

void SqliteStore::Close() {
  if (writerThread_.joinable()) {
    {
      std::lock_guard<std::mutex> lock(jobsMu_);
      stopping_ = true;
    }
    jobsCv_.notify_all();
    stopCv_.notify_all();
    // The checkpoint thread waits for the writer to finish, then copies the rest.
    if (checkpointThread_.joinable()) checkpointThread_.join();
    if (writerThread_.joinable()) writerThread_.join();
  }
  writer_.reset();
  std::lock_guard<std::mutex> lock(readersMu_);
  readers_.clear();
}

namespace {
// Pages in the log after the writer's last commit (set by SQLite's WAL hook).
int OnWalCommit(void* pages, sqlite3*, const char*, int n) {
  *static_cast<int*>(pages) = n;
  return SQLITE_OK;
}
}  // namespace

void SqliteStore::WriterLoop() {
  constexpr size_t kMaxBatch = 256;
  // Checkpoints that copy pages never let the log start over while reads keep arriving (some
  // reader always still uses a part of it), so the log would grow without end. Once it holds
  // kRestartPages the writer, between two batches, runs a RESTART checkpoint: it waits the few
  // milliseconds the readers of the log take to finish (new readers read the database file),
  // and the next commit writes the log from its beginning, cut to journal_size_limit. Done here,
  // not on the checkpoint thread: that thread would wait for the writer lock forever, since the
  // writer takes it again at once.
  constexpr int kRestartPages = 4096;  // 16 MiB of 4 KiB pages
  Conn& c = *writer_;
  int walPages = 0;
  sqlite3_wal_hook(c.db, OnWalCommit, &walPages);
  for (;;) {
    if (walPages >= kRestartPages) {
      sqlite3_wal_checkpoint_v2(c.db, nullptr, SQLITE_CHECKPOINT_RESTART, nullptr, nullptr);
      walPages = 0;
    }
    std::vector<std::shared_ptr<Job>> batch;
    {
      std::unique_lock<std::mutex> lock(jobsMu_);
      jobsCv_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
      if (jobs_.empty()) return;  // stopping and nothing left to write
      while (!jobs_.empty() && batch.size() < kMaxBatch) {
        batch.push_back(std::move(jobs_.front()));
        jobs_.pop_front();
      }
    }
    const int64_t seqBefore = *tWriterSeq;
    std::vector<std::string> results(batch.size());
    std::string error;
    bool ok = c.Exec("BEGIN IMMEDIATE", &error);
    if (ok) {
      for (size_t i = 0; i < batch.size(); ++i) {
        // Each write in its own savepoint: one that fails leaves the others of the batch alone.
        std::string e;
        if (!c.Exec("SAVEPOINT job", &e)) {
          results[i] = e;
          continue;
        }
        bool done = false;
        try {
          done = batch[i]->work(c, &e);
        } catch (const std::exception& ex) {
          e = ex.what();
        }
        if (done) {
          c.Exec("RELEASE job", &e);
        } else {
          results[i] = e.empty() ? "write failed" : e;
          std::string ignored;
          c.Exec("ROLLBACK TO job", &ignored);
          c.Exec("RELEASE job", &ignored);
        }
      }
      ok = c.Run(c.setSeq.Bind(1, *tWriterSeq), &error) && c.Exec("COMMIT", &error);
      if (!ok) {
        std::string ignored;
        c.Exec("ROLLBACK", &ignored);
      }
    }
    if (!ok) {
      *tWriterSeq = seqBefore;
      for (auto& r : results) r = "commit failed: " + error;
    }
    for (size_t i = 0; i < batch.size(); ++i) batch[i]->done.set_value(results[i]);
  }
}

bool SqliteStore::RunWrite(std::function<bool(Conn&, std::string*)> work, std::string* error) {
  auto job = std::make_shared<Job>();
  job->work = std::move(work);
  auto result = job->done.get_future();
  {
    std::lock_guard<std::mutex> lock(jobsMu_);
    if (!writer_ || stopping_) {
      *error = "the database is closed";
      return false;
    }
    jobs_.push_back(job);
  }
  jobsCv_.notify_one();
  std::string failure = result.get();
  if (failure.empty()) return true;
  *error = failure;
  return false;
}

std::unique_ptr<SqliteStore::Conn> SqliteStore::AcquireReader(std::string* error) {
  {
    std::lock_guard<std::mutex> lock(readersMu_);
    if (!readers_.empty()) {
      auto c = std::move(readers_.back());
      readers_.pop_back();
      return c;
    }
  }
  auto c = std::make_unique<Conn>();
  if (!c->Open(path_, false, error)) return nullptr;
  return c;
}

void SqliteStore::ReleaseReader(std::unique_ptr<Conn> conn) {
  std::lock_guard<std::mutex> lock(readersMu_);
  readers_.push_back(std::move(conn));
}

std::optional<PlayerRow> SqliteStore::Create(const NewPlayer& player, std::string* error) {
  PlayerRow out;
  bool ok = RunWrite(
      [&](Conn& c, std::string* e) {
        const int64_t now = NowMs();
        const int64_t key = RankKey(player.level, NextSeq());
        std::string id = NewPlayerId();
        c.insertPlayer.Bind(1, id).Bind(2, player.nickname).Bind(3, player.region).Bind(4, player.head);
        c.insertPlayer.Bind(5, player.level).Bind(6, key).Bind(7, now);
        if (!c.Run(c.insertPlayer, e) || !c.Run(c.levelInc.Bind(1, player.level), e)) return false;
        out = PlayerRow{};
        out.num = sqlite3_last_insert_rowid(c.db);
        out.id = id;
        out.nickname = player.nickname;
        out.region = player.region;
        out.head = player.head;
        out.level = player.level;
        out.c_time = out.u_time = now;
        return c.Place(player.level, key, &out.place, e);
      },
      error);
  if (!ok) return std::nullopt;
  return out;
}

std::optional<UpdateResult> SqliteStore::Update(const std::string& id, const PlayerUpdate& update, std::string* error) {
  UpdateResult out;
  int32_t bestStep = 0;
  int64_t ownBestKey = 0;
  bool ok = RunWrite(
      [&](Conn& c, std::string* e) {
        out = UpdateResult{};
        std::optional<Conn::Found> found;
        if (!c.Find(id, &found, e)) return false;
        if (!found) return true;  // unknown player: nothing written
        out.found = true;
        PlayerRow& me = found->row;
        const int32_t stored = me.level;
        const int64_t now = NowMs();
        if (const int32_t least = RefusedMinimum(update, stored)) {
          out.wonLevel = WonLevel(update.level, stored);
          out.belowMinimum = least;
          return true;  // refused: nothing written
        }

        int64_t rankKey = found->rankKey;
        if (update.level > stored) {
          rankKey = RankKey(update.level, NextSeq());
          if (!c.Run(c.levelDec.Bind(1, stored), e) || !c.Run(c.levelInc.Bind(1, update.level), e)) return false;
          me.level = update.level;
        }
        if (update.nickname) me.nickname = *update.nickname;
        me.head = update.head;
        me.u_time = now;
        c.updatePlayer.Bind(1, me.nickname).Bind(2, me.head).Bind(3, me.level).Bind(4, rankKey);
        c.updatePlayer.Bind(5, now).Bind(6, me.num);
        if (!c.Run(c.updatePlayer, e)) return false;
        out.player = me;

        if (update.step < 1) return true;  // a profile change: no level won
        const int32_t won = update.level > stored ? update.level - 1 : update.level;
        out.wonLevel = won;
        int32_t best = update.step;
        int64_t bestKey = 0;
        {
          Use u(c.getBest.Bind(1, won).Bind(2, me.num));
          int rc = c.getBest.Step();
          if (rc == SQLITE_ROW) {
            best = static_cast<int32_t>(c.getBest.Int(0));
            bestKey = c.getBest.Int(1);
          } else if (rc != SQLITE_DONE) {
            *e = c.Err();
            return false;
          }
        }
        if (bestKey == 0 || update.step < best) {
          // A new best (a tie keeps the earlier one, which came first).
          if (bestKey != 0 && !c.Run(c.stepDec.Bind(1, won).Bind(2, best), e)) return false;
          best = update.step;
          bestKey = StepKey(best, NextSeq());
          if (!c.Run(c.putBest.Bind(1, won).Bind(2, me.num).Bind(3, best).Bind(4, bestKey), e) ||
              !c.Run(c.stepInc.Bind(1, won).Bind(2, best), e))
            return false;
        }
        bestStep = best;
        ownBestKey = bestKey;
        return true;
      },
      error);
  if (!ok) return std::nullopt;
  if (out.wonLevel == 0 || out.belowMinimum != 0 || update.step < 1) return out;
  // The level ranking is read after the commit, by a reader: the single writer does only the
  // writes, so uploads hold it half as long and queue less behind each other.
  if (!AnswerLevelRanking(out.player, out.wonLevel, bestStep, ownBestKey, &out.levelRanks, error)) return std::nullopt;
  return out;
}

bool SqliteStore::AnswerLevelRanking(const PlayerRow& me, int32_t level, int32_t best, int64_t bestKey,
                                     std::vector<PlayerRow>* out, std::string* error) {
  auto c = AcquireReader(error);
  if (!c) return false;
  bool ok = c->Exec("BEGIN", error);
  if (ok) {
    // A later upload of the same player may have lowered the best since the commit: read it in
    // the same snapshot as the counts, so the player's place and row agree with them.
    Use u(c->getBest.Bind(1, level).Bind(2, me.num));
    const int rc = c->getBest.Step();
    if (rc == SQLITE_ROW) {
      best = static_cast<int32_t>(c->getBest.Int(0));
      bestKey = c->getBest.Int(1);
    } else if (rc != SQLITE_DONE) {
      *error = c->Err();
      ok = false;
    }
  }
  int64_t place = 0;
  ok = ok && c->StepPlace(level, best, bestKey, &place, error) && c->LevelRanking(level, me, best, place, out, error);
  std::string ignored;
  c->Exec("COMMIT", &ignored);
  ReleaseReader(std::move(c));
  return ok;
}

std::optional<RankingResult> SqliteStore::Ranking(const std::string& id, std::string* error) {
  auto c = AcquireReader(error);
  if (!c) return std::nullopt;
  struct Back {
    SqliteStore* db;
    std::unique_ptr<Conn>& c;
    ~Back() {
      std::string ignored;
      c->Exec("COMMIT", &ignored);
      db->ReleaseReader(std::move(c));
    }
  } back{this, c};

  RankingResult out;
  // One read transaction: every count and row comes from the same snapshot.
  if (!c->Exec("BEGIN", error)) return std::nullopt;
  std::optional<Conn::Found> found;
  if (!c->Find(id, &found, error)) return std::nullopt;
  if (!found) return out;
  out.found = true;
  int64_t place = 0, total = 0;
  if (!c->Place(found->row.level, found->rankKey, &place, error)) return std::nullopt;
  if (!c->One(c->total, &total, error)) return std::nullopt;
  if (!c->Rows(c->top.Bind(1, kTopRows), &out.top, false, error)) return std::nullopt;
  for (size_t i = 0; i < out.top.size(); ++i) out.top[i].place = static_cast<int64_t>(i) + 1;

  // Seven rows around the player: three either side, shifted at the ends of the ranking.
  int64_t nBefore = 0, nAfter = 0;
  AroundWindow(place, total, &nBefore, &nAfter);
  std::vector<PlayerRow> before, after;
  if (nBefore > 0 && !c->Rows(c->before.Bind(1, found->rankKey).Bind(2, nBefore), &before, false, error))
    return std::nullopt;
  if (nAfter > 0 && !c->Rows(c->after.Bind(1, found->rankKey).Bind(2, nAfter), &after, false, error))
    return std::nullopt;
  out.around = AroundRows(std::move(before), found->row, place, std::move(after));
  return out;
}

std::optional<std::vector<std::string>> SqliteStore::Seed(const std::vector<NewPlayer>& players,
                                                       const std::vector<SeedBest>& bests, std::string* error) {
  std::vector<std::string> ids;
  bool ok = RunWrite(
      [&](Conn& c, std::string* e) {
        ids.clear();
        std::vector<int64_t> nums;
        const int64_t now = NowMs();
        for (const auto& p : players) {
          std::string id = NewPlayerId();
          c.insertPlayer.Bind(1, id).Bind(2, p.nickname).Bind(3, p.region).Bind(4, p.head);
          c.insertPlayer.Bind(5, p.level).Bind(6, RankKey(p.level, NextSeq())).Bind(7, now);
          if (!c.Run(c.insertPlayer, e) || !c.Run(c.levelInc.Bind(1, p.level), e)) return false;
          nums.push_back(sqlite3_last_insert_rowid(c.db));
          ids.push_back(std::move(id));
        }
        for (const auto& b : bests) {
          if (b.player >= nums.size()) {
            *e = "seeded best move count names no seeded player";
            return false;
          }
          int64_t key = StepKey(b.step, NextSeq());
          if (!c.Run(c.putBest.Bind(1, b.level).Bind(2, nums[b.player]).Bind(3, b.step).Bind(4, key), e) ||
              !c.Run(c.stepInc.Bind(1, b.level).Bind(2, b.step), e))
            return false;
        }
        return true;
      },
      error);
  if (!ok) return std::nullopt;
  return ids;
}

namespace {

// The interface's form of an operation: the text of a failure, never "unavailable".
template <typename T>
T Wrapped(T result, const std::string& text, StoreError* error) {
  if (!result) *error = StoreError{false, text};
  return result;
}

}  // namespace

std::optional<PlayerRow> SqliteStore::Create(const NewPlayer& player, StoreError* error) {
  std::string e;
  return Wrapped(Create(player, &e), e, error);
}

std::optional<UpdateResult> SqliteStore::Update(const std::string& id, const PlayerUpdate& update,
                                                StoreError* error) {
  std::string e;
  return Wrapped(Update(id, update, &e), e, error);
}

std::optional<RankingResult> SqliteStore::Ranking(const std::string& id, StoreError* error) {
  std::string e;
  return Wrapped(Ranking(id, &e), e, error);
}

std::optional<std::vector<std::string>> SqliteStore::Seed(const std::vector<NewPlayer>& players,
                                                          const std::vector<SeedBest>& bests, StoreError* error) {
  std::string e;
  return Wrapped(Seed(players, bests, &e), e, error);
}

}  // namespace prismora::server

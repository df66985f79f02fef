/*
 * Keeps player rankings in Redis sorted sets and answers place and top-list queries from them,
 * returning nullopt when the caller has to use the database. Requests borrow a pooled connection
 * through Acquire, run one command and hand it back through Release. A failed write sets stale_;
 * the next Acquire that gets a connection then deletes the completeness marker, and the monitor
 * thread, finding it gone, refills the sets through the loader. mu_ guards the pool, the retry
 * time and stale_, while live_ and closing_ are atomics that are also read without it. Open must
 * come before the other calls, since it sets the address and the loader.
 */
#include "server/redis_ranks.h"

#include <iostream>

#include "server/player_store.h"

namespace prismora::server {

namespace {

using Clock = std::chrono::steady_clock;

// A double holds integers exactly up to 2^53, so 36 sequence bits leave 17 for the level or move
// count in front. That multiplier has to stay below 131072, or neighbouring scores could round to
// the same value.
constexpr int kScoreSeqBits = 36;
constexpr int64_t kScoreSeqLimit = int64_t{1} << kScoreSeqBits;
constexpr int64_t kSeqMask = keys::kSeqLimit - 1;
constexpr auto kRetryAfterFailure = std::chrono::milliseconds(500);
constexpr size_t kMaxIdle = 64;

// KEYS: set, marker. ARGV: member, its current score. Repairs the member's score (LT), then
// answers {place, total, start, top 11, 7 around}; {-1} while the sets are incomplete.
const char* kGlobalScript = R"lua(
if redis.call('EXISTS', KEYS[2]) == 0 then return {-1} end
redis.call('ZADD', KEYS[1], 'LT', ARGV[2], ARGV[1])
local place = redis.call('ZRANK', KEYS[1], ARGV[1]) + 1
local total = redis.call('ZCARD', KEYS[1])
local start = math.max(1, math.min(place - 3, total - 7 + 1))
local stop = math.min(total, start + 6)
return {place, total, start, redis.call('ZRANGE', KEYS[1], 0, 10), redis.call('ZRANGE', KEYS[1], start - 1, stop - 1)}
)lua";

// KEYS: the level's set, marker. ARGV: member, score, rows. {place, top rows}; {-1} as above.
const char* kLevelScript = R"lua(
if redis.call('EXISTS', KEYS[2]) == 0 then return {-1} end
redis.call('ZADD', KEYS[1], 'LT', ARGV[2], ARGV[1])
local place = redis.call('ZRANK', KEYS[1], ARGV[1]) + 1
return {place, redis.call('ZRANGE', KEYS[1], 0, tonumber(ARGV[3]) - 1)}
)lua";

void Log(const std::string& line) { std::cerr << "prismora-server: " << line << std::endl; }

// Reads an array reply of row numbers in the order Redis sent them. A null or non-array reply
// gives an empty list, and elements that are not strings are skipped. std::stoll throws on text
// that is not a number, so set members must be decimal row numbers, as SetRank, SetStep and
// Rebuild write them.
std::vector<int64_t> Members(const redisReply* r) {
  std::vector<int64_t> out;
  if (!r || r->type != REDIS_REPLY_ARRAY) return out;
  for (size_t i = 0; i < r->elements; ++i)
    if (r->element[i]->type == REDIS_REPLY_STRING) out.push_back(std::stoll(r->element[i]->str));
  return out;
}

}  // namespace

// Splits the key into level and sequence number and packs them again with fewer sequence bits.
// Higher levels get smaller scores and so rank first: with sequence 5, kMaxLevel gives 1 * 2^36 +
// 5 = 68719476741, and the level below it gives 2 * 2^36 + 5 = 137438953477.
std::optional<int64_t> RankScore(int64_t rankKey) {
  const int64_t seq = rankKey & kSeqMask;
  const int64_t level = keys::kLevelKeyBase - (rankKey >> keys::kSeqBits);
  if (seq >= kScoreSeqLimit || level < 1 || level > PlayerStore::kMaxLevel) return std::nullopt;
  return (PlayerStore::kMaxLevel + 1 - level) * kScoreSeqLimit + seq;
}

// Fewer moves give a smaller score, and the sequence number breaks ties in favour of the earlier
// one. Step 12 with sequence 7 becomes 12 * 2^36 + 7 = 824633720839.
std::optional<int64_t> StepScore(int64_t stepKey) {
  const int64_t seq = stepKey & kSeqMask;
  const int64_t step = stepKey >> keys::kSeqBits;
  if (seq >= kScoreSeqLimit || step < 1 || step > PlayerStore::kMaxStep) return std::nullopt;
  return step * kScoreSeqLimit + seq;
}

// Sole owner of a hiredis reply, freed on destruction. Move assignment swaps, so the reply held
// before is freed when the source object dies. An empty Reply means that no answer came; ok() is
// false for that and for an error reply alike.
struct RedisRanks::Reply {
  redisReply* r = nullptr;
  explicit Reply(redisReply* reply = nullptr) : r(reply) {}
  Reply(Reply&& o) noexcept : r(o.r) { o.r = nullptr; }
  Reply& operator=(Reply&& o) noexcept {
    std::swap(r, o.r);
    return *this;
  }
  ~Reply() {
    if (r) freeReplyObject(r);
  }
  bool ok() const { return r && r->type != REDIS_REPLY_ERROR; }
};

RedisRanks::~RedisRanks() { Close(); }

bool RedisRanks::Open(const std::string& hostPort, Loader loader, std::string* error) {
  // The last colon splits host from port. At most five digits may follow it, which keeps std::stoi
  // below from overflowing; 70000 passes this test and is refused by the range check.
  const size_t colon = hostPort.rfind(':');
  if (colon == std::string::npos || colon == 0 || colon + 1 >= hostPort.size() ||
      hostPort.find_first_not_of("0123456789", colon + 1) != std::string::npos || hostPort.size() - colon > 6) {
    *error = "--redis expects HOST:PORT, not \"" + hostPort + "\"";
    return false;
  }
  host_ = hostPort.substr(0, colon);
  port_ = std::stoi(hostPort.substr(colon + 1));
  if (port_ < 1 || port_ > 65535) {
    *error = "--redis port must be from 1 to 65535";
    return false;
  }
  // Set before the monitor thread starts, because Rebuild reads it there without a lock.
  loader_ = std::move(loader);
  // A first look: complete sets are used at once, missing ones are rebuilt now.
  Reply r = Command({"EXISTS", kMarkerKey});
  if (!r.ok()) Log("Redis at " + hostPort + " does not answer yet: rankings come from PostgreSQL until it does");
  live_ = r.ok() && r.r->type == REDIS_REPLY_INTEGER && r.r->integer == 1;
  closing_ = false;
  monitorThread_ = std::thread([this] { Monitor(); });
  return true;
}

void RedisRanks::Close() {
  {
    // Monitor tests closing_ while holding mu_, so setting it under the same lock keeps the
    // notification from falling between that test and the wait. The lock is released before the
    // join, since Monitor needs it to finish.
    std::lock_guard<std::mutex> lock(mu_);
    closing_ = true;
  }
  wake_.notify_all();
  if (monitorThread_.joinable()) monitorThread_.join();
  std::lock_guard<std::mutex> lock(mu_);
  for (auto* c : idle_) redisFree(c);
  idle_.clear();
}

// Returns a connection that the caller must give back through Release, or null when Redis cannot
// be used now. An idle connection is taken even during the retry pause; the pause only holds back
// new connection attempts.
redisContext* RedisRanks::Acquire() {
  redisContext* c = nullptr;
  {
    std::lock_guard<std::mutex> lock(mu_);
    if (!idle_.empty()) {
      c = idle_.back();
      idle_.pop_back();
    } else if (Clock::now() < retryAt_) {
      return nullptr;  // failed a moment ago: do not wait on it again
    }
  }
  if (!c) {
    // Callers wait on this, so an unreachable host costs at most about 300 ms, and later calls in
    // the next 500 ms return at once.
    timeval connectTimeout{0, 300000};
    c = redisConnectWithTimeout(host_.c_str(), port_, connectTimeout);
    if (!c || c->err) {
      if (c) redisFree(c);
      std::lock_guard<std::mutex> lock(mu_);
      retryAt_ = Clock::now() + kRetryAfterFailure;
      live_ = false;
      return nullptr;
    }
    timeval commandTimeout{1, 0};
    redisSetTimeout(c, commandTimeout);
    redisEnableKeepAlive(c);
  }
  bool wasStale = false;
  {
    std::lock_guard<std::mutex> lock(mu_);
    // Reading and clearing the flag under one lock lets a single caller take on the marker's
    // deletion. If no reply comes, the flag is set again below so that a later caller retries.
    wasStale = stale_;
    stale_ = false;
  }
  if (wasStale) {
    // Scores were lost while Redis could not be reached: the sets are incomplete.
    auto* r = static_cast<redisReply*>(redisCommand(c, "DEL %s", kMarkerKey));
    if (!r) {
      std::lock_guard<std::mutex> lock(mu_);
      stale_ = true;
      redisFree(c);
      return nullptr;
    }
    freeReplyObject(r);
    live_ = false;
    wake_.notify_all();
    Log("Redis answers again after missing ranking changes: its rankings are rebuilt from PostgreSQL");
  }
  return c;
}

// Takes ownership of c: it is either pooled or freed. With broken set, the whole idle pool is
// closed and the retry pause starts, while a connection that merely finds the pool full is closed
// alone.
void RedisRanks::Release(redisContext* c, bool broken) {
  if (!c) return;
  std::lock_guard<std::mutex> lock(mu_);
  if (broken || c->err || idle_.size() >= kMaxIdle) {
    redisFree(c);
    if (broken) {
      // Redis went away: the other connections to it are as dead.
      for (auto* other : idle_) redisFree(other);
      idle_.clear();
      retryAt_ = Clock::now() + kRetryAfterFailure;
      live_ = false;
    }
    return;
  }
  idle_.push_back(c);
}

RedisRanks::Reply RedisRanks::Command(const std::vector<std::string>& args) {
  redisContext* c = Acquire();
  if (!c) return Reply();
  std::vector<const char*> argv;
  std::vector<size_t> lens;
  for (const auto& a : args) {
    argv.push_back(a.data());
    lens.push_back(a.size());
  }
  auto* r = static_cast<redisReply*>(redisCommandArgv(c, static_cast<int>(args.size()), argv.data(), lens.data()));
  // Only a missing reply counts as a broken connection. An error reply came over a working one,
  // which goes back to the pool.
  Release(c, r == nullptr);
  return Reply(r);
}

void RedisRanks::SetRank(int64_t num, int64_t rankKey) {
  auto score = RankScore(rankKey);
  Reply r;
  if (score) r = Command({"ZADD", kGlobalKey, "LT", std::to_string(*score), std::to_string(num)});
  // Covers a key that does not fit, an unreachable Redis and an error reply. In each case the set
  // lacks this score, so it must not be taken as complete.
  if (!r.ok()) {
    std::lock_guard<std::mutex> lock(mu_);
    stale_ = true;
    live_ = false;
  }
}

void RedisRanks::SetStep(int32_t level, int64_t num, int64_t stepKey) {
  auto score = StepScore(stepKey);
  Reply r;
  if (score)
    r = Command({"ZADD", kLevelPrefix + std::to_string(level), "LT", std::to_string(*score), std::to_string(num)});
  if (!r.ok()) {
    std::lock_guard<std::mutex> lock(mu_);
    stale_ = true;
    live_ = false;
  }
}

// The seven-row window is shifted at the ends: place 10 of 12 gives start = min(7, 6) = 6 and rows
// 6 to 12, and place 1 gives rows 1 to 7.
std::optional<RedisRanks::Window> RedisRanks::Global(int64_t num, int64_t rankKey) {
  auto score = RankScore(rankKey);
  if (!score) return std::nullopt;
  Reply r = Command({"EVAL", kGlobalScript, "2", kGlobalKey, kMarkerKey, std::to_string(num), std::to_string(*score)});
  if (!r.ok() || r.r->type != REDIS_REPLY_ARRAY || r.r->elements < 1) return std::nullopt;
  // The script answers five elements, or the single -1 when the marker is missing.
  if (r.r->elements != 5) {
    live_ = false;  // the monitor rebuilds the sets
    wake_.notify_all();
    return std::nullopt;
  }
  live_ = true;
  Window w;
  w.place = r.r->element[0]->integer;
  w.total = r.r->element[1]->integer;
  w.start = r.r->element[2]->integer;
  w.top = Members(r.r->element[3]);
  w.around = Members(r.r->element[4]);
  return w;
}

// Works as Global does, on one level's set and without a window. rows must be at least 1: 0 would
// make the range end at -1, which Redis reads as the last member.
std::optional<RedisRanks::LevelTop> RedisRanks::Level(int32_t level, int64_t num, int64_t stepKey, int rows) {
  auto score = StepScore(stepKey);
  if (!score) return std::nullopt;
  Reply r = Command({"EVAL", kLevelScript, "2", kLevelPrefix + std::to_string(level), kMarkerKey, std::to_string(num),
                     std::to_string(*score), std::to_string(rows)});
  if (!r.ok() || r.r->type != REDIS_REPLY_ARRAY || r.r->elements < 1) return std::nullopt;
  if (r.r->elements != 2) {
    live_ = false;
    wake_.notify_all();
    return std::nullopt;
  }
  live_ = true;
  LevelTop t;
  t.place = r.r->element[0]->integer;
  t.top = Members(r.r->element[1]);
  return t;
}

void RedisRanks::Invalidate() {
  Reply r = Command({"DEL", kMarkerKey});
  live_ = false;
  // If the marker could not be deleted now, stale_ makes Acquire delete it once Redis can be
  // reached.
  if (!r.ok()) {
    std::lock_guard<std::mutex> lock(mu_);
    stale_ = true;
  }
  wake_.notify_all();
}

void RedisRanks::Monitor() {
  std::unique_lock<std::mutex> lock(mu_);
  while (!closing_) {
    wake_.wait_for(lock, std::chrono::milliseconds(250));
    if (closing_) break;
    // Command locks mu_ itself through Acquire and Release, so holding it here would deadlock. A
    // wake-up without cause only means an earlier look at the marker.
    lock.unlock();
    // Also while the sets are in use: another process may have found them incomplete.
    Reply r = Command({"EXISTS", kMarkerKey});
    if (r.ok() && r.r->type == REDIS_REPLY_INTEGER) {
      if (r.r->integer == 1) {
        live_ = true;
      } else {
        live_ = false;
        Rebuild();
      }
    }
    lock.lock();
  }
}

void RedisRanks::Rebuild() {
  // One server rebuilds at a time; the lock expires should that server die on the way.
  Reply lock = Command({"SET", kLockKey, "1", "NX", "PX", "60000"});
  // SET with NX answers nil instead of a status when the lock key already exists.
  if (!lock.ok() || lock.r->type != REDIS_REPLY_STATUS) return;  // unreachable, or another one is at it
  Log("Redis holds no complete rankings (new, emptied or restarted): rebuilding them from PostgreSQL; "
      "rankings come from PostgreSQL meanwhile");
  const auto t0 = Clock::now();
  // The pipeline keeps one connection to itself, because replies arrive in the order of the
  // commands sent on it.
  redisContext* c = Acquire();
  if (!c) return;
  // Pipelined ZADD LT commands of up to 1000 members; replies are read every 64 commands.
  bool broken = false;
  size_t pending = 0, players = 0, bests = 0;
  std::string key;
  std::vector<std::string> args;
  // Reads the outstanding replies until none is left or the connection fails; after a failure it
  // returns false from then on.
  auto drain = [&]() {
    while (pending > 0 && !broken) {
      void* reply = nullptr;
      if (redisGetReply(c, &reply) != REDIS_OK || !reply) {
        broken = true;
        break;
      }
      freeReplyObject(reply);
      --pending;
    }
    return !broken;
  };
  auto flush = [&]() {
    // The first three arguments are the command, the key and LT, so nothing beyond them means
    // there is nothing to send.
    if (args.size() <= 3) return !broken;
    std::vector<const char*> argv;
    std::vector<size_t> lens;
    for (const auto& a : args) {
      argv.push_back(a.data());
      lens.push_back(a.size());
    }
    redisAppendCommandArgv(c, static_cast<int>(args.size()), argv.data(), lens.data());
    // hiredis has already copied the command into its output buffer, so the arguments can be cut
    // back to the three leading ones.
    args.resize(3);
    if (++pending >= 64) return drain();
    return !broken;
  };
  auto add = [&](const std::string& k, int64_t score, int64_t num) {
    if (closing_) return false;
    // A new command starts when the key changes or 1000 score and member pairs are gathered: 2500
    // players go out as 1000, 1000 and 500, the last by the next key change or the final flush.
    if (k != key || args.size() >= 3 + 2000) {
      if (!flush()) return false;
      key = k;
      args = {"ZADD", key, "LT"};
    }
    args.push_back(std::to_string(score));
    args.push_back(std::to_string(num));
    return true;
  };
  std::string error;
  bool scoresFit = true;
  bool loaded = loader_(
      [&](int64_t num, int64_t rankKey) {
        auto s = RankScore(rankKey);
        if (!s) scoresFit = false;
        ++players;
        return s && add(kGlobalKey, *s, num);
      },
      [&](int32_t level, int64_t num, int64_t stepKey) {
        auto s = StepScore(stepKey);
        if (!s) scoresFit = false;
        ++bests;
        return s && add(kLevelPrefix + std::to_string(level), *s, num);
      },
      &error);
  // The marker may be set only after the last partial command is sent and the replies are read.
  // SET would otherwise also receive the reply of an earlier ZADD as its own.
  bool ok = loaded && flush() && drain();
  if (ok) {
    auto* r = static_cast<redisReply*>(redisCommand(c, "SET %s 1", kMarkerKey));
    ok = r && r->type == REDIS_REPLY_STATUS;
    if (r) freeReplyObject(r);
  }
  if (!broken) {
    // Done or given up: the next try need not wait for the lock to expire.
    drain();
    if (auto* d = static_cast<redisReply*>(redisCommand(c, "DEL %s", kLockKey))) freeReplyObject(d);
  }
  Release(c, broken || !ok);
  if (!ok && closing_) return;  // stopping: the next start rebuilds
  if (!ok) {
    if (!scoresFit)
      Log("the ranking keys no longer fit Redis scores: rankings stay with PostgreSQL");
    else
      Log("rebuilding the rankings in Redis failed" + (error.empty() ? std::string() : ": " + error) +
          "; rankings come from PostgreSQL");
    return;
  }
  ++rebuilds_;
  live_ = true;
  Log("rankings rebuilt in Redis from PostgreSQL: " + std::to_string(players) + " players, " + std::to_string(bests) +
      " best move counts in " +
      std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t0).count()) + " ms");
}

}  // namespace prismora::server

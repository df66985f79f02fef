#include "core/puzzle/solver.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <memory>

namespace prismora::puzzle {

namespace {

// ---------------------------------------------------------------------------------------------
// Packed tube: one 64-bit word per tube.
//   bits  0..31  colours, ball i in nibble i (0 = bottom)
//   bits 32..35  ball count
//   bit  36      finished
//   bits 40..47  covered mask, bit i = ball i shows its overlay
//   bits 56..59  capacity (highest, so sorting keeps equal capacities together)
// A state is the tube words sorted ascending: tubes of equal capacity are interchangeable, and
// the capacity groups keep their sizes under every move, so sorting is a valid canonical form.
// ---------------------------------------------------------------------------------------------

using Key = std::uint64_t;

constexpr int kCountShift = 32;
constexpr Key kDoneBit = Key(1) << 36;
constexpr int kCoverShift = 40;
constexpr int kCapShift = 56;
constexpr Key kColourBits = 0xffffffffull;
constexpr Key kNibbleOnes = 0x11111111ull;

inline int key_count(Key k) { return int((k >> kCountShift) & 15); }
inline int key_cap(Key k) { return int((k >> kCapShift) & 15); }
inline bool key_done(Key k) { return (k & kDoneBit) != 0; }
inline unsigned key_cover(Key k) { return unsigned((k >> kCoverShift) & 0xff); }
inline int key_colour(Key k, int i) { return int((k >> (4 * i)) & 15); }
inline Key low_nibbles(int n) { return n >= 8 ? kColourBits : ((Key(1) << (4 * n)) - 1); }

Key encode(const Tube& t) {
  Key k = Key(t.capacity) << kCapShift | Key(t.count) << kCountShift;
  if (t.finished) k |= kDoneBit;
  for (int i = 0; i < t.count; ++i) {
    k |= Key(t.balls[i].colour) << (4 * i);
    if (t.balls[i].covered) k |= Key(1) << (kCoverShift + i);
  }
  return k;
}

// Sum of the nibbles of x (each 0 or 1): one multiply, no popcount instruction needed.
inline int nibble_sum(Key x) { return int(((x * kNibbleOnes) >> 28) & 15); }

// Set bits of a colour mask (12 bits).
inline int colour_bits(unsigned m) {
  return nibble_sum(Key(m & 1) | Key(m >> 1 & 1) << 4 | Key(m >> 2 & 1) << 8 |
                    Key(m >> 3 & 1) << 12 | Key(m >> 4 & 1) << 16 | Key(m >> 5 & 1) << 20 |
                    Key(m >> 6 & 1) << 24 | Key(m >> 7 & 1) << 28) +
         nibble_sum(Key(m >> 8 & 1) | Key(m >> 9 & 1) << 4 | Key(m >> 10 & 1) << 8 |
                    Key(m >> 11 & 1) << 12);
}

// Runs of one colour in a tube (0 for an empty tube).
inline int key_runs(Key k) {
  const int n = key_count(k);
  if (n == 0) return 0;
  Key x = k & kColourBits;
  Key d = (x ^ (x >> 4)) & low_nibbles(n - 1);
  d = (d | (d >> 1) | (d >> 2) | (d >> 3)) & kNibbleOnes;
  return 1 + nibble_sum(d);
}

struct Rules {
  int n = 0;               // tubes
  int height = 4;          // LevelHeight
  bool hidden = false;     // a run stopping at a covered ball reveals it
  int finish_cap = 4;      // smallest capacity of a tube able to finish
  unsigned colours = 0;    // mask of colours on the board
  int colour_count = 0;
};

inline void sort_keys(Key* k, int n) {
  for (int i = 1; i < n; ++i) {
    Key v = k[i];
    int j = i - 1;
    while (j >= 0 && k[j] > v) {
      k[j + 1] = k[j];
      --j;
    }
    k[j + 1] = v;
  }
}

int heuristic(const Rules& r, const Key* k) {
  int runs = 0;
  unsigned bottoms = 0;
  for (int i = 0; i < r.n; ++i) {
    runs += key_runs(k[i]);
    if (key_count(k[i]) > 0 && key_cap(k[i]) >= r.finish_cap) bottoms |= 1u << key_colour(k[i], 0);
  }
  return runs - r.colour_count + colour_bits(r.colours & ~bottoms);
}

// ---------------------------------------------------------------------------------------------
// Lower bound, second part: colours that cannot be gathered without a wasted move.
//
// Write the first part per colour: M_c = runs of c - (1 if c has a bottom run in a tube able to
// finish). A move carries balls of one colour c and changes only M_c, by at least -1; it lowers
// M_c exactly when a whole run of c lands on a top of c ("merge") and c keeps a base, or when c
// had no base and gets one in an empty tube. Call a colour that has a base "tight" when it can
// still be finished with exactly M_c more moves of its colour, i.e. merges only. Merges never
// create a run of c, never change where a run of c sits (the balls below it stay), and only make
// runs longer; so in a tight finish every merge puts a whole run a, once nothing of c lies above
// it in its tube, onto a run q of another tube with room cap - (balls below q) - len(q) >= len(a),
// and the last run left lies at the bottom of a tube able to finish. Whether such a merge order
// exists depends on the runs of c alone (other colours are assumed to get out of the way), so we
// decide it exactly by a small search over the runs of c (at most LevelHeight of them).
// A colour with a base and no merge order needs at least one wasted move of its colour: +1.
//
// Consistency of h = sum over colours of (M_c + stuck_c): a move of colour d leaves every other
// colour's runs, bases and stuck flag as they were. For d itself: if M_d drops by one the move is
// a merge that the relaxed search could also make, so a stuck colour stays stuck (else the merge
// followed by the later order would be an order from before); if M_d does not drop, stuck_d
// drops by at most one. So no move lowers h by more than one, and h is 0 on a won board.
// ---------------------------------------------------------------------------------------------

struct ColourRuns {
  int m = 0;
  std::uint8_t tube[kMaxCapacity];   // tube index in the state (runs listed by tube, then level)
  std::uint8_t level[kMaxCapacity];  // balls below the run
  std::uint8_t len[kMaxCapacity];
};

// Appends the runs of colour c in tube word `k` (index i) to `cr`, with bit tricks: one nibble
// flag per ball of colour c, then each group of consecutive flags is a run.
inline void collect_runs(Key k, int i, int c, ColourRuns& cr) {
  const int n = key_count(k);
  if (n == 0) return;
  const Key t = (k & kColourBits) ^ (kNibbleOnes * Key(c));
  Key eq = ~(t | t >> 1 | t >> 2 | t >> 3) & kNibbleOnes & low_nibbles(n);
  while (eq) {
    const int start = __builtin_ctzll(eq);
    const Key from = eq >> start;                   // bit 0 set: the run's first ball
    const Key gaps = ~from & kNibbleOnes;           // first clear flag ends the run
    const int len = gaps ? __builtin_ctzll(gaps) / 4 : int((64 - start) / 4);
    if (cr.m < kMaxCapacity) {
      cr.tube[cr.m] = std::uint8_t(i);
      cr.level[cr.m] = std::uint8_t(start / 4);
      cr.len[cr.m] = std::uint8_t(len);
    }
    ++cr.m;
    eq &= ~(low_nibbles(start / 4 + len));
  }
}

class MergeSearch {
 public:
  MergeSearch(const Rules& r, const Key* k, const ColourRuns& cr) : r_(r), k_(k), cr_(cr) {}

  // True when the runs can be merged into one at the bottom of a tube able to finish.
  bool feasible() {
    if (cr_.m > kMaxCapacity) return true;  // more runs than a colour has balls: not ours to judge
    std::uint8_t len[kMaxCapacity];
    std::copy(cr_.len, cr_.len + cr_.m, len);
    if (++epoch_ == 0) {
      seen_.fill(Seen{});
      epoch_ = 1;
    }
    return dfs((1u << cr_.m) - 1, len);
  }

 private:
  bool is_base(int a) const {
    return cr_.level[a] == 0 && key_cap(k_[cr_.tube[a]]) >= r_.finish_cap;
  }
  bool exposed(unsigned alive, int a) const {
    for (int b = a + 1; b < cr_.m && cr_.tube[b] == cr_.tube[a]; ++b)
      if (alive >> b & 1) return false;
    return true;
  }
  bool dfs(unsigned alive, std::uint8_t* len) {
    // Once a base has no run of its colour above it, every other run can follow onto it, top
    // run of each tube first (a tube able to finish holds LevelHeight balls): a merge order.
    int exp[kMaxCapacity];
    int ne = 0;
    for (int a = 0; a < cr_.m; ++a) {
      if (!(alive >> a & 1) || !exposed(alive, a)) continue;
      if (is_base(a)) return true;
      exp[ne++] = a;
    }
    if ((alive & (alive - 1)) == 0) return false;
    // Failed positions are remembered: the alive mask and lengths determine the rest.
    Key sig = alive;
    for (int a = 0; a < cr_.m; ++a) sig |= Key(alive >> a & 1 ? len[a] : 0) << (8 + 4 * a);
    const std::size_t slot0 = std::size_t((sig * 0x9e3779b97f4a7c15ull) >> 56);
    for (std::size_t p = slot0, probes = 0; probes < 8; p = (p + 1) & 255, ++probes) {
      if (seen_[p].epoch != epoch_) break;
      if (seen_[p].sig == sig) return false;
    }
    for (int i = 0; i < ne; ++i)
      for (int j = 0; j < ne; ++j) {
        if (i == j) continue;
        const int a = exp[i], q = exp[j];
        const int room = key_cap(k_[cr_.tube[q]]) - cr_.level[q] - len[q];
        if (room < len[a]) continue;
        len[q] = std::uint8_t(len[q] + len[a]);
        const bool ok = dfs(alive & ~(1u << a), len);
        len[q] = std::uint8_t(len[q] - len[a]);
        if (ok) return true;
      }
    for (std::size_t p = slot0, probes = 0; probes < 8; p = (p + 1) & 255, ++probes)
      if (seen_[p].epoch != epoch_) {
        seen_[p] = {sig, epoch_};
        break;
      }
    return false;
  }

  struct Seen {
    Key sig;
    std::uint32_t epoch;
  };
  const Rules& r_;
  const Key* k_;
  const ColourRuns& cr_;
  static thread_local std::array<Seen, 256> seen_;
  static thread_local std::uint32_t epoch_;
};

thread_local std::array<MergeSearch::Seen, 256> MergeSearch::seen_{};
thread_local std::uint32_t MergeSearch::epoch_ = 0;

// Length of the bottom run of a non-empty tube.
inline int bottom_run(Key k) {
  const int n = key_count(k);
  const Key x = k & kColourBits;
  const Key d = (x ^ (x >> 4)) & low_nibbles(n - 1);
  return d ? __builtin_ctzll(d) / 4 + 1 : n;
}

// True when tube word k is a base of colour c (bottom run of c, tube able to finish) with no
// other ball of c above it: then c has a merge order (the shortcut of MergeSearch::dfs).
inline bool free_base(const Rules& r, Key k, int c) {
  const int n = key_count(k);
  if (n == 0 || key_cap(k) < r.finish_cap || key_colour(k, 0) != c) return false;
  const Key above = low_nibbles(n) & ~low_nibbles(bottom_run(k));
  const Key z = ((k & kColourBits) ^ (kNibbleOnes * Key(c))) | (~above & kColourBits);
  return ((z - kNibbleOnes) & ~z & (kNibbleOnes << 3)) == 0;  // no nibble equal to c above
}

// MergeSearch with a small direct-mapped memory of answers: the runs of one colour take the
// same shape in many states (moves of other colours leave them alone).
bool merge_order_exists(const Rules& r, const Key* k, const ColourRuns& cr) {
  if (cr.m > kMaxCapacity) return true;
  // Shape: per run its level, length, the capacity of its tube and whether it starts a tube.
  Key sig[2] = {Key(cr.m), Key(r.finish_cap)};  // the answer depends on nothing else
  for (int a = 0; a < cr.m; ++a) {
    const Key v = Key(cr.level[a]) | Key(cr.len[a]) << 3 | Key(key_cap(k[cr.tube[a]])) << 7 |
                  Key(a == 0 || cr.tube[a] != cr.tube[a - 1]) << 11;  // 12 bits
    sig[a / 5] |= v << (4 + 12 * (a % 5));
  }
  struct Entry {
    Key sig[2];
    bool answer;
  };
  static thread_local std::array<Entry, 4096> cache{};  // sig[1] == 0: empty
  const std::size_t slot = std::size_t(((sig[0] ^ sig[1] * 0xbf58476d1ce4e5b9ull) *
                                        0x9e3779b97f4a7c15ull) >> 52);
  Entry& e = cache[slot];
  if (e.sig[0] == sig[0] && e.sig[1] == sig[1]) return e.answer;
  const bool answer = MergeSearch(r, k, cr).feasible();
  e = {{sig[0], sig[1]}, answer};
  return answer;
}

// Bit c set: colour c has a base but no merge order (see above).
unsigned stuck_colours(const Rules& r, const Key* k) {
  unsigned based = 0, free = 0;
  for (int i = 0; i < r.n; ++i) {
    if (key_count(k[i]) == 0 || key_cap(k[i]) < r.finish_cap) continue;
    const int c = key_colour(k[i], 0);
    based |= 1u << c;
    if (free_base(r, k[i], c)) free |= 1u << c;
  }
  unsigned out = 0;
  for (unsigned todo = based & ~free; todo; todo &= todo - 1) {
    const int c = __builtin_ctz(todo);
    ColourRuns runs;
    for (int i = 0; i < r.n; ++i) collect_runs(k[i], i, c, runs);
    if (runs.m > 1 && !merge_order_exists(r, k, runs)) out |= 1u << c;
  }
  return out;
}

// The same question for one colour.
bool colour_stuck(const Rules& r, const Key* k, int c) {
  bool based = false;
  for (int i = 0; i < r.n; ++i) {
    if (free_base(r, k[i], c)) return false;
    based |= key_count(k[i]) > 0 && key_cap(k[i]) >= r.finish_cap && key_colour(k[i], 0) == c;
  }
  if (!based) return false;
  ColourRuns runs;
  for (int i = 0; i < r.n; ++i) collect_runs(k[i], i, c, runs);
  return runs.m > 1 && !merge_order_exists(r, k, runs);
}

int full_bound(const Rules& r, const Key* k) {
  return heuristic(r, k) + colour_bits(stuck_colours(r, k));
}

bool is_goal(const Rules& r, const Key* k) {
  for (int i = 0; i < r.n; ++i)
    if (key_count(k[i]) > 0 && !key_done(k[i])) return false;
  return true;
}

// Balls a move s -> t carries (0: not allowed), following Board::move_size.
inline int run_length(Key s) {
  const int n = key_count(s);
  const int c = key_colour(s, n - 1);
  const unsigned cover = key_cover(s);
  int len = 0;
  for (int i = n - 1; i >= 0 && key_colour(s, i) == c;) {
    ++len;
    --i;
    if (i >= 0 && (cover >> i & 1)) break;
  }
  return len;
}

// Applies a move of `k` balls of colour `c` from tube word `s` to tube word `t`.
inline void apply(const Rules& r, Key& s, Key& t, int k, int c) {
  // Source: drop the top k balls; a covered ball left on top is revealed on hidden boards.
  const int sn = key_count(s) - k;
  unsigned cover = key_cover(s) & ((1u << sn) - 1);
  if (r.hidden && sn > 0 && (cover >> (sn - 1) & 1)) cover &= ~(1u << (sn - 1));
  s = (s & (Key(15) << kCapShift)) | Key(sn) << kCountShift | Key(cover) << kCoverShift |
      (s & low_nibbles(sn));
  // Target: k shown balls of colour c land one by one; each landing checks for finished.
  const int tn = key_count(t);
  const int nn = tn + k;
  const Key added = (low_nibbles(nn) ^ low_nibbles(tn)) & kNibbleOnes;
  Key tc = (t & kColourBits) | added * Key(c);
  unsigned tcover = key_cover(t);
  bool done = false;
  if (key_cap(t) >= kMinFinishCapacity) {
    const bool uniform = tn == 0 || (t & low_nibbles(tn)) == (kNibbleOnes & low_nibbles(tn)) * Key(c);
    if (uniform && tn < r.height && nn >= r.height) tcover = 0;  // finished at LevelHeight balls
    done = uniform && nn == r.height;
  }
  t = (t & (Key(15) << kCapShift)) | Key(nn) << kCountShift | Key(tcover) << kCoverShift | tc |
      (done ? kDoneBit : 0);
}

// Calls fn(s, t, child_keys) for every move worth trying from `cur` (already canonical).
template <class Fn>
inline void for_each_move(const Rules& r, const Key* cur, Fn&& fn) {
  Key child[kMaxTubes];
  for (int s = 0; s < r.n; ++s) {
    const Key ks = cur[s];
    const int sn = key_count(ks);
    if (sn == 0) continue;
    if (s > 0 && ks == cur[s - 1]) continue;  // identical tube already tried as a source
    const int c = key_colour(ks, sn - 1);
    const int len = run_length(ks);
    const bool whole = len == sn;
    Key last_target = ~Key(0);
    for (int t = 0; t < r.n; ++t) {
      if (t == s) continue;
      const Key kt = cur[t];
      const int tn = key_count(kt);
      const int room = key_cap(kt) - tn;
      if (room <= 0) continue;
      if (tn > 0 && key_colour(kt, tn - 1) != c) continue;
      if (kt == last_target) continue;  // identical target already tried
      last_target = kt;
      // A finished tube holds every ball of its colour: pouring it anywhere but into a larger
      // empty tube never helps.
      if (key_done(ks) && !(tn == 0 && key_cap(kt) > key_cap(ks))) continue;
      const int k = std::min(len, room);
      // A whole one-colour tube into an empty tube of the same capacity only swaps the two,
      // unless the tube finishes on arrival (a tube that started full is not yet finished).
      if (whole && tn == 0 && key_cap(kt) == key_cap(ks) && k == sn && key_cover(ks) == 0 &&
          !(sn == r.height && key_cap(kt) >= kMinFinishCapacity))
        continue;
      std::copy(cur, cur + r.n, child);
      apply(r, child[s], child[t], k, c);
      sort_keys(child, r.n);
      fn(s, t, child);
    }
  }
}

// Packed state: the sorted tube words squeezed into a fixed number of 64-bit words. Per tube:
// count (4 bits), finished (1), colours (4 per ball), covered flags (1 per ball, boards with
// covered balls only). Capacities are implied by position (the capacity groups never move) and
// the total number of balls never changes, so every state of a board packs to the same size.
// ---------------------------------------------------------------------------------------------

class Packer {
 public:
  Packer(const Key* root, int n, bool with_cover) : n_(n), cover_(with_cover) {
    int balls = 0;
    for (int i = 0; i < n; ++i) {
      caps_[i] = root[i] & (Key(15) << kCapShift);
      balls += key_count(root[i]);
    }
    words_ = (n * 5 + balls * (with_cover ? 5 : 4) + 63) / 64;
  }
  int words() const { return words_; }

  void pack(const Key* k, std::uint64_t* out) const {
    std::fill(out, out + words_, 0);
    int p = 0;
    for (int i = 0; i < n_; ++i) {
      const int c = key_count(k[i]);
      put(out, p, Key(c) | (key_done(k[i]) ? 16 : 0) | (k[i] & low_nibbles(c)) << 5, 5 + 4 * c);
      if (cover_) put(out, p, key_cover(k[i]) & ((1u << c) - 1), c);
    }
  }
  void unpack(const std::uint64_t* in, Key* k) const {
    int p = 0;
    for (int i = 0; i < n_; ++i) {
      const Key head = get(in, p, 5);
      const int c = int(head & 15);
      Key key = caps_[i] | Key(c) << kCountShift | (head & 16 ? kDoneBit : 0);
      if (c) key |= get(in, p, 4 * c);
      if (cover_ && c) key |= get(in, p, c) << kCoverShift;
      k[i] = key;
    }
  }

 private:
  static void put(std::uint64_t* out, int& p, Key v, int bits) {
    const int w = p >> 6, off = p & 63;
    out[w] |= v << off;
    if (off + bits > 64) out[w + 1] |= v >> (64 - off);
    p += bits;
  }
  static Key get(const std::uint64_t* in, int& p, int bits) {
    const int w = p >> 6, off = p & 63;
    Key v = in[w] >> off;
    if (off + bits > 64) v |= in[w + 1] << (64 - off);
    p += bits;
    return bits >= 64 ? v : v & ((Key(1) << bits) - 1);
  }

  int n_;
  bool cover_;
  int words_ = 1;
  std::array<Key, kMaxTubes> caps_{};
};

// ---------------------------------------------------------------------------------------------
// State store: packed states in fixed blocks (no reallocation spikes), an open-addressing hash
// table of state numbers, and per-state hash, parent, g and h.
// ---------------------------------------------------------------------------------------------

class StateStore {
 public:
  static constexpr std::uint32_t kNone = 0xffffffffu;

  explicit StateStore(int words) : w_(words) { rehash(1u << 12); }

  std::size_t size() const { return parent_.size(); }
  const std::uint64_t* state(std::uint32_t i) const {
    return blocks_[i >> kBlockShift].get() + std::size_t(i & kBlockMask) * w_;
  }

  // Returns {index, inserted}.
  std::pair<std::uint32_t, bool> insert(const std::uint64_t* k) {
    if ((size() + 1) * 2 > table_.size()) rehash(table_.size() * 2);
    const std::uint64_t h = hash(k);
    const std::uint32_t tag = std::uint32_t(h >> 32);
    const std::size_t mask = table_.size() - 1;
    std::size_t pos = h & mask;
    for (;;) {
      const std::uint64_t e = table_[pos];
      if (e == 0) break;
      if (std::uint32_t(e >> 32) == tag) {
        const std::uint32_t idx = std::uint32_t(e) - 1;
        if (std::equal(k, k + w_, state(idx))) return {idx, false};
      }
      pos = (pos + 1) & mask;
    }
    const std::uint32_t idx = std::uint32_t(size());
    if ((idx >> kBlockShift) >= blocks_.size())
      blocks_.emplace_back(new std::uint64_t[std::size_t(kBlockStates) * w_]);
    std::copy(k, k + w_, blocks_[idx >> kBlockShift].get() + std::size_t(idx & kBlockMask) * w_);
    table_[pos] = std::uint64_t(tag) << 32 | (idx + 1);
    hash_.push_back(h);
    parent_.push_back(kNone);
    g_.push_back(0);
    h_.push_back(0);
    stuck_.push_back(0);
    closed_.push_back(0);
    return {idx, true};
  }

  std::size_t bytes() const {
    return blocks_.size() * std::size_t(kBlockStates) * w_ * sizeof(std::uint64_t) +
           table_.capacity() * sizeof(std::uint64_t) + hash_.capacity() * sizeof(std::uint64_t) +
           parent_.capacity() * sizeof(std::uint32_t) + g_.capacity() * sizeof(std::uint16_t) +
           h_.capacity() + closed_.capacity() + stuck_.capacity() * sizeof(std::uint16_t);
  }

  std::vector<std::uint32_t> parent_;
  std::vector<std::uint16_t> g_;
  std::vector<std::uint8_t> h_;
  std::vector<std::uint16_t> stuck_;  // the state's stuck colours (part of h)
  std::vector<std::uint8_t> closed_;

 private:
  static constexpr int kBlockShift = 12;
  static constexpr std::uint32_t kBlockStates = 1u << kBlockShift;
  static constexpr std::uint32_t kBlockMask = kBlockStates - 1;

  std::uint64_t hash(const std::uint64_t* k) const {
    std::uint64_t h = 0x243f6a8885a308d3ull;
    for (int i = 0; i < w_; ++i) {
      h = (h ^ k[i]) * 0x9e3779b97f4a7c15ull;
      h ^= h >> 31;
    }
    h *= 0xbf58476d1ce4e5b9ull;
    h ^= h >> 29;
    return h;
  }

  void rehash(std::size_t cap) {
    std::vector<std::uint64_t>().swap(table_);
    table_.assign(cap, 0);
    for (std::uint32_t i = 0; i < size(); ++i) {
      const std::uint64_t h = hash_[i];
      std::size_t pos = h & (cap - 1);
      while (table_[pos] != 0) pos = (pos + 1) & (cap - 1);
      table_[pos] = (h >> 32) << 32 | (i + 1);
    }
  }

  int w_;
  std::vector<std::unique_ptr<std::uint64_t[]>> blocks_;
  std::vector<std::uint64_t> table_;
  std::vector<std::uint64_t> hash_;
};

// Open list: LIFO stacks indexed by a small priority.
class Buckets {
 public:
  void push(std::size_t p, std::uint32_t idx) {
    if (p >= b_.size()) b_.resize(p + 1);
    b_[p].push_back(idx);
    if (p < cur_) cur_ = p;
    ++size_;
  }
  bool pop(std::size_t& p, std::uint32_t& idx) {
    while (cur_ < b_.size() && b_[cur_].empty()) ++cur_;
    if (cur_ >= b_.size()) return false;
    p = cur_;
    idx = b_[cur_].back();
    b_[cur_].pop_back();
    --size_;
    return true;
  }
  std::size_t bytes() const {
    std::size_t n = b_.capacity() * sizeof(std::vector<std::uint32_t>);
    for (const auto& v : b_) n += v.capacity() * sizeof(std::uint32_t);
    return n;
  }

 private:
  std::vector<std::vector<std::uint32_t>> b_;
  std::size_t cur_ = 0;
  std::size_t size_ = 0;
};

constexpr std::size_t kHStride = 141;  // h: runs (at most 128 balls) plus one per colour

void canonical(const Board& b, Key* out) {
  for (int i = 0; i < b.tube_count(); ++i) out[i] = encode(b.tube(i));
  sort_keys(out, b.tube_count());
}

// Turns the chain of canonical states into moves in the board's own tube order by replaying
// them on the model.
bool reconstruct(const Board& start, const StateStore& store, const Packer& packer,
                 std::uint32_t goal, std::vector<Move>& moves) {
  std::vector<std::uint32_t> chain;
  for (std::uint32_t i = goal; i != StateStore::kNone; i = store.parent_[i]) chain.push_back(i);
  std::reverse(chain.begin(), chain.end());
  const int n = start.tube_count();
  Board b = start;
  Key k[kMaxTubes];
  std::uint64_t packed[kMaxTubes * 9 / 8 + 2];
  for (size_t step = 1; step < chain.size(); ++step) {
    const std::uint64_t* want = store.state(chain[step]);
    bool found = false;
    for (int f = 0; f < n && !found; ++f)
      for (int t = 0; t < n && !found; ++t) {
        Board next = b;
        if (next.move({f, t}) == 0) continue;
        canonical(next, k);
        packer.pack(k, packed);
        if (std::equal(packed, packed + packer.words(), want)) {
          moves.push_back({f, t});
          b = std::move(next);
          found = true;
        }
      }
    if (!found) return false;
  }
  return b.is_won();
}

}  // namespace

const char* status_name(SolveStatus s) {
  switch (s) {
    case SolveStatus::Solved: return "solved";
    case SolveStatus::Unsolvable: return "unsolvable";
    case SolveStatus::NoSolutionWithinLimit: return "no solution within limit";
    default: return "gave up";
  }
}

namespace {

// The search's view of a board's rules: tube count, level height, whether runs reveal covered
// balls, the smallest capacity able to finish, and the colours present.
Rules rules_of(const Board& board) {
  Rules r;
  r.n = board.tube_count();
  r.height = board.level_height();
  r.hidden = board.cover_kind() == CoverKind::Hidden;
  r.finish_cap = std::max(kMinFinishCapacity, r.height);
  const auto counts = board.colour_counts();
  for (int c = 0; c < kColourCount; ++c)
    if (counts[c]) {
      r.colours |= 1u << c;
      ++r.colour_count;
    }
  return r;
}

}  // namespace

int lower_bound(const Board& board) {
  const Rules r = rules_of(board);
  Key k[kMaxTubes];
  canonical(board, k);
  return full_bound(r, k);
}

SolveResult solve(const Board& board, const SolveOptions& options) {
  using clock = std::chrono::steady_clock;
  const auto t0 = clock::now();
  SolveResult res;
  auto finish = [&](SolveStatus st) -> SolveResult {
    res.status = st;
    res.stats.seconds = std::chrono::duration<double>(clock::now() - t0).count();
    return res;
  };

  const Rules r = rules_of(board);

  Key root[kMaxTubes];
  canonical(board, root);
  res.stats.lower_bound = full_bound(r, root);
  if (is_goal(r, root)) {
    res.optimal = true;
    return finish(SolveStatus::Solved);
  }
  // Quick proofs: a tube finishes only with exactly LevelHeight balls of one colour, in a tube
  // of capacity at least 4 and at least LevelHeight; every colour needs a tube of its own.
  const std::string count_fault = board.check_colour_counts();
  if (!count_fault.empty()) {
    res.reason = count_fault + "; a tube finishes only with exactly " +
                 std::to_string(r.height) + " balls of one colour";
    return finish(SolveStatus::Unsolvable);
  }
  int able = 0;
  for (int i = 0; i < r.n; ++i) able += board.tube(i).capacity >= r.finish_cap;
  if (able < r.colour_count) {
    res.reason = std::to_string(r.colour_count) + " colours but only " + std::to_string(able) +
                 " tubes can finish (capacity " + std::to_string(r.finish_cap) + " or more)";
    return finish(SolveStatus::Unsolvable);
  }

  const bool exact = options.mode == SolveMode::Exact;
  const int limit = exact ? options.max_moves : -1;
  if (limit >= 0 && res.stats.lower_bound > limit) {
    res.reason = "at least " + std::to_string(res.stats.lower_bound) + " moves are needed";
    return finish(SolveStatus::NoSolutionWithinLimit);
  }

  const Packer packer(root, r.n, board.cover_kind() != CoverKind::None);
  // One A* (or greedy) run; a move limit is a bound on g + h, so states that cannot lead to a
  // solution within the limit are never stored.
  auto prio = [&](int g, int h) -> std::size_t {
    return exact ? std::size_t(g + h) * kHStride + std::size_t(h) : std::size_t(h);
  };
  constexpr int kNoBound = 1 << 30;
  const int bound = limit >= 0 ? limit : kNoBound;
  std::unique_ptr<StateStore> store;
  std::uint64_t packed[kMaxTubes * 9 / 8 + 2];
  std::uint32_t goal = StateStore::kNone;
  std::size_t peak = 0;
  Key cur[kMaxTubes];
  for (;;) {
    store.reset();
    store = std::make_unique<StateStore>(packer.words());
    Buckets open;
    packer.pack(root, packed);
    const std::uint32_t root_idx = store->insert(packed).first;
    store->h_[root_idx] = std::uint8_t(res.stats.lower_bound);
    store->stuck_[root_idx] = std::uint16_t(stuck_colours(r, root));
    open.push(prio(0, res.stats.lower_bound), root_idx);
    bool cut = false;  // some state was left out for lying beyond the bound
    std::size_t p;
    std::uint32_t idx;
    while (goal == StateStore::kNone && open.pop(p, idx)) {
      if (store->closed_[idx]) continue;
      const int g = store->g_[idx];
      const int h = store->h_[idx];
      if (p != prio(g, h)) continue;  // stale entry: the state was reached more cheaply since
      packer.unpack(store->state(idx), cur);
      if (exact && h == 0 && is_goal(r, cur)) {
        goal = idx;
        break;
      }
      store->closed_[idx] = 1;
      ++res.stats.expanded;
      if ((res.stats.expanded & 255) == 0) {
        const std::size_t bytes = store->bytes() + open.bytes();
        peak = std::max(peak, bytes);
        const bool cancelled = options.cancel && options.cancel->load(std::memory_order_relaxed);
        const bool late = options.max_seconds > 0 &&
                          std::chrono::duration<double>(clock::now() - t0).count() >
                              options.max_seconds;
        if (store->size() > options.max_states || bytes > options.max_bytes || cancelled ||
            late) {
          res.stats.stored = std::max<std::uint64_t>(res.stats.stored, store->size());
          res.stats.peak_bytes = peak;
          res.reason = cancelled ? "search cancelled"
                       : late    ? "time limit reached after " + std::to_string(store->size()) +
                                    " states"
                                 : "search limit reached after " + std::to_string(store->size()) +
                                    " states";
          return finish(SolveStatus::GaveUp);
        }
      }
      const int f = g + h;
      const int gc = g + 1;
      // A move of colour c changes only c's stuck flag: the others are taken from this state.
      const unsigned stuck = store->stuck_[idx];
      const int parent_runs_part = h - colour_bits(stuck);
      for_each_move(r, cur, [&](int s, int, const Key* child) {
        if (goal != StateStore::kNone) return;
        ++res.stats.generated;
        const int c = key_colour(cur[s], key_count(cur[s]) - 1);
        const int runs_part = heuristic(r, child);
        // A merge keeps a stuck colour stuck (see the bound's notes): no search needed then.
        const bool c_stuck = (stuck >> c & 1) && runs_part < parent_runs_part
                                 ? true
                                 : colour_stuck(r, child, c);
        const unsigned child_stuck = (stuck & ~(1u << c)) | (c_stuck ? 1u << c : 0u);
        const int hc = runs_part + colour_bits(child_stuck);
        if (gc + hc > bound) {
          cut = true;
          return;
        }
        packer.pack(child, packed);
        auto [ci, fresh] = store->insert(packed);
        if (!fresh) {
          if (!exact || store->closed_[ci] || store->g_[ci] <= gc) return;
        }
        store->g_[ci] = std::uint16_t(gc);
        store->h_[ci] = std::uint8_t(hc);
        store->stuck_[ci] = std::uint16_t(child_stuck);
        store->parent_[ci] = idx;
        // A goal found at cost gc is optimal once no open state has a lower f (f >= gc here).
        if (hc == 0 && is_goal(r, child) && (!exact || gc <= f)) {
          goal = ci;
          return;
        }
        open.push(prio(gc, hc), ci);
      });
    }
    res.stats.stored = std::max<std::uint64_t>(res.stats.stored, store->size());
    peak = std::max(peak, store->bytes() + open.bytes());
    res.stats.peak_bytes = peak;
    if (goal != StateStore::kNone) break;
    if (!cut) {
      res.reason = "no sequence of moves finishes every tube (" + std::to_string(store->size()) +
                   " states searched)";
      return finish(SolveStatus::Unsolvable);
    }
    {
      res.reason = "no solution of at most " + std::to_string(limit) + " moves (" +
                   std::to_string(store->size()) + " states searched)";
      return finish(SolveStatus::NoSolutionWithinLimit);
    }
  }
  if (!reconstruct(board, *store, packer, goal, res.moves)) {
    res.moves.clear();
    res.reason = "internal error: the solution could not be replayed on the board";
    return finish(SolveStatus::GaveUp);
  }
  res.optimal = exact;
  return finish(SolveStatus::Solved);
}

SolveResult solve_within(const Board& board, int step_limit, SolveOptions options) {
  options.mode = SolveMode::Exact;
  options.max_moves = step_limit;
  return solve(board, options);
}

bool replay(Board board, const std::vector<Move>& moves, std::string* error) {
  for (size_t i = 0; i < moves.size(); ++i) {
    if (board.move(moves[i]) == 0) {
      if (error) *error = "move " + std::to_string(i + 1) + " (" + format_move(moves[i]) +
                          ") is not allowed";
      return false;
    }
  }
  if (!board.is_won()) {
    if (error) *error = "the board is not won after " + std::to_string(moves.size()) + " moves";
    return false;
  }
  return true;
}

}  // namespace prismora::puzzle

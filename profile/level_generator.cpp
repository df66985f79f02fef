/*
 * Deals a shuffled pool of balls into the layers of a starting layout. A generate call creates one
 * Run, which fixes the top row, then the bottom row, then the middle. Each step takes its balls
 * out of the shared pool_, so what is left there is what later steps can still place. Start has to
 * come first, and TopRow before the bottom steps, because they read top_ and doubled_. A step that
 * cannot be met logs and returns false, which the generate call turns into nullopt. Finish runs
 * last and shifts the colours to start at 0.
 */
#include "profile/level_generator.h"

#include <algorithm>
#include <limits>
#include <memory>
#include <string>

#include "engine/log.h"

namespace prismora {

namespace {

std::unique_ptr<GlintLevelGenerator>& Slot() {
  static std::unique_ptr<GlintLevelGenerator> instance;
  return instance;
}

// Whether the generator call running on this thread writes its log lines (SetLogging).
thread_local bool tLogging = true;
void LogError(const std::string& s) { if (tLogging) eng::LogError(s); }
void LogWarning(const std::string& s) { if (tLogging) eng::LogWarning(s); }
void LogInfo(const std::string& s) { if (tLogging) eng::LogInfo(s); }
// Puts the earlier flag back on every way out of a generate call, early returns included. The flag
// is per thread, so a silenced generator on a worker does not mute another thread.
struct LoggingScope {
  bool was;
  explicit LoggingScope(bool on) : was(tLogging) { tLogging = on; }
  ~LoggingScope() { tLogging = was; }
};

uint64_t SplitMix(uint64_t x) {
  x += 0x9E3779B97F4A7C15ull;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  return x ^ (x >> 31);
}

bool Contains(const std::vector<int32_t>& v, int32_t x) {
  return std::find(v.begin(), v.end(), x) != v.end();
}

int CountOf(const std::vector<int32_t>& v, int32_t x) {
  return static_cast<int>(std::count(v.begin(), v.end(), x));
}

// Removes `count` balls of colour c from the pool (the first ones found; the pool is shuffled).
void RemoveBalls(std::vector<int32_t>& pool, int32_t c, int count) {
  for (int k = 0; k < count; ++k) {
    auto it = std::find(pool.begin(), pool.end(), c);
    if (it == pool.end()) return;
    pool.erase(it);
  }
}

// The working data of one call.
class Run {
 public:
  Run(GlintLevelGenerator& gen, std::mt19937_64 rng, bool high)
      : gen_(gen), rng_(std::move(rng)), high_(high) {}

  // Each draw of a run goes through gen_.Draw, so the portable switch covers them all. The draws
  // share one engine: adding, dropping or reordering one changes the layouts a given seed
  // produces.
  int Uniform(int lo, int hi) { return gen_.Draw(rng_, lo, hi); }
  bool Coin() { return Uniform(0, 1) == 1; }
  bool OneInFive() { return Uniform(0, 4) == 1; }

  // Fails the call with the guard's log line; always returns false.
  bool GiveUp(const std::string& what) {
    LogError("GlintLevelGenerator: " + what + ": no fit after " +
                  std::to_string(GlintLevelGenerator::kMaxDraws) +
                  " draws; the parameters cannot be met, no level made");
    return false;
  }

  bool Start(int32_t numBottles, int height) {
    // Two tubes start empty, so 12 tubes give 10 colours. 16 tubes would give 14, which is
    // clamped, and the rows are then 12 wide rather than 14.
    n_ = numBottles - 2;
    if (n_ > 12) {
      LogWarning("Too many colors requested. Clamping to 12.");
      n_ = 12;
    }
    if (n_ < 1) {
      LogError("GlintLevelGenerator: numBottles " + std::to_string(numBottles) +
                    " leaves no colour (at least 3 tubes), no level made");
      return false;
    }
    // Colours count from 1 during the run because 0 marks an unfilled place in the rows that Fill
    // and PlaceAA work on.
    for (int c = 1; c <= n_; ++c) {
      colours_.push_back(c);
      for (int k = 0; k < height; ++k) pool_.push_back(c);
    }
    gen_.ShuffleArray(pool_);
    return true;
  }

  // A random colour not yet in the top row.
  bool DrawNewTopColour(int32_t& out) {
    for (int i = 0; i < GlintLevelGenerator::kMaxDraws; ++i) {
      int32_t c = colours_[Uniform(0, n_ - 1)];
      if (!Contains(top_, c)) return out = c, true;
    }
    return GiveUp("top row colour");
  }

  bool TopRow(int32_t T, int32_t D) {
    // T triples, D pairs and singles for the rest must add up to n_ places. With n_ = 10, T = 2, D
    // = 1 that is 6 + 2 + 2 singles, using 5 different colours. Passing this check also means
    // DrawNewTopColour still has an unused colour to find each time.
    if (3 * T + 2 * D > n_) {
      LogError(high_ ? "err  di yi hang zongshu duo le "
                          : "cuole di yi hang yan se zongshu duo duo le ");
      return false;
    }
    int32_t c = 0;
    for (int i = 0; i < T; ++i) {
      if (!DrawNewTopColour(c)) return false;
      top_.insert(top_.end(), 3, c);
      RemoveBalls(pool_, c, 3);
    }
    for (int i = 0; i < D; ++i) {
      if (!DrawNewTopColour(c)) return false;
      // Only pair colours are remembered, for Stifle: in tubes of 4 they still have two balls in
      // the pool, while a triple's colour has one.
      doubled_.push_back(c);
      top_.insert(top_.end(), 2, c);
      RemoveBalls(pool_, c, 2);
    }
    for (int i = 0; i < n_ - 3 * T - 2 * D; ++i) {
      if (!DrawNewTopColour(c)) return false;
      top_.push_back(c);
      RemoveBalls(pool_, c, 1);
    }
    return true;
  }

  // General rule: m pool balls whose colour shows on top and is not yet in the bottom row.
  bool StifleGeneral(int m) {
    general_ran_ = true;
    for (int moved = 0; moved < m; ++moved) {
      bool done = false;
      for (int i = 0; i < GlintLevelGenerator::kMaxDraws && !pool_.empty(); ++i) {
        // The draw picks a ball, not a colour, so colours with more balls left come up more often.
        // In tubes of 4 a top single has 3 left, a pair 2 and a triple 1.
        int p = Uniform(0, static_cast<int>(pool_.size()) - 1);
        int32_t c = pool_[p];
        // Each ball placed here adds a new colour to the bottom row, so m cannot exceed the top
        // colours not yet buried. With three colours on top and an empty bottom row, m = 4 gives
        // up on the fourth ball.
        if (Contains(top_, c) && !Contains(bottom_, c)) {
          bottom_.push_back(c);
          pool_.erase(pool_.begin() + p);
          done = true;
          break;
        }
      }
      if (!done) return GiveUp("stifled ball " + std::to_string(moved + 1) + " of " + std::to_string(m));
    }
    return true;
  }

  // Buries S top colours in the bottom row. With sameColour set, colours that form a pair on top
  // go first, and StifleGeneral supplies the remainder; without a usable pair choice it supplies
  // all S.
  bool Stifle(int32_t S, bool sameColour, int32_t C) {
    if (S < 1) return true;
    if (!sameColour) return StifleGeneral(S);
    if (doubled_.empty()) {
      LogError("err: no same color to stifle");
      return StifleGeneral(S);
    }
    int r = 0;
    if (C < 1) {
      int32_t d = doubled_[Uniform(0, static_cast<int>(doubled_.size()) - 1)];
      // One pair colour is buried with one or two balls at even odds, and either way counts as one
      // of the S.
      const int k = Coin() ? 2 : 1;
      bottom_.insert(bottom_.end(), k, d);
      RemoveBalls(pool_, d, k);
      r = S - 1;
    } else if (C > static_cast<int>(doubled_.size())) {
      LogError(high_ ? "level generator (tall tubes): more held-down colours than the first row's colours"
                          : "level generator: more held-down colours than the first row's colours");
      return StifleGeneral(S);
    } else {
      for (int i = 0; i < C; ++i) {
        int idx = Uniform(0, static_cast<int>(doubled_.size()) - 1);
        int32_t d = doubled_[idx];
        bottom_.insert(bottom_.end(), 2, d);
        RemoveBalls(pool_, d, 2);
        // Dropping the colour from doubled_ keeps the next turn from choosing it again, when its
        // two balls have already left the pool.
        doubled_.erase(doubled_.begin() + idx);
      }
      // S counts colours, not balls. S = 3 with C = 2 puts 4 balls of two pair colours at the
      // bottom and leaves r = 1 for the general rule, 5 places in all.
      r = S - C;
    }
    return r >= 1 ? StifleGeneral(r) : true;
  }

  bool BottomTriples(int32_t E) {
    for (int t = 0; t < E; ++t) {
      bool done = false;
      for (int i = 0; i < GlintLevelGenerator::kMaxDraws && !pool_.empty(); ++i) {
        int32_t c = pool_[Uniform(0, static_cast<int>(pool_.size()) - 1)];
        // In tubes of 4 this admits only colours with at most one ball taken so far, so a colour
        // paired or tripled on top cannot qualify, nor can one colour be chosen twice.
        if (CountOf(pool_, c) >= 3) {
          bottom_.insert(bottom_.end(), 3, c);
          RemoveBalls(pool_, c, 3);
          done = true;
          break;
        }
      }
      if (!done) return GiveUp("bottom triple " + std::to_string(t + 1) + " of " + std::to_string(E));
    }
    return true;
  }

  bool RestOfBottom(int32_t T, int32_t D) {
    // The bottom steps before this one do not check the row's width; this is where too many balls
    // show up. Five colours with two bottom triples need 6 places, so free is -1 and the call is
    // refused.
    const int free = n_ - static_cast<int>(bottom_.size());
    if (free < 0) {
      LogError("GlintLevelGenerator: the bottom row needs " + std::to_string(bottom_.size()) +
                    " balls but there are only " + std::to_string(n_) + " tubes, no level made");
      return false;
    }
    if (free == 0) return true;
    // The top row shows n_ - 2T - D colours, which leaves 2T + D absent from it. The test is true
    // when free exceeds that number, and then any pool ball will do. With n_ = 6, T = 1, D = 1
    // three colours are absent: free = 4 takes random balls, free = 3 takes only balls of the
    // absent colours.
    if ((n_ - 2 * T - D) + free > n_) {
      if (general_ran_)
        LogError(
            "level generator: held-down count set wrong: the other colours and the first row's colours exceed the "
            "colour count");
      for (int k = 0; k < free; ++k) {
        if (pool_.empty()) return GiveUp("bottom row filler");
        bottom_.push_back(TakeRandomPoolBall());
      }
      return true;
    }
    for (int k = 0; k < free; ++k) {
      bool done = false;
      for (int i = 0; i < GlintLevelGenerator::kMaxDraws && !pool_.empty(); ++i) {
        int p = Uniform(0, static_cast<int>(pool_.size()) - 1);
        if (!Contains(top_, pool_[p])) {
          bottom_.push_back(pool_[p]);
          pool_.erase(pool_.begin() + p);
          done = true;
          break;
        }
      }
      if (!done) return GiveUp("bottom row ball of a colour not on top");
    }
    return true;
  }

  int32_t TakeRandomPoolBall() {
    int p = Uniform(0, static_cast<int>(pool_.size()) - 1);
    int32_t c = pool_[p];
    pool_.erase(pool_.begin() + p);
    return c;
  }

  // Fills the zero places of `row` in position order; false when the pool runs dry first.
  bool Fill(std::vector<int32_t>& row) {
    // Non-zero places are kept, so balls set earlier by PlaceAA or RunMode survive.
    for (auto& v : row) {
      if (v != 0) continue;
      if (pool_.empty()) return false;
      v = TakeRandomPoolBall();
    }
    return true;
  }

  // AA pairs: balls put directly under a matching top ball or over a matching bottom ball.
  bool PlaceAA(int32_t A, int32_t numBottles, std::vector<int32_t>& r1, std::vector<int32_t>& r2) {
    for (int placed = 0; placed < A; ++placed) {
      bool done = false;
      for (int i = 0; i < GlintLevelGenerator::kMaxDraws && !pool_.empty(); ++i) {
        int p = Uniform(0, static_cast<int>(pool_.size()) - 1);
        int32_t c = pool_[p];
        // Up to 12 tubes both sides are equally likely; above that the top side is chosen four
        // times in five. A draw that does not fit is retried with a new ball and a new side.
        bool topSide = numBottles <= 12 ? Coin() : !OneInFive();
        const std::vector<int32_t>& outer = topSide ? top_ : bottom_;
        std::vector<int32_t>& inner = topSide ? r1 : r2;
        // The search stops at the first tube with this colour. A colour on top in tubes 2 and 7 is
        // matched only at tube 2, so each colour can be placed at most once per side.
        auto it = std::find(outer.begin(), outer.end(), c);
        if (it == outer.end()) continue;
        size_t pos = static_cast<size_t>(it - outer.begin());
        if (pos >= inner.size() || inner[pos] != 0) continue;
        inner[pos] = c;
        pool_.erase(pool_.begin() + p);
        done = true;
        break;
      }
      if (!done) return GiveUp("AA pair " + std::to_string(placed + 1) + " of " + std::to_string(A));
    }
    return true;
  }

  // Builds all four layers without top_ or bottom_. K different tubes each get three touching
  // balls of one colour, and the 4n - 3K balls left in the pool fill exactly the same number of
  // places.
  bool RunMode(int32_t K, GlintLevelGenerator::Layers& out) {
    out.assign(4, std::vector<int32_t>(n_, 0));
    std::vector<int> picked;
    for (int k = 0; k < K; ++k) {
      int j = -1;
      for (int i = 0; i < GlintLevelGenerator::kMaxDraws; ++i) {
        int cand = Uniform(0, n_ - 1);
        if (std::find(picked.begin(), picked.end(), cand) == picked.end()) {
          j = cand;
          break;
        }
      }
      if (j < 0) return GiveUp("run tube " + std::to_string(k + 1) + " of " + std::to_string(K));
      picked.push_back(j);
      // Tying the colour to the tube makes distinct tubes give distinct colours, so three balls
      // are there to remove. Tube 4 with first = 1 gets colour 5 in layers 1, 2 and 3; its fourth
      // ball lands at random.
      const int32_t c = j + 1;
      const int first = Coin() ? 0 : 1;  // upper three layers or lower three
      for (int l = first; l < first + 3; ++l) out[l][j] = c;
      RemoveBalls(pool_, c, 3);
    }
    for (auto& row : out)
      if (!Fill(row)) return GiveUp("run mode filler");
    return true;
  }

  int n() const { return n_; }
  std::vector<int32_t>& top() { return top_; }
  std::vector<int32_t>& bottom() { return bottom_; }

 private:
  GlintLevelGenerator& gen_;
  std::mt19937_64 rng_;
  bool high_;
  int n_ = 0;
  std::vector<int32_t> colours_, pool_, top_, bottom_, doubled_;
  bool general_ran_ = false;
};

bool AnyNegative(std::initializer_list<int32_t> values) {
  for (int32_t v : values)
    if (v < 0) return true;
  return false;
}

// Lowers every entry to a palette index and logs the layout.
void Finish(GlintLevelGenerator::Layers& layers, bool high) {
  std::string text;
  for (size_t l = 0; l < layers.size(); ++l) {
    // Tall layouts put the semicolon between layers, the others after every layer: "0,1;1,0"
    // against "0,1;1,0;".
    if (high && l > 0) text += ";";
    for (size_t i = 0; i < layers[l].size(); ++i) {
      layers[l][i] -= 1;
      if (i) text += ",";
      text += std::to_string(layers[l][i]);
    }
    if (!high) text += ";";
  }
  LogInfo(text);
}

}  // namespace

GlintLevelGenerator& GlintLevelGenerator::Instance() {
  auto& s = Slot();
  if (!s) s.reset(new GlintLevelGenerator());
  return *s;
}

// Drops the shared generator with its seed, counter and switches; the next Instance() makes a
// default one. References obtained earlier dangle after this.
void GlintLevelGenerator::ResetForTests() { Slot().reset(); }

void GlintLevelGenerator::SetSeed(uint64_t seed) {
  seed_ = seed;
  // Restarting the counter makes setting the same seed again replay the same sources from the
  // first.
  calls_ = 0;
}

void GlintLevelGenerator::ClearSeed() { seed_.reset(); }

// The counter advances per source, not per layout: a complete layered layout takes four (the run
// and three shuffles), a run-mode layout two. Mixing the counter before the xor keeps nearby seeds
// apart; with plain numbers, seed 6 at call 3 and seed 7 at call 2 would both give 5.
std::mt19937_64 GlintLevelGenerator::NewSource() {
  if (seed_) return std::mt19937_64(SplitMix(*seed_ ^ SplitMix(++calls_)));
  std::random_device rd;
  return std::mt19937_64((uint64_t(rd()) << 32) ^ rd());
}

int GlintLevelGenerator::Draw(std::mt19937_64& rng, int lo, int hi) const {
  if (!portable_) return std::uniform_int_distribution<int>(lo, hi)(rng);
  // A single possible value uses up no engine output under the portable rule, which is part of the
  // sequence a seed repeats.
  if (hi <= lo) return lo;
  // Widening before the subtraction keeps a span wider than int from overflowing.
  const uint64_t range = uint64_t(int64_t(hi) - int64_t(lo)) + 1;
  // The largest multiple of range the engine reaches: draws at or above it would favour the
  // low values, so they are drawn again.
  const uint64_t limit = std::numeric_limits<uint64_t>::max() - std::numeric_limits<uint64_t>::max() % range;
  uint64_t x = rng();
  while (x >= limit) x = rng();
  return static_cast<int>(int64_t(lo) + int64_t(x % range));
}

void GlintLevelGenerator::ShuffleArray(std::vector<int32_t>& list) {
  std::mt19937_64 rng = NewSource();
  const size_t len = list.size();
  for (size_t i = 0; i < len; ++i) {
    // Swaps in one of the entries from i to the end, i itself included. The portable branch passes
    // the span as int, so the list length has to fit one.
    size_t j = portable_ ? i + static_cast<size_t>(Draw(rng, 0, static_cast<int>(len - 1 - i)))
                         : i + std::uniform_int_distribution<size_t>(0, len - 1 - i)(rng);
    std::swap(list[i], list[j]);
  }
}

std::optional<GlintLevelGenerator::Layers> GlintLevelGenerator::GenerateGlintLevel(
    int32_t numBottles, int32_t A_DoubleSameColor, int32_t A_TripleSameColor, int32_t AATypeCount,
    int32_t D_StifleCount, bool D_SameColor, int32_t D_SameColorCount, int32_t ABSameColorCount,
    int32_t D_TripleSameColor) {
  LoggingScope logging(logging_);
  // The two counts left out, D_SameColorCount and ABSameColorCount, may be below 1: that value
  // selects the other branch in Stifle and here.
  if (AnyNegative({A_DoubleSameColor, A_TripleSameColor, AATypeCount, D_StifleCount,
                   D_TripleSameColor})) {
    LogError("GlintLevelGenerator: a count parameter is negative, no level made");
    return std::nullopt;
  }
  Run run(*this, NewSource(), false);
  if (!run.Start(numBottles, 4)) return std::nullopt;
  const int n = run.n();

  Layers layers;
  // Run mode takes over the whole layout, and the top, bottom and AA parameters have no effect on
  // it.
  if (ABSameColorCount >= 1) {
    if (!run.RunMode(ABSameColorCount, layers)) return std::nullopt;
    Finish(layers, false);
    return layers;
  }

  const int32_t T = A_TripleSameColor, D = A_DoubleSameColor;
  if (!run.TopRow(T, D) || !run.Stifle(D_StifleCount, D_SameColor, D_SameColorCount) ||
      !run.BottomTriples(D_TripleSameColor) || !run.RestOfBottom(T, D))
    return std::nullopt;
  // Both rows were built colour by colour, so they are shuffled across the tubes. This has to
  // precede PlaceAA, which matches balls by tube position.
  ShuffleArray(run.top());
  ShuffleArray(run.bottom());

  std::vector<int32_t> r1(n, 0), r2(n, 0);
  if (!run.PlaceAA(AATypeCount, numBottles, r1, r2)) return std::nullopt;
  // The counts come out even: 10 colours make 40 balls, the outer rows hold 20, and the middle
  // needs the other 20, less those PlaceAA has already set.
  if (!run.Fill(r1) || !run.Fill(r2)) {
    LogError("GlintLevelGenerator: ran out of balls filling the middle layers, no level made");
    return std::nullopt;
  }
  layers = {run.top(), r1, r2, run.bottom()};
  Finish(layers, false);
  return layers;
}

std::optional<GlintLevelGenerator::Layers> GlintLevelGenerator::GenerateGlintHighLevel(
    int32_t numBottles, int32_t A_DoubleSameColor, int32_t A_TripleSameColor, int32_t AATypeCount,
    int32_t D_StifleCount, bool D_SameColor, int32_t D_SameColorCount, int32_t BottleHeight,
    int32_t D_TripleSameColor) {
  LoggingScope logging(logging_);
  (void)AATypeCount;
  (void)D_TripleSameColor;
  if (AnyNegative({A_DoubleSameColor, A_TripleSameColor, D_StifleCount})) {
    LogError("GlintLevelGenerator: a count parameter is negative, no level made");
    return std::nullopt;
  }
  if (BottleHeight < 2 || BottleHeight > 8) {
    LogError("GlintLevelGenerator: BottleHeight " + std::to_string(BottleHeight) +
                  " outside 2..8, no level made");
    return std::nullopt;
  }
  Run run(*this, NewSource(), true);
  if (!run.Start(numBottles, BottleHeight)) return std::nullopt;
  const int n = run.n();
  const int32_t T = A_TripleSameColor, D = A_DoubleSameColor;
  if (!run.TopRow(T, D) || !run.Stifle(D_StifleCount, D_SameColor, D_SameColorCount) ||
      !run.RestOfBottom(T, D))
    return std::nullopt;
  ShuffleArray(run.top());
  ShuffleArray(run.bottom());

  Layers layers{run.top()};
  // The middle layers are purely random here. Height 7 with 8 colours has 56 balls: 16 in the
  // outer rows and 40 for five middle rows.
  for (int l = 0; l < BottleHeight - 2; ++l) {
    std::vector<int32_t> row(n, 0);
    if (!run.Fill(row)) {
      LogError("GlintLevelGenerator: ran out of balls filling the middle layers, no level made");
      return std::nullopt;
    }
    layers.push_back(std::move(row));
  }
  layers.push_back(run.bottom());
  Finish(layers, true);
  return layers;
}

}  // namespace prismora

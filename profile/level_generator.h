// GlintLevelGenerator: builds a random starting layout from a few design parameters (how many
// top-layer balls share a colour, how many top colours are buried at the bottom, vertical runs).
// The result is exactly the Rows of a LevelData: layer 0 on top, entry t the ball of tube t,
// colours 0..n-1 for n = numBottles - 2 colours (the last two tubes start empty).
//
// The developer test panel is the caller. No state is kept between calls except the seed
// source: by default every call draws a fresh seed; SetSeed makes the following calls repeat.
//
// Every loop that draws until a condition holds has an attempt limit (kMaxDraws per draw), so a
// parameter set the layout cannot satisfy ends with an error log line and no rows instead of
// hanging.
#pragma once

#include <cstdint>
#include <optional>
#include <random>
#include <vector>

namespace prismora {

class GlintLevelGenerator {
 public:
  using Layers = std::vector<std::vector<int32_t>>;

  // Draws tried for one ball or colour before the call gives up. A draw that can succeed
  // fails 10,000 times in a row with a chance far below 1e-40 for any board size used.
  static constexpr int kMaxDraws = 10000;

  static GlintLevelGenerator& Instance();
  static void ResetForTests();

  // Four layers for tubes of height 4, or nullopt when the parameters are refused.
  std::optional<Layers> GenerateGlintLevel(int32_t numBottles, int32_t A_DoubleSameColor,
                                           int32_t A_TripleSameColor, int32_t AATypeCount,
                                           int32_t D_StifleCount, bool D_SameColor,
                                           int32_t D_SameColorCount, int32_t ABSameColorCount,
                                           int32_t D_TripleSameColor);

  // BottleHeight layers (tubes of height 5 to 8), or nullopt. The trailing D_TripleSameColor and
  // the AATypeCount are accepted and not used.
  std::optional<Layers> GenerateGlintHighLevel(int32_t numBottles, int32_t A_DoubleSameColor,
                                               int32_t A_TripleSameColor, int32_t AATypeCount,
                                               int32_t D_StifleCount, bool D_SameColor,
                                               int32_t D_SameColorCount, int32_t BottleHeight,
                                               int32_t D_TripleSameColor);

  // Forward Fisher-Yates shuffle in place, with a random source of its own.
  void ShuffleArray(std::vector<int32_t>& list);

  // Makes every later call reproducible: each call's random source is seeded from this seed and
  // a call counter. ClearSeed goes back to fresh random seeds.
  void SetSeed(uint64_t seed);
  void ClearSeed();

  // Portable draws: a number in lo..hi is taken from the engine's raw output by our own rule
  // (rejection, then modulo) instead of std::uniform_int_distribution, whose mapping may differ
  // between standard libraries. With a seed set, the layouts are then the same on every machine
  // and build (the levels after the last table level rely on it). Off by default: the packaged
  // tables were made with the standard mapping.
  void SetPortable(bool on) { portable_ = on; }
  // Whether the calls write their log lines (each layout made, each refusal; on by default).
  void SetLogging(bool on) { logging_ = on; }
  bool portable() const { return portable_; }

  // A number in lo..hi from rng, by the portable rule or the standard one.
  int Draw(std::mt19937_64& rng, int lo, int hi) const;

  // An instance of its own (for a worker thread; Instance() is the main thread's).
  GlintLevelGenerator() = default;

 private:
  std::mt19937_64 NewSource();

  std::optional<uint64_t> seed_;
  uint64_t calls_ = 0;
  bool portable_ = false;
  bool logging_ = true;
};

}  // namespace prismora

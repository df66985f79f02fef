// GlintLevelGenerator: layout shape and colour counts, the top/bottom row rules, run mode, the
// refusals and their log lines, and the attempt guard on parameter sets that cannot be met.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

#include "core/puzzle/level_record.h"
#include "engine/log.h"
#include "profile/level_generator.h"

namespace prismora {
namespace {

using Layers = GlintLevelGenerator::Layers;

class LevelGeneratorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    GlintLevelGenerator::ResetForTests();
    logWas_ = eng::LogEnabled();
    stderrWas_ = eng::LogStderr();
    eng::SetLogEnabled(true);
    eng::SetLogStderr(false);
    gen().SetSeed(20240611);
  }
  void TearDown() override {
    GlintLevelGenerator::ResetForTests();
    eng::SetLogEnabled(logWas_);
    eng::SetLogStderr(stderrWas_);
  }
  static GlintLevelGenerator& gen() { return GlintLevelGenerator::Instance(); }

  // The generator's knobs by name (it takes them as one long row of numbers); unset ones are
  // 0 / false. A height makes tall tubes (GenerateGlintHighLevel, which has no abSame).
  struct Knobs {
    int bottles = 0, doubleSame = 0, tripleSame = 0, aaTypes = 0, stifle = 0;
    bool stifleSame = false;
    int stifleSameCount = 0, abSame = 0, bottomTriples = 0, height = 0;
  };
  static std::optional<Layers> Gen(const Knobs& k) {
    if (k.height)
      return gen().GenerateGlintHighLevel(k.bottles, k.doubleSame, k.tripleSame, k.aaTypes, k.stifle, k.stifleSame,
                                          k.stifleSameCount, k.height, k.bottomTriples);
    return gen().GenerateGlintLevel(k.bottles, k.doubleSame, k.tripleSame, k.aaTypes, k.stifle, k.stifleSame,
                                    k.stifleSameCount, k.abSame, k.bottomTriples);
  }

  // Layers n wide, h of them, every colour 0..n-1 exactly h times.
  static void ExpectWellFormed(const Layers& layers, int n, int h) {
    ASSERT_EQ(static_cast<int>(layers.size()), h);
    std::map<int, int> counts;
    for (const auto& row : layers) {
      ASSERT_EQ(static_cast<int>(row.size()), n);
      for (int v : row) counts[v]++;
    }
    ASSERT_EQ(static_cast<int>(counts.size()), n);
    for (auto [colour, count] : counts) {
      EXPECT_GE(colour, 0);
      EXPECT_LT(colour, n);
      EXPECT_EQ(count, h) << "colour " << colour;
    }
  }

  eng::LogCapture log_;
  bool logWas_ = true, stderrWas_ = true;
};

std::map<int, int> Counts(const std::vector<int32_t>& row) {
  std::map<int, int> m;
  for (int v : row) m[v]++;
  return m;
}

TEST_F(LevelGeneratorTest, SixteenBottlesClampToTwelveColoursWithTheWarning) {
  auto layers = Gen({.bottles = 16});
  ASSERT_TRUE(layers);
  ExpectWellFormed(*layers, 12, 4);
  EXPECT_TRUE(log_.Contains(eng::LogLevel::Warning, "Too many colors requested. Clamping to 12."));

  log_.Clear();
  auto high = Gen({.bottles = 16, .height = 6});
  ASSERT_TRUE(high);
  ExpectWellFormed(*high, 12, 6);
  EXPECT_TRUE(log_.Contains(eng::LogLevel::Warning, "Too many colors requested. Clamping to 12."));
}

TEST_F(LevelGeneratorTest, PlainDealShowsEveryColourOnTopWithoutTheStifleMessage) {
  for (int i = 0; i < 20; ++i) {
    auto layers = Gen({.bottles = 6});
    ASSERT_TRUE(layers);
    ExpectWellFormed(*layers, 4, 4);
    EXPECT_EQ(Counts((*layers)[0]).size(), 4u);  // each of the four colours once on top
  }
  EXPECT_FALSE(log_.Contains("held-down count set wrong"));
  EXPECT_EQ(log_.Count(eng::LogLevel::Error), 0);
}

TEST_F(LevelGeneratorTest, OneTripleWithFourColoursGivesThreeOfOneAndOneOfAnother) {
  for (int i = 0; i < 20; ++i) {
    auto layers = Gen({.bottles = 6, .tripleSame = 1});
    ASSERT_TRUE(layers);
    ExpectWellFormed(*layers, 4, 4);
    std::vector<int> sizes;
    for (auto [c, k] : Counts((*layers)[0])) sizes.push_back(k);
    std::sort(sizes.begin(), sizes.end());
    EXPECT_EQ(sizes, (std::vector<int>{1, 3}));
  }
}

TEST_F(LevelGeneratorTest, RunModePutsThreeOfAColourInTheTubeOfItsNumber) {
  for (int i = 0; i < 20; ++i) {
    auto layers = Gen({.bottles = 7, .abSame = 2});
    ASSERT_TRUE(layers);
    ExpectWellFormed(*layers, 5, 4);
    int runs = 0;
    for (int j = 0; j < 5; ++j) {
      const auto& L = *layers;
      bool upper = L[0][j] == j && L[1][j] == j && L[2][j] == j;
      bool lower = L[1][j] == j && L[2][j] == j && L[3][j] == j;
      runs += upper || lower;
    }
    EXPECT_GE(runs, 2);
  }
}

TEST_F(LevelGeneratorTest, TooManyTopColoursReturnsNothingWithTheLogLine) {
  // n = 4: 3T + 2D = 5 = n + 1.
  EXPECT_FALSE(Gen({.bottles = 6, .doubleSame = 1, .tripleSame = 1}));
  EXPECT_TRUE(log_.Contains(eng::LogLevel::Error, "cuole di yi hang yan se zongshu duo duo le "));
  EXPECT_FALSE(Gen({.bottles = 6, .doubleSame = 1, .tripleSame = 1, .height = 5}));
  EXPECT_TRUE(log_.Contains(eng::LogLevel::Error, "err  di yi hang zongshu duo le "));
  // 3T + 2D = n is still accepted: the top row is all triples and pairs.
  auto full = Gen({.bottles = 7, .doubleSame = 1, .tripleSame = 1});
  ASSERT_TRUE(full);
  ExpectWellFormed(*full, 5, 4);
}

// Parameter sets the layout cannot satisfy end by the attempt guard: no rows, an error line.
TEST_F(LevelGeneratorTest, ImpossibleParametersEndByTheGuard) {
  struct Case {
    const char* what;
    bool high;
    int bottles, D, T, A, S;
    bool same;
    int C, K, E;
  };
  const Case cases[] = {
      {"stifle more colours than the top row shows", false, 6, 0, 0, 0, 6, false, 0, 0, 0},
      {"stifle count on tall tubes", true, 6, 0, 0, 0, 6, false, 0, 0, 0},
      {"remainder after same-colour pairs", false, 8, 2, 0, 0, 5, true, 1, 0, 0},
      {"more run tubes than colours", false, 7, 0, 0, 0, 0, false, 0, 6, 0},
      {"more AA pairs than places", false, 6, 0, 0, 9, 0, false, 0, 0, 0},
      {"more bottom triples than colours with three left", false, 6, 0, 0, 0, 0, false, 0, 0, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    log_.Clear();
    auto r = c.high ? gen().GenerateGlintHighLevel(c.bottles, c.D, c.T, c.A, c.S, c.same, c.C, 6, c.E)
                    : gen().GenerateGlintLevel(c.bottles, c.D, c.T, c.A, c.S, c.same, c.C, c.K, c.E);
    EXPECT_FALSE(r);
    EXPECT_GE(log_.Count(eng::LogLevel::Error), 1);
    EXPECT_TRUE(log_.Contains("GlintLevelGenerator:"));
  }
}

TEST_F(LevelGeneratorTest, SameColourStiflingBuriesDoubledPairsOrFallsBack) {
  // D = 2 doubled colours, both buried as pairs (C = 2): each shows twice on top and twice at
  // the bottom. n = 8, top colours 6: the rest of the bottom is filled from any colour.
  for (int i = 0; i < 10; ++i) {
    auto layers = Gen({.bottles = 10, .doubleSame = 2, .stifle = 2, .stifleSame = true, .stifleSameCount = 2});
    ASSERT_TRUE(layers);
    ExpectWellFormed(*layers, 8, 4);
    auto top = Counts(layers->front()), bottom = Counts(layers->back());
    int pairs = 0;
    for (auto [c, k] : top)
      if (k == 2 && bottom[c] == 2) ++pairs;
    EXPECT_EQ(pairs, 2);
  }
  EXPECT_FALSE(log_.Contains(eng::LogLevel::Error, "level generator: more held-down colours"));

  // No doubled colours to stifle.
  ASSERT_TRUE(Gen({.bottles = 8, .stifle = 1, .stifleSame = true, .stifleSameCount = 1}));
  EXPECT_TRUE(log_.Contains(eng::LogLevel::Error, "err: no same color to stifle"));
  // More pairs asked than doubled colours: logged, general rule instead.
  ASSERT_TRUE(Gen({.bottles = 8, .doubleSame = 1, .stifle = 2, .stifleSame = true, .stifleSameCount = 2}));
  EXPECT_TRUE(log_.Contains(eng::LogLevel::Error,
                            "level generator: more held-down colours than the first row's colours"));
  ASSERT_TRUE(Gen({.bottles = 8, .doubleSame = 1, .stifle = 2, .stifleSame = true, .stifleSameCount = 2, .height = 5}));
  EXPECT_TRUE(log_.Contains(eng::LogLevel::Error,
                            "level generator (tall tubes): more held-down colours than the first row's colours"));
}

TEST_F(LevelGeneratorTest, GeneralStiflingAndTheRestOfTheBottomRow) {
  // n = 6, two triples on top (2 top colours); S = 2 stifles both; the 4 free places take
  // colours not on top, since 2 + 4 is not above 6.
  for (int i = 0; i < 10; ++i) {
    auto layers = Gen({.bottles = 8, .tripleSame = 2, .stifle = 2});
    ASSERT_TRUE(layers);
    ExpectWellFormed(*layers, 6, 4);
    auto top = Counts(layers->front());
    int stifled = 0;
    for (int v : layers->back()) stifled += top.count(v) ? 1 : 0;
    EXPECT_EQ(stifled, 2);
  }
  EXPECT_EQ(log_.Count(eng::LogLevel::Error), 0);
  // With more free places than colours off the top row, the stifle mistake is logged.
  ASSERT_TRUE(Gen({.bottles = 8, .stifle = 1}));
  EXPECT_TRUE(log_.Contains(eng::LogLevel::Error, "held-down count set wrong"));
}

TEST_F(LevelGeneratorTest, AAPairsAndBottomTriples) {
  for (int i = 0; i < 10; ++i) {
    auto layers = Gen({.bottles = 10, .aaTypes = 3, .bottomTriples = 1});
    ASSERT_TRUE(layers);
    ExpectWellFormed(*layers, 8, 4);
    const auto& L = *layers;
    int pairs = 0;
    for (int p = 0; p < 8; ++p) pairs += (L[1][p] == L[0][p]) + (L[2][p] == L[3][p]);
    EXPECT_GE(pairs, 3);
    int most = 0;
    for (auto [c, k] : Counts(L[3])) most = std::max(most, k);
    EXPECT_GE(most, 3);  // the bottom triple
  }
}

TEST_F(LevelGeneratorTest, EveryLayoutIsAWellFormedLevelRecord) {
  // A sweep of parameters on both operations; every answer must load as a LevelData.
  int made = 0;
  for (int bottles = 4; bottles <= 14; ++bottles) {
    const int n = bottles - 2;
    for (int T = 0; 3 * T <= n; ++T)
      for (int D = 0; 3 * T + 2 * D <= n; D += 1)
        for (int S = 0; S <= 2; ++S) {
          auto low = gen().GenerateGlintLevel(bottles, D, T, S, S, S == 2, 0, 0, 0);
          auto high = gen().GenerateGlintHighLevel(bottles, D, T, 0, S, false, 0, 5 + (T + D) % 4, 0);
          for (auto* r : {&low, &high}) {
            if (!*r) continue;
            ++made;
            nlohmann::json rec = {{"Id", 1}, {"BottleCount", bottles},
                                  {"BottleHeight", static_cast<int>((*r)->size())}, {"Rows", **r}};
            std::string err;
            EXPECT_TRUE(puzzle::parse_level_data(rec, &err)) << err << " " << rec.dump();
          }
        }
  }
  EXPECT_GT(made, 300);
}

TEST_F(LevelGeneratorTest, LayoutLogAndSeeding) {
  gen().SetSeed(7);
  auto a = Gen({.bottles = 5});
  gen().SetSeed(7);
  auto b = Gen({.bottles = 5});
  ASSERT_TRUE(a && b);
  EXPECT_EQ(*a, *b);

  // Ordinary: "a,b,c;" per layer; high: layers joined by ';' with nothing after the last.
  std::string low, high;
  for (const auto& row : *a) {
    for (size_t i = 0; i < row.size(); ++i) low += (i ? "," : "") + std::to_string(row[i]);
    low += ";";
  }
  EXPECT_TRUE(log_.Contains(eng::LogLevel::Info, low));
  auto h = Gen({.bottles = 4, .height = 5});
  ASSERT_TRUE(h);
  for (size_t l = 0; l < h->size(); ++l) {
    if (l) high += ";";
    for (size_t i = 0; i < (*h)[l].size(); ++i) high += (i ? "," : "") + std::to_string((*h)[l][i]);
  }
  EXPECT_EQ(log_.lines().back(), "[info] " + high);

  std::vector<int32_t> list = {1, 2, 3, 4, 5, 6, 7, 8};
  auto copy = list;
  gen().ShuffleArray(list);
  std::sort(list.begin(), list.end());
  EXPECT_EQ(list, copy);
  std::vector<int32_t> empty;
  gen().ShuffleArray(empty);
  EXPECT_TRUE(empty.empty());
}

TEST_F(LevelGeneratorTest, BadSizesAreRefused) {
  EXPECT_FALSE(Gen({.bottles = 2}));
  EXPECT_FALSE(Gen({.bottles = 6, .height = 9}));
  EXPECT_FALSE(Gen({.bottles = 6, .doubleSame = -1}));
  EXPECT_EQ(log_.Count(eng::LogLevel::Error), 3);
}

}  // namespace
}  // namespace prismora

// prismora-crashtest's parts: the random mode (main.cpp) and the aimed mode (aimed.cpp).
#pragma once

#include <random>
#include <string>
#include <vector>

#include "core/puzzle/solver.h"

namespace eng {
class App;
}
namespace prismora {
class GameManager;
}

namespace crashtest {

struct Options {
  long kills = 50;
  unsigned seed = 1;
  int minMs = 20;
  int maxMs = 600;
  std::string keep;
  long startLevel = 1;
  bool aimed = false;
};

// The aimed moments, one per round in turn.
constexpr int kMoments = 8;

// Seeds a record past the tutorial with a server id (no account request).
bool SeedRecord(const std::string& dataDir, long level);
// A solution of the board as it stands (false when the solver finds none).
bool SolveBoard(prismora::GameManager& gm, std::vector<prismora::puzzle::Move>* moves);
// Taps one move's two tubes as a player would, waiting for the board between them.
bool TapMove(eng::App& app, prismora::GameManager& gm, const prismora::puzzle::Move& m, std::mt19937& rng);
// The aimed mode: kills at the moments goods change hands (see aimed.cpp).
int RunAimed(const Options& o, const std::string& dataDir);

}  // namespace crashtest

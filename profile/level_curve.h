// The rules the numbered levels are made by, shared by the content builder (which makes the
// level tables from them) and the game (which makes the levels after the last table level the
// same way): seeds, the candidate layouts of a level, how a layout is graded, and where on the
// difficulty curve a level's pick sits. docs/CONTENT.md describes them.
//
// Everything here is deterministic: the same arguments give the same result on every call.
// Nothing here keeps state; the generator handed in is the caller's.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "core/puzzle/board.h"
#include "profile/level_generator.h"

namespace prismora::curve {

// ---- seeds ----

uint64_t Mix(uint64_t x);  // SplitMix64's finaliser
// The seed of candidate k of level `id` of the table tagged `table`.
uint64_t Seed(uint64_t table, uint64_t id, uint64_t k);

// A small deterministic source for the parameter choices of a candidate.
struct Dice {
  uint64_t s;
  int operator()(int lo, int hi) {  // uniform in lo..hi
    s = Mix(s);
    return hi <= lo ? lo : lo + static_cast<int>(s % uint64_t(hi - lo + 1));
  }
};

// The layout of one candidate: `family` (0 plain, 1 grouped, 2 runs, 3 stifled) picks the
// generator's parameters with `dice`; `name` receives the family's name. nullopt when the
// generator refuses them.
std::optional<GlintLevelGenerator::Layers> Generate(GlintLevelGenerator& gen, uint64_t seed, int n, int height,
                                                    int family, Dice& dice, std::string& name);

// ---- the curve of the numbered tables ----

// How one of the three numbered tables grows: colours ramp up to 12, then cycle through board
// sizes; the pick among the graded candidates moves from the easiest towards the hardest.
struct Curve {
  const char* name;
  uint64_t tag;
  int ramp_every;             // levels per extra colour during the ramp
  std::array<int, 10> cycle;  // colours after the ramp, by level % 10
  double p_start, p_end;      // candidate position at level 2 and at the last level
  double p_spike;             // position on every tenth level (the marked hard levels)
};

// "Level", "Level_A", "Level_B" in that order (index = the A/B value, anything else 0).
const std::array<Curve, 3>& Curves();
const Curve& CurveFor(int abValue);

int ColoursFor(const Curve& c, int id);
bool IsHidden(int id);        // 23, 28, 33, ...: all but the top balls start covered
int CandidatesFor(int id);    // candidates drawn per level
int SpareTubes(int id);       // empty tubes at the start
// Candidate position (0 easiest .. 1 hardest) of level id in a table of `count` levels; past
// the table the position of its last level (the spikes stay on every tenth level).
double PickPosition(const Curve& c, int id, int count);
// Index into a list sorted by score for a position p in 0..1 of the candidates' range.
int Pick(int count, double p);

// ---- grading ----

struct Grade {
  bool solved = false;     // a solution was found and replayed
  bool optimal = false;    // `moves` is the fewest (exact search finished)
  int moves = 0;           // length of the solution found
  int lower_bound = 0;     // the solver's bound at the start
  std::uint64_t expanded = 0;  // states the exact search expanded (0 when it was not run)
  double seconds = 0;      // solver time spent on this record
  double score = 0;        // measured difficulty (see Difficulty)
  std::string why;         // when not solved: the solver's reason
};

// Measured difficulty from the optimal move count and the exact search's effort:
// moves + 3 * log2(expanded / moves). A board whose bound meets the optimum scores about its
// move count; every doubling of the extra search adds 3.
double Difficulty(int moves, std::uint64_t expanded);

// Exact search (bounded by `max_states`), falling back to the fast mode when the exact search
// gives up. Every solution is replayed on the board before it counts.
// `cancel` (when given, read between batches) stops the search: the grade is then unsolved.
Grade GradeBoard(const puzzle::Board& board, std::size_t max_states = 3'000'000,
                 const std::atomic<bool>* cancel = nullptr);

// The fewest moves a player can win the board in ("MinSteps" of a level record). The game sells
// one extra empty tube, which can only shorten a solution, so this is the exact search's
// shortest solution of the board with that tube (the board's height, there from the first move;
// without it when the board has no room for another tube). Where the exact search gives up
// within max_states, the solver's admissible bound of that board is used: still never above
// the true fewest moves. *exact (when given) says which of the two it is.
inline constexpr std::size_t kMinStepsStates = 200'000;
int ProvenMinSteps(const puzzle::Board& board, std::size_t max_states = kMinStepsStates, bool* exact = nullptr,
                   const std::atomic<bool>* cancel = nullptr);

// The first tube that already holds a complete set of one colour (level_height() balls, all
// the same colour, covered or not) before any move, or -1. Such a start looks broken to a
// player: the builder draws again and verify rejects it.
int FinishedTubeAtStart(const puzzle::Board& board);

}  // namespace prismora::curve

// The content builder: makes every packaged table (levels, special levels, daily levels and the
// four catalogues) from fixed seeds, and checks a folder of tables the way the game reads them.
//
// Sections
//   1. Grading      solving one record and measuring how hard it was
//   2. Building     every table, deterministically (same bytes every build)
//   3. Verifying    format, ids, colour counts, capacities, solvability, step limits
//
// How levels are made and graded is described in docs/CONTENT.md.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/puzzle/level_record.h"
#include "core/puzzle/solver.h"
#include "profile/level_curve.h"

namespace prismora::content {

// ---------------------------------------------------------------------------------------------
// 1. Grading
// ---------------------------------------------------------------------------------------------

// Grading is shared with the game (profile/level_curve.h: the game grades the levels after the
// last table level the same way).
using curve::Grade;
using curve::Difficulty;
using curve::GradeBoard;
using curve::kMinStepsStates;
using curve::ProvenMinSteps;
using curve::FinishedTubeAtStart;

// Runs fn(i) for i in 0..count-1 on `threads` worker threads (0: hardware threads).
void ParallelFor(int count, int threads, const std::function<void(int)>& fn);

// ---------------------------------------------------------------------------------------------
// 2. Building
// ---------------------------------------------------------------------------------------------

inline constexpr int kLevelCount = 1000;
inline constexpr int kDailyCount = 366;
inline constexpr int kMinTubes = 4, kMaxTubes = 15;

// The table names, in the order they are built and verified.
const std::vector<std::string>& TableNames();

struct BuildOptions {
  int levels = kLevelCount;
  int threads = 0;  // 0: hardware threads
  // Called after each unit of work: (table, done, total).
  std::function<void(const std::string&, int, int)> progress;
};

// One built table: its name, its text (what is written to NAME.json) and, for level tables,
// the grade of every record in row order.
struct BuiltTable {
  std::string name;
  std::string text;
  std::vector<Grade> grades;
  int redrawn = 0;  // candidate draws thrown away because a tube started finished
};

std::vector<BuiltTable> BuildAll(const BuildOptions& options);

// A table's text: one record per line inside a JSON array (stable for diffs).
std::string TableText(const std::vector<nlohmann::ordered_json>& rows);

// ---------------------------------------------------------------------------------------------
// 3. Verifying
// ---------------------------------------------------------------------------------------------

struct VerifyOptions {
  int threads = 0;
  // Folder of the sprites the collection ids must name ("" : not checked).
  std::string sprites_dir;
  // Recompute every record's MinSteps and compare (the costly part of a verify: an exact search
  // of each board with the extra tube). Off only where other faults are being checked.
  bool check_min_steps = true;
  std::function<void(const std::string&, int, int)> progress;
};

struct VerifyStats {
  int records = 0;        // level records checked (all level tables)
  int exact = 0;          // of them proven by a finished exact search
  int fast = 0;           // proven by a fast-mode solution after the exact search gave up
  double solver_seconds = 0;
  double slowest_seconds = 0;
  std::string slowest;    // "Level.json Id 812"
};

struct VerifyResult {
  bool ok = true;
  std::string fault;  // the first fault: "Level.json: Id 17: colour 3 has 5 balls, expected 4"
  VerifyStats stats;
};

// Checks every table in `dir`; stops at the first table with a fault.
VerifyResult VerifyAll(const std::string& dir, const VerifyOptions& options);

// Checks one table's text (name as in TableNames(), e.g. "Level"); for the level tables also
// `level_count`, the number of numbered levels, is used (special ids up to it).
VerifyResult VerifyTable(const std::string& name, const std::string& text, int level_count,
                         const VerifyOptions& options);

}  // namespace prismora::content

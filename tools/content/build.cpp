// Building the level tables: candidates from the game's level generator with fixed seeds,
// graded by the solver, one picked per level by where the level sits on the difficulty curve.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <mutex>

#include "engine/log.h"
#include "profile/level_generator.h"
#include "tools/content/content.h"

namespace prismora::content {

namespace {

using ojson = nlohmann::ordered_json;
using Layers = GlintLevelGenerator::Layers;

using curve::Dice;
using curve::Seed;

// One board to grade: the record it would be and where it came from.
struct Candidate {
  ojson record;
  std::string family;
  Grade grade;
  bool usable = false;
};

ojson LevelRecordJson(int id, int tubes, int height, int type, const Layers& rows, int step_limit,
                      int diff) {
  ojson r;
  r["Id"] = id;
  r["BottleCount"] = tubes;
  r["BottleHeight"] = height;
  r["LevelType"] = type;
  r["Rows"] = rows;
  r["StepLimit"] = step_limit;
  r["LevelDiff"] = diff;
  return r;
}

ojson DailyRecordJson(int day, int type, const Layers& rows) {
  ojson r;
  r["Id"] = day;
  r["LevelType"] = type;
  r["Rows"] = rows;
  return r;
}

// Generator calls share one instance (its seed source is not thread-safe): all generation runs
// on the building thread, the grading in parallel afterwards.
std::optional<Layers> Generate(uint64_t seed, int n, int height, int family, Dice& dice,
                               std::string& name) {
  return curve::Generate(GlintLevelGenerator::Instance(), seed, n, height, family, dice, name);
}

// How often a candidate is drawn at most while its layout starts with a finished tube. The
// generator deals such a layout now and then (about 2 % of the draws of the shipped tables;
// `build --summary` prints the count per table), so a second draw nearly always does.
constexpr int kMaxDraws = 16;

// Candidate k of a level: the generator's layout for the candidate's seeds, drawn again while
// a tube already holds a complete set of one colour before the first move. Draw 0 uses the
// candidate's own seeds (a clean first draw is kept as it was); draw a > 0 derives both seeds
// from a as well, so the result is the same on every build. `record` turns a layout into the
// table record. nullopt when the generator refuses the first draw's parameters (the candidate
// is dropped, as before) or no clean layout came within kMaxDraws; `redrawn` counts the draws
// thrown away.
std::optional<Candidate> DrawCandidate(uint64_t tag, int id, int k, int colours, int height,
                                       bool daily,
                                       const std::function<ojson(const Layers&)>& record,
                                       int& redrawn) {
  for (int a = 0; a < kMaxDraws; ++a) {
    const uint64_t round = uint64_t(a) << 32;
    Dice dice{Seed(tag, id, round | uint64_t(1000 + k))};
    std::string fam;
    auto rows = Generate(Seed(tag, id, round | uint64_t(k)), colours, height, k % 4, dice, fam);
    if (!rows) {
      if (a == 0) return std::nullopt;
      continue;  // these parameters are refused: draw again
    }
    Candidate c;
    c.family = fam;
    c.record = record(*rows);
    std::string err;
    auto rec = daily ? puzzle::parse_daily_level_data(c.record, &err)
                     : puzzle::parse_level_data(c.record, &err);
    // A record that does not parse is kept: grading drops it as before.
    if (rec && FinishedTubeAtStart(rec->board) >= 0) {
      ++redrawn;
      continue;
    }
    return c;
  }
  return std::nullopt;
}

void GradeAll(std::vector<Candidate>& cands, bool daily, int threads,
              const std::function<void(int)>& tick) {
  std::mutex mu;
  int done = 0;
  ParallelFor(static_cast<int>(cands.size()), threads, [&](int i) {
    Candidate& c = cands[i];
    std::string err;
    auto rec = daily ? puzzle::parse_daily_level_data(c.record, &err)
                     : puzzle::parse_level_data(c.record, &err);
    if (rec) {
      c.grade = GradeBoard(rec->board);
      c.usable = c.grade.solved;
    }
    std::lock_guard<std::mutex> lock(mu);
    tick(++done);
  });
}

// Writes each chosen record's "MinSteps" and "MinStepsExact" (1: the exact search proved it the
// fewest moves, 0: only the solver's bound) in parallel; both depend only on the board.
void AddMinSteps(std::vector<ojson>& rows, bool daily, const char* table, const BuildOptions& opt) {
  std::mutex mu;
  int done = 0;
  std::vector<int> mins(rows.size(), 0);
  std::vector<char> exact(rows.size(), 0);
  ParallelFor(static_cast<int>(rows.size()), opt.threads, [&](int i) {
    std::string err;
    auto rec = daily ? puzzle::parse_daily_level_data(rows[i], &err) : puzzle::parse_level_data(rows[i], &err);
    bool proven = false;
    if (rec) mins[i] = ProvenMinSteps(rec->board, kMinStepsStates, &proven);
    exact[i] = proven ? 1 : 0;
    std::lock_guard<std::mutex> lock(mu);
    if (opt.progress) opt.progress(std::string(table) + " MinSteps", ++done, static_cast<int>(rows.size()));
  });
  for (size_t i = 0; i < rows.size(); ++i) {
    if (mins[i] < 1) {
      std::fprintf(stderr, "prismora-content: %s row %zu: no move count minimum\n", table, i + 1);
      std::exit(1);
    }
    rows[i]["MinSteps"] = mins[i];
    rows[i]["MinStepsExact"] = int(exact[i]);
  }
}

using curve::Pick;

// ---- numbered levels ----

using curve::Curve;
using curve::CandidatesFor;
using curve::ColoursFor;
using curve::IsHidden;

// Level 1 teaches the first move: tube 0 (red over blue) onto tube 1 (three reds) finishes red,
// then the blue tube 2 goes onto tube 0.
const Layers kTutorialRows = {{0}, {1, 0}, {1, 0}, {1, 0, 1}};
constexpr int kTutorialTubes = 4;

// The marks of the level start banner: in each block of ten levels from 11 the hardest by
// measured score gets 3; in each block of fifty the hardest of those gets 4.
void MarkDifficulty(std::vector<ojson>& rows, const std::vector<Grade>& grades) {
  const int n = static_cast<int>(rows.size());
  auto hardest = [&](int from, int to) {  // ids from..to inclusive
    int best = -1;
    for (int id = from; id <= std::min(to, n); ++id)
      if (best < 0 || grades[id - 1].score > grades[best - 1].score) best = id;
    return best;
  };
  for (int from = 11; from <= n; from += 10) {
    int id = hardest(from, from + 9);
    if (id > 0) rows[id - 1]["LevelDiff"] = 3;
  }
  for (int from = 11; from <= n; from += 50) {
    int id = hardest(from, from + 49);
    if (id > 0) rows[id - 1]["LevelDiff"] = 4;
  }
}

BuiltTable BuildNumbered(const Curve& curve, const BuildOptions& opt) {
  const int count = opt.levels;
  std::vector<std::vector<Candidate>> per(count + 1);
  std::vector<Candidate> flat;
  std::vector<std::pair<int, int>> where;  // flat index -> (id, k)
  int redrawn = 0;
  for (int id = 2; id <= count; ++id) {
    const int n = ColoursFor(curve, id);
    const int spare = prismora::curve::SpareTubes(id);
    const int type = IsHidden(id) ? 1 : 0;
    for (int k = 0; k < CandidatesFor(id); ++k) {
      auto c = DrawCandidate(curve.tag, id, k, n, 4, false, [&](const Layers& rows) {
        return LevelRecordJson(id, n + spare, 4, type, rows, -1, 0);
      }, redrawn);
      if (!c) continue;
      flat.push_back(std::move(*c));
      where.push_back({id, k});
    }
  }
  GradeAll(flat, false, opt.threads, [&](int done) {
    if (opt.progress) opt.progress(curve.name, done, static_cast<int>(flat.size()));
  });
  for (size_t i = 0; i < flat.size(); ++i)
    if (flat[i].usable) per[where[i].first].push_back(std::move(flat[i]));

  BuiltTable t{curve.name, "", {}, redrawn};
  std::vector<ojson> rows;
  {
    ojson tut = LevelRecordJson(1, kTutorialTubes, 4, 0, kTutorialRows, -1, 0);
    std::string err;
    auto rec = puzzle::parse_level_data(tut, &err);
    rows.push_back(tut);
    t.grades.push_back(rec ? GradeBoard(rec->board) : Grade{});
  }
  for (int id = 2; id <= count; ++id) {
    auto& cs = per[id];
    if (cs.empty()) {
      // Never seen with these seeds; a plain deal of fewer colours keeps the table whole.
      std::fprintf(stderr, "prismora-content: %s level %d: no solvable candidate\n", curve.name, id);
      std::exit(1);
    }
    std::stable_sort(cs.begin(), cs.end(), [](const Candidate& a, const Candidate& b) {
      return a.grade.score < b.grade.score;
    });
    Candidate& c = cs[Pick(static_cast<int>(cs.size()), prismora::curve::PickPosition(curve, id, count))];
    rows.push_back(c.record);
    t.grades.push_back(c.grade);
  }
  MarkDifficulty(rows, t.grades);
  AddMinSteps(rows, false, curve.name, opt);
  t.text = TableText(rows);
  return t;
}

// ---- special levels ----

BuiltTable BuildSpecial(const BuildOptions& opt) {
  std::vector<Candidate> flat;
  std::vector<int> ids;
  for (int id = 10; id <= opt.levels; id += 5) ids.push_back(id);
  std::vector<std::pair<int, int>> where;
  int redrawn = 0;
  for (int id : ids) {
    const int height = 5 + (id / 5 - 2) % 4;  // 5, 6, 7, 8 in turn from id 10
    const int grow = (id - 10) / 100;
    const int n = std::min(height >= 7 ? 9 : 10, 4 + grow);
    for (int k = 0; k < 4; ++k) {
      auto c = DrawCandidate(4, id, k, n, height, false, [&](const Layers& rows) {
        return LevelRecordJson(id, n + 2, height, 0, rows, -1, 0);
      }, redrawn);
      if (!c) continue;
      flat.push_back(std::move(*c));
      where.push_back({id, k});
    }
  }
  GradeAll(flat, false, opt.threads, [&](int done) {
    if (opt.progress) opt.progress("SpecialLevel", done, static_cast<int>(flat.size()));
  });
  std::map<int, std::vector<Candidate>> per;
  for (size_t i = 0; i < flat.size(); ++i)
    if (flat[i].usable && flat[i].grade.optimal) per[where[i].first].push_back(std::move(flat[i]));
  BuiltTable t{"SpecialLevel", "", {}, redrawn};
  std::vector<ojson> rows;
  for (int id : ids) {
    auto& cs = per[id];
    if (cs.empty()) {
      std::fprintf(stderr, "prismora-content: special level %d: no candidate with a proven optimum\n", id);
      std::exit(1);
    }
    std::stable_sort(cs.begin(), cs.end(), [](const Candidate& a, const Candidate& b) {
      return a.grade.score < b.grade.score;
    });
    Candidate& c = cs[Pick(static_cast<int>(cs.size()), 0.5)];
    // A fair margin over the optimum: 30 % more plus three moves.
    c.record["StepLimit"] = static_cast<int>(std::ceil(c.grade.moves * 1.3)) + 3;
    rows.push_back(c.record);
    t.grades.push_back(c.grade);
  }
  AddMinSteps(rows, false, "SpecialLevel", opt);
  t.text = TableText(rows);
  return t;
}

// ---- daily levels ----

BuiltTable BuildDaily(const BuildOptions& opt) {
  std::vector<Candidate> flat;
  std::vector<std::pair<int, int>> where;
  int redrawn = 0;
  for (int day = 1; day <= kDailyCount; ++day) {
    const bool odd = day % 2 == 1;  // odd days: capacity 4 with mystery balls
    const int n = odd ? 5 + (day / 2) % 4 : 5 + (day / 2) % 5;
    const int height = odd ? 4 : 5;
    for (int k = 0; k < 3; ++k) {
      auto c = DrawCandidate(5, day, k, n, height, true, [&](const Layers& rows) {
        return DailyRecordJson(day, odd ? 1 : 0, rows);
      }, redrawn);
      if (!c) continue;
      flat.push_back(std::move(*c));
      where.push_back({day, k});
    }
  }
  GradeAll(flat, true, opt.threads, [&](int done) {
    if (opt.progress) opt.progress("Daily", done, static_cast<int>(flat.size()));
  });
  std::map<int, std::vector<Candidate>> per;
  for (size_t i = 0; i < flat.size(); ++i)
    if (flat[i].usable) per[where[i].first].push_back(std::move(flat[i]));
  BuiltTable t{"Daily", "", {}, redrawn};
  std::vector<ojson> rows;
  for (int day = 1; day <= kDailyCount; ++day) {
    auto& cs = per[day];
    if (cs.empty()) {
      std::fprintf(stderr, "prismora-content: daily level %d: no solvable candidate\n", day);
      std::exit(1);
    }
    std::stable_sort(cs.begin(), cs.end(), [](const Candidate& a, const Candidate& b) {
      return a.grade.score < b.grade.score;
    });
    Candidate& c = cs[Pick(static_cast<int>(cs.size()), 0.5)];
    rows.push_back(c.record);
    t.grades.push_back(c.grade);
  }
  AddMinSteps(rows, true, "Daily", opt);
  t.text = TableText(rows);
  return t;
}

}  // namespace

std::vector<BuiltTable> BuildCatalogues();  // catalogue.cpp

const std::vector<std::string>& TableNames() {
  static const std::vector<std::string> names = {"Level",  "Level_A",    "Level_B",
                                                 "SpecialLevel", "Daily", "Collection",
                                                 "Shop",   "Spin",       "ChallengeReward"};
  return names;
}

std::string TableText(const std::vector<nlohmann::ordered_json>& rows) {
  std::string out = "[\n";
  for (size_t i = 0; i < rows.size(); ++i) {
    out += "  " + rows[i].dump();
    out += i + 1 < rows.size() ? ",\n" : "\n";
  }
  out += "]\n";
  return out;
}

std::vector<BuiltTable> BuildAll(const BuildOptions& options) {
  // The generator logs every layout it makes; the tables are the record of them here.
  const bool logWas = eng::LogEnabled();
  eng::SetLogEnabled(false);
  std::vector<BuiltTable> out;
  for (const Curve& c : curve::Curves()) out.push_back(BuildNumbered(c, options));
  out.push_back(BuildSpecial(options));
  out.push_back(BuildDaily(options));
  for (auto& t : BuildCatalogues()) out.push_back(std::move(t));
  GlintLevelGenerator::Instance().ClearSeed();
  eng::SetLogEnabled(logWas);
  return out;
}

}  // namespace prismora::content

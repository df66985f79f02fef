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

uint64_t Mix(uint64_t x) {
  x += 0x9E3779B97F4A7C15ull;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  return x ^ (x >> 31);
}

uint64_t Seed(uint64_t table, uint64_t id, uint64_t k) { return Mix(Mix(Mix(table) ^ id) ^ k); }

// A small deterministic source for the parameter choices of a candidate.
struct Dice {
  uint64_t s;
  int operator()(int lo, int hi) {  // uniform in lo..hi
    s = Mix(s);
    return hi <= lo ? lo : lo + static_cast<int>(s % uint64_t(hi - lo + 1));
  }
};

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
  auto& gen = GlintLevelGenerator::Instance();
  gen.SetSeed(seed);
  const int bottles = n + 2;
  int T = 0, D = 0, A = 0, S = 0, C = 0, K = 0, E = 0;
  bool same = false;
  switch (family) {
    case 0:  // a plain shuffled deal
      name = "plain";
      break;
    case 1:  // top row grouped, pairs under matching top balls: gentler
      name = "grouped";
      T = n >= 6 ? dice(0, n / 6) : 0;
      D = dice(0, std::max(0, (n - 3 * T) / 3));
      A = height == 4 ? dice(1, std::max(1, n / 2)) : 0;
      break;
    case 2:  // vertical runs of three: gentle to medium
      name = "runs";
      K = dice(1, std::max(1, n / 3));
      break;
    default: {  // top colours buried at the bottom: harder
      name = "stifled";
      D = dice(0, std::max(0, n / 4));
      const int topColours = n - D;
      S = dice(1, std::max(1, std::min(topColours, (n + 1) / 2)));
      same = D > 0 && dice(0, 1) == 1;
      C = same ? dice(0, std::min(D, S)) : 0;
      if (same && 2 * C + (S - C) > n) C = 0;
      break;
    }
  }
  if (height == 4)
    return gen.GenerateGlintLevel(bottles, D, T, A, S, same, C, K, E);
  if (family == 2) name = "plain";
  return gen.GenerateGlintHighLevel(bottles, D, T, 0, S, same, C, height, 0);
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

// Writes each chosen record's "MinSteps" (in parallel; the value depends only on the board).
void AddMinSteps(std::vector<ojson>& rows, bool daily, const char* table, const BuildOptions& opt) {
  std::mutex mu;
  int done = 0;
  std::vector<int> mins(rows.size(), 0);
  ParallelFor(static_cast<int>(rows.size()), opt.threads, [&](int i) {
    std::string err;
    auto rec = daily ? puzzle::parse_daily_level_data(rows[i], &err) : puzzle::parse_level_data(rows[i], &err);
    if (rec) mins[i] = ProvenMinSteps(rec->board);
    std::lock_guard<std::mutex> lock(mu);
    if (opt.progress) opt.progress(std::string(table) + " MinSteps", ++done, static_cast<int>(rows.size()));
  });
  for (size_t i = 0; i < rows.size(); ++i) {
    if (mins[i] < 1) {
      std::fprintf(stderr, "prismora-content: %s row %zu: no move count minimum\n", table, i + 1);
      std::exit(1);
    }
    rows[i]["MinSteps"] = mins[i];
  }
}

// Index into a list sorted by score for a position p in 0..1 of the candidates' range.
int Pick(int count, double p) {
  p = std::clamp(p, 0.0, 1.0);
  return std::clamp(static_cast<int>(std::lround(p * (count - 1))), 0, count - 1);
}

// ---- numbered levels ----

// How one of the three numbered tables grows: colours ramp up to 12, then cycle through board
// sizes; the pick among the graded candidates moves from the easiest towards the hardest.
struct Curve {
  const char* name;
  uint64_t tag;
  int ramp_every;          // levels per extra colour during the ramp
  std::array<int, 10> cycle;  // colours after the ramp, by level % 10
  double p_start, p_end;   // candidate position at level 2 and at the last level
  double p_spike;          // position on every tenth level (the marked hard levels)
};

const Curve kCurves[] = {
    {"Level", 1, 9, {9, 10, 11, 12, 10, 11, 12, 11, 12, 12}, 0.05, 0.75, 1.0},
    {"Level_A", 2, 14, {8, 9, 10, 11, 9, 10, 11, 10, 11, 12}, 0.0, 0.45, 0.8},
    {"Level_B", 3, 8, {10, 11, 12, 12, 11, 12, 12, 11, 12, 12}, 0.25, 0.95, 1.0},
};

// Level 1 teaches the first move: tube 0 (red over blue) onto tube 1 (three reds) finishes red,
// then the blue tube 2 goes onto tube 0.
const Layers kTutorialRows = {{0}, {1, 0}, {1, 0}, {1, 0, 1}};
constexpr int kTutorialTubes = 4;

int ColoursFor(const Curve& c, int id) {
  // During the ramp the cycle only caps the size, so no block is harder than the one after it.
  const int ramp = std::min(12, 3 + (id - 2) / c.ramp_every);
  return std::min(ramp, c.cycle[id % 10]);
}

bool IsHidden(int id) { return id >= 20 && id % 5 == 3; }  // 23, 28, 33, ...

int CandidatesFor(int id) { return id < 30 ? 6 : 10; }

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
    const int spare = id <= 12 ? 3 : 2;  // the first levels get one more empty tube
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
    const double along = double(id - 2) / std::max(1, count - 2);
    double p = curve.p_start + (curve.p_end - curve.p_start) * along;
    if (id % 10 == 0 && id >= 10) p = curve.p_spike;
    Candidate& c = cs[Pick(static_cast<int>(cs.size()), p)];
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
  for (const Curve& c : kCurves) out.push_back(BuildNumbered(c, options));
  out.push_back(BuildSpecial(options));
  out.push_back(BuildDaily(options));
  for (auto& t : BuildCatalogues()) out.push_back(std::move(t));
  GlintLevelGenerator::Instance().ClearSeed();
  eng::SetLogEnabled(logWas);
  return out;
}

}  // namespace prismora::content

// Checking a folder of tables the way the game reads them: JSON form, ids, colour counts,
// capacities, solvability under the game's rules, step limits, and the catalogue rules.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <sstream>

#include "tools/content/content.h"

namespace prismora::content {

namespace {

using json = nlohmann::json;

// Names a row for a fault message, counting from 1. The Id is added only when it is an integer, so
// the function also works on the malformed records it has to report.
std::string RowName(const std::string& table, int row, const json& rec) {
  std::string s = table + ".json: row " + std::to_string(row + 1);
  if (rec.is_object() && rec.contains("Id") && rec["Id"].is_number_integer())
    s += " (Id " + std::to_string(rec["Id"].get<long long>()) + ")";
  return s;
}

// Builds a failed result with zeroed statistics. Where solver figures must survive a fault, the
// caller fills in the result itself or, as VerifyAll does, puts its running totals in afterwards.
VerifyResult Fail(std::string fault) {
  VerifyResult r;
  r.ok = false;
  r.fault = std::move(fault);
  return r;
}

// True for the three numbered tables, which share the minimum size, the tutorial check and a
// common level count. SpecialLevel and Daily go through VerifyLevels too but are told apart by
// name there.
bool IsLevelTable(const std::string& name) {
  return name == "Level" || name == "Level_A" || name == "Level_B";
}

// Members must have the type the game reads; `kinds` maps member name -> 'i' int, 's' text.
std::string CheckMembers(const json& rec, const std::map<std::string, char>& kinds,
                         const std::vector<std::string>& required) {
  // Member lookups below need an object, so this comes first.
  if (!rec.is_object()) return "is not a JSON object";
  for (const auto& r : required)
    if (!rec.contains(r)) return "has no " + r;
  for (const auto& [name, kind] : kinds) {
    if (!rec.contains(name) || rec[name].is_null()) continue;
    const json& v = rec[name];
    if (kind == 'i' && !v.is_number_integer()) return name + " is not an integer";
    if (kind == 's' && !v.is_string()) return name + " is not a text";
  }
  return "";
}

// Ids: integers, no duplicates; returns the fault or "".
std::string CheckIds(const std::string& table, const json& rows, std::vector<int>& ids) {
  // Maps each Id to the row where it was first met. A failed emplace leaves that entry alone, so
  // the message can name both the earlier and the current row.
  std::map<int, int> seen;
  for (size_t i = 0; i < rows.size(); ++i) {
    const json& rec = rows[i];
    if (!rec.is_object() || !rec.contains("Id") || !rec["Id"].is_number_integer())
      return RowName(table, int(i), rec) + ": Id is missing or not an integer";
    const int id = rec["Id"].get<int>();
    auto [it, fresh] = seen.emplace(id, int(i));
    if (!fresh)
      return table + ".json: duplicate Id " + std::to_string(id) + " (rows " +
             std::to_string(it->second + 1) + " and " + std::to_string(i + 1) + ")";
    // One Id is added per row, so on success ids[i] belongs to rows[i]; callers use that to go
    // from one to the other.
    ids.push_back(id);
  }
  return "";
}

// Ids must be exactly `want`, in that order.
std::string CheckIdSequence(const std::string& table, const std::vector<int>& ids,
                            const std::vector<int>& want, const char* what) {
  // Runs to the longer of the two lists, so both shortage and surplus are found. With 1, 2, 3
  // wanted, the list 1, 3 fails at row 2 (has 3, expected 2), while 1, 2 runs out and reports Id 3
  // as missing.
  for (size_t i = 0; i < std::max(ids.size(), want.size()); ++i) {
    if (i >= ids.size())
      return table + ".json: Id " + std::to_string(want[i]) + " is missing (" + what + ")";
    if (i >= want.size())
      return table + ".json: row " + std::to_string(i + 1) + " (Id " + std::to_string(ids[i]) +
             ") is one too many (" + what + ")";
    if (ids[i] != want[i])
      return table + ".json: row " + std::to_string(i + 1) + " has Id " + std::to_string(ids[i]) +
             ", expected " + std::to_string(want[i]) + " (" + what + ")";
  }
  return "";
}

// One reward pair "Name,count" with a known name and a positive count.
std::string CheckPair(const std::string& pair) {
  // Splits at the first comma, so a second one lands in the count and is refused there as a
  // non-digit.
  auto comma = pair.find(',');
  if (comma == std::string::npos) return "reward pair '" + pair + "' has no comma";
  const std::string name = pair.substr(0, comma), count = pair.substr(comma + 1);
  if (name != "Coin" && name != "Tube" && name != "Undo")
    return "reward pair '" + pair + "': unknown kind '" + name + "'";
  // The tests run left to right, and stoi is reached only for one to six plain digits, so it can
  // neither throw nor overflow (at most 999999). Signs and spaces are refused as non-digits, and 0
  // by the final comparison.
  if (count.empty() || count.size() > 6 || !std::all_of(count.begin(), count.end(), [](unsigned char ch) { return ch >= '0' && ch <= '9'; }) ||
      std::stoi(count) <= 0)
    return "reward pair '" + pair + "': count is not a positive decimal number";
  return "";
}

std::string CheckRewardList(const std::string& text, bool single) {
  if (text.empty()) return "reward text is empty";
  std::vector<std::string> pairs;
  // "Coin,300;Tube,1;Undo,2" gives three pairs. An empty piece between two semicolons is kept and
  // then fails in CheckPair for having no comma.
  std::stringstream ss(text);
  for (std::string p; std::getline(ss, p, ';');) pairs.push_back(p);
  if (single && pairs.size() != 1) return "reward text '" + text + "' must be a single pair";
  for (const auto& p : pairs)
    if (auto e = CheckPair(p); !e.empty()) return e;
  return "";
}

// ---- level solvability ----

struct Job {
  int row = 0;
  puzzle::Board board;
  // Stays -1 for numbered and daily levels, which sends Prove to plain grading.
  int step_limit = -1;  // special levels: prove a win within it
  int min_steps = 0;    // the record's MinSteps
  // The default is neither 0 nor 1, so a value that was not filled in can match no result.
  int min_exact = -1;   // the record's MinStepsExact
  std::string label;    // "Level.json row 3 (Id 3)"
  // Empty means the record passed so far; RunJobs reads it to decide whether to go on.
  std::string fault;    // filled by the check
  double seconds = 0;
  // Set by Prove alone and decides whether the record counts as exact or fast in the statistics.
  bool exact = false;
};

// Shows that one board can be won and leaves the outcome in the job: an empty fault means proven.
// Special levels must be won within their step limit; for other levels any win will do.
void Prove(Job& job) {
  if (job.step_limit > 0) {
    // A fast solution that fits the limit proves it at once; otherwise search within it.
    puzzle::SolveOptions fast;
    fast.mode = puzzle::SolveMode::Fast;
    auto f = puzzle::solve(job.board, fast);
    job.seconds += f.stats.seconds;
    // The fast answer counts only if it fits the limit and its moves really win when replayed.
    // With a limit of 40, a fast solution of 44 moves proves nothing either way, so the bounded
    // search below has to decide.
    if (f.status == puzzle::SolveStatus::Solved && int(f.moves.size()) <= job.step_limit &&
        puzzle::replay(job.board, f.moves))
      return;
    auto r = puzzle::solve_within(job.board, job.step_limit);
    job.seconds += r.stats.seconds;
    // Set before the outcome is known, because the bounded search gives the answer from here on. A
    // return above leaves it false, and the record counts as fast.
    job.exact = true;
    if (r.status == puzzle::SolveStatus::Solved && puzzle::replay(job.board, r.moves)) return;
    // A search that gave up is a fault as well: a special level passes only with a winning line in
    // hand. The wording keeps undecided apart from proven impossible.
    if (r.status == puzzle::SolveStatus::GaveUp)
      job.fault = "undecided whether it can be won within StepLimit " +
                  std::to_string(job.step_limit) + ": " + r.reason;
    else
      job.fault = "cannot be won within its StepLimit " + std::to_string(job.step_limit) +
                  (r.reason.empty() ? "" : " (" + r.reason + ")");
    return;
  }
  Grade g = GradeBoard(job.board, 1'000'000);
  job.seconds = g.seconds;
  // An optimal grade counts as exact; a solved board without that proof still passes, but counts
  // as fast.
  job.exact = g.optimal;
  if (!g.solved) job.fault = "unsolvable: " + g.why;
}

// The record's MinSteps must be what the builder computes from its board.
void CheckMinSteps(Job& job) {
  // ProvenMinSteps reports no time of its own, so it is measured here and added to what Prove
  // spent.
  auto t0 = std::chrono::steady_clock::now();
  bool exact = false;
  const int want = ProvenMinSteps(job.board, kMinStepsStates, &exact);
  job.seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  // The stored number is compared first, and the exactness flag only once the numbers agree. A
  // record with MinSteps 23 and MinStepsExact 1 fails if the recomputed 23 is merely the solver's
  // bound, since the flag should then be 0.
  if (job.min_steps != want)
    job.fault = "MinSteps " + std::to_string(job.min_steps) + ", but the fewest moves are " + std::to_string(want) +
                (exact ? " (exact search, with the extra tube)" : " (the solver's bound, with the extra tube)");
  else if (job.min_exact != (exact ? 1 : 0))
    job.fault = "MinStepsExact " + std::to_string(job.min_exact) + ", but MinSteps " + std::to_string(want) +
                (exact ? " is proven by the exact search (expected 1)" : " is only the solver's bound (expected 0)");
}

// Solves all jobs in parallel, adds their figures to stats and returns the first fault in row
// order, or "". Each worker writes only to its own jobs[i]; the shared pieces are firstFault and
// the counter under the mutex.
std::string RunJobs(std::vector<Job>& jobs, const std::string& table, const VerifyOptions& opt,
                    VerifyStats& stats) {
  std::mutex mu;
  int done = 0;
  // Once a record has a fault, the records after it are not worth solving: the first fault in
  // row order is the one reported, and every record before it is still checked.
  std::atomic<int> firstFault{static_cast<int>(jobs.size())};
  ParallelFor(static_cast<int>(jobs.size()), opt.threads, [&](int i) {
    // The starting value, jobs.size(), means no fault yet. If row index 7 fails while index 3 is
    // still running, later rows are skipped, but 3 is finished and can still lower the mark to 3.
    if (i < firstFault) {
      Prove(jobs[i]);
      // Runs only after a passed proof, so it cannot overwrite the fault that Prove found.
      if (jobs[i].fault.empty() && opt.check_min_steps) CheckMinSteps(jobs[i]);
      // The loop lowers firstFault to i and never raises it. A failed exchange reloads seen, so if
      // another thread has stored a smaller index meanwhile, the loop ends without writing.
      if (!jobs[i].fault.empty())
        for (int seen = firstFault; i < seen && !firstFault.compare_exchange_weak(seen, i);) {
        }
    }
    // Skipped jobs are counted too, so done reaches the total and the progress display can finish.
    // Calling progress under the lock delivers the counts one at a time and in rising order.
    std::lock_guard<std::mutex> lock(mu);
    ++done;
    if (opt.progress) opt.progress(table, done, static_cast<int>(jobs.size()));
  });
  // ParallelFor returns only after all jobs have ended, so they can be read here without the lock.
  for (const Job& j : jobs) {
    ++stats.records;
    if (j.exact) ++stats.exact; else ++stats.fast;
    stats.solver_seconds += j.seconds;
    // The strict comparison keeps the earlier row when two took equally long.
    if (j.seconds > stats.slowest_seconds) {
      stats.slowest_seconds = j.seconds;
      stats.slowest = j.label;
    }
  }
  for (const Job& j : jobs)
    if (!j.fault.empty()) return j.label + ": " + j.fault;
  return "";
}

// Integer members of numbered and special records. Rows is missing here because the record parser
// checks it; which members must be present is a separate list in VerifyLevels.
const std::map<std::string, char> kLevelMembers = {
    {"Id", 'i'}, {"BottleCount", 'i'}, {"BottleHeight", 'i'}, {"LevelType", 'i'},
    {"StepLimit", 'i'}, {"LevelDiff", 'i'}, {"MinSteps", 'i'}, {"MinStepsExact", 'i'}};

// Checks one level table in stages: ids, then the form and rules of every row, then the solving,
// and last the tutorial move. The cheap stages cover the whole table first, so a malformed last
// row is reported before any board is solved.
VerifyResult VerifyLevels(const std::string& table, const json& rows, int level_count,
                          const VerifyOptions& opt) {
  const bool special = table == "SpecialLevel", daily = table == "Daily";
  std::vector<int> ids;
  if (auto e = CheckIds(table, rows, ids); !e.empty()) return Fail(e);
  // For special levels the list depends on level_count: 1000 gives 10, 15, ... 1000, which is 199
  // ids. For numbered tables it is as long as the table itself, so it proves order and gaps but
  // not size.
  std::vector<int> want;
  if (special)
    for (int id = 10; id <= level_count; id += 5) want.push_back(id);
  else
    for (int id = 1; id <= (daily ? kDailyCount : int(rows.size())); ++id) want.push_back(id);
  const char* what = special ? "every fifth level from 10 up to the last numbered level"
                     : daily ? "one record for each day 1..366"
                             : "levels 1..N without gaps";
  if (auto e = CheckIdSequence(table, ids, want, what); !e.empty()) return Fail(e);
  // The id check accepts any length, so this is what refuses a shortened table.
  if (IsLevelTable(table) && int(rows.size()) < kLevelCount)
    return Fail(table + ".json: holds " + std::to_string(rows.size()) + " levels, fewer than " +
                std::to_string(kLevelCount));

  std::vector<Job> jobs;
  for (size_t i = 0; i < rows.size(); ++i) {
    const json& rec = rows[i];
    const std::string where = RowName(table, int(i), rec);
    if (auto e = CheckMembers(rec,
                              daily ? std::map<std::string, char>{{"Id", 'i'}, {"LevelType", 'i'}, {"MinSteps", 'i'}, {"MinStepsExact", 'i'}}
                                    : kLevelMembers,
                              daily ? std::vector<std::string>{"Id", "LevelType", "Rows", "MinSteps", "MinStepsExact"}
                                    : std::vector<std::string>{"Id", "BottleCount", "BottleHeight",
                                                               "Rows", "MinSteps", "MinStepsExact"});
        !e.empty())
      return Fail(where + ": " + e);
    // The parser's own message becomes the fault text.
    std::string err;
    auto parsed = daily ? puzzle::parse_daily_level_data(rec, &err) : puzzle::parse_level_data(rec, &err);
    if (!parsed) return Fail(where + ": " + err);
    const puzzle::LevelRecord& r = *parsed;
    const int tubes = r.board.tube_count();
    if (tubes < kMinTubes || tubes > kMaxTubes)
      return Fail(where + ": " + std::to_string(tubes) + " tubes, outside " +
                  std::to_string(kMinTubes) + ".." + std::to_string(kMaxTubes));
    if (daily) {
      // Day 1 must have LevelType 1 and day 2 must not; the type has to follow the parity of the
      // day.
      const bool odd = r.id % 2 == 1;
      if (odd != (r.level_type == 1))
        return Fail(where + ": LevelType " + std::to_string(r.level_type) + ", expected " +
                    (odd ? "1 on odd days (capacity 4, mystery balls)" : "0 on even days (capacity 5)"));
      for (size_t l = 0; l < r.rows.size(); ++l)
        if (r.rows[l].size() != r.rows[0].size())
          return Fail(where + ": Rows[" + std::to_string(l) + "] has " +
                      std::to_string(r.rows[l].size()) + " entries, Rows[0] " +
                      std::to_string(r.rows[0].size()) + " (every tube but the last two is full)");
    } else {
      // Numbered levels have tubes of exactly 4, special levels 5 to 8.
      const int height = r.board.level_height();
      if (special ? (height < 5 || height > 8) : height != 4)
        return Fail(where + ": BottleHeight " + std::to_string(height) + ", expected " +
                    (special ? "5..8" : "4"));
      if (r.level_type != 0 && r.level_type != 1)
        return Fail(where + ": LevelType " + std::to_string(r.level_type) + ", expected 0 or 1");
      if (r.level_diff < 0 || r.level_diff > 4)
        return Fail(where + ": LevelDiff " + std::to_string(r.level_diff) + " outside 0..4");
      // Prove chooses the bounded search by a positive limit, so without this check a special
      // level could pass on being solvable at all.
      if (special && r.step_limit < 1)
        return Fail(where + ": special level without a StepLimit");
      if (!special && r.step_limit != -1)
        return Fail(where + ": StepLimit " + std::to_string(r.step_limit) +
                    " on a numbered level (expected -1)");
      // Special levels need at least one ball of colour 0.
      if (special && r.board.colour_counts()[0] == 0)
        return Fail(where + ": no step-counter ball (colour 0)");
    }
    // A won board would need no moves, so solving it would prove nothing about the level.
    if (r.board.is_won()) return Fail(where + ": already won at the start");
    // A tube holding a complete set of one colour before the first move looks broken.
    if (const int t = FinishedTubeAtStart(r.board); t >= 0)
      return Fail(where + ": starts with a finished tube " + std::to_string(t) + " (" +
                  std::to_string(r.board.level_height()) + " balls of colour " +
                  std::to_string(r.board.tube(t).balls[0].colour) + ")");
    Job job;
    job.row = int(i);
    // The job holds its own board, because the parsed record ends with this pass of the loop.
    job.board = r.board;
    job.step_limit = special ? r.step_limit : -1;
    job.min_steps = rec["MinSteps"].get<int>();
    job.min_exact = rec["MinStepsExact"].get<int>();
    job.label = where;
    jobs.push_back(std::move(job));
  }

  VerifyResult res;
  // The result is filled in by hand instead of through Fail, so the solver statistics gathered up
  // to the fault are kept.
  if (auto e = RunJobs(jobs, table, opt, res.stats); !e.empty()) {
    res.ok = false;
    res.fault = e;
    return res;
  }
  if (IsLevelTable(table)) {
    // The tutorial points at tube 0, then tube 1: that move must start a shortest solution.
    const puzzle::Board& b = jobs[0].board;
    auto full = puzzle::solve(b);
    // The move is made on a copy, since b is still needed as the starting position.
    puzzle::Board after = b;
    if (after.move({0, 1}) == 0)
      return Fail(jobs[0].label + ": the tutorial move 0>1 is not allowed");
    auto rest = puzzle::solve(after);
    // Both searches must finish, and the move must cost exactly one step: if the full solution has
    // 12 moves, 11 must remain after 0>1. With 12 remaining, the move would be a detour.
    if (full.status != puzzle::SolveStatus::Solved || rest.status != puzzle::SolveStatus::Solved ||
        rest.moves.size() + 1 != full.moves.size())
      return Fail(jobs[0].label + ": the tutorial move 0>1 does not start a shortest solution");
  }
  return res;
}

// Checks each item's id, price and art, then that the four defaults are there and free. Unlike the
// other catalogues there is no fixed id list, so gaps and any order are allowed.
VerifyResult VerifyCollection(const json& rows, const VerifyOptions& opt) {
  const std::string t = "Collection";
  std::vector<int> ids;
  if (auto e = CheckIds(t, rows, ids); !e.empty()) return Fail(e);
  // Indexed by kind 1 to 4; the empty first entry only fills place 0. The id range check below
  // must come before any use, as it keeps kind inside the array.
  static const char* kPrefix[] = {"", "GameTheme_", "GameTube_", "GameBall_", "GameBG_"};
  for (size_t i = 0; i < rows.size(); ++i) {
    const json& rec = rows[i];
    const std::string where = RowName(t, int(i), rec);
    if (auto e = CheckMembers(rec, {{"Id", 'i'}, {"UnlockLevel", 'i'}, {"UnlockCoin", 'i'}}, {"Id"});
        !e.empty())
      return Fail(where + ": " + e);
    // Id 3005 splits into kind 3 and serial 5; 2000 has serial 0 and is refused below although it
    // lies within the range.
    const int id = rec["Id"].get<int>(), kind = id / 1000, serial = id % 1000;
    if (id < 1001 || id > 4999 || serial == 0)
      return Fail(where + ": Id outside 1001..4999 (kind * 1000 + serial)");
    // A missing member reads as 0, which means unlocking by advert and from level 0.
    const int coin = rec.value("UnlockCoin", 0), level = rec.value("UnlockLevel", 0);
    if (coin < -1) return Fail(where + ": UnlockCoin " + std::to_string(coin) + " (item could never be had)");
    if (level < 0) return Fail(where + ": UnlockLevel " + std::to_string(level) + " is negative");
    if (!opt.sprites_dir.empty()) {
      namespace fs = std::filesystem;
      // Each item needs a shop icon and one picture used in play. For 3005 these are
      // ShowIcon/GameBall_5.png and gameballs_5/ball12.png; for sets of balls or tubes a single
      // picture stands for the whole set.
      const std::string icon = std::string("ShowIcon/") + kPrefix[kind] + std::to_string(serial) + ".png";
      std::string play;
      switch (kind) {
        case 1: play = "Theme/GameTheme_" + std::to_string(serial) + ".png"; break;
        case 2: play = "GameTube_" + std::to_string(serial) + "/tube4.png"; break;
        case 3: play = "gameballs_" + std::to_string(serial) + "/ball12.png"; break;
        default: play = "BG/GameBG_" + std::to_string(serial) + ".png"; break;
      }
      for (const auto& f : {icon, play})
        if (!fs::exists(fs::path(opt.sprites_dir) / f))
          return Fail(where + ": no art for it (sprites/" + f + " is missing)");
    }
  }
  for (int def : {1001, 2001, 3001, 4001}) {
    auto it = std::find(ids.begin(), ids.end(), def);
    if (it == ids.end()) return Fail(t + ".json: the default item " + std::to_string(def) + " is missing");
    // The position in ids is also the row number, because CheckIds adds one id per row.
    const json& rec = rows[it - ids.begin()];
    if (rec.value("UnlockLevel", 0) != 0 || rec.value("UnlockCoin", 0) != -1)
      return Fail(t + ".json: the default item " + std::to_string(def) + " must be free from level 0");
  }
  return {};
}

VerifyResult VerifyShop(const json& rows) {
  const std::string t = "Shop";
  std::vector<int> ids;
  if (auto e = CheckIds(t, rows, ids); !e.empty()) return Fail(e);
  if (auto e = CheckIdSequence(t, ids, {1, 2, 3, 4, 5, 6, 7}, "shop slots 1..7"); !e.empty()) return Fail(e);
  // Slot 4 is left out on purpose: its product id is not fixed, and it is only checked against the
  // others below.
  static const std::map<int, std::string> kProducts = {{1, "special_pack"}, {2, "mega_pack"},
                                                       {3, "super_pack"},   {5, "1000coins"},
                                                       {6, "3500coins"},    {7, "8000coins"}};
  for (size_t i = 0; i < rows.size(); ++i) {
    const json& rec = rows[i];
    const std::string where = RowName(t, int(i), rec);
    if (auto e = CheckMembers(rec, {{"Id", 'i'}, {"ProductId", 's'}, {"Prop", 's'}, {"PropCount", 's'},
                                    {"CoinCount", 'i'}},
                              {"Id", "ProductId"});
        !e.empty())
      return Fail(where + ": " + e);
    const int id = ids[i];
    const std::string product = rec["ProductId"].get<std::string>();
    // A missing CoinCount reads as 0, which is a fault for a pack but fine for the no-ads slot.
    const int coins = rec.value("CoinCount", 0);
    if (id == 4) {
      if (product.empty()) return Fail(where + ": the no-ads product has no ProductId");
      // Sharing an id with a pack would make a purchase ambiguous: "mega_pack" in slot 4 is
      // refused as belonging to slot 2.
      for (const auto& [k, p] : kProducts)
        if (p == product) return Fail(where + ": the no-ads product id '" + product + "' belongs to slot " + std::to_string(k));
    } else {
      // The lookup always finds an entry: the id sequence allows 1 to 7 only, and 4 took the other
      // branch.
      if (product != kProducts.at(id))
        return Fail(where + ": ProductId '" + product + "', the purchase delivery expects '" + kProducts.at(id) + "'");
      if (coins <= 0) return Fail(where + ": CoinCount " + std::to_string(coins) + " (a pack grants coins)");
    }
  }
  return {};
}

VerifyResult VerifySpin(const json& rows) {
  const std::string t = "Spin";
  std::vector<int> ids;
  if (auto e = CheckIds(t, rows, ids); !e.empty()) return Fail(e);
  if (auto e = CheckIdSequence(t, ids, {1, 2, 3, 4, 5, 6, 7, 8}, "eight slots in order"); !e.empty()) return Fail(e);
  // Sums the weights over all slots for the final check; the built table comes to 100, but any
  // positive total passes.
  long total = 0;
  for (size_t i = 0; i < rows.size(); ++i) {
    const json& rec = rows[i];
    const std::string where = RowName(t, int(i), rec);
    if (auto e = CheckMembers(rec, {{"Id", 'i'}, {"Reward", 's'}, {"Weight", 'i'}}, {"Id", "Reward", "Weight"});
        !e.empty())
      return Fail(where + ": " + e);
    // Slots 1 to 7 must hold a single pair; only the bonus slot 8 may hold a list.
    if (auto e = CheckRewardList(rec["Reward"].get<std::string>(), ids[i] != 8); !e.empty())
      return Fail(where + ": " + e);
    const int w = rec["Weight"].get<int>();
    // A weight of 0 is allowed for a single slot, as long as the total stays positive.
    if (w < 0) return Fail(where + ": Weight " + std::to_string(w) + " is negative");
    total += w;
  }
  if (total <= 0) return Fail(t + ".json: every Weight is 0 (no slot can be drawn)");
  return {};
}

VerifyResult VerifyChallengeReward(const json& rows) {
  const std::string t = "ChallengeReward";
  std::vector<int> ids;
  if (auto e = CheckIds(t, rows, ids); !e.empty()) return Fail(e);
  if (auto e = CheckIdSequence(t, ids, {1, 2, 3, 4}, "four boxes in order"); !e.empty()) return Fail(e);
  // Starting from 0 means the first box needs at least one day.
  int last = 0;
  for (size_t i = 0; i < rows.size(); ++i) {
    const json& rec = rows[i];
    const std::string where = RowName(t, int(i), rec);
    if (auto e = CheckMembers(rec, {{"Id", 'i'}, {"Num", 'i'}, {"Rewards", 's'}}, {"Id", "Num", "Rewards"});
        !e.empty())
      return Fail(where + ": " + e);
    const int num = rec["Num"].get<int>();
    // Day counts must rise strictly, as in 3, 8, 15, 25; two boxes with equal counts are refused.
    if (num <= last) return Fail(where + ": Num " + std::to_string(num) + " does not grow from the box before");
    // The shortest month has 28 days, and a box asking for more could not be opened in it.
    if (num > 28) return Fail(where + ": Num " + std::to_string(num) + " cannot be reached in February");
    last = num;
    if (auto e = CheckRewardList(rec["Rewards"].get<std::string>(), false); !e.empty())
      return Fail(where + ": " + e);
  }
  return {};
}

}  // namespace

// Parses the text, refuses anything but a filled array, and passes the rows to the check for that
// table name. Only SpecialLevel uses level_count; a caller checking that table alone must supply
// it.
VerifyResult VerifyTable(const std::string& name, const std::string& text, int level_count,
                         const VerifyOptions& options) {
  // The last argument turns exceptions off: bad text yields a discarded value, tested on the next
  // line.
  json rows = json::parse(text, nullptr, false);
  if (rows.is_discarded()) return Fail(name + ".json: not valid JSON");
  if (!rows.is_array()) return Fail(name + ".json: not a JSON array of records");
  // Later checks use row 0 without asking, so an empty array has to stop here.
  if (rows.empty()) return Fail(name + ".json: holds no records");
  if (IsLevelTable(name) || name == "SpecialLevel" || name == "Daily")
    return VerifyLevels(name, rows, level_count, options);
  if (name == "Collection") return VerifyCollection(rows, options);
  if (name == "Shop") return VerifyShop(rows);
  if (name == "Spin") return VerifySpin(rows);
  if (name == "ChallengeReward") return VerifyChallengeReward(rows);
  return Fail(name + ".json: not a table of the game");
}

// Reads and checks the tables in TableNames order, adding up their statistics, and stops at the
// first fault. The order matters: a numbered table has to come before SpecialLevel, whose ids are
// derived from the level count learned there.
VerifyResult VerifyAll(const std::string& dir, const VerifyOptions& options) {
  namespace fs = std::filesystem;
  VerifyResult all;
  int level_count = 0;
  for (const auto& name : TableNames()) {
    const fs::path p = fs::path(dir) / (name + ".json");
    std::ifstream in(p, std::ios::binary);
    if (!in) return Fail(name + ".json: cannot read " + p.string());
    std::stringstream ss;
    ss << in.rdbuf();
    const std::string text = ss.str();
    VerifyResult r = VerifyTable(name, text, level_count, options);
    // Added before the result is tested, so a failing table's solver work is in the totals too.
    all.stats.records += r.stats.records;
    all.stats.exact += r.stats.exact;
    all.stats.fast += r.stats.fast;
    all.stats.solver_seconds += r.stats.solver_seconds;
    if (r.stats.slowest_seconds > all.stats.slowest_seconds) {
      all.stats.slowest_seconds = r.stats.slowest_seconds;
      all.stats.slowest = r.stats.slowest;
    }
    if (!r.ok) {
      // The caller gets the totals of all tables so far along with the fault, not just those of
      // the failing table.
      r.stats = all.stats;
      return r;
    }
    if (IsLevelTable(name)) {
      // Parsing again cannot throw here, since VerifyTable has already accepted this text.
      const int count = static_cast<int>(json::parse(text).size());
      // The first numbered table sets the count, and the ones after it must match it: 1000 levels
      // in the first and 1001 in the next is a fault.
      if (level_count == 0) level_count = count;
      else if (count != level_count)
        return Fail(name + ".json: holds " + std::to_string(count) + " levels, Level.json " +
                    std::to_string(level_count) + " (the three tables share their ids)");
    }
  }
  return all;
}

}  // namespace prismora::content

// prismora-content: makes and checks the packaged content tables.
//
//   prismora-content build DIR [--threads N] [--summary]
//       writes every table (Level, Level_A, Level_B, SpecialLevel, Daily, Collection, Shop,
//       Spin, ChallengeReward) as DIR/NAME.json; the same bytes on every run. A progress bar
//       goes to stderr; --summary prints the difficulty curve per block of levels to stdout.
//   prismora-content verify DIR [--threads N] [--skip-min-steps]
//       checks every table; exit 0 when all pass, 1 naming the first fault, 2 on bad arguments.
//       Collection ids are checked against DIR/../sprites when that folder exists.

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <mutex>
#include <string>

#include <nlohmann/json.hpp>

#include "tools/content/content.h"

using namespace prismora::content;
namespace fs = std::filesystem;

namespace {

// Prints the reason, if there is one, and the two command forms, and hands back exit code 2 so
// that main can return the call directly. An empty reason, used for a bare invocation, leaves just
// the usage text.
int Usage(const std::string& why) {
  if (!why.empty()) std::cerr << "prismora-content: " << why << '\n';
  std::cerr << "usage: prismora-content build DIR [--threads N] [--summary]\n"
               "       prismora-content verify DIR [--threads N] [--skip-min-steps]\n";
  return 2;
}

// "[#########...........]  45%  Level 450/1000" on one stderr line, redrawn in place.
class ProgressBar {
 public:
  void operator()(const std::string& what, int done, int total) {
    // Verify reports progress from its worker threads, so the lock keeps the remembered table and
    // percentage in step with the line printed for them.
    std::lock_guard<std::mutex> lock(mu_);
    // A total of 0 counts as finished, which also avoids dividing by zero.
    const int pct = total ? done * 100 / total : 100;
    // Redraws only when the table or the whole percentage changes: with 1000 levels about ten
    // calls share one percent. The last call passes even when 100 was already shown, because it
    // has to print the closing newline.
    if (what == last_ && pct == last_pct_ && done != total) return;
    last_ = what;
    last_pct_ = pct;
    constexpr int kWidth = 30;
    // At 45 percent this makes 30 * 45 / 100 = 13 hashes, and the resize below fills up to 30 with
    // 17 dots.
    std::string bar(kWidth * pct / 100, '#');
    bar.resize(kWidth, '.');
    std::fprintf(stderr, "\r[%s] %3d%%  %-16s %d/%d", bar.c_str(), pct, what.c_str(), done, total);
    if (done == total) std::fprintf(stderr, "\n");
    std::fflush(stderr);
  }

 private:
  std::mutex mu_;
  std::string last_;
  int last_pct_ = -1;
};

// Averages the grades per block of rows. It relies on grades[i] belonging to row i of the text; a
// table without grades, such as a catalogue, prints nothing.
void PrintSummary(const BuiltTable& t) {
  if (t.grades.empty()) return;
  auto rows = nlohmann::json::parse(t.text);
  std::printf("%s: %zu records (%d candidate draws redrawn: a tube started finished)\n",
              t.name.c_str(), rows.size(), t.redrawn);
  std::printf("  %-11s %7s %7s %7s %9s %7s %6s %5s\n", "ids", "colours", "tubes", "moves",
              "expanded", "score", "hidden", "diff");
  // Numbered tables: blocks of 10 for the first 50 levels (the gentle start), then of 100.
  const bool numbered = t.name.rfind("Level", 0) == 0;
  // Daily's 366 rows split into six even blocks of 61.
  const size_t block = t.name == "Daily" ? 61 : t.name == "SpecialLevel" ? 40 : 100;
  for (size_t from = 0; from < rows.size();) {
    // Numbered tables advance by 10 up to row 50, then by 50 once, so that later blocks start on a
    // round hundred: 41-50, 51-100, 101-200.
    const size_t step = numbered && from < 50 ? 10 : (numbered && from == 50 ? 50 : block);
    const size_t to = std::min(rows.size(), from + step);
    double colours = 0, tubes = 0, moves = 0, expanded = 0, score = 0;
    int hidden = 0, marked = 0;
    for (size_t i = from; i < to; ++i) {
      const auto& r = rows[i];
      // Just the number of keys is used: it is the count of distinct colours in the record.
      std::map<int, int> c;
      for (const auto& layer : r["Rows"])
        for (const auto& v : layer) c[v.get<int>()]++;
      colours += c.size();
      // A record without BottleCount has one entry per filled tube in its first layer, and the two
      // empty tubes are added: 9 entries mean 11 tubes.
      tubes += r.contains("BottleCount") ? r["BottleCount"].get<int>() : int(r["Rows"][0].size()) + 2;
      moves += t.grades[i].moves;
      expanded += double(t.grades[i].expanded);
      score += t.grades[i].score;
      hidden += r.value("LevelType", 0) == 1;
      marked += r.value("LevelDiff", 0) >= 3;
    }
    const double n = double(to - from);
    std::printf("  %4d-%-6d %7.1f %7.1f %7.1f %9.0f %7.1f %6d %5d\n",
                rows[from]["Id"].get<int>(), rows[to - 1]["Id"].get<int>(), colours / n, tubes / n,
                moves / n, expanded / n, score / n, hidden, marked);
    from = to;
  }
}

}  // namespace

int main(int argc, char** argv) {
  // This has to come before argv[1] and argv[2] are read.
  if (argc < 3) return Usage(argc < 2 ? "" : "no DIR given");
  const std::string cmd = argv[1], dir = argv[2];
  int threads = 0;
  bool summary = false, skipMinSteps = false;
  for (int i = 3; i < argc; ++i) {
    const std::string a = argv[i];
    // A trailing --threads with no value fails this test and ends up as an unknown option. Zero or
    // a negative number is accepted and later means the hardware thread count.
    if (a == "--threads" && i + 1 < argc) {
      try {
        threads = std::stoi(argv[++i]);
      } catch (...) {
        return Usage("--threads needs a number");
      }
    } else if (a == "--summary") {
      summary = true;
    } else if (a == "--skip-min-steps" && cmd == "verify") {
      skipMinSteps = true;
    } else {
      return Usage("unknown option " + a);
    }
  }
  ProgressBar bar;
  const auto start = std::chrono::steady_clock::now();
  auto elapsed = [&] {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  };

  if (cmd == "build") {
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec) {
      std::cerr << "prismora-content: cannot create " << dir << ": " << ec.message() << '\n';
      return 1;
    }
    BuildOptions opt;
    opt.threads = threads;
    opt.progress = [&](const std::string& w, int d, int t) { bar(w, d, t); };
    // Every table is held in memory before the first file is opened, so an exception while
    // building leaves the existing files untouched.
    auto tables = BuildAll(opt);
    for (const auto& t : tables) {
      const fs::path p = fs::path(dir) / (t.name + ".json");
      // Binary mode stops newline translation, which would make the bytes differ between
      // platforms.
      std::ofstream out(p, std::ios::binary | std::ios::trunc);
      out << t.text;
      if (!out) {
        std::cerr << "prismora-content: cannot write " << p << '\n';
        return 1;
      }
      if (summary) PrintSummary(t);
    }
    std::fprintf(stderr, "prismora-content: wrote %zu tables to %s in %.1f s\n", tables.size(),
                 dir.c_str(), elapsed());
    return 0;
  }
  if (cmd == "verify") {
    VerifyOptions opt;
    opt.threads = threads;
    opt.check_min_steps = !skipMinSteps;
    const fs::path sprites = fs::path(dir) / ".." / "sprites";
    // When the folder does not exist the option stays empty, and the collection check skips the
    // art.
    if (fs::is_directory(sprites)) opt.sprites_dir = sprites.string();
    opt.progress = [&](const std::string& w, int d, int t) { bar(w, d, t); };
    VerifyResult r = VerifyAll(dir, opt);
    if (!r.ok) {
      // The leading newline moves off a progress line that may have stopped halfway.
      std::cerr << "\nprismora-content: FAULT: " << r.fault << '\n';
      return 1;
    }
    std::printf("prismora-content: all %zu tables pass: %d level records solvable (%d by exact "
                "search, %d by a replayed fast solution), solver %.1f s, slowest %.3f s (%s), "
                "%.1f s in all\n",
                TableNames().size(), r.stats.records, r.stats.exact, r.stats.fast,
                r.stats.solver_seconds, r.stats.slowest_seconds, r.stats.slowest.c_str(), elapsed());
    return 0;
  }
  return Usage("unknown command " + cmd);
}

// Hint search timing: answer times over positions sampled from every shipped table after random
// moves, and what the search costs the main thread while it runs on its worker.
//
//   build/bench_hint [--positions=N] [--seed=S] [--exact-states=N]   (0: the exact search only)
//
// Part 1 solves each position as the level screen's worker does (exact, 1 s and 256 MiB budget,
// the greedy search past 50,000 exact states) and prints the median, p99 and worst answer time,
// wall and CPU, and the verdicts. Part 2 runs 60 Hz frames
// for the first 600 of them: one position is posted every 6 frames (a player making ten moves a
// second, each move cancelling the search before it) and the answer is taken between frames;
// it prints the longest time a frame spent in the search's calls and the longest frame.

#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/puzzle/hint_search.h"
#include "core/puzzle/level_record.h"

using namespace prismora::puzzle;
using Clock = std::chrono::steady_clock;

namespace {

struct Position {
  std::string table;
  int id = 0;
  Board board;
  int moves_left = -1;
};

std::vector<LevelRecord> load_table(const std::string& name, RecordKind kind) {
  std::ifstream in(std::string(PRISMORA_SOURCE_DIR) + "/assets/tables/" + name + ".json");
  std::stringstream ss;
  ss << in.rdbuf();
  const auto j = nlohmann::json::parse(ss.str(), nullptr, false);
  std::vector<LevelRecord> out;
  if (!j.is_array()) return out;
  for (const auto& r : j) {
    auto rec = kind == RecordKind::Level ? parse_level_data(r, nullptr)
                                         : parse_daily_level_data(r, nullptr);
    if (rec) out.push_back(std::move(*rec));
  }
  return out;
}

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// CPU time of this thread (ms): what one answer costs, whatever else runs on the machine.
double cpu_ms() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

double percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const size_t i = std::min(v.size() - 1, size_t(p * double(v.size() - 1) + 0.5));
  return v[i];
}

}  // namespace

int main(int argc, char** argv) {
  int count = 2000;
  unsigned seed = 1;
  HintBudget budget;
  for (int i = 1; i < argc; ++i) {
    if (!std::strncmp(argv[i], "--positions=", 12)) count = std::atoi(argv[i] + 12);
    else if (!std::strncmp(argv[i], "--seed=", 7)) seed = unsigned(std::atoi(argv[i] + 7));
    else if (!std::strncmp(argv[i], "--exact-states=", 15)) budget.exact_states = size_t(std::atoll(argv[i] + 15));
    else {
      std::fprintf(stderr, "usage: bench_hint [--positions=N] [--seed=S] [--exact-states=N]\n");
      return 2;
    }
  }
  struct Table {
    const char* name;
    RecordKind kind;
    std::vector<LevelRecord> records;
  };
  std::vector<Table> tables = {{"Level", RecordKind::Level, {}},
                               {"Level_A", RecordKind::Level, {}},
                               {"Level_B", RecordKind::Level, {}},
                               {"SpecialLevel", RecordKind::Level, {}},
                               {"Daily", RecordKind::Daily, {}}};
  for (auto& t : tables) {
    t.records = load_table(t.name, t.kind);
    if (t.records.empty()) {
      std::fprintf(stderr, "bench_hint: table %s did not load\n", t.name);
      return 1;
    }
  }

  // Positions: a random record of each table in turn, 0-20 random moves from its start.
  std::mt19937 rng(seed);
  std::vector<Position> positions;
  while (int(positions.size()) < count) {
    const Table& t = tables[positions.size() % tables.size()];
    const LevelRecord& r = t.records[std::uniform_int_distribution<size_t>(0, t.records.size() - 1)(rng)];
    Board b = r.board;
    const int n = std::uniform_int_distribution<int>(0, 20)(rng);
    int played = 0;
    for (; played < n; ++played) {
      const auto moves = b.legal_moves();
      if (moves.empty()) break;
      b.move(moves[std::uniform_int_distribution<size_t>(0, moves.size() - 1)(rng)]);
      if (b.is_won()) break;
    }
    if (b.is_won()) continue;
    positions.push_back({t.name, r.id, b, r.step_limit >= 0 ? std::max(0, r.step_limit - played) : -1});
  }

  // Part 1: answer times.
  std::vector<double> times, cpu_times;
  int solvable = 0, dead = 0, unknown = 0, not_shortest = 0;
  double worst = 0, worst_cpu = 0;
  std::string worst_at, worst_cpu_at;
  for (const Position& p : positions) {
    const auto t0 = Clock::now();
    const double c0 = cpu_ms();
    const HintAnswer a = solve_hint(p.board, p.moves_left, budget);
    const double c = cpu_ms() - c0;
    const double t = ms(Clock::now() - t0);
    times.push_back(t);
    cpu_times.push_back(c);
    if (t > worst) {
      worst = t;
      worst_at = p.table + " id " + std::to_string(p.id);
    }
    if (c > worst_cpu) {
      worst_cpu = c;
      worst_cpu_at = p.table + " id " + std::to_string(p.id);
    }
    (a.verdict == HintVerdict::Solvable ? solvable : a.verdict == HintVerdict::DeadEnd ? dead : unknown)++;
    not_shortest += a.verdict == HintVerdict::Solvable && !a.shortest;
  }
  std::printf("positions: %zu (seed %u)\n", positions.size(), seed);
  std::printf("answer time: median %.2f ms, p99 %.2f ms, worst %.1f ms (%s)\n",
              percentile(times, 0.5), percentile(times, 0.99), worst, worst_at.c_str());
  std::printf("answer CPU time: median %.2f ms, p99 %.2f ms, worst %.1f ms (%s)\n", percentile(cpu_times, 0.5),
              percentile(cpu_times, 0.99), worst_cpu, worst_cpu_at.c_str());
  std::printf("verdicts: %d solvable (%d from the greedy search), %d dead ends, %d unknown (budget %.1f s, %zu exact states)\n",
              solvable, not_shortest, dead, unknown, budget.seconds, budget.exact_states);

  // Part 2: the main thread while the worker searches.
  HintSearch hs(budget);
  const auto frame = std::chrono::microseconds(16667);
  double longest_call = 0, longest_call_cpu = 0, longest_frame = 0;
  int answers = 0;
  auto next = Clock::now();
  const size_t frames = std::min<size_t>(positions.size(), 600) * 6;
  for (size_t f = 0; f < frames; ++f) {
    const auto start = Clock::now();
    const double start_cpu = cpu_ms();
    if (f % 6 == 0) {
      const Position& p = positions[f / 6];
      hs.Post(p.board, p.moves_left);
    }
    if (hs.Take()) ++answers;
    const auto end = Clock::now();
    longest_call_cpu = std::max(longest_call_cpu, cpu_ms() - start_cpu);
    longest_call = std::max(longest_call, ms(end - start));
    next += frame;
    std::this_thread::sleep_until(next);
    longest_frame = std::max(longest_frame, ms(Clock::now() - start));
  }
  std::printf("main thread: %zu frames, longest time in the search's calls %.3f ms (CPU %.3f ms), longest "
              "frame %.2f ms (16.67 ms asked), %d answers taken\n",
              frames, longest_call, longest_call_cpu, longest_frame, answers);
  return 0;
}

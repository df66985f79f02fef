// Solver benchmarks: exact (fewest moves) and fast mode on random deals of fixed seeds, and on
// the shipped level tables when they are present.
//
//   build/bench_solver                       all benchmarks
//   build/bench_solver --benchmark_filter=Exact/12c_cap4
//   build/bench_solver --deals=200               larger sets (the first 20 deals are the default set)
//
// Each iteration solves every deal of a set once. Counters: mean_ms and max_ms per deal,
// states_per_s (states expanded per second), peak_MiB (the search's own tables, largest deal),
// VmHWM_MiB (the process's peak resident memory so far), moves (mean solution length).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include "core/puzzle/level_record.h"
#include "core/puzzle/solver.h"

using namespace prismora::puzzle;

namespace {

int deals_per_set = 20;  // --deals=N

// A shuffled deal: `colours` full tubes of capacity `height` and `spare` empty tubes.
Board deal(int colours, int height, int spare, std::mt19937& rng) {
  std::vector<int> pool;
  for (int c = 0; c < colours; ++c)
    for (int i = 0; i < height; ++i) pool.push_back(c);
  std::shuffle(pool.begin(), pool.end(), rng);
  std::vector<std::vector<int>> tubes(colours + spare);
  for (int t = 0; t < colours; ++t)
    tubes[t].assign(pool.begin() + t * height, pool.begin() + (t + 1) * height);
  return *Board::make(height, CoverKind::None, tubes, std::vector<int>(colours + spare, height),
                      nullptr);
}

std::vector<Board> deal_set(int colours, int height, int spare) {
  std::mt19937 rng(1000003u * colours + 1009u * height + spare);  // fixed per set
  std::vector<Board> out;
  for (int i = 0; i < deals_per_set; ++i) out.push_back(deal(colours, height, spare, rng));
  return out;
}

double vm_hwm_mib() {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
  return 0;
}

void run_set(benchmark::State& state, const std::vector<Board>& boards, SolveMode mode) {
  double max_s = 0, total_s = 0, expanded = 0, peak = 0, moves = 0;
  std::size_t solved = 0, runs = 0;
  for (auto _ : state) {
    for (const Board& b : boards) {
      SolveOptions o;
      o.mode = mode;
      const auto t0 = std::chrono::steady_clock::now();
      SolveResult r = solve(b, o);
      const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
      benchmark::DoNotOptimize(r.moves.data());
      max_s = std::max(max_s, s);
      total_s += s;
      expanded += double(r.stats.expanded);
      peak = std::max(peak, double(r.stats.peak_bytes));
      moves += double(r.moves.size());
      solved += r.status == SolveStatus::Solved;
      ++runs;
    }
  }
  state.counters["mean_ms"] = 1000.0 * total_s / double(runs);
  state.counters["max_ms"] = 1000.0 * max_s;
  state.counters["states_per_s"] = total_s > 0 ? expanded / total_s : 0;
  state.counters["peak_MiB"] = peak / (1024.0 * 1024.0);
  state.counters["VmHWM_MiB"] = vm_hwm_mib();
  state.counters["moves"] = moves / double(runs);
  state.counters["solved_pct"] = 100.0 * double(solved) / double(runs);
}

void register_deals() {
  struct Set {
    int colours, height, spare;
  } sets[] = {
      {12, 4, 2},                                   // 14 tubes, capacity 4
      {7, 8, 2}, {9, 8, 2}, {12, 8, 2},             // capacity 8, 2 spare tubes
      {9, 6, 3}, {12, 6, 3}, {12, 7, 3}, {12, 8, 3},  // capacity 6..8, 3 spare tubes
  };
  for (const Set& s : sets) {
    const std::string name = std::to_string(s.colours) + "c_cap" + std::to_string(s.height) +
                             "_spare" + std::to_string(s.spare);
    auto boards = std::make_shared<std::vector<Board>>(deal_set(s.colours, s.height, s.spare));
    benchmark::RegisterBenchmark(("Exact/" + name).c_str(), [boards](benchmark::State& st) {
      run_set(st, *boards, SolveMode::Exact);
    })->Unit(benchmark::kMillisecond)->Iterations(1);
    benchmark::RegisterBenchmark(("Fast/" + name).c_str(), [boards](benchmark::State& st) {
      run_set(st, *boards, SolveMode::Fast);
    })->Unit(benchmark::kMillisecond)->Iterations(3);
  }
}

// Every record of the shipped level tables (skipped when the tables are not there yet).
void register_tables() {
  namespace fs = std::filesystem;
  const fs::path dir = fs::path(PRISMORA_SOURCE_DIR) / "assets" / "tables";
  struct Table {
    const char* file;
    RecordKind kind;
  } tables[] = {{"Level.json", RecordKind::Level},
                {"SpecialLevel.json", RecordKind::Level},
                {"Daily.json", RecordKind::Daily}};
  for (const Table& t : tables) {
    std::ifstream in(dir / t.file);
    if (!in) continue;
    std::stringstream ss;
    ss << in.rdbuf();
    auto doc = nlohmann::json::parse(ss.str(), nullptr, false);
    if (!doc.is_array()) continue;
    auto boards = std::make_shared<std::vector<Board>>();
    for (const auto& rec : doc) {
      std::string error;
      auto r = t.kind == RecordKind::Level ? parse_level_data(rec, &error)
                                           : parse_daily_level_data(rec, &error);
      if (r) boards->push_back(r->board);
    }
    if (boards->empty()) continue;
    const std::string name = std::string("Table/") + t.file;
    benchmark::RegisterBenchmark((name + "/Exact").c_str(), [boards](benchmark::State& st) {
      run_set(st, *boards, SolveMode::Exact);
    })->Unit(benchmark::kMillisecond)->Iterations(1);
    benchmark::RegisterBenchmark((name + "/Fast").c_str(), [boards](benchmark::State& st) {
      run_set(st, *boards, SolveMode::Fast);
    })->Unit(benchmark::kMillisecond)->Iterations(1);
  }
}

}  // namespace

int main(int argc, char** argv) {
  // Our own flag, taken out before Google Benchmark sees the arguments.
  int kept = 1;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a.rfind("--deals=", 0) == 0) {
      const int n = std::atoi(a.c_str() + 8);
      if (n <= 0) {
        std::fprintf(stderr, "bench_solver: --deals needs a positive number, got '%s'\n", a.c_str());
        return 1;
      }
      deals_per_set = n;
    } else {
      argv[kept++] = argv[i];
    }
  }
  argc = kept;
  register_deals();
  register_tables();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

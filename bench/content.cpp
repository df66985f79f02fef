// Content benchmarks: the level generator's two operations, and `prismora-content verify` on
// each shipped table (one thread), with the solver's share, the slowest record and the
// process's peak memory. Solver figures per mode over the same tables are in bench_solver.
#include <benchmark/benchmark.h>

#include <fstream>
#include <sstream>
#include <string>

#include "engine/log.h"
#include "profile/level_generator.h"
#include "tools/content/content.h"

namespace {

using prismora::GlintLevelGenerator;
namespace content = prismora::content;

// A file that cannot be opened gives an empty string, which BM_VerifyTable reports as a missing
// table.
std::string ReadTable(const std::string& name) {
  std::ifstream in(std::string(PRISMORA_SOURCE_DIR) + "/assets/tables/" + name + ".json",
                   std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Reads the kernel's high-water mark of resident memory, given in kB: "VmHWM:" is six characters,
// stod skips the blanks after it and stops at the unit, so 204800 kB returns 200. The mark covers
// the whole process and does not fall between benchmarks, so a table's figure includes earlier
// peaks. Without that line the result is 0.
double PeakRssMiB() {
  std::ifstream in("/proc/self/status");
  for (std::string line; std::getline(in, line);)
    if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
  return 0;
}

void BM_GenerateGlintLevel(benchmark::State& state) {
  eng::SetLogEnabled(false);
  auto& gen = GlintLevelGenerator::Instance();
  // Seeded once, outside the timed loop: runs are repeatable, while successive iterations go on
  // through the random sequence.
  gen.SetSeed(1);
  const int bottles = static_cast<int>(state.range(0));
  for (auto _ : state) {
    auto layers = gen.GenerateGlintLevel(bottles, 1, 1, 2, 2, true, 1, 0, 0);
    benchmark::DoNotOptimize(layers);
  }
  eng::SetLogEnabled(true);
}
BENCHMARK(BM_GenerateGlintLevel)->Arg(6)->Arg(14);

void BM_GenerateGlintHighLevel(benchmark::State& state) {
  eng::SetLogEnabled(false);
  auto& gen = GlintLevelGenerator::Instance();
  gen.SetSeed(2);
  for (auto _ : state) {
    // The benchmark argument goes in as the eighth parameter here; the first stays at 14.
    auto layers = gen.GenerateGlintHighLevel(14, 1, 1, 0, 2, false, 0, static_cast<int>(state.range(0)), 0);
    benchmark::DoNotOptimize(layers);
  }
  eng::SetLogEnabled(true);
}
BENCHMARK(BM_GenerateGlintHighLevel)->Arg(5)->Arg(8);

// One table through the same checks as `prismora-content verify`, on one thread.
void BM_VerifyTable(benchmark::State& state, const std::string& name) {
  // Read before the loop, so file access is not part of the measured time.
  const std::string text = ReadTable(name);
  if (text.empty()) {
    state.SkipWithError(("assets/tables/" + name + ".json is missing").c_str());
    return;
  }
  content::VerifyOptions opt;
  opt.threads = 1;
  content::VerifyResult r;
  for (auto _ : state) {
    r = content::VerifyTable(name, text, content::kLevelCount, opt);
    if (!r.ok) {
      state.SkipWithError(r.fault.c_str());
      return;
    }
  }
  // At least 1, so a table with no records does not divide by zero. With 500 records and 2.5
  // solver seconds the counter below shows 5 ms.
  const double n = std::max(1, r.stats.records);
  state.counters["records"] = r.stats.records;
  state.counters["solver_ms_per_record"] = r.stats.solver_seconds * 1000.0 / n;
  state.counters["slowest_ms"] = r.stats.slowest_seconds * 1000.0;
  state.counters["fast_proofs"] = r.stats.fast;
  state.counters["peak_rss_MiB"] = PeakRssMiB();
  state.SetLabel(r.stats.slowest);
}

// Initialising this constant registers one benchmark per table before main runs, because the names
// come from a list at run time. Each lambda copies its name, as it runs long after the loop
// variable is gone.
const int kRegistered = [] {
  for (const auto& name : content::TableNames())
    benchmark::RegisterBenchmark(("BM_VerifyTable/" + name).c_str(),
                                 [name](benchmark::State& s) { BM_VerifyTable(s, name); })
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1);
  return 0;
}();

}  // namespace

BENCHMARK_MAIN();

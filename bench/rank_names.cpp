// Fitting ranking names to a row: a name as a row shows it (24 characters) and one of 2,900
// characters as a server may send it; the long one is cut before it is measured, so both cost
// about the same. Run: build/bench_rank_names (see docs/PERFORMANCE.md, "Ranking names").
#include <benchmark/benchmark.h>

#include <string>

#include "engine/widgets.h"
#include "online/level_rank_panel.h"

namespace {

void Fit(benchmark::State& state, const std::string& name) {
  eng::Text label("UserNameText");
  label.size = {420, 60};
  label.font_size = 40;
  for (auto _ : state) benchmark::DoNotOptimize(prismora::EllipsizeToWidth(name, label));
}

void BM_ShortName(benchmark::State& state) { Fit(state, std::string(24, 'W')); }
void BM_Name2900Characters(benchmark::State& state) { Fit(state, std::string(2900, 'W')); }

BENCHMARK(BM_ShortName)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Name2900Characters)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

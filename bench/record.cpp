// Player record benchmarks: loading (parse, read and fit, as start-up does) and saving records
// of about 1 MB and more - many Steps keys, many members a later version wrote, and 200,000 keys.
// Loading must stay well under a second for a 1 MB record (it grew with the square of its size).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "engine/log.h"
#include "engine/storage.h"
#include "profile/game_model.h"
#include "profile/player_data.h"

namespace {

using prismora::PlayerData;

// {"Id":"bench","CurrentLevel":2,"Steps":{"1":17,...},"u1":1,...}
std::string BigRecord(int steps, int unknown) {
  std::string text = R"({"Id":"bench","GuideId":1,"CurrentLevel":2,"Steps":{)";
  for (int i = 1; i <= steps; ++i) text += (i > 1 ? "," : "") + ("\"" + std::to_string(i) + "\":" + std::to_string(i % 97));
  text += "}";
  for (int i = 1; i <= unknown; ++i) text += ",\"later" + std::to_string(i) + "\":" + std::to_string(i % 7);
  return text + "}";
}

void Load(benchmark::State& state, int steps, int unknown) {
  eng::SetLogEnabled(false);
  const std::string text = BigRecord(steps, unknown);
  for (auto _ : state) {
    PlayerData p;
    std::string error;
    std::vector<std::string> memberErrors;
    if (!PlayerData::FromJsonText(text, &p, &error, &memberErrors)) state.SkipWithError(error.c_str());
    PlayerData::Limits limits;  // no tables: every Steps key is kept
    benchmark::DoNotOptimize(p.FitRanges(limits));
  }
  state.counters["MB"] = static_cast<double>(text.size()) / 1e6;
}

void BM_LoadRecordSteps80k(benchmark::State& state) { Load(state, 80000, 0); }
void BM_LoadRecordUnknown80k(benchmark::State& state) { Load(state, 0, 80000); }
void BM_LoadRecordKeys200k(benchmark::State& state) { Load(state, 100000, 100000); }

// The save point: the record's stored text.
void BM_SaveTextSteps80k(benchmark::State& state) {
  eng::SetLogEnabled(false);
  PlayerData p;
  std::string error;
  PlayerData::FromJsonText(BigRecord(80000, 0), &p, &error);
  for (auto _ : state) benchmark::DoNotOptimize(p.ToJsonText());
}

// The whole start-up path: the store, LoadData (read, fit, save back).
void BM_GameModelLoadData1MB(benchmark::State& state) {
  eng::SetLogEnabled(false);
  const std::string dir = std::filesystem::temp_directory_path() / "prismora-bench-record";
  std::filesystem::remove_all(dir);
  eng::KeyValueStore store;
  if (!store.Open(dir + "/prismora.db")) {
    state.SkipWithError("no store");
    return;
  }
  const std::string text = BigRecord(40000, 40000);
  prismora::GameModel& model = prismora::GameModel::Instance();
  model.requestAccount = [] {};
  model.requestRank = [] {};
  model.SetStore(&store);
  for (auto _ : state) {
    state.PauseTiming();
    store.SetString(prismora::GameModel::kStoreKey, text);
    state.ResumeTiming();
    model.LoadData();
  }
  state.counters["MB"] = static_cast<double>(text.size()) / 1e6;
  model.SetStore(nullptr);
  prismora::GameModel::ResetForTests();
  store.Close();
  std::filesystem::remove_all(dir);
}

BENCHMARK(BM_LoadRecordSteps80k)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadRecordUnknown80k)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadRecordKeys200k)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveTextSteps80k)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GameModelLoadData1MB)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

// Start-up to the first frame, and the anchor it is compared with. One start per run, so a
// whole-process timer (or valgrind) measures it:
//
//   build/bench_startup                  the game without a window: app, StartGame, one frame
//   xvfb-run -a build/bench_startup --window   the same in a 540 x 960 window (first frame shown)
//   build/bench_startup --anchor         parse every table the game loads (nlohmann::json) and
//                                        open the database, nothing else
//   build/bench_startup --phases         the game without a window, printing how long each
//                                        phase took (wall, ms)
// Each run starts a new player in a fresh data folder (level 1 is the first screen) with no
// network (every server address is a closed local port); the window's anchor is
// bench_rest_anchor --seconds=0.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "app/game_entry.h"
#include "engine/app.h"
#include "engine/log.h"
#include "engine/resources.h"
#include "engine/storage.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

double Ms(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double, std::milli>(b - a).count(); }

// What the anchor does: the tables as text, parsed, and the store opened and read.
int Anchor(const fs::path& data) {
  size_t values = 0;
  for (const char* name : {"Level", "Shop", "Spin", "SpecialLevel", "Collection", "Daily", "ChallengeReward"}) {
    std::ifstream in(std::string(PRISMORA_SOURCE_DIR) + "/assets/tables/" + name + ".json", std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    nlohmann::json j = nlohmann::json::parse(ss.str(), nullptr, false);
    if (j.is_discarded()) return 1;
    values += j.size();
  }
  eng::KeyValueStore store;
  if (!store.Open((data / "prismora.db").string())) return 1;
  values += store.GetString("PlayerData").size();
  return values > 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  bool window = false, anchor = false, phases = false;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--window")) window = true;
    else if (!std::strcmp(argv[i], "--anchor")) anchor = true;
    else if (!std::strcmp(argv[i], "--phases")) phases = true;
    else {
      std::fprintf(stderr, "usage: bench_startup [--window | --anchor | --phases]\n");
      return 2;
    }
  }
  char tmpl[] = "/tmp/prismora-bench-start-XXXXXX";
  if (!mkdtemp(tmpl)) return 1;
  const fs::path data = tmpl;
  int rc = 0;
  if (anchor) {
    rc = Anchor(data);
  } else {
    eng::SetAssetsDir(std::string(PRISMORA_SOURCE_DIR) + "/assets");
    eng::SetLogEnabled(false);
    const auto t0 = Clock::now();
    eng::AppOptions ao;
    ao.headless = !window;
    eng::App app(ao);
    const auto t1 = Clock::now();
    prismora::LaunchOptions lo;
    lo.data_dir = data.string();
    lo.settings.liveServerUrl = lo.settings.testServerUrl = lo.settings.networkTimeUrl = "http://127.0.0.1:9/";
    if (window && app.headless()) {
      std::fprintf(stderr, "bench_startup: --window needs a display (xvfb-run -a)\n");
      rc = 1;
    } else if (!prismora::StartGame(app, lo)) {
      rc = 1;
    } else {
      const auto t2 = Clock::now();
      app.Frame(1.f / 60);
      const auto t3 = Clock::now();
      if (window && app.presented_frames() != 1) rc = 1;
      if (phases)
        std::printf("app %.1f ms, StartGame %.1f ms, first frame %.1f ms, total %.1f ms\n", Ms(t0, t1), Ms(t1, t2),
                    Ms(t2, t3), Ms(t0, t3));
    }
    prismora::StopGame();
  }
  std::error_code ec;
  fs::remove_all(data, ec);
  return rc;
}

// CPU of the game's window while nothing moves, and frames per second while balls fly.
// Needs a display: xvfb-run -a build/bench_rest [--seconds=10] (see docs/PERFORMANCE.md, "Rest").
//
// Three runs of the window's own frame loop on one player record (level 7, tutorial done):
//   home    the home screen, settled, no input
//   board   a level 7 board, start banner gone, no input
//   flying  the same board with a ball moved every 0.5 s (back and forth between two tubes)
// Each run settles for 3 s, then measures the process's CPU time (user + system, all threads)
// and the frames presented over --seconds of wall time.
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "core/bottle_controller.h"
#include "app/game_entry.h"
#include "core/game_manager.h"
#include "core/game_panel.h"
#include "engine/app.h"
#include "engine/log.h"
#include "engine/resources.h"
#include "engine/settings.h"
#include "engine/storage.h"
#include "engine/timer.h"

namespace fs = std::filesystem;

namespace {

double CpuSeconds() {
  rusage ru{};
  getrusage(RUSAGE_SELF, &ru);
  auto sec = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
  return sec(ru.ru_utime) + sec(ru.ru_stime);
}

double WallSeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

struct Figures {
  double cpuPercent;
  double fps;
};

Figures Measure(eng::App& app, double seconds) {
  app.RunFor(3);  // settle: banners, entry animations and the first layout are over
  double cpu0 = CpuSeconds(), wall0 = WallSeconds();
  int frames0 = app.presented_frames();
  app.RunFor(seconds);
  double wall = WallSeconds() - wall0;
  return {100.0 * (CpuSeconds() - cpu0) / wall, (app.presented_frames() - frames0) / wall};
}

// A returning player on level 7 who has seen the tutorial and the special-level tip.
std::string PlayerRecord() {
  std::string s =
      R"({"Id":"","Coin":500,"NickName":"Bench","UserIcon":1,"Country":"US","CurrentLevel":7,"WinCoinSlider":0,)"
      R"("UndosLeft":5,"BottleAddLeft":2,"GuideId":1,"OpenedAudio":false,"OpenedShake":false,"OpenAppraisal":true,)"
      R"("NoADS":true,"CollectionDataIds":[1001,3001,2001,4001],"ThemeId":1001,"TubeId":2001,"BallId":3001,)"
      R"("BGId":4001,"RankGetedRewardWeeks":[],"Steps":{},"FirstOpenTimeStr":"2026-01-01","RankOpenUpdateName":false,)"
      R"("OpenSpTip":true,"ChallengeInfo":{)";
  for (int d = 1; d <= 366; ++d) s += (d > 1 ? "," : "") + ("\"" + std::to_string(d) + "\":0");
  s += R"(},"ChallengeRewardInfo":{)";
  for (int m = 1; m <= 12; ++m) s += (m > 1 ? "," : "") + ("\"" + std::to_string(m) + "\":[0,0,0,0]");
  s += R"(},"BonusTimes":0,"SpinSlider":0,"SpinTimes":0,"SpinOpenDay":0})";
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  double seconds = 10;
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--seconds=", 10) == 0) {
      seconds = std::atof(argv[i] + 10);
      if (!(seconds > 0)) {
        std::fprintf(stderr, "bench_rest: --seconds needs a positive number\n");
        return 2;
      }
    } else {
      std::fprintf(stderr, "usage: bench_rest [--seconds=S]\n");
      return 2;
    }
  }
  char tmpl[] = "/tmp/prismora-bench-rest-XXXXXX";
  if (!mkdtemp(tmpl)) return 1;
  fs::path data = tmpl;
  {
    eng::KeyValueStore store;
    if (!store.Open((data / "prismora.db").string()) || !store.SetString("PlayerData", PlayerRecord())) {
      std::fprintf(stderr, "bench_rest: cannot write the player record\n");
      return 1;
    }
  }
  eng::SetAssetsDir(std::string(PRISMORA_SOURCE_DIR) + "/assets");
  eng::SetLogEnabled(false);
  int rc = 0;
  {
    eng::AppOptions ao;
    ao.headless = false;
    ao.audio = false;
    eng::App app(ao);
    if (app.headless()) {
      std::fprintf(stderr, "bench_rest: needs a display (run it under xvfb-run -a)\n");
      rc = 1;
    } else {
      prismora::LaunchOptions lo;
      lo.data_dir = data.string();
      // No network: every server address is a closed local port.
      lo.settings.liveServerUrl = lo.settings.testServerUrl = lo.settings.networkTimeUrl = "http://127.0.0.1:9/";
      if (!prismora::StartGame(app, lo)) {
        rc = 1;
      } else {
        std::printf("%-8s %10s %10s\n", "screen", "CPU %", "frames/s");
        Figures home = Measure(app, seconds);
        std::printf("%-8s %10.1f %10.1f\n", "home", home.cpuPercent, home.fps);
        std::fflush(stdout);

        prismora::GameManager::Instance().StartLevel(true, 0, -1);
        Figures board = Measure(app, seconds);
        std::printf("%-8s %10.1f %10.1f\n", "board", board.cpuPercent, board.fps);
        std::fflush(stdout);

        // Move the top ball of a filled tube to an empty one and back, every 0.5 s.
        auto* panel = app.panels().Get<prismora::GamePanel>();
        int from = -1, to = -1;
        if (panel) {
          for (int i = 0; i < static_cast<int>(panel->bottleControllers.size()); ++i) {
            bool empty = panel->bottleControllers[i]->ballsAmount == 0;
            if (empty && to < 0) to = i;
            if (!empty && from < 0) from = i;
          }
        }
        if (from < 0 || to < 0) {
          std::fprintf(stderr, "bench_rest: the board has no filled and empty tube to move between\n");
          rc = 1;
        } else {
          int step = 0;
          eng::Repeat(panel, 0.25f, -1, [&] {
            auto* p = app.panels().Get<prismora::GamePanel>();
            if (!p) return;
            int a = (step / 2) % 2 == 0 ? from : to, b = a == from ? to : from;
            eng::Node* tube = p->bottleControllers[step % 2 == 0 ? a : b];
            app.Tap(tube->WorldRect().Center());
            ++step;
          });
          Figures flying = Measure(app, seconds);
          std::printf("%-8s %10.1f %10.1f\n", "flying", flying.cpuPercent, flying.fps);
        }
      }
      prismora::StopGame();
    }
  }
  std::error_code ec;
  fs::remove_all(data, ec);
  return rc;
}

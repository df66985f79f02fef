// CPU of the game's window at rest on every kind of screen, and frames per second while balls fly.
// Needs a display: xvfb-run -a build/bench_rest [--seconds=S] [--only=ROW,ROW]
// [--decorative-rate=FPS] (see docs/PERFORMANCE.md, "Rest"; 0 draws decoration at the full rate).
// bench_rest_anchor is the bare SDL2 window to compare with.
//
// One run of the window's own frame loop (App::RunFor) per row, on one player record (level 12,
// tutorial done, sound off, no spin turns left, no network). Each row sets its state up, settles
// for 3 s, then measures over --seconds of wall time: the process's CPU time (user + system, all
// threads), frames run (loop wake-ups) and frames presented per second, and the process's
// threads at the end (SDL's audio thread is one of them while the device is open).
//
//   home            the home page, settled, no input
//   levels, daily, collect, rank   each hub page, reached by its tab
//   home-after      home again after every page was shown
//   pointer         home with the pointer moving (120 motion events a second, over nothing)
//   popup           the settings dialog over home
//   sound-on        home with sound switched on (a click played, then nothing)
//   sound-off       home after sound was switched off again
//   spin-button     home with a spin turn left (the spin button's idle shake)
//   spin-popup      the lucky-spin popup
//   board           a level board, start banner gone, no input
//   win             the win panel over the board (halo, glow, the multiplier's pointer sweeping)
//   daily-win       the daily win panel over the board: the halo turns alone
//   flying          a board with a ball moved every 0.5 s (back and forth between two tubes)
#include <dirent.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <thread>

#include "app/game_entry.h"
#include "common/event_id.h"
#include "common/game_const.h"
#include "common/panel_records.h"
#include "core/bottle_controller.h"
#include "core/game_manager.h"
#include "core/game_panel.h"
#include "engine/app.h"
#include "engine/audio.h"
#include "engine/events.h"
#include "engine/log.h"
#include "engine/resources.h"
#include "engine/settings.h"
#include "engine/storage.h"
#include "engine/timer.h"
#include "engine/toggle.h"
#include "meta/home_panel_item.h"
#include "meta/home_panel_new.h"
#include "meta/spin_button.h"
#include "profile/audio_manager.h"
#include "profile/game_model.h"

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

int Threads() {
  int n = 0;
  if (DIR* d = opendir("/proc/self/task")) {
    while (dirent* e = readdir(d)) n += e->d_name[0] != '.';
    closedir(d);
  }
  return n;
}

void Measure(eng::App& app, const char* row, double seconds) {
  app.RunFor(3);  // settle: banners, entry animations and the first layout are over
  double cpu0 = CpuSeconds(), wall0 = WallSeconds();
  int presented0 = app.presented_frames(), run0 = app.frame_count();
  app.RunFor(seconds);
  double wall = WallSeconds() - wall0;
  std::printf("%-12s %8.2f %10.1f %10.1f %8d %6s\n", row, 100.0 * (CpuSeconds() - cpu0) / wall,
              (app.frame_count() - run0) / wall, (app.presented_frames() - presented0) / wall, Threads(),
              app.audio().device_open() ? "open" : "closed");
  std::fflush(stdout);
}

// A returning player on level 12 who has seen the tutorial and the special-level tip.
std::string PlayerRecord() {
  std::string s =
      R"({"Id":"","Coin":500,"NickName":"Bench","UserIcon":1,"Country":"US","CurrentLevel":12,"WinCoinSlider":0,)"
      R"("UndosLeft":5,"BottleAddLeft":2,"GuideId":1,"OpenedAudio":false,"OpenedShake":false,"OpenAppraisal":true,)"
      R"("NoADS":true,"CollectionDataIds":[1001,3001,2001,4001],"ThemeId":1001,"TubeId":2001,"BallId":3001,)"
      R"("BGId":4001,"RankGetedRewardWeeks":[],"Steps":{},"FirstOpenTimeStr":"2026-01-01","RankOpenUpdateName":false,)"
      R"("OpenSpTip":true,"ChallengeInfo":{)";
  for (int d = 1; d <= 366; ++d) s += (d > 1 ? "," : "") + ("\"" + std::to_string(d) + "\":0");
  s += R"(},"ChallengeRewardInfo":{)";
  for (int m = 1; m <= 12; ++m) s += (m > 1 ? "," : "") + ("\"" + std::to_string(m) + "\":[0,0,0,0]");
  // SpinOpenDay today: the daily spin popup does not open by itself.
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  s += R"(},"BonusTimes":0,"SpinSlider":0,"SpinTimes":0,"SpinOpenDay":)" + std::to_string(tm.tm_mday) + "}";
  return s;
}

// Motion events over a point (as a mouse moving there would send), 120 a second, until stopped.
class PointerMover {
 public:
  explicit PointerMover(eng::Vec2 px) : px_(px), thread_([this] { Run(); }) {}
  ~PointerMover() {
    stop_ = true;
    thread_.join();
  }

 private:
  void Run() {
    for (int i = 0; !stop_; ++i) {
      eng::App::PostPointerMotion({px_.x + static_cast<float>(i % 8), px_.y});
      std::this_thread::sleep_for(std::chrono::microseconds(8333));
    }
  }
  eng::Vec2 px_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace

int main(int argc, char** argv) {
  double seconds = 10;
  std::set<std::string> only;
  int decorative_rate = eng::App::kDecorativeRate;
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--seconds=", 10) == 0) {
      seconds = std::atof(argv[i] + 10);
      if (!(seconds > 0)) {
        std::fprintf(stderr, "bench_rest: --seconds needs a positive number\n");
        return 2;
      }
    } else if (std::strncmp(argv[i], "--decorative-rate=", 18) == 0) {
      decorative_rate = std::atoi(argv[i] + 18);
    } else if (std::strncmp(argv[i], "--only=", 7) == 0) {
      std::stringstream ss(argv[i] + 7);
      for (std::string r; std::getline(ss, r, ',');) only.insert(r);
    } else {
      std::fprintf(stderr, "usage: bench_rest [--seconds=S] [--only=ROW,ROW,...] [--decorative-rate=FPS]\n");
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
    eng::App app(ao);
    app.decorative_rate = decorative_rate;
    prismora::LaunchOptions lo;
    lo.data_dir = data.string();
    // No network: every server address is a closed local port.
    lo.settings.liveServerUrl = lo.settings.testServerUrl = lo.settings.networkTimeUrl = "http://127.0.0.1:9/";
    if (app.headless()) {
      std::fprintf(stderr, "bench_rest: needs a display (run it under xvfb-run -a)\n");
      rc = 1;
    } else if (!prismora::StartGame(app, lo)) {
      rc = 1;
    } else {
      auto& pm = app.panels();
      auto want = [&](const char* row) { return only.empty() || only.count(row) != 0; };
      auto hub = [&] { return pm.Get<prismora::HomePanelNew>(); };
      auto tab = [&](int page) {
        if (auto* h = hub(); h && h->tabs[page]) app.Tap(h->tabs[page]->WorldRect().Center());
      };
      std::printf("%-12s %8s %10s %10s %8s %6s\n", "row", "CPU %", "wakeups/s", "frames/s", "threads", "audio");
      if (want("home")) Measure(app, "home", seconds);
      const char* pages[] = {"levels", "daily", "home", "collect", "rank"};
      for (int p : {prismora::HomePanelNew::kLevels, prismora::HomePanelNew::kDaily, prismora::HomePanelNew::kCollect,
                    prismora::HomePanelNew::kRank}) {
        if (!want(pages[p])) {
          tab(p);
          app.RunFor(1.5);
          continue;
        }
        tab(p);
        Measure(app, pages[p], seconds);
      }
      tab(prismora::HomePanelNew::kHome);
      if (want("home-after")) Measure(app, "home-after", seconds);
      else app.RunFor(1.5);
      if (want("pointer")) {
        // Over the background between the title and the play button: nothing there reacts.
        eng::Vec2 size = app.window_size();
        PointerMover mover({size.x * 0.12f, size.y * 0.35f});
        Measure(app, "pointer", seconds);
      }
      if (want("popup")) {
        pm.Open(prismora::MetaPanels::SettingDialog, nullptr, eng::PanelLayer::Popup);
        Measure(app, "popup", seconds);
        pm.Close(prismora::MetaPanels::SettingDialog);
        app.RunFor(1);
      }
      auto& model = prismora::GameModel::Instance();
      if (want("sound-on") || want("sound-off")) {
        eng::EventBus::Instance().Send(prismora::EventId::UpdateAudioSetting);
        prismora::AudioManager::Instance().PlaySound(prismora::AudioConst::ButtonClick);
        if (want("sound-on")) Measure(app, "sound-on", seconds);
        eng::EventBus::Instance().Send(prismora::EventId::UpdateAudioSetting);
        if (want("sound-off")) Measure(app, "sound-off", seconds);
      }
      auto spinTurns = [&](int turns) {
        model.PlayerData.SpinTimes = turns;
        if (auto* h = hub())
          if (auto* page = dynamic_cast<prismora::HomePanelItem*>(h->PageAt(prismora::HomePanelNew::kHome)))
            page->InitSpin();
      };
      if (want("spin-button")) {
        spinTurns(1);
        Measure(app, "spin-button", seconds);
      }
      if (want("spin-popup")) {
        // With a turn left, as it opens by itself once a day (the spin button shakes under it).
        spinTurns(1);
        pm.Open(prismora::MetaPanels::SpinPanel, nullptr, eng::PanelLayer::Popup);
        Measure(app, "spin-popup", seconds);
        pm.Close(prismora::MetaPanels::SpinPanel);
        app.RunFor(1);
      }
      spinTurns(0);
      prismora::GameManager::Instance().StartLevel(true, 0, -1);
      if (want("board")) Measure(app, "board", seconds);
      else app.RunFor(3);
      if (want("daily-win")) {
        pm.Open(prismora::LevelEndPanels::DailyWinPanel, std::make_shared<prismora::DailyWinPanelData>(5),
                eng::PanelLayer::Popup);
        Measure(app, "daily-win", seconds);
        pm.Close(prismora::LevelEndPanels::DailyWinPanel);
        app.RunFor(1);
      }
      if (want("win")) {
        pm.Open(prismora::LevelEndPanels::WinPanel, nullptr, eng::PanelLayer::Popup);
        Measure(app, "win", seconds);
        pm.Close(prismora::LevelEndPanels::WinPanel);
        app.RunFor(1);
      }
      if (want("flying")) {
        // Move the top ball of a filled tube to an empty one and back, every 0.5 s.
        auto* panel = pm.Get<prismora::GamePanel>();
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
            auto* p = pm.Get<prismora::GamePanel>();
            if (!p) return;
            int a = (step / 2) % 2 == 0 ? from : to, b = a == from ? to : from;
            eng::Node* tube = p->bottleControllers[step % 2 == 0 ? a : b];
            app.Tap(tube->WorldRect().Center());
            ++step;
          });
          Measure(app, "flying", seconds);
        }
      }
    }
    prismora::StopGame();
  }
  std::error_code ec;
  fs::remove_all(data, ec);
  return rc;
}

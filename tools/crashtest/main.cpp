// prismora-crashtest: the game killed at random moments, again and again.
//
//   prismora-crashtest [--kills N] [--seed S] [--min-ms A] [--max-ms B] [--start-level L] [--keep DIR]
//   prismora-crashtest --aimed [--kills N] [--seed S] [--start-level L] [--keep DIR]
//
// --aimed: kills aimed at the moments goods change hands (purchases, wheel turns, the chest, a
// daily box, a collection unlock, the win panel and the next level); see aimed.cpp.
//
// Each round forks a child that runs the game headless on one data folder (the same start-up
// as build/prismora), plays levels by tapping the tubes of a solution, claims rewards and chest
// prizes, and reports every save point it passes through a pipe. After A..B ms (random) the
// parent kills it with SIGKILL and starts the next round. Every restarted game reports what its
// record loaded as. Checked, every round:
//   - the record loads: no damaged store, nothing kept aside, no member that cannot be read;
//   - level, coins and props never go below what a save point before the kill had reached
//     (the child never spends, so everything it reports must still be there);
//   - nothing goes backwards from one start to the next.
// Exit 0 when every check held; the figures are printed at the end.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/game_entry.h"
#include "core/bottle_controller.h"
#include "core/game_manager.h"
#include "core/game_panel.h"
#include "core/puzzle/solver.h"
#include "engine/app.h"
#include "engine/events.h"
#include "engine/log.h"
#include "engine/panels.h"
#include "engine/storage.h"
#include "common/event_id.h"
#include "profile/game_model.h"
#include "profile/player_data.h"
#include "profile/reward_table.h"
#include "tools/crashtest/crashtest.h"

namespace fs = std::filesystem;
using crashtest::Options;
using prismora::PlayerData;

namespace {

constexpr float kDt = 1.f / 60.f;

// What a report line carries: the record's progress at that moment.
struct Progress {
  long level = 0, coin = 0, undos = 0, tubes = 0;
  bool AtLeast(const Progress& o) const {
    return level >= o.level && coin >= o.coin && undos >= o.undos && tubes >= o.tubes;
  }
  std::string Text() const {
    return "level " + std::to_string(level) + ", coins " + std::to_string(coin) + ", undos " +
           std::to_string(undos) + ", tubes " + std::to_string(tubes);
  }
};

Progress Of(const PlayerData& p) { return {p.CurrentLevel, p.Coin, p.UndosLeft, p.BottleAddLeft}; }

Progress Max(const Progress& a, const Progress& b) {
  return {std::max(a.level, b.level), std::max(a.coin, b.coin), std::max(a.undos, b.undos),
          std::max(a.tubes, b.tubes)};
}

// ---- the child: the game, played until it is killed ----

void Report(int fd, char kind, const Progress& p, int extra = 0) {
  char line[128];
  int n = std::snprintf(line, sizeof line, "%c %ld %ld %ld %ld %d\n", kind, p.level, p.coin, p.undos, p.tubes,
                        extra);
  // Short lines to a pipe are written whole; a write cut by the kill is simply absent.
  if (n > 0 && write(fd, line, static_cast<size_t>(n)) != n) _exit(5);
}

std::string TubePath(int t, int n) {
  if (n < 8) return "GamePanel/Center/AreaCenter/" + std::to_string(t);
  const int top = (n + 1) / 2;
  return std::string(t < top ? "GamePanel/Center/AreaTop/" : "GamePanel/Center/AreaBottom/") + std::to_string(t);
}

[[noreturn]] void PlayForever(const std::string& dataDir, int fd, unsigned seed) {
  using namespace prismora;
  std::mt19937 rng(seed);
  eng::SetLogStderr(false);
  eng::LogCapture startLog;
  eng::App app;
  LaunchOptions opts;
  opts.data_dir = dataDir;
  // A closed loopback port: server requests fail at once instead of waiting on the network.
  opts.settings.liveServerUrl = "http://127.0.0.1:9";
  opts.settings.testServerUrl = "http://127.0.0.1:9";
  opts.scripted = true;
  if (!StartGame(app, opts)) _exit(3);
  // What the restarted game loaded, and whether loading it complained.
  int complaints = 0;
  for (const std::string& line : startLog.lines())
    if (line.rfind("[error]", 0) == 0 && (line.find("PlayerData") != std::string::npos ||
                                          line.find("storage") != std::string::npos))
      ++complaints;
  Report(fd, 'S', Of(GameModel::Instance().PlayerData), complaints);

  eng::PanelManager& pm = app.panels();
  auto frames = [&](int n) {
    for (int i = 0; i < n; ++i) app.Frame(kDt);
  };
  // A returning player's home screen opens 0.2 s after start; the level is started from it, as
  // its play button does, so the level screen lies above it.
  frames(30);
  // A tap on a tube whose ball is still flying is not taken, as in the game: wait for the board.
  auto settle = [&] {
    for (int i = 0; i < 240; ++i) {
      GamePanel* panel = pm.Get<GamePanel>();
      bool moving = false;
      for (int t = 0; panel && t < GameManager::Instance().game.board().tube_count(); ++t)
        if (BottleController* b = panel->Bottle(t)) moving = moving || b->AnyBallIsMoving();
      if (!moving) return;
      frames(1);
    }
  };
  for (;;) {
    // Whatever popped up after the last level (win panel, offers, rankings) goes.
    for (eng::Panel* p : pm.OpenPanels())
      if (p->layer() == eng::PanelLayer::Popup) p->Close();
    frames(2);
    GameManager& gm = GameManager::Instance();
    if (!pm.IsOpen("GamePanel") || gm.isWin || !gm.mCurrentLevelData) {
      gm.StartLevel(true, 0, -1);
      frames(3);
    }
    // Taps wait out the level's start banner; a move the board did not take (a tap during
    // an animation) is made good by solving again from the board as it stands.
    frames(90);
    for (int attempt = 0; attempt < 5 && !gm.isWin; ++attempt) {
      for (eng::Panel* p : pm.OpenPanels())
        if (p->layer() == eng::PanelLayer::Popup) p->Close();
      frames(15);
      puzzle::SolveOptions so;
      so.mode = puzzle::SolveMode::Fast;
      so.max_seconds = 5;
      puzzle::SolveResult solution = puzzle::solve(gm.game.board(), so);
      if (solution.status != puzzle::SolveStatus::Solved) _exit(4);
      const int n = gm.game.board().tube_count();
      for (const puzzle::Move& m : solution.moves) {
        settle();
        if (!app.TapPath(TubePath(m.from, n))) _exit(6);
        frames(1 + static_cast<int>(rng() % 6));
        settle();
        if (!app.TapPath(TubePath(m.to, n))) _exit(6);
        frames(1 + static_cast<int>(rng() % 12));
        if (std::getenv("PRISMORA_CRASHTEST_TRACE"))
          std::fprintf(stderr, "level %d move %d>%d: step %d%s\n", gm.mCurrentLevelData ? gm.mCurrentLevelData->Id : 0,
                       m.from, m.to, gm.game.steps(), gm.isWin ? " won" : "");
      }
      // The win is decided once the last ball has landed.
      for (int i = 0; i < 120 && !gm.isWin; ++i) frames(1);
    }
    if (!gm.isWin) {
      std::string open;
      for (eng::Panel* p : pm.OpenPanels()) open += " " + p->panel_type();
      std::fprintf(stderr, "crashtest: level %d not won (open:%s)\n", gm.mCurrentLevelData ? gm.mCurrentLevelData->Id : 0,
                   open.c_str());
      _exit(7);
    }
    // The level end is a save point.
    Report(fd, 'W', Of(GameModel::Instance().PlayerData));
    // The win dialogs open 0.7 s after the win; they are closed before the next level.
    frames(50 + static_cast<int>(rng() % 60));
    // Rewards: a multiplied claim (coins) or a chest prize (coins and props), both saved.
    switch (rng() % 3) {
      case 0:
        eng::EventBus::Instance().Send(EventId::AddCoin, {static_cast<int32_t>(10 + rng() % 50)});
        Report(fd, 'C', Of(GameModel::Instance().PlayerData));
        break;
      case 1:
        GrantReward(static_cast<int>(rng() % 3));
        Report(fd, 'G', Of(GameModel::Instance().PlayerData));
        break;
      default: break;
    }
    frames(static_cast<int>(rng() % 30));
  }
}

// ---- the parent ----

bool ParseArgs(int argc, char** argv, Options* o) {
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto next = [&](long* v) {
      if (i + 1 >= argc) return false;
      char* end = nullptr;
      *v = std::strtol(argv[++i], &end, 10);
      return end && *end == 0;
    };
    long v = 0;
    if (a == "--kills" && next(&v) && v > 0) o->kills = v;
    else if (a == "--seed" && next(&v)) o->seed = static_cast<unsigned>(v);
    else if (a == "--min-ms" && next(&v) && v >= 0) o->minMs = static_cast<int>(v);
    else if (a == "--max-ms" && next(&v) && v >= 1) o->maxMs = static_cast<int>(v);
    else if (a == "--keep" && i + 1 < argc) o->keep = argv[++i];
    else if (a == "--start-level" && next(&v) && v >= 1) o->startLevel = v;
    else if (a == "--aimed") o->aimed = true;
    else return false;
  }
  return o->minMs <= o->maxMs;
}

// What the store holds now, read the way the game reads it; false (and why) when it does not load.
bool CheckStored(const std::string& dataDir, Progress* out, std::string* why) {
  eng::LogCapture log;
  eng::KeyValueStore store;
  if (!store.Open(dataDir + "/prismora.db")) {
    *why = "the store does not open";
    return false;
  }
  if (log.Count(eng::LogLevel::Error) > 0) {
    *why = "opening the store complained: " + log.lines()[0];
    return false;
  }
  PlayerData p;
  std::string error;
  std::vector<std::string> memberErrors;
  if (!PlayerData::FromJsonText(store.GetString(prismora::GameModel::kStoreKey), &p, &error, &memberErrors) ||
      !memberErrors.empty()) {
    *why = "the record does not load: " + error + (memberErrors.empty() ? "" : memberErrors[0]);
    return false;
  }
  *out = Of(p);
  return true;
}

}  // namespace

namespace crashtest {

bool SeedRecord(const std::string& dataDir, long level) {
  fs::create_directories(dataDir);
  eng::KeyValueStore store;
  if (!store.Open(dataDir + "/prismora.db")) return false;
  return store.SetString(prismora::GameModel::kStoreKey,
                         R"({"Id":"crash-test","GuideId":1,"CurrentLevel":)" + std::to_string(level) + "}");
}

bool SolveBoard(prismora::GameManager& gm, std::vector<prismora::puzzle::Move>* moves) {
  prismora::puzzle::SolveOptions so;
  so.mode = prismora::puzzle::SolveMode::Fast;
  so.max_seconds = 5;
  prismora::puzzle::SolveResult solution = prismora::puzzle::solve(gm.game.board(), so);
  if (solution.status != prismora::puzzle::SolveStatus::Solved) return false;
  *moves = solution.moves;
  return true;
}

bool TapMove(eng::App& app, prismora::GameManager& gm, const prismora::puzzle::Move& m, std::mt19937& rng) {
  using namespace prismora;
  auto settle = [&] {
    for (int i = 0; i < 240; ++i) {
      GamePanel* panel = app.panels().Get<GamePanel>();
      bool moving = false;
      for (int t = 0; panel && t < gm.game.board().tube_count(); ++t)
        if (BottleController* b = panel->Bottle(t)) moving = moving || b->AnyBallIsMoving();
      if (!moving) return;
      app.Frame(kDt);
    }
  };
  const int n = gm.game.board().tube_count();
  settle();
  if (!app.TapPath(TubePath(m.from, n))) return false;
  for (int i = 1 + static_cast<int>(rng() % 6); i > 0; --i) app.Frame(kDt);
  settle();
  if (!app.TapPath(TubePath(m.to, n))) return false;
  for (int i = 1 + static_cast<int>(rng() % 12); i > 0; --i) app.Frame(kDt);
  return true;
}

}  // namespace crashtest

int main(int argc, char** argv) {
  Options o;
  if (!ParseArgs(argc, argv, &o)) {
    std::fprintf(stderr, "usage: prismora-crashtest [--aimed] [--kills N] [--seed S] [--min-ms A] [--max-ms B] [--start-level L] [--keep DIR]\n");
    return 2;
  }
  eng::SetLogStderr(false);
  std::string dir = o.keep;
  if (dir.empty()) {
    char tmpl[] = "/tmp/prismora-crash-XXXXXX";
    if (!mkdtemp(tmpl)) return 2;
    dir = tmpl;
  }
  const std::string dataDir = dir + "/data";
  if (!crashtest::SeedRecord(dataDir, o.startLevel)) {
    std::fprintf(stderr, "crashtest: cannot seed the record in %s\n", dataDir.c_str());
    return 1;
  }

  if (o.aimed) {
    std::error_code ec;
    const int rc = crashtest::RunAimed(o, dataDir);
    if (o.keep.empty()) fs::remove_all(dir, ec);
    return rc;
  }
  std::mt19937 rng(o.seed);
  std::uniform_int_distribution<int> delay(o.minMs, o.maxMs);
  Progress saved;          // the highest every save point reported before its kill
  Progress lastStart;      // what the previous restart loaded
  long wins = 0, claims = 0, grants = 0, starts = 0, failures = 0, cutShort = 0;
  auto fail = [&](long round, const std::string& what) {
    ++failures;
    std::fprintf(stderr, "crashtest: round %ld: %s\n", round, what.c_str());
  };
  const auto began = std::chrono::steady_clock::now();
  for (long round = 1; round <= o.kills; ++round) {
    int fds[2];
    if (pipe(fds) != 0) return 1;
    pid_t pid = fork();
    if (pid < 0) return 1;
    if (pid == 0) {
      close(fds[0]);
      PlayForever(dataDir, fds[1], o.seed * 7919u + static_cast<unsigned>(round));
    }
    close(fds[1]);
    std::this_thread::sleep_for(std::chrono::milliseconds(delay(rng)));
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    std::string reports;
    char buf[4096];
    for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;) reports.append(buf, static_cast<size_t>(n));
    close(fds[0]);
    if (!WIFSIGNALED(status) || WTERMSIG(status) != SIGKILL)
      fail(round, "the game stopped by itself (" +
                      (WIFEXITED(status) ? "exit code " + std::to_string(WEXITSTATUS(status))
                                         : "signal " + std::to_string(WTERMSIG(status))) + ")");
    std::istringstream lines(reports);
    bool sawStart = false;
    for (std::string line; std::getline(lines, line);) {
      char kind = 0;
      Progress p;
      int extra = 0;
      if (std::sscanf(line.c_str(), "%c %ld %ld %ld %ld %d", &kind, &p.level, &p.coin, &p.undos, &p.tubes, &extra) != 6)
        continue;
      if (kind == 'S') {
        sawStart = true;
        ++starts;
        if (extra > 0) fail(round, "the restarted game complained about its record or store");
        if (!p.AtLeast(saved))
          fail(round, "the restarted game loaded " + p.Text() + ", below the last save point's " + saved.Text());
        if (!p.AtLeast(lastStart))
          fail(round, "went backwards: loaded " + p.Text() + " after " + lastStart.Text());
        lastStart = p;
      } else {
        wins += kind == 'W';
        claims += kind == 'C';
        grants += kind == 'G';
        saved = Max(saved, p);
      }
    }
    if (!sawStart) ++cutShort;
  }
  // The store as the last kill left it.
  Progress final;
  std::string why;
  if (!CheckStored(dataDir, &final, &why)) fail(o.kills, why);
  else if (!final.AtLeast(saved)) fail(o.kills, "the store holds " + final.Text() + ", below " + saved.Text());
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(dataDir, ec))
    if (e.path().filename().string().find(".corrupt") != std::string::npos)
      fail(o.kills, "a damaged store was kept aside: " + e.path().string());
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
  std::printf("crashtest: %ld kills in %.0f s (seed %u, %d..%d ms apart): %ld restarts loaded the record, %ld killed "
              "during start-up; %ld levels won, %ld coin claims, %ld chest prizes; last record %s; %ld failures\n",
              o.kills, seconds, o.seed, o.minMs, o.maxMs, starts, cutShort, wins, claims, grants, final.Text().c_str(),
              failures);
  if (o.keep.empty()) fs::remove_all(dir, ec);
  return failures == 0 ? 0 : 1;
}

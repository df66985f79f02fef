#include "core/game_start.h"

#include <algorithm>
#include <cctype>
#include <memory>
#include <sstream>

#include "common/launch_options.h"
#include "core/load_table.h"
#include "engine/app.h"
#include "engine/log.h"
#include "engine/resources.h"
#include "profile/endless_levels.h"
#include "engine/storage.h"
#include "engine/timer.h"
#include "platform/android_units.h"
#include "profile/game_model.h"

namespace prismora {

namespace {

std::unique_ptr<GameStart>& Slot() {
  static std::unique_ptr<GameStart> instance;
  return instance;
}

// Owner of start-up's delayed actions: dropped with the instance.
std::shared_ptr<int>& Alive() {
  static std::shared_ptr<int> alive;
  return alive;
}

std::string FloatText(float v) {
  std::ostringstream s;
  s << v;
  return s.str();
}

bool IsIntelVendor(const std::string& vendor) {
  std::string v = vendor;
  std::transform(v.begin(), v.end(), v.begin(), [](unsigned char c) { return std::tolower(c); });
  return v.find("0x8086") != std::string::npos || v.find("intel") != std::string::npos;
}

}  // namespace

GameStart& GameStart::Instance() {
  auto& s = Slot();
  if (!s) s.reset(new GameStart());
  return *s;
}

void GameStart::ResetForTests() {
  Slot().reset();
  Alive().reset();
  screenScale = 1.0f;
}

float GameStart::ComputeScreenScale(float width, float height) {
  if (width <= 0 || height <= 0) return 1.0f;
  float r = (height / width) / 1.77f;
  return std::min(r, 1.0f);
}

int GameStart::DevicePerformanceLevel(const eng::DeviceInfo& d) {
  if (IsIntelVendor(d.graphicsVendor)) return 0;
  if (d.cpuCount <= 4) {
    eng::LogInfo("SystemInfo.processorCount: " + std::to_string(d.cpuCount));
    return 0;
  }
  int g = d.graphicsMemoryMB, s = d.systemMemoryMB;
  // Desktop drivers rarely report graphics memory; when it is unknown the processors and the
  // system memory decide alone, as for a device with ample graphics memory.
  if (!d.knownGraphicsMemory && g <= 0) g = 3000;
  if (g < 2000) return 0;
  if (g < 3000) return s < 3000 ? 0 : 1;
  if (s >= 7000) return 2;
  return s < 3000 ? 0 : 1;
}

bool GameStart::GetAllApk() {
  // The companion test app can only be looked up through the Android runtime; without it the
  // answer is the one a failed lookup gives.
  return false;
}

void GameStart::Run(eng::App& app, const LaunchOptions& opts, eng::KeyValueStore& store,
                    std::optional<eng::DeviceInfo> device) {
  // 1. This object lives for the process; its delayed actions are owned by `alive`.
  auto& alive = Alive();
  if (!alive) alive = std::make_shared<int>(0);

  // 2-3. The layout is 1080 x 1920 matched on width (the app's canvas); ratio factor. The
  // canvas is the screen the game sees: a window wider than 3:4 shows a 3:4 canvas.
  eng::Vec2 view = app.canvas_size();
  screenScale = ComputeScreenScale(view.x, view.y);
  eng::LogInfo("ChaZhi:" + FloatText(screenScale));

  // 4. Debug mode: the companion app on a device, --debug or the settings' "debug" here.
  isDebug = GetAllApk() || opts.debug;
  isDeleteAll = opts.settings.deleteAll;

  // 5.
  AndroidUnits::RemoveSplash();

  // 6.
  if (!isDebug) {
    // Info lines are off outside debug mode; warnings and errors still reach stderr, so a
    // broken table or record is never silent.
    eng::SetLogMinLevel(eng::LogLevel::Warning);
    isDeleteAll = false;
  } else if (isDeleteAll) {
    eng::LogWarning("deleteAll: wiping the key-value store " + store.File());
    store.DeleteAll();
  }

  // 7-8.
  GameModel& model = GameModel::Instance();
  model.SetStore(&store);
  model.LoadData();
  LoadTable& tables = LoadTable::Instance();
  tables.LoadData();
  if (tables.levels.empty()) {
    // Nothing to play: say so (even outside debug mode) and give up.
    eng::LogError("start-up: the level table could not be loaded from " + eng::AssetsDir() +
                  "/tables; the game cannot start");
    tablesMissing = true;
    return;
  }
  // The record's level and worn items are checked against the tables just loaded.
  model.FitToTables();
  // A player already past the table gets the level made while the hub shows.
  if (const int last = tables.levels.rbegin()->first; model.PlayerData.CurrentLevel > last)
    EndlessLevels::Instance().Prefetch(model.PlayerData.CurrentLevel, tables.levelAb);

  // 9-10.
  eng::DeviceInfo info = device ? *device : (app.headless() ? eng::HeadlessDeviceInfo() : eng::QueryDeviceInfo());
  eng::Vec2 win = app.window_size();
  gEnumDeviceType = CheckDeviceType(static_cast<int>(win.x), static_cast<int>(win.y), info.displayDpi);
  performanceLevel = DevicePerformanceLevel(info);
  eng::LogInfo("DevicePerformanceLevel level:" + std::to_string(performanceLevel));
  targetFrameRate = performanceLevel == 0 ? 30 : 60;
  qualityLevel = performanceLevel;

  // 11.
  AndroidUnits::RemoveSplash();

  // 12-13.
  int level = model.PlayerData.CurrentLevel;
  if (level == 1) {
    if (startFirstLevel) startFirstLevel();
  } else {
    eng::Delay(eng::Owner(std::weak_ptr<int>(alive)), 0.2f, [this] {
      if (openHome) openHome();
    });
  }
  if (level > 1) AndroidUnits::ShowBanner(true);
}

}  // namespace prismora

#include "app/game_entry.h"

#include <memory>

#include "app/game_context.h"
#include "core/game_manager.h"
#include "common/panel_records.h"
#include "meta/time_utils.h"
#include "core/game_start.h"
#include "app/register_panels.h"
#include "engine/app.h"
#include "engine/log.h"
#include "engine/paths.h"
#include "engine/storage.h"
#include "online/http_manager.h"
#include "platform/android_units.h"
#include "platform/utils.h"
#include "profile/game_model.h"

namespace prismora {

namespace {

// The key-value store of the running game (the player record lives in it).
std::unique_ptr<eng::KeyValueStore>& Store() {
  static std::unique_ptr<eng::KeyValueStore> store;
  return store;
}

// The running game's place in the app's background and quit hooks (left at StopGame).
struct AppHooks {
  eng::HookConnection background, quit;
};
AppHooks& Hooks() {
  static AppHooks hooks;
  return hooks;
}

}  // namespace

bool StartGame(eng::App& app, const LaunchOptions& opts) {
  GameContext::Create();
  RegisterAllPanels(app.panels());

  auto& store = Store();
  store = std::make_unique<eng::KeyValueStore>();
  std::string file = eng::JoinPath(opts.data_dir, "prismora.db");
  if (!store->Open(file)) {
    eng::LogError("start-up: cannot open the key-value store " + file);
    store.reset();
    return false;
  }

  // Save points of the app's life: going to the background and quitting.
  Hooks().background = app.on_background.Add([](bool background) {
    if (Store() && GameModel::Exists()) GameModel::Instance().OnApplicationPause(background);
  });
  Hooks().quit = app.on_quit.Add([] {
    if (Store() && GameModel::Exists()) GameModel::Instance().OnApplicationQuit();
  });

  HttpManager::Instance().Configure(opts.settings);
  TimeUtils::Configure(opts.settings);
  AndroidUnits::Init(opts.settings);

  GameStart& start = GameStart::Instance();
  eng::App* appPtr = &app;
  start.startFirstLevel = [] { GameManager::Instance().StartLevel(true, 0, -1); };
  // Returning players start on the home screen.
  start.openHome = [appPtr] { appPtr->panels().Open(MetaPanels::HomePanelNew, nullptr, eng::PanelLayer::Base); };
  start.Run(app, opts, *store);
  if (start.tablesMissing) return false;
  // The device's performance tier decides the frame rate the loop aims at.
  app.SetTargetFrameRate(start.targetFrameRate);
  return true;
}

void StopGame() {
  auto& store = Store();
  if (!store) return;  // not started, or already stopped
  Hooks().background.Reset();
  Hooks().quit.Reset();
  if (GameModel::Exists()) {
    GameModel::Instance().OnApplicationQuit();
    GameModel::Instance().SetStore(nullptr);
  }
  store->Close();
  store.reset();
}

}  // namespace prismora

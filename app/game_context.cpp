/*
 * Makes, links and drops the game's long-lived single objects. Creating sets up the event bus and
 * the links first, so an instance that needs either while it is being made finds it ready.
 * Resetting ends with those same two steps and leaves it to later callers to make the instances.
 */
#include "app/game_context.h"

#include <memory>

#include "core/game_manager.h"
#include "core/game_start.h"
#include "core/load_table.h"
#include "meta/time_utils.h"
#include "online/http_manager.h"
#include "platform/analytics.h"
#include "platform/android_handle.h"
#include "platform/android_units.h"
#include "profile/audio_manager.h"
#include "profile/game_model.h"
#include "profile/level_generator.h"
#include "platform/utils.h"
#include "engine/events.h"

namespace prismora {

namespace {

// The game's event bus while no app has installed its own (tests without a window, tools).
std::unique_ptr<eng::EventBus>& Bus() {
  static std::unique_ptr<eng::EventBus> bus;
  return bus;
}

void MakeBus() {
  // A repeated call keeps the bus already here, with the handlers registered on it.
  if (Bus()) return;
  Bus() = std::make_unique<eng::EventBus>();
  eng::EventBus::SetDefault(Bus().get());
}

void Wire() {
  // Each link looks its instance up when called instead of holding a pointer, so wiring makes no
  // GameManager and no link outlives a reset instance.
  PlayerServer::SetProvider([]() -> PlayerServer& { return HttpManager::Instance(); });
  LevelFlow::SetProvider([]() -> LevelFlow& { return GameManager::Instance(); });
  // Until a record exists the answer is false, and asking does not create one.
  AndroidUnits::noAdsOwned = [] { return GameModel::Exists() && GameModel::Instance().PlayerData.NoADS; };
  AndroidUnits::debugMode = [] { return GameStart::Instance().isDebug; };
}

}  // namespace

void GameContext::Create() {
  MakeBus();
  Wire();
  AndroidHandle::Instance();
  AudioManager::Instance();
  LoadTable::Instance();
  GlintLevelGenerator::Instance();
  GameModel::Instance();
  GameStart::Instance();
  HttpManager::Instance();
}

void GameContext::Reset() {
  GameManager::ResetForTests();
  HttpManager::ResetForTests();
  TimeUtils::ResetForTests();
  if (GameModel::Exists()) GameModel::Instance().SetStore(nullptr);
  GameModel::ResetForTests();
  GlintLevelGenerator::ResetForTests();
  LoadTable::ResetForTests();
  GameStart::ResetForTests();
  AudioManager::ResetForTests();
  AndroidHandle::ResetForTests();
  AndroidUnits::ResetForTests();
  GameFireBaseReport::ClearRecent();
  HostHelper::ResetForTests();
  // A fresh bus: handlers registered on the old one by instances made without an app are gone.
  eng::EventBus::SetDefault(nullptr);
  // Freed only after the default is cleared, so the default never points at a dead bus.
  Bus().reset();
  MakeBus();
  Wire();
}

}  // namespace prismora

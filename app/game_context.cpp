#include "app/game_context.h"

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

namespace prismora {

namespace {

void Wire() {
  PlayerServer::SetProvider([]() -> PlayerServer& { return HttpManager::Instance(); });
  LevelFlow::SetProvider([]() -> LevelFlow& { return GameManager::Instance(); });
  AndroidUnits::noAdsOwned = [] { return GameModel::Exists() && GameModel::Instance().PlayerData.NoADS; };
  AndroidUnits::debugMode = [] { return GameStart::Instance().isDebug; };
}

}  // namespace

void GameContext::Create() {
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
  Wire();
}

}  // namespace prismora

#include "profile/audio_manager.h"

#include <memory>

#include "engine/app.h"
#include "engine/audio.h"
#include "platform/android_units.h"
#include "profile/game_model.h"

namespace prismora {

namespace {
std::unique_ptr<AudioManager>& Slot() {
  static std::unique_ptr<AudioManager> instance;
  return instance;
}
}  // namespace

AudioManager& AudioManager::Instance() {
  auto& s = Slot();
  if (!s) s.reset(new AudioManager());
  return *s;
}

void AudioManager::ResetForTests() { Slot().reset(); }

void AudioManager::PlaySound(const std::string& name) {
  if (!GameModel::Instance().PlayerData.OpenedAudio) return;
  eng::App* app = eng::App::Current();
  if (!app) return;
  app->audio().Play(name);
}

void AudioManager::ApplySoundSetting() {
  if (GameModel::Instance().PlayerData.OpenedAudio) return;
  if (eng::App* app = eng::App::Current()) app->audio().Close();
}

void AudioManager::StopAllSounds() {
  if (eng::App* app = eng::App::Current()) app->audio().StopAll();
}

void AudioManager::Shake() {
  if (!GameModel::Instance().PlayerData.OpenedShake) return;
  AndroidUnits::ShortVibrate();
}

void AudioManager::ShortShake() { Shake(); }

}  // namespace prismora

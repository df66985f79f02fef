#include "profile/audio_manager.h"

#include <memory>

#include "engine/app.h"
#include "engine/audio.h"
#include "common/game_const.h"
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
  // Every button clicks through Button's click hook, and some handlers ask for the click
  // themselves as well: one tap is one click, so the cue plays once a frame.
  if (name == AudioConst::ButtonClick) {
    if (app == lastClickApp_ && app->frame_count() == lastClickFrame_) return;
    lastClickApp_ = app;
    lastClickFrame_ = app->frame_count();
  }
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

/*
 * Plays cues and vibrations through the current app, each behind the matching player setting
 * except stopping, which ignores it. A tap click leaves its app and frame number behind, and a
 * later request for the click in that same frame is dropped. The order matters: only PlayTapSound
 * records the pair.
 */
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
  // Every button clicks through Button's click hook (PlayTapSound), and some handlers ask for
  // the click themselves as well: one tap is one click.
  if (name == AudioConst::ButtonClick && app == tapApp_ && app->frame_count() == tapFrame_) return;
  app->audio().Play(name);
}

void AudioManager::PlayTapSound() {
  eng::App* app = eng::App::Current();
  if (!GameModel::Instance().PlayerData.OpenedAudio || !app) return;
  if (app == tapApp_ && app->frame_count() == tapFrame_) return;
  // The app is kept with the frame because a frame number alone would also match the same frame of
  // another app; the pointer is only compared, never followed.
  tapApp_ = app;
  tapFrame_ = app->frame_count();
  app->audio().Play(AudioConst::ButtonClick);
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

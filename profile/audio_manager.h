// AudioManager: the one way to play a sound cue or vibrate. Reads the player's settings
// (PlayerData.OpenedAudio / OpenedShake) at every call, so a toggle applies to the next cue.
#pragma once

#include <string>

namespace prismora {

class AudioManager {
 public:
  static AudioManager& Instance();
  static void ResetForTests();

  // Plays the cue once (AudioConst names) when sound is on; nothing otherwise or without an app.
  // The button click plays at most once a frame (a tap asks for it from the button and often
  // from its handler too).
  void PlaySound(const std::string& name);
  // Follows the sound setting: with sound off the audio device is closed (nothing can play, so
  // SDL's mixing thread need not run); with sound on the next cue opens it again.
  void ApplySoundSetting();
  // Stops every cue that is playing (whatever the sound setting).
  void StopAllSounds();
  // A short vibration (native bridge) when vibration is on.
  void Shake();
  // The same as Shake().
  void ShortShake();

 private:
  AudioManager() = default;
  const void* lastClickApp_ = nullptr;
  int lastClickFrame_ = -1;
};

}  // namespace prismora

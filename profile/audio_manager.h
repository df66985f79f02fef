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
  // A button click asked for in the frame of a button's tap (PlayTapSound) is not played again.
  void PlaySound(const std::string& name);
  // The click of a button's tap (Button's click hook); the handler's own request for the click
  // in the same frame is then skipped, so a tap is one click.
  void PlayTapSound();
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
  const void* tapApp_ = nullptr;
  int tapFrame_ = -1;
};

}  // namespace prismora

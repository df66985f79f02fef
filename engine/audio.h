// Named sound cues through SDL2_mixer (assets/sounds/NAME.wav). Silent when there is no device.
//
// The device is opened on demand: the first cue played opens it (when the app allows a device
// at all), Close() shuts it and SDL's audio thread with it, and the next cue opens it again. The
// game closes it while sound is switched off, so a silent game runs no mixing thread.
#pragma once

#include <map>
#include <string>
#include <vector>

struct Mix_Chunk;

namespace eng {

class AudioPlayer {
 public:
  AudioPlayer() = default;
  ~AudioPlayer();
  // Whether cues may open a device (the app allows one with a window and its audio option).
  void SetDeviceAllowed(bool allowed);
  bool device_allowed() const { return allowed_; }
  // Opens the audio device now; false (one warning, then silent until Close) when none can be
  // opened.
  bool Open();
  // Stops every cue, frees the loaded cues and closes the device (and SDL's audio subsystem,
  // threads included). The next cue played opens it again.
  void Close();
  bool device_open() const { return open_; }
  // Plays a cue by name; unknown cues log one error per name. Every request is recorded.
  void Play(const std::string& cue);
  // Stops every cue that is playing (recorded as a stop request).
  void StopAll();
  int stop_count() const { return stops_; }
  // Vibration requests (there is no motor on a desktop): recorded and logged at info level.
  void Vibrate(int milliseconds);
  // What was requested, oldest first (kept to the last 256 entries), for tests.
  const std::vector<std::string>& played() const { return played_; }
  const std::vector<int>& vibrations() const { return vibrations_; }
  void ClearHistory() {
    played_.clear();
    vibrations_.clear();
  }

 private:
  bool allowed_ = false;
  bool open_ = false;
  bool open_failed_ = false;  // warned once; no new attempt until Close or SetDeviceAllowed
  bool subsystem_ = false;    // this player initialised SDL's audio subsystem
  std::map<std::string, Mix_Chunk*> chunks_;
  std::map<std::string, bool> missing_;
  std::vector<std::string> played_;
  std::vector<int> vibrations_;
  int stops_ = 0;
};

}  // namespace eng

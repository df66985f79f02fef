// Named sound cues through SDL2_mixer (assets/sounds/NAME.wav). Silent when there is no device.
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
  // Opens the audio device; false (one warning, then silent) when none can be opened.
  bool Open();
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
  bool open_ = false;
  std::map<std::string, Mix_Chunk*> chunks_;
  std::map<std::string, bool> missing_;
  std::vector<std::string> played_;
  std::vector<int> vibrations_;
  int stops_ = 0;
};

}  // namespace eng

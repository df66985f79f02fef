/*
 * Plays sound files by cue name through SDL_mixer, opening the device and loading each file on
 * first use. Play records a request before anything can fail, so the history fills even without a
 * device. Loaded chunks are cached only while the device stays open, and Close resets both the
 * cache and a failed open.
 */
#include "engine/audio.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include "engine/log.h"
#include "engine/resources.h"

namespace eng {

AudioPlayer::~AudioPlayer() { Close(); }

void AudioPlayer::SetDeviceAllowed(bool allowed) {
  allowed_ = allowed;
  open_failed_ = false;
  if (!allowed) Close();
}

bool AudioPlayer::Open() {
  if (open_) return true;
  if (open_failed_) return false;
  if (!SDL_WasInit(SDL_INIT_AUDIO)) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
      LogWarning(std::string("audio: no device, sounds are off (") + SDL_GetError() + ")");
      open_failed_ = true;
      return false;
    }
    // Lets Close shut down only a subsystem started here, even when the mixer then fails to open.
    subsystem_ = true;
  }
  if (Mix_OpenAudio(44100, AUDIO_S16SYS, 2, 1024) != 0) {
    LogWarning(std::string("audio: cannot open the device, sounds are off (") + Mix_GetError() + ")");
    open_failed_ = true;
    return false;
  }
  Mix_AllocateChannels(16);
  open_ = true;
  return true;
}

void AudioPlayer::Close() {
  // Cues are converted to the device's format when loaded: a reopened device loads them again.
  if (open_) Mix_HaltChannel(-1);
  // Chunks are freed before Mix_CloseAudio, while the mixer still exists.
  for (auto& [k, c] : chunks_)
    if (c) Mix_FreeChunk(c);
  chunks_.clear();
  if (open_) Mix_CloseAudio();
  open_ = false;
  open_failed_ = false;
  // The audio drivers may keep threads of their own while the subsystem is up.
  if (subsystem_ && SDL_WasInit(SDL_INIT_AUDIO)) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  subsystem_ = false;
}

void AudioPlayer::Play(const std::string& cue) {
  played_.push_back(cue);
  // The 257th entry drops the oldest 128, leaving 129.
  if (played_.size() > 256) played_.erase(played_.begin(), played_.begin() + 128);
  if (!open_ && !(allowed_ && Open())) return;
  auto it = chunks_.find(cue);
  if (it == chunks_.end()) {
    std::string path = AssetsDir() + "/sounds/" + cue + ".wav";
    bool safe = cue.find('/') == std::string::npos && cue.find("..") == std::string::npos;
    Mix_Chunk* c = safe ? Mix_LoadWAV(path.c_str()) : nullptr;
    if (!c && !missing_[cue]) {
      missing_[cue] = true;
      LogError("sound cue missing: " + cue);
    }
    // A failed load is cached as null, so the file is not tried again until Close; missing_
    // outlives Close, which keeps it to one error per name.
    it = chunks_.emplace(cue, c).first;
  }
  if (it->second) Mix_PlayChannel(-1, it->second, 0);
}

void AudioPlayer::StopAll() {
  ++stops_;
  if (open_) Mix_HaltChannel(-1);
}

void AudioPlayer::Vibrate(int milliseconds) {
  vibrations_.push_back(milliseconds);
  if (vibrations_.size() > 256) vibrations_.erase(vibrations_.begin(), vibrations_.begin() + 128);
}

}  // namespace eng

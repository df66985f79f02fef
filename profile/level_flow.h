// The play state as the level-end screens see it: they sit one folder beneath it, so they ask
// through this interface what was played and start the next level through it. The play state
// provides it (the game context wires the provider at start-up and in every test); a screen
// used before that logs an error and does nothing.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "core/load_table.h"
#include "engine/log.h"

namespace prismora {

class LevelFlow {
 public:
  virtual ~LevelFlow() = default;
  // Replaying a numbered level below the player's current one (no rewards).
  virtual bool NoRewardLevel() const = 0;
  // A special level is being played (taller tubes; its own win dialog, no level progress).
  virtual bool SpecialLevel() const = 0;
  // The level record being played; none for a daily level.
  virtual std::shared_ptr<LevelData> CurrentLevelData() const = 0;
  // Moves made in the attempt being played (the winning count once won); -1 when unknown.
  virtual int MovesMade() const { return -1; }
  // A level from a code: its line on the win panel ("12 moves - best possible 9"); empty for
  // every other level.
  virtual std::string CodeLevelResult() const { return {}; }
  // Loads and shows a level (see GameManager::StartLevel).
  virtual void StartLevel(bool refresh, int SPId, int selectLevel) = 0;

  // The wired play state, or null (with an error naming the caller) when none is wired.
  static LevelFlow* Get(const char* caller) {
    if (Provider()) return &Provider()();
    eng::LogError(std::string(caller) + ": the play state is not wired; nothing done");
    return nullptr;
  }
  static void SetProvider(std::function<LevelFlow&()> provider) { Provider() = std::move(provider); }

 private:
  static std::function<LevelFlow&()>& Provider() {
    static std::function<LevelFlow&()> provider;
    return provider;
  }
};

}  // namespace prismora

// What the program hands the game when it starts, and the game's entry points.
#pragma once

#include <string>

#include "engine/settings.h"

namespace eng {
class App;
}

namespace prismora {

struct LaunchOptions {
  std::string data_dir;      // key-value store and other saved files
  std::string settings_file; // may be empty
  eng::Settings settings;    // already loaded (defaults for missing keys)
  bool debug = false;        // --debug (or the settings' "debug")
  bool scripted = false;     // driven by --script: exact 1/60 s frames
};

// Builds the game's long-lived objects and opens the first screen. False when start-up cannot
// go on (the reason is logged).
bool StartGame(eng::App& app, const LaunchOptions& opts);
// Saves what must be saved and tears the game down (the window is closing).
void StopGame();

}  // namespace prismora

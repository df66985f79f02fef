// What the program hands the game when it starts (read by start-up; filled by app/main.cpp).
#pragma once

#include <string>

#include "engine/settings.h"

namespace prismora {

struct LaunchOptions {
  std::string data_dir;      // key-value store and other saved files
  std::string settings_file; // may be empty
  eng::Settings settings;    // already loaded (defaults for missing keys)
  bool debug = false;        // --debug (or the settings' "debug")
  bool scripted = false;     // driven by --script: exact 1/60 s frames
};

}  // namespace prismora

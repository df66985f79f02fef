// The game's entry points (what the program hands it: common/launch_options.h).
#pragma once

#include "common/launch_options.h"

namespace eng {
class App;
}

namespace prismora {

// Builds the game's long-lived objects and opens the first screen. False when start-up cannot
// go on (the reason is logged as an error): the store cannot be opened, or no level loads.
bool StartGame(eng::App& app, const LaunchOptions& opts);
// Saves what must be saved and tears the game down (the window is closing).
void StopGame();

}  // namespace prismora

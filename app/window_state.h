// The window's size and fullscreen state, remembered in the data dir ("window.json") so the next
// start opens the window as the player left it.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace prismora {

struct WindowState {
  int width = 540, height = 960;  // pixels, the size while not fullscreen
  bool fullscreen = false;
};

// Reads the file; nullopt when there is none, and (with a warning naming the fault) when it is
// not a regular file of at most kMaxWindowStateBytes holding a JSON object with sizes from 100 to
// 10000 and a bool "fullscreen".
inline constexpr size_t kMaxWindowStateBytes = 1024 * 1024;
std::optional<WindowState> LoadWindowState(const std::string& file);
// Writes it whole (a temporary file renamed over the old one); false, with an error, when not.
bool SaveWindowState(const std::string& file, const WindowState& state);

}  // namespace prismora

// Calls into the host system that the game makes through the engine: opening an address in the
// system's browser or mail program and putting text on (or taking it from) the clipboard. Both need a running
// window (the SDL video subsystem); without one they fail with *error saying so.
#pragma once

#include <optional>
#include <string>

namespace eng {

// Opens the address with the system's handler; false (and *error) when the system refused.
bool OpenUrl(const std::string& url, std::string* error);
// Puts the text on the system clipboard; false (and *error) when that failed.
bool SetClipboardText(const std::string& text, std::string* error);
// The clipboard's text; nullopt (and *error) when there is none or it cannot be read.
std::optional<std::string> GetClipboardText(std::string* error);

}  // namespace eng

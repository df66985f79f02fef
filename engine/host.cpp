/*
 * Wraps SDL's URL and clipboard calls, turning their results into a bool or an optional and
 * filling *error, when given, only on failure.
 */
#include "engine/host.h"

#include <SDL.h>

namespace eng {

bool OpenUrl(const std::string& url, std::string* error) {
  if (SDL_OpenURL(url.c_str()) == 0) return true;
  if (error) *error = SDL_GetError();
  return false;
}

bool SetClipboardText(const std::string& text, std::string* error) {
  if (SDL_SetClipboardText(text.c_str()) == 0) return true;
  if (error) *error = SDL_GetError();
  return false;
}

std::optional<std::string> GetClipboardText(std::string* error) {
  if (!SDL_HasClipboardText()) {
    if (error) *error = "the clipboard holds no text";
    return std::nullopt;
  }
  char* text = SDL_GetClipboardText();
  if (!text) {
    if (error) *error = SDL_GetError();
    return std::nullopt;
  }
  // Copied before the release, since SDL allocated the buffer and takes it back through SDL_free.
  std::string out = text;
  SDL_free(text);
  return out;
}

}  // namespace eng

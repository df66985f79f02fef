/*
 * Decodes an image with SDL_image, converts it to one fixed byte order and copies it out, touching
 * *out only after both steps have succeeded.
 */
#include "engine/image_file.h"

#include <SDL.h>
#include <SDL_image.h>

#include <cstring>

namespace eng {

bool ReadRgbaImage(const std::string& path, RgbaImage* out, std::string* error) {
  SDL_Surface* raw = IMG_Load(path.c_str());
  if (!raw) {
    if (error) *error = IMG_GetError();
    return false;
  }
  SDL_Surface* s = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_RGBA32, 0);
  SDL_FreeSurface(raw);
  if (!s) {
    if (error) *error = SDL_GetError();
    return false;
  }
  out->width = s->w;
  out->height = s->h;
  out->pixels.resize(static_cast<size_t>(s->w) * s->h * 4);
  // Copied row by row because SDL may pad rows: pitch can exceed w * 4, while the output has no
  // gaps.
  for (int y = 0; y < s->h; ++y)
    std::memcpy(out->pixels.data() + static_cast<size_t>(y) * s->w * 4,
                static_cast<const uint8_t*>(s->pixels) + static_cast<size_t>(y) * s->pitch,
                static_cast<size_t>(s->w) * 4);
  SDL_FreeSurface(s);
  return true;
}

}  // namespace eng

// Reading an image file into plain RGBA pixels, for tools that check screenshots.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace eng {

struct RgbaImage {
  int width = 0, height = 0;
  std::vector<uint8_t> pixels;  // rows top to bottom, 4 bytes per pixel (R, G, B, A)
};

// Reads a PNG (or another format the image loader knows); false (and *error) when it cannot.
bool ReadRgbaImage(const std::string& path, RgbaImage* out, std::string* error);

}  // namespace eng

// The tube's geometry in reference units, shared by the level screen and the art generator that
// draws the tubes (no other include: the art tool uses it alone).
#pragma once

namespace prismora::tube_geometry {

constexpr int kSlotPitch = 122;  // distance between the centres of two ball slots
constexpr int kSlotBase = 91;    // centre of slot 0 above the tube's bottom
constexpr int kImageExtra = 42;  // the image's height beyond capacity * kSlotPitch
constexpr int kImageWidth = 140;

// Height of the tube image for a capacity.
constexpr int ImageHeight(int capacity) { return capacity * kSlotPitch + kImageExtra; }

}  // namespace prismora::tube_geometry

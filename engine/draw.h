// What a frame draws: a flat list built from the node tree in tree order, consumed by a backend.
#pragma once

#include <string>
#include <vector>

#include "engine/math.h"

namespace eng {

struct Sprite;

enum class TextAlign { Left, Center, Right };

struct DrawItem {
  enum class Kind { Sprite, Rect, Text, Overlay };
  Kind kind = Kind::Rect;
  Affine world;          // node local space -> world
  Rect local;            // rectangle in node local space
  Color color;           // tint, alpha already multiplied by group alpha
  bool clipped = false;  // clip is valid
  Rect clip;             // world-space clip rectangle
  // Sprite; fill < 1 draws only that left part of it (bars): plain sprites are cropped,
  // nine-slices shrink their middle.
  const Sprite* sprite = nullptr;
  float fill = 1;
  // Text
  const std::string* text = nullptr;
  int font_size = 40;
  bool bold = false;
  TextAlign align = TextAlign::Center;
  bool wrap = false;
  // Overlay: a dark layer over `local` with a hole (rect or ellipse) in world units.
  bool hole_circle = false;
  Rect hole;
  float feather = 0;  // a rectangular hole's edge fades over this many world units
  bool decorative = false;  // drawn by a decorative node (or under one)
};

struct DrawList {
  std::vector<DrawItem> items;
  void Clear() { items.clear(); }
};

// State passed down the tree while the list is built.
struct DrawContext {
  Affine world;
  float alpha = 1;
  bool clipped = false;
  Rect clip;
  bool decorative = false;  // inside a decorative subtree
};

}  // namespace eng

/*
 * Converts colours to and from hex text, intersects rectangles and does the arithmetic of 2D
 * transforms, all on plain values without shared state. Compose builds a transform, operator*
 * chains two with the right one applied first, and Inverse undoes one.
 */
#include "engine/math.h"

#include <algorithm>
#include <cstdio>

namespace eng {

namespace {
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}
}  // namespace

bool Color::Parse(std::string_view text, Color* out) {
  if (text.size() != 7 && text.size() != 9) return false;
  if (text[0] != '#') return false;
  // Alpha stays 255 when the text has only six digits: "#FF8000" gives 255, 128, 0, 255.
  int v[4] = {0, 0, 0, 255};
  for (size_t i = 0; i + 1 < text.size(); i += 2) {
    int hi = HexDigit(text[i + 1]), lo = HexDigit(text[i + 2]);
    if (hi < 0 || lo < 0) return false;
    v[i / 2] = hi * 16 + lo;
  }
  *out = Color(v[0] / 255.f, v[1] / 255.f, v[2] / 255.f, v[3] / 255.f);
  return true;
}

std::string Color::ToHex() const {
  // Adding 0.5 rounds to the nearest step: 0.5 becomes 128, written as 80.
  auto c = [](float f) { return static_cast<int>(std::clamp(f, 0.f, 1.f) * 255.f + 0.5f); };
  char buf[16];
  std::snprintf(buf, sizeof buf, "#%02X%02X%02X%02X", c(r), c(g), c(b), c(a));
  return buf;
}

Rect Rect::Intersect(const Rect& o) const {
  float x0 = std::max(x, o.x), y0 = std::max(y, o.y);
  float x1 = std::min(x + w, o.x + o.w), y1 = std::min(y + h, o.y + o.h);
  // Rectangles that do not overlap give a zero width or height, so Empty() is true.
  return {x0, y0, std::max(0.f, x1 - x0), std::max(0.f, y1 - y0)};
}

// Scales first, then rotates, then translates.
Affine Affine::Compose(Vec2 t, float rotationDeg, Vec2 s) {
  float rad = rotationDeg * 3.14159265358979f / 180.f;
  float cs = std::cos(rad), sn = std::sin(rad);
  Affine m;
  m.a = cs * s.x;
  m.b = sn * s.x;
  m.c = -sn * s.y;
  m.d = cs * s.y;
  m.tx = t.x;
  m.ty = t.y;
  return m;
}

Affine Affine::operator*(const Affine& o) const {
  Affine m;
  m.a = a * o.a + c * o.b;
  m.b = b * o.a + d * o.b;
  m.c = a * o.c + c * o.d;
  m.d = b * o.c + d * o.d;
  m.tx = a * o.tx + c * o.ty + tx;
  m.ty = b * o.tx + d * o.ty + ty;
  return m;
}

Affine Affine::Inverse() const {
  float det = a * d - b * c;
  Affine m;
  // A transform flattened by a zero scale has no inverse; the identity is returned instead.
  if (det == 0) return m;
  float inv = 1.f / det;
  m.a = d * inv;
  m.b = -b * inv;
  m.c = -c * inv;
  m.d = a * inv;
  m.tx = -(m.a * tx + m.c * ty);
  m.ty = -(m.b * tx + m.d * ty);
  return m;
}

float Affine::RotationDeg() const { return std::atan2(b, a) * 180.f / 3.14159265358979f; }

// The lengths of the matrix columns, so the sign of a mirroring scale is lost.
Vec2 Affine::ScaleFactors() const {
  return {std::sqrt(a * a + b * b), std::sqrt(c * c + d * d)};
}

}  // namespace eng

// A tiny stroke font for the few labels baked into sprites (medal numbers, multiplier marks,
// the question mark). Drawing our own strokes keeps the output independent of installed fonts.
#include <cmath>

#include "art.h"

namespace art {

namespace {
constexpr double kGap = 0.2;  // space between glyphs, in glyph heights

// Characters without a shape in glyph_path also get 0.6, so a space, for example, leaves a blank
// in the label.
double unit_width(char c) {
  switch (c) {
    case '1': return 0.42;
    case '!': return 0.2;
    default: return 0.6;
  }
}
}  // namespace

// This is the advance to the next glyph, gap included: '1' at h = 44 gives (0.42 + 0.2) * 44 =
// 27.28.
double glyph_width(char c, double h) { return (unit_width(c) + kGap) * h; }

// Only adds to the current path, with (x, y) as the top left corner; the caller sets the pen and
// strokes. The dots of '?' and '!' are zero-length lines, which show up only with round line caps.
void glyph_path(cairo_t* cr, char c, double x, double y, double h) {
  // Glyphs are designed in a unit box (width about 0.6, height 1, y down) and mapped to (x, y, h).
  auto X = [&](double u) { return x + u * h; };
  auto Y = [&](double v) { return y + v * h; };
  auto M = [&](double u, double v) { cairo_move_to(cr, X(u), Y(v)); };
  auto L = [&](double u, double v) { cairo_line_to(cr, X(u), Y(v)); };
  auto A = [&](double u, double v, double r, double a0, double a1) {
    cairo_arc(cr, X(u), Y(v), r * h, a0, a1);
  };
  auto C = [&](double u1, double v1, double u2, double v2, double u3, double v3) {
    cairo_curve_to(cr, X(u1), Y(v1), X(u2), Y(v2), X(u3), Y(v3));
  };
  auto ellipse = [&](double u, double v, double rx, double ry) {
    cairo_save(cr);
    cairo_translate(cr, X(u), Y(v));
    cairo_scale(cr, rx * h, ry * h);
    cairo_new_sub_path(cr);
    cairo_arc(cr, 0, 0, 1, 0, 2 * kPi);
    cairo_close_path(cr);
    cairo_restore(cr);
  };
  // Without a fresh sub-path, cairo_arc would draw a line from the previous glyph's end to glyphs
  // that begin with an arc, such as '2'. Inside '3' that joining line is wanted: it bridges the
  // gap from v = 0.5 to 0.49.
  cairo_new_sub_path(cr);
  switch (c) {
    case '0': ellipse(0.3, 0.5, 0.27, 0.48); break;
    case '1': M(0.04, 0.22); L(0.26, 0.02); L(0.26, 1.0); break;
    case '2': A(0.3, 0.29, 0.26, kPi, 2 * kPi + 0.55); L(0.04, 1.0); L(0.58, 1.0); break;
    case '3':
      A(0.3, 0.265, 0.235, kPi * 1.1, kPi * 2.5);
      A(0.3, 0.745, 0.255, -kPi / 2, kPi * 0.92);
      break;
    case '4': M(0.44, 1.0); L(0.44, 0.02); L(0.02, 0.7); L(0.6, 0.7); break;
    case '5': M(0.55, 0.02); L(0.1, 0.02); L(0.07, 0.46); A(0.3, 0.69, 0.29, -2.3, 2.6); break;
    case '6':
      ellipse(0.3, 0.7, 0.28, 0.28);
      cairo_new_sub_path(cr);
      M(0.52, 0.03); C(0.2, 0.08, 0.02, 0.38, 0.02, 0.7);
      break;
    case '7': M(0.03, 0.02); L(0.58, 0.02); L(0.2, 1.0); break;
    case '8': ellipse(0.3, 0.255, 0.22, 0.235); ellipse(0.3, 0.74, 0.27, 0.26); break;
    case '9':
      ellipse(0.3, 0.3, 0.28, 0.28);
      cairo_new_sub_path(cr);
      M(0.58, 0.3); C(0.58, 0.62, 0.4, 0.92, 0.08, 0.97);
      break;
    case 'x': M(0.06, 0.36); L(0.54, 1.0); cairo_new_sub_path(cr); M(0.54, 0.36); L(0.06, 1.0); break;
    case '?':
      A(0.3, 0.28, 0.25, kPi, 2 * kPi + 0.45);
      C(0.45, 0.5, 0.3, 0.5, 0.3, 0.7);
      cairo_new_sub_path(cr);
      M(0.3, 0.96); L(0.3, 0.96);
      break;
    case '+': M(0.3, 0.25); L(0.3, 0.85); cairo_new_sub_path(cr); M(0.0, 0.55); L(0.6, 0.55); break;
    case '!':
      M(0.1, 0.02); L(0.1, 0.68);
      cairo_new_sub_path(cr);
      M(0.1, 0.96); L(0.1, 0.96);
      break;
    default: break;
  }
}

// Centres the text on (cx, cy). weight is a fraction of h, while outline_weight is in the
// context's units and is added on both sides.
void draw_label(cairo_t* cr, const std::string& text, double cx, double cy, double h, RGB fill,
                RGB outline, double weight, double outline_weight) {
  double total = 0;
  for (char c : text) total += glyph_width(c, h);
  // The last glyph needs no gap after it. For "1" at h = 44 the total is 27.28 - 8.8 = 18.48, so x
  // starts 9.24 left of cx.
  total -= kGap * h;
  cairo_save(cr);
  cairo_new_path(cr);
  double x = cx - total / 2;
  for (char c : text) {
    glyph_path(cr, c, x, cy - h / 2, h);
    x += glyph_width(c, h);
  }
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  if (outline_weight > 0) {
    set(cr, outline);
    // The wider outline is stroked first for the whole text, so it cannot cover a neighbour's
    // fill. With weight 0.2, h = 44 and outline_weight 3.5 the pen is 15.8 wide, then 8.8, leaving
    // 3.5 visible on each side.
    cairo_set_line_width(cr, weight * h + 2 * outline_weight);
    cairo_stroke_preserve(cr);
  }
  set(cr, fill);
  cairo_set_line_width(cr, weight * h);
  cairo_stroke(cr);
  cairo_restore(cr);
}

}  // namespace art

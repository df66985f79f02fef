// Avatars "Head/1".."Head/8" (round animal faces) and medals "Rank/Rank_1".."Rank_3".
#include <cmath>
#include <string>

#include "art.h"

namespace art {

namespace {

// Paints over whatever is already there, so the order of the calls decides what is in front.
// cairo_new_path drops any path left by earlier drawing, and an alpha a below 1 lets the colour
// underneath show through.
void disc(cairo_t* cr, double x, double y, double r, RGB c, double a = 1.0) {
  cairo_new_path(cr);
  cairo_arc(cr, x, y, r, 0, 2 * kPi);
  set(cr, c, a);
  cairo_fill(cr);
}

// rx and ry are half-axes and must not be zero, since cairo rejects a matrix that cannot be
// inverted. rot is in radians and, with y pointing down, a positive value turns the oval
// clockwise.
void oval(cairo_t* cr, double x, double y, double rx, double ry, RGB c, double rot = 0) {
  cairo_save(cr);
  cairo_translate(cr, x, y);
  cairo_rotate(cr, rot);
  cairo_scale(cr, rx, ry);
  cairo_new_path(cr);
  cairo_arc(cr, 0, 0, 1, 0, 2 * kPi);
  // Restoring before the fill is fine because the path is not part of the saved state: its points
  // were already transformed when they were added.
  cairo_restore(cr);
  set(cr, c);
  cairo_fill(cr);
}

// The pair is mirrored around x = 80, the middle of the 160 px picture. The white glint's offset
// is not multiplied by s, so both eyes are lit from the upper right: with r = 7 it sits about 2 px
// right of and 2.5 px above each centre.
void eyes(cairo_t* cr, double y, double dx, double r) {
  for (int s = -1; s <= 1; s += 2) {
    disc(cr, 80 + s * dx, y, r, hex(0x2A2230));
    disc(cr, 80 + s * dx + r * 0.3, y - r * 0.35, r * 0.35, {1, 1, 1});
  }
}

// With y down, the angles from 0.2 pi to 0.8 pi run through the bottom of the circle, which makes
// the curve a smile. For y = 112 and w = 12 the centre is at 107.2, the radius is 7.2 and the
// lowest point is 114.4. The round cap and the line width stay set on cr afterwards.
void smile(cairo_t* cr, double y, double w) {
  cairo_new_path(cr);
  cairo_arc(cr, 80, y - w * 0.4, w * 0.6, kPi * 0.2, kPi * 0.8);
  set(cr, hex(0x2A2230));
  cairo_set_line_width(cr, 4);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_stroke(cr);
}

void cheeks(cairo_t* cr, double y, double dx) {
  disc(cr, 80 - dx, y, 9, hex(0xFF7F9A), 0.45);
  disc(cr, 80 + dx, y, 9, hex(0xFF7F9A), 0.45);
}

// dir moves the tip sideways: -1 leans it left, 1 leans it right. For x = 44, y = 48, s = 26 and
// dir = -1 the tip lands at (38.8, 22) and the base at y = 58.4. Callers draw the head afterwards
// so that it overlaps the lower part of the ear.
void ear_tri(cairo_t* cr, double x, double y, double s, double dir, RGB c, RGB in) {
  cairo_new_path(cr);
  cairo_move_to(cr, x - s * 0.6, y + s * 0.4);
  cairo_line_to(cr, x + dir * s * 0.2, y - s);
  cairo_line_to(cr, x + s * 0.6, y + s * 0.4);
  cairo_close_path(cr);
  set(cr, c);
  cairo_fill(cr);
  cairo_new_path(cr);
  cairo_move_to(cr, x - s * 0.3, y + s * 0.2);
  cairo_line_to(cr, x + dir * s * 0.12, y - s * 0.55);
  cairo_line_to(cr, x + s * 0.3, y + s * 0.2);
  cairo_close_path(cr);
  set(cr, in);
  cairo_fill(cr);
}

// n must be 1 to 8, because n - 1 indexes bgs before the switch is reached; the default branch
// serves 8. The case order must match the names table in gen_faces.
void face(cairo_t* cr, int n) {
  const uint32_t bgs[8] = {0x8FD3FF, 0xFFD98F, 0xB8F0A8, 0xFFB8C8, 0xD2C2FF, 0x9FE8DA, 0xFFC79A, 0xC8DCF0};
  // background disc with a white ring
  disc(cr, 80, 80, 78, {1, 1, 1});
  disc(cr, 80, 80, 72, hex(bgs[n - 1]));
  cairo_save(cr);
  cairo_new_path(cr);
  cairo_arc(cr, 80, 80, 72, 0, 2 * kPi);
  // Keeps the animal inside the coloured disc of radius 72, so parts that reach further, such as
  // the tips of the bunny's ears, are cut along its edge.
  cairo_clip(cr);
  switch (n) {
    case 1: {  // cat
      RGB fur = hex(0xF5A54A), in = hex(0xFFD2B0);
      ear_tri(cr, 44, 48, 26, -1, fur, in);
      ear_tri(cr, 116, 48, 26, 1, fur, in);
      oval(cr, 80, 92, 50, 44, fur);
      oval(cr, 80, 108, 24, 16, hex(0xFFF1E0));
      eyes(cr, 86, 20, 7);
      disc(cr, 80, 100, 5, hex(0xE8607A));
      smile(cr, 112, 12);
      cairo_set_line_width(cr, 2.5);
      set(cr, hex(0x8A5A2A));
      for (int s = -1; s <= 1; s += 2)
        for (int i = 0; i < 2; ++i) {
          // The upper whisker rises from y = 104 to 100 and the lower one drops from 111 to 112,
          // so they fan out. All four go into one path for a single stroke, with the round caps
          // left by smile.
          cairo_move_to(cr, 80 + s * 28, 104 + i * 7);
          cairo_line_to(cr, 80 + s * 50, 100 + i * 12);
        }
      cairo_stroke(cr);
      break;
    }
    case 2: {  // dog
      RGB fur = hex(0xC98A55);
      oval(cr, 80, 92, 48, 44, fur);
      // The ears come after the head so that they hang over its sides. The opposite rotations
      // swing their lower ends outward by about 8 px.
      oval(cr, 36, 86, 16, 34, hex(0x7A4A2A), 0.25);
      oval(cr, 124, 86, 16, 34, hex(0x7A4A2A), -0.25);
      oval(cr, 80, 110, 26, 20, hex(0xF6E0C8));
      eyes(cr, 84, 18, 7);
      oval(cr, 80, 100, 9, 6, hex(0x2A2230));
      smile(cr, 116, 10);
      break;
    }
    case 3: {  // frog
      RGB skin = hex(0x5CC16A);
      disc(cr, 52, 60, 20, skin);
      disc(cr, 108, 60, 20, skin);
      oval(cr, 80, 96, 56, 42, skin);
      disc(cr, 52, 60, 13, {1, 1, 1});
      disc(cr, 108, 60, 13, {1, 1, 1});
      disc(cr, 54, 62, 7, hex(0x2A2230));
      disc(cr, 110, 62, 7, hex(0x2A2230));
      cairo_new_path(cr);
      cairo_arc(cr, 80, 92, 30, kPi * 0.15, kPi * 0.85);
      set(cr, hex(0x2A6A30));
      cairo_set_line_width(cr, 4.5);
      cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
      cairo_stroke(cr);
      cheeks(cr, 106, 38);
      break;
    }
    case 4: {  // bunny
      RGB fur = hex(0xF6F2F0), in = hex(0xFFB8C8);
      oval(cr, 58, 36, 13, 34, fur, -0.15);
      oval(cr, 102, 36, 13, 34, fur, 0.15);
      oval(cr, 58, 38, 6, 24, in, -0.15);
      oval(cr, 102, 38, 6, 24, in, 0.15);
      oval(cr, 80, 98, 48, 42, fur);
      eyes(cr, 92, 18, 6.5);
      disc(cr, 80, 104, 5, hex(0xF07A95));
      smile(cr, 116, 10);
      cheeks(cr, 108, 30);
      break;
    }
    case 5: {  // bear
      RGB fur = hex(0x9A6A48);
      disc(cr, 42, 52, 18, fur);
      disc(cr, 118, 52, 18, fur);
      disc(cr, 42, 52, 9, hex(0xD9A98A));
      disc(cr, 118, 52, 9, hex(0xD9A98A));
      oval(cr, 80, 92, 50, 46, fur);
      oval(cr, 80, 110, 24, 18, hex(0xE8C8A8));
      eyes(cr, 84, 20, 7);
      oval(cr, 80, 102, 9, 6, hex(0x2A2230));
      smile(cr, 118, 9);
      break;
    }
    case 6: {  // panda
      RGB w = hex(0xFFFFFF), b = hex(0x2E2A35);
      disc(cr, 42, 52, 18, b);
      disc(cr, 118, 52, 18, b);
      oval(cr, 80, 92, 50, 46, w);
      // The tilted dark patches must come before the small white discs, which stand in for eyes()
      // here because dark eyes would vanish on them.
      oval(cr, 58, 88, 14, 18, b, 0.5);
      oval(cr, 102, 88, 14, 18, b, -0.5);
      disc(cr, 60, 86, 5, {1, 1, 1});
      disc(cr, 100, 86, 5, {1, 1, 1});
      oval(cr, 80, 104, 8, 5.5, b);
      smile(cr, 120, 9);
      cheeks(cr, 108, 34);
      break;
    }
    case 7: {  // fox
      RGB fur = hex(0xF07A2E);
      ear_tri(cr, 44, 46, 28, -1, fur, hex(0x5A2A10));
      ear_tri(cr, 116, 46, 28, 1, fur, hex(0x5A2A10));
      cairo_new_path(cr);
      // Both fox shapes end at the point where they start and share the chin point (80, 138), so
      // the light lower face meets the fur exactly at the tip.
      cairo_move_to(cr, 30, 76);
      cairo_curve_to(cr, 40, 50, 120, 50, 130, 76);
      cairo_curve_to(cr, 128, 110, 100, 136, 80, 138);
      cairo_curve_to(cr, 60, 136, 32, 110, 30, 76);
      set(cr, fur);
      cairo_fill(cr);
      cairo_new_path(cr);
      cairo_move_to(cr, 36, 92);
      cairo_curve_to(cr, 60, 96, 70, 110, 80, 138);
      cairo_curve_to(cr, 90, 110, 100, 96, 124, 92);
      cairo_curve_to(cr, 118, 120, 96, 136, 80, 138);
      cairo_curve_to(cr, 64, 136, 42, 120, 36, 92);
      set(cr, hex(0xFFF4E8));
      cairo_fill(cr);
      eyes(cr, 84, 20, 6.5);
      oval(cr, 80, 126, 7, 5, hex(0x2A2230));
      break;
    }
    default: {  // penguin
      RGB b = hex(0x2E3A55);
      oval(cr, 80, 96, 54, 52, b);
      oval(cr, 80, 104, 38, 38, hex(0xFFFFFF));
      eyes(cr, 92, 16, 6.5);
      cairo_new_path(cr);
      cairo_move_to(cr, 70, 104);
      cairo_line_to(cr, 90, 104);
      cairo_line_to(cr, 80, 116);
      cairo_close_path(cr);
      set(cr, hex(0xF5A623));
      cairo_fill(cr);
      cheeks(cr, 110, 30);
      break;
    }
  }
  // Drops the clip before the rim is drawn. The rim covers radii 75.5 to 78.5, wholly outside the
  // clip's 72, so it would not appear at all otherwise.
  cairo_restore(cr);
  cairo_new_path(cr);
  cairo_arc(cr, 80, 80, 77, 0, 2 * kPi);
  set(cr, hex(0x2E4F8F), 0.5);
  cairo_set_line_width(cr, 3);
  cairo_stroke(cr);
}

// place must be 1 to 3, as it indexes the four colour tables. The parts are painted from back to
// front: ribbon, edge, face, inner ring, number, highlight.
void medal(cairo_t* cr, int place) {
  const uint32_t hi[3] = {0xFFE47A, 0xF2F5FA, 0xF2B27A};
  const uint32_t lo[3] = {0xE8A012, 0xA9B2C2, 0xB86A32};
  const uint32_t ed[3] = {0x9A5A05, 0x5E6673, 0x6E3A14};
  const uint32_t rib[3] = {0xE8372D, 0x3E7BE0, 0x35A05A};
  // ribbon tails
  for (int s = -1; s <= 1; s += 2) {
    cairo_new_path(cr);
    // The strips cross near the centre, and their lower ends at y = 56 to 60 are hidden by the
    // medal painted next. For s = -1 the top edge runs from x = 26 to 44, for s = 1 from 94 to 76.
    cairo_move_to(cr, 60 + s * 10, 60);
    cairo_line_to(cr, 60 + s * 34, 0);
    cairo_line_to(cr, 60 + s * 16, 0);
    cairo_line_to(cr, 60 - s * 8, 56);
    cairo_close_path(cr);
    set(cr, hex(rib[place - 1]));
    cairo_fill(cr);
  }
  double cx = 60, cy = 84, r = 48;
  star_path(cr, cx, cy, r + 4, r - 3, 20, 0);
  set(cr, hex(ed[place - 1]));
  cairo_fill(cr);
  cairo_new_path(cr);
  cairo_arc(cr, cx, cy, r - 4, 0, 2 * kPi);
  // The gradient runs diagonally from (12, 36) to (108, 132), so the light colour is at the upper
  // left, the same side as the highlight.
  cairo_pattern_t* p = cairo_pattern_create_linear(cx - r, cy - r, cx + r, cy + r);
  stop(p, 0, hex(hi[place - 1]));
  stop(p, 1, hex(lo[place - 1]));
  cairo_set_source(cr, p);
  cairo_fill(cr);
  // The context holds its own reference to the pattern, so this only gives up the one from its
  // creation.
  cairo_pattern_destroy(p);
  cairo_new_path(cr);
  cairo_arc(cr, cx, cy, r - 13, 0, 2 * kPi);
  set(cr, hex(ed[place - 1]), 0.45);
  cairo_set_line_width(cr, 3);
  cairo_stroke(cr);
  draw_label(cr, std::to_string(place), cx, cy + 1, 44, {1, 1, 1}, hex(ed[place - 1]), 0.2, 3.5);
  soft_ellipse(cr, cx - 16, cy - 24, 18, 8, {1, 1, 1}, 0.5);
}

}  // namespace

// Each picture gets a new Surface, so no drawing state or pixels carry over from one to the next.
// The number passed on also forms the sprite's name, so reordering the animals changes which face
// a name refers to.
void gen_faces(Output& out) {
  const char* names[8] = {"cat", "dog", "frog", "bunny", "bear", "panda", "fox", "penguin"};
  for (int n = 1; n <= 8; ++n) {
    Surface s(160, 160);
    face(s.cr(), n);
    out.sprite("Head", std::to_string(n), s, std::string("Avatar ") + std::to_string(n) + ": " + names[n - 1]);
  }
  const char* places[3] = {"gold", "silver", "bronze"};
  for (int p = 1; p <= 3; ++p) {
    Surface s(120, 140);
    medal(s.cr(), p);
    out.sprite("Rank", "Rank_" + std::to_string(p), s,
               std::string("Medal for place ") + std::to_string(p) + " (" + places[p - 1] + ")");
  }
}

}  // namespace art

// Group "Home": the hub's own pieces: the title art, the round buttons of the home page, the
// level-grid tiles and the page arrows. Colours follow docs/STYLE.md.
#include <cmath>
#include <string>

#include "art.h"

namespace art {

namespace {

// Paints the title picture, round buttons, level cells, selection ring and page arrows, and hands
// each finished surface to out.sprite under the "Home" group. gen_home has a block or a
// table-driven loop for each kind; a table row supplies the sprite name, a Face and the catalogue
// text. A Face holds the colours of one raised shape: top and bottom end the face gradient, lip is
// the solid edge below it. The helpers draw on the caller's cairo context, so a line width, cap or
// source colour set in one stays set for whatever is drawn next.
struct Face {
  uint32_t top, bottom, lip;
};
constexpr Face kBlue{0x5BB5FF, 0x2274DB, 0x164F9C};
constexpr Face kGreen{0x5AD66F, 0x23A043, 0x15762E};
constexpr Face kRed{0xFF7467, 0xD7372D, 0x93211A};
// The wheel pointer and the selection ring repeat the top and lip values as literals, so a change
// here does not reach them.
constexpr Face kYellow{0xFFD75A, 0xF5A114, 0xB86A06};
constexpr Face kGrey{0xC9CED6, 0x969DA8, 0x6B727D};
constexpr Face kPurple{0xC08CFF, 0x8443E0, 0x55249C};

// A raised square tile with rounded corners: lip underneath, gradient face, gloss on top.
void tile(cairo_t* cr, double x, double y, double w, double h, double r, const Face& f) {
  // Both rectangles are h - lip - 2 high and differ only in their y, so exactly this many pixels
  // show below the face. A 152 high cell at y = 4 has its face end at 144 and its lip at 154.
  const double lip = 10;
  soft_ellipse(cr, x + w / 2, y + h - 4, w * 0.5, 9, {0, 0, 0}, 0.25);
  rounded_rect(cr, x, y + lip, w, h - lip - 2, r);
  set(cr, hex(f.lip));
  cairo_fill(cr);
  rounded_rect(cr, x, y, w, h - lip - 2, r);
  cairo_pattern_t* p = cairo_pattern_create_linear(0, y, 0, y + h - lip);
  stop(p, 0, hex(f.top));
  stop(p, 1, hex(f.bottom));
  cairo_set_source(cr, p);
  cairo_fill(cr);
  // The context keeps its own reference to the source pattern, so this drops only ours; without it
  // every tile would leak one.
  cairo_pattern_destroy(p);
  rounded_rect(cr, x + 10, y + 6, w - 20, (h - lip) * 0.4, r * 0.7);
  cairo_pattern_t* g = cairo_pattern_create_linear(0, y + 6, 0, y + 6 + (h - lip) * 0.4);
  stop(g, 0, {1, 1, 1}, 0.42);
  stop(g, 1, {1, 1, 1}, 0.04);
  cairo_set_source(cr, g);
  cairo_fill(cr);
  cairo_pattern_destroy(g);
  // Inset by half the line width, so the 2 pixel outline stays inside the edge of the face.
  rounded_rect(cr, x + 1, y + 1, w - 2, h - lip - 4, r);
  set(cr, darken(hex(f.lip), 0.3), 0.55);
  cairo_set_line_width(cr, 2);
  cairo_stroke(cr);
}

void sparkle(cairo_t* cr, double cx, double cy, double r, double a) {
  star_path(cr, cx, cy, r, r * 0.22, 4, 0);
  set(cr, {1, 1, 1}, a);
  cairo_fill(cr);
}

// Eight coloured wedges with a white hub: the lucky wheel in small.
void mini_wheel(cairo_t* cr, double cx, double cy, double r) {
  const auto& pal = ball_palette();
  for (int i = 0; i < 8; ++i) {
    // Half a wedge is subtracted so that wedge 0 is centred under the pointer: it runs from -112.5
    // to -67.5 degrees. The palette needs at least eight entries.
    double a0 = -kPi / 2 + i * kPi / 4 - kPi / 8, a1 = a0 + kPi / 4;
    cairo_new_path(cr);
    cairo_move_to(cr, cx, cy);
    cairo_arc(cr, cx, cy, r, a0, a1);
    cairo_close_path(cr);
    set(cr, hex(pal[i].rgb));
    cairo_fill(cr);
  }
  cairo_new_path(cr);
  cairo_arc(cr, cx, cy, r, 0, 2 * kPi);
  set(cr, {1, 1, 1});
  cairo_set_line_width(cr, 6);
  cairo_stroke(cr);
  cairo_new_path(cr);
  cairo_arc(cr, cx, cy, r * 0.26, 0, 2 * kPi);
  set(cr, {1, 1, 1});
  cairo_fill(cr);
  // the pointer at the top
  cairo_new_path(cr);
  cairo_move_to(cr, cx - r * 0.22, cy - r - 8);
  cairo_line_to(cr, cx + r * 0.22, cy - r - 8);
  // The tip reaches 0.3 r into the wheel, so the pointer has to be drawn after the wedges and the
  // rim.
  cairo_line_to(cr, cx, cy - r + r * 0.3);
  cairo_close_path(cr);
  set(cr, hex(0xFFD75A));
  cairo_fill_preserve(cr);
  set(cr, hex(0xB86A06));
  cairo_set_line_width(cr, 3);
  cairo_stroke(cr);
}

void chevron(cairo_t* cr, double cx, double cy, double s, bool right, RGB c) {
  // Mirrors the x offsets, so one set of numbers serves both directions.
  double d = right ? 1 : -1;
  cairo_new_path(cr);
  cairo_move_to(cr, cx - d * s * 0.18, cy - s * 0.32);
  cairo_line_to(cr, cx + d * s * 0.16, cy);
  cairo_line_to(cr, cx - d * s * 0.18, cy + s * 0.32);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  cairo_save(cr);
  cairo_translate(cr, 0, 4);
  set(cr, {0, 0, 0}, 0.3);
  cairo_set_line_width(cr, s * 0.13);
  cairo_stroke_preserve(cr);
  cairo_restore(cr);
  set(cr, c);
  cairo_set_line_width(cr, s * 0.13);
  cairo_stroke(cr);
}

}  // namespace

void gen_home(Output& out) {
  {  // title art: an arc of the ball colours over a shining tube
    const int W = 760, H = 300;
    Surface s(W, H);
    cairo_t* cr = s.cr();
    soft_ellipse(cr, W / 2.0, H * 0.62, W * 0.46, H * 0.42, {1, 1, 1}, 0.35);
    const int colours[] = {0, 1, 2, 3, 4, 5, 6};
    // Must match the length of colours, which is indexed up to n - 1.
    const int n = 7;
    const double cx = W / 2.0, cy = H + 150, R = 390;
    for (int i = 0; i < n; ++i) {
      double t = (i - (n - 1) / 2.0) / ((n - 1) / 2.0);  // -1 .. 1
      // The circle's centre lies 150 below the canvas, so only its top is used. The middle ball (t
      // = 0) sits at y = 60 with radius 44; the outer ones (t = -1 and 1) sit near y = 133 with
      // radius 38.
      double a = -kPi / 2 + t * 0.62;
      double bx = cx + R * std::cos(a), by = cy + R * std::sin(a);
      double r = 44 - std::abs(t) * 6;
      soft_disc(cr, bx, by + 8, r * 1.1, {0, 0, 0}, 0.25);
      draw_ball(cr, 1, colours[i], bx, by, r);
    }
    sparkle(cr, 120, 70, 26, 0.95);
    sparkle(cr, 650, 52, 20, 0.9);
    sparkle(cr, 700, 170, 14, 0.8);
    sparkle(cr, 70, 180, 12, 0.8);
    out.sprite("Home", "logo", s, "Title art of the home page: an arc of ball colours with sparkles");
  }

  // The name is both the sprite name and the key that picks the icon below.
  struct Round {
    const char* name;
    Face face;
    const char* what;
  };
  const Round rounds[] = {
      {"shop", kYellow, "Home page shop button (cart)"},
      {"settings", kBlue, "Home page settings button (gear)"},
      {"spin", kPurple, "Home page lucky spin button (small wheel)"},
      {"noads", kRed, "Home page no-ads button (crossed-out AD)"},
  };
  for (const Round& r : rounds) {
    const int d = 160;
    Surface s(d, d);
    cairo_t* cr = s.cr();
    const double c = d / 2.0 - 3;
    round_face(cr, d / 2.0, c, d, hex(r.face.top), hex(r.face.bottom), hex(r.face.lip));
    std::string n = r.name;
    if (n == "shop") {
      draw_glyph(cr, "cart", d / 2.0, c, d * 0.52, {1, 1, 1});
    } else if (n == "settings") {
      draw_glyph(cr, "settings", d / 2.0, c, d * 0.56, {1, 1, 1});
      // A dot in the lower face colour over the middle of the gear reads as a hole through it.
      cairo_new_path(cr);
      cairo_arc(cr, d / 2.0, c, d * 0.075, 0, 2 * kPi);
      set(cr, hex(r.face.bottom));
      cairo_fill(cr);
    } else if (n == "spin") {
      mini_wheel(cr, d / 2.0, c + 4, d * 0.29);
    } else {
      // Any name without a branch of its own lands here, so a new row in rounds also needs a new
      // branch.
      draw_glyph(cr, "ad", d / 2.0, c, d * 0.5, {1, 1, 1});
      cairo_new_path(cr);
      cairo_arc(cr, d / 2.0, c, d * 0.3, 0, 2 * kPi);
      // The slash ends 0.21 d away on both axes, about 0.297 d from the centre, so it just meets
      // the ring of radius 0.3 d.
      cairo_move_to(cr, d / 2.0 - d * 0.21, c + d * 0.21);
      cairo_line_to(cr, d / 2.0 + d * 0.21, c - d * 0.21);
      cairo_set_line_width(cr, 10);
      set(cr, {1, 1, 1});
      cairo_stroke(cr);
    }
    out.sprite("Home", r.name, s, r.what);
  }

  struct Tile {
    const char* name;
    Face face;
    const char* what;
  };
  const Tile tiles[] = {
      {"level_open", kBlue, "Level grid cell: the current level (open, not yet won)"},
      {"level_done", kGreen, "Level grid cell: a won level"},
      {"level_locked", kGrey, "Level grid cell: a locked level"},
  };
  for (const Tile& t : tiles) {
    Surface s(160, 160);
    tile(s.cr(), 4, 4, 152, 152, 32, t.face);
    out.sprite("Home", t.name, s, t.what);
  }

  {  // selection ring around a level cell
    Surface s(200, 200);
    cairo_t* cr = s.cr();
    // Widest and faintest first: widths 26, 20, 14 with alpha 0.06, 0.09, 0.18. The strokes
    // overlap, so the glow grows stronger toward the ring.
    for (int i = 3; i >= 1; --i) {
      rounded_rect(cr, 12, 12, 176, 176, 40);
      set(cr, hex(0xFFD75A), 0.18 / i);
      cairo_set_line_width(cr, 8 + i * 6.0);
      cairo_stroke(cr);
    }
    rounded_rect(cr, 12, 12, 176, 176, 40);
    set(cr, hex(0xFFE27A));
    cairo_set_line_width(cr, 9);
    cairo_stroke(cr);
    rounded_rect(cr, 12, 12, 176, 176, 40);
    set(cr, hex(0xB86A06), 0.6);
    cairo_set_line_width(cr, 2);
    cairo_stroke(cr);
    out.sprite("Home", "level_select", s, "Gold ring around the selected level cell");
  }

  for (int right = 0; right < 2; ++right) {
    const int d = 120;
    Surface s(d, d);
    round_face(s.cr(), d / 2.0, d / 2.0 - 3, d, hex(kBlue.top), hex(kBlue.bottom), hex(kBlue.lip));
    // The chevron is moved 3 pixels the way it points, and raised 3 to share the centre of the
    // round face.
    chevron(s.cr(), d / 2.0 + (right ? 3 : -3), d / 2.0 - 3, d * 0.7, right != 0, {1, 1, 1});
    out.sprite("Home", right ? "arrow_right" : "arrow_left", s,
               right ? "Next page of levels (round, blue)" : "Previous page of levels (round, blue)");
  }
}

}  // namespace art

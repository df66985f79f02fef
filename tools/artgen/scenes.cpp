// Backgrounds "BG/GameBG_N", theme overlays "Theme/GameTheme_N" and their collection previews.
//
// The level screen paints the theme colour first, then the background picture, then (for every
// theme but the default) the theme overlay. Backgrounds are therefore partly transparent light,
// shade and pattern layers: the theme colour shows through and sets the board's mood. Overlays
// decorate only the top and bottom bands and the corners, never the board in the middle.
#include <cmath>
#include <string>

#include "art.h"
#include "common/tube_geometry.h"

namespace art {

namespace tg = prismora::tube_geometry;

namespace {

// Paints full-screen backgrounds and theme overlays, then reuses the same two painters to build
// the small collection previews. draw_background and draw_theme_overlay choose a scene by serial
// number and compose it from the helpers, working in the w by h space they are given; gen_scenes
// calls them at 1080 x 1920 and lets the cairo matrix shrink the result for previews. Both start a
// random generator from the serial, so a preview repeats the scatter of its full-size picture.
// Layers go down back to front on one shared context, which makes the order of calls part of the
// picture.
const char* kBGNames[kBackgrounds] = {"Soft Glow", "Waves",     "Honeycomb", "Polka Dots",
                                      "Ribbons",   "Sunset Hills", "Starlight", "Clouds"};

void vertical_shade(cairo_t* cr, double w, double h, double top_white, double bottom_black) {
  cairo_pattern_t* p = cairo_pattern_create_linear(0, 0, 0, h);
  stop(p, 0, {1, 1, 1}, top_white);
  // White fades out at 0.45 and black fades in from 0.55, so the colour changes while fully
  // transparent and no grey band appears. On a 1920 high screen the rows from 864 to 1056 stay
  // untouched.
  stop(p, 0.45, {1, 1, 1}, 0);
  stop(p, 0.55, {0, 0, 0}, 0);
  stop(p, 1, {0, 0, 0}, bottom_black);
  cairo_set_source(cr, p);
  cairo_rectangle(cr, 0, 0, w, h);
  cairo_fill(cr);
  cairo_pattern_destroy(p);
}

// One gradient over the full height, blending colour and alpha together; the alphas stay well
// below 1 in the calls here, so what lies underneath still shows.
void tint(cairo_t* cr, double w, double h, RGB top, RGB bottom, double a_top, double a_bottom) {
  cairo_pattern_t* p = cairo_pattern_create_linear(0, 0, 0, h);
  stop(p, 0, top, a_top);
  stop(p, 1, bottom, a_bottom);
  cairo_set_source(cr, p);
  cairo_rectangle(cr, 0, 0, w, h);
  cairo_fill(cr);
  cairo_pattern_destroy(p);
}

void vignette(cairo_t* cr, double w, double h, double a) {
  cairo_save(cr);
  cairo_translate(cr, w / 2, h / 2);
  // Stretching y by h / w turns the circular gradient into an ellipse with the proportions of the
  // screen. Its radii are given in units of w for that reason, and the rectangle from -w to w then
  // covers the full height as well.
  cairo_scale(cr, 1, h / w);
  // The screen corners lie at about 0.71 w in this space, inside the outer radius of 0.78 w, so
  // they get roughly 0.83 of the alpha passed in.
  cairo_pattern_t* p = cairo_pattern_create_radial(0, 0, w * 0.35, 0, 0, w * 0.78);
  stop(p, 0, {0, 0, 0}, 0);
  stop(p, 1, {0, 0, 0}, a);
  cairo_set_source(cr, p);
  cairo_rectangle(cr, -w, -w, 2 * w, 2 * w);
  cairo_fill(cr);
  cairo_pattern_destroy(p);
  cairo_restore(cr);
}

void cloud(cairo_t* cr, double x, double y, double s, double a) {
  set(cr, {1, 1, 1}, a);
  cairo_new_path(cr);
  cairo_arc(cr, x, y, s * 0.5, 0, 2 * kPi);
  // Without a new sub-path cairo_arc would join the previous circle to the start of this one with
  // a straight line.
  cairo_new_sub_path(cr);
  cairo_arc(cr, x + s * 0.55, y + s * 0.1, s * 0.38, 0, 2 * kPi);
  cairo_new_sub_path(cr);
  cairo_arc(cr, x - s * 0.55, y + s * 0.12, s * 0.34, 0, 2 * kPi);
  cairo_new_sub_path(cr);
  rounded_rect(cr, x - s * 0.9, y, s * 1.8, s * 0.45, s * 0.22);
  // With the winding rule, overlapping circles drawn in the same direction count as one filled
  // area; even-odd would leave holes where they cross. Filling once also keeps the alpha even
  // across the overlaps.
  cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
  cairo_fill(cr);
}

}  // namespace

void draw_background(cairo_t* cr, int serial, double w, double h) {
  // The generator is fed by every random call in order, so adding or removing one shifts all that
  // follow it in the same scene.
  Rng rng(serial * 101);
  // Serial 8 is drawn by the default branch, and so is any serial without a case: a ninth
  // background needs its own case or it comes out as clouds.
  switch (serial) {
    case 1:  // soft light from above, a few blurred bokeh discs
      vertical_shade(cr, w, h, 0.22, 0.35);
      soft_ellipse(cr, w / 2, h * 0.08, w * 0.8, h * 0.22, {1, 1, 1}, 0.22);
      for (int i = 0; i < 14; ++i)
        soft_disc(cr, rng.uniform(0, w), rng.uniform(0, h), rng.uniform(60, 170), {1, 1, 1},
                  rng.uniform(0.04, 0.09));
      vignette(cr, w, h, 0.3);
      break;
    case 2:  // sea waves, lighter toward the bottom
      tint(cr, w, h, hex(0x2FB6C9), hex(0x0B4F7A), 0.4, 0.55);
      for (int i = 0; i < 9; ++i) {
        // Each wave is filled down to the bottom edge, so the faint layers pile up: one at 0.035
        // near the first crest, and about 0.25 in total where eight overlap. The i * 1.3 phase
        // keeps the crests from lining up.
        double y0 = h * (0.25 + i * 0.095);
        cairo_new_path(cr);
        cairo_move_to(cr, 0, h);
        cairo_line_to(cr, 0, y0);
        for (int x = 0; x <= w; x += 20)
          cairo_line_to(cr, x, y0 + std::sin(x / w * 2 * kPi * 1.5 + i * 1.3) * 30);
        cairo_line_to(cr, w, h);
        cairo_close_path(cr);
        set(cr, {1, 1, 1}, 0.035);
        cairo_fill(cr);
      }
      vertical_shade(cr, w, h, 0.15, 0.2);
      break;
    case 3: {  // honeycomb lines
      vertical_shade(cr, w, h, 0.18, 0.35);
      // Spacing for hexagons standing on a corner: columns are r * sqrt(3), about 121, apart and
      // rows 1.5 r = 105. The outlines use r - 6, so neighbours keep a gap instead of sharing an
      // edge.
      double r = 70, dx = r * std::sqrt(3.0), dy = r * 1.5;
      cairo_set_line_width(cr, 3);
      for (int row = -1; row * dy < h + r; ++row)
        for (int col = -1; col * dx < w + r; ++col) {
          // Row -1 gives a remainder of -1, which still counts as true, so it is shifted like the
          // other odd rows; a test for == 1 would break the pattern there.
          double cx = col * dx + (row % 2 ? dx / 2 : 0), cy = row * dy;
          polygon(cr, cx, cy, r - 6, 6, kPi / 6);
          // Strongest at mid-height with 0.07, falling to 0.035 at the top and bottom edges.
          double fade = 0.07 * (1 - std::fabs(cy / h - 0.5));
          set(cr, {1, 1, 1}, fade);
          cairo_stroke(cr);
        }
      vignette(cr, w, h, 0.35);
      break;
    }
    case 4:  // polka dots on a rosy veil
      tint(cr, w, h, hex(0xF08CC8), hex(0x6B2F8F), 0.45, 0.5);
      for (int row = 0; row * 90 < h + 90; ++row)
        for (int col = 0; col * 90 < w + 90; ++col) {
          double cx = col * 90 + (row % 2 ? 45 : 0), cy = row * 90;
          set(cr, {1, 1, 1}, 0.06);
          cairo_new_path(cr);
          cairo_arc(cr, cx, cy, 14, 0, 2 * kPi);
          cairo_fill(cr);
        }
      vertical_shade(cr, w, h, 0.12, 0.3);
      break;
    case 5:  // broad diagonal ribbons
      tint(cr, w, h, hex(0x6FE0B8), hex(0x1B6B75), 0.38, 0.45);
      cairo_save(cr);
      cairo_translate(cr, w / 2, h / 2);
      cairo_rotate(cr, -kPi / 5);
      // The strips run from -1920 to 1990 across and h both ways along. The half diagonal of a
      // 1080 x 1920 screen is about 1101, so the turned pattern still reaches every corner.
      for (int i = -12; i <= 12; ++i) {
        cairo_rectangle(cr, i * 160, -h, 70, 2 * h);
        set(cr, {1, 1, 1}, 0.045);
        cairo_fill(cr);
      }
      // The rotation has to end here, or the shade below would be laid on tilted and off centre.
      cairo_restore(cr);
      vertical_shade(cr, w, h, 0.15, 0.3);
      break;
    case 6: {  // warm sky, low sun, soft hills
      tint(cr, w, h, hex(0xFFB36B), hex(0x6B2A7A), 0.6, 0.45);
      soft_disc(cr, w * 0.7, h * 0.2, 330, hex(0xFFE7A8), 0.45);
      for (int layer = 0; layer < 3; ++layer) {
        // Hills go from far to near: base lines at 0.78, 0.85 and 0.92 of the height, with alpha
        // 0.16, 0.24 and 0.32. Nearer hills overlap the farther ones, so the dark builds up toward
        // the bottom.
        double base = h * (0.78 + layer * 0.07);
        cairo_new_path(cr);
        cairo_move_to(cr, 0, h);
        for (int x = 0; x <= w; x += 20)
          cairo_line_to(cr, x, base - 60 * std::sin(x / w * kPi * (1.2 + layer * 0.5) + layer));
        cairo_line_to(cr, w, h);
        cairo_close_path(cr);
        set(cr, hex(0x2A1040), 0.16 + layer * 0.08);
        cairo_fill(cr);
      }
      break;
    }
    case 7:  // night sky with small stars
      tint(cr, w, h, hex(0x0A1240), hex(0x000000), 0.35, 0.35);
      for (int i = 0; i < 160; ++i) {
        double x = rng.uniform(0, w), y = rng.uniform(0, h * 0.92), s = rng.uniform(1.5, 4.0);
        set(cr, {1, 1, 1}, rng.uniform(0.25, 0.7));
        cairo_new_path(cr);
        cairo_arc(cr, x, y, s, 0, 2 * kPi);
        cairo_fill(cr);
      }
      for (int i = 0; i < 8; ++i) {
        // The margin of 40 is wider than the star radius of 16, so these larger stars are not cut
        // at the sides or the top.
        double x = rng.uniform(40, w - 40), y = rng.uniform(40, h * 0.9);
        star_path(cr, x, y, 16, 3, 4, 0);
        set(cr, {1, 1, 1}, 0.7);
        cairo_fill(cr);
      }
      soft_ellipse(cr, w * 0.5, h * 0.45, w * 0.9, h * 0.16, hex(0x8FA8FF), 0.1);
      break;
    default:  // daytime sky with clouds
      tint(cr, w, h, hex(0x8FD8FF), hex(0x2D6FB5), 0.5, 0.35);
      for (int i = 0; i < 9; ++i)
        cloud(cr, rng.uniform(0, w), rng.uniform(60, h - 60), rng.uniform(120, 240),
              rng.uniform(0.08, 0.16));
      // Comes after the clouds so that they are lit and shaded together with the sky.
      vertical_shade(cr, w, h, 0.1, 0.3);
      break;
  }
}

namespace {

// Two mirrored curves between tips at -s and s on the local y axis. Halfway along, each bulges
// about 0.53 s, so a petal is 2 s long and a little over half as wide; rot turns that long axis.
void petal(cairo_t* cr, double x, double y, double s, double rot, RGB c, double a) {
  cairo_save(cr);
  cairo_translate(cr, x, y);
  cairo_rotate(cr, rot);
  cairo_new_path(cr);
  cairo_move_to(cr, 0, -s);
  cairo_curve_to(cr, s * 0.8, -s * 0.5, s * 0.6, s * 0.6, 0, s);
  cairo_curve_to(cr, -s * 0.6, s * 0.6, -s * 0.8, -s * 0.5, 0, -s);
  set(cr, c, a);
  cairo_fill(cr);
  cairo_restore(cr);
}

void snowflake(cairo_t* cr, double x, double y, double s, double a) {
  cairo_save(cr);
  cairo_translate(cr, x, y);
  set(cr, {1, 1, 1}, a);
  cairo_set_line_width(cr, s * 0.12);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  for (int i = 0; i < 6; ++i) {
    cairo_save(cr);
    // Each arm is drawn straight up in a frame turned by a further 60 degrees. The inner save and
    // restore keep the turns from adding up.
    cairo_rotate(cr, kPi / 3 * i);
    cairo_move_to(cr, 0, 0);
    cairo_line_to(cr, 0, -s);
    cairo_move_to(cr, 0, -s * 0.55);
    cairo_line_to(cr, s * 0.25, -s * 0.8);
    cairo_move_to(cr, 0, -s * 0.55);
    cairo_line_to(cr, -s * 0.25, -s * 0.8);
    cairo_stroke(cr);
    cairo_restore(cr);
  }
  cairo_restore(cr);
}

void crystal(cairo_t* cr, double x, double y, double wd, double ht, double rot, RGB c) {
  cairo_save(cr);
  cairo_translate(cr, x, y);
  cairo_rotate(cr, rot);
  cairo_new_path(cr);
  // The origin is the middle of the flat base and the tip is at -ht, so rot swings the crystal
  // about its foot. A rot near pi makes it hang down from the point.
  cairo_move_to(cr, -wd / 2, 0);
  cairo_line_to(cr, -wd / 2, -ht * 0.75);
  cairo_line_to(cr, 0, -ht);
  cairo_line_to(cr, wd / 2, -ht * 0.75);
  cairo_line_to(cr, wd / 2, 0);
  cairo_close_path(cr);
  cairo_pattern_t* p = cairo_pattern_create_linear(-wd / 2, 0, wd / 2, 0);
  stop(p, 0, lighten(c, 0.5), 0.85);
  stop(p, 0.5, c, 0.8);
  // Two stops only 0.01 apart give a hard edge down the middle, which reads as two facets: a lit
  // left one and a dark right one.
  stop(p, 0.51, darken(c, 0.2), 0.85);
  stop(p, 1, darken(c, 0.35), 0.85);
  cairo_set_source(cr, p);
  cairo_fill_preserve(cr);
  cairo_pattern_destroy(p);
  set(cr, lighten(c, 0.7), 0.7);
  cairo_set_line_width(cr, 3);
  cairo_stroke(cr);
  cairo_restore(cr);
}

void leaf(cairo_t* cr, double x, double y, double s, double rot, RGB c) {
  cairo_save(cr);
  cairo_translate(cr, x, y);
  cairo_rotate(cr, rot);
  cairo_new_path(cr);
  cairo_move_to(cr, 0, -s);
  for (int i = 0; i < 5; ++i) {  // maple-ish lobes
    // Tips fan out at -1.1, -0.55, 0, 0.55 and 1.1 radians from straight up. After each comes a
    // notch at half the radius, about midway to the next tip.
    double a0 = -kPi / 2 + (i - 2) * 0.55;
    cairo_line_to(cr, std::cos(a0) * s, std::sin(a0) * s);
    cairo_line_to(cr, std::cos(a0 + 0.27) * s * 0.5, std::sin(a0 + 0.27) * s * 0.5);
  }
  cairo_line_to(cr, 0, s * 0.35);
  cairo_close_path(cr);
  set(cr, c, 0.85);
  cairo_fill(cr);
  set(cr, darken(c, 0.35), 0.8);
  cairo_set_line_width(cr, s * 0.06);
  cairo_move_to(cr, 0, s * 0.8);
  cairo_line_to(cr, 0, -s * 0.6);
  cairo_stroke(cr);
  cairo_restore(cr);
}

void planet(cairo_t* cr, double x, double y, double r, RGB c, bool ring) {
  // The inner circle is moved up and left by 0.4 r, which puts the bright spot there and the dark
  // rim opposite.
  cairo_pattern_t* p = cairo_pattern_create_radial(x - r * 0.4, y - r * 0.4, r * 0.1, x, y, r);
  stop(p, 0, lighten(c, 0.4));
  stop(p, 1, darken(c, 0.5));
  cairo_set_source(cr, p);
  cairo_new_path(cr);
  cairo_arc(cr, x, y, r, 0, 2 * kPi);
  cairo_fill(cr);
  cairo_pattern_destroy(p);
  if (ring) {
    cairo_save(cr);
    cairo_translate(cr, x, y);
    cairo_rotate(cr, -0.35);
    // Squashing y makes the arc an ellipse and thins its line with it. Only the lower half is
    // drawn, so the ring passes in front of the body and none is seen behind. For r = 90 its
    // radius is 139.5, well past the planet's edge.
    cairo_scale(cr, 1, 0.28);
    set(cr, lighten(c, 0.55), 0.75);
    cairo_set_line_width(cr, r * 0.22);
    cairo_new_path(cr);
    cairo_arc(cr, 0, 0, r * 1.55, kPi * 0.05, kPi * 0.95);
    cairo_stroke(cr);
    cairo_restore(cr);
  }
}

// The generator is taken by reference so that calls in a row carry on its sequence; a copy would
// start each of them from the same numbers.
void sparkles(cairo_t* cr, Rng& rng, int n, double x0, double y0, double x1, double y1, double a) {
  for (int i = 0; i < n; ++i) {
    double x = rng.uniform(x0, x1), y = rng.uniform(y0, y1), s = rng.uniform(6, 16);
    star_path(cr, x, y, s, s * 0.22, 4, 0);
    set(cr, {1, 1, 1}, a * rng.uniform(0.5, 1.0));
    cairo_fill(cr);
  }
}

}  // namespace

void draw_theme_overlay(cairo_t* cr, int serial, double w, double h) {
  Rng rng(serial * 7 + 3);
  RGB base = theme_rgb(serial);
  // A serial with no case draws nothing, so a theme added to themes() without one here gets an
  // empty overlay, while its preview shows just the theme colour, background and tubes.
  switch (serial) {
    case 1:  // classic: soft corner glows and sparkles
      soft_disc(cr, 0, 0, 420, lighten(base, 0.6), 0.35);
      soft_disc(cr, w, h, 460, lighten(base, 0.5), 0.3);
      sparkles(cr, rng, 12, 20, 20, w - 20, 260, 0.7);
      sparkles(cr, rng, 8, 20, h - 240, w - 20, h - 20, 0.6);
      break;
    case 2:  // lagoon: seaweed and bubbles
      for (int side = 0; side < 2; ++side)
        for (int j = 0; j < 4; ++j) {
          // Four strands stand 55 apart from each side, at 40 to 205 on the left and mirrored on
          // the right. They get thinner inward, from 22 to 13, and the phase j keeps them from
          // swaying in step.
          double x = side ? w - 40 - j * 55 : 40 + j * 55;
          double len = 260 + rng.uniform(0, 160);
          cairo_new_path(cr);
          cairo_move_to(cr, x, h);
          for (int k = 1; k <= 12; ++k)
            cairo_line_to(cr, x + std::sin(k * 0.7 + j) * 22, h - len * k / 12);
          set(cr, mix(hex(0x1F9E6E), hex(0x7DDB8E), j / 4.0), 0.75);
          cairo_set_line_width(cr, 22 - j * 3);
          cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
          cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
          cairo_stroke(cr);
        }
      for (int i = 0; i < 26; ++i) {
        bool left = i % 2 == 0;
        // Bubbles alternate between two side columns with centres 20 to 200 from the edge, which
        // leaves the middle free even though they rise through the height of the board.
        double x = left ? rng.uniform(20, 200) : rng.uniform(w - 200, w - 20);
        double y = rng.uniform(200, h - 300), r = rng.uniform(8, 26);
        cairo_new_path(cr);
        cairo_arc(cr, x, y, r, 0, 2 * kPi);
        set(cr, {1, 1, 1}, 0.12);
        cairo_fill_preserve(cr);
        set(cr, {1, 1, 1}, 0.5);
        cairo_set_line_width(cr, 2.5);
        cairo_stroke(cr);
        cairo_new_path(cr);
        cairo_arc(cr, x - r * 0.35, y - r * 0.35, r * 0.2, 0, 2 * kPi);
        set(cr, {1, 1, 1}, 0.7);
        cairo_fill(cr);
      }
      break;
    case 3: {  // starry night: moon and stars at the top
      soft_disc(cr, w - 170, 190, 200, hex(0xFFF3C4), 0.35);
      cairo_new_path(cr);
      cairo_arc(cr, w - 170, 190, 80, 0, 2 * kPi);
      cairo_new_sub_path(cr);
      cairo_arc_negative(cr, w - 135, 165, 70, 2 * kPi, 0);
      cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
      set(cr, hex(0xFFF1B8), 0.95);
      cairo_fill(cr);
      // The fill rule is context state, so it is put back before the sparkles and whatever the
      // caller fills next.
      cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
      sparkles(cr, rng, 26, 20, 20, w - 300, 330, 0.85);
      sparkles(cr, rng, 10, 20, h - 300, w - 20, h - 40, 0.6);
      break;
    }
    case 4:  // candy dusk: lollipops and sprinkles
      for (int i = 0; i < 2; ++i) {
        double x = i ? w - 120 : 120, y = h - 250;
        set(cr, hex(0xFFF3F8), 0.9);
        // The stick is drawn before the candy, which covers its upper end, and it runs 10 past the
        // bottom edge so that no end shows.
        cairo_rectangle(cr, x - 8, y, 16, 260);
        cairo_fill(cr);
        // Largest disc first, from radius 100 down to 20, so each smaller one leaves a ring 20
        // wide visible. Odd rings are pink, which makes both the rim and the centre pink.
        for (int ring = 5; ring >= 1; --ring) {
          cairo_new_path(cr);
          cairo_arc(cr, x, y, ring * 20, 0, 2 * kPi);
          set(cr, ring % 2 ? hex(0xFF6FB5) : hex(0xFFF0F6), 0.95);
          cairo_fill(cr);
        }
      }
      for (int i = 0; i < 60; ++i) {
        double x = rng.uniform(10, w - 10), y = rng.uniform(10, 300);
        // The first 40 sprinkles keep a y in the top 300; the last 20 are moved to the bottom 200.
        if (i >= 40) y = h - rng.uniform(10, 200);
        cairo_save(cr);
        cairo_translate(cr, x, y);
        cairo_rotate(cr, rng.uniform(0, kPi));
        rounded_rect(cr, -12, -4, 24, 8, 4);
        const uint32_t cols[] = {0xFFD44D, 0x6FE3FF, 0xFF8FC8, 0xB8F27A, 0xFFFFFF};
        set(cr, hex(cols[i % 5]), 0.8);
        cairo_fill(cr);
        cairo_restore(cr);
      }
      break;
    case 5:  // deep space: planets and stars
      planet(cr, 170, 220, 90, hex(0xE08A4F), true);
      planet(cr, w - 120, h - 260, 60, hex(0x5F8FE8), false);
      planet(cr, w - 260, 120, 26, hex(0xB57BE8), false);
      sparkles(cr, rng, 30, 20, 20, w - 20, 380, 0.8);
      sparkles(cr, rng, 20, 20, h - 380, w - 20, h - 20, 0.7);
      break;
    case 100:  // snowfall: flakes and drifts
      for (int i = 0; i < 30; ++i)
        snowflake(cr, rng.uniform(20, w - 20), rng.uniform(20, 330), rng.uniform(10, 30),
                  rng.uniform(0.4, 0.85));
      for (int i = 0; i < 3; ++i) {
        cairo_new_path(cr);
        cairo_move_to(cr, 0, h);
        // The three drifts rest on h - 90, h - 55 and h - 20, each more opaque and bluer than the
        // one behind, and each with a different wave.
        for (int x = 0; x <= w; x += 20)
          cairo_line_to(cr, x, h - 90 + i * 35 - 50 * std::sin(x / w * kPi * (1 + i) + i));
        cairo_line_to(cr, w, h);
        cairo_close_path(cr);
        set(cr, mix(hex(0xFFFFFF), hex(0xCFE6FF), i / 2.0), 0.55 + i * 0.15);
        cairo_fill(cr);
      }
      break;
    case 101: {  // night city skyline with lit windows
      double x = 0;
      // Buildings are at least 70 wide, so the loop ends after 16 at most on a 1080 wide screen.
      // The last may run past the right edge, where the surface cuts it off.
      while (x < w) {
        double bw = rng.uniform(70, 150), bh = rng.uniform(140, 360);
        cairo_rectangle(cr, x, h - bh, bw - 6, bh);
        set(cr, hex(0x050B1C), 0.85);
        cairo_fill(cr);
        for (double wy = h - bh + 20; wy < h - 30; wy += 34)
          for (double wx = x + 12; wx < x + bw - 24; wx += 26)
            if (rng.next() % 3 == 0) {
              cairo_rectangle(cr, wx, wy, 12, 16);
              set(cr, hex(0xFFD66B), 0.75);
              cairo_fill(cr);
            }
        x += bw;
      }
      soft_disc(cr, 170, 200, 170, hex(0xDDE8FF), 0.3);
      cairo_new_path(cr);
      cairo_arc(cr, 170, 200, 62, 0, 2 * kPi);
      set(cr, hex(0xF2F5FF), 0.9);
      cairo_fill(cr);
      sparkles(cr, rng, 18, 260, 20, w - 20, 300, 0.7);
      break;
    }
    case 102:  // crystal cave
      for (int i = 0; i < 7; ++i) {
        // The foot is 10 below the screen to hide the flat base. The lean goes from -0.36 to 0.36
        // radians across the cluster, so it spreads like a fan; the right cluster mirrors the
        // places and the lean.
        crystal(cr, 60 + i * 38, h + 10, 50, rng.uniform(160, 320), (i - 3) * 0.12, hex(0xB58CFF));
        crystal(cr, w - 60 - i * 38, h + 10, 50, rng.uniform(160, 320), (3 - i) * 0.12,
                hex(0x7FD7FF));
      }
      for (int i = 0; i < 9; ++i)
        crystal(cr, 80 + i * 115, -10, 40, rng.uniform(60, 150), kPi + rng.uniform(-0.15, 0.15),
                hex(0xC9A8FF));
      sparkles(cr, rng, 14, 20, 150, w - 20, 420, 0.8);
      break;
    case 103: {  // blossom branch and petals
      cairo_new_path(cr);
      cairo_move_to(cr, -20, 330);
      cairo_curve_to(cr, 200, 260, 330, 120, 520, 60);
      set(cr, hex(0x5A2E2E), 0.9);
      cairo_set_line_width(cr, 18);
      cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
      cairo_stroke(cr);
      for (int i = 0; i < 9; ++i) {
        double t = i / 8.0;
        // The blossoms follow a straight line between the ends of the branch, bent by a sine to
        // stay near its curve; they are not computed from the curve, so moving the branch means
        // changing these numbers too.
        double bx = -20 + t * 540, by = 330 - t * 270 + std::sin(t * 4) * 20;
        for (int p = 0; p < 5; ++p)
          petal(cr, bx + std::cos(p * 1.256) * 16, by + std::sin(p * 1.256) * 16, 15, p * 1.256 + kPi / 2,
                hex(0xFFC2DA), 0.95);
        cairo_new_path(cr);
        cairo_arc(cr, bx, by, 6, 0, 2 * kPi);
        set(cr, hex(0xFF7FAF));
        cairo_fill(cr);
      }
      for (int i = 0; i < 30; ++i)
        petal(cr, rng.uniform(20, w - 20), i < 18 ? rng.uniform(40, 420) : h - rng.uniform(30, 300),
              rng.uniform(8, 16), rng.uniform(0, 2 * kPi), hex(0xFFC8DD), rng.uniform(0.5, 0.9));
      break;
    }
    case 104:  // autumn leaves
      for (int i = 0; i < 26; ++i) {
        const uint32_t cols[] = {0xE8862E, 0xC9452B, 0xE8B830, 0x9A5A28};
        bool top = i < 12;
        double x = rng.uniform(20, w - 20);
        double y = top ? rng.uniform(20, 300) : h - rng.uniform(20, 260);
        // A bottom leaf that falls in the middle gets a new x on the side it was nearer to. With w
        // = 1080, an x of 500 is drawn again within 20 to 300, which keeps the bottom centre
        // clear.
        if (!top && x > 300 && x < w - 300) x = (x < w / 2) ? rng.uniform(20, 300) : rng.uniform(w - 300, w - 20);
        leaf(cr, x, y, rng.uniform(22, 48), rng.uniform(-1, 1), hex(cols[i % 4]));
      }
      break;
    default: break;
  }
}

void gen_scenes(Output& out) {
  for (int serial = 1; serial <= kBackgrounds; ++serial) {
    Surface s(1080, 1920);
    draw_background(s.cr(), serial, 1080, 1920);
    // Serials count from 1 and the names from 0. Raising kBackgrounds without adding a name would
    // leave a null pointer to be appended here.
    out.sprite("BG", "GameBG_" + std::to_string(serial), s,
               std::string("Background \"") + kBGNames[serial - 1] +
                   "\" (partly transparent; drawn over the theme colour)");
  }
  for (const auto& t : themes()) {
    Surface s(1080, 1920);
    draw_theme_overlay(s.cr(), t.serial, 1080, 1920);
    out.sprite("Theme", "GameTheme_" + std::to_string(t.serial), s,
               std::string("Theme overlay \"") + t.title + "\" (decorates top, bottom and corners)");
  }

  // Theme previews: the theme colour, the default background, the overlay's top and bottom
  // bands, and a few tubes in the middle.
  for (const auto& t : themes()) {
    Surface s(260, 300);
    cairo_t* cr = s.cr();
    rounded_rect(cr, 4, 4, 252, 292, 26);
    cairo_clip(cr);
    set(cr, theme_rgb(t.serial));
    cairo_paint(cr);
    for (int half = 0; half < 2; ++half) {
      cairo_save(cr);
      // Each half draws the whole screen again and clips it to its own 150 pixel band; the restore
      // brings back the rounded clip for the next one.
      cairo_rectangle(cr, 0, half * 150, 260, 150);
      cairo_clip(cr);
      double scale = 260.0 / 1080.0;
      // At this scale the screen is about 462 high, so the lower half is shifted up by about 162
      // to line up the bottom edges. The preview shows the top and bottom 623 units of the screen
      // and leaves out the rest.
      cairo_translate(cr, 0, half ? 300 - 1920 * scale : 0);
      cairo_scale(cr, scale, scale);
      draw_background(cr, 1, 1080, 1920);
      draw_theme_overlay(cr, t.serial, 1080, 1920);
      cairo_restore(cr);
    }
    for (int i = 0; i < 3; ++i) {
      cairo_save(cr);
      cairo_translate(cr, 62 + i * 50, 90);
      cairo_scale(cr, 0.26, 0.26);
      double H = tube_height(4);
      // Ball b = 0 is the lowest and each next one sits a slot pitch higher. The tubes hold 3, 4
      // and 3 balls; steps of 5 modulo 12 give the first one colours 0, 5 and 10, with no repeats
      // in a tube. The tube is drawn over its balls.
      for (int b = 0; b < 3 + (i % 2); ++b) draw_ball(cr, 1, (i * 3 + b * 5) % 12, 70, H - tg::kSlotBase - tg::kSlotPitch * b, 53);
      draw_tube(cr, 1, 4, 0, H);
      cairo_restore(cr);
    }
    // The frame is 3 wide and centred on 5.5, so it covers 4 to 7 and its outer edge falls on the
    // clip edge. The clip is dropped first so that it does not trim the frame.
    cairo_reset_clip(cr);
    rounded_rect(cr, 5.5, 5.5, 249, 289, 25);
    set(cr, {1, 1, 1}, 0.85);
    cairo_set_line_width(cr, 3);
    cairo_stroke(cr);
    out.sprite("ShowIcon", "GameTheme_" + std::to_string(t.serial), s,
               std::string("Collection preview of theme ") + std::to_string(t.serial) + " (" +
                   t.title + ")");
  }

  for (int serial = 1; serial <= kBackgrounds; ++serial) {
    Surface s(180, 320);
    cairo_t* cr = s.cr();
    rounded_rect(cr, 3, 3, 174, 314, 20);
    cairo_clip(cr);
    set(cr, theme_rgb(1));
    cairo_paint(cr);
    // Both factors are one sixth, so the picture is not distorted.
    cairo_scale(cr, 180.0 / 1080.0, 320.0 / 1920.0);
    draw_background(cr, serial, 1080, 1920);
    // Back to preview pixels for the miniature below. The rounded clip stays in force, since
    // changing the matrix does not move a clip already set.
    cairo_identity_matrix(cr);
    // A miniature of the level screen on it, so the preview reads as a background: the level
    // plate at the top, a row of tubes with balls, and the prop buttons at the bottom.
    rounded_rect(cr, 58, 22, 64, 16, 8);
    set(cr, hex(0x0B1633), 0.55);
    cairo_fill(cr);
    for (int i = 0; i < 4; ++i) {
      cairo_save(cr);
      cairo_translate(cr, 20 + i * 36, 118);
      cairo_scale(cr, 0.2, 0.2);
      const double H = tube_height(4);
      const int balls = 4 - (i % 3);
      // The first three tubes get 4, 3 and 2 balls, and the i < 3 test leaves the fourth empty.
      // The serial shifts the colours, so each preview differs: with serial 1 the first tube shows
      // 1, 2, 3 and 4.
      for (int b = 0; b < balls && i < 3; ++b)
        draw_ball(cr, 1, (i * 5 + b * 7 + serial) % 6, 70, H - tg::kSlotBase - tg::kSlotPitch * b, 53);
      draw_tube(cr, 1, 4, 0, H);
      cairo_restore(cr);
    }
    for (int i = 0; i < 3; ++i) {
      cairo_new_path(cr);
      cairo_arc(cr, 48 + i * 42, 282, 12, 0, 2 * kPi);
      set(cr, hex(0xF5A623));
      cairo_fill(cr);
    }
    cairo_reset_clip(cr);
    rounded_rect(cr, 4.5, 4.5, 171, 311, 19);
    set(cr, {1, 1, 1}, 0.85);
    cairo_set_line_width(cr, 3);
    cairo_stroke(cr);
    out.sprite("ShowIcon", "GameBG_" + std::to_string(serial), s,
               std::string("Collection preview of background ") + std::to_string(serial) + " (" +
                   kBGNames[serial - 1] + ", over the default theme colour)");
  }
}

}  // namespace art

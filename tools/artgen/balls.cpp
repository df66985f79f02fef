// Ball sets "gameballs_1".."gameballs_6", their previews, and the ball overlays of group "Game".
#include <cmath>
#include <string>

#include "art.h"

namespace art {

namespace {

// Entry set - 1 belongs to set number set, so set 3 reads entry 2, "Gem". The order has to match
// the switch in draw_ball, because gen_balls puts these names into the descriptions of the sprites
// that switch draws. If kBallSets grows and no name is added, the new entry is null, and
// std::string can't be built from that.
const char* kSetNames[kBallSets] = {"Glossy", "Flat", "Gem", "Marble", "Candy", "Neon"};

// k goes into the palette without a range check, so callers must pass 0..11.
RGB ball_rgb(int k) { return hex(ball_palette()[k].rgb); }
bool is_light(RGB c) { return luminance(c) > 0.55; }

// The symbol of colour k: dark on light balls, light on dark ones, with a thin contrasting edge.
void draw_symbol(cairo_t* cr, int k, double cx, double cy, double r, double alpha = 0.9) {
  RGB base = ball_rgb(k);
  // The size follows the r passed in, which need not be the ball's. Candy passes 0.7 of its radius
  // and so gets a symbol of 0.7 * 0.64 = 0.448 r, which fits its label disc.
  double s = r * 0.64;
  cairo_save(cr);
  cairo_new_path(cr);
  symbol_path(cr, k, cx, cy, s);
  // With the even-odd rule a contour inside another one cuts a hole. The rule belongs to the saved
  // state, so the restore below gives the caller's own back.
  cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
  RGB fill = is_light(base) ? darken(base, 0.62) : lighten(base, 0.85);
  RGB edge = is_light(base) ? lighten(base, 0.5) : darken(base, 0.45);
  set(cr, edge, alpha * 0.55);
  cairo_set_line_width(cr, r * 0.07);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  // The edge is stroked first and the path kept, so the fill then covers the inner half of the
  // line. At r = 53 the line is 3.71 wide and about 1.86 of it shows outside the symbol.
  cairo_stroke_preserve(cr);
  set(cr, fill, alpha);
  cairo_fill(cr);
  cairo_restore(cr);
}

// Adds a circle to the current path without clearing that path. The new sub-path matters: without
// it cairo_arc would draw a line from the last point to the start of the arc. Callers that want
// the circle alone rely on an earlier fill or stroke having emptied the path.
void circle(cairo_t* cr, double cx, double cy, double r) {
  cairo_new_sub_path(cr);
  cairo_arc(cr, cx, cy, r, 0, 2 * kPi);
  cairo_close_path(cr);
}

// A soft white specular highlight in the upper left of a sphere.
void highlight(cairo_t* cr, double cx, double cy, double r, double strength) {
  cairo_save(cr);
  // In this order the three transforms turn the unit circle below into a tilted ellipse of 0.46 r
  // by 0.25 r. The gradient is given in the same unit space, -1 to 1, so it tilts and shrinks
  // along with it.
  cairo_translate(cr, cx - r * 0.3, cy - r * 0.48);
  cairo_rotate(cr, -0.45);
  cairo_scale(cr, r * 0.46, r * 0.25);
  cairo_pattern_t* p = cairo_pattern_create_linear(0, -1, 0, 1);
  stop(p, 0, {1, 1, 1}, 0.92 * strength);
  stop(p, 1, {1, 1, 1}, 0.06 * strength);
  cairo_set_source(cr, p);
  cairo_arc(cr, 0, 0, 1, 0, 2 * kPi);
  cairo_fill(cr);
  cairo_pattern_destroy(p);
  // Back to canvas units, because the second glint is placed by plain offsets from cx and cy.
  cairo_restore(cr);
  // a small second glint lower right
  soft_disc(cr, cx + r * 0.45, cy + r * 0.42, r * 0.16, {1, 1, 1}, 0.35 * strength);
}

void sphere_body(cairo_t* cr, RGB base, double cx, double cy, double r) {
  // The small start circle must stay inside the ball's circle, or part of the ball would get no
  // colour. Its centre is about 0.53 r off and its radius 0.05 r, so it reaches 0.58 r.
  cairo_pattern_t* p = cairo_pattern_create_radial(cx - r * 0.35, cy - r * 0.4, r * 0.05, cx, cy, r);
  stop(p, 0, lighten(base, 0.55));
  stop(p, 0.35, lighten(base, 0.12));
  stop(p, 0.78, base);
  stop(p, 1, darken(base, 0.38));
  cairo_set_source(cr, p);
  circle(cr, cx, cy, r);
  cairo_fill(cr);
  cairo_pattern_destroy(p);
  // light bounced back from below
  cairo_save(cr);
  // The bounced light reaches 0.78 r + 0.34 r = 1.12 r below the centre, past the edge, so it
  // needs the clip.
  circle(cr, cx, cy, r);
  cairo_clip(cr);
  soft_ellipse(cr, cx, cy + r * 0.78, r * 0.62, r * 0.34, lighten(base, 0.55), 0.45);
  cairo_restore(cr);
}

void rim(cairo_t* cr, RGB base, double cx, double cy, double r, double a = 0.55, double w = 2.0) {
  set(cr, darken(base, 0.5), a);
  cairo_set_line_width(cr, w);
  // Centred half a line width inside the edge, so the outer side of the line lands exactly on r.
  circle(cr, cx, cy, r - w / 2);
  cairo_stroke(cr);
}

// The order of the layers matters: the highlight comes last, so the gloss lies over the symbol and
// the rim. marble and candy finish in the same order.
void glossy(cairo_t* cr, int k, double cx, double cy, double r) {
  RGB base = ball_rgb(k);
  sphere_body(cr, base, cx, cy, r);
  draw_symbol(cr, k, cx, cy + r * 0.06, r);
  rim(cr, base, cx, cy, r);
  highlight(cr, cx, cy, r, 1.0);
}

void flat(cairo_t* cr, int k, double cx, double cy, double r) {
  RGB base = ball_rgb(k);
  set(cr, darken(base, 0.2));
  circle(cr, cx, cy, r);
  cairo_fill(cr);
  set(cr, base);
  // The smaller, shifted face leaves the darker disc showing as a crescent at the lower right, up
  // to about 0.21 r wide.
  circle(cr, cx - r * 0.07, cy - r * 0.09, r * 0.9);
  cairo_fill(cr);
  set(cr, darken(base, 0.48));
  cairo_set_line_width(cr, r * 0.09);
  circle(cr, cx, cy, r - r * 0.045);
  cairo_stroke(cr);
  draw_symbol(cr, k, cx, cy, r, 0.95);
  // a flat glint: a short rounded stroke along the upper left
  cairo_save(cr);
  set(cr, {1, 1, 1}, 0.8);
  cairo_set_line_width(cr, r * 0.13);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_new_path(cr);
  // With y down, cairo's angles run clockwise from the right. 1.08 pi to 1.38 pi therefore climbs
  // from just above the left side towards the top, and the second arc is a short dash that ends at
  // the very top.
  cairo_arc(cr, cx, cy, r * 0.66, kPi * 1.08, kPi * 1.38);
  cairo_stroke(cr);
  cairo_new_path(cr);
  cairo_arc(cr, cx, cy, r * 0.66, kPi * 1.47, kPi * 1.5);
  cairo_stroke(cr);
  cairo_restore(cr);
}

void gem(cairo_t* cr, int k, double cx, double cy, double r) {
  RGB base = ball_rgb(k);
  const int n = 8;
  // Puts the corners at 22.5, 67.5 degrees and so on, which gives the octagon flat sides at top,
  // bottom, left and right.
  const double rot = kPi / 8;
  const double light = -3 * kPi / 4;
  double icx = cx - r * 0.05, icy = cy - r * 0.06, ir = r * 0.56;
  // Corner i has the same angle on the outer and the inner octagon, so a facet is the quad between
  // corners i and i + 1 of both. Corner 8 is a full turn and lands on corner 0, so the last facet
  // needs no wrap-around.
  auto outer = [&](int i, double& x, double& y) {
    double a = rot + 2 * kPi * i / n;
    x = cx + r * std::cos(a);
    y = cy + r * std::sin(a);
  };
  auto inner = [&](int i, double& x, double& y) {
    double a = rot + 2 * kPi * i / n;
    x = icx + ir * std::cos(a);
    y = icy + ir * std::sin(a);
  };
  for (int i = 0; i < n; ++i) {
    double x0, y0, x1, y1, x2, y2, x3, y3;
    outer(i, x0, y0);
    outer(i + 1, x1, y1);
    inner(i + 1, x2, y2);
    inner(i, x3, y3);
    double mid = rot + 2 * kPi * (i + 0.5) / n;
    // The cosine between the facet's outward direction and the light picks its shade. Facet 4
    // faces 225 degrees, straight at the light: t = 1, lightened by 0.5. Facet 0 faces 45 degrees,
    // directly away: t = -1, darkened by 0.42.
    double t = std::cos(mid - light);
    RGB c = t > 0 ? lighten(base, 0.5 * t) : darken(base, -0.42 * t);
    cairo_new_path(cr);
    cairo_move_to(cr, x0, y0);
    cairo_line_to(cr, x1, y1);
    cairo_line_to(cr, x2, y2);
    cairo_line_to(cr, x3, y3);
    cairo_close_path(cr);
    set(cr, c);
    cairo_fill_preserve(cr);
    set(cr, lighten(base, 0.7), 0.45);
    cairo_set_line_width(cr, 1.2);
    cairo_stroke(cr);
  }
  // the table (flat top facet)
  cairo_pattern_t* p = cairo_pattern_create_linear(icx - ir, icy - ir, icx + ir, icy + ir);
  stop(p, 0, lighten(base, 0.35));
  stop(p, 0.55, base);
  stop(p, 1, darken(base, 0.12));
  polygon(cr, icx, icy, ir, n, rot);
  cairo_set_source(cr, p);
  cairo_fill_preserve(cr);
  cairo_pattern_destroy(p);
  set(cr, lighten(base, 0.75), 0.6);
  cairo_set_line_width(cr, 1.5);
  cairo_stroke(cr);
  draw_symbol(cr, k, icx, icy, r * 0.86);
  polygon(cr, cx, cy, r - 1.2, n, rot);
  set(cr, darken(base, 0.55), 0.7);
  cairo_set_line_width(cr, 2.4);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  cairo_stroke(cr);
  // sparkle
  star_path(cr, cx - r * 0.52, cy - r * 0.5, r * 0.2, r * 0.05, 4, 0);
  set(cr, {1, 1, 1}, 0.9);
  cairo_fill(cr);
}

void marble(cairo_t* cr, int k, double cx, double cy, double r) {
  RGB base = ball_rgb(k);
  sphere_body(cr, base, cx, cy, r);
  cairo_save(cr);
  circle(cr, cx, cy, r);
  cairo_clip(cr);
  // The seed depends on the colour alone, so a colour has the same veins in its sprite and in the
  // larger preview. Each vein draws angle, bend and width in that order; an extra draw would
  // change everything after it.
  Rng rng(1000 + k * 17);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  for (int j = 0; j < 4; ++j) {
    double a = rng.uniform(0, 2 * kPi);
    double x0 = cx + std::cos(a) * r * 1.1, y0 = cy + std::sin(a) * r * 1.1;
    double x3 = cx - std::cos(a) * r * 1.1, y3 = cy - std::sin(a) * r * 1.1;
    double bend = rng.uniform(0.5, 1.0) * r * (j % 2 ? 1 : -1);
    double nx = -std::sin(a), ny = std::cos(a);
    cairo_new_path(cr);
    cairo_move_to(cr, x0, y0);
    // The two control points are pushed to opposite sides, which makes an S that passes through
    // the ball's centre. All four veins cross there.
    cairo_curve_to(cr, cx + (x0 - cx) * 0.4 + nx * bend, cy + (y0 - cy) * 0.4 + ny * bend,
                   cx + (x3 - cx) * 0.4 - nx * bend, cy + (y3 - cy) * 0.4 - ny * bend, x3, y3);
    bool light = j % 2 == 0;
    set(cr, light ? lighten(base, 0.7) : darken(base, 0.45), light ? 0.45 : 0.35);
    cairo_set_line_width(cr, r * rng.uniform(0.1, 0.22));
    cairo_stroke(cr);
  }
  cairo_restore(cr);
  // glass depth: darker edge and a clear centre for the symbol
  cairo_pattern_t* p = cairo_pattern_create_radial(cx, cy, r * 0.3, cx, cy, r);
  // Veils the crossing veins behind the symbol. Offsets count from the inner radius, so 0.55 lies
  // at 0.3 + 0.7 * 0.55 = 0.685 r, where the veil has gone.
  stop(p, 0, base, 0.75);
  stop(p, 0.55, base, 0.0);
  stop(p, 0.85, darken(base, 0.3), 0.0);
  stop(p, 1, darken(base, 0.45), 0.6);
  cairo_set_source(cr, p);
  circle(cr, cx, cy, r);
  cairo_fill(cr);
  cairo_pattern_destroy(p);
  draw_symbol(cr, k, cx, cy + r * 0.04, r);
  rim(cr, base, cx, cy, r, 0.6, 2.0);
  highlight(cr, cx, cy, r, 1.1);
}

void candy(cairo_t* cr, int k, double cx, double cy, double r) {
  RGB base = ball_rgb(k);
  RGB stripe = is_light(base) ? darken(base, 0.18) : lighten(base, 0.35);
  set(cr, base);
  circle(cr, cx, cy, r);
  cairo_fill(cr);
  cairo_save(cr);
  circle(cr, cx, cy, r);
  cairo_clip(cr);
  cairo_translate(cr, cx, cy);
  cairo_rotate(cr, -kPi / 6);
  set(cr, stripe, 0.85);
  // Bars 2.6 r long span the ball at any tilt. They share one path and one fill, so the 0.85 alpha
  // comes out even.
  for (int i = -3; i <= 3; ++i) {
    cairo_rectangle(cr, i * r * 0.5 - r * 0.12, -r * 1.3, r * 0.24, r * 2.6);
  }
  cairo_fill(cr);
  cairo_restore(cr);
  // round it off: dark edge, light centre
  cairo_pattern_t* p = cairo_pattern_create_radial(cx - r * 0.3, cy - r * 0.35, r * 0.1, cx, cy, r);
  stop(p, 0, {1, 1, 1}, 0.35);
  stop(p, 0.5, {1, 1, 1}, 0.0);
  stop(p, 0.8, {0, 0, 0}, 0.08);
  stop(p, 1, {0, 0, 0}, 0.38);
  cairo_set_source(cr, p);
  circle(cr, cx, cy, r);
  cairo_fill(cr);
  cairo_pattern_destroy(p);
  // centre label disc carrying the symbol
  double lr = r * 0.5;
  set(cr, darken(base, 0.35), 0.5);
  circle(cr, cx, cy + 2, lr);
  cairo_fill(cr);
  cairo_pattern_t* q = cairo_pattern_create_linear(cx, cy - lr, cx, cy + lr);
  stop(q, 0, lighten(base, 0.3));
  stop(q, 1, darken(base, 0.05));
  cairo_set_source(cr, q);
  circle(cr, cx, cy, lr);
  cairo_fill_preserve(cr);
  cairo_pattern_destroy(q);
  set(cr, {1, 1, 1}, 0.9);
  cairo_set_line_width(cr, r * 0.06);
  cairo_stroke(cr);
  draw_symbol(cr, k, cx, cy, r * 0.7, 0.95);
  rim(cr, base, cx, cy, r, 0.6, 2.0);
  highlight(cr, cx, cy, r, 0.8);
}

void neon(cairo_t* cr, int k, double cx, double cy, double r) {
  RGB base = ball_rgb(k);
  // the light colour of the tube of neon: the ball colour, lifted for very dark colours
  RGB glow = luminance(base) < 0.25 ? lighten(base, 0.45) : lighten(base, 0.1);
  cairo_pattern_t* p = cairo_pattern_create_radial(cx, cy - r * 0.2, r * 0.1, cx, cy, r);
  stop(p, 0, darken(base, 0.2));
  stop(p, 1, darken(base, 0.6));
  cairo_set_source(cr, p);
  circle(cr, cx, cy, r);
  cairo_fill(cr);
  cairo_pattern_destroy(p);
  cairo_save(cr);
  circle(cr, cx, cy, r);
  cairo_clip(cr);
  // glowing ring with a halo on both sides
  for (int i = 3; i >= 1; --i) {
    set(cr, glow, 0.16);
    // The three strokes narrow from 0.39 r to 0.21 r, so they overlap most beside the ring, where
    // the cover adds up to 1 - 0.84^3 = 0.41. The widest ends at 0.995 r, just inside the ball.
    cairo_set_line_width(cr, r * (0.12 + 0.09 * i));
    circle(cr, cx, cy, r * 0.8);
    cairo_stroke(cr);
  }
  set(cr, glow);
  cairo_set_line_width(cr, r * 0.13);
  circle(cr, cx, cy, r * 0.8);
  cairo_stroke(cr);
  set(cr, lighten(glow, 0.65));
  cairo_set_line_width(cr, r * 0.04);
  circle(cr, cx, cy, r * 0.8);
  cairo_stroke(cr);
  cairo_restore(cr);
  // glowing symbol
  double s = r * 0.62;
  cairo_save(cr);
  cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  cairo_new_path(cr);
  symbol_path(cr, k, cx, cy, s);
  set(cr, glow, 0.35);
  // Half of this wide line is hidden by the fill that follows, which leaves a halo of 0.07 r
  // around the symbol.
  cairo_set_line_width(cr, r * 0.14);
  cairo_stroke_preserve(cr);
  set(cr, lighten(glow, 0.45));
  cairo_fill(cr);
  cairo_restore(cr);
  set(cr, darken(base, 0.8), 0.8);
  cairo_set_line_width(cr, 2);
  circle(cr, cx, cy, r - 1);
  cairo_stroke(cr);
  highlight(cr, cx, cy, r, 0.45);
}

// The question-mark ball that hides a colour: an opaque neutral ball unlike all 12 colours.
void draw_unknown(cairo_t* cr, double cx, double cy, double r) {
  RGB base = hex(0x6E7C91);
  sphere_body(cr, base, cx, cy, r);
  set(cr, lighten(base, 0.55), 0.9);
  cairo_set_line_width(cr, r * 0.06);
  cairo_set_dash(cr, nullptr, 0, 0);
  double dashes[] = {r * 0.16, r * 0.12};
  cairo_set_dash(cr, dashes, 2, 0);
  circle(cr, cx, cy, r * 0.8);
  cairo_stroke(cr);
  // Dashes are context state: left on, they would break up the rim's line as well.
  cairo_set_dash(cr, nullptr, 0, 0);
  draw_label(cr, "?", cx, cy + r * 0.04, r * 1.05, {1, 1, 1}, darken(base, 0.55), 0.2, r * 0.07);
  rim(cr, base, cx, cy, r, 0.75, 2.5);
  highlight(cr, cx, cy, r, 0.8);
}

// Round badge for the step counter; the digits are drawn over it in white by the game.
void draw_stepbadge(cairo_t* cr, double cx, double cy, double r) {
  cairo_pattern_t* ring = cairo_pattern_create_linear(cx, cy - r, cx, cy + r);
  stop(ring, 0, hex(0xFFE27A));
  stop(ring, 0.5, hex(0xF4B52E));
  stop(ring, 1, hex(0xC07A0C));
  cairo_set_source(cr, ring);
  circle(cr, cx, cy, r);
  cairo_fill(cr);
  cairo_pattern_destroy(ring);
  // notched coin edge
  star_path(cr, cx, cy, r * 0.9, r * 0.84, 24, 0);
  set(cr, hex(0xB06A08), 0.6);
  cairo_fill(cr);
  // This disc covers the middle of the notched star, whose outline runs between 0.84 r and 0.9 r,
  // so just its teeth stay visible in the gold ring.
  double ir = r * 0.76;
  cairo_pattern_t* in = cairo_pattern_create_radial(cx, cy - ir * 0.4, ir * 0.1, cx, cy, ir);
  stop(in, 0, hex(0x3C5BB5));
  stop(in, 1, hex(0x16224F));
  cairo_set_source(cr, in);
  circle(cr, cx, cy, ir);
  cairo_fill_preserve(cr);
  cairo_pattern_destroy(in);
  set(cr, hex(0x0B1230), 0.8);
  cairo_set_line_width(cr, 3);
  cairo_stroke(cr);
  // top sheen
  cairo_save(cr);
  circle(cr, cx, cy, ir);
  cairo_clip(cr);
  soft_ellipse(cr, cx, cy - ir * 0.75, ir * 0.9, ir * 0.45, {1, 1, 1}, 0.28);
  cairo_restore(cr);
}

}  // namespace

// Sets count from 1; set 1 and any number outside 2..6 give the glossy ball, not an error. The
// painters leave line widths, caps, joins and sources behind, and the save and restore keep these
// from reaching the next ball on the same context, as in the three-ball preview.
void draw_ball(cairo_t* cr, int set, int k, double cx, double cy, double r) {
  cairo_save(cr);
  switch (set) {
    case 2: flat(cr, k, cx, cy, r); break;
    case 3: gem(cr, k, cx, cy, r); break;
    case 4: marble(cr, k, cx, cy, r); break;
    case 5: candy(cr, k, cx, cy, r); break;
    case 6: neon(cr, k, cx, cy, r); break;
    default: glossy(cr, k, cx, cy, r); break;
  }
  cairo_restore(cr);
}

// Writes twelve balls and a preview for each set through draw_ball, then the sprites that belong
// to no set. Sprite names count from 1 but colours from 0: k = 0 becomes "ball1" with "colour 0"
// in its description.
void gen_balls(Output& out) {
  const auto& pal = ball_palette();
  for (int set = 1; set <= kBallSets; ++set) {
    std::string group = "gameballs_" + std::to_string(set);
    for (int k = 0; k < 12; ++k) {
      Surface s(112, 112);
      draw_ball(s.cr(), set, k, 56, 56, 53);
      out.sprite(group, "ball" + std::to_string(k + 1), s,
                 std::string(kSetNames[set - 1]) + " ball, colour " + std::to_string(k) + " " +
                     pal[k].name + " (symbol: " + pal[k].symbol + ")");
    }
    // Collection preview: a small pyramid of three balls.
    Surface icon(240, 240);
    cairo_t* cr = icon.cr();
    soft_ellipse(cr, 120, 222, 104, 14, {0, 0, 0}, 0.35);
    // The base centres are 116 apart and the top one is about 112.2 from each, against a diameter
    // of 112, so the balls nearly touch without overlapping. The shadow has to be drawn before
    // them to lie beneath.
    draw_ball(cr, set, 1, 62, 166, 56);
    draw_ball(cr, set, 3, 178, 166, 56);
    draw_ball(cr, set, 0, 120, 70, 56);
    out.sprite("ShowIcon", "GameBall_" + std::to_string(set), icon,
               std::string("Collection preview of ball set ") + std::to_string(set) + " (" +
                   kSetNames[set - 1] + ")");
  }

  Surface unk(112, 112);
  draw_unknown(unk.cr(), 56, 56, 53);
  out.sprite("Game", "unknown", unk, "Question-mark ball drawn over a hidden ball (covers it fully)");
  Surface badge(112, 112);
  draw_stepbadge(badge.cr(), 56, 56, 53);
  out.sprite("Game", "stepbadge", badge,
             "Step-counter badge over a ball; the game writes the number on it (white, bold)");

  // Particle textures (white, tinted by the effect).
  {
    Surface s(64, 64);
    soft_disc(s.cr(), 32, 32, 30, {1, 1, 1}, 0.5);
    star_path(s.cr(), 32, 32, 30, 5, 4, 0);
    set(s.cr(), {1, 1, 1});
    cairo_fill(s.cr());
    out.sprite("Game", "particle_star", s, "Four-point sparkle particle (white, tint it)");
  }
  {
    Surface s(32, 32);
    // The radius reaches the canvas edge, so the dot depends on soft_disc fading to nothing there
    // to avoid a hard border.
    soft_disc(s.cr(), 16, 16, 16, {1, 1, 1}, 1.0);
    out.sprite("Game", "particle_dot", s, "Soft round particle (white, tint it)");
  }
  {
    Surface s(20, 32);
    rounded_rect(s.cr(), 1, 1, 18, 30, 4);
    set(s.cr(), {1, 1, 1});
    cairo_fill(s.cr());
    out.sprite("Game", "confetti", s, "Confetti piece (white, tint it)");
  }
}

}  // namespace art

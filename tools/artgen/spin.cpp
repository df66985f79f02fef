// Groups "Spin" and "Shop": the lucky wheel (wheel, frame with bulbs, hub, pointer, the slot
// reward pictures) and the shop (offer cards, pack and coin pictures, the no-ads offer).
// Colours follow docs/STYLE.md.
#include <cmath>
#include <string>

#include "art.h"

namespace art {

namespace {

using Slice = std::array<int, 4>;

// Starts a sub-path so that no line joins the circle to an earlier point. It does not clear the
// path: circles add up, which the wheel frame uses for its ring, and a path kept by linear_fill
// must be cleared before a circle that is meant to stand alone.
void circle(cairo_t* cr, double cx, double cy, double r) {
  cairo_new_sub_path(cr);
  cairo_arc(cr, cx, cy, r, 0, 2 * kPi);
  cairo_close_path(cr);
}

// Fills the current path from top at y0 to bottom at y1 and keeps the path, so the caller can
// stroke the same outline next. A caller that draws something else instead must call
// cairo_new_path first. The context holds its own reference to the pattern, so destroying it here
// is correct.
void linear_fill(cairo_t* cr, double y0, double y1, RGB top, RGB bottom) {
  cairo_pattern_t* p = cairo_pattern_create_linear(0, y0, 0, y1);
  stop(p, 0, top);
  stop(p, 1, bottom);
  cairo_set_source(cr, p);
  cairo_fill_preserve(cr);
  cairo_pattern_destroy(p);
}

// A gold coin seen from the front (radius r), with rim, embossed star and gloss.
void gold_coin(cairo_t* cr, double cx, double cy, double r) {
  // Layers go from back to front: this darker disc, lowered by a tenth of the radius, shows below
  // the face as the coin's thickness.
  circle(cr, cx, cy + r * 0.1, r);
  set(cr, hex(0xB8660A));
  cairo_fill(cr);
  circle(cr, cx, cy, r);
  cairo_pattern_t* p = cairo_pattern_create_linear(cx - r, cy - r, cx + r, cy + r);
  stop(p, 0, hex(0xFFE98A));
  stop(p, 0.5, hex(0xFFC22E));
  stop(p, 1, hex(0xE08B0E));
  cairo_set_source(cr, p);
  cairo_fill(cr);
  cairo_pattern_destroy(p);
  circle(cr, cx, cy, r * 0.74);
  set(cr, hex(0xD98A10), 0.9);
  // The floor of 1 keeps the ring visible on small coins: r = 10 would give 0.8.
  cairo_set_line_width(cr, std::max(1.0, r * 0.08));
  cairo_stroke(cr);
  // The same star is drawn twice, first darker and slightly lower, then light on top; the sliver
  // left showing makes it look raised.
  star_path(cr, cx, cy + r * 0.04, r * 0.44, r * 0.19, 5, -kPi / 2);
  set(cr, hex(0xE59410));
  cairo_fill(cr);
  star_path(cr, cx - r * 0.02, cy, r * 0.44, r * 0.19, 5, -kPi / 2);
  set(cr, hex(0xFFF1B0));
  cairo_fill(cr);
  circle(cr, cx, cy, r - 1);
  set(cr, hex(0x9A5306), 0.8);
  cairo_set_line_width(cr, std::max(1.0, r * 0.05));
  cairo_stroke(cr);
}

// A coin lying flat (an ellipse with an edge), for piles.
void flat_coin(cairo_t* cr, double cx, double cy, double r) {
  double ry = r * 0.42, edge = r * 0.22;
  cairo_save(cr);
  // Outlines the edge band: down the left side, along the lower half of an ellipse, up the right
  // side. The top face drawn later covers its upper part.
  cairo_new_path(cr);
  cairo_move_to(cr, cx - r, cy);
  cairo_line_to(cr, cx - r, cy + edge);
  cairo_save(cr);
  cairo_translate(cr, cx, cy + edge);
  cairo_scale(cr, r, ry);
  // Angles grow clockwise because y points down, so going backwards from kPi to 0 passes through
  // the bottom. The scale turns the unit circle into the ellipse, and the finished path survives
  // the restore.
  cairo_arc_negative(cr, 0, 0, 1, kPi, 0);
  cairo_restore(cr);
  cairo_line_to(cr, cx + r, cy);
  cairo_close_path(cr);
  set(cr, hex(0xC9780C));
  cairo_fill(cr);
  cairo_translate(cr, cx, cy);
  cairo_scale(cr, r, ry);
  cairo_new_path(cr);
  cairo_arc(cr, 0, 0, 1, 0, 2 * kPi);
  // Restoring before the fill and stroke keeps the path but drops the scale; otherwise the
  // gradient would be distorted and the outline would be thinner at top and bottom.
  cairo_restore(cr);
  cairo_pattern_t* p = cairo_pattern_create_linear(cx - r, cy - ry, cx + r, cy + ry);
  stop(p, 0, hex(0xFFEB94));
  stop(p, 1, hex(0xF2A81A));
  cairo_set_source(cr, p);
  cairo_fill_preserve(cr);
  cairo_pattern_destroy(p);
  set(cr, hex(0xA85E08), 0.9);
  cairo_set_line_width(cr, std::max(1.0, r * 0.06));
  cairo_stroke(cr);
}

// A pile of n flat coins plus standing coins on top, centred at the bottom point (cx, base).
void coin_pile(cairo_t* cr, double cx, double base, double r, int n, Rng& rng) {
  // The shadow comes first so the coins cover it. Positions draw on the caller's rng, so the
  // picture depends on its seed and on how many values were taken before.
  soft_ellipse(cr, cx, base + r * 0.1, r * 2.2, r * 0.45, {0, 0, 0}, 0.3);
  // n sets the size of the pile rather than an exact count: 6 gives two rows, of 3 and 2 stacks,
  // each stack three coins high.
  int rows = std::max(1, n / 3);
  for (int row = 0; row < rows; ++row) {
    int inRow = std::max(1, 3 - row);
    for (int k = 0; k < inRow; ++k) {
      // Centres the row on cx: three stacks sit at -1, 0 and 1 steps, two at -0.5 and 0.5, each
      // with a small random shift.
      double x = cx + (k - (inRow - 1) / 2.0) * r * 1.25 + rng.uniform(-r * 0.1, r * 0.1);
      // Coins are drawn from the bottom up, so each covers the one below. The rise of 0.22 r
      // equals the edge height in flat_coin, which makes them touch.
      for (int h = 0; h < 3; ++h) flat_coin(cr, x, base - r * 0.3 - row * r * 0.55 - h * r * 0.22, r);
    }
  }
  double top = base - r * 0.3 - rows * r * 0.55 - r * 0.4;
  gold_coin(cr, cx - r * 0.5, top - r * 0.3, r * 0.8);
  // Drawn after the first standing coin and partly over it; piles with n of 4 or less do without
  // it.
  if (n > 4) gold_coin(cr, cx + r * 0.7, top - r * 0.05, r * 0.7);
}

// A round "undo" badge: blue disc with a white curled arrow.
void undo_badge(cairo_t* cr, double cx, double cy, double r) {
  soft_disc(cr, cx, cy + r * 0.12, r * 1.08, {0, 0, 0}, 0.3);
  circle(cr, cx, cy + r * 0.08, r);
  set(cr, hex(0x164F9C));
  cairo_fill(cr);
  circle(cr, cx, cy, r);
  linear_fill(cr, cy - r, cy + r, hex(0x5BB5FF), hex(0x2274DB));
  // linear_fill kept the disc's path; without clearing it, the stroke below would outline both
  // circles.
  cairo_new_path(cr);
  circle(cr, cx, cy, r * 0.98);
  set(cr, hex(0x164F9C), 0.8);
  cairo_set_line_width(cr, std::max(1.0, r * 0.05));
  cairo_stroke(cr);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_new_path(cr);
  // Sweeps 270 degrees clockwise, from just above the left side over the top and right to just
  // past the bottom, leaving the gap at the lower left.
  cairo_arc(cr, cx + r * 0.05, cy + r * 0.08, r * 0.42, -kPi * 0.95, kPi * 0.55);
  set(cr, {1, 1, 1});
  cairo_set_line_width(cr, r * 0.17);
  cairo_stroke(cr);
  cairo_new_path(cr);
  // The arc's centre is at +0.05 r and its radius is 0.42 r, so its left end lies at -0.37 r. The
  // arrowhead is built round that point and must move with the arc.
  double ax = cx - r * 0.37, ay = cy + r * 0.02;
  cairo_move_to(cr, ax - r * 0.28, ay - r * 0.08);
  cairo_line_to(cr, ax + r * 0.12, ay - r * 0.32);
  cairo_line_to(cr, ax + r * 0.08, ay + r * 0.16);
  cairo_close_path(cr);
  cairo_fill(cr);
  soft_ellipse(cr, cx - r * 0.2, cy - r * 0.55, r * 0.5, r * 0.2, {1, 1, 1}, 0.35);
}

// A small glass tube holding three balls, with a green plus badge.
void tube_badge(cairo_t* cr, double cx, double cy, double s) {
  // All measures derive from s, the size of the square the badge is designed for; s = 112 gives a
  // tube about 38 wide and 92 high.
  double w = s * 0.34, h = s * 0.82, x = cx - w / 2, y = cy - h / 2;
  soft_ellipse(cr, cx, y + h + s * 0.02, w * 0.8, s * 0.05, {0, 0, 0}, 0.3);
  cairo_new_path(cr);
  cairo_move_to(cr, x, y);
  cairo_line_to(cr, x, y + h - w / 2);
  // Runs through the bottom to round off the tube. The outline is left open at the top: the fill
  // closes it by itself, while the stroke draws no line there and the rim drawn later covers the
  // ends.
  cairo_arc_negative(cr, cx, y + h - w / 2, w / 2, kPi, 0);
  cairo_line_to(cr, x + w, y);
  set(cr, hex(0xDDEBFA), 0.55);
  cairo_fill_preserve(cr);
  set(cr, hex(0xFFFFFF));
  cairo_set_line_width(cr, s * 0.035);
  cairo_stroke(cr);
  const uint32_t cols[3] = {0xF0524A, 0xFFD75A, 0x3E8EF0};
  for (int i = 0; i < 3; ++i) {
    // The lowest ball shares its centre with the rounded bottom. The step of 0.78 w against a
    // diameter of 0.72 w leaves a narrow gap between balls.
    double by = y + h - w / 2 - i * w * 0.78;
    circle(cr, cx, by, w * 0.36);
    cairo_pattern_t* p = cairo_pattern_create_radial(cx - w * 0.12, by - w * 0.12, 1, cx, by, w * 0.42);
    stop(p, 0, lighten(hex(cols[i]), 0.5));
    stop(p, 1, hex(cols[i]));
    cairo_set_source(cr, p);
    cairo_fill(cr);
    cairo_pattern_destroy(p);
  }
  rounded_rect(cr, x - s * 0.04, y - s * 0.03, w + s * 0.08, s * 0.07, s * 0.03);
  set(cr, hex(0xFFFFFF));
  cairo_fill(cr);
  // plus badge
  double bx = cx + w * 0.75, byy = cy + h * 0.22, br = s * 0.17;
  circle(cr, bx, byy, br);
  set(cr, hex(0x15762E));
  cairo_fill(cr);
  // Raised by 0.08 br so the dark disc beneath shows as a lower edge. The plus strokes are centred
  // on the same raised point.
  circle(cr, bx, byy - br * 0.08, br);
  linear_fill(cr, byy - br, byy + br, hex(0x5AD66F), hex(0x23A043));
  // Drops the disc path that linear_fill kept, so the white stroke draws just the plus.
  cairo_new_path(cr);
  set(cr, {1, 1, 1});
  cairo_set_line_width(cr, br * 0.32);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_move_to(cr, bx - br * 0.48, byy - br * 0.08);
  cairo_line_to(cr, bx + br * 0.48, byy - br * 0.08);
  cairo_move_to(cr, bx, byy - br * 0.56);
  cairo_line_to(cr, bx, byy + br * 0.4);
  cairo_stroke(cr);
}

// A gift box with a gold ribbon and bow.
void gift(cairo_t* cr, double cx, double cy, double s) {
  double w = s * 0.78, h = s * 0.5, x = cx - w / 2, y = cy - h * 0.25;
  soft_ellipse(cr, cx, y + h + s * 0.02, w * 0.6, s * 0.05, {0, 0, 0}, 0.35);
  rounded_rect(cr, x, y, w, h, s * 0.05);
  linear_fill(cr, y, y + h, hex(0xFF6B6B), hex(0xC92A2A));
  set(cr, hex(0x8F1D1D));
  cairo_set_line_width(cr, s * 0.015);
  cairo_stroke(cr);
  // The lid is a tenth wider than the box and hangs over it by a fifth of its own height.
  double lw = w * 1.1, lh = h * 0.3, lx = cx - lw / 2, ly = y - lh * 0.8;
  rounded_rect(cr, lx, ly, lw, lh, s * 0.04);
  linear_fill(cr, ly, ly + lh, hex(0xFF8787), hex(0xE03131));
  set(cr, hex(0x8F1D1D));
  // Strokes the lid with the pen width still set from the box; the colour had to be set again
  // because linear_fill replaced the source.
  cairo_stroke(cr);
  // ribbon
  cairo_rectangle(cr, cx - s * 0.07, ly, s * 0.14, y + h - ly);
  linear_fill(cr, ly, y + h, hex(0xFFE066), hex(0xF59F00));
  // The ribbon gets no outline, so its kept path is dropped here.
  cairo_new_path(cr);
  // bow
  for (int side = -1; side <= 1; side += 2) {
    cairo_new_path(cr);
    cairo_move_to(cr, cx, ly);
    cairo_curve_to(cr, cx + side * s * 0.32, ly - s * 0.3, cx + side * s * 0.36, ly + s * 0.02, cx, ly);
    linear_fill(cr, ly - s * 0.3, ly, hex(0xFFE066), hex(0xF59F00));
    set(cr, hex(0xB86A06));
    cairo_set_line_width(cr, s * 0.015);
    cairo_stroke(cr);
  }
  circle(cr, cx, ly, s * 0.06);
  set(cr, hex(0xFFD43B));
  cairo_fill(cr);
  // sparkles
  star_path(cr, cx + w * 0.55, y - h * 0.6, s * 0.07, s * 0.02, 4, 0);
  set(cr, {1, 1, 1});
  cairo_fill(cr);
  star_path(cr, cx - w * 0.6, y + h * 0.2, s * 0.05, s * 0.015, 4, 0);
  cairo_fill(cr);
}

// The letters "AD" in a rounded screen, crossed by a red ban sign.
void noads_mark(cairo_t* cr, double cx, double cy, double s) {
  double w = s * 0.72, h = s * 0.5;
  rounded_rect(cr, cx - w / 2, cy - h / 2, w, h, s * 0.08);
  linear_fill(cr, cy - h / 2, cy + h / 2, hex(0xFFFFFF), hex(0xDCE6F5));
  set(cr, hex(0x6B7A99));
  cairo_set_line_width(cr, s * 0.03);
  cairo_stroke(cr);
  // Cap and join are not put back on return, so whatever the caller strokes next on this context
  // inherits the rounded style.
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  set(cr, hex(0x24324F));
  cairo_set_line_width(cr, s * 0.06);
  double ly = cy + h * 0.24, ty = cy - h * 0.24, ax = cx - s * 0.16;
  cairo_new_path(cr);  // A
  cairo_move_to(cr, ax - s * 0.1, ly);
  cairo_line_to(cr, ax, ty);
  cairo_line_to(cr, ax + s * 0.1, ly);
  cairo_move_to(cr, ax - s * 0.06, ly - h * 0.18);
  cairo_line_to(cr, ax + s * 0.06, ly - h * 0.18);
  cairo_stroke(cr);
  double dx = cx + s * 0.06;  // D
  cairo_new_path(cr);
  cairo_move_to(cr, dx, ty);
  cairo_line_to(cr, dx, ly);
  // Both control points lie 0.2 s to the right, and such a curve reaches three quarters of that,
  // so the D is 0.15 s wide.
  cairo_curve_to(cr, dx + s * 0.2, ly, dx + s * 0.2, ty, dx, ty);
  cairo_stroke(cr);
  // ban sign
  double r = s * 0.44;
  cairo_new_path(cr);
  circle(cr, cx, cy, r);
  set(cr, hex(0xD7372D));
  cairo_set_line_width(cr, s * 0.08);
  cairo_stroke(cr);
  cairo_new_path(cr);
  // 0.7 is close to the cosine of 45 degrees, so the bar ends on the ring instead of sticking out
  // of it.
  cairo_move_to(cr, cx - r * 0.7, cy - r * 0.7);
  cairo_line_to(cr, cx + r * 0.7, cy + r * 0.7);
  cairo_stroke(cr);
}

// An offer card: rounded face with an edge and a soft top shine.
void card_face(Surface& s, RGB top, RGB bottom, RGB edge) {
  // The corner curves end at most 42 pixels from the card's sides, within the 48 that gen_shop
  // passes as Slice. Larger insets or radii here need larger values there.
  cairo_t* c = s.cr();
  double w = s.w(), h = s.h();
  soft_ellipse(c, w / 2, h - 10, w * 0.48, 10, {0, 0, 0}, 0.25);
  rounded_rect(c, 6, 10, w - 12, h - 16, 32);
  set(c, darken(edge, 0.1));
  cairo_fill(c);
  // The face ends 8 pixels above the darker body drawn before it, and that strip reads as the
  // card's thickness.
  rounded_rect(c, 6, 4, w - 12, h - 18, 32);
  linear_fill(c, 4, h - 14, top, bottom);
  set(c, edge);
  cairo_set_line_width(c, 5);
  cairo_stroke(c);
  rounded_rect(c, 18, 14, w - 36, (h - 18) * 0.3, 24);
  // The gradient spans exactly the height of the shine, the top 30 percent of the face, so it has
  // faded to nothing at its lower edge.
  cairo_pattern_t* g = cairo_pattern_create_linear(0, 14, 0, 14 + (h - 18) * 0.3);
  stop(g, 0, {1, 1, 1}, 0.5);
  stop(g, 1, {1, 1, 1}, 0.0);
  cairo_set_source(c, g);
  cairo_fill(c);
  cairo_pattern_destroy(g);
}

// Each picture is drawn on its own transparent Surface inside a block and handed to out before the
// block ends. cols serves both the big wheel and the home page button, so a colour changed here
// changes both.
void gen_wheel(Output& out) {
  // Slot colours, slot 1 at the top then clockwise; slot 8 (the bonus) is gold.
  const uint32_t cols[8] = {0xF0524A, 0xFF922B, 0x3E8EF0, 0x2DB55D, 0x9B5DE5, 0x14A3B8, 0xE64980, 0xF5B400};
  {
    Surface s(720, 720);
    cairo_t* c = s.cr();
    const double cx = 360, cy = 360, r = 352;
    circle(c, cx, cy, r);
    set(c, hex(0xB86A06));
    cairo_fill(c);
    for (int i = 0; i < 8; ++i) {
      // Centre angle of the slot. Minus 90 degrees is the top and angles grow clockwise: i = 2
      // points right, i = 7 to the upper left. The wedge extends 22.5 degrees to either side.
      double mid = -kPi / 2 + i * kPi / 4;
      cairo_new_path(c);
      cairo_move_to(c, cx, cy);
      cairo_arc(c, cx, cy, r - 10, mid - kPi / 8, mid + kPi / 8);
      cairo_close_path(c);
      cairo_pattern_t* p = cairo_pattern_create_radial(cx, cy, 40, cx, cy, r);
      RGB base = hex(cols[i]);
      stop(p, 0, lighten(base, 0.45));
      stop(p, 0.55, lighten(base, 0.12));
      stop(p, 1, darken(base, 0.08));
      cairo_set_source(c, p);
      cairo_fill(c);
      cairo_pattern_destroy(p);
      if (i == 7) {  // the bonus slot: a sunburst inside its wedge
        cairo_save(c);
        cairo_new_path(c);
        cairo_move_to(c, cx, cy);
        cairo_arc(c, cx, cy, r - 10, mid - kPi / 8, mid + kPi / 8);
        cairo_close_path(c);
        cairo_clip(c);
        // Seven rays, 4.5 degrees apart and 2.25 wide, spread about 14.6 degrees to each side of
        // the centre. They run out to r, past the wedge's r - 10, and the clip cuts them off
        // there.
        for (int k = -3; k <= 3; ++k) {
          double a = mid + k * kPi / 40;
          cairo_new_path(c);
          cairo_move_to(c, cx, cy);
          cairo_arc(c, cx, cy, r, a - kPi / 160, a + kPi / 160);
          cairo_close_path(c);
          set(c, {1, 1, 1}, 0.22);
          cairo_fill(c);
        }
        cairo_restore(c);
      }
    }
    // dividers
    for (int i = 0; i < 8; ++i) {
      // Half a slot back from the centre angle, which is the border with the slot before. Drawn
      // after all wedges so that no later wedge paints over a divider.
      double a = -kPi / 2 + i * kPi / 4 - kPi / 8;
      cairo_new_path(c);
      // The line starts 70 from the centre, the same radius as the disc of the centre cap drawn
      // below.
      cairo_move_to(c, cx + std::cos(a) * 70, cy + std::sin(a) * 70);
      cairo_line_to(c, cx + std::cos(a) * (r - 10), cy + std::sin(a) * (r - 10));
      set(c, hex(0xFFF4D6));
      cairo_set_line_width(c, 7);
      cairo_stroke(c);
      cairo_new_path(c);
      circle(c, cx + std::cos(a) * (r - 26), cy + std::sin(a) * (r - 26), 9);
      set(c, hex(0xFFE066));
      cairo_fill_preserve(c);
      set(c, hex(0xB86A06));
      cairo_set_line_width(c, 2);
      cairo_stroke(c);
    }
    // rim
    cairo_new_path(c);
    circle(c, cx, cy, r - 6);
    set(c, hex(0xFFD75A));
    cairo_set_line_width(c, 12);
    cairo_stroke(c);
    cairo_new_path(c);
    circle(c, cx, cy, r - 1);
    set(c, hex(0x8C5A05));
    cairo_set_line_width(c, 3);
    cairo_stroke(c);
    // inner shade so the slot pictures read well
    cairo_pattern_t* shade = cairo_pattern_create_radial(cx, cy, r * 0.2, cx, cy, r);
    stop(shade, 0, {0, 0, 0}, 0.0);
    stop(shade, 0.85, {0, 0, 0}, 0.0);
    stop(shade, 1, {0, 0, 0}, 0.18);
    circle(c, cx, cy, r - 12);
    cairo_set_source(c, shade);
    cairo_fill(c);
    cairo_pattern_destroy(shade);
    out.sprite("Spin", "wheel", s,
               "Lucky wheel: 8 slots of 45 degrees, slot 1 centred at the top, then clockwise; slot 8 (gold) is "
               "the bonus");
  }
  {
    Surface s(840, 840);
    cairo_t* c = s.cr();
    const double cx = 420, cy = 420;
    soft_disc(c, cx, cy + 14, 418, {0, 0, 0}, 0.45);
    circle(c, cx, cy, 408);
    circle(c, cx, cy, 356);
    // Both circles run the same way, so the default winding rule would fill the middle too.
    // Even-odd fills only the ring between radii 356 and 408, and the wheel, of radius 352, fits
    // in the hole.
    cairo_set_fill_rule(c, CAIRO_FILL_RULE_EVEN_ODD);
    cairo_pattern_t* p = cairo_pattern_create_linear(0, 12, 0, 828);
    stop(p, 0, hex(0xA23BD6));
    stop(p, 1, hex(0x5B1A8C));
    cairo_set_source(c, p);
    cairo_fill(c);
    cairo_pattern_destroy(p);
    // The fill rule is part of the context's state, so it is set back for the fills that follow.
    cairo_set_fill_rule(c, CAIRO_FILL_RULE_WINDING);
    cairo_new_path(c);
    circle(c, cx, cy, 406);
    set(c, hex(0xFFD75A));
    cairo_set_line_width(c, 6);
    cairo_stroke(c);
    cairo_new_path(c);
    circle(c, cx, cy, 358);
    set(c, hex(0xB86A06));
    cairo_set_line_width(c, 5);
    cairo_stroke(c);
    for (int i = 0; i < 24; ++i) {
      // Bulbs are 15 degrees apart and shifted by half a step, so the top falls between two of
      // them. Their radius of 382 is the middle of the ring.
      double a = i * kPi / 12 + kPi / 24;
      double bx = cx + std::cos(a) * 382, by = cy + std::sin(a) * 382;
      // Every second bulb is lit; the count must stay even, or two equal bulbs would meet where
      // the ring closes.
      bool lit = i % 2 == 0;
      // The glow goes down before the bulb, which would otherwise be washed over by it.
      if (lit) soft_disc(c, bx, by, 24, hex(0xFFF3B0), 0.7);
      circle(c, bx, by, 10);
      set(c, lit ? hex(0xFFF8D6) : hex(0xF2A81A));
      cairo_fill_preserve(c);
      set(c, hex(0x8C5A05));
      cairo_set_line_width(c, 2);
      cairo_stroke(c);
    }
    out.sprite("Spin", "frame", s, "Ring around the wheel with light bulbs (the wheel, 720 across, turns inside it)");
  }
  {
    Surface s(170, 170);
    cairo_t* c = s.cr();
    soft_disc(c, 85, 92, 80, {0, 0, 0}, 0.35);
    circle(c, 85, 90, 70);
    set(c, hex(0xB86A06));
    cairo_fill(c);
    circle(c, 85, 84, 70);
    // The gradient limits are the disc's own top and bottom, 84 minus and plus 70, so they have to
    // follow any change to the circle.
    linear_fill(c, 14, 154, hex(0xFFE98A), hex(0xF5A114));
    set(c, hex(0x8C5A05));
    cairo_set_line_width(c, 3);
    cairo_stroke(c);
    star_path(c, 85, 86, 40, 17, 5, -kPi / 2);
    set(c, hex(0xE59410));
    cairo_fill(c);
    star_path(c, 85, 82, 40, 17, 5, -kPi / 2);
    set(c, hex(0xFFF6D0));
    cairo_fill(c);
    soft_ellipse(c, 70, 44, 36, 14, {1, 1, 1}, 0.55);
    out.sprite("Spin", "hub", s, "Centre cap of the wheel (gold, star)");
  }
  {
    Surface s(110, 140);
    cairo_t* c = s.cr();
    soft_ellipse(c, 58, 70, 44, 60, {0, 0, 0}, 0.3);
    cairo_new_path(c);
    cairo_move_to(c, 55, 134);
    // The outline starts at the tip and climbs the left side to (10, 50), exactly where the arc
    // over the top begins, so no extra line appears. The right side mirrors it about x = 55.
    cairo_curve_to(c, 30, 100, 10, 70, 10, 50);
    cairo_arc(c, 55, 50, 45, kPi, 2 * kPi);
    cairo_curve_to(c, 100, 70, 80, 100, 55, 134);
    cairo_close_path(c);
    linear_fill(c, 5, 134, hex(0xFF7467), hex(0xC92A2A));
    set(c, {1, 1, 1});
    cairo_set_line_width(c, 6);
    cairo_stroke(c);
    circle(c, 55, 50, 18);
    linear_fill(c, 32, 68, hex(0xFFE98A), hex(0xF5A114));
    set(c, hex(0x8C5A05));
    cairo_set_line_width(c, 2);
    cairo_stroke(c);
    soft_ellipse(c, 42, 26, 18, 8, {1, 1, 1}, 0.5);
    out.sprite("Spin", "pointer", s, "Wheel pointer (red, points down; tip at the bottom centre)");
  }
  {
    // The seed is a constant, so the coin scatter does not depend on the time or on other
    // pictures.
    Rng rng(31);
    Surface coin(120, 120);
    coin_pile(coin.cr(), 60, 104, 20, 6, rng);
    out.sprite("Spin", "reward_coin", coin, "Slot picture: coins");
    Surface undo(120, 120);
    undo_badge(undo.cr(), 60, 58, 48);
    out.sprite("Spin", "reward_undo", undo, "Slot picture: undo uses");
    Surface tube(120, 120);
    tube_badge(tube.cr(), 54, 60, 112);
    out.sprite("Spin", "reward_tube", tube, "Slot picture: extra tubes");
    Surface bonus(120, 120);
    gift(bonus.cr(), 60, 64, 112);
    out.sprite("Spin", "reward_bonus", bonus, "Slot picture: the bonus prize (gift box)");
  }
  {  // home page button: a small wheel with its pointer
    Surface s(150, 150);
    cairo_t* c = s.cr();
    soft_disc(c, 75, 80, 68, {0, 0, 0}, 0.35);
    circle(c, 75, 78, 62);
    set(c, hex(0x5B1A8C));
    cairo_fill(c);
    for (int i = 0; i < 8; ++i) {
      double mid = -kPi / 2 + i * kPi / 4;
      cairo_new_path(c);
      cairo_move_to(c, 75, 78);
      cairo_arc(c, 75, 78, 54, mid - kPi / 8, mid + kPi / 8);
      cairo_close_path(c);
      set(c, hex(cols[i]));
      cairo_fill(c);
    }
    cairo_new_path(c);
    circle(c, 75, 78, 56);
    set(c, hex(0xFFD75A));
    cairo_set_line_width(c, 5);
    cairo_stroke(c);
    circle(c, 75, 78, 14);
    linear_fill(c, 64, 92, hex(0xFFE98A), hex(0xF5A114));
    // The small cap's path is still in place after linear_fill; without this the red fill and
    // white outline would be applied to it as well.
    cairo_new_path(c);
    cairo_move_to(c, 75, 34);
    cairo_line_to(c, 63, 10);
    cairo_line_to(c, 87, 10);
    cairo_close_path(c);
    set(c, hex(0xF0524A));
    cairo_fill_preserve(c);
    set(c, {1, 1, 1});
    cairo_set_line_width(c, 3);
    cairo_stroke(c);
    out.sprite("Spin", "spin_button", s, "Home page spin button (a small wheel)");
  }
}

void gen_shop(Output& out) {
  {
    // The three cards differ only in colours: card_face takes the face's top, its bottom and the
    // edge, and darkens the edge itself for the body below.
    Surface s(200, 200);
    card_face(s, hex(0xFFFFFF), hex(0xE6EEFA), hex(0xB9CDEB));
    out.sprite("Shop", "card", s, "Offer card (light)", Slice{48, 48, 48, 48});
    Surface g(200, 200);
    card_face(g, hex(0xFFF6D6), hex(0xFFE08A), hex(0xE8A012));
    out.sprite("Shop", "card_gold", g, "Offer card of a bundle (gold)", Slice{48, 48, 48, 48});
    Surface n(200, 200);
    card_face(n, hex(0xA66BF0), hex(0x6A2CC2), hex(0x4A1A8C));
    out.sprite("Shop", "card_noads", n, "No-ads offer card (purple); text on it in white", Slice{48, 48, 48, 48});
  }
  for (int k = 1; k <= 3; ++k) {  // bundles: coins with undo and tube badges, bigger each step
    // Each bundle has its own generator, so changing one pile does not shift the coins in the
    // others.
    Rng rng(40 + k);
    Surface s(200, 170);
    cairo_t* c = s.cr();
    // The glow marks the biggest bundle and is drawn first so that it stays behind the coins.
    if (k == 3) soft_disc(c, 100, 90, 90, hex(0xFFF3B0), 0.6);
    // The steps give radii 27, 32 and 37 and n of 5, 8 and 11, which coin_pile turns into one, two
    // and three rows. The badges come afterwards and lie over the pile.
    coin_pile(c, 100, 156, 22 + 5 * k, 2 + 3 * k, rng);
    double sc = 0.8 + 0.12 * k;
    undo_badge(c, 34, 126, 26 * sc);
    tube_badge(c, 158, 106, 78 * sc);
    if (k >= 2) {
      star_path(c, 170, 30, 12, 4, 4, 0);
      set(c, {1, 1, 1});
      cairo_fill(c);
    }
    out.sprite("Shop", "pack_" + std::to_string(k), s,
               std::string("Bundle picture ") + std::to_string(k) + " of 3: coins, undos and extra tubes");
  }
  for (int k = 1; k <= 3; ++k) {  // coin packs
    Rng rng(50 + k);
    Surface s(180, 120);
    // n of 6, 10 and 14 gives two, three and four rows. The largest pile, with radius 25.5, tops
    // out at about y = 10 of 120, so there is little room for more.
    coin_pile(s.cr(), 90, 112, 15 + 3.5 * k, 2 + 4 * k, rng);
    out.sprite("Shop", "coins_" + std::to_string(k), s,
               std::string("Coin pack picture ") + std::to_string(k) + " of 3");
  }
  {
    Surface s(120, 120);
    soft_disc(s.cr(), 60, 64, 58, {0, 0, 0}, 0.2);
    noads_mark(s.cr(), 60, 60, 110);
    out.sprite("Shop", "noads", s, "No-ads mark: \"AD\" crossed by a red ban sign");
  }
  {
    Surface s(420, 320);
    cairo_t* c = s.cr();
    soft_disc(c, 210, 170, 170, hex(0xFFF3B0), 0.7);
    // a phone whose banner strip is gone
    rounded_rect(c, 140, 20, 140, 270, 26);
    linear_fill(c, 20, 290, hex(0x3A4766), hex(0x24324F));
    // Clears the phone body's path, or the screen's gradient would be filled over the whole phone.
    cairo_new_path(c);
    rounded_rect(c, 150, 42, 120, 220, 12);
    linear_fill(c, 42, 262, hex(0xBFE3FF), hex(0x7CC2FF));
    cairo_new_path(c);
    for (int t = 0; t < 3; ++t) {  // three little tubes on its screen
      // The tubes stand at x = 172, 210 and 248, centred on the phone, whose middle is 210.
      double tx = 172 + t * 38;
      rounded_rect(c, tx - 10, 110, 20, 90, 10);
      set(c, {1, 1, 1}, 0.8);
      cairo_fill(c);
      const uint32_t cols[3] = {0xF0524A, 0x2DB55D, 0xFFD75A};
      // Balls stack upwards from y = 188. Adding t to the index rotates the colours, so each tube
      // starts with a different one: the middle tube goes green, yellow, red.
      for (int b = 0; b < 3; ++b) {
        circle(c, tx, 188 - b * 24, 8);
        set(c, hex(cols[(t + b) % 3]));
        cairo_fill(c);
      }
    }
    // Drawn after the phone because its ring reaches left to about x = 246 and overlaps the
    // phone's right side, which ends at 280.
    noads_mark(c, 318, 214, 150);
    // a shield with a tick
    cairo_new_path(c);
    // The right half mirrors the left about x = 92, for example 44 against 140 and 70 against 114.
    // A point moved on one side needs its partner moved too.
    cairo_move_to(c, 92, 120);
    cairo_curve_to(c, 70, 118, 50, 108, 44, 100);
    cairo_line_to(c, 44, 170);
    cairo_curve_to(c, 44, 210, 70, 236, 92, 248);
    cairo_curve_to(c, 114, 236, 140, 210, 140, 170);
    cairo_line_to(c, 140, 100);
    cairo_curve_to(c, 134, 108, 114, 118, 92, 120);
    cairo_close_path(c);
    linear_fill(c, 100, 248, hex(0x5AD66F), hex(0x23A043));
    set(c, hex(0x15762E));
    cairo_set_line_width(c, 4);
    cairo_stroke(c);
    cairo_new_path(c);
    cairo_move_to(c, 70, 176);
    cairo_line_to(c, 88, 196);
    cairo_line_to(c, 118, 152);
    set(c, {1, 1, 1});
    cairo_set_line_width(c, 12);
    // Cap and join are set here explicitly, so the tick does not rely on what noads_mark left
    // behind.
    cairo_set_line_cap(c, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(c, CAIRO_LINE_JOIN_ROUND);
    cairo_stroke(c);
    out.sprite("Shop", "noads_offer", s, "No-ads offer picture: a phone without adverts, a shield");
  }
}

}  // namespace

// The two halves share nothing but out, and each random picture seeds its own Rng, so their order
// affects just the sequence in which sprites reach out.
void gen_spin(Output& out) {
  gen_wheel(out);
  gen_shop(out);
}

}  // namespace art

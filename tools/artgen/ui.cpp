// Group "UI": buttons, frames, bars, icons, banners and the other pieces the screens share.
// Colours and radii follow docs/STYLE.md.
#include <cmath>
#include <string>

#include "art.h"

namespace art {

namespace {

using Slice = std::array<int, 4>;

// One row per button sprite. The colours are packed as 0xRRGGBB and go through hex() in gen_ui()
// before button_face() gets them; name becomes the sprite name, so renaming a row renames the
// asset.
struct ButtonColour {
  const char* name;
  uint32_t top, bottom, lip, text_shadow;
  const char* what;
};

// gen_ui() loops over the whole table, so a new row is enough to produce a new button of the same
// size and slice margins.
const ButtonColour kButtons[] = {
    {"btn_green", 0x5AD66F, 0x23A043, 0x15762E, 0x15762E, "Primary button (green)"},
    {"btn_blue", 0x5BB5FF, 0x2274DB, 0x164F9C, 0x164F9C, "Secondary button (blue)"},
    {"btn_red", 0xFF7467, 0xD7372D, 0x93211A, 0x93211A, "Warning / close button (red)"},
    {"btn_grey", 0xC9CED6, 0x969DA8, 0x6B727D, 0x6B727D, "Disabled button (grey)"},
    {"btn_yellow", 0xFFD75A, 0xF5A114, 0xB86A06, 0xB86A06, "Coin / advert button (yellow)"},
};

// A raised rounded button: lip underneath, gradient face, top gloss, thin dark outline.
void button_face(cairo_t* cr, double x, double y, double w, double h, double r, RGB top, RGB bottom,
                 RGB lip) {
  // Lip and face are the same shape, h - 12 high, with the lip 10 lower. The face is painted
  // second and hides all but the lowest strip of the lip, which gives the raised look. For h = 132
  // the face ends at y + 120 and the lip at y + 130.
  const double lip_h = 10;
  soft_ellipse(cr, x + w / 2, y + h - 4, w * 0.52, 10, {0, 0, 0}, 0.25);
  rounded_rect(cr, x, y + lip_h, w, h - lip_h - 2, r);
  set(cr, lip);
  cairo_fill(cr);
  rounded_rect(cr, x, y, w, h - lip_h - 2, r);
  cairo_pattern_t* p = cairo_pattern_create_linear(0, y, 0, y + h - lip_h);
  stop(p, 0, top);
  stop(p, 1, bottom);
  cairo_set_source(cr, p);
  cairo_fill(cr);
  cairo_pattern_destroy(p);
  // gloss on the upper half
  rounded_rect(cr, x + 10, y + 6, w - 20, (h - lip_h) * 0.42, r * 0.75);
  // The gradient covers exactly the height of the gloss shape, (h - lip_h) * 0.42, so the white
  // fades out where the shape ends. Change both factors together.
  cairo_pattern_t* g = cairo_pattern_create_linear(0, y + 6, 0, y + 6 + (h - lip_h) * 0.42);
  stop(g, 0, {1, 1, 1}, 0.45);
  stop(g, 1, {1, 1, 1}, 0.05);
  cairo_set_source(cr, g);
  cairo_fill(cr);
  cairo_pattern_destroy(g);
  // One outline around face and lip together: it ends at y + h - 2, the same as the lip. The inset
  // of 1 keeps the outer half of the 2 wide stroke within the shape.
  rounded_rect(cr, x + 1, y + 1, w - 2, h - 3, r);
  set(cr, darken(lip, 0.35), 0.6);
  cairo_set_line_width(cr, 2);
  cairo_stroke(cr);
}

// Appends a closed circle to the current path. The new sub-path stops cairo from drawing a line
// from an earlier point to the start of the arc. Nothing is cleared, so whatever is still in the
// path gets painted along with the circle.
void circle_path(cairo_t* cr, double cx, double cy, double r) {
  cairo_new_sub_path(cr);
  cairo_arc(cr, cx, cy, r, 0, 2 * kPi);
  cairo_close_path(cr);
}

}  // namespace

// A round raised button of diameter d.
void round_face(cairo_t* cr, double cx, double cy, double d, RGB top, RGB bottom, RGB lip) {
  // The 6 units of margin leave room for the lip, which is the same disc 5 lower. With d = 150 the
  // radius is 69; gen_ui() centres it at y = 72, so the lip ends at 146 inside the 150 sprite.
  double r = d / 2 - 6;
  soft_ellipse(cr, cx, cy + r + 2, r * 0.9, 8, {0, 0, 0}, 0.25);
  circle_path(cr, cx, cy + 5, r);
  set(cr, lip);
  cairo_fill(cr);
  circle_path(cr, cx, cy, r);
  cairo_pattern_t* p = cairo_pattern_create_linear(0, cy - r, 0, cy + r);
  stop(p, 0, top);
  stop(p, 1, bottom);
  cairo_set_source(cr, p);
  cairo_fill(cr);
  cairo_pattern_destroy(p);
  cairo_save(cr);
  circle_path(cr, cx, cy, r);
  // The gloss ellipse reaches about 1.07 r above the centre, past the disc, so it is cut to the
  // circle. The restore below removes the clip again, otherwise the outline would lose its outer
  // half.
  cairo_clip(cr);
  soft_ellipse(cr, cx, cy - r * 0.62, r * 0.85, r * 0.45, {1, 1, 1}, 0.4);
  cairo_restore(cr);
  circle_path(cr, cx, cy, r - 1);
  set(cr, darken(lip, 0.35), 0.6);
  cairo_set_line_width(cr, 2);
  cairo_stroke(cr);
}

// Line-art glyphs on a 100-unit square centred at (cx, cy), drawn as a path to stroke or fill.
// `s` is the glyph size. The caller sets colour and line width (done by draw_glyph).
void draw_glyph(cairo_t* cr, const std::string& g, double cx, double cy, double s, RGB c,
                double shadow) {
  cairo_save(cr);
  // After these two calls the coordinates below are glyph units from 0 to 100. Line widths and the
  // shadow offset scale along: at s = 80 the line of 11 comes out 8.8 pixels wide.
  cairo_translate(cr, cx - s / 2, cy - s / 2);
  cairo_scale(cr, s / 100.0, s / 100.0);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  // Rebuilds the glyph's path from scratch and paints nothing. It runs once for the shadow and
  // once for the glyph itself, because fill and stroke use the path up. A name without a branch
  // leaves the path empty, so the result is a blank image and not an error.
  auto build = [&]() {
    cairo_new_path(cr);
    if (g == "close") {
      cairo_move_to(cr, 24, 24); cairo_line_to(cr, 76, 76);
      cairo_move_to(cr, 76, 24); cairo_line_to(cr, 24, 76);
    } else if (g == "back") {
      cairo_move_to(cr, 80, 50); cairo_line_to(cr, 24, 50);
      cairo_move_to(cr, 48, 24); cairo_line_to(cr, 22, 50); cairo_line_to(cr, 48, 76);
    } else if (g == "undo") {
      // The arc runs clockwise over the top and starts at -162 degrees, which is about (25.4,
      // 47.3). The middle point of the arrow head below, (24.5, 47), sits on that start; move one
      // and the other must follow.
      cairo_arc(cr, 52, 56, 28, -kPi * 0.9, kPi * 0.75);
      cairo_move_to(cr, 14, 26); cairo_line_to(cr, 24.5, 47); cairo_line_to(cr, 44, 36);
    } else if (g == "replay") {
      // A sweep of 1.7 pi leaves a gap of 54 degrees centred at the top, with the arrow head next
      // to its right end.
      cairo_arc(cr, 50, 52, 30, -kPi * 0.35, kPi * 1.35);
      cairo_move_to(cr, 62, 14); cairo_line_to(cr, 70.5, 29); cairo_line_to(cr, 54, 36);
    } else if (g == "home") {
      cairo_move_to(cr, 16, 50); cairo_line_to(cr, 50, 20); cairo_line_to(cr, 84, 50);
      cairo_move_to(cr, 27, 44); cairo_line_to(cr, 27, 82); cairo_line_to(cr, 73, 82);
      cairo_line_to(cr, 73, 44);
      cairo_move_to(cr, 43, 82); cairo_line_to(cr, 43, 62); cairo_line_to(cr, 57, 62);
      cairo_line_to(cr, 57, 82);
    } else if (g == "settings") {
      // An eight-pointed star with radii 40 and 31 is blunt enough to read as a gear. The circle
      // of 13 becomes a hole through the even-odd fill rule set further down.
      star_path(cr, 50, 50, 40, 31, 8, kPi / 16);
      cairo_new_sub_path(cr);
      cairo_arc(cr, 50, 50, 13, 0, 2 * kPi);
    } else if (g == "addtube") {
      cairo_move_to(cr, 14, 12); cairo_line_to(cr, 50, 12);
      cairo_move_to(cr, 20, 12); cairo_line_to(cr, 20, 74);
      // The half circle goes from the left wall at x = 20 through the lowest point to the right
      // wall at x = 44, so the tube is one unbroken line. The plus sign stands beside it.
      cairo_arc_negative(cr, 32, 74, 12, kPi, 0); cairo_line_to(cr, 44, 12);
      cairo_move_to(cr, 74, 52); cairo_line_to(cr, 74, 84);
      cairo_move_to(cr, 58, 68); cairo_line_to(cr, 90, 68);
    } else if (g == "hint") {
      // A light bulb: round glass, a neck, two thread lines and three rays.
      cairo_arc(cr, 50, 42, 22, kPi * 0.78, kPi * 2.22);
      // The arc leaves the bulb open at the bottom. These lines run from its right end to the neck
      // and back, and closing the path joins them to its left end.
      cairo_line_to(cr, 60, 70); cairo_line_to(cr, 40, 70); cairo_close_path(cr);
      cairo_move_to(cr, 41, 79); cairo_line_to(cr, 59, 79);
      cairo_move_to(cr, 44, 88); cairo_line_to(cr, 56, 88);
      cairo_move_to(cr, 50, 6); cairo_line_to(cr, 50, 12);
      cairo_move_to(cr, 17, 22); cairo_line_to(cr, 22, 26);
      cairo_move_to(cr, 83, 22); cairo_line_to(cr, 78, 26);
    } else if (g == "play") {
      cairo_move_to(cr, 34, 20); cairo_line_to(cr, 80, 50); cairo_line_to(cr, 34, 80);
      cairo_close_path(cr);
    } else if (g == "sound") {
      cairo_move_to(cr, 16, 40); cairo_line_to(cr, 32, 40); cairo_line_to(cr, 52, 22);
      cairo_line_to(cr, 52, 78); cairo_line_to(cr, 32, 60); cairo_line_to(cr, 16, 60);
      cairo_close_path(cr);
      // Each sound wave needs its own sub-path, otherwise cairo would connect the arc to the
      // previous point with a visible line.
      cairo_new_sub_path(cr); cairo_arc(cr, 54, 50, 16, -kPi / 3, kPi / 3);
      cairo_new_sub_path(cr); cairo_arc(cr, 54, 50, 30, -kPi / 3, kPi / 3);
    } else if (g == "vibrate") {
      rounded_rect(cr, 34, 16, 32, 68, 7);
      cairo_move_to(cr, 20, 34); cairo_line_to(cr, 14, 42); cairo_line_to(cr, 20, 50);
      cairo_line_to(cr, 14, 58); cairo_line_to(cr, 20, 66);
      cairo_move_to(cr, 80, 34); cairo_line_to(cr, 86, 42); cairo_line_to(cr, 80, 50);
      cairo_line_to(cr, 86, 58); cairo_line_to(cr, 80, 66);
    } else if (g == "ban") {
      cairo_arc(cr, 50, 50, 38, 0, 2 * kPi);
      // The slash ends lie 27 units from the centre both ways, a distance of about 38.2, so they
      // meet the ring of radius 38.
      cairo_move_to(cr, 23, 77); cairo_line_to(cr, 77, 23);
    } else if (g == "info") {
      cairo_move_to(cr, 50, 44); cairo_line_to(cr, 50, 80);
      // A line of zero length with round caps is painted by cairo as a dot as wide as the line.
      // This gives the shadow its dot; the glyph's own dot is painted over it larger, after the
      // stroke.
      cairo_move_to(cr, 50, 24); cairo_line_to(cr, 50, 24);
    } else if (g == "mail") {
      rounded_rect(cr, 14, 26, 72, 50, 8);
      cairo_move_to(cr, 18, 32); cairo_line_to(cr, 50, 56); cairo_line_to(cr, 82, 32);
    } else if (g == "star") {
      // The centre is at 53 because the lower points of a five-pointed star reach less far than
      // the top one: the shape runs from 13 to about 85, close to the middle of the square.
      star_path(cr, 50, 53, 40, 17, 5, -kPi / 2);
    } else if (g == "check") {
      cairo_move_to(cr, 20, 52); cairo_line_to(cr, 42, 74); cairo_line_to(cr, 82, 28);
    } else if (g == "ad") {  // video camera
      rounded_rect(cr, 12, 30, 54, 40, 8);
      cairo_move_to(cr, 66, 44); cairo_line_to(cr, 88, 32); cairo_line_to(cr, 88, 68);
      cairo_line_to(cr, 66, 56); cairo_close_path(cr);
    } else if (g == "cart") {
      cairo_move_to(cr, 10, 22); cairo_line_to(cr, 24, 22); cairo_line_to(cr, 34, 64);
      cairo_line_to(cr, 78, 64); cairo_line_to(cr, 86, 34); cairo_line_to(cr, 28, 34);
      // Zero-length lines again, one for each wheel. They put small wheels into the shadow, and
      // the larger discs after the stroke cover the coloured ones.
      cairo_move_to(cr, 40, 82); cairo_line_to(cr, 40, 82);
      cairo_move_to(cr, 72, 82); cairo_line_to(cr, 72, 82);
    } else if (g == "plus") {
      cairo_move_to(cr, 50, 20); cairo_line_to(cr, 50, 80);
      cairo_move_to(cr, 20, 50); cairo_line_to(cr, 80, 50);
    } else if (g == "edit") {
      cairo_move_to(cr, 24, 76); cairo_line_to(cr, 28, 60); cairo_line_to(cr, 66, 22);
      cairo_line_to(cr, 78, 34); cairo_line_to(cr, 40, 72); cairo_close_path(cr);
    } else if (g == "refresh") {
      cairo_arc(cr, 50, 50, 30, -kPi * 0.1, kPi * 0.75);
      cairo_move_to(cr, 50, 50);
      // Drops the current point, so the second arc starts on its own and the gaps between the two
      // arcs stay open.
      cairo_new_sub_path(cr);
      cairo_arc(cr, 50, 50, 30, kPi * 0.9, kPi * 1.75);
    } else if (g == "shield") {
      cairo_move_to(cr, 50, 14); cairo_line_to(cr, 82, 26); cairo_line_to(cr, 80, 52);
      cairo_curve_to(cr, 76, 70, 64, 80, 50, 88);
      cairo_curve_to(cr, 36, 80, 24, 70, 20, 52);
      cairo_line_to(cr, 18, 26); cairo_close_path(cr);
    } else if (g == "doc") {
      cairo_move_to(cr, 26, 14); cairo_line_to(cr, 62, 14); cairo_line_to(cr, 76, 28);
      cairo_line_to(cr, 76, 86); cairo_line_to(cr, 26, 86); cairo_close_path(cr);
      cairo_move_to(cr, 38, 44); cairo_line_to(cr, 64, 44);
      cairo_move_to(cr, 38, 58); cairo_line_to(cr, 64, 58);
      cairo_move_to(cr, 38, 72); cairo_line_to(cr, 56, 72);
    }
  };
  // These glyphs are filled as solid shapes and the rest are stroked. A new closed shape that
  // should be solid has to be named here, or it comes out as an outline.
  bool filled = g == "play" || g == "star" || g == "settings" || g == "ad" || g == "shield";
  double lw = 11;
  if (shadow > 0) {
    cairo_save(cr);
    // The shift is in glyph units and is made before build() runs, because cairo fixes the
    // position of path points when they are added. At s = 80 the shadow falls 3.2 pixels lower.
    cairo_translate(cr, 0, 4);
    build();
    set(cr, {0, 0, 0}, shadow);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
    if (filled) cairo_fill(cr); else { cairo_set_line_width(cr, lw); cairo_stroke(cr); }
    cairo_restore(cr);
  }
  build();
  set(cr, c);
  // The shadow pass set this rule inside its own save and restore, so it has to be set again.
  // Even-odd is what keeps the hole of the gear open.
  cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
  if (filled) {
    cairo_fill(cr);
  } else {
    cairo_set_line_width(cr, lw);
    cairo_stroke(cr);
  }
  // The stroked dot has a radius of only 5.5. This disc of 8 covers it and reuses the colour that
  // is still set.
  if (g == "info") {  // the dot of the i
    cairo_new_path(cr);
    cairo_arc(cr, 50, 24, 8, 0, 2 * kPi);
    cairo_fill(cr);
  }
  if (g == "cart") {
    cairo_new_path(cr);
    cairo_arc(cr, 40, 82, 7, 0, 2 * kPi);
    cairo_new_sub_path(cr);
    cairo_arc(cr, 72, 82, 7, 0, 2 * kPi);
    cairo_fill(cr);
  }
  cairo_restore(cr);
}

namespace {

// All measures but the final outline are fractions of r, so a coin keeps its look at any size,
// from the small ones in the chest to the single sprite. The first disc, 0.08 r lower, shows below
// the face as the thickness of the coin.
void coin(cairo_t* cr, double cx, double cy, double r) {
  circle_path(cr, cx, cy + r * 0.08, r);
  set(cr, hex(0xB8660A));
  cairo_fill(cr);
  circle_path(cr, cx, cy, r);
  cairo_pattern_t* p = cairo_pattern_create_linear(cx - r, cy - r, cx + r, cy + r);
  stop(p, 0, hex(0xFFE98A));
  stop(p, 0.5, hex(0xFFC22E));
  stop(p, 1, hex(0xE08B0E));
  cairo_set_source(cr, p);
  cairo_fill(cr);
  cairo_pattern_destroy(p);
  circle_path(cr, cx, cy, r * 0.74);
  set(cr, hex(0xD98A10), 0.9);
  cairo_set_line_width(cr, r * 0.08);
  cairo_stroke(cr);
  // embossed star
  star_path(cr, cx, cy + r * 0.04, r * 0.46, r * 0.2, 5, -kPi / 2);
  set(cr, hex(0xE59410));
  cairo_fill(cr);
  // The light star lies slightly up and to the left of the darker one already painted, whose
  // visible lower right rim makes it look raised. Both offsets are needed; with equal centres the
  // dark star would vanish.
  star_path(cr, cx - r * 0.02, cy, r * 0.46, r * 0.2, 5, -kPi / 2);
  set(cr, hex(0xFFF1B0));
  cairo_fill(cr);
  cairo_save(cr);
  circle_path(cr, cx, cy, r);
  cairo_clip(cr);
  soft_ellipse(cr, cx - r * 0.35, cy - r * 0.5, r * 0.5, r * 0.25, {1, 1, 1}, 0.6);
  cairo_restore(cr);
  // The outline is fixed at 2 pixels and inset by 1, so it stays within the radius. It comes last
  // to cover the edge of the clipped gloss.
  circle_path(cr, cx, cy, r - 1);
  set(cr, hex(0x9A5306), 0.8);
  cairo_set_line_width(cr, 2);
  cairo_stroke(cr);
}

// One shape serves both states: lit changes the colours and the gloss strength only, so the two
// star sprites can replace each other without a jump.
void star_icon(cairo_t* cr, double cx, double cy, double r, bool lit) {
  RGB top = lit ? hex(0xFFE45C) : hex(0xC5CBD6), bot = lit ? hex(0xF59A0F) : hex(0x8B93A1);
  RGB edge = lit ? hex(0xB8650A) : hex(0x5E6673);
  star_path(cr, cx, cy + r * 0.1, r, r * 0.48, 5, -kPi / 2);
  set(cr, edge);
  cairo_set_line_width(cr, r * 0.14);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  // Stroked before the fill and kept for it. The fill then hides the inner half of the line, so of
  // the 0.14 r width only 0.07 r remains as an outer border.
  cairo_stroke_preserve(cr);
  cairo_pattern_t* p = cairo_pattern_create_linear(0, cy - r, 0, cy + r);
  stop(p, 0, top);
  stop(p, 1, bot);
  cairo_set_source(cr, p);
  cairo_fill(cr);
  cairo_pattern_destroy(p);
  star_path(cr, cx - r * 0.05, cy - r * 0.05, r * 0.5, r * 0.24, 5, -kPi / 2);
  set(cr, {1, 1, 1}, lit ? 0.35 : 0.25);
  cairo_fill(cr);
}

void lock_icon(cairo_t* cr, double cx, double cy, double s) {
  // top is the upper edge of the body and also the centre of the shackle's half circle. The body
  // is painted later and covers the shackle's ends. With s = 88 the body is about 62 wide and 46
  // high.
  double w = s * 0.7, h = s * 0.52, top = cy - s * 0.05;
  cairo_new_path(cr);
  cairo_arc(cr, cx, top, s * 0.22, kPi, 2 * kPi);
  set(cr, hex(0x8D97A6));
  cairo_set_line_width(cr, s * 0.11);
  cairo_stroke(cr);
  rounded_rect(cr, cx - w / 2, top, w, h, s * 0.1);
  cairo_pattern_t* p = cairo_pattern_create_linear(0, top, 0, top + h);
  stop(p, 0, hex(0xFFD658));
  stop(p, 1, hex(0xE8930F));
  cairo_set_source(cr, p);
  cairo_fill_preserve(cr);
  cairo_pattern_destroy(p);
  set(cr, hex(0xA45B05));
  cairo_set_line_width(cr, 3);
  cairo_stroke(cr);
  // Keyhole: the disc and the slot below start from the same height, 0.42 of the body, so they
  // merge into one shape.
  circle_path(cr, cx, top + h * 0.42, s * 0.07);
  set(cr, hex(0x7A4303));
  cairo_fill(cr);
  cairo_rectangle(cr, cx - s * 0.025, top + h * 0.42, s * 0.05, h * 0.32);
  cairo_fill(cr);
}

// cy is the top edge of the box, not the middle of the picture; the lid rises above it. With s =
// 240 the box is 187.2 wide and 91.2 high. An open chest is painted as glow, lid, coins and then
// box, so that each layer hides the foot of the one before.
void chest(cairo_t* cr, double cx, double cy, double s, bool open) {
  double w = s * 0.78, bh = s * 0.38, bx = cx - w / 2, by = cy;
  RGB wood = hex(0xB8642A), wood_d = hex(0x7E3D16), gold = hex(0xFFC83A), gold_d = hex(0xC98A10);
  soft_ellipse(cr, cx, by + bh + 6, w * 0.55, 14, {0, 0, 0}, 0.3);
  if (open) {
    soft_disc(cr, cx, by - s * 0.05, s * 0.42, hex(0xFFF2A8), 0.8);
    // The domed lid thrown back: its inside faces us, dark wood under a gold rim, standing up
    // behind the box.
    const double lx0 = bx + 4, lx1 = bx + w - 4, lb = by - s * 0.04, lt = by - s * 0.46;
    // The lid is a closed shape from the lower left corner over the dome to the lower right. It
    // ends 0.04 s above the box; the coins and the gold strip of the box are painted later in
    // front of that gap.
    cairo_new_path(cr);
    cairo_move_to(cr, lx0, lb);
    cairo_line_to(cr, lx0 + w * 0.02, lt + s * 0.14);
    cairo_curve_to(cr, lx0 + w * 0.12, lt - s * 0.02, lx1 - w * 0.12, lt - s * 0.02, lx1 - w * 0.02, lt + s * 0.14);
    cairo_line_to(cr, lx1, lb);
    cairo_close_path(cr);
    cairo_pattern_t* in = cairo_pattern_create_linear(0, lt, 0, lb);
    stop(in, 0, darken(wood_d, 0.15));
    stop(in, 1, wood_d);
    cairo_set_source(cr, in);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(in);
    set(cr, gold);
    // The gold rim is 8.4 pixels wide at s = 240, and the path is kept for a thin darker line
    // along its middle. The two strokes must stay in this order or the wide one would bury the
    // thin one.
    cairo_set_line_width(cr, s * 0.035);
    cairo_stroke_preserve(cr);
    set(cr, gold_d);
    cairo_set_line_width(cr, 2);
    cairo_stroke(cr);
    // The same width fractions as the bands on the box below, so the straps of lid and box line
    // up.
    for (double fx : {0.14, 0.86}) {  // the lid's gold bands
      cairo_rectangle(cr, bx + w * fx - s * 0.03, lt + s * 0.06, s * 0.06, lb - lt - s * 0.06);
      set(cr, gold_d, 0.9);
      cairo_fill(cr);
    }
    // coins heaped inside
    for (int i = 0; i < 5; ++i) coin(cr, bx + w * (0.2 + i * 0.15), by - s * 0.02 - (i % 2) * 10, s * 0.09);
  }
  // Painted after the coins on purpose. With s = 240 the coins reach up to about 17 pixels below
  // the box's top edge, and the front hides that part, so they seem to lie inside.
  rounded_rect(cr, bx, by, w, bh, s * 0.05);
  cairo_pattern_t* p = cairo_pattern_create_linear(0, by, 0, by + bh);
  stop(p, 0, wood);
  stop(p, 1, wood_d);
  cairo_set_source(cr, p);
  cairo_fill(cr);
  cairo_pattern_destroy(p);
  // Three lines at a quarter, half and three quarters of the height split the front into four
  // planks.
  for (int i = 1; i < 4; ++i) {  // planks
    set(cr, wood_d, 0.5);
    cairo_rectangle(cr, bx + 8, by + bh * i / 4, w - 16, 2);
    cairo_fill(cr);
  }
  if (!open) {
    cairo_new_path(cr);
    cairo_move_to(cr, bx, by);
    cairo_line_to(cr, bx, by - s * 0.12);
    // The curve's control points are at 0.3 s, but a curve of this kind covers only three quarters
    // of the way to them: from sides at 0.12 s the dome peaks at 0.255 s. The dark outline at the
    // end allows 0.26 s for it.
    cairo_curve_to(cr, bx + w * 0.1, by - s * 0.3, bx + w * 0.9, by - s * 0.3, bx + w, by - s * 0.12);
    cairo_line_to(cr, bx + w, by);
    cairo_close_path(cr);
    cairo_pattern_t* l = cairo_pattern_create_linear(0, by - s * 0.3, 0, by);
    stop(l, 0, lighten(wood, 0.15));
    stop(l, 1, wood);
    cairo_set_source(cr, l);
    cairo_fill(cr);
    cairo_pattern_destroy(l);
  }
  // gold bands and lock plate
  for (double fx : {0.14, 0.86}) {
    // On a closed chest the bands continue 0.2 s up over the lid; on an open one they end at the
    // box, as the lid has bands of its own.
    cairo_rectangle(cr, bx + w * fx - s * 0.035, by - (open ? 0 : s * 0.2), s * 0.07,
                    bh + (open ? 0 : s * 0.2));
    set(cr, gold);
    cairo_fill_preserve(cr);
    set(cr, gold_d);
    cairo_set_line_width(cr, 2);
    cairo_stroke(cr);
  }
  cairo_rectangle(cr, bx, by - 3, w, s * 0.05);
  set(cr, gold);
  cairo_fill_preserve(cr);
  set(cr, gold_d);
  // This stroke and the one around the lock plate still use the line width of 2 set in the loop
  // above.
  cairo_stroke(cr);
  rounded_rect(cr, cx - s * 0.07, by - s * 0.05, s * 0.14, s * 0.16, s * 0.03);
  set(cr, gold);
  cairo_fill_preserve(cr);
  set(cr, gold_d);
  cairo_stroke(cr);
  circle_path(cr, cx, by + s * 0.02, s * 0.022);
  set(cr, hex(0x5A3005));
  cairo_fill(cr);
  // The outline encloses box and lid when closed, but the box alone when open, where the lid
  // already has its gold rim.
  rounded_rect(cr, bx, by - (open ? 0 : s * 0.26), w, bh + (open ? 0 : s * 0.26), s * 0.05);
  set(cr, hex(0x4A220A), 0.5);
  cairo_set_line_width(cr, 2.5);
  cairo_stroke(cr);
}

void finger(cairo_t* cr) {
  // A cartoon hand pointing up; the fingertip is at (62, 8) of the 160 x 200 sprite.
  cairo_save(cr);
  cairo_translate(cr, 4, 0);
  cairo_new_path(cr);
  cairo_move_to(cr, 46, 28);
  // A half circle over the top from the left side to the right. cairo joins every following arc to
  // the previous point with a straight line, so the order of these calls is the outline of the
  // hand.
  cairo_arc(cr, 58, 26, 12, kPi, 2 * kPi);      // fingertip
  cairo_line_to(cr, 70, 92);                     // index finger right side
  // This and the next two arcs are the bumps of the folded fingers. Their centres drop from 96 to
  // 104 to 114, so the knuckles slope down to the right.
  cairo_arc(cr, 83, 96, 11, kPi * 1.2, kPi * 1.95);
  cairo_arc(cr, 105, 104, 11, kPi * 1.2, kPi * 1.95);
  cairo_arc(cr, 126, 114, 11, kPi * 1.2, 0.1);
  cairo_line_to(cr, 137, 150);
  cairo_curve_to(cr, 137, 178, 118, 196, 90, 196);
  cairo_curve_to(cr, 60, 196, 44, 180, 34, 160);
  cairo_line_to(cr, 14, 122);                    // thumb
  cairo_arc(cr, 22, 114, 11, kPi * 0.75, kPi * 1.75);
  cairo_line_to(cr, 46, 128);
  cairo_close_path(cr);
  cairo_save(cr);
  cairo_translate(cr, 4, 6);
  set(cr, {0, 0, 0}, 0.25);
  cairo_fill_preserve(cr);
  cairo_restore(cr);
  cairo_pattern_t* p = cairo_pattern_create_linear(0, 0, 140, 0);
  stop(p, 0, hex(0xFFFFFF));
  stop(p, 1, hex(0xDDE6F2));
  cairo_set_source(cr, p);
  cairo_fill_preserve(cr);
  cairo_pattern_destroy(p);
  set(cr, hex(0x2E3A55));
  cairo_set_line_width(cr, 5);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  cairo_stroke(cr);
  // knuckle lines and cuff
  cairo_set_line_width(cr, 3.5);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  for (double x : {94.0, 116.0}) {
    // The factor 0.4 lets the lines follow the slope of the knuckles: the first runs from 112 to
    // 130, the second from 120.8 to 138.8. Both are collected and stroked together after the loop.
    cairo_move_to(cr, x, 112 + (x - 94) * 0.4);
    cairo_line_to(cr, x, 130 + (x - 94) * 0.4);
  }
  cairo_stroke(cr);
  cairo_restore(cr);
}

void halo(cairo_t* cr, double cx, double cy, double r) {
  for (int i = 0; i < 16; ++i) {
    double a = 2 * kPi * i / 16;
    cairo_new_path(cr);
    cairo_move_to(cr, cx, cy);
    cairo_arc(cr, cx, cy, r, a - 0.09, a + 0.09);
    cairo_close_path(cr);
    // The radial fade reaches zero opacity at r, where the wedge ends, so the rays have no visible
    // outer edge.
    cairo_pattern_t* p = cairo_pattern_create_radial(cx, cy, 0, cx, cy, r);
    stop(p, 0, hex(0xFFF6C8), 0.9);
    stop(p, 0.5, hex(0xFFE27A), 0.45);
    stop(p, 1, hex(0xFFE27A), 0);
    cairo_set_source(cr, p);
    cairo_fill(cr);
    cairo_pattern_destroy(p);
  }
  // Comes after the rays to cover the point where all of them meet.
  soft_disc(cr, cx, cy, r * 0.55, hex(0xFFF8D8), 0.7);
}

// Ribbon with folded tails: a header for dialogs and the special-level plate.
void ribbon(cairo_t* cr, double x, double y, double w, double h, RGB top, RGB bottom, RGB dark) {
  // Length by which a tail sticks out of the body. The tail shape is 1.3 times as long, and the
  // extra 0.3 goes under the body. For h = 104 that is 83.2 visible and about 25 hidden.
  double tail = h * 0.8;
  for (int side = 0; side < 2; ++side) {
    // mirrored: u is the distance from the ribbon's outer end
    auto X = [&](double u) { return side ? x + w - u : x + u; };
    // X() measures from the outer end on both sides, so the same calls draw the left tail and its
    // mirror image. Only x is mirrored; the heights are shared.
    cairo_new_path(cr);
    cairo_move_to(cr, X(0), y + h * 0.3);
    cairo_line_to(cr, X(tail * 1.3), y + h * 0.3);
    cairo_line_to(cr, X(tail * 1.3), y + h * 1.25);
    cairo_line_to(cr, X(0), y + h * 1.25);
    // The notch: it cuts 0.4 of the tail inward at 0.78 h, about halfway between the tail's upper
    // edge at 0.3 h and its lower edge at 1.25 h.
    cairo_line_to(cr, X(tail * 0.4), y + h * 0.78);
    cairo_close_path(cr);
    set(cr, darken(bottom, 0.12));
    cairo_fill_preserve(cr);
    set(cr, dark);
    cairo_set_line_width(cr, 3);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_stroke(cr);
    // A dark triangle below the body's lower edge, from where the body begins to the tail's inner
    // end. It makes the tail look folded behind.
    cairo_new_path(cr);  // the fold under the body
    cairo_move_to(cr, X(tail), y + h);
    cairo_line_to(cr, X(tail * 1.3), y + h);
    cairo_line_to(cr, X(tail * 1.3), y + h * 1.25);
    cairo_close_path(cr);
    set(cr, dark);
    cairo_fill(cr);
  }
  // The body comes last because it has to cover the inner ends of both tails. Two tails of 0.8 h
  // are taken from the width, so w must be well above 1.6 h.
  double bx = x + tail, bw = w - 2 * tail;
  rounded_rect(cr, bx, y, bw, h, h * 0.16);
  cairo_pattern_t* p = cairo_pattern_create_linear(0, y, 0, y + h);
  stop(p, 0, top);
  stop(p, 1, bottom);
  cairo_set_source(cr, p);
  cairo_fill_preserve(cr);
  cairo_pattern_destroy(p);
  set(cr, dark);
  cairo_set_line_width(cr, 3);
  cairo_stroke(cr);
  rounded_rect(cr, bx + 14, y + 8, bw - 28, h * 0.3, h * 0.12);
  set(cr, {1, 1, 1}, 0.25);
  cairo_fill(cr);
}

void frame(cairo_t* cr, double w, double h) {
  // Dialog: soft shadow, blue frame, light body, lighter top band.
  for (int i = 0; i < 8; ++i) {
    // Eight faint layers, each one unit larger on every side, add up to a soft edge: where all
    // overlap the opacity is 1 - 0.965^8, about 0.25. The largest ends at h - 1, so the shadow
    // just fits the image. The extra 6 moves it down.
    rounded_rect(cr, 14 - i, 20 - i + 6, w - 28 + 2 * i, h - 34 + 2 * i, 52 + i);
    set(cr, {0, 0, 0}, 0.035);
    cairo_fill(cr);
  }
  rounded_rect(cr, 14, 14, w - 28, h - 34, 52);
  cairo_pattern_t* p = cairo_pattern_create_linear(0, 14, 0, h - 20);
  stop(p, 0, hex(0x6FB7FF));
  stop(p, 1, hex(0x2D66C9));
  cairo_set_source(cr, p);
  cairo_fill(cr);
  cairo_pattern_destroy(p);
  // Inset 14 from the blue shape on all four sides, which leaves the visible border. The smaller
  // radius keeps the two corners roughly parallel.
  rounded_rect(cr, 28, 28, w - 56, h - 62, 40);
  cairo_pattern_t* q = cairo_pattern_create_linear(0, 28, 0, h - 34);
  stop(q, 0, hex(0xFFFFFF));
  stop(q, 1, hex(0xE6EEFA));
  cairo_set_source(cr, q);
  cairo_fill(cr);
  cairo_pattern_destroy(q);
  // The dark line repeats the outer shape after both fills, so neither of them can cover its inner
  // half.
  rounded_rect(cr, 14, 14, w - 28, h - 34, 52);
  set(cr, hex(0x1B3F85));
  cairo_set_line_width(cr, 3);
  cairo_stroke(cr);
  rounded_rect(cr, 22, 18, w - 44, 14, 7);
  set(cr, {1, 1, 1}, 0.35);
  cairo_fill(cr);
}

// Draws either the empty track or the filling. For the track the two colours are ignored and the
// function returns early, which is why gen_ui() can pass empty ones.
void bar(cairo_t* cr, double w, double h, bool fill, RGB top, RGB bottom) {
  double r = h / 2;
  if (!fill) {
    rounded_rect(cr, 0, 0, w, h, r);
    set(cr, hex(0x1A2540), 0.75);
    cairo_fill(cr);
    rounded_rect(cr, 3, 5, w - 6, h - 8, r - 3);
    set(cr, hex(0x0E1529), 0.6);
    cairo_fill(cr);
    rounded_rect(cr, 1, 1, w - 2, h - 2, r - 1);
    set(cr, {1, 1, 1}, 0.35);
    cairo_set_line_width(cr, 2);
    cairo_stroke(cr);
    return;
  }
  // The filling keeps 4 units clear on every side. Track and filling have the same sprite size, so
  // laying one on the other leaves the track visible as a border.
  rounded_rect(cr, 4, 4, w - 8, h - 8, r - 4);
  cairo_pattern_t* p = cairo_pattern_create_linear(0, 4, 0, h - 4);
  stop(p, 0, top);
  stop(p, 1, bottom);
  cairo_set_source(cr, p);
  cairo_fill(cr);
  cairo_pattern_destroy(p);
  rounded_rect(cr, 10, 7, w - 20, (h - 8) * 0.35, (h - 8) * 0.17);
  set(cr, {1, 1, 1}, 0.45);
  cairo_fill(cr);
}

// One stretch of the multiplier bar. In the table below each x1 equals the next x0 and the ends
// are -350 and 350, so the zones cover 700 units without gap or overlap. The drawing code derives
// positions and widths from it, while the description text of the bar repeats the borders by hand.
struct Zone {
  double x0, x1;
  int mult;
};
// Zones of the multiplier bar in bar-local units (centre 0), matching the pointer ranges.
const Zone kZones[] = {{-350, -260, 2}, {-260, -162, 3}, {-162, -57, 4}, {-57, 57, 5},
                       {57, 162, 4},    {162, 260, 3},   {260, 350, 2}};

// Multipliers other than 2, 3 and 4 fall through to red; in the table that is just the 5 in the
// middle.
RGB zone_colour(int m) {
  switch (m) {
    case 2: return hex(0x3E9BF0);
    case 3: return hex(0x35C26A);
    case 4: return hex(0xF5A623);
    default: return hex(0xF0524A);
  }
}

void zone_face(cairo_t* cr, double x, double y, double w, double h, int m, int round_left,
               int round_right) {
  RGB c = zone_colour(m);
  double r = h / 2;
  cairo_new_path(cr);
  // Both variants go from the bottom left to the top left, so the right side can carry on from the
  // top whichever was chosen. A rounded end is a half circle of radius h / 2 and lies within the
  // zone's width.
  if (round_left) {
    cairo_arc(cr, x + r, y + r, r, kPi / 2, 3 * kPi / 2);
  } else {
    cairo_move_to(cr, x, y + h);
    cairo_line_to(cr, x, y);
  }
  if (round_right) {
    cairo_arc(cr, x + w - r, y + r, r, -kPi / 2, kPi / 2);
  } else {
    cairo_line_to(cr, x + w, y);
    cairo_line_to(cr, x + w, y + h);
  }
  cairo_close_path(cr);
  cairo_pattern_t* p = cairo_pattern_create_linear(0, y, 0, y + h);
  stop(p, 0, lighten(c, 0.25));
  stop(p, 1, darken(c, 0.15));
  cairo_set_source(cr, p);
  cairo_fill(cr);
  cairo_pattern_destroy(p);
  cairo_rectangle(cr, x + 2, y + 5, w - 4, h * 0.25);
  set(cr, {1, 1, 1}, 0.22);
  cairo_fill(cr);
  std::string label = "x" + std::to_string(m);
  // The label is placed at the middle of the zone and sized from its height, so it looks the same
  // in the full bar and in the single zone sprites.
  draw_label(cr, label, x + w / 2, y + h / 2 + 2, h * 0.46, {1, 1, 1}, darken(c, 0.5), 0.17, 3);
}

// Start banner band across the screen (shown for 1.5 s when a level starts).
void start_band(cairo_t* cr, double w, double h, RGB c, int flames) {
  // The band is fully transparent at its upper and lower edge, so it has no hard border on the
  // screen. The stops at 0.2 and 0.8 are also the heights of the two bright lines below.
  cairo_pattern_t* p = cairo_pattern_create_linear(0, 0, 0, h);
  stop(p, 0, c, 0);
  stop(p, 0.2, c, 0.85);
  stop(p, 0.5, lighten(c, 0.15), 0.95);
  stop(p, 0.8, c, 0.85);
  stop(p, 1, c, 0);
  cairo_set_source(cr, p);
  cairo_rectangle(cr, 0, 0, w, h);
  cairo_fill(cr);
  cairo_pattern_destroy(p);
  for (double y : {h * 0.2, h * 0.8}) {
    cairo_rectangle(cr, 0, y - 3, w, 6);
    set(cr, lighten(c, 0.6), 0.8);
    cairo_fill(cr);
  }
  // The seed depends only on the red part of the colour and the number of flames, so neither the
  // clock nor other sprites influence where the sparkles fall.
  Rng rng(static_cast<uint32_t>(c.r * 1000 + flames));
  for (int i = 0; i < 18; ++i) {
    double x = rng.uniform(20, w - 20), y = rng.uniform(h * 0.25, h * 0.75);
    // A position in the middle half is dropped, not drawn again, so 18 is the upper limit and not
    // the number of sparkles. At w = 1080 the range from 270 to 810 stays empty. Adding or moving
    // a call to rng changes all positions that follow.
    if (x > w * 0.25 && x < w * 0.75) continue;  // keep the middle clear for the title
    star_path(cr, x, y, rng.uniform(6, 14), 2.5, 4, 0);
    set(cr, {1, 1, 1}, 0.8);
    cairo_fill(cr);
  }
  for (int f = 0; f < flames; ++f) {  // flame marks at both ends for the hard levels
    for (int side = 0; side < 2; ++side) {
      // Flames stand 90 apart from both ends inward. With w = 1080 the second pair is at 200 and
      // 880 and, at most 45 wide to each side, still stays out of the title area that begins at
      // 270.
      double x = side ? w - 110 - f * 90 : 110 + f * 90, y = h / 2 + 10;
      cairo_new_path(cr);
      cairo_move_to(cr, x, y - 60);
      cairo_curve_to(cr, x + 45, y - 20, x + 40, y + 30, x, y + 35);
      cairo_curve_to(cr, x - 40, y + 30, x - 45, y - 20, x - 12, y - 30);
      cairo_curve_to(cr, x - 8, y - 15, x - 2, y - 12, x, y - 60);
      cairo_close_path(cr);
      cairo_pattern_t* fp = cairo_pattern_create_linear(0, y - 60, 0, y + 35);
      stop(fp, 0, hex(0xFFE066));
      stop(fp, 1, hex(0xFF5A1F));
      cairo_set_source(cr, fp);
      cairo_fill_preserve(cr);
      cairo_pattern_destroy(fp);
      set(cr, hex(0x8A1A05), 0.7);
      cairo_set_line_width(cr, 3);
      cairo_stroke(cr);
    }
  }
}

// Title plate of the start banner ("LEVEL 12", "Special Level", "DAILYCHALLENGE" on top).
void tip_plate(cairo_t* cr, double w, double h, RGB top, RGB bottom, RGB edge, int stars) {
  soft_ellipse(cr, w / 2, h - 10, w * 0.45, 12, {0, 0, 0}, 0.3);
  rounded_rect(cr, 6, 10, w - 12, h - 26, (h - 26) / 2);
  set(cr, edge);
  cairo_fill(cr);
  // The edge colour was filled first as a larger pill; this smaller one leaves a border of 8 at
  // the sides and bottom and 6 at the top. Each radius is half its shape's height, so both ends
  // are full half circles.
  rounded_rect(cr, 14, 16, w - 28, h - 40, (h - 40) / 2);
  cairo_pattern_t* p = cairo_pattern_create_linear(0, 16, 0, h - 24);
  stop(p, 0, top);
  stop(p, 1, bottom);
  cairo_set_source(cr, p);
  cairo_fill(cr);
  cairo_pattern_destroy(p);
  rounded_rect(cr, 34, 22, w - 68, (h - 40) * 0.32, (h - 40) * 0.16);
  set(cr, {1, 1, 1}, 0.3);
  cairo_fill(cr);
  for (int i = 0; i < stars; ++i) {
    // Centres the row of stars: two give offsets of -24 and 24, three give -48, 0 and 48. The 2.0
    // is needed, since integer division would turn the half step for two stars into zero.
    double x = w / 2 + (i - (stars - 1) / 2.0) * 48;
    star_icon(cr, x, 14, 20, true);
  }
}

}  // namespace

// Builds the group sprite by sprite: create a surface, paint it with the helpers above, hand it to
// out.sprite() under a fixed name. The blocks share no drawing state, so they can be changed or
// moved one at a time. Sprites that are meant to be stretched also pass four slice margins.
void gen_ui(Output& out) {
  for (const auto& b : kButtons) {
    Surface s(360, 140);
    // The margin of 4 plus the radius of 44 means the rounded corners end 48 pixels from the
    // sprite's edge. No slice margin may go below that, or stretching would distort the curve.
    button_face(s.cr(), 4, 4, 352, 132, 44, hex(b.top), hex(b.bottom), hex(b.lip));
    out.sprite("UI", b.name, s, std::string(b.what) + "; label in white bold with a dark shadow",
               Slice{56, 48, 56, 56});
  }
  {
    Surface s(600, 600);
    frame(s.cr(), 600, 600);
    out.sprite("UI", "dialog_frame", s, "Dialog frame: blue border, light body, soft shadow",
               Slice{90, 90, 90, 100});
  }
  {
    Surface s(200, 200);
    rounded_rect(s.cr(), 2, 2, 196, 196, 28);
    set(s.cr(), hex(0xD5E2F5));
    cairo_fill(s.cr());
    // The light panel starts 4 pixels below the darker one and ends at the same bottom, so a dark
    // strip shows along the top edge and the panel looks sunken.
    rounded_rect(s.cr(), 2, 6, 196, 192, 28);
    set(s.cr(), hex(0xF4F8FF));
    cairo_fill(s.cr());
    out.sprite("UI", "panel_inner", s, "Inset panel inside a dialog (light)", Slice{36, 36, 36, 36});
  }
  {
    Surface s(200, 100);
    rounded_rect(s.cr(), 2, 2, 196, 96, 30);
    set(s.cr(), hex(0x0B1633), 0.55);
    cairo_fill_preserve(s.cr());
    set(s.cr(), {1, 1, 1}, 0.25);
    cairo_set_line_width(s.cr(), 3);
    cairo_stroke(s.cr());
    out.sprite("UI", "plate_dark", s,
               "Translucent dark plate for texts over the board (level number, step counter)",
               Slice{36, 36, 36, 36});
  }
  {
    Surface s(200, 100);
    rounded_rect(s.cr(), 2, 2, 196, 96, 30);
    cairo_pattern_t* p = cairo_pattern_create_linear(0, 0, 0, 100);
    stop(p, 0, hex(0xFFD95A));
    stop(p, 1, hex(0xE8900E));
    cairo_set_source(s.cr(), p);
    cairo_fill_preserve(s.cr());
    cairo_pattern_destroy(p);
    set(s.cr(), hex(0x9A5A05));
    cairo_set_line_width(s.cr(), 3);
    cairo_stroke(s.cr());
    out.sprite("UI", "plate_gold", s, "Gold plate (special-level title)", Slice{36, 36, 36, 36});
  }
  {
    Surface s(720, 150);
    ribbon(s.cr(), 4, 8, 712, 104, hex(0xFF6B5E), hex(0xD3362C), hex(0x8C1F19));
    out.sprite("UI", "ribbon_red", s, "Dialog header ribbon (red); title in white bold 56");
  }
  {
    Surface s(720, 150);
    ribbon(s.cr(), 4, 8, 712, 104, hex(0x6FC0FF), hex(0x2C74D8), hex(0x174A94));
    out.sprite("UI", "ribbon_blue", s, "Dialog header ribbon (blue)");
  }
  {
    Surface s(96, 96);
    coin(s.cr(), 48, 46, 42);
    out.sprite("UI", "coin", s, "Coin");
  }
  {
    Surface s(300, 150);
    coin(s.cr(), 90, 95, 44);
    coin(s.cr(), 210, 95, 44);
    // The larger middle coin is painted last so that it overlaps the two at the sides.
    coin(s.cr(), 150, 65, 50);
    out.sprite("UI", "coin_pile", s, "Pile of coins (shop packs, rewards)");
  }
  {
    Surface s(96, 96);
    star_icon(s.cr(), 48, 46, 42, true);
    out.sprite("UI", "star", s, "Star (lit)");
    Surface e(96, 96);
    star_icon(e.cr(), 48, 46, 42, false);
    out.sprite("UI", "star_empty", e, "Star (unlit, rating)");
  }
  {
    Surface s(96, 96);
    lock_icon(s.cr(), 48, 50, 88);
    out.sprite("UI", "lock", s, "Lock (locked collection item)");
  }

  // name is the sprite name and glyph selects the branch in draw_glyph(). They are separate
  // because the shop button uses the cart glyph.
  struct RoundBtn {
    const char* name;
    const char* glyph;
    uint32_t top, bottom, lip;
    const char* what;
  };
  const RoundBtn rounds[] = {
      {"close", "close", 0xFF7467, 0xD7372D, 0x93211A, "Close button (red, X)"},
      {"back", "back", 0x5BB5FF, 0x2274DB, 0x164F9C, "Back arrow button"},
      {"replay", "replay", 0x5BB5FF, 0x2274DB, 0x164F9C, "Replay button"},
      {"home", "home", 0x5BB5FF, 0x2274DB, 0x164F9C, "Home button"},
      {"settings", "settings", 0x5BB5FF, 0x2274DB, 0x164F9C, "Settings (gear) button"},
      {"undo", "undo", 0xFFD75A, 0xF5A114, 0xB86A06, "Undo prop button"},
      {"addtube", "addtube", 0xFFD75A, 0xF5A114, 0xB86A06, "Extra-tube prop button"},
      {"hint", "hint", 0xFFD75A, 0xF5A114, 0xB86A06, "Hint prop button (a light bulb)"},
      {"play", "play", 0x5AD66F, 0x23A043, 0x15762E, "Play button (green)"},
      {"shop", "cart", 0xFFD75A, 0xF5A114, 0xB86A06, "Shop button"},
  };
  for (const auto& r : rounds) {
    const std::string rn = r.name;
    // The three prop buttons are 150 pixels wide and the others 110. A new prop button has to be
    // added to this test to get the larger size.
    int d = (rn == "undo" || rn == "addtube" || rn == "hint") ? 150 : 110;
    Surface s(d, d);
    round_face(s.cr(), d / 2.0, d / 2.0 - 3, d, hex(r.top), hex(r.bottom), hex(r.lip));
    // The gear is a little larger, and its hole is then painted over with the button's lower
    // colour. At d = 110 the hole has a radius of about 8.0 and the disc 8.25, so no rim of the
    // gradient shows around it.
    if (std::string(r.name) == "settings") {
      draw_glyph(s.cr(), r.glyph, d / 2.0, d / 2.0 - 3, d * 0.56, {1, 1, 1});
      cairo_new_path(s.cr());
      cairo_arc(s.cr(), d / 2.0, d / 2.0 - 3, d * 0.075, 0, 2 * kPi);
      set(s.cr(), hex(r.bottom));
      cairo_fill(s.cr());
    } else {
      draw_glyph(s.cr(), r.glyph, d / 2.0, d / 2.0 - 3, d * 0.52, {1, 1, 1});
    }
    out.sprite("UI", r.name, s, r.what);
  }

  // Each entry must match a branch in draw_glyph(); a misspelt name would still produce a sprite,
  // but an empty one. The names also become part of the sprite names.
  const char* glyphs[] = {"close", "back",  "undo",  "replay", "home",  "settings", "addtube",
                          "play",  "sound", "vibrate", "ban",  "info",  "mail",     "star",
                          "check", "ad",    "cart",  "plus",   "edit",  "refresh",  "shield",
                          "doc"};
  for (const char* g : glyphs) {
    Surface s(96, 96);
    // Placed 2 above the middle of the 96 square, which makes room for the shadow that falls about
    // 3 pixels lower.
    draw_glyph(s.cr(), g, 48, 46, 80, {1, 1, 1}, 0.3);
    out.sprite("UI", std::string("icon_") + g, s,
               std::string("White line icon \"") + g + "\" for use on buttons (tint it)");
  }

  {  // counters of the props
    Surface s(56, 56);
    cairo_new_path(s.cr());
    // In the three badges the radius plus half the ring's width stays inside the sprite, here 25 +
    // 2 = 27 of 28. Keep that sum in mind when making a ring thicker.
    cairo_arc(s.cr(), 28, 28, 25, 0, 2 * kPi);
    set(s.cr(), hex(0xE8372D));
    cairo_fill_preserve(s.cr());
    set(s.cr(), {1, 1, 1});
    cairo_set_line_width(s.cr(), 4);
    cairo_stroke(s.cr());
    out.sprite("UI", "count_badge", s, "Red count badge (prop counters); number in white bold 30");
    Surface a(64, 64);
    cairo_new_path(a.cr());
    cairo_arc(a.cr(), 32, 32, 29, 0, 2 * kPi);
    set(a.cr(), hex(0x23A043));
    cairo_fill_preserve(a.cr());
    set(a.cr(), {1, 1, 1});
    cairo_set_line_width(a.cr(), 4);
    cairo_stroke(a.cr());
    draw_glyph(a.cr(), "ad", 32, 32, 38, {1, 1, 1}, 0);
    out.sprite("UI", "ad_badge", a, "Advert mark (a video camera) for props bought by an advert");
    Surface c(72, 72);
    cairo_new_path(c.cr());
    cairo_arc(c.cr(), 36, 36, 32, 0, 2 * kPi);
    set(c.cr(), hex(0x23A043));
    cairo_fill_preserve(c.cr());
    set(c.cr(), {1, 1, 1});
    cairo_set_line_width(c.cr(), 5);
    cairo_stroke(c.cr());
    draw_glyph(c.cr(), "check", 36, 37, 44, {1, 1, 1}, 0);
    out.sprite("UI", "select_mark", c, "Green tick badge (worn item, chosen avatar)");
  }

  {
    Surface b(300, 44);
    bar(b.cr(), 300, 44, false, {}, {});
    out.sprite("UI", "progress_back", b, "Progress bar track", Slice{22, 22, 22, 22});
    // Same size and slice margins as the track, so both stretch alike and the border between them
    // stays even.
    Surface f(300, 44);
    bar(f.cr(), 300, 44, true, hex(0x8BF05A), hex(0x2DB34A));
    out.sprite("UI", "progress_fill", f, "Progress bar fill (green)", Slice{22, 22, 22, 22});
    Surface g(300, 44);
    bar(g.cr(), 300, 44, true, hex(0xFFE066), hex(0xF29A12));
    out.sprite("UI", "progress_fill_gold", g, "Progress bar fill (gold, level chest)",
               Slice{22, 22, 22, 22});
  }

  {
    Surface s(256, 256);
    chest(s.cr(), 128, 140, 240, false);
    out.sprite("UI", "chest_closed", s, "Treasure chest, closed");
    Surface o(256, 256);
    // Placed 10 lower than the closed chest, because the open lid rises 0.46 s, about 110 pixels,
    // above the box. At 150 it begins near y = 40 and the box still ends at 241.
    chest(o.cr(), 128, 150, 240, true);
    out.sprite("UI", "chest_open", o, "Treasure chest, open with coins");
  }
  {
    Surface s(512, 512);
    // The rays are centred and end 2 pixels inside the image, so turning the sprite about its
    // middle shows no cut edges.
    halo(s.cr(), 256, 256, 254);
    out.sprite("UI", "halo", s, "Rotating light rays behind rewards (win panel HG)");
    Surface g(256, 256);
    soft_disc(g.cr(), 128, 128, 127, hex(0xFFF3B0), 0.9);
    out.sprite("UI", "glow", g, "Soft round glow");
  }

  {
    const uint32_t bands[3] = {0x2F78E0, 0xF08A1C, 0xD7283F};
    const char* what[3] = {"Start banner band, normal level", "Start banner band, hard level (LevelDiff 3)",
                           "Start banner band, very hard level (LevelDiff 4)"};
    // The index does three jobs: it selects the colour and text, forms the sprite name and is
    // passed on as the number of flames, so harder levels get 0, 1 and 2.
    for (int i = 0; i < 3; ++i) {
      Surface s(1080, 360);
      start_band(s.cr(), 1080, 360, hex(bands[i]), i);
      out.sprite("UI", "StartBg_" + std::to_string(i), s, what[i]);
    }
    // Colours and star count of one title plate. The position in the table gives the number at the
    // end of the sprite name, so reordering rows would swap the plates.
    struct Tip {
      uint32_t top, bottom, edge;
      int stars;
      const char* what;
    };
    const Tip tips[4] = {{0x6FC0FF, 0x2C74D8, 0x174A94, 0, "Start title plate, normal level"},
                         {0xFFC15A, 0xF07A12, 0x9A4305, 1, "Start title plate, hard level"},
                         {0xFF6B7A, 0xC8203A, 0x7A0E1E, 2, "Start title plate, very hard level"},
                         {0xFFE27A, 0xE8A012, 0x8C5A05, 3, "Start title plate, special level (gold)"}};
    for (int i = 0; i < 4; ++i) {
      Surface s(640, 170);
      tip_plate(s.cr(), 640, 170, hex(tips[i].top), hex(tips[i].bottom), hex(tips[i].edge),
                tips[i].stars);
      out.sprite("UI", "StartTipBg_" + std::to_string(i), s,
                 std::string(tips[i].what) + "; title in white bold 64");
    }
  }

  {
    Surface s(160, 200);
    finger(s.cr());
    out.sprite("UI", "finger", s, "Tutorial hand; fingertip at (66, 8) from the top left");
  }

  {  // tab bar
    Surface bg(240, 200);
    // The shape is 240 high on a surface of 200, so the lower corners fall almost entirely
    // outside. Only the top looks rounded and the bottom sits flat on the screen edge.
    rounded_rect(bg.cr(), 0, 0, 240, 240, 48);
    cairo_pattern_t* p = cairo_pattern_create_linear(0, 0, 0, 200);
    stop(p, 0, hex(0x2E5DB8));
    stop(p, 1, hex(0x1B3C80));
    cairo_set_source(bg.cr(), p);
    cairo_fill(bg.cr());
    cairo_pattern_destroy(p);
    cairo_rectangle(bg.cr(), 0, 0, 240, 6);
    set(bg.cr(), hex(0x7FB2FF));
    cairo_fill(bg.cr());
    out.sprite("UI", "tab_bar", bg, "Tab bar background (stretch to 1080 wide)", Slice{60, 60, 60, 20});
    Surface sel(200, 180);
    rounded_rect(sel.cr(), 6, 6, 188, 168, 40);
    cairo_pattern_t* q = cairo_pattern_create_linear(0, 6, 0, 174);
    stop(q, 0, hex(0x7FC4FF));
    stop(q, 1, hex(0x3A86F0));
    cairo_set_source(sel.cr(), q);
    cairo_fill_preserve(sel.cr());
    cairo_pattern_destroy(q);
    set(sel.cr(), {1, 1, 1}, 0.6);
    cairo_set_line_width(sel.cr(), 3);
    cairo_stroke(sel.cr());
    out.sprite("UI", "tab_select", sel, "Highlight behind the current tab", Slice{48, 48, 48, 48});

    // levels: three numbered stops on a path
    Surface lv(128, 128);
    cairo_t* c = lv.cr();
    cairo_set_line_width(c, 8);
    set(c, {1, 1, 1}, 0.85);
    double dashes[] = {10, 8};
    cairo_set_dash(c, dashes, 2, 0);
    cairo_move_to(c, 28, 100);
    // The middle of this curve lies at about (61, 65), so the path passes under the second dot at
    // (62, 64) as well as the two end dots.
    cairo_curve_to(c, 90, 100, 30, 30, 100, 28);
    cairo_stroke(c);
    // Dashes stay active on the context until they are switched off; without this the rings around
    // the dots would be broken lines.
    cairo_set_dash(c, nullptr, 0, 0);
    const uint32_t dots[] = {0x35C26A, 0xF5A623, 0xF0524A};
    const double px[] = {28, 62, 100}, py[] = {100, 64, 28};
    for (int i = 0; i < 3; ++i) {
      cairo_new_path(c);
      cairo_arc(c, px[i], py[i], 18, 0, 2 * kPi);
      set(c, hex(dots[i]));
      cairo_fill_preserve(c);
      set(c, {1, 1, 1});
      cairo_set_line_width(c, 4);
      cairo_stroke(c);
    }
    out.sprite("UI", "tab_levels", lv, "Tab icon: levels");

    Surface dy(128, 128);
    // The same pointer is moved on to each icon's surface in turn. It owns nothing; the surfaces
    // live until the end of the block. Colour and line settings do not carry over, as every
    // surface has its own context.
    c = dy.cr();
    rounded_rect(c, 14, 22, 100, 94, 16);
    set(c, {1, 1, 1});
    cairo_fill(c);
    rounded_rect(c, 14, 22, 100, 32, 16);
    // Squares off the lower corners of the red header, so that it meets the white page in a
    // straight line at y = 54.
    cairo_rectangle(c, 14, 40, 100, 14);
    set(c, hex(0xF0524A));
    cairo_fill(c);
    for (int i = 0; i < 2; ++i) {
      rounded_rect(c, 36 + i * 46, 12, 10, 24, 5);
      set(c, hex(0x2E3A55));
      cairo_fill(c);
    }
    star_path(c, 64, 86, 22, 10, 5, -kPi / 2);
    set(c, hex(0xF5A623));
    cairo_fill(c);
    out.sprite("UI", "tab_daily", dy, "Tab icon: daily challenge (calendar)");

    Surface hm(128, 128);
    c = hm.cr();
    cairo_rectangle(c, 30, 58, 68, 56);
    set(c, {1, 1, 1});
    cairo_fill(c);
    cairo_move_to(c, 12, 64);
    cairo_line_to(c, 64, 16);
    cairo_line_to(c, 116, 64);
    cairo_close_path(c);
    set(c, hex(0xF0524A));
    cairo_fill(c);
    rounded_rect(c, 54, 80, 20, 34, 6);
    set(c, hex(0xF5A623));
    cairo_fill(c);
    out.sprite("UI", "tab_home", hm, "Tab icon: home");

    Surface cl(128, 128);  // collection: a paint palette of ball colours
    c = cl.cr();
    cairo_new_path(c);
    cairo_arc(c, 64, 66, 50, 0, 2 * kPi);
    // The small circle is a separate sub-path, and with the even-odd rule it turns into the thumb
    // hole of the palette.
    cairo_new_sub_path(c);
    cairo_arc_negative(c, 84, 88, 12, 2 * kPi, 0);
    cairo_set_fill_rule(c, CAIRO_FILL_RULE_EVEN_ODD);
    set(c, hex(0xF6E3C0));
    cairo_fill(c);
    // Set back to cairo's default because draw_ball() paints on this same context next and would
    // otherwise inherit the even-odd rule.
    cairo_set_fill_rule(c, CAIRO_FILL_RULE_WINDING);
    const int ks[] = {0, 1, 2, 3, 5};
    const double ax[] = {40, 60, 86, 36, 56}, ay[] = {50, 36, 46, 76, 92};
    for (int i = 0; i < 5; ++i) draw_ball(c, 1, ks[i], ax[i], ay[i], 12);
    out.sprite("UI", "tab_collect", cl, "Tab icon: collections (palette)");

    Surface rk(128, 128);  // ranking: trophy
    c = rk.cr();
    cairo_new_path(c);
    cairo_move_to(c, 32, 18);
    cairo_line_to(c, 96, 18);
    cairo_curve_to(c, 96, 60, 82, 76, 64, 78);
    cairo_curve_to(c, 46, 76, 32, 60, 32, 18);
    cairo_close_path(c);
    cairo_pattern_t* tg = cairo_pattern_create_linear(32, 0, 96, 0);
    stop(tg, 0, hex(0xFFE27A));
    stop(tg, 1, hex(0xE8960F));
    cairo_set_source(c, tg);
    cairo_fill(c);
    cairo_pattern_destroy(tg);
    set(c, hex(0xE8A012));
    cairo_set_line_width(c, 8);
    cairo_new_path(c);
    // Left handle: the half circle from the bottom through the left side to the top. The right one
    // uses the negative direction to bulge the other way between the same heights.
    cairo_arc(c, 32, 38, 16, kPi / 2, 3 * kPi / 2);
    cairo_stroke(c);
    cairo_new_path(c);
    cairo_arc_negative(c, 96, 38, 16, kPi / 2, -kPi / 2);
    cairo_stroke(c);
    // The stem is filled with the colour that was set for the handles.
    cairo_rectangle(c, 56, 76, 16, 18);
    cairo_fill(c);
    rounded_rect(c, 38, 94, 52, 20, 6);
    set(c, hex(0x8C5A2B));
    cairo_fill(c);
    star_path(c, 64, 44, 14, 6, 5, -kPi / 2);
    set(c, {1, 1, 1}, 0.9);
    cairo_fill(c);
    out.sprite("UI", "tab_rank", rk, "Tab icon: ranking (trophy)");
  }

  {  // multiplier bar of the win panel
    Surface s(720, 110);
    for (const auto& z : kZones) {
      // Adding 360 moves the bar's centre from 0 to the middle of the 720 sprite, so the zones
      // fill 10 to 710. The exact comparison of doubles works because both sides are the same
      // whole numbers; if the table's ends change, these two must change with it.
      zone_face(s.cr(), 360 + z.x0, 10, z.x1 - z.x0, 90, z.mult, z.x0 == -350, z.x1 == 350);
    }
    // A second pass, so that no zone painted later can cover half of a separator. The first zone
    // is left out, as its left border is the end of the bar, which leaves six lines for seven
    // zones.
    for (const auto& z : kZones)
      if (z.x0 > -350) {
        cairo_rectangle(s.cr(), 360 + z.x0 - 1.5, 10, 3, 90);
        set(s.cr(), {1, 1, 1}, 0.8);
        cairo_fill(s.cr());
      }
    rounded_rect(s.cr(), 10, 10, 700, 90, 45);
    set(s.cr(), hex(0x1B2A50));
    cairo_set_line_width(s.cr(), 4);
    cairo_stroke(s.cr());
    out.sprite("UI", "multi_bar", s,
               "Multiplier bar; bar-local x from -350 to 350 (centre 0): x2 | x3 | x4 | x5 | x4 | "
               "x3 | x2 with borders at -260, -162, -57, 57, 162, 260");
    // Makes one mark for each multiplier with the width of its zone. Multipliers 2 to 4 occur
    // twice and the last match wins, which is harmless while the table is symmetric: the widths
    // are 90, 98, 105 and 114.
    for (int m = 2; m <= 5; ++m) {
      double w = 0;
      for (const auto& z : kZones)
        if (z.mult == m) w = z.x1 - z.x0;
      Surface seg(static_cast<int>(w), 90);
      zone_face(seg.cr(), 0, 0, w, 90, m, 0, 0);
      out.sprite("UI", "multi_x" + std::to_string(m), seg,
                 "Multiplier zone mark x" + std::to_string(m) + " (its zone's width)");
    }
    Surface p(60, 70);
    cairo_new_path(p.cr());
    cairo_move_to(p.cr(), 6, 6);
    cairo_line_to(p.cr(), 54, 6);
    cairo_line_to(p.cr(), 30, 64);
    cairo_close_path(p.cr());
    set(p.cr(), {1, 1, 1});
    cairo_fill_preserve(p.cr());
    set(p.cr(), hex(0x1B2A50));
    cairo_set_line_width(p.cr(), 5);
    cairo_set_line_join(p.cr(), CAIRO_LINE_JOIN_ROUND);
    cairo_stroke(p.cr());
    out.sprite("UI", "multi_pointer", p, "Multiplier pointer (points down; tip at the bottom)");
  }

  {  // settings switches and the text field
    for (int on = 0; on < 2; ++on) {
      Surface s(140, 72);
      rounded_rect(s.cr(), 2, 2, 136, 68, 34);
      set(s.cr(), on ? hex(0x35C26A) : hex(0xA6AEBB));
      cairo_fill(s.cr());
      cairo_new_path(s.cr());
      // The knob sits 36 from the left end when off and 36 from the right end when on, so the two
      // sprites mirror each other.
      cairo_arc(s.cr(), on ? 104 : 36, 36, 28, 0, 2 * kPi);
      set(s.cr(), {1, 1, 1});
      cairo_fill(s.cr());
      out.sprite("UI", on ? "toggle_on" : "toggle_off", s,
                 on ? "Settings switch, on" : "Settings switch, off");
    }
    Surface in(200, 100);
    rounded_rect(in.cr(), 3, 3, 194, 94, 24);
    set(in.cr(), {1, 1, 1});
    cairo_fill_preserve(in.cr());
    set(in.cr(), hex(0x9DB4D8));
    cairo_set_line_width(in.cr(), 4);
    cairo_stroke(in.cr());
    out.sprite("UI", "input_bg", in, "Text field background", Slice{32, 32, 32, 32});
    Surface row(300, 140);
    rounded_rect(row.cr(), 3, 3, 294, 130, 30);
    set(row.cr(), hex(0xD5E2F5));
    cairo_fill(row.cr());
    // The white shape is 6 shorter than the one below it, which leaves a darker strip along the
    // bottom like a raised edge. The player's own row uses the same sizes and can stand in the
    // same list.
    rounded_rect(row.cr(), 3, 3, 294, 124, 30);
    set(row.cr(), {1, 1, 1});
    cairo_fill(row.cr());
    out.sprite("UI", "row_bg", row, "List row (ranking, settings)", Slice{40, 40, 40, 40});
    Surface own(300, 140);
    rounded_rect(own.cr(), 3, 3, 294, 130, 30);
    set(own.cr(), hex(0xE8B230));
    cairo_fill(own.cr());
    rounded_rect(own.cr(), 3, 3, 294, 124, 30);
    set(own.cr(), hex(0xFFF1C2));
    cairo_fill(own.cr());
    out.sprite("UI", "row_own", own, "List row of the player's own entry (gold)", Slice{40, 40, 40, 40});
    Surface cell(280, 340);
    rounded_rect(cell.cr(), 4, 4, 272, 332, 32);
    set(cell.cr(), hex(0xB9CDEB));
    cairo_fill(cell.cr());
    rounded_rect(cell.cr(), 4, 4, 272, 324, 32);
    set(cell.cr(), hex(0xF4F8FF));
    cairo_fill(cell.cr());
    out.sprite("UI", "cell_bg", cell, "Collection cell background", Slice{40, 40, 40, 40});
  }

  {  // daily calendar cells
    // All four states share one shape and differ in fill and edge colour, so a day can change
    // state without moving its number.
    struct Day {
      const char* name;
      uint32_t fill, edge;
      const char* what;
    };
    const Day days[] = {{"day_cell", 0xFFFFFF, 0xB9CDEB, "Calendar day, open"},
                        {"day_today", 0xFFF1C2, 0xE8A012, "Calendar day, selected"},
                        {"day_done", 0xC9F2D2, 0x35C26A, "Calendar day, won (tick)"},
                        {"day_locked", 0xD6DBE3, 0xA6AEBB, "Calendar day, in the future"}};
    for (const auto& d : days) {
      Surface s(120, 120);
      rounded_rect(s.cr(), 4, 4, 112, 112, 24);
      set(s.cr(), hex(d.fill));
      cairo_fill_preserve(s.cr());
      set(s.cr(), hex(d.edge));
      cairo_set_line_width(s.cr(), 5);
      cairo_stroke(s.cr());
      // The tick takes the lower right corner, from 72 to 112 both ways, and leaves the upper left
      // free. It is chosen by the sprite's name, so renaming that row would lose it.
      if (std::string(d.name) == "day_done") draw_glyph(s.cr(), "check", 92, 92, 40, hex(0x23A043), 0);
      out.sprite("UI", d.name, s, d.what);
    }
  }
}

}  // namespace art

// Tube sets "GameTube_1".."GameTube_6": 8 tube images per set (capacity 1..8), their templates
// assets/layouts/GameTube_N.json and their collection previews.
//
// Geometry (reference units = pixels, common/tube_geometry.h): image 140 wide, capacity * 122 + 42
// high; ball slot i has its centre 91 + 122 * i above the bottom. The tube image is drawn over the
// balls, so the glass body
// stays mostly transparent.
#include <cmath>
#include <string>

#include "art.h"
#include "common/tube_geometry.h"

namespace art {

namespace {

// These three come from the shared geometry header, so the glass drawn here lines up with the ball
// slots and with the heights from ImageHeight(). Changing one only here would shift the marks and
// sparkles against the balls.
constexpr int kWidth = prismora::tube_geometry::kImageWidth;
constexpr int kPitch = prismora::tube_geometry::kSlotPitch;  // between two slot centres
constexpr int kBase = prismora::tube_geometry::kSlotBase;    // slot 0 above the bottom
// The body spans 128 of the 140 units. The 6 left on each side hold the dark edge line and nearly
// all of the glow, whose widest stroke of 13 reaches 6.5 past the outline.
constexpr double kBodyL = 6, kBodyR = 134;  // outer glass edges
constexpr double kCx = 70;

enum class Bottom { Round, Flat, Pointed };

// One look of a tube set. draw_tube() multiplies body_a by up to 2.4 and uses edge_a as it stands,
// so choose values whose results stay within 0..1.
struct TubeStyle {
  const char* title;
  RGB tint;
  double body_a;
  RGB edge;
  double edge_a;
  RGB rim_hi, rim_lo;
  Bottom bottom;
  RGB glow;
  double glow_a;  // 0: no glow
  bool marks;     // measuring marks
  bool base_band; // metal foot under the glass
};

// Indexed by set number minus one. Keep one full row per set: C++ zero-fills missing rows, and
// gen_tubes() would then build a std::string from a null title. Position matters too, because
// draw_tube() picks the sparkles by set number 6, not by a field.
const TubeStyle kStyles[kTubeSets] = {
    {"Clear Glass", hex(0xFFFFFF), 0.10, hex(0xFFFFFF), 0.75, hex(0xFFFFFF), hex(0xB8D4EE),
     Bottom::Round, {}, 0, false, false},
    {"Frosted Aqua", hex(0x9FE8F0), 0.14, hex(0xD8FBFF), 0.8, hex(0x7FE3EE), hex(0x1E8FA6),
     Bottom::Round, {}, 0, false, false},
    {"Lab Beaker", hex(0xFFFFFF), 0.09, hex(0xF2F7FF), 0.8, hex(0xFFFFFF), hex(0x9BB0C8),
     Bottom::Flat, {}, 0, true, false},
    {"Neon", hex(0x66E0FF), 0.06, hex(0x9FF3FF), 1.0, hex(0xFF7BE5), hex(0xC23BB0), Bottom::Round,
     hex(0x38D7FF), 0.55, false, false},
    {"Royal Gold", hex(0xFFF2C8), 0.10, hex(0xFFF6D8), 0.8, hex(0xFFE38A), hex(0xC4890F),
     Bottom::Round, {}, 0, false, true},
    {"Crystal", hex(0xD9B8FF), 0.13, hex(0xF1E4FF), 0.85, hex(0xE9D4FF), hex(0x8A5CD6),
     Bottom::Pointed, hex(0xC9A2FF), 0.25, false, false},
};

// Outline of the glass body inside an image of height H (cairo coordinates, y down).
void body_path(cairo_t* cr, const TubeStyle& st, double x0, double H, double inset) {
  // The path stays open at the mouth: down the left wall, around the bottom, up the right wall.
  // Callers close it before a fill or clip, while strokes leave the top without a line. A larger
  // inset moves the outline inward, so rad is 64 - inset.
  double l = x0 + kBodyL + inset, r = x0 + kBodyR - inset;
  double top = 10;
  double cy = H - prismora::tube_geometry::kSlotBase;  // centre of the bottom ball
  double rad = (r - l) / 2;
  cairo_new_path(cr);
  cairo_move_to(cr, l, top);
  switch (st.bottom) {
    case Bottom::Round:
      cairo_line_to(cr, l, cy);
      // With y pointing down, angles grow clockwise on screen, so going negatively from pi to 0
      // passes pi / 2, the lowest point. The arc shares its centre with the bottom ball, which
      // keeps the gap around that ball even.
      cairo_arc_negative(cr, x0 + kCx, cy, rad, kPi, 0);
      break;
    case Bottom::Flat: {
      double b = H - 24 - inset, cr_ = 30 - inset * 0.5;
      cairo_line_to(cr, l, b - cr_);
      cairo_arc_negative(cr, l + cr_, b - cr_, cr_, kPi, kPi / 2);
      cairo_line_to(cr, r - cr_, b);
      cairo_arc_negative(cr, r - cr_, b - cr_, cr_, kPi / 2, 0);
      break;
    }
    case Bottom::Pointed: {
      double b = H - 14 - inset;
      cairo_line_to(cr, l, cy - 6);
      cairo_line_to(cr, l + rad * 0.35, b - rad * 0.42);
      cairo_line_to(cr, x0 + kCx, b);
      cairo_line_to(cr, r - rad * 0.35, b - rad * 0.42);
      cairo_line_to(cr, r, cy - 6);
      break;
    }
  }
  cairo_line_to(cr, r, top);
}

}  // namespace

int tube_height(int capacity) { return prismora::tube_geometry::ImageHeight(capacity); }

// Paints one tube from back to front. Each pass rebuilds the outline with body_path(), since a
// plain cairo fill or stroke clears the current path. tube_set counts from 1 and the style lookup
// wraps, so with six sets 7 would take the style of set 1.
void draw_tube(cairo_t* cr, int tube_set, int capacity, double x0, double y_bottom) {
  const TubeStyle& st = kStyles[(tube_set - 1) % kTubeSets];
  double H = tube_height(capacity);
  cairo_save(cr);
  // From here y = 0 is the image top and y = H its bottom. Only y is shifted; x0 is still added by
  // hand.
  cairo_translate(cr, 0, y_bottom - H);

  if (st.glow_a > 0) {  // soft outer glow
    // Widest and faintest first: widths 13, 10 and 7 with glow_a divided by 4.8, 3.2 and 1.6. The
    // overlap makes the light strongest at the glass and lets it fade outward.
    for (int i = 3; i >= 1; --i) {
      body_path(cr, st, x0, H, 0);
      set(cr, st.glow, st.glow_a / (i * 1.6));
      cairo_set_line_width(cr, 4 + i * 3.0);
      cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
      cairo_stroke(cr);
    }
  }

  // Glass body: faint tint, darker toward the edges so the tube reads as round.
  body_path(cr, st, x0, H, 2);
  cairo_close_path(cr);
  cairo_pattern_t* g = cairo_pattern_create_linear(x0 + kBodyL, 0, x0 + kBodyR, 0);
  stop(g, 0, st.tint, st.body_a * 2.2);
  stop(g, 0.18, st.tint, st.body_a * 0.6);
  stop(g, 0.6, st.tint, st.body_a * 0.35);
  stop(g, 0.88, st.tint, st.body_a * 0.9);
  stop(g, 1, st.tint, st.body_a * 2.4);
  cairo_set_source(cr, g);
  cairo_fill(cr);
  cairo_pattern_destroy(g);

  // Thick glass at the bottom.
  if (st.bottom != Bottom::Flat) {
    cairo_save(cr);
    body_path(cr, st, x0, H, 2);
    cairo_close_path(cr);
    // The clip keeps the ellipse inside the glass. The inner save and restore lift it again,
    // because further clipping could only shrink it.
    cairo_clip(cr);
    soft_ellipse(cr, x0 + kCx, H - 26, 56, 16, st.edge, 0.35);
    cairo_restore(cr);
  } else {
    rounded_rect(cr, x0 + kBodyL + 4, H - 34, kBodyR - kBodyL - 8, 10, 5);
    set(cr, st.edge, 0.3);
    cairo_fill(cr);
  }

  // Edge: a dark outer line for contrast on light backgrounds, then the bright glass line.
  body_path(cr, st, x0, H, 0.5);
  set(cr, darken(st.rim_lo, 0.55), 0.35);
  cairo_set_line_width(cr, 5);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  cairo_stroke(cr);
  // This stroke covers 0.25 to 3.75 inward of the outer edge, while the dark one reaches from 2
  // outside to 3 inside. A little over 2 units of dark therefore remain visible on the outside.
  body_path(cr, st, x0, H, 2);
  set(cr, st.edge, st.edge_a);
  cairo_set_line_width(cr, 3.5);
  cairo_stroke(cr);
  body_path(cr, st, x0, H, 5.5);
  set(cr, st.edge, st.edge_a * 0.25);
  cairo_set_line_width(cr, 1.5);
  cairo_stroke(cr);

  // Long highlight on the left and a thin one on the right.
  double hl_top = 30, hl_bot = H - 110;
  // Needs H above 160. Capacity 1 has H = 164, so hl_bot is 54 and its left highlight is just 24
  // long.
  if (hl_bot > hl_top + 20) {
    cairo_pattern_t* h = cairo_pattern_create_linear(0, hl_top, 0, hl_bot);
    stop(h, 0, {1, 1, 1}, 0.55);
    stop(h, 0.5, {1, 1, 1}, 0.32);
    stop(h, 1, {1, 1, 1}, 0.05);
    cairo_set_source(cr, h);
    rounded_rect(cr, x0 + 15, hl_top, 9, hl_bot - hl_top, 4.5);
    cairo_fill(cr);
    cairo_pattern_destroy(h);
    rounded_rect(cr, x0 + kBodyR - 16, hl_top + 20, 4, (hl_bot - hl_top) * 0.45, 2);
    set(cr, {1, 1, 1}, 0.3);
    cairo_fill(cr);
  }

  if (st.marks) {  // measuring marks on the right
    for (int i = 0; i < capacity; ++i) {
      // Half a pitch above slot i, so a mark falls between two balls. The top slot's mark comes
      // out at y = 12 for every capacity, inside the rim lip, and is skipped; capacity 4 keeps
      // 378, 256 and 134.
      double y = H - kBase - kPitch * i - 61;
      if (y < 30) continue;
      set(cr, st.edge, 0.55);
      cairo_set_line_width(cr, 2.5);
      cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
      cairo_move_to(cr, x0 + kBodyR - 8, y);
      cairo_line_to(cr, x0 + kBodyR - 26, y);
      cairo_stroke(cr);
    }
  }

  if (st.base_band) {  // a small metal foot under the glass, clear of the bottom ball
    cairo_pattern_t* b = cairo_pattern_create_linear(0, H - 31, 0, H - 11);
    stop(b, 0, st.rim_hi);
    stop(b, 1, st.rim_lo);
    rounded_rect(cr, x0 + 38, H - 31, kWidth - 76, 20, 10);
    cairo_set_source(cr, b);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(b);
    set(cr, darken(st.rim_lo, 0.5), 0.6);
    cairo_set_line_width(cr, 2);
    cairo_stroke(cr);
  }

  if (tube_set == 6) {  // crystal sparkles
    for (int i = 0; i < capacity; ++i) {
      double y = H - kBase - kPitch * i + 30;
      star_path(cr, x0 + (i % 2 ? 118 : 22), y, 8, 2, 4, 0);
      set(cr, {1, 1, 1}, 0.8);
      cairo_fill(cr);
    }
  }

  // Rim lip across the top.
  cairo_pattern_t* rp = cairo_pattern_create_linear(0, 0, 0, 20);
  stop(rp, 0, st.rim_hi, 0.95);
  stop(rp, 1, st.rim_lo, 0.95);
  rounded_rect(cr, x0 + 1, 1, kWidth - 2, 19, 9.5);
  cairo_set_source(cr, rp);
  cairo_fill_preserve(cr);
  cairo_pattern_destroy(rp);
  set(cr, darken(st.rim_lo, 0.5), 0.6);
  cairo_set_line_width(cr, 2);
  cairo_stroke(cr);
  rounded_rect(cr, x0 + 10, 4, kWidth - 20, 5, 2.5);
  set(cr, {1, 1, 1}, 0.7);
  cairo_fill(cr);

  cairo_restore(cr);
}

// For each set, draws eight sprites with draw_tube() and collects a layout node for each, writes
// the layout once all eight are in, then draws the preview icon with the same function at a
// smaller scale.
void gen_tubes(Output& out) {
  for (int ts = 1; ts <= kTubeSets; ++ts) {
    std::string group = "GameTube_" + std::to_string(ts);
    nlohmann::ordered_json children = nlohmann::ordered_json::array();
    for (int c = 1; c <= 8; ++c) {
      int H = tube_height(c);
      Surface s(kWidth, H);
      draw_tube(s.cr(), ts, c, 0, H);
      std::string name = "tube" + std::to_string(c);
      out.sprite(group, name, s,
                 std::string(kStyles[ts - 1].title) + " tube for " + std::to_string(c) +
                     (c == 1 ? " ball" : " balls"));
      // The offset is measured from the image's (0.5, 0) anchor, so the point stays 90 units
      // beyond the tube's far end at any capacity: 530 + 90 = 620 for capacity 4.
      nlohmann::ordered_json select = {{"name", "select"},        {"type", "node"},
                                       {"anchor", {0.5, 0}},      {"pivot", {0.5, 0.5}},
                                       {"pos", {0, H + 90}},      {"size", {0, 0}}};
      nlohmann::ordered_json img = {{"name", std::to_string(c)},
                                    {"type", "image"},
                                    {"active", true},
                                    {"anchor", {0.5, 0.5}},
                                    {"pivot", {0.5, 0}},
                                    {"pos", {0, 0}},
                                    {"size", {kWidth, H}},
                                    {"sprite", group + "/" + name},
                                    {"children", nlohmann::ordered_json::array({select})}};
      children.push_back(img);
    }
    nlohmann::ordered_json root = {{"name", group},       {"type", "node"},
                                   {"anchor", {0.5, 0.5}}, {"pivot", {0.5, 0.5}},
                                   {"pos", {0, 0}},        {"size", {0, 0}},
                                   {"children", children}};
    out.layout(group, root,
               std::string("Tube set ") + std::to_string(ts) + " (" + kStyles[ts - 1].title +
                   "): images \"1\"..\"8\" for capacity 1..8, each with its \"select\" anchor");

    // Collection preview: two small tubes holding balls of the default set.
    Surface icon(200, 300);
    cairo_t* cr = icon.cr();
    soft_ellipse(cr, 100, 284, 92, 12, {0, 0, 0}, 0.3);
    // Ball kinds from slot 0 at the bottom upward; a negative entry leaves the slot empty.
    const int fill[2][4] = {{0, 1, 0, -1}, {2, 2, 3, 1}};
    for (int t = 0; t < 2; ++t) {
      cairo_save(cr);
      cairo_translate(cr, 14 + t * 100, 10);
      // At 0.52 a capacity 4 tube of 140 x 530 shrinks to about 73 x 276, so two of them, 100
      // apart, fit the 200 x 300 icon.
      cairo_scale(cr, 0.52, 0.52);
      double H = tube_height(4);
      for (int i = 0; i < 4; ++i)
        if (fill[t][i] >= 0) draw_ball(cr, 1, fill[t][i], kCx, H - kBase - kPitch * i, 53);
      draw_tube(cr, ts, 4, 0, H);
      cairo_restore(cr);
    }
    out.sprite("ShowIcon", group, icon,
               std::string("Collection preview of tube set ") + std::to_string(ts) + " (" +
                   kStyles[ts - 1].title + ")");
  }
}

}  // namespace art

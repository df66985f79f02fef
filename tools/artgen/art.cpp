/*
 * Cairo drawing helpers, the colour tables and the file writer for generated art. The path helpers
 * only append closed outlines to the context's current path, so the caller picks the source and
 * fills or strokes; soft_disc and soft_ellipse paint at once. symbol_path builds the ball symbols
 * from those helpers, sized by one number. A finished Surface goes to Output::sprite and a JSON
 * layout to Output::layout; both write below root_, append to entries_ on success and clear ok_ on
 * failure rather than throw.
 */
#include "art.h"

#include <cmath>
#include <fstream>
#include <iostream>

namespace art {

RGB hex(uint32_t v) {
  return {((v >> 16) & 0xff) / 255.0, ((v >> 8) & 0xff) / 255.0, (v & 0xff) / 255.0};
}
RGB mix(RGB a, RGB b, double t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}
RGB lighten(RGB c, double t) { return mix(c, {1, 1, 1}, t); }
RGB darken(RGB c, double t) { return mix(c, {0, 0, 0}, t); }
// The weights add up to 1, so black gives 0 and white gives 1.
double luminance(RGB c) { return 0.2126 * c.r + 0.7152 * c.g + 0.0722 * c.b; }
void set(cairo_t* cr, RGB c, double a) { cairo_set_source_rgba(cr, c.r, c.g, c.b, a); }
void stop(cairo_pattern_t* p, double off, RGB c, double a) {
  cairo_pattern_add_color_stop_rgba(p, off, c.r, c.g, c.b, a);
}

Surface::Surface(int w, int h) : w_(w), h_(h) {
  s_ = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  cr_ = cairo_create(s_);
  cairo_set_antialias(cr_, CAIRO_ANTIALIAS_BEST);
}
// The context holds its own reference to the surface, so each of the two needs its own release.
Surface::~Surface() {
  cairo_destroy(cr_);
  cairo_surface_destroy(s_);
}

void rounded_rect(cairo_t* cr, double x, double y, double w, double h, double r) {
  // Keeps opposite corners from overlapping: a 10 by 4 box asked for r = 5 gets r = 2, which makes
  // its short ends half circles.
  r = std::min(r, std::min(w, h) / 2);
  cairo_new_sub_path(cr);
  // Angles grow clockwise on screen because y points down, so -kPi / 2 is the top. Cairo joins
  // each arc to the previous one with a straight line, which draws the sides.
  cairo_arc(cr, x + w - r, y + r, r, -kPi / 2, 0);
  cairo_arc(cr, x + w - r, y + h - r, r, 0, kPi / 2);
  cairo_arc(cr, x + r, y + h - r, r, kPi / 2, kPi);
  cairo_arc(cr, x + r, y + r, r, kPi, 3 * kPi / 2);
  cairo_close_path(cr);
}

// The first corner lies at angle rot, so -kPi / 2 puts it straight up.
void polygon(cairo_t* cr, double cx, double cy, double r, int n, double rot) {
  cairo_new_sub_path(cr);
  for (int i = 0; i < n; ++i) {
    double a = rot + 2 * kPi * i / n;
    double x = cx + r * std::cos(a), y = cy + r * std::sin(a);
    if (i == 0) cairo_move_to(cr, x, y); else cairo_line_to(cr, x, y);
  }
  cairo_close_path(cr);
}

// Walks 2n points, outer radius on even steps and inner on odd ones; with n = 5 they are 36
// degrees apart.
void star_path(cairo_t* cr, double cx, double cy, double ro, double ri, int n, double rot) {
  cairo_new_sub_path(cr);
  for (int i = 0; i < 2 * n; ++i) {
    double a = rot + kPi * i / n;
    double r = (i % 2 == 0) ? ro : ri;
    double x = cx + r * std::cos(a), y = cy + r * std::sin(a);
    if (i == 0) cairo_move_to(cr, x, y); else cairo_line_to(cr, x, y);
  }
  cairo_close_path(cr);
}

// Starts at the bottom tip and mirrors one curve about cx. For s = 100 the tip is 47.5 below cy
// and the notch between the lobes 22.5 above it.
void heart_path(cairo_t* cr, double cx, double cy, double s) {
  double h = s / 2;
  cairo_new_sub_path(cr);
  cairo_move_to(cr, cx, cy + h * 0.95);
  cairo_curve_to(cr, cx - h * 1.3, cy + h * 0.1, cx - h * 1.05, cy - h * 1.05, cx, cy - h * 0.45);
  cairo_curve_to(cr, cx + h * 1.05, cy - h * 1.05, cx + h * 1.3, cy + h * 0.1, cx, cy + h * 0.95);
  cairo_close_path(cr);
}

void drop_path(cairo_t* cr, double cx, double cy, double s) {
  double h = s / 2;
  cairo_new_sub_path(cr);
  cairo_move_to(cr, cx, cy - h);
  cairo_curve_to(cr, cx + h * 0.35, cy - h * 0.45, cx + h * 0.75, cy - h * 0.05, cx + h * 0.75,
                 cy + h * 0.35);
  // From 0 to kPi the arc runs through the bottom. The control points beside its ends lie straight
  // above them, so the sides run into the arc without a corner. The lowest point is 1.1 h below
  // cy, slightly more than half of s.
  cairo_arc(cr, cx, cy + h * 0.35, h * 0.75, 0, kPi);
  cairo_curve_to(cr, cx - h * 0.75, cy - h * 0.05, cx - h * 0.35, cy - h * 0.45, cx, cy - h);
  cairo_close_path(cr);
}

void soft_disc(cairo_t* cr, double cx, double cy, double r, RGB c, double a) {
  cairo_pattern_t* p = cairo_pattern_create_radial(cx, cy, 0, cx, cy, r);
  stop(p, 0, c, a);
  stop(p, 0.5, c, a * 0.55);
  stop(p, 1, c, 0);
  cairo_set_source(cr, p);
  // The arc joins whatever path is already pending, and the fill paints and clears all of it, so
  // call this with no unfinished path.
  cairo_arc(cr, cx, cy, r, 0, 2 * kPi);
  cairo_fill(cr);
  cairo_pattern_destroy(p);
}

void soft_ellipse(cairo_t* cr, double cx, double cy, double rx, double ry, RGB c, double a) {
  cairo_save(cr);
  cairo_translate(cr, cx, cy);
  // Squashes a circle of radius rx: rx = 40 and ry = 10 scale y by 0.25. rx must not be zero, as
  // it is the divisor.
  cairo_scale(cr, 1, ry / rx);
  soft_disc(cr, 0, 0, rx, c, a);
  cairo_restore(cr);
}

// Xorshift step: the same starting state always repeats the same sequence. Zero maps to itself, so
// the state must be non-zero.
uint32_t Rng::next() {
  s_ ^= s_ << 13;
  s_ ^= s_ >> 17;
  s_ ^= s_ << 5;
  return s_;
}
// One of a million even steps; for lo < hi the result can be lo but stays below hi.
double Rng::uniform(double lo, double hi) { return lo + (hi - lo) * (next() % 1000000) / 1000000.0; }

void Output::sprite(const std::string& group, const std::string& name, const Surface& s,
                    const std::string& what, std::optional<std::array<int, 4>> slice) {
  fs::path dir = root_ / "sprites" / group;
  // The error code is not examined: if the folder is missing, the write below fails and reports
  // it.
  std::error_code ec;
  fs::create_directories(dir, ec);
  fs::path file = dir / (name + ".png");
  cairo_surface_flush(s.surface());
  if (cairo_surface_write_to_png(s.surface(), file.c_str()) != CAIRO_STATUS_SUCCESS) {
    std::cerr << "artgen: cannot write " << file << "\n";
    ok_ = false;
    return;
  }
  if (slice) {
    std::ofstream js(dir / (name + ".json"), std::ios::binary);
    js << "{\"slice\":[" << (*slice)[0] << ", " << (*slice)[1] << ", " << (*slice)[2] << ", "
       << (*slice)[3] << "]}\n";
    if (!js) {
      std::cerr << "artgen: cannot write the slice of " << group << "/" << name << "\n";
      ok_ = false;
    }
  }
  entries_.push_back({group, name, s.w(), s.h(), what, slice});
}

void Output::layout(const std::string& name, const nlohmann::ordered_json& j,
                    const std::string& what) {
  fs::path dir = root_ / "layouts";
  std::error_code ec;
  fs::create_directories(dir, ec);
  std::ofstream f(dir / (name + ".json"), std::ios::binary);
  f << j.dump(2) << "\n";
  if (!f) {
    std::cerr << "artgen: cannot write layout " << name << "\n";
    ok_ = false;
    return;
  }
  // Layouts have no pixel size, so width and height are recorded as 0.
  entries_.push_back({"layouts", name, 0, 0, what, {}});
}

// The position in this table matches the case number in symbol_path (0 heart, 1 drop, up to 11
// bolt), so a reorder here needs the same one there.
const std::array<BallColour, 12>& ball_palette() {
  // Paul Tol's colour-blind-safe qualitative schemes ("vibrant", "bright", "muted", "light") with the
  // Okabe-Ito yellow and an added brown. Every colour also carries its own symbol, so hue is never
  // the only cue. Ordered so the first colours (used by the early, small levels) differ the most.
  static const std::array<BallColour, 12> p = {{
      {"red", 0xCC3311, "heart"},        // Tol vibrant red
      {"blue", 0x0077BB, "drop"},        // Tol vibrant blue
      {"yellow", 0xF0E442, "star"},      // Okabe-Ito yellow
      {"green", 0x228833, "leaf"},       // Tol bright green
      {"orange", 0xEE7733, "triangle"},  // Tol vibrant orange
      {"magenta", 0xEE3377, "diamond"},  // Tol vibrant magenta
      {"cyan", 0x33BBEE, "ring"},        // Tol vibrant cyan
      {"indigo", 0x443399, "moon"},      // Tol muted indigo (#332288), a touch lighter
      {"brown", 0x9A6324, "square"},     // added brown (no brown in the Tol schemes)
      {"pink", 0xFFAABB, "flower"},      // Tol light pink
      {"white", 0xE8E8E8, "hexagon"},    // Tol pale grey, lightened
      {"black", 0x333333, "bolt"},       // dark grey
  }};
  return p;
}

// Small shifts and factors balance the shapes by eye within a box of about s; h is half of it.
void symbol_path(cairo_t* cr, int k, double cx, double cy, double s) {
  double h = s / 2;
  switch (k) {
    case 0: heart_path(cr, cx, cy + h * 0.05, s * 1.05); break;
    case 1: drop_path(cr, cx, cy, s * 1.1); break;
    case 2: star_path(cr, cx, cy + h * 0.08, h * 1.1, h * 0.48, 5, -kPi / 2); break;
    case 3: {  // leaf: two arcs meeting at the tips, tilted
      cairo_save(cr);
      cairo_translate(cr, cx, cy);
      cairo_rotate(cr, -kPi / 4);
      cairo_new_sub_path(cr);
      cairo_move_to(cr, 0, -h);
      cairo_curve_to(cr, h * 0.9, -h * 0.5, h * 0.9, h * 0.5, 0, h);
      cairo_curve_to(cr, -h * 0.9, h * 0.5, -h * 0.9, -h * 0.5, 0, -h);
      cairo_close_path(cr);
      // Points are transformed as they are added and the path is not part of the saved state, so
      // the tilted leaf survives the restore.
      cairo_restore(cr);
      break;
    }
    // A triangle reaches further up from its centre than down; moved by 0.15 h it spans from 0.9 h
    // above cy to 0.675 h below.
    case 4: polygon(cr, cx, cy + h * 0.15, h * 1.05, 3, -kPi / 2); break;
    case 5: polygon(cr, cx, cy, h * 1.0, 4, -kPi / 2); break;
    case 6:
      cairo_new_sub_path(cr);
      cairo_arc(cr, cx, cy, h * 0.85, 0, 2 * kPi);
      cairo_new_sub_path(cr);
      // Runs against the outer circle, so the middle stays open under cairo's default winding
      // rule.
      cairo_arc_negative(cr, cx, cy, h * 0.42, 2 * kPi, 0);
      break;
    case 7:  // crescent moon
      cairo_new_sub_path(cr);
      cairo_arc(cr, cx, cy, h * 0.9, kPi * 0.35, kPi * 1.65);
      // Goes back along a smaller circle shifted right, which cuts the crescent open on that side.
      cairo_arc_negative(cr, cx + h * 0.45, cy - h * 0.1, h * 0.72, kPi * 1.45, kPi * 0.55);
      cairo_close_path(cr);
      break;
    case 8: rounded_rect(cr, cx - h * 0.75, cy - h * 0.75, h * 1.5, h * 1.5, h * 0.25); break;
    case 9:  // flower: five petals around a hole
      for (int i = 0; i < 5; ++i) {
        double a = -kPi / 2 + 2 * kPi * i / 5;
        cairo_new_sub_path(cr);
        cairo_arc(cr, cx + std::cos(a) * h * 0.52, cy + std::sin(a) * h * 0.52, h * 0.42, 0,
                  2 * kPi);
      }
      cairo_new_sub_path(cr);
      cairo_arc(cr, cx, cy, h * 0.5, 0, 2 * kPi);
      break;
    case 10: polygon(cr, cx, cy, h * 0.95, 6, 0); break;
    // Takes 11 and also any k outside the table.
    default: {  // lightning bolt
      cairo_new_sub_path(cr);
      cairo_move_to(cr, cx + h * 0.25, cy - h);
      cairo_line_to(cr, cx - h * 0.6, cy + h * 0.15);
      cairo_line_to(cr, cx - h * 0.02, cy + h * 0.15);
      cairo_line_to(cr, cx - h * 0.25, cy + h);
      cairo_line_to(cr, cx + h * 0.6, cy - h * 0.2);
      cairo_line_to(cr, cx + h * 0.05, cy - h * 0.2);
      cairo_close_path(cr);
      break;
    }
  }
}

const std::vector<ThemeInfo>& themes() {
  static const std::vector<ThemeInfo> t = {
      {1, 0.074, 0.31, 0.615, "Classic Blue"},   {2, 0.2, 0.576, 0.67, "Lagoon"},
      {3, 0.133, 0.129, 0.411, "Starry Night"},  {4, 0.227, 0.137, 0.345, "Candy Dusk"},
      {5, 0.08, 0.055, 0.15, "Deep Space"},      {100, 0.047, 0.207, 0.345, "Snowfall"},
      {101, 0.047, 0.11, 0.23, "Night City"},    {102, 0.2, 0.133, 0.733, "Crystal Cave"},
      {103, 0.333, 0.133, 0.662, "Blossom"},     {104, 0.313, 0.165, 0.227, "Autumn"},
  };
  return t;
}

// Serials have gaps (1 to 5, then 100 to 104), so they are searched for, not used as an index. An
// unknown serial gets the colour of theme 1.
RGB theme_rgb(int serial) {
  for (const auto& t : themes())
    if (t.serial == serial) return {t.r, t.g, t.b};
  return {0.074, 0.31, 0.615};
}

}  // namespace art

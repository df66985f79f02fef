// Shared drawing helpers and the output registry of the art generator.
#pragma once

#include <cairo.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace art {

namespace fs = std::filesystem;

constexpr double kPi = 3.14159265358979323846;

struct RGB {
  double r = 0, g = 0, b = 0;
};

RGB hex(uint32_t rgb);
RGB mix(RGB a, RGB b, double t);
RGB lighten(RGB c, double t);
RGB darken(RGB c, double t);
double luminance(RGB c);  // relative luminance 0..1 (sRGB weights on gamma values; good enough here)
void set(cairo_t* cr, RGB c, double a = 1.0);
void stop(cairo_pattern_t* p, double off, RGB c, double a = 1.0);

// A cairo ARGB32 image with its context.
class Surface {
 public:
  Surface(int w, int h);
  ~Surface();
  Surface(const Surface&) = delete;
  Surface& operator=(const Surface&) = delete;
  cairo_t* cr() const { return cr_; }
  cairo_surface_t* surface() const { return s_; }
  int w() const { return w_; }
  int h() const { return h_; }

 private:
  cairo_surface_t* s_;
  cairo_t* cr_;
  int w_, h_;
};

// Path helpers (cairo coordinates: y down).
void rounded_rect(cairo_t* cr, double x, double y, double w, double h, double r);
void polygon(cairo_t* cr, double cx, double cy, double r, int n, double rot);
void star_path(cairo_t* cr, double cx, double cy, double ro, double ri, int n, double rot);
void heart_path(cairo_t* cr, double cx, double cy, double s);
void drop_path(cairo_t* cr, double cx, double cy, double s);
// Soft round shadow / glow: radial fade from colour at alpha a to transparent.
void soft_disc(cairo_t* cr, double cx, double cy, double r, RGB c, double a);
void soft_ellipse(cairo_t* cr, double cx, double cy, double rx, double ry, RGB c, double a);

// Deterministic pseudo-random numbers (same sequence on every run and machine).
class Rng {
 public:
  explicit Rng(uint32_t seed) : s_(seed * 2654435761u + 1u) {}
  uint32_t next();
  double uniform(double lo = 0.0, double hi = 1.0);

 private:
  uint32_t s_;
};

// Stroke-drawn glyphs, so no font rendering (and no font lookup) is involved.
// Supported: digits, 'x', '?', '+', '!'. `h` is the glyph height; returns the advance.
double glyph_width(char c, double h);
void glyph_path(cairo_t* cr, char c, double x, double y_top, double h);
// Draws text centred at (cx, cy) with a fill colour, an outline colour and weight.
void draw_label(cairo_t* cr, const std::string& text, double cx, double cy, double h, RGB fill,
                RGB outline, double weight, double outline_weight);

struct Entry {
  std::string group, name;  // a layout has group "layouts"
  int w = 0, h = 0;
  std::string what;
  std::optional<std::array<int, 4>> slice;
};

// Writes sprites and templates under the output root and remembers what it wrote.
class Output {
 public:
  explicit Output(fs::path root) : root_(std::move(root)) {}
  void sprite(const std::string& group, const std::string& name, const Surface& s,
              const std::string& what, std::optional<std::array<int, 4>> slice = {});
  void layout(const std::string& name, const nlohmann::ordered_json& j, const std::string& what);
  const std::vector<Entry>& entries() const { return entries_; }
  bool ok() const { return ok_; }
  const fs::path& root() const { return root_; }

 private:
  fs::path root_;
  std::vector<Entry> entries_;
  bool ok_ = true;
};

// The 12 ball colours (index = ball colour value 0..11) and their names and symbols.
struct BallColour {
  const char* name;
  uint32_t rgb;
  const char* symbol;
};
const std::array<BallColour, 12>& ball_palette();
// Draws the symbol of colour index k centred at (cx, cy), about `s` across.
void symbol_path(cairo_t* cr, int k, double cx, double cy, double s);

// Theme colour table of the level screen, keyed by theme serial.
struct ThemeInfo {
  int serial;
  double r, g, b;
  const char* title;
};
const std::vector<ThemeInfo>& themes();
RGB theme_rgb(int serial);

// Counts of the collectible sets the generator makes.
constexpr int kBallSets = 6;
constexpr int kTubeSets = 6;
constexpr int kBackgrounds = 8;

// Drawing entry points (one per file).
void draw_ball(cairo_t* cr, int set, int k, double cx, double cy, double r);
void gen_balls(Output& out);
void draw_tube(cairo_t* cr, int set, int capacity, double x, double y_bottom);
int tube_height(int capacity);
void gen_tubes(Output& out);
void draw_background(cairo_t* cr, int serial, double w, double h);
void draw_theme_overlay(cairo_t* cr, int serial, double w, double h);
void gen_scenes(Output& out);
void gen_ui(Output& out);
void gen_effects(Output& out);
// A round raised button face of diameter d centred at (cx, cy) (ui.cpp).
void round_face(cairo_t* cr, double cx, double cy, double d, RGB top, RGB bottom, RGB lip);
// A line-art glyph ("close", "back", "settings", "cart", "ban", "ad", "play", ...) of size s
// centred at (cx, cy) in colour c, with a soft shadow of that alpha beneath (ui.cpp).
void draw_glyph(cairo_t* cr, const std::string& g, double cx, double cy, double s, RGB c,
                double shadow = 0.35);
void gen_home(Output& out);
void gen_faces(Output& out);
void gen_spin(Output& out);
void gen_daily(Output& out);
// Composes a preview sheet from already generated sprites under `assets` into `file`.
int make_sheet(const fs::path& assets, const fs::path& file,
               const std::vector<std::string>& groups);

}  // namespace art

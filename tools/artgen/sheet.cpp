// Preview sheets of the generated art, for looking at it during development:
//   no groups: every ball set on the default background, and every tube set holding balls;
//   with groups: every sprite of those groups laid out in rows over a checkerboard.
#include <algorithm>
#include <iostream>
#include <map>
#include <tuple>
#include <vector>

#include "art.h"
#include "common/tube_geometry.h"

namespace art {

namespace tg = prismora::tube_geometry;

namespace {

// cairo reports a failed read through the status of the surface it returns, so that is tested
// rather than a null pointer. On success the caller owns the surface and must destroy it. On
// failure the path goes to stderr and nullptr comes back; blit ignores nullptr, so an unreadable
// picture leaves a gap and the sheet is still made.
cairo_surface_t* load(const fs::path& p) {
  cairo_surface_t* s = cairo_image_surface_create_from_png(p.c_str());
  if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
    std::cerr << "sheet: cannot read " << p << "\n";
    cairo_surface_destroy(s);
    return nullptr;
  }
  return s;
}

// (x, y) is the top-left corner in the caller's current units. Translating before scaling keeps
// scale from multiplying the position as well. The surface stays the caller's to destroy.
void blit(cairo_t* cr, cairo_surface_t* s, double x, double y, double scale = 1.0) {
  if (!s) return;
  cairo_save(cr);
  cairo_translate(cr, x, y);
  cairo_scale(cr, scale, scale);
  cairo_set_source_surface(cr, s, 0, 0);
  cairo_paint(cr);
  cairo_restore(cr);
}

void checker(cairo_t* cr, double w, double h) {
  for (int y = 0; y < h; y += 16)
    for (int x = 0; x < w; x += 16) {
      // The parity of column plus row picks the shade: the square at (16, 0) gives 1 and 0.55, the
      // one at (16, 16) gives 2 and 0.62.
      double v = ((x / 16 + y / 16) % 2) ? 0.55 : 0.62;
      cairo_set_source_rgb(cr, v, v, v);
      cairo_rectangle(cr, x, y, 16, 16);
      cairo_fill(cr);
    }
}

// Returns 0, or 1 when the PNG cannot be written; pictures that fail to load do not change the
// result.
int board_sheet(const fs::path& assets, const fs::path& file) {
  const int W = 2000, H = 2400;
  Surface sheet(W, H);
  cairo_t* cr = sheet.cr();
  RGB bg = theme_rgb(1);
  set(cr, bg);
  cairo_paint(cr);
  fs::path sp = assets / "sprites";
  if (cairo_surface_t* b = load(sp / "BG" / "GameBG_1.png")) {
    cairo_save(cr);
    // Width and height get separate factors, about 1.85 and 1.25, so a 1080 x 1920 picture fills
    // the sheet but is stretched sideways.
    cairo_scale(cr, W / 1080.0, H / 1920.0);
    cairo_set_source_surface(cr, b, 0, 0);
    cairo_paint(cr);
    cairo_restore(cr);
    cairo_surface_destroy(b);
  }
  // ball sets, one row each, plus the overlays; the right part of each row on white
  cairo_set_source_rgb(cr, 0.96, 0.96, 0.96);
  cairo_rectangle(cr, 1700, 0, 300, 122 * kBallSets);
  cairo_fill(cr);
  for (int set = 1; set <= kBallSets; ++set) {
    for (int k = 0; k < 12; ++k) {
      cairo_surface_t* b =
          load(sp / ("gameballs_" + std::to_string(set)) / ("ball" + std::to_string(k + 1) + ".png"));
      blit(cr, b, 10 + k * 118, 5 + (set - 1) * 122);
      // The first two balls of a set are drawn again on the light strip, which starts at x = 1700.
      if (k < 2) blit(cr, b, 1710 + k * 140, 5 + (set - 1) * 122);
      if (b) cairo_surface_destroy(b);
    }
  }
  cairo_surface_t* unk = load(sp / "Game" / "unknown.png");
  cairo_surface_t* badge = load(sp / "Game" / "stepbadge.png");
  blit(cr, unk, 1430, 5);
  blit(cr, badge, 1550, 5);
  if (unk) cairo_surface_destroy(unk);
  if (badge) cairo_surface_destroy(badge);
  // tube sets: capacities 1..8 of set 1, then capacity 4 and 6 of every set, with balls
  double y0 = 122 * kBallSets + 40;
  // ybottom is the line the tube stands on. Balls go down first and the tube over them, so the
  // glass covers the balls. seed varies both the colours and the number of balls.
  auto tube_with_balls = [&](int tset, int cap, int ballset, double x, double ybottom, int seed) {
    cairo_surface_t* t = load(sp / ("GameTube_" + std::to_string(tset)) /
                              ("tube" + std::to_string(cap) + ".png"));
    // An odd seed leaves the top slot empty: cap 4 with seed 1 draws three balls, with seed 2
    // four.
    for (int i = 0; i < cap - (seed % 2); ++i) {
      // Steps of 7 share no factor with 12, so neighbouring balls differ: seed 2 gives balls 11,
      // 6, 1, 8.
      cairo_surface_t* b = load(sp / ("gameballs_" + std::to_string(ballset)) /
                                ("ball" + std::to_string((seed * 5 + i * 7) % 12 + 1) + ".png"));
      // Slots are measured upwards from the tube's bottom while y grows downwards, hence the
      // subtractions; the last 56 goes from the slot position to the picture's top edge.
      blit(cr, b, x + 14, ybottom - tg::kSlotBase - tg::kSlotPitch * i - 56);
      if (b) cairo_surface_destroy(b);
    }
    int th = tube_height(cap);
    blit(cr, t, x, ybottom - th);
    if (t) cairo_surface_destroy(t);
  };
  // All tubes of this row share one bottom line, placed so that the capacity 8 tube starts 20
  // below y0.
  double yb = y0 + tube_height(8) + 20;
  for (int cap = 1; cap <= 8; ++cap) tube_with_balls(1, cap, 1, 10 + (cap - 1) * 150, yb, cap);
  for (int s = 2; s <= kTubeSets; ++s)
    tube_with_balls(s, 6, s, 1210 + (s - 2) * 155, yb, s + 3);
  double yb2 = H - 20;
  for (int s = 1; s <= kTubeSets; ++s) {
    tube_with_balls(s, 4, s, 10 + (s - 1) * 320, yb2, s);
    // The second tube of each pair takes the next ball set; the remainder wraps the last set round
    // to 1.
    tube_with_balls(s, 4, (s % kBallSets) + 1, 160 + (s - 1) * 320, yb2, s + 6);
  }
  cairo_surface_flush(sheet.surface());
  return cairo_surface_write_to_png(sheet.surface(), file.c_str()) == CAIRO_STATUS_SUCCESS ? 0 : 1;
}

// Works in two passes because the sheet's height must be known before its Surface is created: load
// and scale everything, then place and draw. items owns the loaded surfaces until the drawing loop
// destroys them.
int group_sheet(const fs::path& assets, const fs::path& file, const std::vector<std::string>& groups) {
  struct Item {
    cairo_surface_t* s;
    double scale;
  };
  std::vector<Item> items;
  for (const auto& wanted : groups) {
    // "GROUP@Z" shows the group's sprites at zoom Z
    std::string g = wanted.substr(0, wanted.find('@'));
    double zoom = wanted.find('@') == std::string::npos ? 1.0 : std::stod(wanted.substr(wanted.find('@') + 1));
    std::vector<fs::path> files;
    std::error_code ec;
    // With the error code passed in, a folder that cannot be opened gives an empty range instead
    // of an exception, so that group adds nothing.
    for (const auto& e : fs::directory_iterator(assets / "sprites" / g, ec))
      if (e.path().extension() == ".png") files.push_back(e.path());
    // Directory order is unspecified. Sorting makes the layout repeatable, but it compares text,
    // so ball10 comes before ball2.
    std::sort(files.begin(), files.end());
    for (const auto& f : files) {
      cairo_surface_t* s = load(f);
      if (!s) continue;
      double h = cairo_image_surface_get_height(s), w = cairo_image_surface_get_width(s);
      // At zoom 1 a sprite is shrunk to fit 600 x 360 and is not enlarged: 720 x 720 gets 0.5.
      // Another zoom is used as given, without that limit.
      double scale = zoom != 1.0 ? zoom : std::min({1.0, 360.0 / h, 600.0 / w});
      items.push_back({s, scale});
    }
  }
  const int W = 2000;
  // flow layout
  double x = 10, y = 10, row_h = 0;
  std::vector<std::pair<double, double>> pos;
  for (auto& it : items) {
    double w = cairo_image_surface_get_width(it.s) * it.scale;
    double h = cairo_image_surface_get_height(it.s) * it.scale;
    // A sprite that would pass x = 1990 opens a new row, placed below the tallest sprite of the
    // row just closed.
    if (x + w > W - 10) {
      x = 10;
      y += row_h + 14;
      row_h = 0;
    }
    pos.push_back({x, y});
    x += w + 14;
    row_h = std::max(row_h, h);
  }
  int H = static_cast<int>(y + row_h + 10);
  Surface sheet(W, std::max(H, 20));
  checker(sheet.cr(), W, H);
  for (size_t i = 0; i < items.size(); ++i) {
    blit(sheet.cr(), items[i].s, pos[i].first, pos[i].second, items[i].scale);
    cairo_surface_destroy(items[i].s);
  }
  cairo_surface_flush(sheet.surface());
  return cairo_surface_write_to_png(sheet.surface(), file.c_str()) == CAIRO_STATUS_SUCCESS ? 0 : 1;
}

// Level-screen mock-ups at 540 x 960 (half the reference size): theme colour, background, theme
// overlay, 2 rows of tubes with balls, hidden balls and a step badge. "mock:FIRST" shows sets
// FIRST..FIRST+2.
int mock_sheet(const fs::path& assets, const fs::path& file, int first) {
  const int W = 540, H = 960;
  // Three panels with a gap of 10 between neighbours.
  Surface sheet(W * 3 + 20, H);
  cairo_t* cr = sheet.cr();
  fs::path sp = assets / "sprites";
  const int themes_used[6] = {1, 3, 100, 102, 2, 104};
  for (int m = 0; m < 3; ++m) {
    int sn = first + m;
    // Set numbers count from 1. first must be at least 1, because the remainder of a negative
    // number is negative and would index before the array.
    int th = themes_used[(sn - 1) % 6];
    cairo_save(cr);
    cairo_translate(cr, m * (W + 10), 0);
    cairo_rectangle(cr, 0, 0, W, H);
    // The clip is set before the scale, in sheet pixels, and stops one panel's pictures from
    // spilling into the next. After the scale, coordinates are in the 1080 x 1920 reference size.
    cairo_clip(cr);
    cairo_scale(cr, 0.5, 0.5);
    set(cr, theme_rgb(th));
    cairo_paint(cr);
    for (auto name : {sp / "BG" / ("GameBG_" + std::to_string((sn - 1) % kBackgrounds + 1) + ".png"),
                      sp / "Theme" / ("GameTheme_" + std::to_string(th) + ".png")}) {
      cairo_surface_t* b = load(name);
      blit(cr, b, 0, 0);
      if (b) cairo_surface_destroy(b);
    }
    int ts = (sn - 1) % kTubeSets + 1, bs = (sn - 1) % kBallSets + 1;
    for (int row = 0; row < 2; ++row)
      for (int t = 0; t < 5; ++t) {
        double x = 60 + t * 200, yb = row ? 1650 : 1000;
        cairo_surface_t* tube = load(sp / ("GameTube_" + std::to_string(ts)) / "tube4.png");
        // The row term drops out of the remainder, so both rows hold 0, 1, 2, 3 and 4 balls from
        // left to right.
        int n = (row * 5 + t) % 5;
        for (int i = 0; i < n; ++i) {
          int k = (row * 23 + t * 7 + i * 5) % 12;
          cairo_surface_t* b = load(sp / ("gameballs_" + std::to_string(bs)) / ("ball" + std::to_string(k + 1) + ".png"));
          blit(cr, b, x + 14, yb - tg::kSlotBase - tg::kSlotPitch * i - 56);
          if (b) cairo_surface_destroy(b);
          if (i < n - 1 && row == 1 && t < 2) {
            cairo_surface_t* u = load(sp / "Game" / "unknown.png");
            blit(cr, u, x + 14, yb - tg::kSlotBase - tg::kSlotPitch * i - 56);
            if (u) cairo_surface_destroy(u);
          }
          // Picks the bottom ball of the last tube in the upper row; the label goes on after the
          // badge so the number stays visible.
          if (row == 0 && t == 4 && i == 0) {
            cairo_surface_t* u = load(sp / "Game" / "stepbadge.png");
            blit(cr, u, x + 14, yb - 91 - 56);
            if (u) cairo_surface_destroy(u);
            draw_label(cr, "12", x + 70, yb - 91, 44, {1, 1, 1}, {0, 0, 0}, 0.18, 0);
          }
        }
        blit(cr, tube, x, yb - 530);
        if (tube) cairo_surface_destroy(tube);
      }
    // The first entry names std::tuple because the element type is deduced from it; the plain
    // braces after it have no type of their own.
    for (auto [name, x, y] : {std::tuple{"back", 40.0, 60.0}, {"replay", 930.0, 60.0},
                              {"undo", 300.0, 1740.0}, {"addtube", 630.0, 1740.0}}) {
      cairo_surface_t* b = load(sp / "UI" / (std::string(name) + ".png"));
      blit(cr, b, x, y);
      if (b) cairo_surface_destroy(b);
    }
    cairo_surface_t* tip = load(sp / "UI" / "StartTipBg_0.png");
    blit(cr, tip, 220, 180);
    if (tip) cairo_surface_destroy(tip);
    cairo_restore(cr);
  }
  cairo_surface_flush(sheet.surface());
  return cairo_surface_write_to_png(sheet.surface(), file.c_str()) == CAIRO_STATUS_SUCCESS ? 0 : 1;
}

}  // namespace

int make_sheet(const fs::path& assets, const fs::path& file, const std::vector<std::string>& groups) {
  // rfind with position 0 tests only the start of the string. The mock-up needs this to be the
  // sole argument: "mock:4" shows sets 4 to 6, while beside other groups it is taken as a folder
  // name.
  if (groups.size() == 1 && groups[0].rfind("mock:", 0) == 0)
    return mock_sheet(assets, file, std::stoi(groups[0].substr(5)));
  return groups.empty() ? board_sheet(assets, file) : group_sheet(assets, file, groups);
}

}  // namespace art

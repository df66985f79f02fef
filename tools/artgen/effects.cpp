// Effect pictures of the level screen: the lid of a finished tube, the soft glow behind a tube
// (finished or hinted), the hint's arrow head and the win panel's card.
#include <array>

#include "art.h"

namespace art {

using Slice = std::array<int, 4>;

void gen_effects(Output& out) {
  {
    // Lid: drawn in light greys so the game can tint it with the finished colour and keep the
    // shading; a white highlight band and a darker lip underneath.
    Surface s(160, 56);
    cairo_t* cr = s.cr();
    soft_ellipse(cr, 80, 46, 74, 8, {0, 0, 0}, 0.35);
    rounded_rect(cr, 6, 20, 148, 26, 12);  // lip over the rim
    cairo_pattern_t* lip = cairo_pattern_create_linear(0, 20, 0, 46);
    stop(lip, 0, {0.92, 0.92, 0.92});
    stop(lip, 1, {0.62, 0.62, 0.62});
    cairo_set_source(cr, lip);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(lip);
    set(cr, {0.35, 0.35, 0.35}, 0.8);
    cairo_set_line_width(cr, 2.5);
    cairo_stroke(cr);
    rounded_rect(cr, 26, 4, 108, 24, 10);  // knob
    cairo_pattern_t* knob = cairo_pattern_create_linear(0, 4, 0, 28);
    stop(knob, 0, {1, 1, 1});
    stop(knob, 1, {0.74, 0.74, 0.74});
    cairo_set_source(cr, knob);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(knob);
    set(cr, {0.35, 0.35, 0.35}, 0.8);
    cairo_set_line_width(cr, 2.5);
    cairo_stroke(cr);
    rounded_rect(cr, 18, 24, 124, 6, 3);
    set(cr, {1, 1, 1}, 0.75);
    cairo_fill(cr);
    rounded_rect(cr, 38, 8, 60, 5, 2.5);
    set(cr, {1, 1, 1}, 0.9);
    cairo_fill(cr);
    out.sprite("Game", "tube_cap", s, "Lid of a finished tube (light greys; tint it with the tube's colour)");
  }
  {
    // Glow: a halo hugging the glass (the inner rounded rect, 40 px in from the edge) and fading
    // out over those 40 px; faint inside, so the tube's contents stay clear. Nine-slice, stretched
    // around a tube of any height.
    Surface s(200, 200);
    cairo_t* cr = s.cr();
    rounded_rect(cr, 40, 40, 120, 120, 58);
    set(cr, {1, 1, 1}, 0.16);
    cairo_fill(cr);
    for (int k = 1; k <= 20; ++k) {
      rounded_rect(cr, 40, 40, 120, 120, 58);
      set(cr, {1, 1, 1}, 0.075);
      cairo_set_line_width(cr, 4.0 * k);
      cairo_stroke(cr);
    }
    out.sprite("Game", "tube_glow", s, "Soft glow around a tube (white, tint it; nine-slice)", Slice{90, 90, 90, 90});
  }
  {
    // Arrow head pointing right (+x); the game turns it along the hint's arc.
    Surface s(96, 96);
    cairo_t* cr = s.cr();
    soft_disc(cr, 48, 48, 46, {1, 1, 1}, 0.35);
    cairo_new_path(cr);
    cairo_move_to(cr, 84, 48);
    cairo_line_to(cr, 22, 14);
    cairo_line_to(cr, 36, 48);
    cairo_line_to(cr, 22, 82);
    cairo_close_path(cr);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    set(cr, {0.1, 0.1, 0.1}, 0.55);
    cairo_set_line_width(cr, 8);
    cairo_stroke_preserve(cr);
    set(cr, {1, 1, 1});
    cairo_fill(cr);
    out.sprite("Game", "hint_arrow", s, "Arrow head of the hint's arc, pointing right (white, tint it)");
  }
  {
    // Win card: deep navy, lighter at the top, with a thin light border and a soft shadow.
    Surface s(300, 300);
    cairo_t* cr = s.cr();
    for (int i = 0; i < 10; ++i) {
      rounded_rect(cr, 10 - i, 14 - i, 280 + 2 * i, 280 + 2 * i, 56 + i);
      set(cr, {0, 0, 0}, 0.05);
      cairo_fill(cr);
    }
    rounded_rect(cr, 12, 10, 276, 276, 54);
    cairo_pattern_t* body = cairo_pattern_create_linear(0, 10, 0, 286);
    stop(body, 0, hex(0x24407A), 0.97);
    stop(body, 1, hex(0x101D3F), 0.97);
    cairo_set_source(cr, body);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(body);
    set(cr, hex(0x9CC2FF), 0.55);
    cairo_set_line_width(cr, 4);
    cairo_stroke(cr);
    rounded_rect(cr, 20, 18, 260, 260, 47);
    set(cr, {1, 1, 1}, 0.08);
    cairo_set_line_width(cr, 2);
    cairo_stroke(cr);
    out.sprite("UI", "card_win", s, "Card behind the win panel's content (dark navy, light border)",
               Slice{80, 80, 80, 80});
  }
}

}  // namespace art

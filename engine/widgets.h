// Basic widgets: Image, Text, Button. More widgets live in engine/widgets_extra.h.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/draw.h"
#include "engine/node.h"
#include "engine/resources.h"

namespace eng {

// A sprite (or a plain coloured rectangle when it has none), tinted by `color`.
class Image : public Node {
 public:
  using Node::Node;
  const char* type_name() const override { return "image"; }
  void SetSprite(SpriteRef s, bool native_size = false);
  const SpriteRef& sprite() const { return sprite_; }
  // Size = the sprite's pixel size (no-op without a sprite).
  void SetNativeSize();
  const Sprite* DumpSprite() const override { return sprite_.get(); }
  // Horizontal fill from the left, 0..1 (progress bars); 1 draws the whole image.
  float fill_amount = 1;
  // Without a sprite, draws a rectangle of `color` (false: draws nothing).
  bool draw_plain_rect = true;
  void Draw(DrawList& list, const DrawContext& ctx) const override;
  void LoadProperties(const nlohmann::json& j, ResourceLoader& res, std::string* error) override;

 private:
  SpriteRef sprite_;
};

// A line or block of text in the bundled font.
class Text : public Node {
 public:
  using Node::Node;
  const char* type_name() const override { return "text"; }
  void SetText(std::string t) { text_ = std::move(t); }
  const std::string& text() const { return text_; }
  int font_size = 40;
  bool bold = false;
  TextAlign align = TextAlign::Center;
  bool wrap = false;  // wrap at the rect width
  // Shrink a single line that is wider than the rect until it fits (template "fit": true).
  bool fit = false;
  // The size the text is drawn at: font_size, or smaller when `fit` needs it.
  int EffectiveFontSize() const;
  // Size the text takes as drawn: one line at EffectiveFontSize (or wrapped at the rect width
  // when wrap is on).
  Vec2 PreferredSize() const;
  void Draw(DrawList& list, const DrawContext& ctx) const override;
  const std::string* DumpText() const override { return &text_; }
  void LoadProperties(const nlohmann::json& j, ResourceLoader& res, std::string* error) override;

 private:
  std::string text_;
  // Last fit measurement, so a fitted text is measured once per change, not per frame.
  mutable std::string fit_text_;
  mutable int fit_for_size_ = 0, fit_size_ = 0;
  mutable float fit_for_width_ = -1;
};

// A tappable image. Listeners run in registration order on a click (press and release inside).
class Button : public Image {
 public:
  explicit Button(std::string name = "");
  const char* type_name() const override { return "button"; }
  using Listener = std::function<void()>;
  int AddListener(Listener fn);
  void RemoveListener(int id);
  void RemoveAllListeners();
  bool interactable = true;
  // The button the focus ring starts on when its panel comes on top (template "focusFirst").
  bool focus_first = false;
  void LoadProperties(const nlohmann::json& j, ResourceLoader& res, std::string* error) override;
  // Simulates a click (what a tap on the button does).
  void Click();
  void OnPointerDown(const PointerEvent&) override;
  void OnPointerUp(const PointerEvent&) override;
  void OnClick(const PointerEvent&) override;
  void Draw(DrawList& list, const DrawContext& ctx) const override;
  // Called for every button click anywhere before its listeners (the game plays its tap sound).
  static void SetGlobalClickHook(std::function<void(Button&)> hook);

 protected:
  virtual void OnClicked() {}

 private:
  std::vector<std::pair<int, Listener>> listeners_;
  int next_id_ = 1;
  bool pressed_ = false;
};

// Font access shared by Text and the backends.
namespace fonts {
// Path of the regular or bold font file.
std::string FontPath(bool bold);
// Width and height of a single line at a size, in reference units (0 when fonts are unavailable).
Vec2 MeasureLine(const std::string& text, int size, bool bold);
// Splits text into lines no wider than max_width (explicit '\n' always breaks).
std::vector<std::string> WrapLines(const std::string& text, int size, bool bold, float max_width);
int LineHeight(int size, bool bold);
}  // namespace fonts

}  // namespace eng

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
//
// Press feedback: while held the button (and its subtree) is drawn shrunk to kPressScale about
// its centre; released, it springs back with a slight overshoot. A tap too quick to show the
// press (one frame) dips and springs back after the click. Only the drawing changes
// (Node::feedback_scale); layout and hit tests keep the full size, and the button rests at 1.
// Template members: "press": false turns the feedback off, "clickSound": false asks the click
// hook for silence (read by the hook through click_sound).
class Button : public Image {
 public:
  static constexpr float kPressScale = 0.92f;
  static constexpr float kPressTime = 0.06f;    // time to shrink (and the quick tap's dip)
  static constexpr float kReleaseTime = 0.22f;  // spring back to 1

  explicit Button(std::string name = "");
  const char* type_name() const override { return "button"; }
  using Listener = std::function<void()>;
  int AddListener(Listener fn);
  void RemoveListener(int id);
  void RemoveAllListeners();
  bool interactable = true;
  bool press_feedback = true;
  // The click hook plays the tap sound only for buttons that want one (a tube's tap area has
  // sounds of its own).
  bool click_sound = true;
  // The button the focus ring starts on when its panel comes on top (template "focusFirst").
  bool focus_first = false;
  // Simulates a click (what a tap on the button does).
  void Click();
  void OnPointerDown(const PointerEvent&) override;
  void OnPointerUp(const PointerEvent&) override;
  void OnClick(const PointerEvent&) override;
  void Update(float dt) override;
  void Draw(DrawList& list, const DrawContext& ctx) const override;
  void LoadProperties(const nlohmann::json& j, ResourceLoader& res, std::string* error) override;
  // Called for every button click anywhere before its listeners (the game plays its tap sound).
  static void SetGlobalClickHook(std::function<void(Button&)> hook);
  // The press feedback is playing (held, or springing back).
  bool feedback_playing() const { return pressed_ || release_t_ >= 0; }

 protected:
  virtual void OnClicked() {}
  void OnActiveChanged(bool now_active) override;

 private:
  void EndFeedback();
  std::vector<std::pair<int, Listener>> listeners_;
  int next_id_ = 1;
  bool pressed_ = false;
  float release_t_ = -1;    // seconds into the spring back; < 0: none
  float release_from_ = 1;  // the scale the spring starts from
  bool dip_ = false;        // the spring first dips (a press that never showed)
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

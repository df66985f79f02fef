// Slider: a value in [min, max] shown through a "Fill" child and an optional "Handle".
//
// Template members (besides the common rect members of engine/template.h):
//   "slider"      "min", "max", "value": numbers, "wholeNumbers": bool, "interactable": bool,
//                 "fillMode": "amount" | "width"
// A member of the wrong type is reported as "member: what is wrong" and leaves the default.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/draw.h"
#include "engine/node.h"
#include "engine/resources.h"
#include "engine/widgets.h"
#include "engine/listeners.h"

namespace eng {

// A horizontal bar for a value in [min_value, max_value], growing left to right. A descendant
// "Fill" shows the normalised value: an Image's fill_amount (FillMode::Amount) or its width
// (FillMode::Width, anchored to the slider's left edge). A descendant "Handle" is moved to the
// value's x. Without a "Fill" the slider draws a plain track and fill itself. When interactable
// a press or a drag sets the value from the pointer's x.
class Slider : public Node {
 public:
  explicit Slider(std::string name = "");
  const char* type_name() const override { return "slider"; }

  enum class FillMode { Amount, Width };

  float min_value() const { return min_; }
  float max_value() const { return max_; }
  float value() const { return value_; }
  bool whole_numbers() const { return whole_; }
  // Range and rounding re-clamp the value (listeners run when it changes).
  void SetRange(float min_value, float max_value);
  void SetMinValue(float v) { SetRange(v, max_); }
  void SetMaxValue(float v) { SetRange(min_, v); }
  void SetWholeNumbers(bool on);
  // Clamped to the range (and rounded with whole numbers); listeners run when it changes.
  void SetValue(float v);
  void SetValueWithoutNotify(float v);
  // 0 at min_value, 1 at max_value (0 when the range is empty).
  float normalized_value() const;
  void SetNormalizedValue(float t);
  Listeners<float> on_value_changed;

  bool interactable = true;
  FillMode fill_mode = FillMode::Amount;
  Color track_color{0, 0, 0, 0.3f};  // used only when there is no "Fill" child

  bool WantsDrag() const override { return interactable; }
  // A bar that is not interactable lets taps through.
  bool HitTest(Vec2 world) const override { return interactable && Node::HitTest(world); }
  void OnPointerDown(const PointerEvent& e) override;
  void OnBeginDrag(const PointerEvent& e) override { OnDrag(e); }
  void OnDrag(const PointerEvent& e) override;
  void Update(float dt) override { ApplyVisuals(); }
  void Draw(DrawList& list, const DrawContext& ctx) const override;
  void LoadProperties(const nlohmann::json& j, ResourceLoader& res, std::string* error) override;

 protected:
  void OnChildrenChanged() override { ApplyVisuals(); }

 private:
  void Set(float v, bool notify);
  float Clean(float v) const;
  void ApplyVisuals();
  float min_ = 0, max_ = 1, value_ = 0;
  bool whole_ = false;
};

}  // namespace eng

/*
 * Turns a requested number, a pointer position or template JSON into one stored value and mirrors
 * it into the "Fill" and "Handle" descendants. The setters and drags end in Set, which cleans the
 * value, refreshes the visuals and only then tells listeners. LoadProperties writes the fields
 * directly instead, so loading emits nothing. Without a "Fill", Draw paints the track and the
 * filled part itself.
 */
#include "engine/slider.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/log.h"
#include "engine/template.h"
#include "engine/widget_util.h"

namespace eng {

using namespace widget_util;

// ---------------------------------------------------------------- Slider

Slider::Slider(std::string name) : Node(std::move(name)) { raycast_target = true; }

float Slider::Clean(float v) const {
  // NaN compares false with everything and would pass through std::clamp, so it falls back to
  // min_, as infinities do.
  if (!std::isfinite(v)) v = min_;
  v = std::clamp(v, min_, max_);
  if (whole_) v = std::round(v);
  // Rounding can leave the range: with 0 to 2.5, the value 2.5 rounds to 3 and is brought back to
  // 2.5, so the range wins over wholeness.
  return std::clamp(v, min_, max_);
}

void Slider::Set(float v, bool notify) {
  v = Clean(v);
  if (v == value_) {
    // An unchanged value can still need a new position: 5 sits at 0.5 in 0..10 but at 0.25 once
    // SetRange makes it 0..20.
    ApplyVisuals();
    return;
  }
  value_ = v;
  ApplyVisuals();
  if (notify) on_value_changed.Emit(value_);
}

void Slider::SetRange(float min_value, float max_value) {
  if (!std::isfinite(min_value)) min_value = 0;
  if (!std::isfinite(max_value)) max_value = min_value;
  min_ = min_value;
  max_ = std::max(min_value, max_value);  // an empty range pins the value at min
  Set(value_, true);
}

void Slider::SetWholeNumbers(bool on) {
  whole_ = on;
  Set(value_, true);
}

void Slider::SetValue(float v) { Set(v, true); }
void Slider::SetValueWithoutNotify(float v) { Set(v, false); }

float Slider::normalized_value() const {
  return max_ > min_ ? (value_ - min_) / (max_ - min_) : 0.f;
}

void Slider::SetNormalizedValue(float t) {
  // A NaN passed on would reach Clean and throw the value back to min_.
  if (!std::isfinite(t)) return;
  Set(min_ + (max_ - min_) * std::clamp(t, 0.f, 1.f), true);
}

void Slider::OnPointerDown(const PointerEvent& e) { OnDrag(e); }

void Slider::OnDrag(const PointerEvent& e) {
  if (!interactable) return;
  Rect r = LocalRect();
  if (r.w <= 0) return;
  Vec2 local = WorldToLocal(e.world);
  // With r.x = -50 and r.w = 200, a pointer at local x 0 gives 50 / 200 = 0.25.
  SetNormalizedValue((local.x - r.x) / r.w);
}

void Slider::ApplyVisuals() {
  float t = normalized_value();
  if (Node* fill = FindDeep("Fill")) {
    auto* img = dynamic_cast<Image*>(fill);
    if (fill_mode == FillMode::Amount && img) {
      img->fill_amount = t;
    } else {
      // A "Fill" that is not an Image comes here even in Amount mode.
      fill->anchor_min.x = 0;
      fill->anchor_max.x = t;
      fill->size.x = 0;
      fill->position.x = 0;
    }
  }
  if (Node* handle = FindDeep("Handle")) {
    handle->anchor_min.x = handle->anchor_max.x = t;
    handle->position.x = 0;
  }
}

void Slider::Draw(DrawList& list, const DrawContext& ctx) const {
  if (FindDeep("Fill")) return;  // the children show it
  Rect r = LocalRect();
  if (r.Empty()) return;
  auto add = [&](Rect local, Color c) {
    c.a *= ctx.alpha;
    if (c.a <= 0.001f || local.Empty()) return;
    DrawItem it;
    it.kind = DrawItem::Kind::Rect;
    it.world = ctx.world;
    it.local = local;
    it.color = c;
    it.clipped = ctx.clipped;
    it.clip = ctx.clip;
    list.items.push_back(it);
  };
  add(r, track_color);
  Rect f = r;
  f.w *= normalized_value();
  add(f, color);
}

void Slider::LoadProperties(const nlohmann::json& j, ResourceLoader&, std::string* error) {
  float mn = min_, mx = max_, v = value_;
  ReadFloat(j, "min", &mn, error);
  ReadFloat(j, "max", &mx, error);
  ReadFloat(j, "value", &v, error);
  ReadBool(j, "wholeNumbers", &whole_, error);
  if (ReadBool(j, "interactable", &interactable, error)) raycast_target = interactable;
  std::string mode;
  if (ReadString(j, "fillMode", &mode, error)) {
    if (mode == "amount") fill_mode = FillMode::Amount;
    else if (mode == "width") fill_mode = FillMode::Width;
    else AddErr(error, "fillMode", "must be \"amount\" or \"width\"");
  }
  // The range and whole_ must be in place before Clean reads them.
  min_ = mn;
  max_ = std::max(mn, mx);
  value_ = Clean(v);
}

}  // namespace eng

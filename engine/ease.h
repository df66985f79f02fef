// Easing curves for tweens: t in 0..1 -> eased progress (0 at 0, 1 at 1; Back and Elastic
// overshoot in between). Standard formulas (easings.net); Back overshoot 1.70158.
#pragma once

#include <string_view>

namespace eng {

enum class Ease {
  Linear,
  InQuad, OutQuad, InOutQuad,
  InCubic, OutCubic, InOutCubic,
  OutQuint, InQuint, InOutQuint,
  OutCirc, InCirc, InOutCirc,
  OutBack, InBack, InOutBack,
  InSine, OutSine, InOutSine,
  OutBounce,
  OutElastic,
};

// Eased value of t; t is clamped to 0..1 first.
float Evaluate(Ease ease, float t);

// "Linear", "OutBack", ... (the enumerator's name). False and *out untouched when unknown.
bool ParseEase(std::string_view name, Ease* out);
const char* EaseName(Ease ease);

}  // namespace eng

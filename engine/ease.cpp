/*
 * Turns a tween's linear progress into eased progress and translates curves to and from their
 * names. Evaluate settles out-of-range input first, so its formulas see only values strictly
 * between 0 and 1. ParseEase and EaseName search the same table, which keeps text and enumerators
 * in step. No state is kept between calls.
 */
#include "engine/ease.h"

#include <cmath>

namespace eng {

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr float kBack = 1.70158f;

// Four parabolas with their low points at 0, 0.75, 0.9375 and 0.984375, meeting at 1. Each branch
// shifts t to its own low point: t = 0.5 falls in the second, becomes about -0.0455 and gives
// 0.0156 + 0.75 = 0.7656.
float OutBounce(float t) {
  constexpr float n1 = 7.5625f, d1 = 2.75f;
  if (t < 1 / d1) return n1 * t * t;
  if (t < 2 / d1) { t -= 1.5f / d1; return n1 * t * t + 0.75f; }
  if (t < 2.5f / d1) { t -= 2.25f / d1; return n1 * t * t + 0.9375f; }
  t -= 2.625f / d1;
  return n1 * t * t + 0.984375f;
}

struct NamedEase { const char* name; Ease ease; };
// A new curve needs a row here as well as a case in Evaluate; without the row its name fails to
// parse and EaseName reports "Linear".
constexpr NamedEase kNames[] = {
    {"Linear", Ease::Linear},       {"InQuad", Ease::InQuad},         {"OutQuad", Ease::OutQuad},
    {"InOutQuad", Ease::InOutQuad}, {"InCubic", Ease::InCubic},       {"OutCubic", Ease::OutCubic},
    {"InOutCubic", Ease::InOutCubic}, {"OutQuint", Ease::OutQuint},   {"InQuint", Ease::InQuint},
    {"InOutQuint", Ease::InOutQuint}, {"OutCirc", Ease::OutCirc},     {"InCirc", Ease::InCirc},
    {"InOutCirc", Ease::InOutCirc}, {"OutBack", Ease::OutBack},       {"InBack", Ease::InBack},
    {"InOutBack", Ease::InOutBack}, {"InSine", Ease::InSine},         {"OutSine", Ease::OutSine},
    {"InOutSine", Ease::InOutSine}, {"OutBounce", Ease::OutBounce},   {"OutElastic", Ease::OutElastic},
};

}  // namespace

float Evaluate(Ease ease, float t) {
  // Every curve starts at exactly 0 and ends at exactly 1, so tweens land on their end values.
  if (!(t > 0)) return 0;  // also catches NaN
  if (t >= 1) return 1;
  switch (ease) {
    case Ease::Linear: return t;
    case Ease::InQuad: return t * t;
    case Ease::OutQuad: return 1 - (1 - t) * (1 - t);
    // The second half mirrors the first, and both meet at 0.5: t = 0.75 gives 1 - 0.5 * 0.5 / 2 =
    // 0.875.
    case Ease::InOutQuad: return t < 0.5f ? 2 * t * t : 1 - std::pow(-2 * t + 2, 2.f) / 2;
    case Ease::InCubic: return t * t * t;
    case Ease::OutCubic: return 1 - std::pow(1 - t, 3.f);
    case Ease::InOutCubic: return t < 0.5f ? 4 * t * t * t : 1 - std::pow(-2 * t + 2, 3.f) / 2;
    case Ease::InQuint: return std::pow(t, 5.f);
    case Ease::OutQuint: return 1 - std::pow(1 - t, 5.f);
    case Ease::InOutQuint: return t < 0.5f ? 16 * std::pow(t, 5.f) : 1 - std::pow(-2 * t + 2, 5.f) / 2;
    // fmax stops rounding from making the root's argument negative, which would yield NaN.
    case Ease::InCirc: return 1 - std::sqrt(std::fmax(0.f, 1 - t * t));
    case Ease::OutCirc: return std::sqrt(std::fmax(0.f, 1 - (t - 1) * (t - 1)));
    case Ease::InOutCirc:
      return t < 0.5f ? (1 - std::sqrt(std::fmax(0.f, 1 - 4 * t * t))) / 2
                      : (std::sqrt(std::fmax(0.f, 1 - std::pow(-2 * t + 2, 2.f))) + 1) / 2;
    // Goes below zero early on: t = 0.5 gives about -0.088, so users of the result must accept
    // values outside 0..1.
    case Ease::InBack: return (kBack + 1) * t * t * t - kBack * t * t;
    case Ease::OutBack: {
      float u = t - 1;
      return 1 + (kBack + 1) * u * u * u + kBack * u * u;
    }
    case Ease::InOutBack: {
      constexpr float c2 = kBack * 1.525f;
      return t < 0.5f ? (std::pow(2 * t, 2.f) * ((c2 + 1) * 2 * t - c2)) / 2
                      : (std::pow(2 * t - 2, 2.f) * ((c2 + 1) * (t * 2 - 2) + c2) + 2) / 2;
    }
    case Ease::InSine: return 1 - std::cos(t * kPi / 2);
    case Ease::OutSine: return std::sin(t * kPi / 2);
    case Ease::InOutSine: return -(std::cos(kPi * t) - 1) / 2;
    case Ease::OutBounce: return OutBounce(t);
    case Ease::OutElastic: {
      if (t == 0 || t == 1) return t;
      constexpr float c4 = 2 * kPi / 3;
      // The power term damps the swing around 1: its amplitude is down to 1/32 at t = 0.5.
      return std::pow(2.f, -10 * t) * std::sin((t * 10 - 0.75f) * c4) + 1;
    }
  }
  return t;
}

// The match is exact and case-sensitive.
bool ParseEase(std::string_view name, Ease* out) {
  for (const auto& n : kNames) {
    if (name == n.name) {
      *out = n.ease;
      return true;
    }
  }
  return false;
}

const char* EaseName(Ease ease) {
  for (const auto& n : kNames)
    if (n.ease == ease) return n.name;
  return "Linear";
}

}  // namespace eng

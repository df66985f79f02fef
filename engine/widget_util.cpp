#include "engine/widget_util.h"

#include <algorithm>
#include <cmath>

namespace eng::widget_util {

float Get(Vec2 v, int a) { return a == 0 ? v.x : v.y; }
void Put(Vec2& v, int a, float x) { (a == 0 ? v.x : v.y) = x; }

// Where n's rect begins on axis a, measured from its parent's rect min edge (left or bottom).
float MinEdge(const Node& n, int a, bool scaled) {
  float rs = Get(n.RectSize(), a) * (scaled ? Get(n.scale, a) : 1.f);
  float pmin = 0;
  if (n.parent()) pmin = -Get(n.parent()->pivot, a) * Get(n.parent()->RectSize(), a);
  return Get(n.LocalPosition(), a) - Get(n.pivot, a) * rs - pmin;
}

// Puts n's rect (unscaled) at [start, start + len] on axis a of its parent's rect; the anchors on
// that axis become a point at the parent's min edge.
void PlaceOnAxis(Node& n, int a, float start, float len) {
  Put(n.anchor_min, a, 0);
  Put(n.anchor_max, a, 0);
  Put(n.size, a, len);
  Put(n.position, a, start + Get(n.pivot, a) * len);
}

// Sets n's length on axis a keeping its left edge (x) or its top edge (y).
void ResizeKeepStart(Node& n, int a, float len) {
  if (!n.parent()) {
    Put(n.size, a, len);
    return;
  }
  float min = MinEdge(n, a, false);
  float old = Get(n.RectSize(), a);
  if (std::abs(old - len) < 1e-4f) return;
  PlaceOnAxis(n, a, a == 0 ? min : min + old - len, len);
}

// Critically damped spring towards target (the classic "smooth damp" of game programming).
float SmoothDamp(float current, float target, float& vel, float smooth_time, float dt) {
  if (dt <= 0) return current;
  smooth_time = std::max(0.0001f, smooth_time);
  float omega = 2.f / smooth_time;
  float x = omega * dt;
  float e = 1.f / (1.f + x + 0.48f * x * x + 0.235f * x * x * x);
  float change = current - target;
  float temp = (vel + omega * change) * dt;
  vel = (vel - omega * temp) * e;
  float out = target + (change + temp) * e;
  // Never overshoot.
  if ((target - current > 0) == (out > target)) {
    out = target;
    vel = 0;
  }
  return out;
}

// Resistance when dragging past an end: the further out, the less the content follows.
float RubberDelta(float over, float view) {
  if (view <= 0) return 0;
  float s = over < 0 ? -1.f : 1.f;
  return (1.f - 1.f / (std::abs(over) * 0.55f / view + 1.f)) * view * s;
}

// ---- template member readers: a wrong type is reported and the default kept ----

void AddErr(std::string* error, const std::string& member, const std::string& what) {
  if (!error) return;
  if (!error->empty()) *error += "; ";
  *error += member + ": " + what;
}

bool ReadBool(const nlohmann::json& j, const char* key, bool* out, std::string* error) {
  auto it = j.find(key);
  if (it == j.end()) return false;
  if (!it->is_boolean()) {
    AddErr(error, key, "must be true or false");
    return false;
  }
  *out = it->get<bool>();
  return true;
}

bool ReadFloat(const nlohmann::json& j, const char* key, float* out, std::string* error) {
  auto it = j.find(key);
  if (it == j.end()) return false;
  if (!it->is_number() || !std::isfinite(it->get<double>())) {
    AddErr(error, key, "must be a number");
    return false;
  }
  *out = it->get<float>();
  return true;
}

bool ReadInt(const nlohmann::json& j, const char* key, int* out, std::string* error) {
  auto it = j.find(key);
  if (it == j.end()) return false;
  if (!it->is_number_integer()) {
    AddErr(error, key, "must be a whole number");
    return false;
  }
  *out = it->get<int>();
  return true;
}

bool ReadString(const nlohmann::json& j, const char* key, std::string* out, std::string* error) {
  auto it = j.find(key);
  if (it == j.end()) return false;
  if (!it->is_string()) {
    AddErr(error, key, "must be a string");
    return false;
  }
  *out = it->get<std::string>();
  return true;
}

bool ReadVec(const nlohmann::json& j, const char* key, Vec2* out, std::string* error) {
  auto it = j.find(key);
  if (it == j.end()) return false;
  if (it->is_number()) {
    *out = {it->get<float>(), it->get<float>()};
    return true;
  }
  if (!it->is_array() || it->size() != 2 || !(*it)[0].is_number() || !(*it)[1].is_number()) {
    AddErr(error, key, "must be [x, y] or a number");
    return false;
  }
  *out = {(*it)[0].get<float>(), (*it)[1].get<float>()};
  return true;
}

bool ReadColor(const nlohmann::json& j, const char* key, Color* out, std::string* error) {
  auto it = j.find(key);
  if (it == j.end()) return false;
  Color c;
  if (!it->is_string() || !Color::Parse(it->get<std::string>(), &c)) {
    AddErr(error, key, "must be \"#RRGGBB\" or \"#RRGGBBAA\"");
    return false;
  }
  *out = c;
  return true;
}

bool ReadPadding(const nlohmann::json& j, LayoutGroup::Padding* out, std::string* error) {
  auto it = j.find("padding");
  if (it == j.end()) return false;
  if (it->is_number()) {
    float v = it->get<float>();
    *out = {v, v, v, v};
    return true;
  }
  if (!it->is_array() || it->size() != 4 ||
      !std::all_of(it->begin(), it->end(), [](const nlohmann::json& v) { return v.is_number(); })) {
    AddErr(error, "padding", "must be [left, right, top, bottom] or a number");
    return false;
  }
  *out = {(*it)[0].get<float>(), (*it)[1].get<float>(), (*it)[2].get<float>(),
          (*it)[3].get<float>()};
  return true;
}

}  // namespace eng::widget_util

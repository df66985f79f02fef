// Helpers shared by the widget files: axis access, placing a node's rect on one axis, the
// snap spring and the drag resistance, and template member readers (a wrong type is reported
// as "member: what is wrong" and the default kept). Used by the widget sources only.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "engine/draw.h"
#include "engine/layout_group.h"
#include "engine/math.h"
#include "engine/node.h"

namespace eng::widget_util {

// Component a (0 = x, 1 = y) of v.
float Get(Vec2 v, int a);
void Put(Vec2& v, int a, float x);

// Where n's rect begins on axis a, measured from its parent's rect min edge (left or bottom).
float MinEdge(const Node& n, int a, bool scaled);
// Puts n's rect (unscaled) at [start, start + len] on axis a of its parent's rect; the anchors on
// that axis become a point at the parent's min edge.
void PlaceOnAxis(Node& n, int a, float start, float len);
// Sets n's length on axis a keeping its left edge (x) or its top edge (y).
void ResizeKeepStart(Node& n, int a, float len);
// Critically damped spring towards target (the classic "smooth damp" of game programming).
float SmoothDamp(float current, float target, float& vel, float smooth_time, float dt);
// Resistance when dragging past an end: the further out, the less the content follows.
float RubberDelta(float over, float view);

void AddErr(std::string* error, const std::string& member, const std::string& what);
bool ReadBool(const nlohmann::json& j, const char* key, bool* out, std::string* error);
bool ReadFloat(const nlohmann::json& j, const char* key, float* out, std::string* error);
bool ReadInt(const nlohmann::json& j, const char* key, int* out, std::string* error);
bool ReadString(const nlohmann::json& j, const char* key, std::string* out, std::string* error);
bool ReadVec(const nlohmann::json& j, const char* key, Vec2* out, std::string* error);
bool ReadColor(const nlohmann::json& j, const char* key, Color* out, std::string* error);
bool ReadPadding(const nlohmann::json& j, LayoutGroup::Padding* out, std::string* error);

}  // namespace eng::widget_util

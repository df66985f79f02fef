// Node templates: node trees described as JSON (assets/layouts/NAME.json).
//
// One node object:
//   {"name": "...", "type": "node|image|text|button|...", "active": true,
//    "anchor": [x, y] | "anchorMin"/"anchorMax", "pivot": [x, y], "pos": [x, y], "size": [w, h],
//    "scale": [sx, sy] | s, "rotation": deg, "color": "#RRGGBB[AA]", "alpha": group alpha,
//    "raycast": bool, "clip": bool, "animation": {...}, "children": [...], ...widget members}
// Widget members are read by the widget's LoadProperties.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/node.h"

namespace eng {

class ResourceLoader;

using NodeFactory = std::function<std::unique_ptr<Node>(const std::string& name)>;
// Registers a node type for templates; built-in types are registered on first use.
void RegisterNodeType(const std::string& type, NodeFactory factory);

// Builds a node tree; returns null and sets *error (naming the node path and member) when the
// object is malformed or nests nodes deeper than kMaxTemplateDepth (a tree that deep would
// overflow the stack of every walk over it). Unknown members are ignored.
inline constexpr int kMaxTemplateDepth = 48;
std::unique_ptr<Node> BuildNode(const nlohmann::json& j, ResourceLoader& res, std::string* error);

// Reads the common rect members of a template object onto an existing node.
bool ApplyRectMembers(Node& n, const nlohmann::json& j, std::string* error);

}  // namespace eng

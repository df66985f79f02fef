/*
 * Builds a tree of nodes from template JSON. BuildNode makes sure the built-in types are
 * registered, then Build recurses: it checks a node's name and type, gets the node from the
 * registered factory, applies the shared rect members, lets the node load its own properties and
 * adds the children last. A structural fault returns null and discards the whole tree, while a bad
 * member value is only noted in the error text, so a caller can receive a node together with a
 * non-empty error.
 */
#include "engine/template.h"

#include <map>

#include "engine/animation.h"
#include "engine/resources.h"
#include "engine/widgets.h"
#include "engine/widgets_extra.h"

namespace eng {

namespace {
// The function-local static is created on first use, so a registration made during static
// initialisation still finds a constructed map.
std::map<std::string, NodeFactory>& Registry() {
  static std::map<std::string, NodeFactory> r;
  return r;
}

template <class T>
NodeFactory Make() {
  return [](const std::string& name) { return std::make_unique<T>(name); };
}

void EnsureBuiltins() {
  static bool done = false;
  if (done) return;
  // Set before registering: RegisterNodeType calls this function, so such a call made from the
  // lines below returns at once instead of recursing.
  done = true;
  auto& r = Registry();
  r.emplace("node", Make<Node>());
  r.emplace("image", Make<Image>());
  r.emplace("text", Make<Text>());
  r.emplace("button", Make<Button>());
  RegisterExtraWidgetTypes();
}

void AddError(std::string* error, const std::string& where, const std::string& what) {
  if (!error) return;
  if (!error->empty()) *error += "; ";
  *error += where + ": " + what;
}

// An absent key returns true and leaves *out alone; a malformed one returns false and leaves it
// alone too. A single number fills both axes, so 2 gives {2, 2}.
bool ReadVec2(const nlohmann::json& j, const char* key, Vec2* out, std::string* error,
              const std::string& where) {
  auto it = j.find(key);
  if (it == j.end()) return true;
  if (it->is_number()) {
    float v = it->get<float>();
    *out = {v, v};
    return true;
  }
  if (!it->is_array() || it->size() != 2 || !(*it)[0].is_number() || !(*it)[1].is_number()) {
    AddError(error, where, std::string(key) + " must be [x, y]");
    return false;
  }
  *out = {(*it)[0].get<float>(), (*it)[1].get<float>()};
  return true;
}

std::unique_ptr<Node> Build(const nlohmann::json& j, ResourceLoader& res, std::string* error,
                            const std::string& parent_path, int depth) {
  // The root has depth 1, so exactly kMaxTemplateDepth levels pass; the limit bounds the
  // recursion.
  if (depth > kMaxTemplateDepth) {
    AddError(error, parent_path, "nodes nested deeper than " + std::to_string(kMaxTemplateDepth));
    return nullptr;
  }
  if (!j.is_object()) {
    AddError(error, parent_path.empty() ? "(root)" : parent_path, "node is not an object");
    return nullptr;
  }
  // Checked before it is read: a "name" that is not a text would throw.
  auto name_it = j.find("name");
  if (name_it == j.end() || !name_it->is_string()) {
    AddError(error, parent_path.empty() ? "(root)" : parent_path, "node without a text \"name\"");
    return nullptr;
  }
  std::string name = name_it->get<std::string>();
  // Names the node in messages: "Icon" under the root "Menu" becomes "Menu/Icon".
  std::string path = parent_path.empty() ? name : parent_path + "/" + name;
  std::string type = "node";
  if (auto it = j.find("type"); it != j.end()) {
    if (!it->is_string()) {
      AddError(error, path, "type must be text");
      return nullptr;
    }
    type = it->get<std::string>();
  }
  auto& reg = Registry();
  auto f = reg.find(type);
  if (f == reg.end()) {
    AddError(error, path, "unknown type \"" + type + "\"");
    return nullptr;
  }
  std::unique_ptr<Node> n = f->second(name);
  // Collected apart from the shared error text, which may already hold faults of other nodes, so
  // this node's faults get its path in front.
  std::string local_error;
  ApplyRectMembers(*n, j, &local_error);
  // Runs after the rect members, so a type can override them: a slider's "interactable" replaces
  // what "raycast" set.
  n->LoadProperties(j, res, &local_error);
  if (!local_error.empty()) AddError(error, path, local_error);
  if (auto it = j.find("animation"); it != j.end()) {
    std::string aerr;
    if (!n->animation().LoadFromJson(*it, &aerr)) AddError(error, path, "animation: " + aerr);
  }
  if (auto it = j.find("children"); it != j.end()) {
    if (!it->is_array()) {
      AddError(error, path, "children must be an array");
      return nullptr;
    }
    for (auto& c : *it) {
      auto child = Build(c, res, error, path, depth + 1);
      // Returning here also frees n and the siblings already attached to it.
      if (!child) return nullptr;
      n->AddChild(std::move(child));
    }
  }
  return n;
}
}  // namespace

void RegisterNodeType(const std::string& type, NodeFactory factory) {
  // Built-ins go in first, so the assignment below can replace one of them; the latest
  // registration of a name wins.
  EnsureBuiltins();
  Registry()[type] = std::move(factory);
}

bool ApplyRectMembers(Node& n, const nlohmann::json& j, std::string* error) {
  const std::string where = n.name();
  bool ok = true;
  if (auto it = j.find("active"); it != j.end()) {
    if (it->is_boolean()) n.SetActive(it->get<bool>());
    else AddError(error, where, "active must be true or false"), ok = false;
  }
  Vec2 a;
  // ReadVec2 also returns true for an absent key, so without the contains check the untouched a
  // would be applied as the anchor.
  if (j.contains("anchor") && ReadVec2(j, "anchor", &a, error, where)) n.SetAnchor(a);
  // &= does not short-circuit, so later members are still read after a failure and one pass
  // reports their faults too.
  ok &= ReadVec2(j, "anchorMin", &n.anchor_min, error, where);
  ok &= ReadVec2(j, "anchorMax", &n.anchor_max, error, where);
  ok &= ReadVec2(j, "pivot", &n.pivot, error, where);
  ok &= ReadVec2(j, "pos", &n.position, error, where);
  ok &= ReadVec2(j, "size", &n.size, error, where);
  ok &= ReadVec2(j, "scale", &n.scale, error, where);
  if (auto it = j.find("rotation"); it != j.end()) {
    if (it->is_number()) n.rotation = it->get<float>();
    else AddError(error, where, "rotation must be a number"), ok = false;
  }
  if (auto it = j.find("color"); it != j.end()) {
    Color c;
    // The type is tested first because get<std::string>() throws on a value that is not text.
    if (it->is_string() && Color::Parse(it->get<std::string>(), &c)) n.color = c;
    else AddError(error, where, "color must be \"#RRGGBB\" or \"#RRGGBBAA\""), ok = false;
  }
  if (auto it = j.find("alpha"); it != j.end()) {
    if (it->is_number()) n.group_alpha = it->get<float>();
    else AddError(error, where, "alpha must be a number"), ok = false;
  }
  if (auto it = j.find("raycast"); it != j.end() && it->is_boolean()) n.raycast_target = it->get<bool>();
  if (auto it = j.find("clip"); it != j.end() && it->is_boolean()) n.clip_children = it->get<bool>();
  return ok;
}

std::unique_ptr<Node> BuildNode(const nlohmann::json& j, ResourceLoader& res, std::string* error) {
  EnsureBuiltins();
  return Build(j, res, error, "", 1);
}

}  // namespace eng

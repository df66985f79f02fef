// LayoutGroup: HLayout / VLayout place their active children in a row or a column.
//
// Template members (besides the common rect members of engine/template.h):
//   "hlayout", "vlayout"
//                 "padding": [left, right, top, bottom] | number, "spacing": number,
//                 "childAlign": "topLeft" | "top" | "topRight" | "left" | "center" | "right" |
//                 "bottomLeft" | "bottom" | "bottomRight", "controlWidth", "controlHeight",
//                 "reverse", "fit": bool, "ignore": ["child name", ...]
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

namespace eng {

enum class ChildAlign { TopLeft, Top, TopRight, Left, Center, Right, BottomLeft, Bottom, BottomRight };

// Places the active children (in order, or reversed) in a row (HLayout) or a column (VLayout,
// top to bottom), ignoring their scale. A child's size stays its own unless control_child_width
// / control_child_height is set: on the main axis the children then share the free length
// equally, on the cross axis each fills it. The layout rewrites its children's anchors (to a
// point) and positions. With fit_to_children the layout sets its own length on the main axis to
// what the children take (keeping its left or top edge), as scroll content needs.
// Rebuilt by RebuildLayout(): the app does it for dirty layouts before drawing; a layout marks
// itself dirty when its children, their active flags or their sizes change.
class LayoutGroup : public Node {
 public:
  struct Padding {
    float left = 0, right = 0, top = 0, bottom = 0;
  };
  Padding padding;
  float spacing = 0;
  ChildAlign child_alignment = ChildAlign::TopLeft;
  bool control_child_width = false, control_child_height = false;
  bool reverse = false;
  bool fit_to_children = false;
  // Children with these names are left where they are (backgrounds, markers).
  std::set<std::string> ignore_layout;

  bool horizontal() const { return horizontal_; }
  // Lays the children out now.
  void RebuildLayout() override;
  void Update(float dt) override;
  void LoadProperties(const nlohmann::json& j, ResourceLoader& res, std::string* error) override;

 protected:
  LayoutGroup(std::string name, bool horizontal);

 private:
  uint64_t Signature() const;
  bool horizontal_;
  uint64_t signature_ = 0;
};

class HLayout : public LayoutGroup {
 public:
  explicit HLayout(std::string name = "") : LayoutGroup(std::move(name), true) {}
  const char* type_name() const override { return "hlayout"; }
};

class VLayout : public LayoutGroup {
 public:
  explicit VLayout(std::string name = "") : LayoutGroup(std::move(name), false) {}
  const char* type_name() const override { return "vlayout"; }
};

}  // namespace eng

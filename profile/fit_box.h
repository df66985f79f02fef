// FitBox: the content container of a full-screen popup. It keeps its design extent (local units,
// top and bottom) inside the part of the screen the popup may use: below the level screen's top
// bar and above the bottom edge, or above the banner while one is shown. Scaled down (never up)
// when the extent is taller than that room, and centred in it. In a layout:
//   {"name": "Content", "type": "fitbox", "anchor": [0.5, 0.5], "size": [1080, 1920],
//    "extent": [815, -770], "keepTop": 340}
#pragma once

#include "engine/node.h"

namespace prismora {

class FitBox : public eng::Node {
 public:
  // Room kept free at the bottom: the screen-edge margin, or the banner's strip.
  static constexpr float kEdgeMargin = 40;

  explicit FitBox(std::string name = "Content");
  const char* type_name() const override { return "fitbox"; }
  void LoadProperties(const nlohmann::json& j, eng::ResourceLoader& res, std::string* error) override;
  void Update(float dt) override;
  // Scale and place for a parent of height parentHeight (called by Update; tests call it).
  void Fit(float parentHeight);

  float extentTop = 0, extentBottom = 0;  // design extent around the node's centre
  float keepTop = 340;                    // kept free below the top edge
};

// Registers the "fitbox" node type for layouts (idempotent).
void RegisterFitBoxNodeType();

}  // namespace prismora

// A small screen shown until the game's own screens are wired in: a button starts a tween and,
// after a delay, opens a popup.
#pragma once

#include "engine/panels.h"

namespace prismora {

class DemoPanel : public eng::Panel {
 public:
  static constexpr const char* kType = "DemoPanel";

 protected:
  void OnOpen(std::shared_ptr<eng::PanelData> data) override;
};

class DemoPopup : public eng::Panel {
 public:
  static constexpr const char* kType = "DemoPopup";

 protected:
  void OnOpen(std::shared_ptr<eng::PanelData> data) override;
};

void RegisterDemoPanels(eng::PanelManager& pm);

}  // namespace prismora

// A plain start screen for returning players while the full home screen is not built: the
// title, the coin balance and one button that resumes the player's level.
#pragma once

#include "engine/panels.h"

namespace prismora {

class HomePlaceholderPanel : public eng::Panel {
 public:
  static constexpr const char* kType = "HomePlaceholderPanel";

 protected:
  void OnOpen(std::shared_ptr<eng::PanelData> data) override;
  void OnShowAgain(std::shared_ptr<eng::PanelData> data) override { Refresh(); }

 private:
  void Refresh();
};

}  // namespace prismora

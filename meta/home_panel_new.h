// The home screen in its plain form (the paged home with level list, daily challenge,
// collections and ranking is not built yet): the title, the coin balance and one button that
// resumes or starts the player's level. Back and Escape on the level screen come here.
#pragma once

#include "engine/panels.h"

namespace prismora {

class HomePanelNew : public eng::Panel {
 public:
  static constexpr const char* kType = "HomePanelNew";

 protected:
  void OnOpen(std::shared_ptr<eng::PanelData> data) override;
  void OnShowAgain(std::shared_ptr<eng::PanelData> data) override { Refresh(); }

 private:
  void Refresh();
};

}  // namespace prismora

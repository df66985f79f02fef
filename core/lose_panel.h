// LosePanel: a special level ran out of moves. PlayBtn plays it again afresh; SkipBtn reports
// "splevel_skip", asks for the "levelSkip" interstitial and goes on with the current numbered
// level. Opened on the Popup layer with a LosePanelData (common/panel_records.h).
#pragma once

#include <memory>

#include "common/panel_records.h"
#include "engine/panels.h"
#include "engine/widgets.h"

namespace prismora {

class LosePanel : public eng::Panel {
 public:
  static constexpr const char* kType = "LosePanel";
  int32_t SPId = 0;
  eng::Button* SkipBtn = nullptr;
  eng::Button* PlayBtn = nullptr;
  void SkipBtnClick();
  void PlayBtnClick();

 protected:
  void OnOpen(std::shared_ptr<eng::PanelData> data) override;
};

}  // namespace prismora

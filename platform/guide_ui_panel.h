// GuideUIPanel: the tutorial popup of the first level. A dark overlay with a hole around the tube
// to tap, a pointing finger beside the hole and one text per step. Only taps inside the hole reach
// the board; at the last step (no target) the overlay neither dims nor blocks.
//
// Flow: the level screen opens it at step 0 on tube 0, 0.3 s after the board of a numbered or
// special level is built, while PlayerData.GuideId is 0; a tap on tube "0" at step 0 reopens it at
// step 1 on tube 1; a tap on tube "1" at step 1 reopens it at step 2; winning level 1 closes it
// and sets GuideId to 1.
#pragma once

#include <cstdint>
#include <memory>

#include "engine/panels.h"
#include "engine/widgets.h"

namespace prismora {

class GuideController;

struct GuideUIPanelData : eng::PanelData {
  GuideUIPanelData() = default;
  GuideUIPanelData(eng::Node* btn, int32_t id) : guideBtn(btn), guideId(id) {}
  eng::Node* guideBtn = nullptr;  // the widget to highlight, or none
  int32_t guideId = 0;            // the step: 0, 1 or 2
  eng::Node* alsoLight = nullptr;  // a tube whose lifted ball the step is about (lit above it)
};

class GuideUIPanel : public eng::Panel {
 public:
  static constexpr const char* kType = "GuideUIPanel";
  // Reopened for every step: it appears at once. Back is kept (the tutorial has no way out).
  bool UsesPopupTransition() const override { return false; }

  eng::Node* canvas = nullptr;
  GuideController* Mask = nullptr;
  eng::Node* Finger = nullptr;
  eng::Node* GuideTexts = nullptr;
  eng::Node* desc = nullptr;

  int32_t guideId() const { return guideId_; }

 protected:
  void OnOpen(std::shared_ptr<eng::PanelData> data) override;

 private:
  int32_t guideId_ = 0;
};

}  // namespace prismora

#include "platform/guide_ui_panel.h"

#include "engine/log.h"
#include "engine/tween.h"
#include "platform/guide_controller.h"

namespace prismora {

void GuideUIPanel::OnOpen(std::shared_ptr<eng::PanelData> data) {
  // Taps go to the mask, which lets those inside the hole through; the panel itself takes none.
  raycast_target = false;
  auto d = std::dynamic_pointer_cast<GuideUIPanelData>(data);
  if (!d) d = std::make_shared<GuideUIPanelData>();
  guideId_ = d->guideId;
  canvas = Root();
  Mask = FindAs<GuideController>("Mask");
  Finger = Find("Finger");
  GuideTexts = Find("GuideTexts");
  desc = Find("desc");
  if (!Mask) {
    eng::LogError("GuideUIPanel layout: Mask (type guidemask) is missing");
  } else if (!Mask->Init()) {
    Mask->SetActive(false);
  }
  if (d->guideBtn && Mask && Mask->active_self()) {
    Mask->Guide(canvas, d->guideBtn, GuideType::Rect);
    Mask->SetAlsoLight(d->alsoLight);
    if (Finger) {
      // A gentle tap motion of the finger.
      eng::AnchorPos(Finger, Finger->position + eng::Vec2{0, -30}, 0.45f)
          .SetEase(eng::Ease::InOutQuad)
          .SetLoops(-1, eng::LoopType::Yoyo);
    }
  } else {
    if (Finger) Finger->SetActive(false);
    if (Mask) Mask->SetActive(false);
  }
  if (GuideTexts)
    for (int i = 0; i < GuideTexts->child_count(); ++i) GuideTexts->child(i)->SetActive(i == guideId_);
}

}  // namespace prismora

/*
 * Pressing the start button swings a ball across the screen and then opens a popup, which grows
 * into view and closes by its own button. The two panels meet only through the panel manager, so
 * both types must be registered before the popup is opened.
 */
#include "core/demo_panel.h"

#include "engine/log.h"
#include "engine/timer.h"
#include "engine/tween.h"
#include "engine/widgets.h"

namespace prismora {

void DemoPanel::OnOpen(std::shared_ptr<eng::PanelData>) {
  auto* btn = FindAs<eng::Button>("Center/StartBtn");
  auto* ball = Find("Center/Ball");
  if (!btn || !ball) {
    eng::LogError("DemoPanel: layout lacks Center/StartBtn or Center/Ball");
    return;
  }
  btn->AddListener([this, ball] {
    // The target is the side opposite the ball's current one, so repeated presses send it back and
    // forth. The 0.8 s delay outlasts the 0.6 s tween, so the popup appears after the ball has
    // arrived.
    eng::AnchorPosX(ball, ball->position.x > 0 ? -300.f : 300.f, 0.6f).SetEase(eng::Ease::OutBack);
    eng::Scheduler::Current()->Delay(token(), 0.8f, [] {
      if (auto* pm = eng::PanelManager::Current()) pm->Open<DemoPopup>(nullptr, eng::PanelLayer::Popup);
    });
  });
}

void DemoPopup::OnOpen(std::shared_ptr<eng::PanelData>) {
  if (auto* close = FindAs<eng::Button>("Dialog/CloseButton")) close->AddListener([this] { Close(); });
  if (auto* dialog = Find("Dialog")) {
    dialog->scale = {0.6f, 0.6f};
    eng::Scale(dialog, 1.f, 0.25f).SetEase(eng::Ease::OutBack);
  }
}

void RegisterDemoPanels(eng::PanelManager& pm) {
  pm.Register<DemoPanel>(DemoPanel::kType);
  pm.Register<DemoPopup>(DemoPopup::kType);
}

}  // namespace prismora

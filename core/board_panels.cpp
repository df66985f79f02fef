/*
 * Ties the board's type names to their classes, so it has to run before one of these panels is
 * opened by name.
 */
#include "core/board_panels.h"

#include "core/bottle_controller.h"
#include "core/game_panel.h"
#include "core/hint_add_panel.h"
#include "core/lose_panel.h"
#include "core/tube_add_panel.h"
#include "core/undo_add_panel.h"
#include "engine/panels.h"
#include "platform/guide_controller.h"
#include "platform/guide_ui_panel.h"

namespace prismora {

void RegisterBoardPanels(eng::PanelManager& pm) {
  // Registers the ball type as well, which is why no call for it appears here.
  BottleController::RegisterType();
  GuideController::RegisterType();
  pm.Register<GamePanel>(GamePanel::kType);
  pm.Register<LosePanel>(LosePanel::kType);
  pm.Register<TubeAddPanel>(TubeAddPanel::kType);
  pm.Register<UndoAddPanel>(UndoAddPanel::kType);
  pm.Register<HintAddPanel>(HintAddPanel::kType);
  pm.Register<GuideUIPanel>(GuideUIPanel::kType);
}

}  // namespace prismora

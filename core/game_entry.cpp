/*
 * Registers the panels first, then opens the first screen; start-up fails when Open returns null.
 */
#include "core/game_entry.h"

#include "core/demo_panel.h"
#include "core/register_panels.h"
#include "engine/app.h"

namespace prismora {

bool StartGame(eng::App& app, const LaunchOptions& opts) {
  RegisterAllPanels(app.panels());
  return app.panels().Open<DemoPanel>() != nullptr;
}

void StopGame() {}

}  // namespace prismora

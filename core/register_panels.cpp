#include "core/register_panels.h"

#include "core/demo_panel.h"
#include "engine/panels.h"
#include "platform/android_handle.h"
#include "profile/move_panel.h"

namespace prismora {

// Each subsystem adds its screens here, one line per panel type: pm.Register<WinPanel>(WinPanel::kType);
void RegisterAllPanels(eng::PanelManager& pm) {
  RegisterDemoPanels(pm);
  RegisterPlatformPanels(pm);  // QuickBreakPanel
  pm.Register<MovePanel>(MovePanel::kType);
}

}  // namespace prismora

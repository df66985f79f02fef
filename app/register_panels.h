// Every screen type of the game, registered with the panel manager at start-up, and the tap
// sound every button of those screens makes (Button's click hook).
#pragma once

namespace eng {
class PanelManager;
}

namespace prismora {
void RegisterAllPanels(eng::PanelManager& pm);
}

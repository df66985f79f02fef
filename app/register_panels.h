// Every screen type of the game, registered with the panel manager at start-up.
#pragma once

namespace eng {
class PanelManager;
}

namespace prismora {
void RegisterAllPanels(eng::PanelManager& pm);
}

// Registers the board's node types ("bottle", "ball", "guidemask") and its screens: GamePanel,
// LosePanel, TubeAddPanel, UndoAddPanel, GuideUIPanel.
#pragma once

namespace eng {
class PanelManager;
}

namespace prismora {
void RegisterBoardPanels(eng::PanelManager& pm);
}

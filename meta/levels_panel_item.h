// The level-select page of the hub (page 0): 25 levels a page, arrows between pages up to the
// one holding the current level, and a play button for the level picked.
//
// Page p shows levels 25p + 1 .. 25p + 25. Levels above the current one are locked and ignore
// taps; a won level shows the moves it took, and a star when they are the proven fewest. Playing an earlier level is a replay without reward.
#pragma once

#include <string>

#include "common/home_page.h"
#include "engine/resources.h"

namespace eng {
class Button;
class Text;
}  // namespace eng

namespace prismora {

// Fits a hub page's centre block into the page below `reservedTop` units: scaled by the start-up
// ratio factor (1 on phones of 16:9 and taller), and further down only when the room left is
// shorter still (a landscape window, the banner's room); centred in that room.
void FitPageCentre(eng::Node& page, eng::Node& centre, eng::Vec2 designSize, float reservedTop);

// Whether a best count of `steps` moves is the level's proven fewest (the cell's star).
bool SolvedInFewestMoves(int level, int32_t steps);

class LevelsPanelItem : public HomePageItem {
 public:
  static constexpr const char* kType = "LevelsPanelItem";
  static constexpr int kCells = 25;
  static constexpr int kColumns = 5;
  explicit LevelsPanelItem(std::string name = "") : HomePageItem(std::move(name)) {}
  const char* type_name() const override { return kType; }

  void OnPageCreated(HomeHub& hub) override;
  void Update(float dt) override;

  int levelPage = 0;         // last page that may be shown
  int currentLevelPage = 0;  // page shown
  int SelectLevel = 1;       // level chosen to play
  eng::Button* SelectItem = nullptr;  // the cell showing the selection

  eng::Node* LevelList = nullptr;
  eng::Text* PageText = nullptr;
  eng::Text* LevelText = nullptr;
  eng::Button* LevelBtn = nullptr;
  eng::Button* LeftBtn = nullptr;
  eng::Button* RightBtn = nullptr;
  eng::Node* Center = nullptr;

  void InitView();
  void RefreshList();
  void InitLevelList();
  void LeftBtnClick();
  void RightBtnClick();
  void LevelItemClick(eng::Button* levelItem);
  void LevelBtnClick();

  // Cell i of the list (null when missing).
  eng::Button* Cell(int i) const;

 private:
  void MakeCells();
  HomeHub* hub_ = nullptr;
  eng::ResourceLoader loader_;
  eng::SpriteRef cellOpen_, cellDone_, cellLocked_;
  float fittedHeight_ = -1;
};

}  // namespace prismora

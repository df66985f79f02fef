/*
 * Shows the player's progress as a grid of 25 numbered cells and starts the level picked there.
 * OnPageCreated binds the widgets, makes the cells and calls InitView, which takes the selection
 * and the last page from the current level. The arrows change only the page shown, a cell tap only
 * the selection; RefreshList repaints the arrows, the range text and the cells from that state.
 * The same cells serve each page and are found by their names "0" to "24", so a level number comes
 * from cell name and page together.
 */
#include "meta/levels_panel_item.h"

#include "profile/endless_levels.h"

#include <algorithm>
#include <cmath>

#include "common/game_const.h"
#include "core/game_manager.h"
#include "core/game_start.h"
#include "engine/log.h"
#include "engine/widgets.h"
#include "profile/audio_manager.h"
#include "profile/game_model.h"

namespace prismora {

namespace {
constexpr const char* kCellTemplate = "LevelCell";
constexpr float kCellSpacing = 24;
}  // namespace

// With 1200 units of height, 200 reserved and a design height of 1250, the room is 1000 and the
// scale at most 1000 / 1250 = 0.8; the centre then moves down by 100. A design height of zero or
// no room left keeps the start-up scale, which avoids a division by zero and a zero or negative
// scale.
void FitPageCentre(eng::Node& page, eng::Node& centre, eng::Vec2 designSize, float reservedTop) {
  float room = page.RectSize().y - reservedTop;
  float scale = GameStart::screenScale;
  if (designSize.y > 0 && room > 0) scale = std::min(scale, room / designSize.y);
  centre.scale = {scale, scale};
  centre.position.y = -reservedTop / 2;
}

// fittedHeight_ starts at -1, which no real height comes near, so the first call fits the grid.
// After that only a change of more than half a unit does.
void LevelsPanelItem::Update(float dt) {
  // The window may change height (a resize, a turn to landscape): fit the grid again.
  if (Center && std::abs(RectSize().y - fittedHeight_) > 0.5f) {
    fittedHeight_ = RectSize().y;
    FitPageCentre(*this, *Center, Center->size, 0);
  }
}

// Keeps a plain pointer to the hub for LevelBtnClick, so the hub must outlive the page. Widgets
// the layout lacks are logged together in one line and stay null; the methods test for that before
// use.
void LevelsPanelItem::OnPageCreated(HomeHub& hub) {
  hub_ = &hub;
  auto deep = [this](const char* name) { return FindDeep(name); };
  Center = deep("Center");
  LevelList = deep("LevelList");
  PageText = dynamic_cast<eng::Text*>(deep("PageText"));
  LeftBtn = dynamic_cast<eng::Button*>(deep("LeftBtn"));
  RightBtn = dynamic_cast<eng::Button*>(deep("RightBtn"));
  LevelBtn = dynamic_cast<eng::Button*>(deep("LevelBtn"));
  LevelText = LevelBtn ? dynamic_cast<eng::Text*>(LevelBtn->FindDeep("LevelText")) : nullptr;
  std::string missing;
  const std::pair<const char*, const void*> widgets[] = {
      {"Center", Center},   {"LevelList", LevelList}, {"PageText", PageText},           {"LeftBtn", LeftBtn},
      {"RightBtn", RightBtn}, {"LevelBtn", LevelBtn},   {"LevelBtn/LevelText", LevelText}};
  for (auto& [path, w] : widgets)
    if (!w) missing += std::string(missing.empty() ? "" : ", ") + path;
  if (!missing.empty()) eng::LogError("LevelsPanelItem: layout lacks " + missing);

  // The faces must be loaded before InitView, whose first repaint puts them on the cells.
  cellOpen_ = loader_.LoadSprite("Home/level_open");
  cellDone_ = loader_.LoadSprite("Home/level_done");
  cellLocked_ = loader_.LoadSprite("Home/level_locked");

  if (LevelBtn) LevelBtn->AddListener([this] { LevelBtnClick(); });
  if (RightBtn) RightBtn->AddListener([this] { RightBtnClick(); });
  if (LeftBtn) LeftBtn->AddListener([this] { LeftBtnClick(); });
  // Shorter screens shrink the grid with the screen ratio and the room the page has.
  Update(0);
  MakeCells();
  InitView();
}

void LevelsPanelItem::MakeCells() {
  if (!LevelList) return;
  // A layout with at least 25 children keeps them, and they need the names "0" to "24" for Cell to
  // find them. A shorter list is thrown away and built anew.
  if (LevelList->child_count() >= kCells) return;  // the layout brought its own cells
  LevelList->DestroyChildren();
  eng::Vec2 cell{160, 160};
  for (int i = 0; i < kCells; ++i) {
    eng::NodePtr node = loader_.Instantiate(kCellTemplate);
    if (!node || !dynamic_cast<eng::Button*>(node.get())) {
      // Giving up here leaves the remaining cells out; Cell returns null for them and
      // InitLevelList skips them.
      eng::LogError("LevelsPanelItem: cell template " + std::string(kCellTemplate) + " missing or not a button");
      return;
    }
    cell = node->size;
    node->set_name(std::to_string(i));
    node->SetAnchor({0.5f, 0.5f});
    int col = i % kColumns, row = i / kColumns;
    float step = cell.x + kCellSpacing, rowStep = cell.y + kCellSpacing;
    // Centres the grid on the list's origin. A cell 160 wide gives a step of 184, so columns 0 to
    // 4 stand at -368, -184, 0, 184 and 368, and row 0 is the top one. The row formula uses
    // kColumns too, which holds only while the grid is square.
    node->position = {(col - (kColumns - 1) / 2.f) * step, ((kColumns - 1) / 2.f - row) * rowStep};
    LevelList->AddChild(std::move(node));
  }
}

eng::Button* LevelsPanelItem::Cell(int i) const {
  return LevelList ? LevelList->FindAs<eng::Button>(std::to_string(i)) : nullptr;
}

void LevelsPanelItem::InitView() {
  const int current = GameModel::Instance().PlayerData.CurrentLevel;
  // Integer division puts level 25 on page 0 and level 26 on page 1. RefreshList leaves levelPage
  // as it is, so InitView has to run again once the player has progressed.
  levelPage = currentLevelPage = std::max(0, (current - 1) / kCells);
  if (LevelText) LevelText->SetText("LEVEL " + std::to_string(current));
  SelectLevel = current;
  RefreshList();
}

void LevelsPanelItem::RefreshList() {
  if (LeftBtn) LeftBtn->SetActive(currentLevelPage > 0);
  if (RightBtn) RightBtn->SetActive(currentLevelPage < levelPage);
  const int first = kCells * currentLevelPage + 1;
  if (PageText) PageText->SetText(std::to_string(first) + "-" + std::to_string(first + kCells - 1));
  InitLevelList();
}

void LevelsPanelItem::LeftBtnClick() {
  AudioManager::Instance().PlaySound(AudioConst::ButtonClick);
  // Turning the page leaves SelectLevel alone, so the play button still starts the level picked on
  // another page.
  currentLevelPage = std::clamp(currentLevelPage - 1, 0, levelPage);
  RefreshList();
}

void LevelsPanelItem::RightBtnClick() {
  AudioManager::Instance().PlaySound(AudioConst::ButtonClick);
  currentLevelPage = std::clamp(currentLevelPage + 1, 0, levelPage);
  RefreshList();
}

bool SolvedInFewestMoves(int level, int32_t steps) {
  const LoadTable& tables = LoadTable::Instance();
  std::shared_ptr<LevelData> rec = tables.Level(level);
  // A level past the table is known once made (the one played and the few made ahead).
  if (!rec && !tables.levels.empty() && level > tables.levels.rbegin()->first)
    rec = EndlessLevels::Instance().Ready(level, tables.levelAb);
  // The count must equal the minimum exactly, and a record without a proven minimum of at least 1
  // gives no star.
  return rec && rec->MinStepsExact && rec->MinSteps >= 1 && steps == rec->MinSteps;
}

void LevelsPanelItem::InitLevelList() {
  const PlayerData& pd = GameModel::Instance().PlayerData;
  const int p = currentLevelPage;
  // Cells are reused, so the old pointer would now name a cell that shows a different level.
  if (SelectItem && (SelectLevel - 1) / kCells != p) SelectItem = nullptr;  // selection on another page
  for (int i = 0; i < kCells; ++i) {
    eng::Button* cell = Cell(i);
    if (!cell) continue;
    const int level = i + kCells * p + 1;
    const bool locked = pd.CurrentLevel < level;
    if (auto* num = cell->FindAs<eng::Text>("LevelNum")) {
      num->SetText(std::to_string(level));
      num->SetActive(!locked);
    }
    if (level == SelectLevel) SelectItem = cell;
    if (eng::Node* lock = cell->Find("Lock")) lock->SetActive(locked);
    if (eng::Node* sel = cell->Find("Select")) sel->SetActive(level == SelectLevel);
    const int32_t* steps = pd.Steps.get(level);
    if (eng::Node* step = cell->Find("Step")) {
      step->SetActive(steps != nullptr);
      if (auto* num = step->FindAs<eng::Text>("StepNum"); num && steps) num->SetText(std::to_string(*steps));
    }
    if (eng::Node* perfect = cell->Find("Perfect")) perfect->SetActive(steps && SolvedInFewestMoves(level, *steps));
    // With current level 30, level 29 gets the done face, 30 the open one and 31 the locked one.
    const eng::SpriteRef& face = locked ? cellLocked_ : level < pd.CurrentLevel ? cellDone_ : cellOpen_;
    if (face) cell->SetSprite(face);
    // Each repaint binds the cell again; without this, one tap would run LevelItemClick once for
    // every repaint so far.
    cell->RemoveAllListeners();
    cell->interactable = !locked;
    if (!locked) cell->AddListener([this, cell] { LevelItemClick(cell); });
  }
}

void LevelsPanelItem::LevelItemClick(eng::Button* levelItem) {
  if (!levelItem) return;
  int index = 0;
  try {
    index = std::stoi(levelItem->name());
  } catch (...) {
    eng::LogError("LevelsPanelItem: cell name is not a number: " + levelItem->name());
    return;
  }
  AudioManager::Instance().PlaySound(AudioConst::ButtonClick);
  // Cell "3" on page 1 is level 3 + 25 + 1 = 29.
  SelectLevel = index + kCells * currentLevelPage + 1;
  // The old mark goes off before the new one comes on; the other way round, a second tap on the
  // same cell would leave it unmarked.
  if (SelectItem)
    if (eng::Node* sel = SelectItem->Find("Select")) sel->SetActive(false);
  if (eng::Node* sel = levelItem->Find("Select")) sel->SetActive(true);
  SelectItem = levelItem;
  if (LevelText) LevelText->SetText("LEVEL " + std::to_string(SelectLevel));
  // A level past the table is made while the player reaches for the play button.
  const LoadTable& tables = LoadTable::Instance();
  if (!tables.levels.empty() && SelectLevel > tables.levels.rbegin()->first)
    EndlessLevels::Instance().Prefetch(SelectLevel, tables.levelAb);
}

void LevelsPanelItem::LevelBtnClick() {
  AudioManager::Instance().PlaySound(AudioConst::ButtonClick);
  GameManager& gm = GameManager::Instance();
  gm.StartLevel(true, 0, SelectLevel);
  // A replay of an earlier level earns no reward.
  if (SelectLevel < GameModel::Instance().PlayerData.CurrentLevel) gm.IsNoRewardLevel = true;
  // Closing comes last, so the page does nothing more once the hub starts to go.
  if (hub_) hub_->CloseHome();
}

}  // namespace prismora

// The home screen: the hub between levels.
//
// A horizontal pager of five full-width pages (levels, daily challenges, home, collections,
// ranking) above a tab bar of five toggles. Each page is built from its layout template the
// first time it comes into view and is named by its index; a page whose template or node type
// is not there yet becomes an empty page (one log line), and the hub works on. Swipes and flicks
// settle on whole pages, one page per flick at most; a tab animates the pager across exactly one
// page (from further away it first jumps next to the target).
//
// Opened on the Base layer with an optional HomePanelNewData: isDaily opens on the challenge
// page, dailyCollect is handed to that page. A level started from any page closes the screen.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "common/home_page.h"
#include "common/panel_records.h"
#include "engine/panels.h"

namespace eng {
class Node;
class Toggle;
class LayoutGroup;
class ScrollView;
}  // namespace eng

namespace prismora {

class HomePanelNew : public eng::Panel, public HomeHub {
 public:
  static constexpr const char* kType = "HomePanelNew";
  static constexpr int kPageCount = 5;
  enum Page { kLevels = 0, kDaily = 1, kHome = 2, kCollect = 3, kRank = 4 };
  // Template of each page, by index.
  static constexpr std::array<const char*, kPageCount> kPageTemplates = {
      "LevelsPanel", "ChallengesPanel", "HomePanel", "CollectionPanel", "RankPanel"};
  // Room left for the banner advert: the tab bar rises by this much, the pager by half of it.
  static constexpr float kBannerRoom = 200;

  // ---- HomeHub ----
  int32_t dailyCollect() const override { return dailyCollect_; }
  void ClearDailyCollect() override { dailyCollect_ = 0; }
  void CloseHome() override;
  eng::ScrollView* Pager() override { return ScrollView; }

  // ---- state ----
  std::shared_ptr<HomePanelNewData> data;
  std::array<bool, kPageCount> selected{};  // levelsSelected .. rankSelected
  int lastCloseIndex = 2;
  bool isMove = false;
  eng::Vec2 pos1{280, 200};  // tab button of the current page
  eng::Vec2 pos2{200, 200};  // the other tab buttons
  bool bannerRoom = false;

  // ---- widgets ----
  eng::ScrollView* ScrollView = nullptr;
  eng::Node* Tab = nullptr;
  eng::Node* Left = nullptr;
  eng::Node* Left1 = nullptr;
  eng::Node* Right1 = nullptr;
  eng::Node* Right = nullptr;
  eng::LayoutGroup* BtnPanel = nullptr;
  eng::Node* TabBg = nullptr;  // "Tab_Bg1"
  std::array<eng::Toggle*, kPageCount> tabs{};  // Levels, Daily, Home, Collect, Rank

  // ---- operations ----
  void InitView();
  void InitToggle();
  // Builds page `index` (null for an index outside 0..4).
  eng::NodePtr OnRenderItem(int index);
  void OnSnapNearestChanged(int index);
  // The pager's drag ended: settle on the page the fling points to.
  void SettlePager();
  void ChangeBtnRectSize(int index);
  void ChangeTab(int index);
  // Hands sideways drags on an inner list over to the pager.
  void Transfer(eng::ScrollView* inner);

  // The page built for index, or null (not built yet, or an empty stand-in).
  HomePageItem* PageAt(int index) const;
  // The page the pager rests on or is moving to.
  int CurrentPage() const;
  // The page the pager shows (the last one announced to its page object).
  int shownPage() const { return shownPage_; }
  // Where the pager jumps first when a tab for `target` is switched on after `lastClosed`
  // (-1: no jump, the target is at most one page away).
  static int JumpPage(int target, int lastClosed);
  // x of the tab marker under tab `index`.
  float MarkerX(int index) const;

 protected:
  void OnOpen(std::shared_ptr<eng::PanelData> d) override;
  void OnShowAgain(std::shared_ptr<eng::PanelData> d) override;
  bool OnBack() override;
  void Update(float dt) override;

 private:
  // Room for a banner: a banner can come (AndroidUnits::BannersPossible), no-ads is not owned
  // and the player is past level 1.
  static bool WantsBannerRoom();
  // The background picture is the worn background (as on the level screen).
  void WearBackground();
  bool BindWidgets();
  void TabValueChanged(int index, bool on);
  // A page the pager has just placed: its creation step, and the drag hand-over of its list.
  void OnPagePlaced(int index, eng::Node* node);
  void ShowPage(int index);
  void ApplyStartPage(int page);
  // Raises the tab bar and shortens the pager for the banner (or puts them back).
  void SetBannerRoom(bool on);

  int32_t dailyCollect_ = 0;
  int lastPage_ = -1;   // last page change the pager reported
  int shownPage_ = -1;  // page whose OnPageShown ran last
  bool pagerDragged_ = false;
};

// Registers the home screen and the node types of its own pages ("LevelsPanelItem",
// "HomePanelItem").
void RegisterHomePanels(eng::PanelManager& pm);

}  // namespace prismora

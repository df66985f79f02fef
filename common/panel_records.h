// Type names and data records of screens that other folders open.
//
// A screen is opened by type name through the panel manager, so the opener needs none of its
// classes; the records it is opened with live here, where both sides can include them.
// WinPanel and SPWinPanel are opened without a record (their own headers declare WinPanelData and
// SPWinPanelData).
#pragma once

#include <cstdint>

#include "engine/panels.h"

namespace prismora {

// Type names of the screens opened from outside their own folder.
struct LevelEndPanels {
  static constexpr const char* WinPanel = "WinPanel";
  static constexpr const char* SPWinPanel = "SPWinPanel";
  static constexpr const char* DailyWinPanel = "DailyWinPanel";
  static constexpr const char* SPTipPanel = "SPTipPanel";
  static constexpr const char* ShopPanel = "ShopPanel";
  static constexpr const char* HomePanelNew = "HomePanelNew";
  static constexpr const char* LevelRanklPanel = "LevelRanklPanel";
};

// The meta screens: the hub's buttons and the reward popups open these by name.
struct MetaPanels {
  static constexpr const char* GamePanel = "GamePanel";
  static constexpr const char* ShopPanel = "ShopPanel";
  static constexpr const char* NoADSPanel = "NoADSPanel";
  static constexpr const char* SpinPanel = "SpinPanel";
  static constexpr const char* SettingDialog = "SettingDialog";
  static constexpr const char* HeadPanel = "HeadPanel";
  static constexpr const char* AppraisalPanel = "AppraisalPanel";
  static constexpr const char* CollectionGetPanel = "CollectionGetPanel";
  static constexpr const char* DailyWinPanel = "DailyWinPanel";
  static constexpr const char* OpenBoxPanel = "OpenBoxPanel";
  static constexpr const char* HomePanelNew = "HomePanelNew";
  static constexpr const char* CreatePanel = "CreatePanel";
  static constexpr const char* PlayCodePanel = "PlayCodePanel";
};

// The daily win dialog: the day of the year of the daily level just won.
struct DailyWinPanelData : eng::PanelData {
  DailyWinPanelData() = default;
  explicit DailyWinPanelData(int32_t day) : selectDay(day) {}
  int32_t selectDay = 0;
};

// The lose dialog of a special level: the special level that was lost.
struct LosePanelData : eng::PanelData {
  LosePanelData() = default;
  explicit LosePanelData(int32_t id) : SPId(id) {}
  int32_t SPId = 0;
};

// The collection popup of the win flow: the collection item the win reached.
struct CollectionGetPanelData : eng::PanelData {
  CollectionGetPanelData() = default;
  explicit CollectionGetPanelData(int32_t id) : collectionId(id) {}
  int32_t collectionId = 0;
};

// The home screen, as the level screen's back button opens it. isDaily: come back to the daily
// challenge page; dailyCollect: a daily day just won (0: none).
struct HomePanelNewData : eng::PanelData {
  bool isDaily = false;
  int32_t dailyCollect = 0;
};

}  // namespace prismora

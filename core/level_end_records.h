// Data records and type names of the screens the level end opens.
//
// The level screen opens the win dialogs by type name through the panel manager, so it needs none
// of their classes; the records they are opened with live here, where both sides can include them.
// WinPanel and SPWinPanel are opened without a record (their own headers declare WinPanelData and
// SPWinPanelData).
#pragma once

#include <cstdint>

#include "engine/panels.h"

namespace prismora {

// Type names of the screens the board opens but does not own.
struct LevelEndPanels {
  static constexpr const char* WinPanel = "WinPanel";
  static constexpr const char* SPWinPanel = "SPWinPanel";
  static constexpr const char* DailyWinPanel = "DailyWinPanel";
  static constexpr const char* SPTipPanel = "SPTipPanel";
  static constexpr const char* ShopPanel = "ShopPanel";
  static constexpr const char* HomePanelNew = "HomePanelNew";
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

// The home screen, as the level screen's back button opens it. isDaily: come back to the daily
// challenge page; dailyCollect: a daily day just won (0: none).
struct HomePanelNewData : eng::PanelData {
  bool isDaily = false;
  int32_t dailyCollect = 0;
};

}  // namespace prismora

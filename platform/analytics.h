// Analytics events: names, parameter names, type codes and the one way to report an event.
//
// An event on the wire is four values: the name, the parameter names, the values as text and the
// type codes, the three arrays matched by position. GameFireBaseReport::ReportEvent hands it to
// AndroidUnits::HostCallReport (off-device that only logs "HostCallReport") and then logs
// "analytics event reported, EventName = <name>". The last events that reached HostCallReport are kept in memory.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

namespace prismora {

struct EventParamType {
  static constexpr const char* String = "0";
  static constexpr const char* Int = "1";
  static constexpr const char* Double = "2";
  static constexpr const char* Long = "3";
  static constexpr const char* Float = "4";
};

struct FireBaseAnalyticConst {
  // event names
  static constexpr const char* LevelStart = "level_start";
  static constexpr const char* LevelComplete = "level_complete";
  static constexpr const char* LevelReStart = "level_restart";
  static constexpr const char* SPLevelStart = "splevel_start";
  static constexpr const char* SPLevelComplete = "splevel_complete";
  static constexpr const char* SPLevelSkip = "splevel_skip";
  static constexpr const char* QuitHome = "level_quit";
  static constexpr const char* OutGame = "level_out";
  static constexpr const char* UseUndo = "prop_use_undo";
  static constexpr const char* UseTube = "prop_use_tube";
  static constexpr const char* Collection = "collection_use";
  static constexpr const char* Skip34 = "skip_level34";
  static constexpr const char* DailyRewardClaim = "daily_reward_claim";
  static constexpr const char* LevelDiff = "level_diff";
  static constexpr const char* OnPauseMain = "main_switch_background";
  static constexpr const char* LevelCountry = "level_country";
  static constexpr const char* Spin_Click = "spin_click";
  static constexpr const char* Spin_Pop = "spin_pop";
  static constexpr const char* Spin_Icon_Click = "spin_icon_click";
  static constexpr const char* PassLevel8 = "aeo_passlevel8";
  static constexpr const char* PassLevel10 = "aeo_passlevel10";
  static constexpr const char* PassLevel12 = "aeo_passlevel12";
  static constexpr const char* PassLevel15 = "aeo_passlevel15";
  // parameter names
  static constexpr const char* level = "level";
  static constexpr const char* country = "country";
  static constexpr const char* restart = "restart";
  static constexpr const char* addtube = "addtube";
  static constexpr const char* duration = "duration";
  static constexpr const char* step = "step";
  static constexpr const char* collectionId = "collectionid";
  static constexpr const char* day = "day";
  static constexpr const char* index = "index";
  static constexpr const char* State = "state";
  static constexpr const char* reward = "reward";
};

// One event as it went to the native layer.
struct ReportedEvent {
  std::string name;
  std::vector<std::string> paramNames;
  std::vector<std::string> params;
  std::vector<std::string> paramTypes;
};

class GameFireBaseReport {
 public:
  // Values as decimal text ("-1" for -1).
  static void ReportEvent(const std::string& name, const std::vector<std::string>& paramName,
                          const std::vector<int32_t>& param, const std::vector<std::string>& paramType);
  // Values sent unchanged.
  static void ReportEvent(const std::string& name, const std::vector<std::string>& paramName,
                          const std::vector<std::string>& param, const std::vector<std::string>& paramType);

  // The last events that reached the bridge (oldest first, at most kKeep).
  static constexpr size_t kKeep = 64;
  static const std::deque<ReportedEvent>& Recent();
  // The most recent event of that name, or null.
  static const ReportedEvent* Last(const std::string& name);
  // How many of the kept events carry that name.
  static int Count(const std::string& name);
  static void ClearRecent();
  // Called by the bridge for every event it passes on.
  static void Remember(ReportedEvent event);
};

}  // namespace prismora

// Advert placement tags. The tag is the only thing that ties an advert request to the screen
// waiting for its result, so each value is used exactly as written (case matters). No tag may
// contain "_": the native layer's result text uses it as the separator ("getTube_true").
#pragma once

#include <initializer_list>
#include <string_view>

namespace prismora {

struct GameAdTagConst {
  // banner
  static constexpr const char* banner = "banner";
  // interstitials
  static constexpr const char* levelWin = "levelWin";
  static constexpr const char* dailyLevelWin = "dailyLevelWin";
  static constexpr const char* dailyLevelBack = "dailyLevelBack";
  static constexpr const char* spLevelSkip = "levelSkip";
  static constexpr const char* levelRestart = "levelRestart";
  static constexpr const char* backHome = "backhome";
  static constexpr const char* skipSP = "skipsp";
  static constexpr const char* miss = "miss";
  static constexpr const char* CutBackground = "cutBackground";
  // rewarded adverts
  static constexpr const char* getUndo = "getUndo";
  static constexpr const char* getTube = "getTube";
  static constexpr const char* getCoin = "getCoin";
  static constexpr const char* getCollection = "getCollection";
  static constexpr const char* multiCoin = "multiCoin";
  static constexpr const char* openBox = "openbox";
  static constexpr const char* Spin = "spin";
  static constexpr const char* hint = "hint";

  // The placement the bridge asks for when an interstitial could not be shown.
  static constexpr const char* floorInter = "floorInter";

  // True for the interstitial tags above (and "floorInter"); false for rewarded and unknown tags.
  static bool IsInterstitial(std::string_view tag) {
    for (const char* t : {levelWin, dailyLevelWin, dailyLevelBack, spLevelSkip, levelRestart, backHome, skipSP,
                          miss, CutBackground, floorInter})
      if (tag == t) return true;
    return false;
  }
  // True for the rewarded tags above.
  static bool IsRewarded(std::string_view tag) {
    for (const char* t : {getUndo, getTube, getCoin, getCollection, multiCoin, openBox, Spin, hint})
      if (tag == t) return true;
    return false;
  }
};

}  // namespace prismora

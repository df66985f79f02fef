// Tuning constants, resource name prefixes and sound cue names shared by the screens.
#pragma once

#include <array>

namespace prismora {

struct GameConst {
  static constexpr int DefaultTheme = 1001;
  static constexpr int DefaultTube = 2001;
  static constexpr int DefaultBall = 3001;
  static constexpr int DefaultBG = 4001;
  static constexpr int ChallengeOpenLevel = 42;  // daily challenge locked below this level

  // Resource group prefix of a ball set (+ id % 1000) and the preview name prefixes.
  static constexpr const char* ResBallBundleName = "gameballs_";
  static constexpr const char* ResBallName = "GameBall_";
  static constexpr const char* ResTubeName = "GameTube_";
  static constexpr const char* ResThemeName = "GameTheme_";
  static constexpr const char* ResBGName = "GameBG_";

  static constexpr int SpinMaxCount = 3;      // spins per day
  static constexpr int SpinCoin = 150;        // price of one spin
  static constexpr int ProplockLevel = 2;     // props unlocked from this level
  static constexpr int BannerUnlockLevel = 2;
  static constexpr int InterstitialUnlockLevel = 6;
  static constexpr int PropCoin = 300;        // price of an extra tube or a set of undos
  static constexpr int WinCoinNeed = 8;       // wins that fill the level chest
  static constexpr int WinCoinCount = 10;     // coins per multiplier step
  static constexpr int SPWinCoinCount = 10;   // plain claim after a special level
  static constexpr int SpinUnLockLevel = 10;  // daily spins open from this level
  // The most of a server's answer that is read (headers and body); reading stops there.
  static constexpr int PlayerServerMaxAnswerBytes = 64 * 1024;
  static constexpr int TimeServerMaxAnswerBytes = 16 * 1024;

  // Month abbreviations, index month - 1.
  static constexpr std::array<const char*, 12> Moths = {"Jan.", "Feb.", "Mar.", "Apr.", "May.", "Jun.",
                                                        "Jul.", "Aug.", "Sept.", "Oct.", "Nov.", "Dec."};
};

// Sound cue names; each is assets/sounds/NAME.wav.
struct AudioConst {
  static constexpr const char* ButtonClick = "button";
  static constexpr const char* Logo = "logo";
  static constexpr const char* Coin = "getCoin";
  static constexpr const char* AddTube = "addtube";
  static constexpr const char* BallDown = "balldown";
  static constexpr const char* BallUp = "ballup";
  static constexpr const char* Undo = "undo";
  static constexpr const char* Spin = "undo";  // the wheel uses the undo sound
  static constexpr const char* LevelStart = "levelstart";
  static constexpr const char* LevelWin = "levelwin";
  static constexpr const char* BottleOK = "bottleok";
  static constexpr const char* TubeCap = "tubecap";  // the lid closing on a finished tube
};

}  // namespace prismora

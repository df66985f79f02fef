// GameManager: the play state of the level being played.
//
// Sections
//   NodeRef      a reference to a board object that reads as none once the object is destroyed
//   UndoDatas    one undo entry per move
//   GameManager  the level being played, attempt counters, palette and theme colours, the play
//                clock; level start (numbered, special, daily), taps on tubes, undo, the step
//                limit, the win and what follows it
//
// The board's contents change at the tap: BottleChoose applies the tap to the play state's
// puzzle::Board (the one rule book: what moves, what a covered ball stops, what finishes, when
// the level is won), then moves the balls' references between tubes to mirror it; the tubes'
// tweens only move the pictures afterwards. Delayed steps (the win and lose
// dialogs 0.7 s later) belong to the open level screen, so nothing opens over a closed board.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/events.h"
#include "engine/math.h"
#include "engine/node.h"
#include "engine/resources.h"
#include "core/puzzle/board.h"
#include "engine/timer.h"
#include "profile/level_flow.h"

namespace prismora {

struct LevelData;
struct PlayerLevelJson;
class BottleController;
class BallController;
class GamePanel;

// ---- NodeRef ---------------------------------------------------------------------------------

// A board object that may be destroyed by a rebuild: get() is null once it is gone.
template <class T>
class NodeRef {
 public:
  NodeRef() = default;
  NodeRef(T* p) : ptr_(p), tok_(p ? p->token() : eng::OwnerToken{}) {}  // NOLINT
  T* get() const { return ptr_ && !tok_.expired() ? ptr_ : nullptr; }
  T* operator->() const { return get(); }
  explicit operator bool() const { return get() != nullptr; }
  bool operator==(const T* p) const { return get() == p; }

 private:
  T* ptr_ = nullptr;
  eng::OwnerToken tok_;
};

// ---- UndoDatas -------------------------------------------------------------------------------

struct UndoDatas {
  NodeRef<BottleController> LastPopBottle;   // the tube the balls left
  NodeRef<BottleController> LastPushBottle;  // the tube the balls went to
  // The balls moved, pushed in the order they were taken (top ball first); back() is the top.
  std::vector<NodeRef<BallController>> LastPopBalls;
};

// ---- GameManager -----------------------------------------------------------------------------

// Also the LevelFlow the level-end screens ask (a folder beneath this one).
class GameManager : public LevelFlow {
 public:
  static GameManager& Instance();
  static bool Exists();
  // Drops the instance (its clock and handlers go with it); the next Instance() makes a new one.
  static void Dispose();
  static void ResetForTests() { Dispose(); }
  ~GameManager() override;

  // ---- LevelFlow ----
  bool NoRewardLevel() const override { return IsNoRewardLevel; }
  int CurrentLevelHeight() const override { return LevelHeight; }
  std::shared_ptr<LevelData> CurrentLevelData() const override { return mCurrentLevelData; }
  GameManager(const GameManager&) = delete;
  GameManager& operator=(const GameManager&) = delete;

  // ---- play state ----
  // The board on screen as the rule book sees it: built by the level screen from the tubes it
  // spawned; every tap, undo and extra tube is applied here first and the tubes mirror it.
  puzzle::Board board;
  NodeRef<BottleController> FirstBottle;   // the selected tube (its top ball is lifted)
  NodeRef<BottleController> SecondBottle;  // the target, only during a tap
  bool gamePause = false;                  // the play clock does not count
  bool IsNoRewardLevel = false;            // replaying a numbered level below CurrentLevel
  std::shared_ptr<LevelData> mCurrentLevelData;  // none: a daily level
  int LevelHeight = 4;                     // balls per colour of a finished tube; > 4: special
  int StepLimit = -1;                      // moves left; -1 in the table: no limit
  std::vector<UndoDatas> undoDatas;        // a stack: back() is the last move
  int ReplayCount = 0;
  int TubeCount = 0;                       // extra-tube uses in this attempt
  int GameTime = 0;                        // seconds played in this attempt (not paused)
  int Step = 0;                            // moves made in this attempt
  std::map<int, eng::Color> ThemeColor;    // background colour by ThemeId % 1000
  std::array<eng::SpriteRef, 12> NormalImagePallet;  // ball sprite by colour 0..11
  int DailySelectDay = -1;                 // day of the year of the daily level; -1 otherwise
  std::shared_ptr<PlayerLevelJson> rankData;  // the server's level-rank answer; cleared on a win
  bool isWin = false;

  // ---- level start ----
  // refresh: start afresh (false resumes the level in progress); SPId != 0: that special level;
  // selectLevel: level number, -1 for PlayerData.CurrentLevel (clamped to the table's size).
  void StartLevel(bool refresh, int SPId, int selectLevel) override;
  // The daily level of day-of-year selectLevel.
  void StartDailyLevel(bool refresh, int selectLevel);
  // Resets the attempt for a replay of the same level and reports the level start.
  void RefreshLevel();
  // Loads NormalImagePallet for PlayerData.BallId ("gameballs_N/ball1".."ball12").
  void SetCollectionInfo();
  // The open level screen's no-move check (after every move, undo and extra tube).
  void NoMoveCheck();
  // Which balls of the level being started are covered: Hidden for LevelType 1, Mystery for a
  // daily level of height 4, else None.
  puzzle::CoverKind CoverKindNow() const;
  // Index of a tube of the open level screen; -1 when it is not one of its tubes.
  int TubeIndex(const BottleController* tube) const;

  // ---- moves ----
  void BottleChoose(BottleController* bottle);
  void OnClickUndo();
  void CheckGameLose();

  // ---- level end ----
  void GameWin();
  void WinAD();

  // ---- helpers ----
  // The open level screen, or null.
  GamePanel* Panel() const;
  // Theme colour for a ThemeId (default theme's colour for an unknown one).
  eng::Color ThemeColorFor(int themeId) const;
  // Seconds the play clock counts (1 s).
  static constexpr float kClockInterval = 1.0f;
  // Delay of the win and lose dialogs.
  static constexpr float kDialogDelay = 0.7f;

  // EventBus handlers.
  void OnRefreshCollection(int eventId, const eng::EventArgs& args);
  void OnUpdateLevelRankData(int eventId, const eng::EventArgs& args);

 private:
  GameManager();
  void EnsureClock();
  // Mirrors model tube `index` on `tube`; when it has just finished, plays its effect and (with
  // checkWin) lets the level screen check for the win.
  void FinishMirror(BottleController* tube, int index, bool checkWin);
  void ReportLevelStart();
  void ResetAttempt();
  // Owner of delayed actions: the open level screen, else this instance.
  eng::Owner DelayOwner() const;

  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
  eng::ResourceLoader loader_;
  eng::TimerHandle clock_;
  std::vector<eng::EventBus::HandlerId> handlers_;
  eng::EventBus* bus_ = nullptr;
};

}  // namespace prismora

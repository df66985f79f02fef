// GameManager: the play state of the level being played.
//
// The level itself is one value, `game` (puzzle::Game: board, lifted tube, steps, moves left,
// extra tube, move history), built from the level record by the one parser whenever a level
// starts. A tap, undo or extra-tube use is applied to it first; the outcome it returns says what
// happened, and the tubes and balls only animate that. Around the value this class keeps what
// the level screens and the player record need: the record, attempt counters, the play clock,
// palette and theme colours, level start (numbered, special, daily), the win and the loss.
// Delayed steps (the win and lose dialogs 0.7 s later) belong to the open level screen, so
// nothing opens over a closed board.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/events.h"
#include "engine/math.h"
#include "engine/node.h"
#include "engine/resources.h"
#include "core/puzzle/game.h"
#include "core/puzzle/level_code.h"
#include "engine/timer.h"
#include "profile/level_flow.h"

namespace prismora {

struct LevelData;
struct PlayerLevelJson;
class BottleController;
class BallController;
class GamePanel;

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
  bool SpecialLevel() const override { return game.special(); }
  std::shared_ptr<LevelData> CurrentLevelData() const override { return mCurrentLevelData; }
  int MovesMade() const override { return game.steps(); }
  std::string CodeLevelResult() const override;
  GameManager(const GameManager&) = delete;
  GameManager& operator=(const GameManager&) = delete;

  // ---- play state ----
  // The level in play: every tap, undo and extra tube is applied here; the screen shows it.
  puzzle::Game game;
  bool gamePause = false;                  // the play clock does not count
  bool IsNoRewardLevel = false;            // replaying a numbered level below CurrentLevel
  std::shared_ptr<LevelData> mCurrentLevelData;  // none: a daily level
  int ReplayCount = 0;
  int TubeCount = 0;                       // extra-tube uses in this attempt
  int GameTime = 0;                        // seconds played in this attempt (not paused)
  std::map<int, eng::Color> ThemeColor;    // background colour by ThemeId % 1000
  std::array<eng::SpriteRef, 12> NormalImagePallet;  // ball sprite by colour 0..11
  int DailySelectDay = -1;                 // day of the year of the daily level; -1 otherwise
  std::shared_ptr<PlayerLevelJson> rankData;  // the server's level-rank answer; cleared on a win
  // The last win's upload could not be made or did not reach the server (offline); cleared
  // when an upload starts or an answer arrives.
  bool rankFailed = false;
  // Sends the last win's upload again (the level ranking popup's retry); asks for an account
  // first when the record has none.
  void RetryRankUpload();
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
  // Builds `game` from the current record (mCurrentLevelData, or the daily level of
  // DailySelectDay) by the one parser; keepCounters: the steps and moves left of the attempt
  // stay. False (logged, and an empty board that takes no taps) when the record cannot be played.
  bool BuildGame(bool keepCounters);
  // Index of a tube of the open level screen; -1 when it is not one of its tubes.
  int TubeIndex(const BottleController* tube) const;

  // ---- code levels ----
  // A level from a code ("Play a code"): played as a numbered level is, with undo, the extra
  // tube and the hint, but it pays no coins and moves no level progress. mCurrentLevelData is a
  // stand-in record (Id 0) for the screens; the board comes from the code. minMoves: the fewest
  // moves the solver proved. Any other level start ends it, and so does leaving its screen.
  void StartCodeLevel(const puzzle::CodeLevel& level, const std::string& code, int minMoves);
  bool IsCodeLevel() const { return codeBoard_.has_value(); }
  int CodeLevelMinMoves() const { return IsCodeLevel() ? codeMinMoves_ : -1; }
  const std::string& CodeLevelCode() const { return code_; }
  void EndCodeLevel();

  // ---- moves ----
  void BottleChoose(BottleController* bottle);
  void OnClickUndo();
  // The extra-tube prop on the open level screen (its goods are the screen's to take first).
  puzzle::Outcome AddTube();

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
  void OnCreateAccount(int eventId, const eng::EventArgs& args);
  // Uploads a win (the level as the server reads it, the move count).
  void UploadWin(int32_t level, int32_t step);

 private:
  GameManager();
  struct Upload {
    int32_t level = 0;
    int32_t step = 0;
  };
  Upload lastUpload_;
  bool uploadAfterAccount_ = false;
  void EnsureClock();
  // After a move or undo: the finished tubes' effects, then the win.
  void Finished(const puzzle::Outcome& o);
  // After a tap the step limit consulted: the moves-left badges, and the loss.
  void CheckGameLose(const puzzle::Outcome& o);
  void ReportLevelStart();
  void ResetAttempt();
  // Owner of delayed actions: the open level screen, else this instance.
  eng::Owner DelayOwner() const;

  std::optional<puzzle::Board> codeBoard_;  // the code level's start
  std::string code_;
  int codeMinMoves_ = -1;
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
  eng::ResourceLoader loader_;
  eng::TimerHandle clock_;
  std::vector<eng::EventBus::HandlerId> handlers_;
  eng::EventBus* bus_ = nullptr;
};

}  // namespace prismora

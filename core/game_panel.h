// GamePanel: the level screen (Base layer, template assets/layouts/GamePanel.json).
//
// Sections
//   GamePanelData  the record it is opened with
//   BoardLayout    pure placement of the tubes in one or two rows (tested on its own)
//   GamePanel      skins, board build, HUD (plate, step counter, daily date, banner), replay,
//                  back, props (extra tube, undo), the level check and the no-move hint
//
// The tubes live under Center/AreaCenter (one row, fewer than 8 tubes) or Center/AreaTop and
// Center/AreaBottom (two rows from 8 tubes; the first ceil(n / 2) on top), named by their index,
// so "GamePanel/Center/AreaTop/0" is tube 0 of a two-row board.
//
// Keys: Escape is the back button, Ctrl+Z the undo button (only while the screen is the one the
// player sees: no popup open and nothing opened over it). The number keys pick tubes: 1 to 9 and
// 0 the first ten, Shift+1 to Shift+0 the next ten; while keys are in use (and a key can reach
// a tube: no dialog covers the board) every tube shows its key on a plate under it ("1".."0", "⇧1".."⇧0").
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "common/tube_geometry.h"
#include "engine/app.h"
#include "engine/events.h"
#include "engine/panels.h"
#include "engine/tween.h"
#include "engine/widgets.h"
#include "engine/widgets_extra.h"

namespace prismora {

struct LevelData;
class BottleController;

struct GamePanelData : eng::PanelData {
  GamePanelData() = default;
  GamePanelData(std::shared_ptr<LevelData> level, int day) : mCurrentLevelData(std::move(level)), DailySelectDay(day) {}
  std::shared_ptr<LevelData> mCurrentLevelData;  // none: a daily level
  int DailySelectDay = -1;
};

// Where the tubes of a board go. All numbers in reference units inside the board area (the
// rectangle between the top HUD and the bottom buttons; origin its bottom-left corner).
struct BoardLayout {
  // Width of one tube's place in a row (the 140-wide image plus a gap), before scaling.
  static constexpr float kSlotWidth = 150;
  // Room above a tube for the lifted ball (lift point 90 above the image, ball radius 56).
  static constexpr float kHeadRoom = 150;
  // Gap between two rows, before scaling.
  static constexpr float kRowGap = 40;
  // Height a tube of this capacity needs: image plus head room.
  static float SlotHeight(int capacity) {
    return static_cast<float>(tube_geometry::ImageHeight(capacity)) + kHeadRoom;
  }

  float scale = 1;             // the tubes' scale
  bool twoRows = false;
  int topCount = 0;            // tubes in the first row (all of them in one row)
  float rowHeight = 0;         // scaled slot height
  std::vector<float> rowBottom;  // bottom of each row (1 or 2 entries), board-area units
  std::vector<float> tubeX;      // centre x of every tube, board-area units

  // n tubes of `capacity`; twoRows as the board asks; maxScale: the scale the rules give
  // (1 unscaled, or tubeScale). The scale is lowered further when the tubes would not fit the area.
  // footRoom: room kept under every tube (the key plates), before scaling.
  static BoardLayout Compute(int n, int capacity, bool twoRows, float maxScale, float areaWidth, float areaHeight,
                             float footRoom = 0);
  // Two rows when they give the tubes a larger scale in this area than one row (a tie keeps
  // one row): how a wide window picks its rows.
  static bool TwoRowsBigger(int n, int capacity, float maxScale, float areaWidth, float areaHeight);
};

class GamePanel : public eng::Panel {
 public:
  static constexpr const char* kType = "GamePanel";
  // Reserved at the top (HUD) and bottom (prop buttons) of the screen; the board goes between,
  // kept the style sheet's screen-edge margin from the left and right edges (a full row of seven
  // tubes is scaled down slightly to keep it).
  static constexpr float kTopReserve = 340;
  static constexpr float kBottomReserve = 270;
  static constexpr float kSideMargin = 40;
  // A landscape screen (wider than tall): the level plate and the move counter share one line,
  // the prop buttons stand in a column at the right edge (a column of the same width is kept
  // free on the left so the board stays centred), and the board takes the rest, its rows chosen
  // to make the tubes biggest, scaled up to kWideMaxScale.
  static constexpr float kWideTopReserve = 240;
  static constexpr float kWideBottomReserve = 150;
  static constexpr float kWideSideColumn = 280;
  static constexpr float kWideButtonGap = 280;
  static constexpr float kWideMaxScale = 1.5f;
  static constexpr float kGuideDelay = 0.3f;
  static constexpr float kBannerDelay = 0.2f;
  static constexpr float kBannerTime = 1.5f;
  static constexpr float kRewardFollowUp = 0.2f;
  static constexpr float kConfettiDelay = 0.3f;  // after the winning tap
  // Tint of the extra-tube button once the tube is complete (the disabled grey, a little faded).
  static constexpr eng::Color kUsedUpTint = eng::Color::Rgb(0xA9AFB9, 0.75f);
  // The plate and start banner of a level played from a code.
  static constexpr const char* kCodeLevelPlate = "CODE";
  static constexpr const char* kCodeLevelTitle = "Player Level";

  // ---- state ----
  std::shared_ptr<GamePanelData> data;
  std::vector<eng::SpriteRef> mStartTipBg;  // 0 normal, 1 LevelDiff 3, 2 LevelDiff 4, 3 special
  std::vector<eng::SpriteRef> mStartBg;
  std::vector<BottleController*> bottleControllers;
  eng::ParticleEffect* mFinishTx = nullptr;
  eng::TweenHandle mNoMoveTipAni;
  bool noMoveTipPlaying = false;
  int height = 4;  // the level tubes' capacity - 1
  float tubeScale = 1;
  int samecolorcount = 0, receiveCount = 0, ballsAmount = 0;
  // The layout in use (for tests and the re-layout).
  BoardLayout layout;

  // ---- widgets ----
  eng::Image *ColorBg = nullptr, *BG = nullptr, *ThemeBG = nullptr;
  eng::Image* LevelBg = nullptr;
  eng::Text* LevelText = nullptr;
  eng::Image* SPLevelBg = nullptr;
  eng::Image* StepBg = nullptr;
  eng::Text* StepCount = nullptr;
  eng::Image* MovesLeftBg = nullptr;  // "MOVES LEFT" plate of a step-limited level
  eng::Text* MovesLeft = nullptr;
  eng::Node* DailyDate = nullptr;
  eng::Text *Day = nullptr, *Month = nullptr, *Year = nullptr;
  eng::Node* Center = nullptr;
  eng::Node *AreaTop = nullptr, *AreaCenter = nullptr, *AreaBottom = nullptr;
  eng::Button *ReplayBtn = nullptr, *BackBtn = nullptr, *UndoBtn = nullptr, *AddBtn = nullptr;
  eng::Image *UndoAD = nullptr, *UndoCountBG = nullptr, *AddAD = nullptr, *AddCountBG = nullptr;
  eng::Text *UndoCount = nullptr, *AddCount = nullptr;
  eng::Text* NoMove = nullptr;
  eng::Image *StartBg = nullptr, *GameStartBG = nullptr;
  eng::Text* LevelStarText = nullptr;
  eng::Node *JumpLevel = nullptr, *Test = nullptr;

  // ---- operations ----
  void SetCollection();
  void InitLevel();
  void RefreshLevel();
  void RefreshDailyLevel(int selectDay);
  // Prop counters and badges; the extra-tube button is greyed and ignores taps once the extra
  // tube is complete.
  void InitProp();
  void ReplayBtnClick();
  void BackBtnClick();
  void UndoBtnClick();
  void AddBtnClick();
  void GetWatchAdReward(int eventId, const eng::EventArgs& args);
  void VerifyIfLevelIsDone();
  // The no-move warning's question, asked of the board model: true when no tube is empty and
  // puzzle::Board::whole_run_fit finds nothing (the fit found is logged).
  bool CheckGameOver();
  void IsNoMove();
  // Shows the play state's Step on the counter.
  void ShowStep();
  // Shows the moves left of a step-limited level on its plate (hidden for other levels).
  void ShowMovesLeft();
  static constexpr int kFewMovesLeft = 3;
  // Tube i of the board, or null.
  BottleController* Bottle(int i) const;
  // Places every tube of bottleControllers: two rows above 7 tubes; scaleOneRow: a one-row board
  // is scaled by tubeScale (after an extra tube) instead of left unscaled (first build).
  void LayoutBoard(bool scaleOneRow);
  // The board area in world units.
  eng::Rect BoardArea() const;
  // True while the screen is laid out for a landscape window.
  bool wideLayout() const { return wideLayout_; }
  // A number key taps its tube (when a tap could reach it); false for other keys.
  bool PickTubeByKey(eng::Key k);
  // The key of tube `index` as its plate shows it ("" past the twentieth).
  static std::string KeyNumberText(int index);
  // Name of the plate node under each tube, and its gap below the tube's bottom.
  static constexpr const char* kKeyNumber = "KeyNumber";
  static constexpr float kKeyNumberGap = 14;
  static constexpr float kKeyNumberHeight = 72;
  // Room kept under each tube while the plates show (the board is laid out again for it).
  static constexpr float kKeyNumberRoom = kKeyNumberGap + kKeyNumberHeight + 10;
  // Shows or hides the number plates (made the first time they show).
  void ShowKeyNumbers(bool on);

 protected:
  void OnOpen(std::shared_ptr<eng::PanelData> d) override;
  void OnShowAgain(std::shared_ptr<eng::PanelData> d) override;
  void OnClose() override;
  // Lays the board out again when the window (and so the canvas) changed size.
  void Update(float dt) override;

 private:
  bool BindWidgets();
  void DestroyTubes();
  // Makes the tubes and balls of the play state's value, as its board holds them.
  void BuildTubes();
  void StartBanner();
  void StopNoMoveTip();
  bool IsFrontScreen() const;
  void Restart();
  eng::EventBus::HandlerId rewardHandler_ = 0;
  eng::EventBus::HandlerId purchaseHandler_ = 0;
  int shownMovesLeft_ = -2;  // what MovesLeftBg shows (-1 hidden, -2 not drawn yet)
  eng::EventBus* bus_ = nullptr;
  int keyListener_ = 0;
  // Canvas size and scaleOneRow of the last LayoutBoard.
  eng::Vec2 laidOutCanvas_{};
  bool laidOutScaleOneRow_ = false;
  float laidOutBannerRoom_ = 0;  // bottom strip kept free for a banner advert
  // Places the HUD and the prop buttons for a portrait or a landscape screen (from the
  // template's own places, remembered at the first call).
  void PlaceHud(bool wide, float bannerRoom);
  struct Place {
    eng::Node* node;
    eng::Vec2 anchorMin, anchorMax, pivot, position, size;
  };
  std::vector<Place> templatePlaces_;
  bool wideLayout_ = false;
  eng::Vec2 laidOutSize_{};  // the screen's own size at the last LayoutBoard
  bool platesShown_ = false;     // keys are in use: the key plates' room is wanted
  bool laidOutPlates_ = false;   // ... as the last LayoutBoard had it
};

}  // namespace prismora

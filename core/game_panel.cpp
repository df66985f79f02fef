/*
 * Runs the level screen: it draws the board kept by GameManager's puzzle game and passes button,
 * key and advert events on to it. Opening binds the widgets, dresses them in the worn skins, then
 * builds the tubes for a numbered, special, code or daily level; a null mCurrentLevelData selects
 * the daily path. The game holds the rules and counts, while the panel keeps a list of tube views
 * in the same index order, so both must be rebuilt together. BoardLayout does the pure arithmetic
 * of placing tubes, LayoutBoard applies it to the nodes, and Update repeats it when the window,
 * the banner or the key plates change.
 */
#include "core/game_panel.h"

#include <algorithm>
#include <cmath>
#include <ctime>

#include "core/ball_controller.h"
#include "core/bottle_controller.h"
#include "core/collection_info.h"
#include "core/dev_test_panel.h"
#include "common/event_id.h"
#include "core/game_manager.h"
#include "core/hint_controller.h"
#include "core/game_start.h"
#include "common/panel_records.h"
#include "core/load_table.h"
#include "core/tube_add_panel.h"
#include "engine/app.h"
#include "engine/log.h"
#include "engine/timer.h"
#include "platform/analytics.h"
#include "platform/android_units.h"
#include "common/game_ad_tag_const.h"
#include "platform/guide_ui_panel.h"
#include "profile/audio_manager.h"
#include "common/game_const.h"
#include "profile/game_model.h"
#include "profile/sp_level_panels.h"

namespace prismora {

namespace {
// Returns a reference, so a write through it, such as marking the special-level tip as seen, lands
// in the shared player record and not in a copy.
PlayerData& Record() { return GameModel::Instance().PlayerData; }

void ReportLevel(const char* event, int32_t level) {
  GameFireBaseReport::ReportEvent(event, {FireBaseAnalyticConst::level}, std::vector<int32_t>{level},
                                  {EventParamType::Int});
}

// Tolerates null, so an optional widget that the layout lacks can be switched without a check at
// each call.
void Show(eng::Node* n, bool on) {
  if (n) n->SetActive(on);
}
}  // namespace

// ---- BoardLayout -----------------------------------------------------------------------------

BoardLayout BoardLayout::Compute(int n, int capacity, bool twoRows, float maxScale, float areaWidth,
                                 float areaHeight, float footRoom) {
  // Finds one scale that fits the whole board, then derives each row's bottom and each tube's
  // centre from it. Results are measured from the bottom left corner of the area, in the parent's
  // units. An odd tube goes to the upper row: 9 tubes in two rows give cols = 5, so 5 above and 4
  // below.
  BoardLayout l;
  l.twoRows = twoRows;
  const int rows = twoRows ? 2 : 1;
  const int cols = twoRows ? (n + 1) / 2 : n;
  l.topCount = cols;
  const float slotH = SlotHeight(capacity) + footRoom;
  float s = maxScale > 0 ? maxScale : 1;
  // Width is shared by the fuller row only. With no tubes the division is skipped, since cols
  // would be zero.
  if (cols > 0) s = std::min(s, areaWidth / (static_cast<float>(cols) * kSlotWidth));
  // Height must hold the rows plus the gaps between them: two rows need 2 * slotH + kRowGap, one
  // row needs slotH alone. The gap shrinks with the same scale as the tubes, so it belongs inside
  // the divisor.
  s = std::min(s, areaHeight / (rows * slotH + (rows - 1) * kRowGap));
  // The floor keeps the scale positive when the area is empty or smaller than its margins; a zero
  // or negative scale would collapse or mirror the tubes.
  s = std::max(s, 0.05f);
  l.scale = s;
  l.rowHeight = slotH * s;
  const float gap = kRowGap * s;
  const float total = rows * l.rowHeight + (rows - 1) * gap;
  // Centres the block of rows vertically. Row 0 is the upper one, so the bottoms are counted
  // downwards from this top edge.
  const float top = areaHeight / 2 + total / 2;
  // The tubes stand footRoom above the bottom of their slot.
  for (int r = 0; r < rows; ++r) l.rowBottom.push_back(top - (r + 1) * l.rowHeight - r * gap + footRoom * s);
  for (int i = 0; i < n; ++i) {
    const bool first = !twoRows || i < cols;
    const int k = first ? cols : n - cols;  // tubes in this row
    const int j = first ? i : i - cols;     // place in the row
    // Each row is centred on its own count. Four tubes stand at -1.5, -0.5, 0.5 and 1.5 slots from
    // the middle, so a shorter lower row sits between the tubes of the upper one.
    l.tubeX.push_back(areaWidth / 2 + (static_cast<float>(j) - (k - 1) / 2.f) * kSlotWidth * s);
  }
  return l;
}

// Tries both arrangements and compares the scales. The small margin makes a tie go to one row, for
// instance when maxScale limits both. The room for key plates is not passed on, so showing the
// plates cannot change the number of rows.
bool BoardLayout::TwoRowsBigger(int n, int capacity, float maxScale, float areaWidth, float areaHeight) {
  if (n < 2) return false;
  const float one = Compute(n, capacity, false, maxScale, areaWidth, areaHeight).scale;
  const float two = Compute(n, capacity, true, maxScale, areaWidth, areaHeight).scale;
  return two > one + 1e-4f;
}

// ---- opening and closing ---------------------------------------------------------------------

void GamePanel::OnOpen(std::shared_ptr<eng::PanelData> d) {
  // Data of another type or none at all becomes an empty record, so later code finds a valid
  // pointer; with no level data in it, InitLevel takes the daily path.
  data = std::dynamic_pointer_cast<GamePanelData>(d);
  if (!data) data = std::make_shared<GamePanelData>();
  BottleController::RegisterType();
  // Must come before SetCollection and InitLevel, which write to the widgets found here. The
  // banner pictures below are likewise loaded before InitLevel, which picks from them by index.
  BindWidgets();
  for (int i = 0; i < 4; ++i) mStartTipBg.push_back(loader().LoadSprite("UI", "StartTipBg_" + std::to_string(i)));
  for (int i = 0; i < 3; ++i) mStartBg.push_back(loader().LoadSprite("UI", "StartBg_" + std::to_string(i)));
  SetCollection();
  bus_ = &eng::EventBus::Instance();
  rewardHandler_ = bus_->Register(
      EventId::RewardAd, [this](int id, const eng::EventArgs& a) { GetWatchAdReward(id, a); }, token());
  // A purchase made over the level screen (the shop opened by a prop dialog) brings props: the
  // badges show them at once. The record owner delivered the goods before this runs.
  purchaseHandler_ = bus_->Register(
      EventId::BuyProductSucceeded,
      [this](int id, const eng::EventArgs&) {
        if (id == EventId::BuyProductSucceeded) InitProp();
      },
      token());
  InitLevel();
  if (ReplayBtn) ReplayBtn->AddListener([this] { ReplayBtnClick(); });
  if (UndoBtn) UndoBtn->AddListener([this] { UndoBtnClick(); });
  if (AddBtn) AddBtn->AddListener([this] { AddBtnClick(); });
  if (BackBtn) BackBtn->AddListener([this] { BackBtnClick(); });
  DevTestPanel::Attach(*this);  // developer controls (debug mode only)
  HintController::Attach(*this);  // hint button and dead-end warning
  Show(Test, false);
  Show(JumpLevel, GameStart::Instance().isDebug);
  InitProp();
  if (eng::App* app = eng::App::Current()) {
    // Returns true just for a key that was acted on. Escape and Undo need this screen in front and
    // their button visible, so on level 1, where InitLevel hides the buttons, these keys do
    // nothing either.
    keyListener_ = app->AddKeyListener(
        [this](eng::Key k) {
          // A number key works wherever a tap on its tube would (the tutorial's hole too).
          if (eng::KeyPickIndex(k) >= 0) return PickTubeByKey(k);
          if (!IsFrontScreen()) return false;
          if (k == eng::Key::Escape && BackBtn && BackBtn->active_in_hierarchy()) {
            BackBtnClick();
            return true;
          }
          if (k == eng::Key::Undo && UndoBtn && UndoBtn->active_in_hierarchy()) {
            UndoBtnClick();
            return true;
          }
          return false;
        },
        token());
  }
}

// Rebuilds the board only when new GamePanelData comes with the call. Without it the tubes and the
// level in play stay as they were.
void GamePanel::OnShowAgain(std::shared_ptr<eng::PanelData> d) {
  if (auto rec = std::dynamic_pointer_cast<GamePanelData>(d)) {
    data = rec;
    DestroyTubes();
    InitLevel();
    InitProp();
  }
}

void GamePanel::OnClose() {
  // A handler id means something only to the bus that issued it, so it is handed back only if the
  // current instance is still that bus. Zeroing the ids makes a second close harmless.
  if (bus_ && rewardHandler_ && bus_ == &eng::EventBus::Instance()) bus_->Unregister(rewardHandler_);
  rewardHandler_ = 0;
  if (bus_ && purchaseHandler_ && bus_ == &eng::EventBus::Instance()) bus_->Unregister(purchaseHandler_);
  purchaseHandler_ = 0;
  if (keyListener_)
    if (eng::App* app = eng::App::Current()) app->RemoveKeyListener(keyListener_);
  keyListener_ = 0;
  loader().Release();
}

// Looks up widgets by their path in the layout, so renaming a node there breaks the link silently.
// Only Center and its three rows decide the result; the other widgets are optional and are checked
// for null where they are used.
bool GamePanel::BindWidgets() {
  ColorBg = FindAs<eng::Image>("ColorBg");
  BG = FindAs<eng::Image>("BG");
  ThemeBG = FindAs<eng::Image>("ThemeBG");
  LevelBg = FindAs<eng::Image>("Top/LevelBg");
  LevelText = FindAs<eng::Text>("Top/LevelBg/LevelText");
  SPLevelBg = FindAs<eng::Image>("Top/SPLevelBg");
  StepBg = FindAs<eng::Image>("Top/StepBg");
  StepCount = FindAs<eng::Text>("Top/StepBg/StepCount");
  MovesLeftBg = FindAs<eng::Image>("Top/MovesLeftBg");
  MovesLeft = FindAs<eng::Text>("Top/MovesLeftBg/MovesLeft");
  DailyDate = Find("Top/DailyDate");
  Day = FindAs<eng::Text>("Top/DailyDate/Day");
  Month = FindAs<eng::Text>("Top/DailyDate/Month");
  Year = FindAs<eng::Text>("Top/DailyDate/Year");
  Center = Find("Center");
  AreaTop = Find("Center/AreaTop");
  AreaCenter = Find("Center/AreaCenter");
  AreaBottom = Find("Center/AreaBottom");
  ReplayBtn = FindAs<eng::Button>("Top/ReplayBtn");
  BackBtn = FindAs<eng::Button>("Top/BackBtn");
  UndoBtn = FindAs<eng::Button>("Bottom/UndoBtn");
  AddBtn = FindAs<eng::Button>("Bottom/AddBtn");
  UndoAD = FindAs<eng::Image>("Bottom/UndoBtn/UndoAD");
  UndoCountBG = FindAs<eng::Image>("Bottom/UndoBtn/UndoCountBG");
  UndoCount = FindAs<eng::Text>("Bottom/UndoBtn/UndoCountBG/UndoCount");
  AddAD = FindAs<eng::Image>("Bottom/AddBtn/AddAD");
  AddCountBG = FindAs<eng::Image>("Bottom/AddBtn/AddCountBG");
  AddCount = FindAs<eng::Text>("Bottom/AddBtn/AddCountBG/AddCount");
  NoMove = FindAs<eng::Text>("NoMove");
  StartBg = FindAs<eng::Image>("StartBg");
  GameStartBG = FindAs<eng::Image>("StartBg/GameStartBG");
  LevelStarText = FindAs<eng::Text>("StartBg/GameStartBG/LevelStarText");
  JumpLevel = Find("JumpLevel");
  Test = Find("Test");
  mFinishTx = FindAs<eng::ParticleEffect>("mFinishTx");
  bool ok = Center && AreaTop && AreaCenter && AreaBottom;
  if (!ok) eng::LogError("GamePanel layout: Center/AreaTop, AreaCenter or AreaBottom is missing");
  return ok;
}

// ---- skins -----------------------------------------------------------------------------------

void GamePanel::SetCollection() {
  GameManager& gm = GameManager::Instance();
  const PlayerData& pd = Record();
  // A worn id of the wrong kind draws that kind's default; a missing picture draws the default's.
  auto serial = [&pd](CollectionButtonType kind) {
    std::string fault;
    int n = WornSerial(pd, kind, &fault);
    if (!fault.empty()) eng::LogWarning("level screen: " + fault);
    return n;
  };
  const int theme = serial(CollectionButtonType::Theme);
  const int bg = serial(CollectionButtonType::BG);
  serial(CollectionButtonType::Tube);  // the tubes read it themselves; this names a fault once
  // Hidden first, so a change back to the default theme, or an overlay picture that cannot be
  // loaded, leaves no old overlay on the board.
  Show(ThemeBG, false);
  if (ColorBg) ColorBg->color = gm.ThemeColorFor(theme);
  if (BG) {
    auto s = loader().LoadSprite("BG", std::string(GameConst::ResBGName) + std::to_string(bg));
    if (!s && bg != 1) {
      eng::LogWarning("level screen: background " + std::string(GameConst::ResBGName) + std::to_string(bg) +
                      " is missing; drawing " + GameConst::ResBGName + "1");
      s = loader().LoadSprite("BG", std::string(GameConst::ResBGName) + "1");
    }
    if (s) BG->SetSprite(s);
  }
  // Collection ids carry the serial in their last three digits, hence the remainder by 1000 before
  // comparing with the worn serial. The default theme has no overlay to load.
  if (theme != GameConst::DefaultTheme % 1000 && ThemeBG) {
    if (auto s = loader().LoadSprite("Theme", std::string(GameConst::ResThemeName) + std::to_string(theme))) {
      ThemeBG->SetSprite(s);
      ThemeBG->SetActive(true);
    } else {
      eng::LogWarning("level screen: theme overlay " + std::string(GameConst::ResThemeName) + std::to_string(theme) +
                      " is missing; the board is drawn without one");
    }
  }
  // Redresses tubes that already stand, for a skin changed during play. When the screen opens the
  // list is still empty and the loop does nothing. The colour index is checked against 0 to 11
  // before it picks a sprite from the palette.
  for (BottleController* tube : bottleControllers) {
    for (int i = 0; i < tube->ballsAmount; ++i)
      if (BallController* b = tube->balls[i]; b && b->ballColor && b->colorIndex >= 0 && b->colorIndex < 12)
        b->ballColor->SetSprite(gm.NormalImagePallet[b->colorIndex]);
    tube->SetTubeBG();
    tube->SetBottleInfo(tube->TopPosIndex - 1);
  }
}

// ---- board build -----------------------------------------------------------------------------

void GamePanel::StartBanner() {
  // Two nested delays: wait, show the banner, then hide it. The level and the player record are
  // read when the inner delay fires, so the tip depends on the level in play at that moment, not
  // on the one that started the banner.
  eng::Delay(this, kBannerDelay, [this] {
    AudioManager::Instance().PlaySound(AudioConst::LevelStart);
    Show(StartBg, true);
    eng::Delay(this, kBannerTime, [this] {
      Show(StartBg, false);
      PlayerData& pd = Record();
      GameManager& gm = GameManager::Instance();
      if (data && data->mCurrentLevelData && gm.game.special() && !gm.IsCodeLevel() && !pd.OpenSpTip) {
        eng::PanelManager* pm = eng::PanelManager::Current();
        // Marked as seen only once it was really shown.
        // The tip names the level's own limit (not what is left of it after early moves).
        const int limit = data->mCurrentLevelData->StepLimit;
        // A level without a limit passes -1 to the tip instead of 0, so that "no limit" is not
        // shown as zero moves.
        auto tip = std::make_shared<SPTipPanelData>(limit > 0 ? limit : -1);
        if (pm && pm->Open(LevelEndPanels::SPTipPanel, tip, eng::PanelLayer::Popup)) pd.OpenSpTip = true;
      }
    });
  });
}

// Sets up the HUD and builds the tubes for the level in data. Callers that replace a board must
// run DestroyTubes first, because only the list is cleared here and the old nodes would stay in
// their rows. The game must already hold the new level, since the capacity, step count and tubes
// are read from it.
void GamePanel::InitLevel() {
  GameManager& gm = GameManager::Instance();
  PlayerData& pd = Record();
  Show(StartBg, false);
  if (pd.CurrentLevel > 1) StartBanner();
  // Picks the banner's plate and band by index. A picture that is out of range or failed to load
  // leaves the current sprite in place.
  auto setBanner = [this](int tip, int band) {
    if (GameStartBG && tip < static_cast<int>(mStartTipBg.size()) && mStartTipBg[tip])
      GameStartBG->SetSprite(mStartTipBg[tip]);
    if (StartBg && band < static_cast<int>(mStartBg.size()) && mStartBg[band]) StartBg->SetSprite(mStartBg[band]);
  };
  std::shared_ptr<LevelData> rec = data ? data->mCurrentLevelData : nullptr;
  bottleControllers.clear();
  const puzzle::Game& game = gm.game;
  // Highest ball position, one less than the capacity; LayoutBoard adds the one back. It has to be
  // set before BuildTubes, which lays out the board.
  height = game.level_capacity() - 1;
  if (rec) {
    const int bh = rec->BottleHeight;
    // Taller tubes get a smaller share of the screen: a height of 6 on a screenScale of 1 gives
    // tubeScale 0.75, and heights outside 5 to 8 keep the full scale.
    float factor = bh == 8 ? 0.6f : bh == 7 ? 0.7f : bh == 6 ? 0.75f : bh == 5 ? 0.8f : 1.f;
    tubeScale = GameStart::screenScale * factor;
    Show(DailyDate, false);
    // A code level wears the numbered plate and step counter whatever its height.
    const bool spPlate = game.special() && !gm.IsCodeLevel();
    Show(LevelBg, !spPlate);
    Show(StepBg, !spPlate);
    Show(SPLevelBg, spPlate);
    // Resets the banner to the plain pictures, since the sprites of the previous level stay on the
    // widgets. Special levels and difficulties 3 and 4 override them further down.
    setBanner(0, 0);
    ShowStep();
    // A value unlike the -1 used for "no limit", so the next call cannot take its early return and
    // the plate of the previous level is hidden or redrawn.
    shownMovesLeft_ = -2;
    ShowMovesLeft();
    if (gm.IsCodeLevel()) {
      if (LevelStarText) LevelStarText->SetText(kCodeLevelTitle);
    } else if (game.special()) {
      if (LevelStarText) LevelStarText->SetText("Special Level");
      setBanner(3, 0);
    } else {
      if (LevelStarText) LevelStarText->SetText("LEVEL " + std::to_string(rec->Id));
      if (rec->LevelDiff == 3) setBanner(1, 1);
      if (rec->LevelDiff == 4) setBanner(2, 2);
    }
    // Comes after the last setBanner call, because the size is taken from the sprite that is set
    // at this point.
    if (GameStartBG) GameStartBG->SetNativeSize();
    // On level 1 the player has no replay, undo, extra tube or back button; they appear from level
    // 2 on.
    const bool props = pd.CurrentLevel > 1;
    Show(ReplayBtn, props);
    Show(UndoBtn, props);
    Show(AddBtn, props);
    Show(BackBtn, props);
    if (LevelText) LevelText->SetText(gm.IsCodeLevel() ? kCodeLevelPlate : "LEVEL " + std::to_string(rec->Id));
    BuildTubes();
    // Until the tutorial overlay is up the board takes no taps: the overlay's first step
    // expects the board as it was built.
    if (eng::Node* old = Find("GuideWait"); old && !old->destroyed()) old->Destroy();
    eng::Node* guideWait = nullptr;
    if (Record().GuideId == 0) {
      // An invisible node stretched over the screen that catches the taps. It is made only while
      // GuideId is 0, the state in which the tutorial opens.
      guideWait = Add<eng::Node>("GuideWait");
      guideWait->Stretch();
      guideWait->raycast_target = true;
    }
    // The delayed call holds a raw pointer to the cover, which a restart may have destroyed in the
    // meantime. The token tells whether the node still lives before it is touched.
    eng::OwnerToken waitToken = guideWait ? guideWait->token() : eng::OwnerToken();
    eng::Delay(this, kGuideDelay, [this, guideWait, waitToken] {
      if (guideWait && !waitToken.expired()) guideWait->Destroy();
      // Checked again after the wait: the tutorial may have moved on, or the board may have failed
      // to build, and the overlay needs the first tube's button to point at.
      if (Record().GuideId != 0 || bottleControllers.empty()) return;
      if (eng::PanelManager* pm = eng::PanelManager::Current())
        pm->Open<GuideUIPanel>(std::make_shared<GuideUIPanelData>(bottleControllers[0]->bottleBtn, 0),
                               eng::PanelLayer::Popup);
    });
    return;
  }
  // Daily level.
  const int day = data ? data->DailySelectDay : -1;
  tubeScale = GameStart::screenScale * (game.special() ? 0.8f : 1.f);
  Show(LevelBg, false);
  Show(SPLevelBg, false);
  Show(StepBg, false);
  Show(MovesLeftBg, false);
  // The plate has just been hidden directly, so the cached value is set to match; ShowMovesLeft
  // then sees no change for a daily level.
  shownMovesLeft_ = -1;
  Show(DailyDate, true);
  Show(ReplayBtn, true);
  Show(UndoBtn, true);
  Show(AddBtn, true);
  Show(BackBtn, true);
  std::time_t t = std::chrono::system_clock::to_time_t(GameStart::Instance().TimeNow);
  std::tm tm{};
  // Unlike localtime, localtime_r fills the caller's own struct and not a shared static one.
  // tm_year counts from 1900 and tm_mon from 0, so the month can index the name table as it is.
  localtime_r(&t, &tm);
  if (Year) Year->SetText(std::to_string(tm.tm_year + 1900));
  if (Month) Month->SetText(GameConst::Moths[tm.tm_mon]);
  // Turns a day of the year, counted from 1, into a day of the current month by its distance from
  // today. On 10 March of a common year tm_yday + 1 is 69, so selected day 67 gives 10 + 67 - 69 =
  // 8.
  if (Day) Day->SetText(std::to_string(tm.tm_mday + day - (tm.tm_yday + 1)));
  if (LevelStarText) LevelStarText->SetText("DAILYCHALLENGE");
  setBanner(0, 0);
  if (GameStartBG) GameStartBG->SetNativeSize();
  BuildTubes();
}

// Creates one view per tube of the game's board, with the same index in both. A missing row or a
// failed creation ends the build before the layout and the balls.
void GamePanel::BuildTubes() {
  const puzzle::Board& board = GameManager::Instance().game.board();
  const int n = board.tube_count();
  const bool twoRows = n >= 8;
  // The same rounding as in BoardLayout::Compute, so the upper row takes the odd tube here too.
  // LayoutBoard may still move tubes to other rows in a wide window.
  const int top = (n + 1) / 2;
  for (int i = 0; i < n; ++i) {
    eng::Node* parent = !twoRows ? AreaCenter : (i < top ? AreaTop : AreaBottom);
    if (!parent) {
      // A tube made without its row would belong to nothing (and never be freed).
      eng::LogError("GamePanel layout: the row for tube " + std::to_string(i) + " is missing; no board built");
      return;
    }
    BottleController* tube = BottleController::Create(loader(), parent, std::to_string(i));
    if (!tube) return;
    tube->SetBottleInfo(board.tube(i).capacity - 1);
    bottleControllers.push_back(tube);
  }
  // The tubes get their place and scale before the balls are spawned, so the balls go into tubes
  // that already stand where they belong.
  LayoutBoard(false);
  for (int t = 0; t < n; ++t) bottleControllers[t]->SpawnBalls(board.tube(t), board.cover_kind());
}

eng::Rect GamePanel::BoardArea() const {
  if (!Center) return {};
  return Center->WorldRect();
}

// Fits the board to the room that is left and moves the existing tubes, without recreating them.
// The laidOut values record the inputs used, and Update compares against them to decide when to
// run this again. With scaleOneRow a single upright row is capped at tubeScale instead of 1;
// AddBtnClick asks for that once the board has gained a tube.
void GamePanel::LayoutBoard(bool scaleOneRow) {
  if (!Center) return;
  laidOutScaleOneRow_ = scaleOneRow;
  if (eng::App* app = eng::App::Current()) laidOutCanvas_ = app->canvas_size();
  // While a banner is shown, the buttons and the board sit above it.
  const float bannerRoom = AndroidUnits::BannerShown() ? AndroidUnits::kBannerHeight : 0.f;
  laidOutBannerRoom_ = bannerRoom;
  // The screen fills the window: wider than tall is a landscape window.
  const eng::Vec2 own = RectSize();
  laidOutSize_ = own;
  const bool wide = own.x > own.y;
  PlaceHud(wide, bannerRoom);
  if (wide)
    Center->Stretch(kWideSideColumn, kWideBottomReserve + bannerRoom, kWideSideColumn, kWideTopReserve);
  else
    Center->Stretch(kSideMargin, kBottomReserve + bannerRoom, kSideMargin, kTopReserve);
  const int n = static_cast<int>(bottleControllers.size());
  // The upright rule: up to 7 tubes stand in one row, 8 or more in two. BuildTubes and AddBtnClick
  // use the same threshold when they choose a parent.
  bool twoRows = n > 7;
  float maxScale = (twoRows || scaleOneRow) ? tubeScale : 1.f;
  // Read only after Center has been stretched to its new margins; read earlier, it would give the
  // size from the previous layout.
  const eng::Vec2 area = Center->RectSize();
  if (wide) {
    // The room decides: the rows that make the tubes biggest, a special level's taller tubes
    // keeping their smaller share (tubeScale is below 1 only for them and on narrow screens).
    const float rule = GameStart::screenScale > 0 ? tubeScale / GameStart::screenScale : 1.f;
    maxScale = kWideMaxScale * std::min(1.f, rule);
    twoRows = BoardLayout::TwoRowsBigger(n, height + 1, maxScale, area.x, area.y);
  }
  // The key plates under the tubes get room of their own while they show.
  laidOutPlates_ = platesShown_;
  layout = BoardLayout::Compute(n, height + 1, twoRows, maxScale, area.x, area.y,
                                platesShown_ ? kKeyNumberRoom : 0.f);
  eng::Node* rowNodes[3] = {AreaTop, AreaCenter, AreaBottom};
  // Each row spans the full width and hangs from the bottom edge of Center, because the layout
  // counts rowBottom upwards from there.
  for (eng::Node* row : rowNodes) {
    row->anchor_min = {0, 0};
    row->anchor_max = {1, 0};
    row->pivot = {0.5f, 0};
    row->size = {0, layout.rowHeight};
  }
  Show(AreaCenter, !twoRows);
  Show(AreaTop, twoRows);
  Show(AreaBottom, twoRows);
  if (twoRows) {
    AreaTop->position = {0, layout.rowBottom[0]};
    AreaBottom->position = {0, layout.rowBottom[1]};
  } else {
    AreaCenter->position = {0, layout.rowBottom[0]};
  }
  for (int i = 0; i < n; ++i) {
    BottleController* tube = bottleControllers[i];
    // Tubes below topCount belong to the upper row, and sibling places start again at 0 in the
    // lower one: with topCount 5, tube 6 becomes child 1 of AreaBottom. The parent is changed only
    // if it differs, which covers tubes that switch rows when the layout does.
    const bool first = !twoRows || i < layout.topCount;
    eng::Node* parent = !twoRows ? AreaCenter : (first ? AreaTop : AreaBottom);
    if (tube->parent() != parent) tube->SetParent(parent, false);
    tube->SetSiblingIndex(first ? i : i - layout.topCount);
    tube->SetAnchor({0, 0});
    tube->pivot = {0.5f, 0};
    tube->position = {layout.tubeX[i], 0};
    tube->size.x = BoardLayout::kSlotWidth * layout.scale;
    tube->scale = {layout.scale, layout.scale};
  }
  // A ball on its way up flies to the lift point of the old layout: send it to the new one.
  if (BottleController* lifted = Bottle(GameManager::Instance().game.selected()))
    if (BallController* top = lifted->TopBall(); top && top->animated) top->Select(lifted->SelectWorld());
}

// Moves the HUD between the upright arrangement of the layout and the one for wide windows, and
// keeps it clear of the banner.
void GamePanel::PlaceHud(bool wide, float bannerRoom) {
  // The first call records the places as the layout file gave them. Later calls must not record
  // again, since the nodes may have been moved by then.
  if (templatePlaces_.empty()) {
    for (const char* name : {"Bottom", "Bottom/UndoBtn", "Bottom/AddBtn", "Bottom/HintBtn", "Top/LevelBg", "Top/SPLevelBg",
                             "Top/StepBg", "Top/DailyDate", "Top/DeadEndTip", "NoMove", "HintTip", "StartBg"})
      if (eng::Node* n = Find(name)) templatePlaces_.push_back({n, n->anchor_min, n->anchor_max, n->pivot, n->position, n->size});
  }
  // Every pass starts from the recorded places. The shifts below are relative, so without this the
  // banner's height would be added again at each layout.
  for (const Place& p : templatePlaces_) {
    p.node->anchor_min = p.anchorMin;
    p.node->anchor_max = p.anchorMax;
    p.node->pivot = p.pivot;
    p.node->position = p.position;
    p.node->size = p.size;
  }
  wideLayout_ = wide;
  auto at = [this](const char* name) { return Find(name); };
  if (!wide) {
    for (const char* name : {"Bottom", "NoMove", "HintTip"})
      if (eng::Node* n = at(name)) n->position.y += bannerRoom;
    return;
  }
  // The prop buttons: a column at the right edge, centred between the HUD and the bottom.
  if (eng::Node* bottom = at("Bottom")) {
    bottom->anchor_min = {1, 0};
    bottom->anchor_max = {1, 1};
    bottom->pivot = {1, 0.5f};
    // With vertical anchors at 0 and 1 the height is relative to the parent, so a negative value
    // cuts the reserves off. If the top reserve were 200 and the bottom one with the banner 100,
    // the height would be -300 and the offset -50: the column runs from 100 above the bottom to
    // 200 below the top.
    bottom->size = {kWideSideColumn, -(kWideTopReserve + kWideBottomReserve + bannerRoom)};
    bottom->position = {0, (kWideBottomReserve + bannerRoom - kWideTopReserve) / 2};
    int k = 0;
    for (const char* name : {"UndoBtn", "AddBtn", "HintBtn"}) {
      if (eng::Node* b = bottom->Find(name)) {
        b->SetAnchor({0.5f, 0.5f});
        // The offsets run 1, 0, -1 gaps, so undo is above, add in the middle and hint below. The
        // counter also advances for a missing button, which keeps the others in their places.
        b->position = {0, kWideButtonGap * static_cast<float>(1 - k)};
      }
      ++k;
    }
  }
  // The plate (level, special level or daily date) and the move counter side by side.
  constexpr float kPairGap = 30;
  for (const char* name : {"Top/LevelBg", "Top/SPLevelBg", "Top/DailyDate"})
    if (eng::Node* n = at(name)) n->position.x = -(n->size.x / 2 + kPairGap / 2);
  if (eng::Node* step = at("Top/StepBg")) {
    step->position.x = step->size.x / 2 + kPairGap / 2;
    // For a top pivot this holds the counter's middle at -165 whatever its height: 100 high gives
    // -115 less half of 100, and 80 high gives -125 less half of 80.
    step->position.y = -115 - (100 - step->size.y) / 2;  // centred on the plate's line
  }
  if (eng::Node* tip = at("Top/DeadEndTip")) tip->position.y = -(kWideTopReserve - 10);
  // The level's start banner runs across the whole window.
  if (eng::Node* n = at("StartBg")) n->size.x = std::max(n->size.x, RectSize().x);
  // The messages under the board.
  if (eng::Node* n = at("NoMove")) n->position.y = 30 + bannerRoom;
  if (eng::Node* n = at("HintTip")) n->position.y = 85 + bannerRoom;
}

// Returns false when the key stands for no tube on this board or the tube cannot be reached, so
// the caller can report the key as unused.
bool GamePanel::PickTubeByKey(eng::Key k) {
  const int index = eng::KeyPickIndex(k);
  BottleController* tube = Bottle(index);
  eng::App* app = eng::App::Current();
  if (!tube || !tube->bottleBtn || !app) return false;
  // The key taps the tube as a finger would: what covers the board (a dialog, the tutorial's
  // overlay outside its hole) stops it the same way.
  eng::Vec2 at;
  if (!app->focus().Focusable(*tube->bottleBtn, &at)) return false;
  app->focus().Focus(tube->bottleBtn);
  app->KeyTap(at);
  return true;
}

// Labels the first twenty tubes by the digit keys: index 0 is "1", index 9 is "0", and indexes 10
// to 19 repeat the digits behind an upward arrow. Beyond that there is no key, and the empty text
// means no plate.
std::string GamePanel::KeyNumberText(int index) {
  if (index < 0 || index >= 20) return "";
  const int digit = (index + 1) % 10;
  return (index >= 10 ? "\u21e7" : "") + std::to_string(digit);
}

// Plates are made the first time they are needed and afterwards only switched on and off. As
// children of the tube they move and disappear with it, so a rebuilt board starts without any.
void GamePanel::ShowKeyNumbers(bool on) {
  for (size_t i = 0; i < bottleControllers.size(); ++i) {
    BottleController* tube = bottleControllers[i];
    eng::Node* plate = tube->Find(kKeyNumber);
    const std::string text = KeyNumberText(static_cast<int>(i));
    if (!plate) {
      if (!on || text.empty()) continue;
      // A dark plate with the number, just under the tube (the tube's scale applies to both).
      auto p = std::make_unique<eng::Image>(kKeyNumber);
      p->color = eng::Color::Rgb(0x11131F, 0.78f);
      p->SetAnchor({0.5f, 0});  // the tube's bottom edge
      p->pivot = {0.5f, 1};
      p->position = {0, -kKeyNumberGap};
      // The wider plate is for labels with the arrow, whose text is longer than one byte.
      p->size = {text.size() > 1 ? 120.f : 84.f, kKeyNumberHeight};
      auto t = std::make_unique<eng::Text>("Text");
      t->Stretch();
      t->font_size = 54;
      t->bold = true;
      t->color = eng::Color::Rgb(0xFFFFFF);
      t->SetText(text);
      p->AddChild(std::move(t));
      // Ownership goes to the tube here; the plain pointer that comes back is used only to switch
      // the plate.
      plate = tube->AddChild(std::move(p));
    }
    plate->SetActive(on);
  }
}

// Runs every frame, so each part does its work only on a change: the moves plate compares a cached
// number and the layout its recorded inputs.
void GamePanel::Update(float) {
  if (bottleControllers.empty()) return;
  ShowMovesLeft();
  eng::App* app = eng::App::Current();
  if (!app) return;
  // The plates show while number keys are in use and can reach a tube (not under a dialog; in
  // the tutorial, the tube in its hole is enough).
  bool keys = app->keys_in_use();
  if (keys) {
    keys = false;
    for (BottleController* tube : bottleControllers)
      if (tube->bottleBtn && app->focus().Focusable(*tube->bottleBtn)) {
        keys = true;
        break;
      }
  }
  const eng::Vec2 canvas = app->canvas_size();
  const eng::Vec2 own = RectSize();
  const float bannerRoom = AndroidUnits::BannerShown() ? AndroidUnits::kBannerHeight : 0.f;
  // Their room is kept while keys are in use, covered or not: the board does not shift under
  // every dialog.
  platesShown_ = app->keys_in_use();
  // LayoutBoard stores the values compared here, so one change causes one new layout and the next
  // frame is quiet again. The last scaleOneRow is passed on, so turning the window does not undo
  // the scaling chosen after an added tube.
  if (canvas.x != laidOutCanvas_.x || canvas.y != laidOutCanvas_.y || own.x != laidOutSize_.x ||
      own.y != laidOutSize_.y || bannerRoom != laidOutBannerRoom_ || platesShown_ != laidOutPlates_)
    LayoutBoard(laidOutScaleOneRow_);
  ShowKeyNumbers(keys);
}

// The rows own the tubes and bottleControllers holds plain pointers to them, so the list must be
// emptied together with the nodes.
void GamePanel::DestroyTubes() {
  for (eng::Node* row : {AreaCenter, AreaTop, AreaBottom})
    if (row) row->DestroyChildren();
  bottleControllers.clear();
}

// Redraws the screen from the level GameManager now holds, so the manager has to be switched or
// reset before this call. IsNoMove comes last because it judges the new board and may animate the
// add button.
void GamePanel::RefreshLevel() {
  if (!data) data = std::make_shared<GamePanelData>();
  data->mCurrentLevelData = GameManager::Instance().mCurrentLevelData;
  DestroyTubes();
  InitLevel();
  InitProp();  // the counters may have changed since the screen opened (chest prizes, purchases)
  IsNoMove();
}

void GamePanel::RefreshDailyLevel(int selectDay) {
  if (!data) data = std::make_shared<GamePanelData>();
  // The null level is what sends InitLevel down the daily path; the selected day is used there for
  // the date.
  data->mCurrentLevelData = nullptr;
  data->DailySelectDay = selectDay;
  DestroyTubes();
  InitLevel();
  InitProp();
  IsNoMove();
}

// Gives null for an index outside the board, including a negative one, so callers can pass a
// selection or key index unchecked as long as they test the result.
BottleController* GamePanel::Bottle(int i) const {
  if (i < 0 || i >= static_cast<int>(bottleControllers.size())) return nullptr;
  return bottleControllers[i];
}

// ---- HUD -------------------------------------------------------------------------------------

void GamePanel::ShowMovesLeft() {
  // A step-limited level shows its moves left on the plate where other levels count moves
  // (daily levels have no limit); the number turns red for the last three.
  const puzzle::Game& game = GameManager::Instance().game;
  const int left = data && data->mCurrentLevelData ? game.limited_moves_left() : -1;
  if (left == shownMovesLeft_) return;
  shownMovesLeft_ = left;
  Show(MovesLeftBg, left >= 0);
  if (MovesLeft && left >= 0) {
    MovesLeft->SetText(std::to_string(left));
    MovesLeft->color = left <= kFewMovesLeft ? eng::Color{1.f, 0.42f, 0.38f, 1.f} : eng::Color{1, 1, 1, 1};
  }
}

void GamePanel::ShowStep() {
  if (StepCount) StepCount->SetText(std::to_string(GameManager::Instance().game.steps()));
}

// Matches the prop buttons to the player's stock: a count while some are left, the advert mark at
// zero. Once the extra tube is complete the add button shows neither mark and is tinted and
// disabled, however many tubes are in stock.
void GamePanel::InitProp() {
  const PlayerData& pd = Record();
  Show(UndoAD, pd.UndosLeft <= 0);
  Show(UndoCountBG, pd.UndosLeft > 0);
  if (UndoCount) UndoCount->SetText(std::to_string(pd.UndosLeft));
  const bool tubeDone = GameManager::Instance().game.extra_tube_complete();
  Show(AddAD, !tubeDone && pd.BottleAddLeft <= 0);
  Show(AddCountBG, !tubeDone && pd.BottleAddLeft > 0);
  if (AddCount) AddCount->SetText(std::to_string(pd.BottleAddLeft));
  if (AddBtn) {
    AddBtn->interactable = !tubeDone;
    AddBtn->color = tubeDone ? kUsedUpTint : eng::Color{};
  }
}

bool GamePanel::IsFrontScreen() const {
  if (!active_in_hierarchy() || !parent()) return false;
  // The last child is drawn on top of its siblings, so any other screen placed after this one
  // means it is covered. Popups are looked for separately below.
  if (parent()->children().empty() || parent()->children().back().get() != this) return false;
  if (eng::PanelManager* pm = eng::PanelManager::Current())
    for (eng::Panel* p : pm->OpenPanels())
      if (p->layer() == eng::PanelLayer::Popup && p->active_in_hierarchy()) return false;
  return true;
}

// The order matters: the manager resets the game first, then the panel rebuilds its views from
// that state.
void GamePanel::Restart() {
  GameManager::Instance().RefreshLevel();
  RefreshLevel();
}

void GamePanel::ReplayBtnClick() {
  GameManager& gm = GameManager::Instance();
  // An advert is tried only while ReplayCount is 0; if none can be shown, the restart happens at
  // once. With a count above 0 the condition short-circuits and ShowAD is not called. The count
  // goes up in either case.
  if (gm.ReplayCount != 0 || !AndroidUnits::ShowAD(GameAdTagConst::levelRestart, true)) Restart();
  // Otherwise the advert is showing and the restart follows its RewardAd.
  gm.ReplayCount += 1;
  ReportLevel(FireBaseAnalyticConst::LevelReStart, Record().CurrentLevel);
}

void GamePanel::BackBtnClick() {
  AudioManager::Instance().PlaySound(AudioConst::ButtonClick);
  GameManager& gm = GameManager::Instance();
  eng::PanelManager* pm = eng::PanelManager::Current();
  if (data && data->mCurrentLevelData) {
    // Leaving a code level ends it: the hub's level button goes on with the numbered levels.
    if (gm.IsCodeLevel()) gm.EndCodeLevel();
    if (pm) pm->Open(LevelEndPanels::HomePanelNew, std::make_shared<HomePanelNewData>(), eng::PanelLayer::Base);
    gm.gamePause = true;
    GameFireBaseReport::ReportEvent(FireBaseAnalyticConst::QuitHome, {FireBaseAnalyticConst::level},
                                    std::vector<std::string>{std::to_string(Record().CurrentLevel)},
                                    {EventParamType::Int});
  } else {
    AndroidUnits::ShowAD(GameAdTagConst::dailyLevelBack, true);
    auto home = std::make_shared<HomePanelNewData>();
    home->isDaily = true;
    if (pm) pm->Open(LevelEndPanels::HomePanelNew, home, eng::PanelLayer::Base);
  }
}

// Expects a success flag and then the advert's tag, and ignores events of another shape. Only the
// tube reward looks at the flag's value; the restart goes ahead either way, and the undo case just
// redraws the badges.
void GamePanel::GetWatchAdReward(int eventId, const eng::EventArgs& args) {
  if (eventId != EventId::RewardAd || args.size() < 2) return;
  const bool* ok = eng::ArgBool(args, 0);
  const std::string* tag = eng::ArgText(args, 1);
  if (!ok || !tag) return;
  if (*tag == GameAdTagConst::levelRestart) {
    Restart();
  } else if (*tag == GameAdTagConst::getTube) {
    // Goes through the normal button path, which spends one tube from the stock. The reward must
    // therefore have been credited by the time the delay ends, otherwise the click opens the tube
    // dialog again.
    if (*ok) eng::Delay(this, kRewardFollowUp, [this] { AddBtnClick(); });
  } else if (*tag == GameAdTagConst::getUndo) {
    eng::Delay(this, kRewardFollowUp, [this] { InitProp(); });
  }
}

// ---- props -----------------------------------------------------------------------------------

void GamePanel::UndoBtnClick() {
  AudioManager::Instance().ShortShake();
  GameManager::Instance().OnClickUndo();
  InitProp();
}

// Spends one extra tube and lets the game decide whether an existing tube grows or a new one joins
// the board. A completed extra tube or an empty stock ends the call before anything is spent.
void GamePanel::AddBtnClick() {
  AudioManager::Instance().ShortShake();
  AudioManager::Instance().PlaySound(AudioConst::ButtonClick);
  GameManager& gm = GameManager::Instance();
  if (gm.game.extra_tube_complete()) return;
  PlayerData& pd = Record();
  if (pd.BottleAddLeft <= 0) {
    if (eng::PanelManager* pm = eng::PanelManager::Current())
      pm->Open(TubeAddPanel::kType, nullptr, eng::PanelLayer::Popup);
    return;
  }
  Goods tube;
  tube.tubes = 1;
  if (!GameModel::Instance().Spend(tube)) return;
  gm.TubeCount += 1;
  GameFireBaseReport::ReportEvent(FireBaseAnalyticConst::UseTube, {FireBaseAnalyticConst::level},
                                  std::vector<std::string>{std::to_string(pd.CurrentLevel)}, {EventParamType::Int});
  AudioManager::Instance().PlaySound(AudioConst::AddTube);
  const puzzle::Outcome o = gm.AddTube();
  if (o.kind == puzzle::Outcome::Kind::TubeGrown) {
    // The view is given the highest ball position, so a tube grown to capacity 3 passes 2.
    if (BottleController* tube = Bottle(o.tube)) tube->SetBottleInfo(o.capacity - 1);
  } else if (o.kind == puzzle::Outcome::Kind::TubeAdded) {
    const int n = static_cast<int>(bottleControllers.size());
    // The old count is also the new tube's index and name. The row is only a first parent, which
    // the tube needs to be owned; LayoutBoard then moves it, and any others, to the row they
    // belong in.
    eng::Node* row = n + 1 > 7 ? AreaBottom : AreaCenter;
    BottleController* tube = row ? BottleController::Create(loader(), row, std::to_string(n)) : nullptr;
    if (tube) {
      tube->SetBottleInfo(o.capacity - 1);
      bottleControllers.push_back(tube);
      LayoutBoard(true);
    }
  } else if (o.kind == puzzle::Outcome::Kind::Refused) {
    eng::LogError(o.error);
  }
  InitProp();  // after the growth, so a complete tube shows its button used up
  // The added room may have ended a dead end, so the message and the pulsing button are judged
  // again.
  IsNoMove();
}

// ---- level end -------------------------------------------------------------------------------

void GamePanel::VerifyIfLevelIsDone() {
  GameManager& gm = GameManager::Instance();
  if (gm.isWin) return;  // a level ends once
  if (!gm.game.won()) return;
  gm.GameWin();
  // The confetti bursts once the last ball is down.
  if (mFinishTx) eng::Delay(this, kConfettiDelay, [this] { mFinishTx->Play(); });
}

// True only when the game is stuck. The rest does not affect the answer: with no empty tube on the
// board it stores and logs one run that still fits, and when an empty tube is found it returns
// before that.
bool GamePanel::CheckGameOver() {
  const puzzle::Game& game = GameManager::Instance().game;
  if (game.stuck()) return true;
  const puzzle::Board& board = game.board();
  for (const puzzle::Tube& t : board.tubes())
    if (t.count == 0) return false;
  // Not stuck with every tube in use: a run fits somewhere (named for the developer).
  if (std::optional<puzzle::Board::RunFit> fit = board.whole_run_fit()) {
    samecolorcount = fit->run;
    receiveCount = fit->room;
    ballsAmount = board.tube(fit->move.to).count;
    eng::LogInfo("removeTubeID" + std::to_string(fit->move.from) + ",reciveTubeID" + std::to_string(fit->move.to) +
                 ",receiveCount" + std::to_string(receiveCount) + ",samecolorcount" + std::to_string(samecolorcount));
  }
  return false;
}

// The pulse can be stopped at any point of its swing, so the button's scale is put back to 1 by
// hand.
void GamePanel::StopNoMoveTip() {
  mNoMoveTipAni.Kill();
  noMoveTipPlaying = false;
  if (AddBtn) AddBtn->scale = {1, 1};
}

// Shows or clears the dead-end message after the board changes; players up to level 9 do not get
// it. The add button pulses only if an extra tube would help, so a dead end it cannot solve shows
// the message alone.
void GamePanel::IsNoMove() {
  if (Record().CurrentLevel <= 9) return;
  if (CheckGameOver()) {
    if (GameManager::Instance().game.extra_tube_helps()) {
      // The flag keeps a second endless pulse from starting on top of the first when the check
      // runs again in the same dead end.
      if (!noMoveTipPlaying && AddBtn) {
        mNoMoveTipAni = eng::Scale(AddBtn, 1.15f, 0.4f).SetEase(eng::Ease::InOutQuad).SetLoops(-1, eng::LoopType::Yoyo);
        noMoveTipPlaying = true;
      }
    } else {
      StopNoMoveTip();
    }
    Show(NoMove, true);
  } else {
    StopNoMoveTip();
    Show(NoMove, false);
  }
}

}  // namespace prismora

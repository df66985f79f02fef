/*
 * Runs a level from its start to its win or loss. A start picks the record, BuildGame turns it
 * into the `game` value, and the level screen is opened or refreshed to show it. A tap or undo is
 * applied to that value first, and the returned outcome then drives the tube and ball views, the
 * win check and, for taps, the loss check. The kind of level is held in shared state: codeBoard_
 * set means a code level, otherwise a null mCurrentLevelData means a daily one. GameWin saves the
 * result before the delayed dialogs, and rank answers come back through event handlers.
 */
#include "core/game_manager.h"

#include <algorithm>
#include <cmath>
#include <ctime>

#include "core/ball_controller.h"
#include "core/bottle_controller.h"
#include "core/collection_info.h"
#include "common/event_id.h"
#include "core/game_panel.h"
#include "common/panel_records.h"
#include "core/load_table.h"
#include "core/lose_panel.h"
#include "core/undo_add_panel.h"
#include "engine/log.h"
#include "engine/panels.h"
#include "common/player_server.h"
#include "common/server_records.h"
#include "platform/analytics.h"
#include "platform/android_units.h"
#include "common/game_ad_tag_const.h"
#include "platform/guide_ui_panel.h"
#include "profile/audio_manager.h"
#include "profile/endless_levels.h"
#include "common/game_const.h"
#include "profile/game_model.h"

namespace prismora {

namespace {
// A function-local static is built on first use, so Instance, Exists and Dispose share one slot
// without depending on the order in which globals are constructed.
std::unique_ptr<GameManager>& Slot() {
  static std::unique_ptr<GameManager> instance;
  return instance;
}

eng::PanelManager* Panels() { return eng::PanelManager::Current(); }

void ReportLevel(const char* event, int32_t level) {
  GameFireBaseReport::ReportEvent(event, {FireBaseAnalyticConst::level}, std::vector<int32_t>{level},
                                  {EventParamType::Int});
}
}  // namespace

GameManager& GameManager::Instance() {
  auto& s = Slot();
  if (!s) s.reset(new GameManager());
  return *s;
}

bool GameManager::Exists() { return Slot() != nullptr; }

void GameManager::Dispose() { Slot().reset(); }

// Loads the palette, then registers the three handlers with alive_ as their owner. The bus and the
// handler ids are kept so the destructor can unregister from the same bus.
GameManager::GameManager() {
  ThemeColor = {
      {1, {0.074f, 0.31f, 0.615f, 1}},   {2, {0.2f, 0.576f, 0.67f, 1}},    {3, {0.133f, 0.129f, 0.411f, 1}},
      {4, {0.227f, 0.137f, 0.345f, 1}},  {5, {0.08f, 0.055f, 0.15f, 1}},   {100, {0.047f, 0.207f, 0.345f, 1}},
      {101, {0.047f, 0.11f, 0.23f, 1}},  {102, {0.2f, 0.133f, 0.733f, 1}}, {103, {0.333f, 0.133f, 0.662f, 1}},
      {104, {0.313f, 0.165f, 0.227f, 1}},
  };
  SetCollectionInfo();
  bus_ = &eng::EventBus::Instance();
  eng::OwnerToken owner = alive_;
  handlers_.push_back(bus_->Register(
      EventId::RefreshCollection, [this](int id, const eng::EventArgs& a) { OnRefreshCollection(id, a); }, owner));
  handlers_.push_back(bus_->Register(
      EventId::UpdateLevelRankData, [this](int id, const eng::EventArgs& a) { OnUpdateLevelRankData(id, a); },
      owner));
  handlers_.push_back(bus_->Register(
      EventId::CreateAccount, [this](int id, const eng::EventArgs& a) { OnCreateAccount(id, a); }, owner));
  EnsureClock();
}

GameManager::~GameManager() {
  clock_.Cancel();
  // Handler ids mean something only to the bus that issued them, so they are given back only while
  // that bus is still the current one.
  if (bus_ && bus_ == &eng::EventBus::Instance())
    for (auto h : handlers_) bus_->Unregister(h);
  alive_.reset();
  loader_.Release();
}

void GameManager::EnsureClock() {
  // Does nothing while the clock runs, so each level start can call it again. If no scheduler
  // existed at construction, a later start gets the clock going.
  if (clock_.IsActive() || !eng::Scheduler::Current()) return;
  clock_ = eng::Scheduler::Current()->Repeat(eng::Owner(std::weak_ptr<int>(alive_)), kClockInterval, -1, [this] {
    // A pause skips the count instead of stopping the timer, so resuming needs nothing but
    // gamePause set to false.
    if (!gamePause) ++GameTime;
  });
}

void GameManager::SetCollectionInfo() {
  std::string fault;
  int serial = WornSerial(GameModel::Instance().PlayerData, CollectionButtonType::Ball, &fault);
  if (!fault.empty()) eng::LogWarning(fault);
  std::string group = std::string(GameConst::ResBallBundleName) + std::to_string(serial);
  // The chosen set is loaded through a temporary loader, so the old palette and its loader stay
  // untouched until the replacement is settled.
  eng::ResourceLoader fresh;
  bool ok = true;
  std::array<eng::SpriteRef, 12> pallet;
  for (int i = 1; i <= 12; ++i) {
    pallet[i - 1] = fresh.LoadSprite(group, "ball" + std::to_string(i));
    if (!pallet[i - 1]) ok = false;
  }
  // One missing sprite rejects the whole set, so colours from two sets are never mixed. Set 1 is
  // itself the fallback: when it is incomplete there is nothing to retry, and its empty entries
  // stay empty.
  if (!ok && serial != 1) {
    eng::LogError("ball set " + group + " is incomplete; using " + GameConst::ResBallBundleName + "1");
    for (int i = 1; i <= 12; ++i)
      pallet[i - 1] = fresh.LoadSprite(std::string(GameConst::ResBallBundleName) + "1", "ball" + std::to_string(i));
  }
  NormalImagePallet = pallet;
  // `fresh` lives until the function returns, so the new sprites still have a loader while the old
  // references are dropped and loader_ takes over.
  loader_.Release();
  // Keep the sprites referenced by this instance's loader.
  for (auto& s : NormalImagePallet)
    if (s) loader_.LoadSprite(s->group, s->name);
}

eng::Color GameManager::ThemeColorFor(int themeId) const {
  // Only the last three digits choose the colour: 2101 % 1000 = 101 finds entry 101, while 1007
  // gives 7, which has no entry and gets entry 1. Entry 1 must therefore stay in the table,
  // because at() throws without it.
  auto it = ThemeColor.find(themeId % 1000);
  if (it != ThemeColor.end()) return it->second;
  return ThemeColor.at(1);
}

GamePanel* GameManager::Panel() const {
  eng::PanelManager* pm = Panels();
  return pm ? pm->Get<GamePanel>() : nullptr;
}

eng::Owner GameManager::DelayOwner() const {
  if (GamePanel* p = Panel()) return eng::Owner(p);
  return eng::Owner(std::weak_ptr<int>(alive_));
}

void GameManager::NoMoveCheck() {
  if (GamePanel* p = Panel()) p->IsNoMove();
}

void GameManager::ReportLevelStart() {
  if (IsCodeLevel()) return;  // not a level of the tables
  ReportLevel(!game.special() ? FireBaseAnalyticConst::LevelStart : FireBaseAnalyticConst::SPLevelStart,
              GameModel::Instance().PlayerData.CurrentLevel);
}

// Clears the counters kept beside the board; steps and moves left live in `game` and are reset by
// BuildGame(false).
void GameManager::ResetAttempt() {
  ReplayCount = 0;
  TubeCount = 0;
  GameTime = 0;
}

bool GameManager::BuildGame(bool keepCounters) {
  std::string error;
  std::optional<puzzle::LevelRecord> rec;
  std::vector<std::string> leftOut;
  if (codeBoard_) {
    const puzzle::Game old = game;
    game = puzzle::Game(*codeBoard_, puzzle::RecordKind::Level, -1);
    if (keepCounters) game.keep_counters(old);
    return true;
  }
  if (mCurrentLevelData) {
    rec = puzzle::make_record_leaving_out(FieldsOf(*mCurrentLevelData), &leftOut, &error);
  } else if (auto daily = LoadTable::Instance().DailyLevel(DailySelectDay)) {
    rec = puzzle::make_record_leaving_out(FieldsOf(*daily), &leftOut, &error);
  } else {
    error = "the daily level of day " + std::to_string(DailySelectDay) + " is not in the table";
  }
  for (const std::string& note : leftOut) eng::LogError("level board: " + note);
  // The old value is copied before `game` is replaced, as keep_counters needs it afterwards. The
  // counters are carried over even when the new record could not be played.
  const puzzle::Game old = game;
  if (rec) {
    game = puzzle::Game(*rec);
  } else {
    eng::LogError("level board cannot be played: " + error + "; no board built");
    game = puzzle::Game();
  }
  if (keepCounters) game.keep_counters(old);
  return rec.has_value();
}

// ---- level start ---------------------------------------------------------------------------

void GameManager::StartLevel(bool refresh, int SPId, int selectLevel) {
  EnsureClock();
  EndCodeLevel();
  const PlayerData& pd = GameModel::Instance().PlayerData;
  const LoadTable& tables = LoadTable::Instance();
  DailySelectDay = -1;
  if (selectLevel == -1) selectLevel = pd.CurrentLevel;
  // Past the table the levels are made (EndlessLevels), up to the highest level number. The last
  // id equals the number of records in a table without gaps; a record left out at load must not
  // hide the levels after it.
  const int last = tables.levels.empty() ? 0 : tables.levels.rbegin()->first;
  // Keeps the number between 1 and kMaxLevelNumber: 0 becomes 1, and a number above the maximum
  // becomes the maximum.
  if (selectLevel > kMaxLevelNumber) selectLevel = kMaxLevelNumber;
  if (selectLevel < 1) selectLevel = 1;
  // True when selectLevel will decide the board. Special levels and resumed records do not use it,
  // so they must not trigger the skip below, which can change the player's level.
  const bool numbered = refresh ? SPId == 0 : !mCurrentLevelData;
  const bool pastTable = last > 0 && selectLevel > last;
  if (numbered && !pastTable) {
    // A numbered level that cannot be played (left out of the table) is skipped: the next one
    // is played instead, and the player's own level moves past it.
    auto next = tables.levels.lower_bound(selectLevel);
    // lower_bound finds the first level at or after the wanted one. With levels 6 and 8 but no 7
    // in the table, asking for 7 finds 8; asking for 6 finds 6 and changes nothing.
    if (next != tables.levels.end() && next->first != selectLevel) {
      eng::LogWarning("StartLevel: level " + std::to_string(selectLevel) + " cannot be played; level " +
                      std::to_string(next->first) + " instead");
      // pd refers to this same record, so the later IsNoRewardLevel test sees the moved level.
      // Skipping from 7 to 8 compares 8 < 8, and the level still counts as a first play.
      if (selectLevel == pd.CurrentLevel) GameModel::Instance().PlayerData.CurrentLevel = next->first;
      selectLevel = next->first;
    }
  }
  gamePause = false;

  std::shared_ptr<LevelData> record;
  bool fresh = true;
  // Finds the record of a numbered level: from the table up to `last`, beyond it from
  // EndlessLevels. With an empty table `last` is 0 and the table is asked, which ends in the error
  // below.
  auto numberedLevel = [&](int id) -> std::shared_ptr<LevelData> {
    if (!(last > 0 && id > last)) return tables.Level(id);
    EndlessLevels& endless = EndlessLevels::Instance();
    std::shared_ptr<LevelData> made = endless.Ready(id, tables.levelAb);
    if (!made) {
      // Normally made while the level before was played; a start straight into it waits.
      eng::LogWarning("StartLevel: level " + std::to_string(id) + " is not made yet; waiting for it");
      made = endless.Wait(id, tables.levelAb);
    }
    if (!made) {
      // Never seen: no candidate of the level could be proven winnable. The last table level
      // is played instead, so the player is not stuck.
      eng::LogError("StartLevel: level " + std::to_string(id) + " could not be made; the last table level instead");
      made = tables.Level(last);
    }
    return made;
  };
  if (refresh) {
    record = SPId != 0 ? tables.SpecialLevel(SPId) : numberedLevel(selectLevel);
  } else if (mCurrentLevelData) {
    // Resuming keeps the record, the board and the attempt counters; `fresh` turned off is what
    // skips the reset further down.
    record = mCurrentLevelData;
    fresh = false;
  } else {
    record = numberedLevel(selectLevel);
  }
  // The record is checked before mCurrentLevelData or `game` is assigned, so a failed lookup
  // neither builds a board nor opens a screen.
  if (!record) {
    if (SPId != 0) eng::LogError("StartLevel: special level " + std::to_string(SPId) + " is not in the table");
    else eng::LogError("StartLevel: level " + std::to_string(selectLevel) + " is not in the table");
    return;
  }
  mCurrentLevelData = record;
  // The level after this one, when it lies past the table, is made while this one is played.
  if (SPId == 0 && last > 0 && record->Id + 1 > last && record->Id < kMaxLevelNumber)
    EndlessLevels::Instance().Prefetch(record->Id + 1, tables.levelAb);
  if (fresh) {
    isWin = false;
    ResetAttempt();
    BuildGame(false);
  }
  // A resumed attempt keeps its own flag: a replay continued from the home screen stays a replay.
  if (fresh) IsNoRewardLevel = selectLevel < pd.CurrentLevel;

  eng::PanelManager* pm = Panels();
  if (!pm) {
    eng::LogError("StartLevel: no panel manager");
    return;
  }
  // A missing screen is opened even for a resumed attempt, and takes its board from `game`. An
  // open screen is refreshed only for a fresh start, since a resumed one already shows the right
  // board.
  GamePanel* panel = Panel();
  if (!panel) {
    ReportLevelStart();
    pm->Open<GamePanel>(std::make_shared<GamePanelData>(record, -1), eng::PanelLayer::Base);
  } else if (fresh) {
    ReportLevelStart();
    panel->RefreshLevel();
  }
}

void GameManager::StartDailyLevel(bool refresh, int selectLevel) {
  EnsureClock();
  // Must come before BuildGame, which would otherwise rebuild the code board instead of the daily
  // one.
  EndCodeLevel();
  // The null record marks the level as daily: BuildGame then looks up DailySelectDay, and GameWin
  // and WinAD take their daily branches.
  mCurrentLevelData = nullptr;
  DailySelectDay = selectLevel;
  if (refresh) {
    isWin = false;
    ReplayCount = TubeCount = GameTime = 0;
  }
  gamePause = false;
  // The board is built from the table in both cases. Without refresh, the steps and moves left
  // carry over to it, and the attempt counters above keep their values too.
  BuildGame(!refresh);
  IsNoRewardLevel = false;
  eng::PanelManager* pm = Panels();
  if (!pm) {
    eng::LogError("StartDailyLevel: no panel manager");
    return;
  }
  GamePanel* panel = Panel();
  if (!panel) pm->Open<GamePanel>(std::make_shared<GamePanelData>(nullptr, selectLevel), eng::PanelLayer::Base);
  else panel->RefreshDailyLevel(selectLevel);  // the screen shows the value just built
}

// ---- code levels ---------------------------------------------------------------------------

void GameManager::StartCodeLevel(const puzzle::CodeLevel& level, const std::string& code, int minMoves) {
  std::string error;
  // The code is turned into a board before any state changes, so a refused code leaves the level
  // in play as it was.
  std::optional<puzzle::Board> board = puzzle::code_level_board(level, &error);
  if (!board) {
    eng::LogError("StartCodeLevel: the level of code " + code + " cannot be played: " + error);
    return;
  }
  EnsureClock();
  DailySelectDay = -1;
  codeBoard_ = std::move(board);
  code_ = code;
  codeMinMoves_ = minMoves;
  auto record = std::make_shared<LevelData>();
  record->Id = 0;
  record->BottleCount = level.tube_count();
  record->BottleHeight = level.height;
  mCurrentLevelData = record;
  isWin = false;
  gamePause = false;
  ResetAttempt();
  BuildGame(false);
  IsNoRewardLevel = true;
  eng::PanelManager* pm = Panels();
  if (!pm) {
    eng::LogError("StartCodeLevel: no panel manager");
    return;
  }
  // A level screen paused beneath the hub is built again and comes to the front.
  pm->Open<GamePanel>(std::make_shared<GamePanelData>(record, -1), eng::PanelLayer::Base);
}

void GameManager::EndCodeLevel() {
  // Without this test, every numbered or daily start would clear the record of a normal level in
  // progress, and resuming would be impossible.
  if (!codeBoard_) return;
  codeBoard_.reset();
  code_.clear();
  codeMinMoves_ = -1;
  mCurrentLevelData = nullptr;
  IsNoRewardLevel = false;
}

std::string GameManager::CodeLevelResult() const {
  // An empty text tells the caller there is nothing to compare. Otherwise 14 steps against a
  // minimum of 12 gives "14 moves - best possible 12", and 12 steps adds " - perfect!".
  if (!IsCodeLevel() || codeMinMoves_ < 0) return {};
  const int steps = game.steps();
  std::string line = std::to_string(steps) + " moves - best possible " + std::to_string(codeMinMoves_);
  if (steps <= codeMinMoves_) line += " - perfect!";
  return line;
}

void GameManager::RefreshLevel() {
  if (isWin) {
    // The board just won is played again (Retry on the ranking popup): it can be won again,
    // and that win counts as a replay of an earlier level (no second advance or reward).
    isWin = false;
    // A first win of level 7 has moved CurrentLevel to 8, so 7 < 8 marks the retry as a replay.
    // Special levels do not advance CurrentLevel, so the comparison would mean nothing for them.
    if (mCurrentLevelData && !game.special() &&
        mCurrentLevelData->Id < GameModel::Instance().PlayerData.CurrentLevel)
      IsNoRewardLevel = true;
  }
  gamePause = false;
  ResetAttempt();
  BuildGame(false);
  ReportLevelStart();
}

void GameManager::OnRefreshCollection(int eventId, const eng::EventArgs&) {
  if (eventId != EventId::RefreshCollection) return;
  SetCollectionInfo();
  if (GamePanel* p = Panel()) p->SetCollection();
}

void GameManager::OnUpdateLevelRankData(int eventId, const eng::EventArgs& args) {
  if (eventId != EventId::UpdateLevelRankData) return;
  if (args.empty()) {
    rankFailed = true;  // the upload did not reach the server
    return;
  }
  // ArgRecord checks the type first; the static cast on the next line relies on that. An argument
  // of another type leaves the last answer and rankFailed unchanged.
  if (eng::ArgRecord<PlayerLevelJson>(args, 0)) {
    rankData = std::static_pointer_cast<PlayerLevelJson>(std::get<std::shared_ptr<eng::EventRecord>>(args[0]));
    rankFailed = false;
  } else {
    eng::LogWarning("UpdateLevelRankData: argument 0 is not a level-rank answer; ignored");
  }
}

void GameManager::OnCreateAccount(int eventId, const eng::EventArgs&) {
  // Only an answer that a win is waiting for matters here. The wait is cleared before uploading,
  // so one answer sends the win at most once.
  if (eventId != EventId::CreateAccount || !uploadAfterAccount_) return;
  uploadAfterAccount_ = false;
  // The record owner heard the answer first: with an id the waiting win goes up now.
  if (!GameModel::Instance().PlayerData.Id.empty()) {
    UploadWin(lastUpload_.level, lastUpload_.step);
  } else {
    rankFailed = true;
    // An empty argument list is the sign of a failed upload, so other listeners hear of the
    // failure the same way as when the server is not reached.
    eng::EventBus::Instance().Send(EventId::UpdateLevelRankData, {});
  }
}

void GameManager::UploadWin(int32_t level, int32_t step) {
  rankData = nullptr;
  rankFailed = false;
  // Remembered before any early return, so that RetryRankUpload and OnCreateAccount can send the
  // same win later.
  lastUpload_ = {level, step};
  const auto& pd = GameModel::Instance().PlayerData;
  PlayerServer* server = PlayerServer::Get("PutData");
  if (!server) {
    rankFailed = true;
    return;
  }
  if (pd.Id.empty()) {
    // No account yet (the first start was offline): ask for one; the win goes up with its answer.
    uploadAfterAccount_ = true;
    GameModel::Instance().AskForAccount();
    // If no request is under way after asking, no answer will come to end the wait, so the upload
    // is marked as failed at once.
    if (!GameModel::Instance().AccountAsked()) {
      uploadAfterAccount_ = false;
      rankFailed = true;
    }
    return;
  }
  server->PutData(pd.Id, level, pd.NickName, pd.UserIcon, step);
}

void GameManager::RetryRankUpload() {
  if (lastUpload_.level < 1) {
    rankFailed = true;  // no win to send: nothing will answer
    return;
  }
  UploadWin(lastUpload_.level, lastUpload_.step);
}

// ---- moves ---------------------------------------------------------------------------------

int GameManager::TubeIndex(const BottleController* tube) const {
  GamePanel* p = Panel();
  if (!p || !tube) return -1;
  for (size_t i = 0; i < p->bottleControllers.size(); ++i)
    if (p->bottleControllers[i] == tube)
      return i < static_cast<size_t>(game.board().tube_count()) ? static_cast<int>(i) : -1;
  return -1;
}

// Effects start before the win check. Tubes without a view are skipped, and without an open screen
// the win is not checked here.
void GameManager::Finished(const puzzle::Outcome& o) {
  GamePanel* panel = Panel();
  for (int t : o.finished)
    if (BottleController* tube = panel ? panel->Bottle(t) : nullptr) tube->PlayDoneEffect();
  if (o.won && panel) panel->VerifyIfLevelIsDone();
}

void GameManager::BottleChoose(BottleController* bottle) {
  if (!bottle) return;
  const int t = TubeIndex(bottle);
  if (t < 0) {
    eng::LogWarning("tap on tube " + bottle->name() + ", which the board does not hold; ignored");
    return;
  }
  // The test applies only when nothing is lifted; with a ball already lifted, a tap on a tube
  // still receiving balls goes through.
  GamePanel* panel = Panel();
  // A tube whose balls are still moving cannot be lifted (the value has no clock).
  if (game.selected() < 0 && bottle->AnyBallIsMoving()) return;
  // The rules are decided here in one step. The cases below change no rules state; they only bring
  // the views into line with the outcome.
  const puzzle::Outcome o = game.apply(puzzle::Action::tap(t));
  // Reads the board after the tap, so it describes the ball that is on top now; an empty tube
  // gives false instead of reading index -1.
  auto covered = [this](int i) {
    const puzzle::Tube& tube = game.board().tube(i);
    return tube.count > 0 && tube.balls[tube.count - 1].covered;
  };
  using K = puzzle::Outcome::Kind;
  switch (o.kind) {
    case K::Selected:
      bottle->SelectBall();
      return;  // a lift is no step
    case K::PutBack:
      bottle->UnselectBall(covered(t));
      if (panel) panel->ShowStep();
      break;
    case K::SelectionMoved:
      if (BottleController* S = panel ? panel->Bottle(o.put_back) : nullptr) S->UnselectBall(covered(o.put_back));
      bottle->SelectBall();
      break;
    case K::Moved: {
      BottleController* S = panel ? panel->Bottle(o.move.from) : nullptr;
      // The move has already been counted in `game`, so a missing source view skips the animation
      // but still reaches the loss check below.
      if (!S) break;
      std::vector<BallController*> run = S->TakeTopBalls(o.balls);
      const eng::Vec2 lift = S->SelectWorld();
      const int moved = static_cast<int>(run.size());
      for (int i = 0; i < moved; ++i) {
        eng::Vec2 d = run[i]->WorldPosition() - lift;
        std::optional<eng::Vec2> firstPos;
        // A ball away from the lift point goes there first. An offset of (0, 0.5) gives 0.25, well
        // above 1e-10, so firstPos is set; a ball already at the lift point gets none, which
        // avoids a leg of zero length.
        if (d.x * d.x + d.y * d.y >= 1e-10f) firstPos = lift;
        // For a run of three balls, i is 0, 1 and 2, and only the ball with i = 2 is marked as the
        // last.
        bottle->ReceiveBall(run[i], firstPos, i == moved - 1, i);
      }
      S->Mirror(game.board().tube(o.move.from));
      NoMoveCheck();
      bottle->Mirror(game.board().tube(t));
      Finished(o);
      if (panel) panel->ShowStep();
      break;
    }
    default:
      return;  // Ignored: nothing lifted, nothing counted
  }
  CheckGameLose(o);
}

void GameManager::CheckGameLose(const puzzle::Outcome& o) {
  // isWin is tested as well, so a level already marked as won sends no moves-left event and cannot
  // open the lose dialog.
  if (!o.step_check || isWin) return;
  eng::EventBus::Instance().Send(EventId::StepRefresh, {static_cast<int32_t>(game.moves_left())});
  if (!o.lost) return;
  GameModel::Instance().SaveData();  // a lost level ends too: a save point
  // Copied now because the dialog opens later, when the record may have changed. It is 0 for a
  // daily level, which has no record.
  int32_t spId = mCurrentLevelData ? mCurrentLevelData->Id : 0;
  eng::Delay(DelayOwner(), kDialogDelay, [this, spId] {
    // Tested again because the level may have been won during the 0.7 s delay.
    if (isWin) return;
    if (eng::PanelManager* pm = Panels())
      pm->Open(LosePanel::kType, std::make_shared<LosePanelData>(spId), eng::PanelLayer::Popup);
  });
}

void GameManager::OnClickUndo() {
  PlayerData& pd = GameModel::Instance().PlayerData;
  if (pd.UndosLeft <= 0) {
    if (eng::PanelManager* pm = Panels()) pm->Open(UndoAddPanel::kType, nullptr, eng::PanelLayer::Popup);
    return;
  }
  GamePanel* panel = Panel();
  if (game.history().empty() || !panel) return;
  // A copy, not a reference: applying the undo changes the history, and the two tube indexes are
  // still needed afterwards.
  const puzzle::Move last = game.history().back().move;
  BottleController* T = panel->Bottle(last.to);
  BottleController* S = panel->Bottle(last.from);
  // The balls of the last move must have landed first (the value has no clock).
  if (!T || !S || T->AnyBallIsMoving()) return;
  const puzzle::Outcome o = game.apply(puzzle::Action::undo());
  if (o.kind == puzzle::Outcome::Kind::NothingToUndo) return;
  // A lifted ball is put down before the kind is checked, so its view follows the board even when
  // the undo itself is refused below.
  if (o.put_back >= 0)
    if (BottleController* sel = panel->Bottle(o.put_back)) {
      const puzzle::Tube& tube = game.board().tube(o.put_back);
      sel->UnselectBall(tube.count > 0 && tube.balls[tube.count - 1].covered);
    }
  if (o.kind != puzzle::Outcome::Kind::Undone) {
    eng::LogError(o.error + "; nothing undone");
    return;
  }
  // Balls return one at a time from the top of the receiving tube, without animation. Both tubes
  // are mirrored from the board afterwards.
  for (int i = 0; i < o.balls; ++i) {
    BallController* ball = T->TopBall();
    T->SetBallsAmount();
    S->ReceiveBallNoAni(ball);
  }
  T->Mirror(game.board().tube(last.to));
  NoMoveCheck();
  S->Mirror(game.board().tube(last.from));
  Finished(o);
  AudioManager::Instance().PlaySound(AudioConst::Undo);
  GameFireBaseReport::ReportEvent(FireBaseAnalyticConst::UseUndo, {FireBaseAnalyticConst::level},
                                  std::vector<std::string>{std::to_string(pd.CurrentLevel)},
                                  {EventParamType::Int});
  Goods undo;
  undo.undos = 1;
  // Paid last, so each early return above costs the player nothing.
  GameModel::Instance().Spend(undo);
}

// Changes only the value; counting the use in TubeCount and showing the new tube are left to the
// caller.
puzzle::Outcome GameManager::AddTube() { return game.apply(puzzle::Action::add_tube()); }

// ---- level end -----------------------------------------------------------------------------

void GameManager::GameWin() {
  // Set before anything else, so a lose dialog that is still waiting out its delay sees the win
  // and stays closed.
  isWin = true;
  PlayerData& pd = GameModel::Instance().PlayerData;
  if (IsCodeLevel()) {
    // Nothing to record or pay: the win panel shows how the solution compares.
    gamePause = true;
    eng::Delay(DelayOwner(), kDialogDelay, [] {
      if (eng::PanelManager* pm = Panels()) pm->Open(LevelEndPanels::WinPanel, nullptr, eng::PanelLayer::Popup);
    });
    return;
  }
  if (!mCurrentLevelData) {
    // The end of a level is a save point.
    const int32_t day = DailySelectDay;
    // The day is captured by value, so the commit does not depend on DailySelectDay, which the
    // next level start overwrites.
    GameModel::Instance().Commit([day](PlayerData& p) { p.ChallengeInfo[day] = 1; });
    eng::Delay(DelayOwner(), kDialogDelay, [this] { WinAD(); });
    gamePause = true;
    return;
  }
  const LevelData& rec = *mCurrentLevelData;
  if (IsNoRewardLevel) {
    const int Step = game.steps();
    GameModel::Instance().Commit([&](PlayerData& p) {
      const int32_t* best = p.Steps.get(rec.Id);
      // Keeps the lowest count: with a best of 20, a replay in 18 steps stores 18 and one in 22
      // changes nothing. The upload below sends this attempt's count either way.
      if (!best || Step < *best) p.Steps[rec.Id] = Step;
    });
    UploadWin(rec.Id, Step);
    eng::Delay(DelayOwner(), kDialogDelay, [this] { WinAD(); });
    gamePause = true;
    return;
  }
  if (rec.Id == 1)
    if (eng::PanelManager* pm = Panels()) pm->Close(GuideUIPanel::kType);
  const int Step = game.steps();
  // Read once, so the wheel's opening day and the first-day test below use the same moment.
  // GameModel's own clock is preferred when one is set.
  std::time_t now = GameModel::Instance().now ? GameModel::Instance().now() : std::time(nullptr);
  // The win, the level chest step its panel shows, and the wheel opening at level 10 are one
  // commit: a kill on the win panel or in the next level keeps all of them.
  GameModel::Instance().Commit([&](PlayerData& p) {
    if (rec.Id == 1) p.GuideId = 1;
    if (!game.special()) {
      p.Steps[rec.Id] = Step;
      p.CurrentLevel = PlayerData::SaturatingAdd(p.CurrentLevel, 1);
      // Tested after the advance, so winning level 9 is what opens the wheel. Special levels do
      // not reach this point.
      if (p.CurrentLevel == 10) {
        p.SpinTimes = 3;
        p.BonusTimes = 0;
        p.SpinSlider = 0;
        std::tm tm{};
        localtime_r(&now, &tm);
        p.SpinOpenDay = tm.tm_mday;
        p.SpinOpenDate = PlayerData::FormatDate(now);
      }
    }
    // The win panel (WinAD) shows the chest for numbered levels, and for special ones before the
    // interstitials start.
    if (!game.special() || p.CurrentLevel <= GameConst::InterstitialUnlockLevel - 1)
      p.WinCoinSlider = std::min(PlayerData::SaturatingAdd(p.WinCoinSlider, 1), PlayerData::kChestCeiling);
  });
  if (!game.special()) {
    UploadWin(pd.CurrentLevel, Step);
    // The commit has already advanced CurrentLevel, so this is one above the level just won: 9
    // means level 8 was passed, as the event names show.
    const int lv = pd.CurrentLevel;
    const char* passEvent = nullptr;
    const char* passLog = nullptr;
    if (lv == 9) passEvent = FireBaseAnalyticConst::PassLevel8, passLog = "PassLevel8";
    if (lv == 11) passEvent = FireBaseAnalyticConst::PassLevel10, passLog = "PassLevel10";
    if (lv == 13) passEvent = FireBaseAnalyticConst::PassLevel12, passLog = "PassLevel12";
    if (lv == 16) passEvent = FireBaseAnalyticConst::PassLevel15, passLog = "PassLevel15";
    if (passEvent) {
      std::time_t midnight = 0;
      // The window is 86400 seconds counted from the midnight of the first opening, not from its
      // hour. After an opening at 18:00 it closes six hours later.
      if (pd.FirstOpenMidnight(&midnight) && std::difftime(now, midnight) < 86400.0) {
        eng::LogInfo(passLog);
        ReportLevel(passEvent, lv);
      }
    }
  }
  // Stops the play clock, so GameTime no longer grows behind the win dialogs.
  gamePause = true;
  // Names, values and types are matched by position, so a new parameter must be added at the same
  // place in all three lists.
  GameFireBaseReport::ReportEvent(
      !game.special() ? FireBaseAnalyticConst::LevelComplete : FireBaseAnalyticConst::SPLevelComplete,
      {FireBaseAnalyticConst::level, FireBaseAnalyticConst::restart, FireBaseAnalyticConst::addtube,
       FireBaseAnalyticConst::duration, FireBaseAnalyticConst::step},
      std::vector<int32_t>{pd.CurrentLevel - 1, ReplayCount, TubeCount, GameTime, Step},
      {EventParamType::Int, EventParamType::Int, EventParamType::Int, EventParamType::Int, EventParamType::Int});
  eng::Delay(DelayOwner(), kDialogDelay, [this] { WinAD(); });
}

void GameManager::WinAD() {
  eng::PanelManager* pm = Panels();
  const PlayerData& pd = GameModel::Instance().PlayerData;
  // CurrentLevel already includes the level just won, and the test means "at or above
  // InterstitialUnlockLevel". Below that level, daily and special wins also end in the plain
  // WinPanel.
  if (pd.CurrentLevel > GameConst::InterstitialUnlockLevel - 1) {
    if (!mCurrentLevelData) {
      AndroidUnits::ShowAD(GameAdTagConst::dailyLevelWin, true);
      if (pm)
        pm->Open(LevelEndPanels::DailyWinPanel, std::make_shared<DailyWinPanelData>(DailySelectDay),
                 eng::PanelLayer::Popup);
      return;
    }
    AndroidUnits::ShowAD(GameAdTagConst::levelWin, true);
    if (game.special()) {
      if (pm) pm->Open(LevelEndPanels::SPWinPanel, nullptr, eng::PanelLayer::Popup);
      return;
    }
  } else if (pd.CurrentLevel == GameConst::BannerUnlockLevel) {
    // Asked for only when CurrentLevel equals BannerUnlockLevel exactly, not after each later win.
    AndroidUnits::ShowBanner(true);
  }
  if (pm) pm->Open(LevelEndPanels::WinPanel, nullptr, eng::PanelLayer::Popup);
}

}  // namespace prismora

#include "core/hint_controller.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "common/event_id.h"
#include "common/game_const.h"
#include "common/panel_records.h"
#include "core/ball_controller.h"
#include "core/bottle_controller.h"
#include "core/game_manager.h"
#include "core/game_panel.h"
#include "core/load_table.h"
#include "engine/app.h"
#include "engine/events.h"
#include "engine/log.h"
#include "engine/panels.h"
#include "platform/analytics.h"
#include "profile/audio_manager.h"
#include "profile/game_model.h"

namespace prismora {

namespace {

constexpr const char* kNodeName = "HintController";
constexpr float kTipTime = 2.5f;

const char* PayName(HintController::PayWay w) { return w == HintController::PayWay::Ad ? "ad" : "coin"; }

}  // namespace

HintController* HintController::Attach(GamePanel& panel) {
  for (const auto& c : panel.children())
    if (auto* existing = dynamic_cast<HintController*>(c.get())) return existing;
  return panel.Add<HintController>(&panel);
}

HintController* HintController::Current() {
  GamePanel* panel = GameManager::Exists() ? GameManager::Instance().Panel() : nullptr;
  if (!panel) return nullptr;
  for (const auto& c : panel->children())
    if (auto* h = dynamic_cast<HintController*>(c.get())) return h;
  return nullptr;
}

puzzle::HintBudget& HintController::Budget() {
  static puzzle::HintBudget budget;
  return budget;
}

HintController::HintController(GamePanel* panel) : eng::Node(kNodeName), panel_(panel), search_(Budget()) {
  size = {0, 0};
  HintBtn = panel->FindAs<eng::Button>("Bottom/HintBtn");
  HintAD = panel->FindAs<eng::Image>("Bottom/HintBtn/HintAD");
  HintPrice = panel->Find("Bottom/HintBtn/HintPrice");
  DeadEndTip = panel->Find("Top/DeadEndTip");
  HintTip = panel->FindAs<eng::Text>("HintTip");
  if (!HintBtn) eng::LogError("GamePanel layout: Bottom/HintBtn is missing; no hint button");
  if (HintBtn) HintBtn->AddListener([this] { HintBtnClick(); });
  // The answer arrives from the worker on its own: keep frames coming while one is awaited, so a
  // resting frame loop takes it.
  if (eng::App* app = eng::App::Current()) {
    app_ = app;
    hook_ = app->AddFrameHook([] {}, [this] { return search_.busy() || pending_ != PayWay::None; });
  }
}

HintController::~HintController() {
  if (hook_ && app_ && app_ == eng::App::Current()) app_->RemoveFrameHook(hook_);
}

std::optional<puzzle::Board> HintController::CurrentBoard(int* moves_left) const {
  // The play state's board is the one rule book; the tubes on screen only mirror it.
  if (panel_->bottleControllers.empty() || !GameManager::Exists()) return std::nullopt;
  const GameManager& gm = GameManager::Instance();
  const puzzle::Board& board = gm.game.board();
  if (board.tube_count() != static_cast<int>(panel_->bottleControllers.size())) return std::nullopt;
  if (moves_left) *moves_left = gm.game.limited_moves_left();
  return board;
}

void HintController::Update(float dt) {
  int left = -1;
  std::optional<puzzle::Board> now = CurrentBoard(&left);
  const bool over = !GameManager::Exists() || GameManager::Instance().isWin;
  if (now && !over && (!board_ || !(*now == *board_) || left != movesLeft_)) {
    OnPositionChanged(*now, left);
  } else if (!now && board_) {
    board_.reset();
    search_.Cancel();
    posted_ = false;
    verdict_.reset();
    pending_ = PayWay::None;
    ShowDeadEnd(false);
    StopHint();
  }
  if (over && (deadEnd_ || shown_ || pending_ != PayWay::None)) {
    search_.Cancel();
    pending_ = PayWay::None;
    ShowDeadEnd(false);
    StopHint();
  }
  if (auto a = search_.Take()) OnAnswer(*a);
  if (shown_) {
    shownFor_ += dt;
    if (pulsing_ && shownFor_ >= kPulseTime) {
      // The pulse ends; the light and the arc stay until the player moves.
      pulsing_ = false;
      pulse_.Kill(true);
      for (BottleController* b : panel_->bottleControllers)
        if (b) b->scale = {panel_->layout.scale, panel_->layout.scale};
    }
    PlaceArc();
  }
  if (tipFor_ > 0) {
    tipFor_ -= dt;
    if (tipFor_ <= 0 && HintTip) HintTip->SetActive(false);
  }
  // The hint is a prop like undo: shown exactly when the undo button is.
  if (HintBtn && panel_->UndoBtn && HintBtn->active_self() != panel_->UndoBtn->active_self())
    HintBtn->SetActive(panel_->UndoBtn->active_self());
  // The price badge turns into the advert mark when coins run short.
  const bool rich = GameModel::Instance().PlayerData.Coin >= kPrice;
  if (HintPrice && HintPrice->active_self() != rich) HintPrice->SetActive(rich);
  if (HintAD && HintAD->active_self() == rich) HintAD->SetActive(!rich);
}

void HintController::OnPositionChanged(const puzzle::Board& board, int moves_left) {
  board_ = board;
  movesLeft_ = moves_left;
  warn_ = board.cover_kind() == puzzle::CoverKind::None;
  verdict_.reset();
  bestMove_.reset();
  posted_ = false;
  StopHint();  // the player moved: the shown move is done with
  if (warn_ || pending_ != PayWay::None) {
    Post();
  } else {
    search_.Cancel();
  }
}

void HintController::Post() {
  if (!board_) return;
  search_.Post(*board_, movesLeft_);
  posted_ = true;
}

void HintController::OnAnswer(const puzzle::HintAnswer& a) {
  verdict_ = a.verdict;
  bestMove_ = a.first;
  if (warn_) ShowDeadEnd(a.verdict == puzzle::HintVerdict::DeadEnd);
  if (pending_ == PayWay::None) return;
  const PayWay way = pending_;
  pending_ = PayWay::None;
  if (a.verdict == puzzle::HintVerdict::Solvable && a.first) {
    if (way == PayWay::Coin) {
      if (!GameModel::Instance().Spend(Goods::Coins(kPrice))) {
        // Coins were spent elsewhere while the search ran: offer the advert instead.
        if (eng::PanelManager* pm = eng::PanelManager::Current())
          pm->Open("HintAddPanel", nullptr, eng::PanelLayer::Popup);
        return;
      }
    }
    GameManager& gm = GameManager::Instance();
    const int level = gm.mCurrentLevelData ? gm.mCurrentLevelData->Id : gm.DailySelectDay;
    GameFireBaseReport::ReportEvent(kHintEvent, {FireBaseAnalyticConst::level, "pay"},
                                    std::vector<std::string>{std::to_string(level), PayName(way)},
                                    {EventParamType::Int, EventParamType::String});
    ShowHint(*a.first);
    return;
  }
  if (a.verdict == puzzle::HintVerdict::Solvable) return;  // already won: nothing to show
  ShowTip(a.verdict == puzzle::HintVerdict::DeadEnd ? kNoWayText : kNoMoveFoundText);
}

void HintController::HintBtnClick() {
  AudioManager::Instance().PlaySound(AudioConst::ButtonClick);
  if (!GameManager::Exists() || GameManager::Instance().isWin || !board_) return;
  if (shown_ || pending_ != PayWay::None) return;  // one hint at a time
  if (GameModel::Instance().PlayerData.Coin < kPrice) {
    if (eng::PanelManager* pm = eng::PanelManager::Current())
      pm->Open("HintAddPanel", nullptr, eng::PanelLayer::Popup);
    return;
  }
  RequestHint(PayWay::Coin);
}

void HintController::RequestHint(PayWay way) {
  if (way == PayWay::None || !board_) return;
  pending_ = way;
  if (verdict_) {
    // The position's search has answered already (the warning asked first).
    puzzle::HintAnswer a;
    a.verdict = *verdict_;
    a.first = bestMove_;
    OnAnswer(a);
  } else if (!posted_ || !search_.busy()) {
    Post();
  }
}

void HintController::ShowDeadEnd(bool on) {
  if (on == deadEnd_) return;
  deadEnd_ = on;
  if (DeadEndTip) DeadEndTip->SetActive(on);
  undoPulse_.Kill(true);
  addPulse_.Kill(true);
  if (!on) return;
  // The two ways out pulse for a few seconds (the extra-tube button keeps its own no-move
  // pulse when that one plays).
  if (panel_->UndoBtn) undoPulse_ = eng::PunchScale(panel_->UndoBtn, {0.15f, 0.15f}, kPulseTime, 3, 0.5f);
  if (panel_->AddBtn && !panel_->noMoveTipPlaying && !GameManager::Instance().game.extra_tube_complete())
    addPulse_ = eng::PunchScale(panel_->AddBtn, {0.15f, 0.15f}, kPulseTime, 3, 0.5f);
}

void HintController::ShowHint(puzzle::Move m) {
  StopHint();
  BottleController* from = panel_->Bottle(m.from);
  BottleController* to = panel_->Bottle(m.to);
  if (!from || !to) return;
  shown_ = m;
  shownFor_ = 0;
  from->SetLit(true);
  to->SetLit(true);
  // Source, then target, once a second for the first seconds.
  const float half = 0.5f;
  pulsing_ = true;
  pulse_ = eng::Sequence(eng::Owner(this));
  pulse_.Append(eng::PunchScale(from, {0.12f, 0.12f}, half, 2, 0.5f));
  pulse_.Append(eng::PunchScale(to, {0.12f, 0.12f}, half, 2, 0.5f));
  pulse_.SetLoops(static_cast<int>(kPulseTime / (2 * half)));
  arcFrom_ = arcTo_ = {};
  PlaceArc();
}

void HintController::PlaceArc() {
  if (!shown_) return;
  BottleController* from = panel_->Bottle(shown_->from);
  BottleController* to = panel_->Bottle(shown_->to);
  if (!from || !to) return;
  const float s = std::clamp(panel_->layout.scale, 0.55f, 1.f);
  // From just above the source's lift point to just above the target's mouth.
  const eng::Vec2 a = from->SelectWorld() + eng::Vec2{0, 40 * s};
  const eng::Vec2 b = to->LocalToWorld({0, BottleController::ImageHeight(to->TopPosIndex) + 40});
  if (arc_ && (a - arcFrom_).Length() < 0.5f && (b - arcTo_).Length() < 0.5f) return;
  arcFrom_ = a;
  arcTo_ = b;
  if (arc_) arc_->Destroy();
  arc_ = Add<eng::Node>("HintArc");
  arc_->size = {0, 0};
  // A quadratic curve bowing upwards: its top well above the higher end.
  const eng::Vec2 mid = (a + b) * 0.5f;
  const float dist = (b - a).Length();
  const eng::Vec2 c{mid.x, std::max(a.y, b.y) + std::max(140 * s, dist * 0.35f)};
  auto at = [&](float t) { return a * ((1 - t) * (1 - t)) + c * (2 * (1 - t) * t) + b * (t * t); };
  eng::SpriteRef dot = panel_->loader().LoadSprite("Game", "particle_dot");
  eng::SpriteRef head = panel_->loader().LoadSprite("Game", "hint_arrow");
  const int n = std::clamp(static_cast<int>(dist / (56 * s)), 4, 40);
  for (int i = 1; i < n; ++i) {
    const float t = static_cast<float>(i) / n;
    auto* d = arc_->Add<eng::Image>("Dot" + std::to_string(i));
    d->SetSprite(dot);
    const float r = (44 + 18 * t) * s;  // growing towards the target
    d->size = {r, r};
    d->color = BottleController::kHintGlow;
    d->SetWorldPosition(at(t));
  }
  auto* arrow = arc_->Add<eng::Image>("Arrow");
  arrow->SetSprite(head);
  arrow->size = {110 * s, 110 * s};
  arrow->color = BottleController::kHintGlow;
  arrow->SetWorldPosition(b);
  const eng::Vec2 tangent = b - at(0.92f);
  arrow->rotation = std::atan2(tangent.y, tangent.x) * 180.f / 3.14159265f;
}

void HintController::StopHint() {
  if (!shown_) return;
  if (BottleController* b = panel_->Bottle(shown_->from)) b->SetLit(false);
  if (BottleController* b = panel_->Bottle(shown_->to)) b->SetLit(false);
  shown_.reset();
  pulsing_ = false;
  pulse_.Kill(true);
  if (arc_) arc_->Destroy();
  arc_ = nullptr;
  // Punches end on the start scale; put the layout's scale back in case one was cut short.
  for (BottleController* b : panel_->bottleControllers)
    if (b) b->scale = {panel_->layout.scale, panel_->layout.scale};
}

void HintController::ShowTip(const char* text) {
  if (!HintTip) return;
  HintTip->SetText(text);
  HintTip->SetActive(true);
  tipFor_ = kTipTime;
}

}  // namespace prismora

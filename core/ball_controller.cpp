/*
 * Draws and animates one ball. Bind comes first, since it finds the widgets; SetColor then fixes
 * the kind and the badge, on which the overlay methods depend. Lifts, put-backs and moves first
 * kill the ball's running tweens and make it round, then keep animated true until they arrive.
 * Put-backs and moves end in the landing squash, which runs with animated already false.
 */
#include "core/ball_controller.h"

#include <cmath>
#include <mutex>

#include "common/event_id.h"
#include "core/game_manager.h"
#include "engine/log.h"
#include "engine/template.h"
#include "engine/tween.h"
#include "profile/audio_manager.h"
#include "common/game_const.h"

namespace prismora {

BallController::BallController(std::string name) : eng::Node(std::move(name)) {}

BallController::~BallController() {
  // The stored bus is only compared until it proves to be the current instance; the handler number
  // would mean nothing on another one.
  if (bus_ && stepHandler_ && &eng::EventBus::Instance() == bus_) bus_->Unregister(stepHandler_);
}

void BallController::RegisterType() {
  // BottleController::Create comes through here for each tube, so the registration is guarded to
  // run once.
  static std::once_flag once;
  std::call_once(once, [] {
    eng::RegisterNodeType("ball", [](const std::string& n) { return std::make_unique<BallController>(n); });
  });
}

bool BallController::Bind() {
  ballColor = FindAs<eng::Image>("ballColor");
  unKnown = FindAs<eng::Image>("unKnown");
  stepLimit = Find("stepLimit");
  stepCount = FindAs<eng::Text>("stepLimit/stepCount");
  Tx = FindAs<eng::ParticleEffect>("Tx");
  // Subscribes once even if Bind is called again, and before the widget check, so a ball that
  // fails the check still has a handler for the destructor to release.
  if (!stepHandler_) {
    bus_ = &eng::EventBus::Instance();
    stepHandler_ = bus_->Register(
        EventId::StepRefresh, [this](int id, const eng::EventArgs& a) { StepRefresh(id, a); }, token());
  }
  if (!ballColor || !unKnown || !stepLimit || !stepCount || !Tx) {
    eng::LogError("Ball template: missing ballColor, unKnown, stepLimit/stepCount or Tx");
    return false;
  }
  return true;
}

void BallController::SetColor(const eng::SpriteRef& color, int cIndex, int unknownType) {
  ballType = unknownType;
  colorIndex = cIndex;
  if (ballColor) {
    ballColor->SetSprite(color);
    ballColor->SetActive(true);
  }
  bool overlay = unknownType > 0;
  if (unKnown) unKnown->SetActive(overlay);
  GameManager& gm = GameManager::Instance();
  // Kept in a field because the overlay methods need it: uncovering a badge ball must not bring
  // back its colour sprite.
  badge_ = gm.game.step_badges() && !gm.IsCodeLevel() && cIndex == 0;  // a code level has no limit
  if (stepLimit) stepLimit->SetActive(badge_);
  if (stepCount) stepCount->SetText(std::to_string(gm.game.moves_left()));
  if ((overlay || badge_) && ballColor) ballColor->SetActive(false);
}

void BallController::SetUnKnowActive(bool isUnknown) {
  if (ballType != 1) return;
  if (unKnown) unKnown->SetActive(isUnknown);
  if (ballColor) ballColor->SetActive(!isUnknown && !badge_);
}

void BallController::SetBallType(bool isUnknown) {
  if (ballType != 2) return;
  // Once moved, a mystery ball can still be uncovered here but not covered again.
  if (isUnknown && isMoved) return;
  if (unKnown) unKnown->SetActive(isUnknown);
  if (ballColor) ballColor->SetActive(!isUnknown && !badge_);
}

// Unlike the two methods above, follows the caller for both kinds and does not look at isMoved.
void BallController::ShowCovered(bool covered) {
  if (ballType == 0) return;
  if (unKnown) unKnown->SetActive(covered);
  if (ballColor) ballColor->SetActive(!covered && !badge_);
}

bool BallController::ShowsOverlay() const { return unKnown && unKnown->active_self(); }

void BallController::Round() {
  scale = {1, 1};
}

void BallController::Settle(float amount) {
  Round();
  // Expects the ball to be parented to its slot and at rest there; any other local position is
  // lost.
  SetLocalPosition({0, 0});
  const float radius = size.y / 2;
  eng::Float(eng::Owner(this), 0, 1, kSettleTime, [this, amount, radius](float t) {
    // Flat at first, a little tall on the rebound, round at the end.
    const float a = t >= 1 ? 0.f : amount * (1 - t) * (1 - t) * std::cos(t * 3.14159265f * 2.2f);
    // Width grows as height shrinks: amount 0.16 starts at 1.112 by 0.84, and near t = 0.45 the
    // ball is about 0.97 by 1.05. Scaling about the centre would lift the bottom by a * radius, so
    // the ball is lowered by as much.
    scale = {1 + a * 0.7f, 1 - a};
    SetLocalPosition({0, -a * radius});
  });
}

void BallController::Select(eng::Vec2 finalPosition) {
  eng::KillTweens(this);
  Round();
  animated = true;
  eng::Move(this, finalPosition, kLiftTime).SetEase(eng::Ease::OutBack).OnComplete([this] {
    AudioManager::Instance().PlaySound(AudioConst::BallUp);
    animated = false;
  });
}

void BallController::Unselect(eng::Vec2 finalPosition) {
  eng::KillTweens(this);
  Round();
  AudioManager::Instance().PlaySound(AudioConst::BallDown);
  animated = true;
  eng::Move(this, finalPosition, kLiftTime).SetEase(eng::Ease::InQuad).OnComplete([this] {
    animated = false;
    Settle(kSquash * 0.75f);
    if (Tx) Tx->Play();
  });
}

void BallController::MoveBall(std::vector<eng::Vec2> posPath, eng::Node* parent, bool isLastBall, int index) {
  eng::KillTweens(this);
  Round();
  animated = true;
  isMoved = true;
  // The ball belongs to its new slot from now on; the path only moves the picture.
  if (parent && this->parent() != parent) SetParent(parent, true);
  eng::Node* slot = parent;
  // The slot could be destroyed before the path ends, so its token is checked on landing before
  // the pointer is used.
  eng::OwnerToken slotTok = slot ? slot->token() : eng::OwnerToken{};
  // The delay spreads a run out: index 0 starts at once, index 2 after 0.10 s, landing at 0.40 s.
  eng::MovePath(this, std::move(posPath), kMoveTime, eng::PathType::Linear, 10)
      .SetEase(eng::Ease::Linear)
      .SetDelay(static_cast<float>(index) * kMoveStagger)
      .OnComplete([this, slot, slotTok, isLastBall] {
        if (slot && !slotTok.expired() && this->parent() != slot) SetParent(slot, true);
        AudioManager::Instance().PlaySound(AudioConst::BallDown);
        // The waypoints were fixed at take-off; this centres the ball even if the slot has shifted
        // since.
        SetLocalPosition({0, 0});
        animated = false;
        // Every ball lands with a squash; the run's last one, landing on the others, hardest.
        Settle(isLastBall ? kSquash : kSquash * 0.6f);
        if (isLastBall) {
          if (Tx) Tx->Play();
          AudioManager::Instance().ShortShake();
        }
      });
}

// Leaves the overlay as it is; BottleController::Mirror brings that in line with the board.
void BallController::PlaceInSlot(eng::Node* slot) {
  eng::KillTweens(this);
  Round();
  if (slot) {
    SetWorldPosition(slot->WorldPosition());
    SetParent(slot, true);
  }
  SetLocalPosition({0, 0});
  animated = false;
}

void BallController::StepRefresh(int eventId, const eng::EventArgs& args) {
  if (eventId != EventId::StepRefresh) return;
  const int32_t* v = eng::ArgInt(args, 0);
  // Without a whole number as first argument the old text stays.
  if (!v) return;
  if (stepCount) stepCount->SetText(std::to_string(*v));
}

}  // namespace prismora

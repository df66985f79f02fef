#include "core/bottle_controller.h"

#include <mutex>

#include "core/ball_controller.h"
#include "core/collection_info.h"
#include "core/game_manager.h"
#include "core/game_panel.h"
#include "core/load_table.h"
#include "core/puzzle/board.h"
#include "engine/log.h"
#include "engine/panels.h"
#include "engine/template.h"
#include "engine/timer.h"
#include "engine/tween.h"
#include "platform/guide_ui_panel.h"
#include "profile/audio_manager.h"
#include "common/game_const.h"
#include "profile/game_model.h"

namespace prismora {

BottleController::BottleController(std::string name) : eng::Node(std::move(name)) {}
BottleController::~BottleController() = default;

void BottleController::RegisterType() {
  static std::once_flag once;
  std::call_once(once, [] {
    eng::RegisterNodeType("bottle",
                          [](const std::string& n) { return std::make_unique<BottleController>(n); });
  });
  BallController::RegisterType();
}

BottleController* BottleController::Create(eng::ResourceLoader& loader, eng::Node* parent, const std::string& name) {
  RegisterType();
  std::unique_ptr<eng::Node> node = loader.Instantiate(kTemplate);
  if (!node) {
    eng::LogError("tube template Bottle could not be made");
    return nullptr;
  }
  auto* tube = dynamic_cast<BottleController*>(node.get());
  if (!tube) {
    eng::LogError("tube template Bottle: the root is not of type \"bottle\"");
    return nullptr;
  }
  tube->set_name(name);
  if (parent) parent->AddChild(std::move(node));
  else node.release();  // NOLINT: a tube without a parent is owned by the caller (tests only)
  if (!tube->Bind(loader)) {
    tube->Destroy();
    return nullptr;
  }
  tube->SetTubeBG();
  return tube;
}

bool BottleController::Bind(eng::ResourceLoader& loader) {
  loader_ = &loader;
  bottleBtn = FindAs<eng::Button>("bottleBtn");
  mPosObj = Find("mPosObj");
  Tx = FindAs<eng::ParticleEffect>("Tx");
  if (!bottleBtn || !mPosObj || !Tx) {
    eng::LogError("tube template Bottle: missing bottleBtn, mPosObj or Tx");
    return false;
  }
  for (int i = 0; i < kMaxBalls; ++i) {
    positions[i] = mPosObj->Find(std::to_string(i));
    if (!positions[i]) {
      eng::LogError("tube template Bottle: missing slot mPosObj/" + std::to_string(i));
      return false;
    }
  }
  bottleBtn->draw_plain_rect = false;
  bottleBtn->AddListener([this] { BottleClick(); });
  return true;
}

void BottleController::SetTubeBG() {
  eng::Vec2 pos{0, 0};
  if (TubeBG) {
    pos = TubeBG->position;
    TubeBG->Destroy();
    TubeBG = nullptr;
  }
  mBottleBgs.fill(nullptr);
  mSelectPos = nullptr;
  if (!loader_) return;
  int serial = WornSerial(GameModel::Instance().PlayerData, CollectionButtonType::Tube);
  std::string name = std::string(GameConst::ResTubeName) + std::to_string(serial);
  std::unique_ptr<eng::Node> art = loader_->Instantiate(name);
  if (!art) {
    eng::LogError("tube set " + name + " is missing; using " + GameConst::ResTubeName + "1");
    art = loader_->Instantiate(std::string(GameConst::ResTubeName) + "1");
  }
  if (!art) return;
  art->set_name("TubeBG");
  art->SetAnchor({0.5f, 0});
  art->position = pos;
  // Drawn after the slots (the glass over the balls) and before the tap area and the effect.
  TubeBG = AddChild(std::move(art), mPosObj ? mPosObj->sibling_index() + 1 : -1);
  for (int i = 0; i < kMaxBalls && i < TubeBG->child_count(); ++i)
    mBottleBgs[i] = dynamic_cast<eng::Image*>(TubeBG->child(i));
}

void BottleController::SetBottleInfo(int bottleType) {
  if (bottleType < 0 || bottleType >= kMaxBalls) {
    eng::LogError("tube capacity out of range: " + std::to_string(bottleType + 1));
    bottleType = std::clamp(bottleType, 0, kMaxBalls - 1);
  }
  for (eng::Image* img : mBottleBgs)
    if (img) img->SetActive(false);
  float h = bottleType * kSlotPitch + 164;
  if (bottleBtn) bottleBtn->size = {kTapWidth, h};
  TopPosIndex = bottleType + 1;
  size.y = h;
  if (eng::Image* img = mBottleBgs[bottleType]) {
    img->SetActive(true);
    mSelectPos = img->Find("select");
  } else {
    mSelectPos = nullptr;
  }
}

eng::Vec2 BottleController::SelectWorld() const {
  if (mSelectPos) return mSelectPos->WorldPosition();
  // Without art: the point above the top slot, as the art places it.
  return LocalToWorld({0, ImageHeight(TopPosIndex) + 90 - pivot.y * RectSize().y});
}

void BottleController::SpawnBalls(const puzzle::Tube& tube, puzzle::CoverKind cover) {
  GameManager& gm = GameManager::Instance();
  if (!loader_) return;
  for (int i = 0; i < tube.count && ballsAmount < kMaxBalls; ++i) {
    const puzzle::Ball& b = tube.balls[i];
    std::unique_ptr<eng::Node> node = loader_->Instantiate(BallController::kTemplate);
    auto* ball = dynamic_cast<BallController*>(node.get());
    if (!ball) {
      eng::LogError("ball template Ball could not be made (root must be of type \"ball\")");
      return;
    }
    ball->set_name(name() + "_" + std::to_string(ballsAmount));
    eng::Node* slot = positions[ballsAmount];
    slot->AddChild(std::move(node));
    ball->SetLocalPosition({0, 0});
    ball->Bind();
    // The overlay kind follows the board: hidden balls are revealed for good, mystery balls
    // show while lifted.
    int kind = 0;
    if (cover == puzzle::CoverKind::Mystery) kind = 2;
    else if (cover == puzzle::CoverKind::Hidden && b.covered) kind = 1;
    UnknowType = kind;
    ball->SetColor(gm.NormalImagePallet[b.colour], b.colour, kind);
    ball->isMoved = b.moved;
    ball->ShowCovered(b.covered);
    balls[ballsAmount] = ball;
    ++ballsAmount;
  }
  isDone = tube.finished;
}

void BottleController::SelectBall() {
  BallController* top = TopBall();
  if (!top) return;
  top->Select(SelectWorld());
  top->SetBallType(false);
}

void BottleController::UnselectBall(bool topCovered) {
  BallController* top = TopBall();
  if (!top) return;
  top->Unselect(positions[ballsAmount - 1]->WorldPosition());
  top->ShowCovered(topCovered);
}

std::vector<BallController*> BottleController::TakeTopBalls(int n) {
  std::vector<BallController*> run;
  while (ballsAmount > 0 && n-- > 0) {
    run.push_back(balls[ballsAmount - 1]);
    balls[--ballsAmount] = nullptr;
  }
  return run;
}

void BottleController::ReceiveBall(BallController* ball, std::optional<eng::Vec2> firstPos, bool isLastBall,
                                   int index) {
  if (!ball) return;
  if (ballsAmount >= kMaxBalls) {
    eng::LogError("tube " + name() + " is full; ball not received");
    return;
  }
  eng::Node* slot = positions[ballsAmount];
  std::vector<eng::Vec2> path;
  if (firstPos) path.push_back(*firstPos);
  path.push_back(SelectWorld());
  path.push_back(slot->WorldPosition());
  ball->MoveBall(std::move(path), slot, isLastBall, index);
  balls[ballsAmount++] = ball;
}

void BottleController::ReceiveBallNoAni(BallController* ball) {
  if (!ball) return;
  if (ballsAmount >= kMaxBalls) {
    eng::LogError("tube " + name() + " is full; ball not received");
    return;
  }
  ball->PlaceInSlot(positions[ballsAmount]);
  balls[ballsAmount++] = ball;
}

void BottleController::SetBallsAmount() {
  if (ballsAmount <= 0) return;
  balls[--ballsAmount] = nullptr;
}

bool BottleController::Mirror(const puzzle::Tube& tube) {
  if (tube.count != ballsAmount)
    eng::LogError("tube " + name() + " shows " + std::to_string(ballsAmount) + " balls but the board holds " +
                  std::to_string(tube.count));
  for (int i = 0; i < ballsAmount && i < tube.count; ++i)
    if (balls[i]) balls[i]->ShowCovered(tube.balls[i].covered);
  const bool was = isDone;
  isDone = tube.finished;
  return isDone && !was;
}

void BottleController::PlayDoneEffect() {
  eng::Delay(this, kDoneEffectDelay, [this] {
    AudioManager::Instance().Shake();
    if (Tx) Tx->Play();
    AudioManager::Instance().PlaySound(AudioConst::BottleOK);
  });
}

int BottleController::GetTopColor() const { return ballsAmount > 0 ? balls[ballsAmount - 1]->colorIndex : -1; }

bool BottleController::AnyBallIsMoving() const {
  for (int i = 0; i < ballsAmount; ++i)
    if (balls[i] && balls[i]->animated) return true;
  return false;
}

void BottleController::BottleClick() {
  eng::PanelManager* pm = eng::PanelManager::Current();
  if (pm) {
    if (auto* guide = pm->Get<GuideUIPanel>()) {
      int step = guide->guideId();
      GamePanel* panel = GameManager::Instance().Panel();
      if (step == 0 && name() == "0") {
        guide->Close();
        BottleController* next = panel ? panel->Bottle(1) : nullptr;
        auto step1 = std::make_shared<GuideUIPanelData>(next ? next->bottleBtn : nullptr, 1);
        step1->alsoLight = bottleBtn;  // the ball this tap lifts stays in the light
        pm->Open<GuideUIPanel>(step1, eng::PanelLayer::Popup);
      } else if (step == 1 && name() == "1") {
        guide->Close();
        pm->Open<GuideUIPanel>(std::make_shared<GuideUIPanelData>(nullptr, 2), eng::PanelLayer::Popup);
      }
    }
  }
  GameManager::Instance().BottleChoose(this);
}

}  // namespace prismora

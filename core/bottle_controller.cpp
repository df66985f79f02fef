/*
 * Shows one tube of the board with its glass, balls, lid and glow, and passes taps on to the
 * GameManager. It decides no rules: covered balls and finished tubes come from the puzzle board
 * through SpawnBalls and Mirror. Create loads the template, binds the widgets and puts on the art;
 * SetBottleInfo then sets the capacity and SpawnBalls fills the slots. In a move, one tube gives
 * up balls through TakeTopBalls and another takes them in through ReceiveBall. balls and
 * ballsAmount form a stack without gaps, its bottom at index 0.
 */
#include "core/bottle_controller.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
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
  // The parent owns the tube by now, so a failed Bind has to remove it with Destroy, or a
  // half-bound tube would stay on the board.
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
  Glow = FindAs<eng::Image>("Glow");
  Cap = FindAs<eng::Image>("Cap");
  // Glow and Cap are left out of the test: they are optional, and the code that uses them checks
  // for null.
  if (!bottleBtn || !mPosObj || !Tx) {
    eng::LogError("tube template Bottle: missing bottleBtn, mPosObj or Tx");
    return false;
  }
  // Slots "0" to kMaxBalls - 1 must all exist, even above this tube's capacity, because one
  // template serves all capacities.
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

// Can run again to change the art: the old art goes and its position carries over. The images and
// mSelectPos are reset, so SetBottleInfo has to follow to pick the image for the capacity.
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
  // Without even set 1 the tube has no art; SelectWorld then works out its point by itself.
  if (!art) return;
  art->set_name("TubeBG");
  art->SetAnchor({0.5f, 0});
  art->position = pos;
  // Drawn after the slots (the glass over the balls) and before the tap area and the effect.
  TubeBG = AddChild(std::move(art), mPosObj ? mPosObj->sibling_index() + 1 : -1);
  // Child i of the art is the image for capacity i + 1, so the order of the children matters. A
  // child that is not an Image leaves a null entry.
  for (int i = 0; i < kMaxBalls && i < TubeBG->child_count(); ++i)
    mBottleBgs[i] = dynamic_cast<eng::Image*>(TubeBG->child(i));
}

// bottleType is the capacity less one, so 3 means four balls. A value out of range is logged and
// clamped, which keeps the index into mBottleBgs valid.
void BottleController::SetBottleInfo(int bottleType) {
  if (bottleType < 0 || bottleType >= kMaxBalls) {
    eng::LogError("tube capacity out of range: " + std::to_string(bottleType + 1));
    bottleType = std::clamp(bottleType, 0, kMaxBalls - 1);
  }
  for (eng::Image* img : mBottleBgs)
    if (img) img->SetActive(false);
  // With a pitch of 122, type 3 gives 3 * 122 + 164 = 530, the same as the image height 4 * 122 +
  // 42.
  float h = bottleType * kSlotPitch + 164;
  if (bottleBtn) bottleBtn->size = {kTapWidth, h};
  TopPosIndex = bottleType + 1;
  size.y = h;
  // Reads TopPosIndex, so it must come after that is set.
  PlaceEffects();
  if (eng::Image* img = mBottleBgs[bottleType]) {
    img->SetActive(true);
    mSelectPos = img->Find("select");
  } else {
    mSelectPos = nullptr;
  }
}

// The point where a lifted ball hovers, and the one through which a ball from another tube enters.
eng::Vec2 BottleController::SelectWorld() const {
  if (mSelectPos) return mSelectPos->WorldPosition();
  // Without art: the point above the top slot, as the art places it.
  return LocalToWorld({0, ImageHeight(TopPosIndex) + 90 - pivot.y * RectSize().y});
}

// Adds to the balls already held instead of replacing them, and stops at kMaxBalls.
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
    // From here the slot owns the ball; the balls array holds plain pointers.
    slot->AddChild(std::move(node));
    ball->SetLocalPosition({0, 0});
    // Must precede SetColor, which silently skips widgets that have not been found.
    ball->Bind();
    // The overlay kind follows the board: hidden balls are revealed for good, mystery balls
    // show while lifted.
    int kind = 0;
    // In a mystery tube each ball is of kind 2, covered or not; in a hidden one only the balls
    // covered now are of kind 1.
    if (cover == puzzle::CoverKind::Mystery) kind = 2;
    else if (cover == puzzle::CoverKind::Hidden && b.covered) kind = 1;
    UnknowType = kind;
    ball->SetColor(gm.NormalImagePallet[b.colour], b.colour, kind);
    ball->isMoved = b.moved;
    // SetColor puts the overlay on for any kind above 0, so a mystery ball that the board already
    // shows is uncovered here.
    ball->ShowCovered(b.covered);
    balls[ballsAmount] = ball;
    ++ballsAmount;
  }
  // A tube that is finished from the start gets its lid at once, without sound or flash. This
  // follows the loop because the lid's tint is taken from the bottom ball.
  isDone = tube.finished;
  ShowCap(isDone);
}

void BottleController::SelectBall() {
  BallController* top = TopBall();
  if (!top) return;
  top->Select(SelectWorld());
  // Reveals a mystery ball while it is lifted; the other kinds are not affected.
  top->SetBallType(false);
}

void BottleController::UnselectBall(bool topCovered) {
  BallController* top = TopBall();
  if (!top) return;
  top->Unselect(positions[ballsAmount - 1]->WorldPosition());
  // Undoes the reveal made by SelectBall if the board still has the ball covered.
  top->ShowCovered(topCovered);
}

// Gives the top ball first: from red, blue, green (bottom to top) with n = 2 come green, then
// blue. Fewer come back if the tube runs out. The nodes stay children of their old slots until a
// receiving tube takes them.
std::vector<BallController*> BottleController::TakeTopBalls(int n) {
  std::vector<BallController*> run;
  while (ballsAmount > 0 && n-- > 0) {
    run.push_back(balls[ballsAmount - 1]);
    balls[--ballsAmount] = nullptr;
  }
  return run;
}

// The slot is taken at once, not on landing, so the balls of a run must be passed in the order in
// which they are to stack.
void BottleController::ReceiveBall(BallController* ball, std::optional<eng::Vec2> firstPos, bool isLastBall,
                                   int index) {
  if (!ball) return;
  if (ballsAmount >= kMaxBalls) {
    eng::LogError("tube " + name() + " is full; ball not received");
    return;
  }
  eng::Node* slot = positions[ballsAmount];
  std::vector<eng::Vec2> path;
  // The path ends above this tube and then down in the slot, so the ball comes in over the rim and
  // not through the glass; firstPos adds a point before these.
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

// Drops the top ball from the count only; its node is neither moved nor destroyed.
void BottleController::SetBallsAmount() {
  if (ballsAmount <= 0) return;
  balls[--ballsAmount] = nullptr;
}

// Returns true only when the tube goes from unfinished to finished, so a second call with the same
// board returns false. The lid is not put on here: PlayDoneEffect does that with its animation.
bool BottleController::Mirror(const puzzle::Tube& tube) {
  // A mismatch is only logged; the loop below then covers the balls that both sides have.
  if (tube.count != ballsAmount)
    eng::LogError("tube " + name() + " shows " + std::to_string(ballsAmount) + " balls but the board holds " +
                  std::to_string(tube.count));
  for (int i = 0; i < ballsAmount && i < tube.count; ++i)
    if (balls[i]) balls[i]->ShowCovered(tube.balls[i].covered);
  const bool was = isDone;
  isDone = tube.finished;
  if (was && !isDone) ShowCap(false);  // undone: the lid comes off
  return isDone && !was;
}

namespace {
// The hues of the ball art, by colour index (docs/ASSETS.md, "Ball colours").
constexpr uint32_t kBallHex[12] = {0xCC3311, 0x0077BB, 0xF0E442, 0x228833, 0xEE7733, 0xEE3377,
                                   0x33BBEE, 0x443399, 0x9A6324, 0xFFAABB, 0xE8E8E8, 0x333333};

eng::Color Mix(eng::Color a, eng::Color b, float t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}
}  // namespace

eng::Color BottleController::BallRgb(int colour) {
  // White also serves the -1 that DoneColour passes for an empty tube.
  if (colour < 0 || colour >= 12) return {1, 1, 1, 1};
  return eng::Color::Rgb(kBallHex[colour]);
}

eng::Color BottleController::DoneColour() const {
  // A finished tube shows all its balls (the board reveals them), so its colour gives nothing away.
  return BallRgb(ballsAmount > 0 && balls[0] ? balls[0]->colorIndex : -1);
}

// For four slots h is 530: the lid sits at 500, the particles at 510, and the glow is centred at
// 265 and measures 220 by 610.
void BottleController::PlaceEffects() {
  const float h = ImageHeight(TopPosIndex);
  // The lid's lip sits over the rim; the glow reaches 40 past the glass on every side.
  if (Cap) Cap->position = {0, h - 30};
  if (Glow) {
    Glow->position = {0, h / 2};
    Glow->size = {tube_geometry::kImageWidth + 80.f, h + 80};
  }
  if (Tx) Tx->position = {0, h - 20};
}

void BottleController::ShowCap(bool on) {
  if (!Cap) return;
  // A drop cut short can leave the lid faded, squashed or too high, so alpha, scale and position
  // are all reset after the tweens end.
  eng::KillTweens(Cap);
  Cap->SetActive(on);
  Cap->group_alpha = 1;
  Cap->scale = {1, 1};
  PlaceEffects();
  if (on) Cap->color = Mix(DoneColour(), {1, 1, 1, 1}, 0.2f);
  // Taking the lid off also ends a finishing flash, but a glow set by SetLit stays.
  if (!on && Glow && !lit_) {
    eng::KillTweens(Glow);
    Glow->SetActive(false);
  }
}

void BottleController::SetLit(bool on) {
  lit_ = on;
  if (!Glow) return;
  // Ends a finishing flash, which would otherwise go on changing the alpha and finally switch the
  // glow off.
  eng::KillTweens(Glow);
  Glow->group_alpha = 1;
  Glow->color = kHintGlow;
  Glow->SetActive(on);
}

// Works in two stages: after kDoneEffectDelay the sound and the falling lid, then, when the lid
// lands, the snap, shake, particles, bounce and flash. An undo can come in between, so each stage
// checks isDone again.
void BottleController::PlayDoneEffect() {
  eng::Delay(this, kDoneEffectDelay, [this] {
    if (!isDone) return;  // undone before the moment came
    AudioManager::Instance().PlaySound(AudioConst::BottleOK);
    const eng::Color c = DoneColour();
    const float h = ImageHeight(TopPosIndex);
    if (Cap) {
      // The lid falls onto the rim, snaps on with a squash, and stays.
      ShowCap(true);
      // Must follow ShowCap, which puts the lid in its resting place. The fall starts 100 units
      // above that (h + 70 against h - 30), and the lid is fully visible halfway down.
      Cap->position = {0, h + 70};
      Cap->group_alpha = 0;
      eng::FadeGroup(Cap, 1, kCapDropTime * 0.5f);
      eng::AnchorPos(Cap, {0, h - 30}, kCapDropTime).SetEase(eng::Ease::InQuad).OnComplete([this] {
        eng::PunchScale(Cap, {0.12f, -0.18f}, 0.25f, 2, 0.5f);
      });
    }
    // A tube without a lid has nothing to wait for, so its delay is 0.
    eng::Delay(this, Cap ? kCapDropTime : 0.f, [this, c] {
      if (!isDone) return;  // undone while the lid fell
      AudioManager::Instance().PlaySound(AudioConst::TubeCap);
      AudioManager::Instance().Shake();
      if (Tx) {
        Tx->colors = {c, Mix(c, {1, 1, 1, 1}, 0.5f), {1, 1, 1, 1}};
        Tx->Play();
      }
      // The tube gives a little bounce as the lid snaps on (drawing only: the layout keeps it).
      eng::Float(eng::Owner(this), 0, 1, 0.3f, [this](float t) {
        // One swing up and back, with the last factor damping its end: at t = 0.5 the scale is 1 +
        // 0.06 * 0.75 = 1.045.
        draw_scale = 1 + 0.06f * std::sin(t * 3.14159265f) * (1 - t * 0.5f);
        if (t >= 1) draw_scale = 1;
      });
      if (Glow && !lit_) {
        // A flash of the tube's colour behind the glass: up quickly, then fading out.
        Glow->SetActive(true);
        Glow->color = Mix(c, {1, 1, 1, 1}, 0.25f);
        Glow->group_alpha = 0;
        // Owned by Glow, not by the tube, so that KillTweens(Glow) in ShowCap and SetLit ends the
        // flash without touching the bounce.
        eng::Float(eng::Owner(Glow), 0, 1, kGlowFlashTime, [this](float t) {
          if (!Glow || lit_) return;
          // Rises over the first fifth and then falls evenly: t = 0.1 gives 0.5, and so does t =
          // 0.6, as 1 - 0.4 / 0.8.
          Glow->group_alpha = t < 0.2f ? t / 0.2f : std::max(0.f, 1 - (t - 0.2f) / 0.8f);
          if (t >= 1) Glow->SetActive(false);
        });
      }
    });
  });
}

// An empty tube gives -1, which is no colour index. A ball still on its way in already counts as
// the top.
int BottleController::GetTopColor() const { return ballsAmount > 0 ? balls[ballsAmount - 1]->colorIndex : -1; }

// Includes balls on their way into this tube, even those still waiting out their delay. A ball
// that is only settling does not count, as its animated flag is already down.
bool BottleController::AnyBallIsMoving() const {
  for (int i = 0; i < ballsAmount; ++i)
    if (balls[i] && balls[i]->animated) return true;
  return false;
}

// Moves the tutorial on if its panel is open. In step 0 a tap on tube "0" opens step 1, which
// points at Bottle(1); in step 1 a tap on tube "1" opens step 2 without a target. Other taps leave
// the guide as it is. In every case the tap still goes to BottleChoose, so the tutorial plays real
// moves.
void BottleController::BottleClick() {
  eng::PanelManager* pm = eng::PanelManager::Current();
  if (pm) {
    if (auto* guide = pm->Get<GuideUIPanel>()) {
      // Copied out before Close, so that the guide is not needed afterwards.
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

// BottleController: one tube on the board (template assets/layouts/Bottle.json, node type
// "bottle"). Its name is its index on the board ("0", "1", ...).
//
// Layout of the template (reference units, y up; the root's pivot is the tube's bottom centre):
//   bottleBtn  the tap area, 130 wide and as high as the tube image, over the whole tube
//   mPosObj    the slot container: slots "0".."7", slot i centred kSlotBase + kSlotPitch * i
//              above the bottom (common/tube_geometry.h)
//   Glow       soft halo behind the tube: flashes in the tube's colour when it is finished, and
//              lights the source and target of a hint
//   Cap        the lid that closes a finished tube (tinted with its colour; off again on undo)
//   Tx         particles played when the tube is finished (recoloured to the tube's colour)
// The tube art (TubeBG) is made from "GameTube_N" (N = PlayerData.TubeId % 1000) and drawn over
// the slots, so the balls sit behind the glass.
//
// The rules live in the play state's value (GameManager::game): a tube only mirrors its
// model tube (which ball nodes it holds, their overlays, isDone) and animates. Its contents
// change at once; tweens follow.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "common/tube_geometry.h"
#include "engine/node.h"
#include "engine/resources.h"
#include "engine/widgets.h"
#include "engine/widgets_extra.h"

#include "core/puzzle/board.h"

namespace prismora {

class BallController;

class BottleController : public eng::Node {
 public:
  static constexpr const char* kTemplate = "Bottle";
  static constexpr int kMaxBalls = 8;
  static constexpr float kSlotPitch = tube_geometry::kSlotPitch;  // distance between slot centres
  static constexpr float kSlotBase = tube_geometry::kSlotBase;    // slot 0 centre above the tube bottom
  static constexpr float kTapWidth = 130;
  static constexpr float kDoneEffectDelay = 0.3f;
  static constexpr float kCapDropTime = 0.2f;  // the lid's fall onto the rim
  static constexpr float kGlowFlashTime = 0.9f;
  // The light of a hinted tube (warm gold).
  static constexpr eng::Color kHintGlow = eng::Color::Rgb(0xFFD75A, 0.95f);

  explicit BottleController(std::string name = "");
  ~BottleController() override;
  const char* type_name() const override { return "bottle"; }
  static void RegisterType();
  // Makes a tube from the template (binds it and builds its art); null on failure (logged).
  static BottleController* Create(eng::ResourceLoader& loader, eng::Node* parent, const std::string& name);

  // ---- widgets and state ----
  eng::Button* bottleBtn = nullptr;
  std::array<BallController*, kMaxBalls> balls{};
  int ballsAmount = 0;
  eng::Node* mPosObj = nullptr;
  std::array<eng::Node*, kMaxBalls> positions{};
  bool isDone = false;
  int TopPosIndex = 8;
  eng::ParticleEffect* Tx = nullptr;
  eng::Node* mSelectPos = nullptr;
  eng::Node* TubeBG = nullptr;
  std::array<eng::Image*, kMaxBalls> mBottleBgs{};
  int UnknowType = 0;

  // Finds the widgets and hooks the tap area; false when the template lacks one.
  bool Bind(eng::ResourceLoader& loader);
  void SetTubeBG();
  void SetBottleInfo(int bottleType);
  // Makes the ball nodes of a model tube (colours, overlays, finished flag as the value holds them).
  void SpawnBalls(const puzzle::Tube& tube, puzzle::CoverKind cover);
  // Lifts the top ball (a mystery ball shows while lifted).
  void SelectBall();
  // Puts the lifted ball back down, showing its overlay as the model says.
  void UnselectBall(bool topCovered);
  // Takes the n top ball nodes off (top first), as the model's move took them.
  std::vector<BallController*> TakeTopBalls(int n);
  // Animates a ball into the next slot (the model already holds it there).
  void ReceiveBall(BallController* ball, std::optional<eng::Vec2> firstPos, bool isLastBall, int index);
  // Puts a ball into the next slot at once (undo).
  void ReceiveBallNoAni(BallController* ball);
  // Drops the top ball node (undo moves it back to its source).
  void SetBallsAmount();
  // Shows what the model tube says: each ball's overlay and the finished flag. True when the
  // tube has just become finished (the caller then plays PlayDoneEffect).
  bool Mirror(const puzzle::Tube& tube);
  // The finished tube's moment, a moment after the last ball lands: its lid drops and snaps on,
  // a flash of its colour glows behind it, a burst of its colour and a sound.
  void PlayDoneEffect();
  // The lid shown at once (a board built with the tube finished) or taken off (undone).
  void ShowCap(bool on);
  bool CapShown() const { return Cap && Cap->active_self(); }
  // Lights the tube from behind (the hint) or puts the light out. Static: costs no frames.
  void SetLit(bool on);
  bool Lit() const { return lit_; }
  // RGB of a ball colour index (the hues of the ball art).
  static eng::Color BallRgb(int colour);
  int GetTopColor() const;
  BallController* TopBall() const { return ballsAmount > 0 ? balls[ballsAmount - 1] : nullptr; }
  bool AnyBallIsMoving() const;
  // The tap: the tutorial step, then GameManager::BottleChoose.
  void BottleClick();
  // World position of the lift point.
  eng::Vec2 SelectWorld() const;
  // Height of the visible tube image.
  static float ImageHeight(int capacity) { return static_cast<float>(tube_geometry::ImageHeight(capacity)); }

 private:
  void PlaceEffects();
  eng::Color DoneColour() const;
  eng::ResourceLoader* loader_ = nullptr;
  eng::Image* Glow = nullptr;
  eng::Image* Cap = nullptr;
  bool lit_ = false;
};

}  // namespace prismora

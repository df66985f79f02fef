// BallController: one ball on the board (template assets/layouts/Ball.json, node type "ball").
//
// Widgets: ballColor (the colour sprite), unKnown (question-mark overlay), stepLimit (badge of a
// step-counter ball) with its text stepCount, Tx (particles on landing).
// Kinds (ballType): 0 plain; 1 hidden (revealed for good once it is the top ball after a move);
// 2 mystery (shown while lifted, hidden again when put back unmoved, shown for good once moved).
// A ball of colour 0 in a special level is a step-counter ball: its badge shows the moves left.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "engine/events.h"
#include "engine/node.h"
#include "engine/widgets.h"
#include "engine/widgets_extra.h"

namespace prismora {

class BallController : public eng::Node {
 public:
  static constexpr const char* kTemplate = "Ball";
  static constexpr float kLiftTime = 0.16f;    // lift (with a slight overshoot) and put-back
  static constexpr float kMoveTime = 0.3f;     // the path to another tube
  static constexpr float kMoveStagger = 0.05f; // delay per ball of one move
  static constexpr float kPunchTime = 0.13f;
  static constexpr float kSettleTime = 0.26f;  // the squash and settle of a landing
  static constexpr float kSquash = 0.16f;      // how flat a landing ball gets (a run's last ball)

  explicit BallController(std::string name = "");
  ~BallController() override;
  const char* type_name() const override { return "ball"; }
  // Registers "ball" for templates (once).
  static void RegisterType();

  // ---- widgets (bound by Bind) ----
  eng::Image* ballColor = nullptr;
  eng::ParticleEffect* Tx = nullptr;
  eng::Image* unKnown = nullptr;
  eng::Node* stepLimit = nullptr;
  eng::Text* stepCount = nullptr;

  // ---- state ----
  bool animated = false;
  int colorIndex = 0;
  bool isMoved = false;
  int ballType = 0;

  // Finds the widgets and subscribes to EventId::StepRefresh; false when a widget is missing.
  bool Bind();

  void SetColor(const eng::SpriteRef& color, int cIndex, int unknownType);
  void SetUnKnowActive(bool isUnknown);
  void SetBallType(bool isUnknown);
  // Shows or hides the overlay as the board model says (plain balls have none).
  void ShowCovered(bool covered);
  // The overlay is showing.
  bool ShowsOverlay() const;
  // Lift to a world position, then the "ballup" cue.
  void Select(eng::Vec2 finalPosition);
  // "balldown", put back to a world position, then the landing squash and Tx.
  void Unselect(eng::Vec2 finalPosition);
  // Along world waypoints into the slot `parent` (parented at once, keeping its place on screen).
  void MoveBall(std::vector<eng::Vec2> posPath, eng::Node* parent, bool isLastBall, int index);
  // Puts the ball into a slot at once (undo).
  void PlaceInSlot(eng::Node* slot);
  void StepRefresh(int eventId, const eng::EventArgs& args);
  // The landing: the ball flattens against what it lands on and settles back to round, its
  // bottom staying put (drawing only; it ends at scale 1 in the slot's centre).
  void Settle(float amount);

 private:
  // Ends any squash at once (a ball lifted while it settles is round again).
  void Round();
  eng::EventBus::HandlerId stepHandler_ = 0;
  eng::EventBus* bus_ = nullptr;
  bool badge_ = false;
};

}  // namespace prismora

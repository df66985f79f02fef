// HintController: the level screen's hint button and dead-end warning.
//
// It watches the play state's board (the rule book the tubes mirror; it changes at the tap) once
// per frame. On a level without covered balls every new position is posted to the hint
// search's worker thread; when the answer says no way to win is left (within the moves left of
// a step-limited level, and without adding a tube), the notice "DeadEndTip" shows under the top
// bar and the undo and extra-tube buttons pulse; it goes when a move or an undo reaches a
// position that can still be won. Levels with hidden or mystery balls get no warning (it would
// tell something about the covered balls); their hint is searched only when asked for.
//
// HintBtn: shows the next move of a shortest win from the current position (of some win on the
// rare boards too big for a shortest answer in good time: puzzle::HintBudget). It costs 50 coins,
// charged only once a move was found; with fewer coins it opens HintAddPanel, whose advert
// (tag "hint") pays for one hint. A search that finds no way, or runs past its budget, costs
// nothing and says so. The move is shown until the player moves (or the level ends): source and
// target lit from behind, a dotted arc with an arrow head from the source's lift point to the
// target's mouth, and for the first 3 s the source, then the target, pulsing; it is never made
// for the player. After the pulse the picture is still, so an idle screen costs no frames. Each paid hint reports
// "hint_use" with the level and the way it was paid ("coin" or "ad").
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/puzzle/board.h"
#include "core/puzzle/hint_search.h"
#include "engine/node.h"
#include "engine/tween.h"
#include "engine/widgets.h"

namespace eng {
class App;
}

namespace prismora {

class GamePanel;

class HintController : public eng::Node {
 public:
  static constexpr int kPrice = 50;
  static constexpr float kPulseTime = 3.0f;  // the tubes' pulse; the light and arc stay on
  static constexpr const char* kDeadEndText = "No way out from here - undo, or add a tube";
  static constexpr const char* kNoMoveFoundText = "Could not find a move from here";
  static constexpr const char* kNoWayText = "No way to win from here - undo, or add a tube";
  static constexpr const char* kHintEvent = "hint_use";
  enum class PayWay { None, Coin, Ad };

  // Makes the controller under the level screen and binds its widgets (Bottom/HintBtn,
  // Top/DeadEndTip, HintTip). Returns the one already there on a second call.
  static HintController* Attach(GamePanel& panel);
  // The controller of the open level screen, or null.
  static HintController* Current();

  // The search budget of controllers made from now on (tests lower it).
  static puzzle::HintBudget& Budget();

  explicit HintController(GamePanel* panel);
  ~HintController() override;
  const char* type_name() const override { return "hintcontroller"; }

  void HintBtnClick();
  // A hint paid by `way` is shown for the current position once its search answers.
  void RequestHint(PayWay way);

  // ---- state, for the screen and tests ----
  bool DeadEndShown() const { return deadEnd_; }
  // The move being shown (source and target lit, the arc between them), if any.
  std::optional<puzzle::Move> ShownHint() const { return shown_; }
  bool HintPending() const { return pending_ != PayWay::None; }
  bool WarningEnabled() const { return warn_; }
  // The worker's verdict for the board now on screen, once known.
  std::optional<puzzle::HintVerdict> Verdict() const { return verdict_; }
  // The board the player sees, in the puzzle model (nullopt while no board is built).
  std::optional<puzzle::Board> CurrentBoard(int* moves_left) const;
  puzzle::HintSearch& search() { return search_; }

  void Update(float dt) override;

 private:
  void OnPositionChanged(const puzzle::Board& board, int moves_left);
  void OnAnswer(const puzzle::HintAnswer& a);
  void ShowDeadEnd(bool on);
  void ShowHint(puzzle::Move m);
  void StopHint();
  void ShowTip(const char* text);
  // Lays the arc from the source's lift point to the target's mouth (again when they moved).
  void PlaceArc();
  void Post();

  GamePanel* panel_;
  eng::App* app_ = nullptr;
  int hook_ = 0;
  puzzle::HintSearch search_;
  std::optional<puzzle::Board> board_;  // the position last seen
  int movesLeft_ = -1;
  bool warn_ = false;
  bool posted_ = false;  // a search for board_ runs or has answered
  std::optional<puzzle::HintVerdict> verdict_;
  std::optional<puzzle::Move> bestMove_;
  PayWay pending_ = PayWay::None;
  bool deadEnd_ = false;
  std::optional<puzzle::Move> shown_;
  float shownFor_ = 0;
  float tipFor_ = 0;
  eng::SequenceHandle pulse_;
  bool pulsing_ = false;
  eng::Node* arc_ = nullptr;  // the dots and the arrow head of the shown move
  eng::Vec2 arcFrom_{}, arcTo_{};
  eng::TweenHandle undoPulse_, addPulse_;
  eng::Button* HintBtn = nullptr;
  eng::Image* HintAD = nullptr;
  eng::Node* HintPrice = nullptr;
  eng::Node* DeadEndTip = nullptr;
  eng::Text* HintTip = nullptr;
};

}  // namespace prismora

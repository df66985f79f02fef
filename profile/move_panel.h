// The coin flight: a transparent popup that flies a handful of coins from the widget where coins
// were won to the coin balance button, and the count-up of a coin label that goes with it.
//
//   MovePanel      opened on the Popup layer as an additional instance (several flights may run
//                  at once) with a MovePanelData; closes itself 0.15 s x flyCount + 5 s after it
//                  opened.
//   MoveStarPool   the popup's "MoveStarParent" node (layout type "movestarpool"): reuses the coin
//                  images; its child "MoveCoin" is the template coin.
//
// Flight of coin i (one every 0.15 s): placed under EndObj's parent at the start point (StartObj's
// origin in that parent's space), a 0.15 s out-back burst to a random point (dx -20..19,
// dy -100..-50), a pause of 0.8 - 0.1 i s, then a Catmull-Rom path through [start, EndObj] in
// 0.8 s; on arrival the "getCoin" cue and a 0.2 s scale punch, then back to the pool.
#pragma once

#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "engine/panels.h"
#include "engine/timer.h"
#include "engine/widgets.h"

namespace eng {
class Text;
}

namespace prismora {

// A node the flight refers to; null once that node is gone.
struct FlightEnd {
  FlightEnd() = default;
  FlightEnd(eng::Node* n) : node(n), token(n ? n->token() : eng::OwnerToken{}) {}  // NOLINT
  eng::Node* get() const { return node && !token.expired() ? node : nullptr; }
  eng::Node* node = nullptr;
  eng::OwnerToken token;
};

struct MovePanelData : eng::PanelData {
  MovePanelData() = default;
  MovePanelData(eng::Node* start, eng::Node* end, int32_t count = 8) : StartObj(start), EndObj(end), flyCount(count) {}
  FlightEnd StartObj;  // where the coins leave from
  FlightEnd EndObj;    // where they fly to
  int32_t flyCount = 8;
};

// Idle coin images for one popup.
class MoveStarPool : public eng::Node {
 public:
  explicit MoveStarPool(std::string name = "") : eng::Node(std::move(name)) {}
  const char* type_name() const override { return "movestarpool"; }

  // The template coin (child "MoveCoin"); null when the layout lacks it.
  eng::Image* moveCoin();
  // The first idle coin (removed from the list) or a new copy of the template under the pool;
  // made visible. Null only when there is no template.
  eng::Image* GetMoveObj();
  // Scale 1, hidden, local position zero, back under the pool and appended to the idle list.
  void ReturnMoveStar(eng::Image* coin);
  // Copies of the template made so far (the pool never shrinks).
  int made_count() const { return static_cast<int>(made_.size()); }
  // Idle coins.
  std::vector<eng::Image*> pools;

  ~MoveStarPool() override;

 private:
  struct Made {
    eng::Image* coin;
    eng::OwnerToken token;
  };
  std::vector<Made> made_;
  int copies_ = 0;
};

class MovePanel : public eng::Panel {
 public:
  static constexpr const char* kType = "MovePanel";
  // A coin flight over other screens: no transition, and back goes to the dialog beneath.
  bool TakesBack() const override { return false; }
  bool UsesPopupTransition() const override { return false; }

  MoveStarPool* MoveStarParent = nullptr;
  const MovePanelData& data() const { return *data_; }
  // Random source of the burst offsets (tests seed it).
  static void SeedForTests(uint32_t seed);

 protected:
  void OnOpen(std::shared_ptr<eng::PanelData> data) override;
  void OnShowAgain(std::shared_ptr<eng::PanelData> data) override {}

 private:
  eng::Routine Flight(eng::Vec2 start);
  void LaunchCoin(int i, eng::Vec2 start, eng::Node* endParent, eng::Vec2 endLocal);
  std::shared_ptr<MovePanelData> data_;
};

// Opens a flight (always an additional instance). Null when the panel could not open.
MovePanel* OpenCoinFlight(eng::Node* start, eng::Node* end, int32_t flyCount = 8);

// The count-up of a coin label after a coin change: after 1 s, in steps of a tenth of the gain
// every 0.1 s, from the number shown to `finalCoins`. A gain below 10 (or a loss) is shown at
// once. Owned by `owner`. The label's text must be a decimal number (anything else counts as
// already showing the final amount).
void StartCoinCountUp(eng::Node* owner, eng::Text* label, int32_t finalCoins);
// The number a coin label shows, or `fallback` when its text is not a decimal integer.
int32_t ShownCoins(const eng::Text* label, int32_t fallback);

void RegisterMovePanelNodeTypes();

}  // namespace prismora

// CreatePanel: the "Create" screen, where a player makes a level and shares it as a code
// (Base layer, assets/layouts/CreatePanel.json; opened from the hub's home page).
//
// The player chooses the number of colours (2..12), of tubes (the colours up to 15) and the tube
// height (4..8) with the -/+ steppers, picks a colour on the palette and taps tubes to drop a
// ball of it on top (or starts from a random deal and changes it). Undo takes back the last
// change (a ball, a stepper, a deal, a clear), Clear empties every tube. Fewer colours, tubes or
// a lower height drop the balls that no longer fit.
//
// Once every colour has exactly `height` balls the exact solver checks the level on the worker
// thread (the hint search's time and memory budget; a change cancels the running check):
// "Solvable in N moves", "Not solvable", "Still searching..." while it runs, and
// "Too large to check - make it smaller" when the budget runs out. Share works only for a
// level proven solvable (and not already sorted): it shows the level's code and puts it on the
// clipboard. A random deal that turns out unsolvable is dealt again.
//
// Paths: the tubes are CreatePanel/Board/0.., the palette balls CreatePanel/Palette/0.., the
// steppers CreatePanel/Settings/{Colours,Tubes,Height}/{Minus,Plus}.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/puzzle/hint_search.h"
#include "core/puzzle/level_code.h"
#include "engine/panels.h"
#include "engine/widgets.h"

namespace eng {
class App;
}

namespace prismora {

class CreatePanel : public eng::Panel {
 public:
  static constexpr const char* kType = "CreatePanel";
  static constexpr int kMinColours = 2;
  static constexpr int kMaxColours = puzzle::kCodeMaxColours;
  static constexpr int kMaxTubes = puzzle::kCodeMaxTubes;
  static constexpr int kMinHeight = puzzle::kCodeMinHeight;
  static constexpr int kMaxHeight = puzzle::kCodeMaxHeight;
  // A random deal found unsolvable is dealt again, this many times at most.
  static constexpr int kMaxRedeals = 20;
  // Screen parts kept above and below the board (reference units).
  static constexpr float kTopReserve = 500;
  static constexpr float kBottomReserve = 430;
  static constexpr float kSideMargin = 40;

  static constexpr const char* kSearchingText = "Still searching...";
  static constexpr const char* kUnsolvableText = "Not solvable";
  static constexpr const char* kTooLargeText = "Too large to check - make it smaller";
  static constexpr const char* kSortedText = "Already sorted - mix the balls";
  static constexpr const char* kCopiedText = "Copied to the clipboard";
  static constexpr const char* kNotCopiedText = "Write it down: the clipboard is not available";

  enum class Check { Incomplete, Searching, Solvable, Unsolvable, TooLarge, Sorted };

  CreatePanel();
  ~CreatePanel() override;

  // ---- state, for the screen and tests ----
  const puzzle::CodeLevel& level() const { return level_; }
  int selected_colour() const { return colour_; }
  Check check() const { return check_; }
  int solution_moves() const { return moves_; }  // Solvable: the fewest moves
  // The code last shared (empty before).
  const std::string& shared_code() const { return shared_; }
  std::string StatusText() const;

  // ---- what the buttons do ----
  void SetColours(int n);
  void SetTubes(int n);
  void SetHeight(int n);
  void SelectColour(int c);
  // Drops a ball of the selected colour on tube t; false when it has no room or the colour
  // has all its balls.
  bool TapTube(int t);
  void Undo();
  void Clear();
  void Deal(std::uint64_t seed);
  void Share();

  void Update(float dt) override;

 protected:
  void OnOpen(std::shared_ptr<eng::PanelData> data) override;
  void OnClose() override;
  bool OnBack() override;

 private:
  void Bind();
  void Push();                 // remembers the level for Undo
  void Changed(bool dealt);    // the level changed: redraw, check again
  void Fit();                  // colours, tubes and height kept within their limits
  void StartCheck();
  void OnAnswer(const puzzle::HintAnswer& a);
  void Redraw();
  void BuildBoard();
  void BuildPalette();
  int BallsOf(int colour) const;

  puzzle::CodeLevel level_;
  std::vector<puzzle::CodeLevel> undo_;
  int colour_ = 0;
  Check check_ = Check::Incomplete;
  int moves_ = 0;
  bool fresh_deal_ = false;  // the level is a deal nobody changed yet
  int redeals_ = 0;
  std::uint64_t deal_seed_ = 0;
  std::string shared_;
  puzzle::HintSearch search_;
  eng::App* app_ = nullptr;
  int hook_ = 0;
  eng::Vec2 laid_out_canvas_{};
  int built_height_ = 0;

  eng::Node* Board = nullptr;
  eng::Node* Palette = nullptr;
  eng::Text* StatusLine = nullptr;
  eng::Text* CodeText = nullptr;
  eng::Text* CopiedText = nullptr;
  eng::Text *ColoursValue = nullptr, *TubesValue = nullptr, *HeightValue = nullptr;
  eng::Button* ShareBtn = nullptr;
  eng::Button* UndoBtn = nullptr;
};

}  // namespace prismora

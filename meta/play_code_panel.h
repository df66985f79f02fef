// PlayCodePanel: "Play a code", the popup where a player types or pastes a level code another
// player shared (assets/layouts/PlayCodePanel.json).
//
// Play reads the code (puzzle::decode_level_code): a malformed code, a typo or a code of an
// unknown version is refused with the reader's message. A code that reads is solved on the
// worker thread before it is played (the exact search, with the hint search's memory budget and
// kPlayTimeFactor times its time: the code was proven on the maker's device, which may be
// faster); a level that cannot be solved, is already sorted or is too large to prove in that
// budget is refused too. A proven level starts as a code level (GameManager::StartCodeLevel:
// undo, extra tube and hint as usual, no coins and no level progress) and the hub closes.
// Paste takes the clipboard's text. Editing the code while it is checked cancels the check.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "core/puzzle/hint_search.h"
#include "core/puzzle/level_code.h"
#include "engine/input_field.h"
#include "engine/panels.h"
#include "engine/widgets.h"

namespace eng {
class App;
}

namespace prismora {

class PlayCodePanel : public eng::Panel {
 public:
  static constexpr const char* kType = "PlayCodePanel";
  static constexpr double kPlayTimeFactor = 5;
  static constexpr const char* kCheckingText = "Checking the level...";
  static constexpr const char* kUnsolvableText = "That level cannot be solved, so it cannot be played";
  static constexpr const char* kSortedText = "That level is already sorted: there is nothing to play";
  static constexpr const char* kTooLargeText = "That level is too large to check on this device";
  static constexpr const char* kNoPasteText = "The clipboard holds no text";

  PlayCodePanel();
  ~PlayCodePanel() override;

  // ---- widgets ----
  eng::InputField* CodeInput = nullptr;
  eng::Text* Message = nullptr;
  eng::Button* PlayBtn = nullptr;
  eng::Button* PasteBtn = nullptr;
  eng::Button* BtnClose = nullptr;

  void PlayBtnClick();
  void PasteBtnClick();
  // The code being checked (grouped), while its search runs.
  bool Checking() const { return checking_.has_value(); }
  puzzle::HintSearch& search() { return search_; }

  void Update(float dt) override;

 protected:
  void OnOpen(std::shared_ptr<eng::PanelData> data) override;
  void OnClose() override;

 private:
  struct Pending {
    std::string code;
    puzzle::CodeLevel level;
  };
  void Say(const std::string& text, bool fault);
  void StopCheck();

  puzzle::HintSearch search_;
  std::optional<Pending> checking_;
  eng::App* app_ = nullptr;
  int hook_ = 0;
};

// The exact search budget the code screens use: the hint's time and memory, no greedy fallback.
puzzle::HintBudget CodeCheckBudget();

}  // namespace prismora

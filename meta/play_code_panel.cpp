/*
 * Turns typed or pasted text into a playable level, but only after a search has shown that it can
 * be solved. PlayBtnClick decodes the text, stores the level in checking_ and posts its board;
 * Update polls for the answer and either starts the level or says why not. checking_ is the one
 * sign that an answer is awaited, so whatever cancels the search must also clear it.
 */
#include "meta/play_code_panel.h"

#include "common/game_const.h"
#include "common/panel_records.h"
#include "core/game_manager.h"
#include "core/hint_controller.h"
#include "engine/app.h"
#include "engine/host.h"
#include "engine/log.h"
#include "profile/audio_manager.h"

namespace prismora {

namespace {
constexpr eng::Color kFaultColour = eng::Color::Rgb(0xD7372D);
constexpr eng::Color kBodyColour = eng::Color::Rgb(0x24324F);
}  // namespace

puzzle::HintBudget CodeCheckBudget() {
  puzzle::HintBudget b = HintController::Budget();
  b.exact_states = 0;  // the fewest moves or nothing: a greedy answer proves no minimum
  return b;
}

namespace {
puzzle::HintBudget PlayBudget() {
  puzzle::HintBudget b = CodeCheckBudget();
  b.seconds *= PlayCodePanel::kPlayTimeFactor;
  return b;
}
}  // namespace

PlayCodePanel::PlayCodePanel() : search_(PlayBudget()) {}

PlayCodePanel::~PlayCodePanel() {
  // The hook's callback captures this panel, so it must not outlive it. The stored app is compared
  // with the current one first and used only when they match, as it may already be gone.
  if (hook_ && app_ && app_ == eng::App::Current()) app_->RemoveFrameHook(hook_);
}

void PlayCodePanel::OnOpen(std::shared_ptr<eng::PanelData>) {
  CodeInput = FindAs<eng::InputField>("Dialog/CodeInput");
  Message = FindAs<eng::Text>("Dialog/Message");
  PlayBtn = FindAs<eng::Button>("Dialog/PlayBtn");
  PasteBtn = FindAs<eng::Button>("Dialog/PasteBtn");
  BtnClose = FindAs<eng::Button>("Dialog/BtnClose");
  if (!CodeInput || !Message || !PlayBtn || !PasteBtn || !BtnClose)
    eng::LogError("PlayCodePanel: layout lacks Dialog/CodeInput, Message, PlayBtn, PasteBtn or BtnClose");
  if (CodeInput) {
    CodeInput->character_limit = static_cast<int>(puzzle::kCodeMaxText);
    CodeInput->on_value_changed.Add([this](const std::string&) {
      // A changed code is a new question.
      if (checking_) StopCheck();
      Say("", false);
    });
  }
  if (PlayBtn) PlayBtn->AddListener([this] { PlayBtnClick(); });
  if (PasteBtn) PasteBtn->AddListener([this] { PasteBtnClick(); });
  if (BtnClose) BtnClose->AddListener([this] {
    AudioManager::Instance().PlaySound(AudioConst::ButtonClick);
    Close();
  });
  Say("", false);
  // The answer arrives from the worker on its own: keep frames coming while one is awaited.
  if (eng::App* app = eng::App::Current()) {
    app_ = app;
    hook_ = app->AddFrameHook([] {}, [this] { return checking_.has_value(); });
  }
}

// With checking_ empty, Update returns at once, so a late answer cannot start a level from a
// closed panel.
void PlayCodePanel::OnClose() {
  search_.Cancel();
  checking_.reset();
}

void PlayCodePanel::Say(const std::string& text, bool fault) {
  if (!Message) return;
  Message->SetText(text);
  Message->color = fault ? kFaultColour : kBodyColour;
}

// The button has to be freed here: after a cancel Update returns early and would not do it.
void PlayCodePanel::StopCheck() {
  search_.Cancel();
  checking_.reset();
  if (PlayBtn) PlayBtn->interactable = true;
}

void PlayCodePanel::PlayBtnClick() {
  AudioManager::Instance().PlaySound(AudioConst::ButtonClick);
  // A press during a running check is ignored, so only one search is pending at a time.
  if (checking_ || !CodeInput) return;
  puzzle::DecodedCode d = puzzle::decode_level_code(CodeInput->text());
  if (!d.level) {
    Say(d.message, true);
    return;
  }
  std::string error;
  std::optional<puzzle::Board> board = puzzle::code_level_board(*d.level, &error);
  if (!board) {  // the reader checks every rule the board does; named in case they part
    Say("That is not a level code: " + error, true);
    return;
  }
  // Level and grouped code are kept because StartCodeLevel needs both when the answer comes, some
  // frames later.
  checking_ = Pending{puzzle::group_code(*puzzle::normalise_code(CodeInput->text())), *d.level};
  search_.Post(*board, -1);
  if (PlayBtn) PlayBtn->interactable = false;
  Say(kCheckingText, false);
}

void PlayCodePanel::PasteBtnClick() {
  AudioManager::Instance().PlaySound(AudioConst::ButtonClick);
  std::string error;
  std::optional<std::string> text = eng::GetClipboardText(&error);
  if (!text) {
    eng::LogWarning("PlayCodePanel: nothing pasted: " + error);
    Say(kNoPasteText, true);
    return;
  }
  if (CodeInput) CodeInput->SetText(*text);
}

void PlayCodePanel::Update(float) {
  if (!checking_) return;
  std::optional<puzzle::HintAnswer> a = search_.Take();
  if (!a) return;
  // The pending check is moved out and cleared before the verdict is looked at, so each refusal
  // below leaves the panel ready for another try.
  Pending p = std::move(*checking_);
  checking_.reset();
  if (PlayBtn) PlayBtn->interactable = true;
  switch (a->verdict) {
    case puzzle::HintVerdict::Solvable:
      // Solvable in zero moves means the board is sorted from the start.
      if (a->moves == 0) {
        Say(kSortedText, true);
        return;
      }
      break;
    case puzzle::HintVerdict::DeadEnd:
      Say(kUnsolvableText, true);
      return;
    // Any other verdict proves nothing either way, so the level is refused rather than risked.
    default:
      Say(kTooLargeText, true);
      return;
  }
  GameManager::Instance().StartCodeLevel(p.level, p.code, a->moves);
  if (eng::PanelManager* pm = eng::PanelManager::Current()) pm->Close(MetaPanels::HomePanelNew);
  Close();
}

}  // namespace prismora

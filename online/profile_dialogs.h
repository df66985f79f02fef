// The player's own popups: settings, profile (avatar and nickname) and rating.
//
//   SettingDialog   the settings button of the home screen opens it: id, nickname, avatar and
//                   version; sound and vibration switches (take effect at once, saved at once);
//                   the profile popup (InfoBtn), the rating popup (RateUs), a feedback mail
//                   (Feedback: a mailto link, subject and body URL-encoded), the terms and
//                   privacy pages (Services, Policy: their settings' addresses). Redraws name and
//                   avatar on EventId::RankRefresh.
//   HeadPanel       eight avatars, the nickname field (at most 24 characters, no control
//                   characters) showing the current name, Change for a suggested one
//                   ("Phoebe Rivers"); ClaimBtn stores the avatar, and a non-empty name through
//                   GameModel::PutUserInfo, then sends EventId::RankRefresh and closes.
//                   Opened over the settings dialog it hides it; closing brings it back.
//   AppraisalPanel  1 to 5 stars (5 at first). Rate: 3 or fewer closes; 4 or 5 asks the native
//                   layer for the store review and stays open until EventId::ReviewResult "1";
//                   without a native layer it opens the project's page (setting projectUrl)
//                   and closes. Opened from the settings dialog it hides it until it closes.
//
// All three open on the Popup layer with an empty record; layouts assets/layouts/<Type>.json.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <string>

#include "engine/events.h"
#include "engine/panels.h"
#include "engine/widgets.h"
#include "engine/widgets_extra.h"
#include "profile/player_names.h"

namespace prismora {

struct SettingDialogData : eng::PanelData {};
struct HeadPanelData : eng::PanelData {};
struct AppraisalPanelData : eng::PanelData {};

// Percent-encodes every byte outside the unreserved characters (A-Z a-z 0-9 - . _ ~), as a
// query value of a mailto link needs (a space becomes %20, CR LF %0D%0A).
std::string UrlEncode(const std::string& text);

class SettingDialog : public eng::Panel {
 public:
  static constexpr const char* kType = "SettingDialog";
  static constexpr const char* kFeedbackSubject = "Prismora Puzzle Feedback";

  eng::Button* BtnClose = nullptr;
  eng::Button* InfoBtn = nullptr;
  eng::Text* UserName = nullptr;
  eng::Image* UserIcon = nullptr;
  eng::Button* VoiceButton = nullptr;
  eng::Node* VoiceBan = nullptr;
  eng::Button* Vibration = nullptr;
  eng::Node* VibrationBan = nullptr;
  eng::Image* VibrationButton = nullptr;
  eng::Button* RateUs = nullptr;
  eng::Button* Feedback = nullptr;
  eng::Text* IDText = nullptr;
  eng::Text* Version = nullptr;
  eng::Button* Services = nullptr;
  eng::Button* Policy = nullptr;

  void VoiceButtonClick();
  void VibrationClick();
  void RateUsClick();
  void FeedbackClick();
  // The feedback link: mailto:ADDRESS?subject=...&body=... (empty when no address is set).
  static std::string FeedbackLink();
  // Name and avatar from the record (also on EventId::RankRefresh).
  void ShowProfile();
  // Opens another dialog in this one's place: this one hides until that one closes.
  void OpenOver(const std::string& type, std::shared_ptr<eng::PanelData> data);
  // IDText before the player has an account.
  static constexpr const char* kNoIdYet = "ID: assigned when online";
  void Update(float dt) override;

 protected:
  void OnOpen(std::shared_ptr<eng::PanelData> data) override;
  void OnShowAgain(std::shared_ptr<eng::PanelData> data) override { ShowProfile(); }
  void OnClose() override;

 private:
  void ShowSwitches();
  eng::EventBus::HandlerId refresh_ = 0;
};

class HeadPanel : public eng::Panel {
 public:
  static constexpr const char* kType = "HeadPanel";
  static constexpr int kAvatars = 8;
  static constexpr size_t kMaxNickname = 24;  // characters
  // First names of the suggestions, in this order ("Stanley" twice).
  static inline const std::array<const char*, 53>& LastName = kFirstNames;

  int32_t SelectHeadIndex = 1;
  eng::Button* BtnClose = nullptr;
  eng::InputField* InputField = nullptr;
  eng::Text* Placeholder = nullptr;
  eng::Button* Change = nullptr;
  eng::Image* UserIcon = nullptr;
  eng::Node* HeadList = nullptr;
  eng::Button* ClaimBtn = nullptr;

  // A first and a family name, one space between ("Phoebe Rivers").
  static std::string Suggestion(std::mt19937& rng) { return SuggestName(rng); }
  // Tests fix the random numbers behind suggestions.
  static void SeedForTests(uint32_t seed);
  // The nickname as it may be stored: control characters and broken UTF-8 dropped, cut to 24
  // characters.
  static std::string CleanNickname(const std::string& text);

  void ChooseHead(int32_t avatar);
  void DrawHeadList();
  void ChangeClick();
  void ClaimBtnClick();
  void Update(float dt) override;

 protected:
  void OnOpen(std::shared_ptr<eng::PanelData> data) override;
  void OnShowAgain(std::shared_ptr<eng::PanelData> data) override {}
  void OnClose() override;
};

class AppraisalPanel : public eng::Panel {
 public:
  static constexpr const char* kType = "AppraisalPanel";

  int32_t star = 5;
  std::array<eng::Button*, 5> stars{};  // star1 .. star5
  eng::Node* Stars = nullptr;
  eng::Button* Button = nullptr;
  eng::Button* CloseButton = nullptr;
  eng::Node* BG = nullptr;

  void ChooseStars(int32_t k);
  void RateClick();
  void ReviewResult(int eventId, const eng::EventArgs& args);

 protected:
  void OnOpen(std::shared_ptr<eng::PanelData> data) override;
  void OnShowAgain(std::shared_ptr<eng::PanelData> data) override {}
  void OnClose() override;

 private:
  eng::EventBus::HandlerId review_ = 0;
};

// Shows the settings dialog again when a dialog opened from it closes (it hid meanwhile).
void ReturnToSettings();

// Registers the three popups with the panel manager, and the ranking page's node type.
void RegisterProfilePanels(eng::PanelManager& pm);

}  // namespace prismora

/*
 * Runs three popups over one shared record, GameModel's PlayerData: settings, avatar with
 * nickname, and star rating. Each OnOpen looks up its layout nodes by name, logs an error if a
 * required one is absent, and wires the buttons that were found, so later code checks pointers
 * before use. The settings dialog hides itself when it opens another popup, and that popup's
 * OnClose calls ReturnToSettings to show it again. Changes go into the record first and are then
 * announced through the EventBus, whose handlers redraw from the record. Handler ids taken in
 * OnOpen are given back in OnClose.
 */
#include "online/profile_dialogs.h"

#include "common/event_id.h"
#include "common/game_const.h"
#include "core/game_start.h"
#include "engine/log.h"
#include "online/http_manager.h"
#include "online/level_rank_panel.h"
#include "online/rank_panel_item.h"
#include "platform/android_units.h"
#include "platform/device_type.h"
#include "platform/utils.h"
#include "profile/audio_manager.h"
#include "profile/game_model.h"

namespace prismora {

namespace {

// Falls back in two steps: the sprite named by the number, then sprite "1". If neither loads, the
// image keeps the sprite it had, so a redraw never blanks it.
void SetAvatar(eng::Panel& panel, eng::Image* image, int32_t avatar) {
  if (!image) return;
  auto sprite = panel.loader().LoadSprite("Head", std::to_string(avatar));
  if (!sprite) sprite = panel.loader().LoadSprite("Head", "1");  // an avatar we do not have: the first
  if (sprite) image->SetSprite(sprite);
}

void Click() { AudioManager::Instance().PlaySound(AudioConst::ButtonClick); }

// Scales a dialog down when the canvas is shorter than the dialog with its ribbon and a margin
// (a landscape window shows a 1080 x 1440 canvas), and back up when it grows again. `height` is
// what the centred dialog needs: twice its half height plus the ribbon above it and the edge
// margin, so the ribbon keeps clear of the top edge.
void FitDialog(const eng::Node& root, eng::Node* dialog, float height) {
  // Runs from Update, so a dialog missing from the layout must be passed over quietly here rather
  // than logged on each call.
  if (!dialog) return;
  const float canvas = root.RectSize().y;
  // A canvas height of 0 or less gives scale 1, as does one that is tall enough. With the settings
  // dialog's need of 1630, a 1440 canvas gives 1440 / 1630, about 0.88.
  const float s = canvas > 0 && canvas < height ? canvas / height : 1.f;
  dialog->scale = {s, s};
}

}  // namespace

std::string UrlEncode(const std::string& text) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  // The bytes are read as unsigned so that c >> 4 stays within 0 to 15. A signed char above 127
  // would be negative and index before the start of the hex table.
  for (unsigned char c : text) {
    // Ranges are spelled out instead of using isalnum, whose answer depends on the locale. Bytes
    // of multi-byte UTF-8 characters fall outside them and are encoded one by one.
    bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                c == '.' || c == '_' || c == '~';
    if (keep) {
      out.push_back(static_cast<char>(c));
    } else {
      out.push_back('%');
      // High half first, then low half: ':' is 0x3A, so hex[3] and hex[10] give "%3A".
      out.push_back(hex[c >> 4]);
      out.push_back(hex[c & 15]);
    }
  }
  return out;
}

// ---------------------------------------------------------------------------- SettingDialog

void SettingDialog::OnOpen(std::shared_ptr<eng::PanelData>) {
  // The strings are node names in the layout; renaming a node there without changing it here
  // leaves the pointer null. The cast also gives null when the node exists but has another type.
  BtnClose = dynamic_cast<eng::Button*>(FindDeep("BtnClose"));
  InfoBtn = dynamic_cast<eng::Button*>(FindDeep("InfoBtn"));
  UserName = dynamic_cast<eng::Text*>(FindDeep("UserName"));
  UserIcon = dynamic_cast<eng::Image*>(FindDeep("UserIcon"));
  VoiceButton = dynamic_cast<eng::Button*>(FindDeep("VoiceButton"));
  VoiceBan = FindDeep("VoiceBan");
  Vibration = dynamic_cast<eng::Button*>(FindDeep("Vibration"));
  VibrationBan = FindDeep("VibrationBan");
  VibrationButton = dynamic_cast<eng::Image*>(FindDeep("VibrationButton"));
  RateUs = dynamic_cast<eng::Button*>(FindDeep("RateUs"));
  Feedback = dynamic_cast<eng::Button*>(FindDeep("Feedback"));
  IDText = dynamic_cast<eng::Text*>(FindDeep("IDText"));
  Version = dynamic_cast<eng::Text*>(FindDeep("Version"));
  Services = dynamic_cast<eng::Button*>(FindDeep("Services"));
  Policy = dynamic_cast<eng::Button*>(FindDeep("Policy"));
  if (!BtnClose || !InfoBtn || !UserName || !UserIcon || !VoiceButton || !VoiceBan || !Vibration || !VibrationBan ||
      !RateUs || !Feedback || !IDText || !Version || !Services || !Policy)
    eng::LogError("SettingDialog: layout lacks one of BtnClose, InfoBtn, UserName, UserIcon, VoiceButton, VoiceBan, "
                  "Vibration, VibrationBan, RateUs, Feedback, IDText, Version, Services, Policy");

  // The id is kept so OnClose can unregister. The dialog stays registered while it is merely
  // hidden behind another popup, since hiding does not go through OnClose.
  refresh_ = eng::EventBus::Instance().Register(
      EventId::RankRefresh,
      [this](int id, const eng::EventArgs&) {
        if (id == EventId::RankRefresh) ShowProfile();
      },
      token());
  if (VoiceButton) VoiceButton->AddListener([this] { VoiceButtonClick(); });
  if (Vibration) Vibration->AddListener([this] { VibrationClick(); });
  if (RateUs) RateUs->AddListener([this] { RateUsClick(); });
  if (Feedback) Feedback->AddListener([this] { FeedbackClick(); });
  if (InfoBtn)
    InfoBtn->AddListener([this] { OpenOver(HeadPanel::kType, std::make_shared<HeadPanelData>()); });
  if (Services) Services->AddListener([] { HostHelper::OpenURL(HttpManager::Instance().TermsUrl()); });
  if (Policy) Policy->AddListener([] { HostHelper::OpenURL(HttpManager::Instance().PrivacyUrl()); });
  if (BtnClose) BtnClose->AddListener([this] { Close(); });

  // Switches, id and profile are filled in from the record at opening; after that each part is
  // redrawn only by its own trigger. The id text is set here alone, so an id that arrives while
  // the dialog is open does not appear in it.
  ShowSwitches();
  const auto& pd = GameModel::Instance().PlayerData;
  // Before the first account answer there is no id yet: say so rather than show "ID:" alone.
  if (IDText) IDText->SetText(pd.Id.empty() ? std::string(kNoIdYet) : "ID:" + pd.Id);
  if (Version) Version->SetText("Prismora - Puzzle_O" + AppUtils::GetAppVersion());
  ShowProfile();
}

// The need is recomputed as 2 * (700 + 75 + 40) = 1630 on each update, so the scale follows a
// window that is resized while the dialog is open.
void SettingDialog::Update(float) { FitDialog(*this, Find("Dialog"), 2 * (700 + 75 + 40)); }

void SettingDialog::OnClose() {
  // An id of 0 means nothing is registered. Resetting it afterwards keeps a second close from
  // unregistering the same id again.
  if (refresh_) eng::EventBus::Instance().Unregister(refresh_);
  refresh_ = 0;
}

// The ban marks are the inverse of the stored flags: OpenedAudio true hides VoiceBan. The flags
// are read from the record and not kept here, so this must run after the record has changed.
void SettingDialog::ShowSwitches() {
  const auto& pd = GameModel::Instance().PlayerData;
  if (VoiceBan) VoiceBan->SetActive(!pd.OpenedAudio);
  if (VibrationBan) VibrationBan->SetActive(!pd.OpenedShake);
}

void SettingDialog::ShowProfile() {
  const auto& pd = GameModel::Instance().PlayerData;
  // Only the displayed text is shortened to the label's width; the record keeps the full nickname.
  if (UserName) UserName->SetText(EllipsizeToWidth(pd.NickName, *UserName));
  SetAvatar(*this, UserIcon, pd.UserIcon);
}

// The flag is not flipped here: the event asks its handler to do that. Sending must therefore come
// before both the save and the redraw, which would otherwise use the old value.
void SettingDialog::VoiceButtonClick() {
  Click();
  eng::EventBus::Instance().Send(EventId::UpdateAudioSetting, {});
  // Saved now, so the choice survives a crash before the next save point.
  GameModel::Instance().SaveData();
  ShowSwitches();
}

// Same order as VoiceButtonClick: send, save, redraw, because the last two depend on what the
// event changed in the record.
void SettingDialog::VibrationClick() {
  Click();
  eng::EventBus::Instance().Send(EventId::UpdateShakeSetting, {});
  GameModel::Instance().SaveData();
  ShowSwitches();
}

void SettingDialog::RateUsClick() {
  Click();
  OpenOver(AppraisalPanel::kType, std::make_shared<AppraisalPanelData>());
}

// Hiding depends on Open succeeding. If the other dialog cannot be opened, this one stays visible;
// otherwise no popup would be left to bring it back.
void SettingDialog::OpenOver(const std::string& type, std::shared_ptr<eng::PanelData> data) {
  auto* pm = eng::PanelManager::Current();
  if (!pm) return;
  // One dialog at a time: this one steps aside while the other is open, and the other brings it
  // back when it closes (ReturnToSettings).
  if (pm->Open(type, std::move(data), eng::PanelLayer::Popup)) SetActive(false);
}

// Called from the OnClose of both HeadPanel and AppraisalPanel. It does nothing when the settings
// dialog does not exist or is already visible, so those popups can also be opened without it.
void ReturnToSettings() {
  auto* pm = eng::PanelManager::Current();
  if (!pm) return;
  if (eng::Panel* settings = pm->Get(SettingDialog::kType); settings && !settings->active_self()) {
    settings->SetActive(true);
    // Moved to the end of its siblings, since other nodes may have been added after it while it
    // was hidden.
    settings->SetAsLastSibling();
  }
}

// Returns an empty string without a support address, which FeedbackClick takes as the sign to log
// a warning and open nothing.
std::string SettingDialog::FeedbackLink() {
  const std::string& address = HttpManager::Instance().SupportMail();
  if (address.empty()) return "";
  const auto& pd = GameModel::Instance().PlayerData;
  // Built as plain text with real line breaks and encoded as a whole at the end. Encoding the
  // pieces here as well would turn each '%' into "%25".
  std::string body = "Prismora Puzzle_O" + AppUtils::GetAppVersion() + "\r\nUID:" + pd.Id +
                     ".\r\n(This content can't be deleted).\r\n\r\n\r\n";
  // The address keeps its '@'; anything else outside the plain characters is encoded too, so a
  // setting cannot add members to the link.
  std::string to;
  // Works one character at a time so that '@' and '+' can pass unchanged: "a?b@c" becomes
  // "a%3Fb@c". Each byte goes through UrlEncode separately, which is fine because encoding a byte
  // does not depend on its neighbours.
  for (char c : address) to += c == '@' || c == '+' ? std::string(1, c) : UrlEncode(std::string(1, c));
  return "mailto:" + to + "?subject=" + UrlEncode(kFeedbackSubject) + "&body=" + UrlEncode(body);
}

void SettingDialog::FeedbackClick() {
  Click();
  std::string link = FeedbackLink();
  if (link.empty()) {
    eng::LogWarning("SettingDialog: no support mail address is set (setting supportMail)");
    return;
  }
  HostHelper::OpenURL(link);
}

// ---------------------------------------------------------------------------- HeadPanel

void HeadPanel::SeedForTests(uint32_t seed) { SeedNameSuggestions(seed); }

// Sanitizing comes first so that dropped characters do not use up the limit. With 25 characters of
// which one is a control character, 24 remain; cutting first could leave only 23.
std::string HeadPanel::CleanNickname(const std::string& text) {
  return eng::utf8::Truncate(eng::utf8::Sanitize(text), kMaxNickname);
}

void HeadPanel::OnOpen(std::shared_ptr<eng::PanelData>) {
  BtnClose = dynamic_cast<eng::Button*>(FindDeep("BtnClose"));
  InputField = dynamic_cast<eng::InputField*>(FindDeep("InputField"));
  Placeholder = dynamic_cast<eng::Text*>(FindDeep("Placeholder"));
  Change = dynamic_cast<eng::Button*>(FindDeep("Change"));
  UserIcon = dynamic_cast<eng::Image*>(FindDeep("UserIcon"));
  HeadList = FindDeep("HeadList");
  // The looked-up string is the node's name as the layout spells it, which differs from the
  // member's name. Change it only together with the layout.
  ClaimBtn = dynamic_cast<eng::Button*>(FindDeep("CliamBtn"));
  if (!BtnClose || !InputField || !Change || !UserIcon || !HeadList || !ClaimBtn)
    eng::LogError("HeadPanel: layout lacks one of BtnClose, InputField, Change, UserIcon, HeadList, CliamBtn");

  const auto& pd = GameModel::Instance().PlayerData;
  // A stored avatar outside 1 to 8, such as 0 or 9, selects 1, so the selection always has an
  // entry to mark and ClaimBtnClick stores a number in range.
  SelectHeadIndex = pd.UserIcon >= 1 && pd.UserIcon <= kAvatars ? pd.UserIcon : 1;
  if (ClaimBtn) ClaimBtn->AddListener([this] { ClaimBtnClick(); });
  if (BtnClose) BtnClose->AddListener([this] { Close(); });
  if (HeadList) {
    // Stops at the smaller of kAvatars and the number of entries in the layout. Entry i stands for
    // avatar i + 1, so the order of the children decides which avatar a button picks.
    for (int i = 0; i < kAvatars && i < HeadList->child_count(); ++i) {
      eng::Node* entry = HeadList->children()[static_cast<size_t>(i)].get();
      // The button is found by position: it must be the second child of its entry. Reordering the
      // entry's children in the layout breaks the choice, and the log below reports it.
      auto* button = entry->child_count() > 1 ? dynamic_cast<eng::Button*>(entry->children()[1].get()) : nullptr;
      if (button)
        button->AddListener([this, i] { ChooseHead(i + 1); });
      else
        eng::LogError("HeadPanel: avatar entry " + std::to_string(i) + " has no button as its second child");
    }
  }
  if (Change) Change->AddListener([this] { ChangeClick(); });
  DrawHeadList();

  if (InputField) {
    InputField->character_limit = static_cast<int>(kMaxNickname);
    // The field shows the name the player has; Change offers another.
    InputField->SetPlaceholder(pd.NickName);
    // Filled without raising a change notification, because this is the current name and not an
    // edit by the player.
    InputField->SetTextWithoutNotify(CleanNickname(pd.NickName));
  }
  if (Placeholder) Placeholder->SetText(pd.NickName);
  SetAvatar(*this, UserIcon, pd.UserIcon);
}

void HeadPanel::Update(float) { FitDialog(*this, Find("Dialog"), 2 * (620 + 75 + 40)); }

void HeadPanel::OnClose() { ReturnToSettings(); }

// Redraws the whole list from SelectHeadIndex, so the old mark goes out in the same pass that sets
// the new one. With SelectHeadIndex 3, only the entry at i = 2 shows its "select" node.
void HeadPanel::DrawHeadList() {
  if (!HeadList) return;
  for (int i = 0; i < HeadList->child_count(); ++i) {
    eng::Node* entry = HeadList->children()[static_cast<size_t>(i)].get();
    SetAvatar(*this, entry->FindAs<eng::Image>("IconBg/icon"), static_cast<int32_t>(i) + 1);
    if (eng::Node* mark = entry->Find("select")) mark->SetActive(SelectHeadIndex == static_cast<int32_t>(i) + 1);
  }
}

// Changes only the panel's own selection and pictures. The record is untouched until
// ClaimBtnClick, so closing with BtnClose drops the choice.
void HeadPanel::ChooseHead(int32_t avatar) {
  SelectHeadIndex = avatar;
  DrawHeadList();
  // The large avatar follows the choice so the player sees what Save will keep.
  SetAvatar(*this, UserIcon, avatar);
}

void HeadPanel::ChangeClick() {
  // The suggestion only replaces the field's text; like typed text, it passes through
  // CleanNickname when claimed.
  if (InputField) InputField->SetText(SuggestName());
}

// The order matters: the avatar is stored before PutUserInfo so the record holds both new values
// by then, and RankRefresh follows the changes because its handlers read the record. Closing comes
// last and brings back the settings dialog.
void HeadPanel::ClaimBtnClick() {
  auto& model = GameModel::Instance();
  model.PlayerData.UserIcon = SelectHeadIndex;
  std::string name = InputField ? CleanNickname(InputField->text()) : std::string();
  // A name that is empty after cleaning, or a missing input field, keeps the old nickname and
  // skips PutUserInfo. The avatar above is still stored.
  if (!name.empty()) {
    model.PlayerData.NickName = name;
    model.PutUserInfo();
  }
  eng::EventBus::Instance().Send(EventId::RankRefresh, {});
  Close();
}

// ---------------------------------------------------------------------------- AppraisalPanel

void AppraisalPanel::OnOpen(std::shared_ptr<eng::PanelData>) {
  // Names count from 1 and slots from 0: k = 0 looks up "star1". A star that is not found leaves a
  // null slot, which the check below reports and the listener loop skips.
  for (int k = 0; k < 5; ++k) stars[static_cast<size_t>(k)] = dynamic_cast<eng::Button*>(FindDeep("star" + std::to_string(k + 1)));
  Stars = FindDeep("Stars");
  Button = dynamic_cast<eng::Button*>(FindDeep("Button"));
  CloseButton = dynamic_cast<eng::Button*>(FindDeep("CloseButton"));
  BG = Find("BG");
  if (!Stars || !Button || !CloseButton || std::find(stars.begin(), stars.end(), nullptr) != stars.end())
    eng::LogError("AppraisalPanel: layout lacks one of star1..star5, Stars, Button, CloseButton");

  review_ = eng::EventBus::Instance().Register(
      EventId::ReviewResult, [this](int id, const eng::EventArgs& a) { ReviewResult(id, a); }, token());
  if (Button) Button->AddListener([this] { RateClick(); });
  if (CloseButton) CloseButton->AddListener([this] { Close(); });
  // k is captured by value, so each button keeps its own number; a reference would outlive the
  // loop variable.
  for (int k = 0; k < 5; ++k)
    if (auto* b = stars[static_cast<size_t>(k)]) b->AddListener([this, k] { ChooseStars(k + 1); });
  if (BG && GameStart::Instance().gEnumDeviceType == GEnumDeviceType::LongPhone) BG->scale = {0.85f, 0.85f};
  // The preset counts as a choice: pressing Rate without touching a star takes the path for 4 and
  // 5 stars.
  star = 5;
}

void AppraisalPanel::OnClose() {
  if (review_) eng::EventBus::Instance().Unregister(review_);
  review_ = 0;
  ReturnToSettings();
}

// The children of Stars are switched by position: k = 3 turns on children 0, 1 and 2 and turns off
// the rest. The rating is stored even when the Stars node is missing.
void AppraisalPanel::ChooseStars(int32_t k) {
  if (Stars)
    for (int j = 0; j < Stars->child_count(); ++j) Stars->children()[static_cast<size_t>(j)]->SetActive(j < k);
  star = k;
}

void AppraisalPanel::RateClick() {
  Click();
  // 3 is the highest rating that just closes; from 4 up the player is sent to the store review or
  // the project's page.
  if (star <= 3) {
    Close();
    return;
  }
  if (!AndroidUnits::IsNative()) {
    // No store to review in: the project's page is where a rating can be left.
    const std::string& page = HttpManager::Instance().ProjectUrl();
    eng::LogInfo("AppraisalPanel: " + std::to_string(star) + " stars, opening the project's page");
    if (page.empty()) eng::LogWarning("AppraisalPanel: no project page is set (setting projectUrl)");
    else HostHelper::OpenURL(page);
    Close();
    return;
  }
  eng::LogInfo("AppraisalPanel: " + std::to_string(star) + " stars, asking for the store review");
  // No Close on this path: the panel must stay registered for ReviewResult, which closes it on
  // success. Until then the player can still leave with CloseButton.
  AndroidUnits::OpenReviewDialog();
}

// Only the text "1" counts as success. Any other text leaves the panel open and the record
// unchanged, so the player can press Rate again.
void AppraisalPanel::ReviewResult(int eventId, const eng::EventArgs& args) {
  if (eventId != EventId::ReviewResult || args.empty()) return;
  const std::string* result = eng::ArgText(args, 0);
  if (!result) {
    eng::LogWarning("AppraisalPanel: review result without a text; ignored");
    return;
  }
  if (*result != "1") return;
  // Set in the record before closing; this method does not call SaveData itself.
  GameModel::Instance().PlayerData.OpenAppraisal = true;
  Close();
}

// Ties each kType string to its class. This has to run before the first Open by type, including
// the ones made through SettingDialog::OpenOver.
void RegisterProfilePanels(eng::PanelManager& pm) {
  pm.Register<SettingDialog>(SettingDialog::kType);
  pm.Register<HeadPanel>(HeadPanel::kType);
  pm.Register<AppraisalPanel>(AppraisalPanel::kType);
  // The ranking page is a node type the home screen builds by name; registering it here keeps
  // it linked in.
  RegisterRankPanelItem();
}

}  // namespace prismora

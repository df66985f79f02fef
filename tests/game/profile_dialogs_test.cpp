// The settings, profile and rating popups: switches that act and are saved at once, the
// feedback link, the avatar picker and nickname suggestion, the upload of a profile change, and
// the rating paths.
#include "online/profile_dialogs.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>
#include <set>

#include "engine/storage.h"
#include "platform/utils.h"
#include "platform_fixture.h"

namespace prismora::testing {
namespace {

class ProfileDialogsTest : public PlatformTest {
 protected:
  void SetUp() override {
    PlatformTest::SetUp();
    ASSERT_TRUE(store_.Open((dataDir_ / "prismora.db").string()));
    GameModel::Instance().SetStore(&store_);
    auto& pd = GameModel::Instance().PlayerData;
    pd.Id = "0123456789abcdef0123456789abcdef";
    pd.NickName = "Mira";
    pd.UserIcon = 3;
    eng::Settings s;
    s.liveServerUrl = s.testServerUrl = "http://127.0.0.1:1";  // nobody listens: uploads fail quietly
    s.supportMail = "help+prismora@example.org";
    s.termsUrl = "https://example.org/terms";
    s.privacyUrl = "https://example.org/privacy";
    HttpManager::Instance().Configure(s);
    eng::EventBus::Instance().Register(EventId::RankRefresh, [this](int, const eng::EventArgs&) { ++refreshes_; });
  }
  void TearDown() override {
    PlatformTest::TearDown();
    store_.Close();
  }
  template <class T>
  T* Open() {
    T* p = app().panels().Open<T>(nullptr, eng::PanelLayer::Popup);
    app().Frame(1.f / 60.f);
    return p;
  }
  void Tap(const std::string& path) {
    std::string why;
    ASSERT_TRUE(app().TapPath(path, &why)) << path << ": " << why;
    app().Frame(1.f / 60.f);
  }
  bool Active(const std::string& path) {
    std::string dump = app().DumpTree();
    auto j = nlohmann::json::parse(dump);
    for (const auto& n : j)
      if (n.value("path", "") == path) return n.value("active", false);
    ADD_FAILURE() << "no node " << path;
    return false;
  }
  // Screenshots for looking at the screens (only when PRISMORA_SHOTS names a folder).
  void Shot(const std::string& name) {
    const char* dir = std::getenv("PRISMORA_SHOTS");
    if (!dir) return;
    for (auto [w, h] : {std::pair{540, 960}, std::pair{1080, 1920}, std::pair{1920, 1080}}) {
      app().SetWindowSize(w, h);
      for (int i = 0; i < 30; ++i) app().Frame(1.f / 60.f);  // lists spring back into place
      app().Screenshot(std::string(dir) + "/" + name + "_" + std::to_string(w) + "x" + std::to_string(h) + ".png");
    }
    app().SetWindowSize(540, 960);
    app().Frame(1.f / 60.f);
  }
  std::string Stored() { return store_.GetString("PlayerData"); }

  eng::KeyValueStore store_;
  int refreshes_ = 0;
};

TEST_F(ProfileDialogsTest, SettingsShowTheRecordAndSwitchesActAndAreSavedAtOnce) {
  auto* d = Open<SettingDialog>();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->IDText->text(), "ID:0123456789abcdef0123456789abcdef");
  EXPECT_EQ(d->Version->text(), "Prismora - Puzzle_O" + AppUtils::GetAppVersion());
  EXPECT_EQ(d->UserName->text(), "Mira");
  EXPECT_FALSE(Active("SettingDialog/Dialog/Sound/VoiceButton/VoiceBan"));
  Shot("settings");

  auto& pd = GameModel::Instance().PlayerData;
  Tap("SettingDialog/Dialog/Sound/VoiceButton");
  EXPECT_FALSE(pd.OpenedAudio);
  EXPECT_TRUE(Active("SettingDialog/Dialog/Sound/VoiceButton/VoiceBan"));
  EXPECT_NE(Stored().find("\"OpenedAudio\":false"), std::string::npos);
  Tap("SettingDialog/Dialog/Vibrate/Vibration");
  EXPECT_FALSE(pd.OpenedShake);
  EXPECT_TRUE(Active("SettingDialog/Dialog/Vibrate/Vibration/VibrationBan"));
  EXPECT_NE(Stored().find("\"OpenedShake\":false"), std::string::npos);
  Shot("settings_off");
  Tap("SettingDialog/Dialog/Sound/VoiceButton");
  EXPECT_TRUE(pd.OpenedAudio);
  EXPECT_FALSE(Active("SettingDialog/Dialog/Sound/VoiceButton/VoiceBan"));

  // A profile change elsewhere redraws name and avatar.
  pd.NickName = "Nova";
  eng::EventBus::Instance().Send(EventId::RankRefresh, {});
  EXPECT_EQ(d->UserName->text(), "Nova");

  Tap("SettingDialog/Dialog/Services");
  EXPECT_EQ(HostHelper::LastOpenedURL(), "https://example.org/terms");
  Tap("SettingDialog/Dialog/Policy");
  EXPECT_EQ(HostHelper::LastOpenedURL(), "https://example.org/privacy");
  Tap("SettingDialog/Dialog/Profile/InfoBtn");
  EXPECT_TRUE(app().panels().IsOpen(HeadPanel::kType));
}

TEST_F(ProfileDialogsTest, FeedbackOpensAnEncodedMailLink) {
  Open<SettingDialog>();
  Tap("SettingDialog/Dialog/Feedback");
  const std::string v = UrlEncode(AppUtils::GetAppVersion());
  EXPECT_EQ(HostHelper::LastOpenedURL(),
            "mailto:help+prismora@example.org?subject=Prismora%20Puzzle%20Feedback&body=Prismora%20Puzzle_O" + v +
                "%0D%0AUID%3A0123456789abcdef0123456789abcdef.%0D%0A%28This%20content%20can%27t%20be%20deleted%29."
                "%0D%0A%0D%0A%0D%0A");
  // An address with link syntax in it cannot add members to the link.
  eng::Settings s = HttpManager::Instance().settings();
  s.supportMail = "a@b.org?cc=x@y.org&body=hi";
  HttpManager::Instance().Configure(s);
  EXPECT_EQ(SettingDialog::FeedbackLink().rfind("mailto:a@b.org%3Fcc%3Dx@y.org%26body%3Dhi?subject=", 0), 0u);
  EXPECT_EQ(UrlEncode("ä &=?#+\r\n"), "%C3%A4%20%26%3D%3F%23%2B%0D%0A");
}

// One dialog at a time: the profile and rating popups take the settings dialog's place, and
// closing them (any way) brings it back, redrawn.
TEST_F(ProfileDialogsTest, ProfileAndRatingTakeTheSettingsPlaceAndReturnToIt) {
  auto* d = Open<SettingDialog>();
  Tap("SettingDialog/Dialog/Profile/InfoBtn");
  EXPECT_TRUE(app().panels().IsOpen(HeadPanel::kType));
  EXPECT_TRUE(app().panels().IsOpen(SettingDialog::kType));
  EXPECT_FALSE(Active("SettingDialog/Dialog/BtnClose"));
  EXPECT_FALSE(Active("SettingDialog/Dialog/Profile/UserName"));
  Shot("profile_over_settings");
  Tap("HeadPanel/Dialog/Change");
  Tap("HeadPanel/Dialog/CliamBtn");
  app().Frame(1.f / 60.f);
  EXPECT_FALSE(app().panels().IsOpen(HeadPanel::kType));
  EXPECT_TRUE(Active("SettingDialog/Dialog/BtnClose"));
  EXPECT_EQ(d->UserName->text(), GameModel::Instance().PlayerData.NickName);
  EXPECT_NE(d->UserName->text(), "Mira");

  Tap("SettingDialog/Dialog/Profile/InfoBtn");
  Tap("HeadPanel/Dialog/BtnClose");
  app().Frame(1.f / 60.f);
  EXPECT_TRUE(Active("SettingDialog/Dialog/BtnClose"));

  // Rating: three stars close the popup, and Settings is back (it was not closed underneath).
  Tap("SettingDialog/Dialog/RateUs");
  EXPECT_TRUE(app().panels().IsOpen(AppraisalPanel::kType));
  EXPECT_FALSE(Active("SettingDialog/Dialog/BtnClose"));
  Tap("AppraisalPanel/BG/StarRow/star3");
  Tap("AppraisalPanel/BG/Button");
  app().Frame(1.f / 60.f);
  EXPECT_FALSE(app().panels().IsOpen(AppraisalPanel::kType));
  EXPECT_TRUE(Active("SettingDialog/Dialog/BtnClose"));
  // Back on a hidden dialog's child goes to the child, then to the dialog.
  Tap("SettingDialog/Dialog/Profile/InfoBtn");
  EXPECT_TRUE(app().panels().HandleBack());
  app().Frame(1.f / 60.f);
  EXPECT_FALSE(app().panels().IsOpen(HeadPanel::kType));
  EXPECT_TRUE(Active("SettingDialog/Dialog/BtnClose"));
}

// Without a native layer there is no store review: rating 4 or 5 opens the project's page
// (setting projectUrl) and closes.
TEST_F(ProfileDialogsTest, RatingWithoutANativeLayerOpensTheProjectPage) {
  eng::Settings s = HttpManager::Instance().settings();
  s.projectUrl = "https://example.org/prismora";
  HttpManager::Instance().Configure(s);
  Open<SettingDialog>();
  Tap("SettingDialog/Dialog/RateUs");
  Tap("AppraisalPanel/BG/StarRow/star5");
  Tap("AppraisalPanel/BG/Button");
  app().Frame(1.f / 60.f);
  EXPECT_EQ(HostHelper::LastOpenedURL(), "https://example.org/prismora");
  EXPECT_FALSE(app().panels().IsOpen(AppraisalPanel::kType));
  EXPECT_TRUE(Active("SettingDialog/Dialog/BtnClose"));
}

// Settings before the first account answer: the default name and a word instead of a bare "ID:".
TEST_F(ProfileDialogsTest, SettingsBeforeTheFirstAccountShowNameAndNoBareId) {
  GameModel::Instance().PlayerData.Id.clear();
  auto* d = Open<SettingDialog>();
  EXPECT_EQ(d->IDText->text(), SettingDialog::kNoIdYet);
  EXPECT_EQ(d->UserName->text(), "Mira");
}

TEST_F(ProfileDialogsTest, SuggestionsReadLikeNames) {
  EXPECT_EQ(HeadPanel::LastName.size(), 53u);
  EXPECT_STREQ(HeadPanel::LastName[7], "Stanley");
  EXPECT_STREQ(HeadPanel::LastName[10], "Stanley");
  EXPECT_STREQ(HeadPanel::LastName[52], "Carl");
  std::mt19937 rng(7);
  std::set<std::string> first, family;
  // A first and a family name, one space between, no prefix; short enough for the server.
  const std::regex shape("([A-Z][a-z]+) ([A-Z][a-z]+)");
  for (int i = 0; i < 4000; ++i) {
    std::string s = HeadPanel::Suggestion(rng);
    std::smatch m;
    ASSERT_TRUE(std::regex_match(s, m, shape)) << s;
    ASSERT_LE(s.size(), HeadPanel::kMaxNickname) << s;
    first.insert(m[1]);
    family.insert(m[2]);
  }
  EXPECT_EQ(first.size(), 52u);  // every first name, "Stanley" once
  EXPECT_EQ(family.size(), kFamilyNames.size());
}

// The field shows the current name (saving unchanged keeps it); Change offers a suggestion.
TEST_F(ProfileDialogsTest, ProfilePopupShowsTheNameOffersSuggestionsAndUploads) {
  HeadPanel::SeedForTests(11);
  auto* h = Open<HeadPanel>();
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(h->SelectHeadIndex, 3);
  EXPECT_EQ(h->InputField->text(), "Mira");
  EXPECT_EQ(h->InputField->placeholder(), "Mira");
  EXPECT_TRUE(Active("HeadPanel/Dialog/HeadList/3/select"));
  EXPECT_FALSE(Active("HeadPanel/Dialog/HeadList/1/select"));
  Shot("profile");
  Tap("HeadPanel/Dialog/Change");
  const std::string suggestion = h->InputField->text();
  EXPECT_TRUE(std::regex_match(suggestion, std::regex("[A-Z][a-z]+ [A-Z][a-z]+"))) << suggestion;

  Tap("HeadPanel/Dialog/HeadList/6/Button");
  EXPECT_EQ(h->SelectHeadIndex, 6);
  EXPECT_TRUE(Active("HeadPanel/Dialog/HeadList/6/select"));
  EXPECT_FALSE(Active("HeadPanel/Dialog/HeadList/3/select"));
  Tap("HeadPanel/Dialog/Change");
  const std::string chosen = h->InputField->text();
  EXPECT_TRUE(std::regex_match(chosen, std::regex("[A-Z][a-z]+ [A-Z][a-z]+"))) << chosen;

  Tap("HeadPanel/Dialog/CliamBtn");
  auto& pd = GameModel::Instance().PlayerData;
  EXPECT_EQ(pd.UserIcon, 6);
  EXPECT_EQ(pd.NickName, chosen);
  EXPECT_EQ(refreshes_, 1);
  EXPECT_NE(Stored().find("\"NickName\":\"" + chosen + "\""), std::string::npos);
  EXPECT_EQ(HttpManager::Instance().Running(), 1);  // the profile upload is under way
  app().Frame(1.f / 60.f);
  EXPECT_FALSE(app().panels().IsOpen(HeadPanel::kType));
}

TEST_F(ProfileDialogsTest, NicknameFieldCapsLengthAndControlCharactersAndEmptyKeepsTheName) {
  auto& pd = GameModel::Instance().PlayerData;
  pd.RankOpenUpdateName = true;  // keeps the current name in the field
  auto* h = Open<HeadPanel>();
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(h->InputField->text(), "Mira");
  Tap("HeadPanel/Dialog/InputField");
  for (int i = 0; i < 4; ++i) eng::InputField::DispatchBackspace();
  eng::InputField::DispatchTextInput("Zoë\x07\tthe\nMagnificent of Everywhere");
  // Typed control characters are dropped at once, and the field stops at 24 characters.
  EXPECT_EQ(h->InputField->text(), "ZoëtheMagnificent of Eve");
  eng::InputField::DispatchTextInput(std::string(40, 'x'));
  EXPECT_EQ(eng::utf8::Length(h->InputField->text()), 24u);
  // Whatever reaches the field is cleaned before it is stored.
  EXPECT_EQ(HeadPanel::CleanNickname("ab\x01\x7f" "c\xC3" "d" + std::string(30, 'e')), "abcd" + std::string(20, 'e'));

  // An empty field keeps the old name (avatar still stored, no upload).
  for (int i = 0; i < 30; ++i) eng::InputField::DispatchBackspace();
  Tap("HeadPanel/Dialog/HeadList/2/Button");
  Tap("HeadPanel/Dialog/CliamBtn");
  EXPECT_EQ(pd.NickName, "Mira");
  EXPECT_EQ(pd.UserIcon, 2);
  EXPECT_EQ(HttpManager::Instance().Running(), 0);
  EXPECT_EQ(refreshes_, 1);
}

TEST_F(ProfileDialogsTest, RatingClosesAtThreeStarsAsksForReviewAtFourAndClosesOnResultOne) {
  auto* a = Open<AppraisalPanel>();
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->star, 5);
  Shot("rating");
  Tap("AppraisalPanel/BG/StarRow/star3");
  EXPECT_EQ(a->star, 3);
  for (int j = 1; j <= 5; ++j) EXPECT_EQ(Active("AppraisalPanel/BG/Stars/s" + std::to_string(j)), j <= 3) << j;
  Tap("AppraisalPanel/BG/Button");
  app().Frame(1.f / 60.f);
  EXPECT_FALSE(app().panels().IsOpen(AppraisalPanel::kType));

  // Four stars on a device: the review is asked for; "0" leaves the popup, "1" closes it.
  SimulatedNativeLayer::Config c;
  c.answerSeconds = 1000.f;  // the test answers itself
  auto& layer = Simulated(c);
  a = Open<AppraisalPanel>();
  Tap("AppraisalPanel/BG/StarRow/star4");
  Tap("AppraisalPanel/BG/Button");
  EXPECT_EQ(layer.record().reviews, 1);
  GameModel::Instance().PlayerData.OpenAppraisal = false;
  AndroidHandle::Instance().Call("reviewResult", "0");
  app().Frame(1.f / 60.f);
  EXPECT_TRUE(app().panels().IsOpen(AppraisalPanel::kType));
  AndroidHandle::Instance().Call("reviewResult", "1");
  app().Frame(1.f / 60.f);
  EXPECT_FALSE(app().panels().IsOpen(AppraisalPanel::kType));
  EXPECT_TRUE(GameModel::Instance().PlayerData.OpenAppraisal);
}

}  // namespace
}  // namespace prismora::testing

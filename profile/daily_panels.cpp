/*
 * Runs the two daily-challenge popups from opening to closing. Each OnOpen takes its typed data or
 * a default, binds the layout's nodes by name, logs the required ones that are absent and starts
 * the decoration. The win popup leaves through ClaimBtnClick, which passes the won day to the home
 * panel. The box popup shows its prize and, when still due, grants it while opening, so OnBack has
 * nothing left to grant.
 */
#include "profile/daily_panels.h"

#include <string>

#include "common/game_const.h"
#include "engine/log.h"
#include "engine/timer.h"
#include "engine/tween.h"
#include "profile/audio_manager.h"
#include "profile/fit_box.h"
#include "profile/game_model.h"
#include "profile/reward_table.h"

namespace prismora {

namespace {

// Both layouts hold a "fitbox" content node.
[[maybe_unused]] const bool kFitBoxType = (RegisterFitBoxNodeType(), true);

// The endless turn of a light behind a reward: -360 degrees every 4.5 s, linear. Decoration:
// alone on screen it is drawn at the decorative frame rate.
void TurnForever(eng::Node* n) {
  if (n) n->decorative = true;
  if (n) eng::Rotate(n, -360.f, 4.5f).SetRelative().SetEase(eng::Ease::Linear).SetLoops(-1, eng::LoopType::Restart);
}

// Searches below root by name, and a node of the wrong type counts as absent. Names are gathered
// in missing so that one log line reports them all; passing null marks a node as optional.
template <class T>
T* Bound(eng::Node& root, const char* name, std::string* missing) {
  T* n = dynamic_cast<T*>(root.FindDeep(name));
  if (!n && missing) *missing += std::string(missing->empty() ? "" : ", ") + name;
  return n;
}

}  // namespace

// ---- DailyWinPanel ----

void DailyWinPanel::OnOpen(std::shared_ptr<eng::PanelData> data) {
  data_ = std::dynamic_pointer_cast<DailyWinPanelData>(data);
  // The cast gives null for no data or another type; the default record keeps data_ usable from
  // here on.
  if (!data_) data_ = std::make_shared<DailyWinPanelData>();
  std::string missing;
  Content = Bound<eng::Node>(*this, "Content", &missing);
  glow01 = Bound<eng::ParticleEffect>(*this, "glow01", &missing);
  HG = Bound<eng::Image>(*this, "HG", &missing);
  Coin = Bound<eng::Image>(*this, "Coin", nullptr);
  CoinBtn = Bound<eng::Button>(*this, "CoinBtn", nullptr);
  CoinCount = Bound<eng::Text>(*this, "CoinCount", &missing);
  Bottom = Bound<eng::Node>(*this, "Bottom", nullptr);
  ClaimBtn = Bound<eng::Button>(*this, "ClaimBtn", &missing);
  Text = Bound<eng::Text>(*this, "Text", nullptr);
  if (!missing.empty()) eng::LogError("DailyWinPanel: layout lacks " + missing);

  TurnForever(HG);
  eng::Delay(this, 0.2f, [this] {
    AudioManager::Instance().PlaySound(AudioConst::LevelWin);
    if (glow01) glow01->Play();
    // Confetti rains over the card for a moment.
    if (auto* confetti = dynamic_cast<eng::ParticleEffect*>(FindDeep("Confetti"))) confetti->Play();
  });
  if (ClaimBtn) ClaimBtn->AddListener([this] { ClaimBtnClick(); });
  if (CoinCount) CoinCount->SetText(std::to_string(GameModel::Instance().PlayerData.Coin));
}

void DailyWinPanel::ClaimBtnClick() {
  // Button and Back both end here, so the flag keeps a second press from opening the home panel
  // twice.
  if (claimed_) return;
  claimed_ = true;
  AudioManager::Instance().PlaySound(AudioConst::ButtonClick);
  auto home = std::make_shared<HomePanelNewData>();
  home->isDaily = true;
  home->dailyCollect = data_ ? data_->selectDay : 0;
  if (eng::PanelManager* pm = eng::PanelManager::Current())
    pm->Open(LevelEndPanels::HomePanelNew, home, eng::PanelLayer::Base);
  Close();
}

// ---- OpenBoxPanel ----

void OpenBoxPanel::OnOpen(std::shared_ptr<eng::PanelData> data) {
  data_ = std::dynamic_pointer_cast<OpenBoxPanelData>(data);
  if (!data_) data_ = std::make_shared<OpenBoxPanelData>();
  std::string missing;
  Content = Bound<eng::Node>(*this, "Content", &missing);
  glow01 = Bound<eng::ParticleEffect>(*this, "glow01", &missing);
  BoxLight = Bound<eng::Image>(*this, "BoxLight", &missing);
  Box = Bound<eng::Node>(*this, "Box", nullptr);
  Open = Bound<eng::Node>(*this, "Open", nullptr);
  Item = Bound<eng::Node>(*this, "Item", nullptr);
  ItemCount = Bound<eng::Node>(*this, "ItemCount", nullptr);
  Continue = Bound<eng::Button>(*this, "Continue", &missing);
  // Child order in the layout is the reward id: the first child shows reward 0, so reordering the
  // children would show the wrong prize.
  rewardsObj.clear();
  if (eng::Node* list = Bound<eng::Node>(*this, "rewardsObj", &missing))
    for (int i = 0; i < list->child_count(); ++i) rewardsObj.push_back(list->child(i));
  if (!missing.empty()) eng::LogError("OpenBoxPanel: layout lacks " + missing);

  TurnForever(BoxLight);
  if (glow01) glow01->Play();
  if (Continue) Continue->AddListener([this] { OnBack(); });
  // Last, since it needs the bound pictures and the filled rewardsObj.
  ShowAndGrant();
}

bool OpenBoxPanel::OnBack() {
  AudioManager::Instance().PlaySound(AudioConst::ButtonClick);
  Close();
  return true;
}

void OpenBoxPanel::OnShowAgain(std::shared_ptr<eng::PanelData> data) {
  auto d = std::dynamic_pointer_cast<OpenBoxPanelData>(data);
  data_ = d ? d : std::make_shared<OpenBoxPanelData>();
  ShowAndGrant();
}

void OpenBoxPanel::ShowBoxPicture(int rewardId) {
  // A calendar box (reward ids 5 to 8: boxes 1 to 4) opens as the same gift box the reward bar
  // shows; anything else keeps the layout's chest.
  const int box = rewardId - kFirstBoxReward + 1;
  if (box < 1 || box > kBoxCount) return;
  // Reward id 6 gives box 2, so the pictures are "box2" and "box2_open"; one that does not load
  // leaves the layout's picture in place.
  const std::string name = "box" + std::to_string(box);
  if (auto* closed = dynamic_cast<eng::Image*>(Box))
    if (auto sprite = loader().LoadSprite("Daily", name)) closed->SetSprite(sprite);
  if (auto* opened = dynamic_cast<eng::Image*>(Open))
    if (auto sprite = loader().LoadSprite("Daily", name + "_open")) opened->SetSprite(sprite);
}

// The display and the grant both follow data_, which must not be null here; an id without a
// display hides every prize and is logged, yet still goes on to GrantReward.
void OpenBoxPanel::ShowAndGrant() {
  const int id = data_->rewardId;
  ShowBoxPicture(id);
  for (size_t i = 0; i < rewardsObj.size(); ++i) rewardsObj[i]->SetActive(static_cast<int>(i) == id);
  if (id < 0 || id >= static_cast<int>(rewardsObj.size()))
    eng::LogWarning("OpenBoxPanel: no prize display for reward id " + std::to_string(id));
  if (!data_->granted) GrantReward(id);  // logs and grants nothing outside the reward table
  // The flag sits in the shared data object, so reopening with the same object only shows the
  // prize, while a new object with granted unset is granted again.
  data_->granted = true;                  // shown again (reopened): never granted twice
}

}  // namespace prismora

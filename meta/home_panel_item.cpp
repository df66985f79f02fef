#include "meta/home_panel_item.h"

#include <cmath>
#include <vector>

#include "common/event_id.h"
#include "common/game_const.h"
#include "common/panel_records.h"
#include "core/game_manager.h"
#include "core/load_table.h"
#include "engine/log.h"
#include "meta/levels_panel_item.h"
#include "meta/spin_button.h"
#include "engine/panels.h"
#include "engine/timer.h"
#include "engine/widgets.h"
#include "profile/audio_manager.h"
#include "profile/game_model.h"

namespace prismora {

void HomePanelItem::OnPageCreated(HomeHub& hub) {
  hub_ = &hub;
  LevelBtn = dynamic_cast<eng::Button*>(FindDeep("LevelBtn"));
  LevelText = LevelBtn ? dynamic_cast<eng::Text*>(LevelBtn->FindDeep("LevelText")) : nullptr;
  ShopBtn = dynamic_cast<eng::Button*>(FindDeep("ShopBtn"));
  SettingBtn = dynamic_cast<eng::Button*>(FindDeep("SettingBtn"));
  NoADSBtn = dynamic_cast<eng::Button*>(FindDeep("NoADSBtn"));
  SpinBtn = dynamic_cast<eng::Button*>(FindDeep("SpinBtn"));
  SpinPoint = SpinBtn ? SpinBtn->FindDeep("SpinPoint") : nullptr;
  CoinText = dynamic_cast<eng::Text*>(FindDeep("CoinText"));
  std::string missing;
  const std::pair<const char*, const void*> widgets[] = {
      {"LevelBtn", LevelBtn},     {"LevelBtn/LevelText", LevelText}, {"ShopBtn", ShopBtn},
      {"SettingBtn", SettingBtn}, {"NoADSBtn", NoADSBtn},           {"SpinBtn", SpinBtn},
      {"SpinBtn/SpinPoint", SpinPoint}};
  for (auto& [path, w] : widgets)
    if (!w) missing += std::string(missing.empty() ? "" : ", ") + path;
  if (!missing.empty()) eng::LogError("HomePanelItem: layout lacks " + missing);

  // 1. Buttons.
  if (SettingBtn) SettingBtn->AddListener([this] { SettingBtnClick(); });
  if (ShopBtn) ShopBtn->AddListener([this] { ShopBtnClick(); });
  if (LevelBtn) LevelBtn->AddListener([this] { LevelBtnClick(); });
  if (SpinBtn) SpinBtn->AddListener([this] { SpinButtonClick(); });
  if (NoADSBtn) NoADSBtn->AddListener([this] { NoADSBtnClick(); });
  // Levels players make and share as codes.
  if (auto* create = dynamic_cast<eng::Button*>(FindDeep("CreateBtn")))
    create->AddListener([] {
      AudioManager::Instance().PlaySound(AudioConst::ButtonClick);
      if (eng::PanelManager* pm = eng::PanelManager::Current()) pm->Open(MetaPanels::CreatePanel, nullptr, eng::PanelLayer::Base);
    });
  if (auto* play = dynamic_cast<eng::Button*>(FindDeep("PlayCodeBtn")))
    play->AddListener([this] { OpenPopup(MetaPanels::PlayCodePanel); });

  Update(0);

  // 2. The level in progress, else the player's current level.
  int level = GameModel::Instance().PlayerData.CurrentLevel;
  if (GameManager::Exists() && GameManager::Instance().mCurrentLevelData && !GameManager::Instance().IsCodeLevel())
    level = GameManager::Instance().mCurrentLevelData->Id;
  if (LevelText) LevelText->SetText("LEVEL " + std::to_string(level));

  // 3. Handlers; they die with the page.
  eng::EventBus& bus = eng::EventBus::Instance();
  bus.Register(
      EventId::BuyProductSucceeded, [this](int id, const eng::EventArgs& a) { BuyProductSucceeded(id, a); },
      token());
  bus.Register(EventId::Point, [this](int id, const eng::EventArgs& a) { PointRefresh(id, a); }, token());
  // The coin balance at the top follows every change.
  bus.Register(
      EventId::RefreshUserCoin, [this](int id, const eng::EventArgs&) { RefreshCoin(); }, token());
  RefreshCoin();

  // 4. The shop always; the no-ads offer only while it is not owned (it is never sold twice).
  if (NoADSBtn) NoADSBtn->SetActive(!GameModel::Instance().PlayerData.NoADS);
  if (ShopBtn) ShopBtn->SetActive(true);
  LayOutSideRow();

  // 5. The logo jingle, then three balls dropping into a tube.
  AudioManager::Instance().PlaySound(AudioConst::Logo);
  for (float at : kBallDrops)
    eng::Delay(this, at, [] { AudioManager::Instance().PlaySound(AudioConst::BallDown); });

  // 6. The daily spin pop-up (from level 11, once a day), then the spin button.
  SpinButton::DailyPopUp();
  InitSpin();
}

void HomePanelItem::Update(float dt) {
  // Fitted again when the page's height changes (a resize, a turn to landscape).
  eng::Node* center = Find("Center");
  if (!center || std::abs(RectSize().y - fittedHeight_) <= 0.5f) return;
  fittedHeight_ = RectSize().y;
  eng::Node* top = Find("Top");
  FitPageCentre(*this, *center, center->size, top ? top->size.y : 0);
}

void HomePanelItem::OpenPopup(const char* type) {
  AudioManager::Instance().PlaySound(AudioConst::ButtonClick);
  if (eng::PanelManager* pm = eng::PanelManager::Current()) pm->Open(type, nullptr, eng::PanelLayer::Popup);
}

void HomePanelItem::SettingBtnClick() { OpenPopup(MetaPanels::SettingDialog); }
void HomePanelItem::ShopBtnClick() { OpenPopup(MetaPanels::ShopPanel); }
void HomePanelItem::NoADSBtnClick() { OpenPopup(MetaPanels::NoADSPanel); }
void HomePanelItem::SpinButtonClick() { SpinButton::Clicked(SpinBtn); }

void HomePanelItem::LevelBtnClick() {
  AudioManager::Instance().PlaySound(AudioConst::ButtonClick);
  // Continues the level in progress, else starts the current level.
  GameManager::Instance().StartLevel(false, 0, -1);
  if (hub_) hub_->CloseHome();
}

void HomePanelItem::RefreshCoin() {
  if (CoinText) CoinText->SetText(std::to_string(GameModel::Instance().PlayerData.Coin));
}

void HomePanelItem::InitSpin() { SpinButton::Refresh(SpinBtn, SpinPoint); }

void HomePanelItem::PointRefresh(int eventId, const eng::EventArgs&) {
  if (eventId != EventId::Point) return;
  InitSpin();
}

void HomePanelItem::BuyProductSucceeded(int eventId, const eng::EventArgs& args) {
  if (eventId != EventId::BuyProductSucceeded) return;
  const std::string* product = eng::ArgText(args, 0);
  if (!product) return;
  const ShopData* noAds = LoadTable::Instance().Shop(4);
  if (!noAds || *product != noAds->ProductId) return;
  // The record owner reacted first and has set NoADS.
  if (NoADSBtn) NoADSBtn->SetActive(!GameModel::Instance().PlayerData.NoADS);
  LayOutSideRow();
}

void HomePanelItem::LayOutSideRow() {
  // The round buttons under the level button share the row evenly, with no gap where the
  // no-ads offer was once it is owned.
  std::vector<eng::Node*> shown;
  for (eng::Node* b : {static_cast<eng::Node*>(ShopBtn), static_cast<eng::Node*>(SpinBtn), static_cast<eng::Node*>(NoADSBtn)})
    if (b && b->active_self()) shown.push_back(b);
  const float mid = (static_cast<float>(shown.size()) - 1) / 2;
  for (size_t i = 0; i < shown.size(); ++i) shown[i]->position.x = (static_cast<float>(i) - mid) * kSideRowGap;
}

}  // namespace prismora

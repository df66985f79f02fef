/*
 * Sells a prop from a popup in two ways: PropAddPanel holds the flow, while TubeAddPanel and
 * UndoAddPanel supply the advert tag, the goods and the follow-up. The coin button checks the
 * balance, trades price for goods, runs the follow-up and closes. The advert button asks for an
 * advert and leaves the popup open; the goods are granted later, when a RewardAd event with the
 * same tag arrives over the event bus.
 */
#include "core/tube_add_panel.h"

#include "common/event_id.h"
#include "core/game_manager.h"
#include "core/game_panel.h"
#include "common/panel_records.h"
#include "core/undo_add_panel.h"
#include "platform/android_units.h"
#include "common/game_ad_tag_const.h"
#include "profile/audio_manager.h"
#include "common/game_const.h"
#include "profile/game_model.h"

namespace prismora {

namespace {
void OpenShop() {
  if (eng::PanelManager* pm = eng::PanelManager::Current())
    pm->Open(LevelEndPanels::ShopPanel, nullptr, eng::PanelLayer::Popup);
}
}  // namespace

void PropAddPanel::OnOpen(std::shared_ptr<eng::PanelData>) {
  bus_ = &eng::EventBus::Instance();
  handler_ = bus_->Register(
      EventId::RewardAd, [this](int id, const eng::EventArgs& a) { GetWatchAdReward(id, a); }, token());
  coinHandler_ = bus_->Register(
      EventId::RefreshUserCoin, [this](int, const eng::EventArgs&) { RefreshCoins(); }, token());
  // The dialog card sits in the fitting Content box (or at the root in older layouts).
  eng::Node* dialog = Find("Content/Dialog");
  if (!dialog) dialog = Find("Dialog");
  auto button = [dialog](const char* name) { return dialog ? dialog->FindAs<eng::Button>(name) : nullptr; };
  BtnClose = button("BtnClose");
  ADButton = button("ADButton");
  CoinButton = button("CoinButton");
  CoinBtn = button("CoinBtn");
  CoinCount = dialog ? dialog->FindAs<eng::Text>("CoinBtn/CoinCount") : nullptr;
  if (BtnClose) BtnClose->AddListener([this] {
    AudioManager::Instance().PlaySound(AudioConst::ButtonClick);
    Close();
  });
  if (ADButton) ADButton->AddListener([this] { ADButtonClick(); });
  if (CoinButton) CoinButton->AddListener([this] { CoinButtonClick(); });
  if (CoinBtn) CoinBtn->AddListener([] { OpenShop(); });
  RefreshCoins();
}

void PropAddPanel::OnShowAgain(std::shared_ptr<eng::PanelData>) { RefreshCoins(); }

void PropAddPanel::OnClose() {
  // Handler ids belong to the bus that issued them, so they are handed back only while that bus is
  // still the current instance.
  if (bus_ && bus_ == &eng::EventBus::Instance()) {
    bus_->Unregister(handler_);
    bus_->Unregister(coinHandler_);
  }
  handler_ = coinHandler_ = 0;
}

void PropAddPanel::RefreshCoins() {
  if (CoinCount) CoinCount->SetText(std::to_string(GameModel::Instance().PlayerData.Coin));
}

void PropAddPanel::ADButtonClick() {
  AudioManager::Instance().PlaySound(AudioConst::ButtonClick);
  AndroidUnits::ShowAD(Tag(), false);
}

void PropAddPanel::CoinButtonClick() {
  AudioManager::Instance().PlaySound(AudioConst::ButtonClick);
  // A balance equal to the price is enough: at a price of 300, 299 coins open the shop and 300 go
  // on to the trade.
  if (GameModel::Instance().PlayerData.Coin < Price()) {
    OpenShop();
    return;
  }
  BuyWithCoins();
  Close();
}

int PropAddPanel::Price() const { return GameConst::PropCoin; }

void PropAddPanel::Grant() { GameModel::Instance().Grant(Prize()); }

void PropAddPanel::BuyWithCoins() {
  // A refused trade skips the follow-up, which counts on the goods having been granted.
  if (!GameModel::Instance().Trade(Goods::Coins(Price()), Prize())) return;
  AfterCoinPurchase();
}

void PropAddPanel::GetWatchAdReward(int eventId, const eng::EventArgs& args) {
  if (eventId != EventId::RewardAd || args.size() < 2) return;
  const bool* ok = eng::ArgBool(args, 0);
  const std::string* tag = eng::ArgText(args, 1);
  // The event can be about another placement's advert, so the tag decides whether the reward is
  // for this popup. The null tests must stay ahead of the dereferences.
  if (!ok || !tag || *tag != Tag() || !*ok) return;
  Grant();
  Close();
}

const char* TubeAddPanel::Tag() const { return GameAdTagConst::getTube; }
Goods TubeAddPanel::Prize() const {
  Goods g;
  g.tubes = 1;
  return g;
}
// Runs once the trade has gone through, so the add button is pressed with the new tube already
// granted.
void TubeAddPanel::AfterCoinPurchase() {
  if (GamePanel* p = GameManager::Instance().Panel()) p->AddBtnClick();
}

const char* UndoAddPanel::Tag() const { return GameAdTagConst::getUndo; }
Goods UndoAddPanel::Prize() const {
  Goods g;
  g.undos = kAmount;
  return g;
}
void UndoAddPanel::AfterCoinPurchase() {
  if (GamePanel* p = GameManager::Instance().Panel()) p->InitProp();
}

}  // namespace prismora

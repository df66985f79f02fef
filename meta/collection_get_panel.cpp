/*
 * Runs two popups through which the player gets a collection item. CollectionGetPanel looks its
 * item up in the loaded tables, grants a free one at once and shows the buttons that price and
 * ownership allow. Its coin, advert and "Use" paths each end in one commit that owns and wears the
 * item, then a report, a RefreshCollection event and Close. An advert answers later through the
 * RewardAd event, and advertPending_ ties that answer to this popup's request. CollectionBuyPanel
 * asks for a yes to a price and leaves the unlock to CollectionPanelItem::CompleteUnlock.
 */
#include "meta/collection_get_panel.h"

#include "common/event_id.h"
#include "common/game_ad_tag_const.h"
#include "common/game_const.h"
#include "core/collection_info.h"
#include "core/load_table.h"
#include "engine/log.h"
#include "engine/tween.h"
#include "meta/collection_panel_item.h"
#include "platform/analytics.h"
#include "platform/android_units.h"
#include "profile/audio_manager.h"
#include "profile/game_model.h"

namespace prismora {

namespace {
void Click() { AudioManager::Instance().PlaySound(AudioConst::ButtonClick); }
}  // namespace

void RegisterCollectionPanels(eng::PanelManager& pm) {
  RegisterCollectionNodeTypes();
  pm.Register<CollectionGetPanel>(CollectionGetPanel::kType);
  pm.Register<CollectionBuyPanel>(CollectionBuyPanel::kType);
}

void CollectionGetPanel::OnOpen(std::shared_ptr<eng::PanelData> d) {
  // The cast gives null for absent data and for data of another type. The default object then
  // stands in, so the rest of the class can use data without a null test.
  data = std::dynamic_pointer_cast<CollectionGetPanelData>(d);
  if (!data) data = std::make_shared<CollectionGetPanelData>();
  // The lambda holds this, so the id is kept for OnClose to unregister it.
  handler_ = eng::EventBus::Instance().Register(
      EventId::RewardAd, [this](int id, const eng::EventArgs& a) { GetWatchAdReward(id, a); }, token());

  StarBg = FindDeep("StarBg");
  CollectionIcon = dynamic_cast<eng::Image*>(FindDeep("CollectionIcon"));
  ItemText = dynamic_cast<eng::Text*>(FindDeep("ItemText"));
  ADUseBtn = dynamic_cast<eng::Button*>(FindDeep("ADUseBtn"));
  NoADUseBtn = dynamic_cast<eng::Button*>(FindDeep("NoADUseBtn"));
  CoinUseBtn = dynamic_cast<eng::Button*>(FindDeep("CoinUseBtn"));
  CloseBtn = dynamic_cast<eng::Button*>(FindDeep("CloseBtn"));
  // A missing widget is logged but does not stop the popup, since later code tests each pointer
  // before using it.
  if (!StarBg || !CollectionIcon || !ADUseBtn || !NoADUseBtn || !CloseBtn)
    eng::LogError("CollectionGetPanel layout lacks StarBg, CollectionIcon, ADUseBtn, NoADUseBtn or CloseBtn");

  // BuildView runs again from OnShowAgain, so it sets only texts, pictures and visibility.
  // Listeners and tweens are added below, where a second showing does not stack them.
  BuildView();
  if (CloseBtn)
    CloseBtn->AddListener([this] {
      Click();
      Close();
    });
  if (ADUseBtn) ADUseBtn->AddListener([this] { ADUseBtnClick(); });
  if (NoADUseBtn) NoADUseBtn->AddListener([this] { NoADUseBtnClick(); });
  if (CoinUseBtn) CoinUseBtn->AddListener([this] { CoinUseBtnClick(); });
  if (StarBg) {
    StarBg->decorative = true;  // its turn and swell alone are drawn at the decorative rate
    // A full relative turn at constant speed ends at the angle it began with, so Restart loops
    // without a visible jump.
    eng::Rotate(StarBg, -360.f, 3.5f).SetRelative().SetEase(eng::Ease::Linear).SetLoops(-1, eng::LoopType::Restart);
    eng::Scale(StarBg, 0.7f, 0.8f).SetEase(eng::Ease::Linear).SetLoops(-1, eng::LoopType::Yoyo);
  }
}

void CollectionGetPanel::OnShowAgain(std::shared_ptr<eng::PanelData> d) {
  // Absent data or data of another type leaves the popup as it is. A new item also drops the
  // pending advert; otherwise the answer to the old item's advert would unlock the new one.
  if (auto next = std::dynamic_pointer_cast<CollectionGetPanelData>(d)) {
    data = next;
    advertPending_ = false;
    BuildView();
  }
}

void CollectionGetPanel::BuildView() {
  const int32_t id = data->collectionId;
  const CollectionData* rec = LoadTable::Instance().Collection(id);
  if (!rec) {
    // Nothing to offer: only closing is left.
    eng::LogError("CollectionGetPanel: item " + std::to_string(id) + " is not in the Collection table");
    if (NoADUseBtn) NoADUseBtn->SetActive(false);
    if (ADUseBtn) ADUseBtn->SetActive(false);
    if (CollectionIcon) CollectionIcon->SetActive(false);
    if (ItemText) ItemText->SetText("");
    return;
  }
  // The grant must come before ownership is read below: that is how a free item shows up as owned
  // and gets the "Use" button.
  const bool free = rec->UnlockCoin == -1;
  if (free) {
    Goods item;
    item.items = {id};
    GameModel::Instance().Grant(item);
  }
  const std::string kind = CollectionKindName(CollectionKindOf(id));
  const bool owned = CollectionOwned(GameModel::Instance().PlayerData, id);
  // One way to each item: a free or owned one is worn by "Use"; a coin item is bought for its
  // price or by an advert; an advert item by the advert alone; another negative price means the
  // item is not to be had at all.
  const bool byCoins = !owned && rec->UnlockCoin > 0;
  // An item not yet owned with UnlockCoin 300 gets both the coin and the advert button, with 0 the
  // advert alone, and with -2 neither.
  const bool byAdvert = !owned && rec->UnlockCoin >= 0;
  if (NoADUseBtn) NoADUseBtn->SetActive(owned);
  if (CoinUseBtn) CoinUseBtn->SetActive(byCoins);
  if (auto* need = CoinUseBtn ? CoinUseBtn->FindAs<eng::Text>("CoinNeed") : nullptr)
    need->SetText(std::to_string(rec->UnlockCoin));
  if (ADUseBtn) ADUseBtn->SetActive(byAdvert);
  std::string text;
  // The order matters: byCoins implies byAdvert, so the coin text has to be tried before the
  // advert text.
  if (owned) text = "New " + kind + "!";
  else if (byCoins) text = "Unlock this " + kind + " for " + std::to_string(rec->UnlockCoin) + " coins or an advert";
  else if (byAdvert) text = "Watch an advert to unlock this " + kind;
  else text = "This " + kind + " cannot be unlocked yet";
  if (ItemText) ItemText->SetText(text);
  if (CollectionIcon) {
    const std::string icon = CollectionIconName(id);
    eng::SpriteRef s = icon.empty() ? nullptr : loader().LoadSprite("ShowIcon", icon);
    if (icon.empty()) eng::LogWarning("CollectionGetPanel: item " + std::to_string(id) + " is of no known kind");
    // Set both ways, so a picture hidden for one item comes back when OnShowAgain brings another
    // that has one.
    CollectionIcon->SetActive(s != nullptr);
    if (s) CollectionIcon->SetSprite(s, true);
  }
}

void CollectionGetPanel::ADUseBtnClick() {
  Click();
  // Raised before the call, so a result that arrives while ShowAD is still running is accepted. A
  // refused start lowers it again.
  advertPending_ = true;
  if (!AndroidUnits::ShowAD(GameAdTagConst::getCollection, false)) {
    advertPending_ = false;
    eng::LogInfo("CollectionGetPanel: the advert did not start");
  }
}

void CollectionGetPanel::NoADUseBtnClick() {
  Click();
  Use();
}

void CollectionGetPanel::CoinUseBtnClick() {
  Click();
  const int32_t id = data->collectionId;
  const CollectionData* rec = LoadTable::Instance().Collection(id);
  // Checked again at the tap, so an item that is already owned or has no coin price is never
  // charged for here.
  if (!rec || rec->UnlockCoin <= 0 || CollectionOwned(GameModel::Instance().PlayerData, id)) return;
  // The price, the item and wearing it are one commit; a short balance opens the shop instead.
  Goods item;
  item.items = {id};
  bool known = true;
  if (!GameModel::Instance().Trade(Goods::Coins(rec->UnlockCoin), item,
                                   [id, &known](PlayerData& pd) { known = WearCollection(pd, id); })) {
    // The popup stays open, so the player can try again after the shop.
    if (auto* pm = eng::PanelManager::Current()) pm->Open(MetaPanels::ShopPanel, nullptr, eng::PanelLayer::Popup);
    return;
  }
  if (!known) eng::LogWarning("CollectionGetPanel: item " + std::to_string(id) + " is of no known kind; nothing to wear");
  GameFireBaseReport::ReportEvent(FireBaseAnalyticConst::Collection, {FireBaseAnalyticConst::collectionId},
                                  std::vector<int32_t>{id}, {EventParamType::Int});
  eng::EventBus::Instance().Send(EventId::RefreshCollection);
  Close();
}

// Shared end of the "Use" button and of a finished advert. It checks neither price nor ownership:
// the button is shown only for an owned item, and GetWatchAdReward calls this only after a
// success.
void CollectionGetPanel::Use() {
  const int32_t id = data->collectionId;
  // Owned (a free item is already) and worn in one commit.
  Goods item;
  item.items = {id};
  bool known = true;
  GameModel::Instance().Grant(item, [id, &known](PlayerData& pd) { known = WearCollection(pd, id); });
  if (!known) eng::LogWarning("CollectionGetPanel: item " + std::to_string(id) + " is of no known kind; nothing to wear");
  GameFireBaseReport::ReportEvent(FireBaseAnalyticConst::Collection, {FireBaseAnalyticConst::collectionId},
                                  std::vector<int32_t>{id}, {EventParamType::Int});
  eng::EventBus::Instance().Send(EventId::RefreshCollection);
  Close();
}

void CollectionGetPanel::GetWatchAdReward(int eventId, const eng::EventArgs& args) {
  // The event carries the success flag first and the advert's tag second. Anything of another
  // shape, or arriving after the popup closed, is ignored.
  if (eventId != EventId::RewardAd || args.size() < 2 || !is_open()) return;
  const bool* ok = eng::ArgBool(args, 0);
  const std::string* tag = eng::ArgText(args, 1);
  if (!ok || !tag || *tag != GameAdTagConst::getCollection) return;
  // The collection page's adverts carry the same tag; only this popup's own advert counts.
  if (!advertPending_) return;
  // Cleared for success and failure alike, so a repeated event cannot grant a second time.
  advertPending_ = false;
  if (!*ok) {
    eng::LogInfo("CollectionGetPanel: the advert for item " + std::to_string(data->collectionId) +
                 " did not finish; nothing unlocked");
    return;
  }
  Use();
}

void CollectionGetPanel::OnClose() {
  eng::EventBus::Instance().Unregister(handler_);
  handler_ = 0;
  // Bring back the win panel that hid itself for this popup (never a fresh one: that would count
  // the win again).
  auto* pm = eng::PanelManager::Current();
  if (pm && pm->IsOpen(LevelEndPanels::WinPanel)) pm->Open(LevelEndPanels::WinPanel, nullptr, eng::PanelLayer::Base);
  else eng::LogInfo("CollectionGetPanel: no win panel to return to");
}

// ---- CollectionBuyPanel ----

void CollectionBuyPanel::OnOpen(std::shared_ptr<eng::PanelData> d) {
  data = std::dynamic_pointer_cast<CollectionBuyPanelData>(d);
  if (!data) data = std::make_shared<CollectionBuyPanelData>();
  // OnShowAgain calls OnOpen again. Without this guard, the second showing would add a second
  // listener and one tap on BuyBtn would buy twice.
  if (!bound_) {
    bound_ = true;
    Icon = dynamic_cast<eng::Image*>(FindDeep("Icon"));
    Text = dynamic_cast<eng::Text*>(FindDeep("Text"));
    BuyBtn = dynamic_cast<eng::Button*>(FindDeep("BuyBtn"));
    CancelBtn = dynamic_cast<eng::Button*>(FindDeep("CancelBtn"));
    CloseBtn = dynamic_cast<eng::Button*>(FindDeep("CloseBtn"));
    if (!Icon || !Text || !BuyBtn || !CancelBtn || !CloseBtn)
      eng::LogError("CollectionBuyPanel layout lacks Icon, Text, BuyBtn, CancelBtn or CloseBtn");
    if (BuyBtn) BuyBtn->AddListener([this] { BuyBtnClick(); });
    for (eng::Button* b : {CancelBtn, CloseBtn})
      if (b)
        b->AddListener([this] {
          Click();
          Close();
        });
  }
  const int32_t id = data->collectionId;
  // The price comes from the opener's data, not from the table, and BuyBtnClick pays this same
  // value.
  if (Text)
    Text->SetText("Unlock this " + std::string(CollectionKindName(CollectionKindOf(id))) + " for " +
                  std::to_string(data->price) + " coins?");
  if (auto* price = BuyBtn ? BuyBtn->FindAs<eng::Text>("Price") : nullptr) price->SetText(std::to_string(data->price));
  if (Icon) {
    const std::string icon = CollectionIconName(id);
    eng::SpriteRef s = icon.empty() ? nullptr : loader().LoadSprite("ShowIcon", icon);
    Icon->SetActive(s != nullptr);
    if (s) Icon->SetSprite(s, true);
  }
}

void CollectionBuyPanel::BuyBtnClick() {
  Click();
  // Both values are copied before Close, so the unlock does not depend on the closed popup's data.
  const int32_t id = data->collectionId;
  const int32_t price = data->price;
  Close();
  // Only now are the coins spent (a short balance opens the shop there).
  CollectionPanelItem::AdId = 0;
  // With AdId at 0, an advert result still on its way to the page finds no item to complete.
  CollectionPanelItem::CompleteUnlock(id, price);
}

}  // namespace prismora

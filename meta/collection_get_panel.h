// CollectionGetPanel: the popup of the win flow that offers the collection item a win reached
// (layout assets/layouts/CollectionGetPanel.json, opened with CollectionGetPanelData).
//
// The win panel hides itself and opens it; closing it brings the hidden win panel back. It offers
// what applies and says what it costs: a free (or already owned) item is the player's as soon as
// the popup shows it and "Use" wears it; a coin item shows its price on a coin button (a short
// balance opens the shop) beside "Watch & use" (a rewarded advert); an advert item offers the
// advert alone. An advert that fails or is refused unlocks nothing.
#pragma once

#include <cstdint>
#include <memory>

#include "common/panel_records.h"
#include "engine/events.h"
#include "engine/panels.h"
#include "engine/widgets.h"

namespace prismora {

class CollectionGetPanel : public eng::Panel {
 public:
  static constexpr const char* kType = "CollectionGetPanel";

  eng::Node* StarBg = nullptr;         // glow behind the item (turns and breathes)
  eng::Image* CollectionIcon = nullptr;
  eng::Text* ItemText = nullptr;       // what the item is ("New ball set!")
  eng::Button* ADUseBtn = nullptr;     // get (and wear) by advert
  eng::Button* NoADUseBtn = nullptr;   // wear a free item
  eng::Button* CoinUseBtn = nullptr;   // buy (and wear) for the price shown in its CoinNeed
  eng::Button* CloseBtn = nullptr;
  std::shared_ptr<CollectionGetPanelData> data;

  void ADUseBtnClick();
  void NoADUseBtnClick();
  void CoinUseBtnClick();
  void GetWatchAdReward(int eventId, const eng::EventArgs& args);
  // An advert this popup asked for has not answered yet.
  bool advertPending() const { return advertPending_; }

 protected:
  void OnOpen(std::shared_ptr<eng::PanelData> data) override;
  void OnShowAgain(std::shared_ptr<eng::PanelData> data) override;
  void OnClose() override;

 private:
  void BuildView();
  // Wears the item, reports "collection_use", re-skins the board and closes.
  void Use();
  bool advertPending_ = false;
  eng::EventBus::HandlerId handler_ = 0;
};

// The collection page's coin unlock asks first: the item, its price and "Buy" or "Cancel".
// Buying is CollectionPanelItem::CompleteUnlock (price, item and wearing it, one commit).
struct CollectionBuyPanelData : eng::PanelData {
  CollectionBuyPanelData() = default;
  CollectionBuyPanelData(int32_t id, int32_t coins) : collectionId(id), price(coins) {}
  int32_t collectionId = 0;
  int32_t price = 0;
};

class CollectionBuyPanel : public eng::Panel {
 public:
  static constexpr const char* kType = "CollectionBuyPanel";
  eng::Image* Icon = nullptr;
  eng::Text* Text = nullptr;
  eng::Button* BuyBtn = nullptr;
  eng::Button* CancelBtn = nullptr;
  eng::Button* CloseBtn = nullptr;
  std::shared_ptr<CollectionBuyPanelData> data;
  void BuyBtnClick();

 protected:
  void OnOpen(std::shared_ptr<eng::PanelData> data) override;
  void OnShowAgain(std::shared_ptr<eng::PanelData> data) override { OnOpen(std::move(data)); }

 private:
  bool bound_ = false;
};

// Registers CollectionGetPanel, CollectionBuyPanel and the collection page's node types.
void RegisterCollectionPanels(eng::PanelManager& pm);

}  // namespace prismora

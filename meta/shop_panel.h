// ShopPanel: the in-app products of the "Shop" table, one card per row (cards named by the row's
// Id, the no-ads card "4" shown only while the offer is not owned). A tap asks the native layer to
// buy the card's product; when the purchase is reported, eight coins fly from that card to the
// balance, which counts up. NoADSPanel: the no-ads offer on its own, closing once it is bought.
//
// Both are opened on the Popup layer without a record. The goods themselves are delivered by
// GameModel::BuyProductSucceeded, which runs before these screens hear of the purchase.
#pragma once

#include <vector>

#include <memory>
#include <string>

#include "engine/events.h"
#include "engine/panels.h"
#include "engine/timer.h"
#include "engine/widgets.h"

namespace prismora {

class ShopPanel : public eng::Panel {
 public:
  static constexpr const char* kType = "ShopPanel";
  static constexpr int kNoAdsRow = 4;

  eng::Image* BG = nullptr;
  eng::Button* CoinBtn = nullptr;
  eng::Text* CoinCount = nullptr;
  eng::Button* BtnClose = nullptr;
  eng::Node* Content = nullptr;  // the cards, named by shop row Id; child 3 is the no-ads card
  eng::Node* starObj = nullptr;  // the card last tapped (where the coin flight starts)

  void IAP(eng::Node* entry);
  void BuyProductSucceeded(int eventId, const eng::EventArgs& args);
  void RefreshUserCoin(int eventId, const eng::EventArgs& args);
  // The no-ads card (child 3 of Content), or null.
  eng::Node* NoAdsEntry() const;

 protected:
  void OnOpen(std::shared_ptr<eng::PanelData> data) override;
  void OnShowAgain(std::shared_ptr<eng::PanelData> data) override;
  void Update(float dt) override;

 private:
  void FillCards();
  void ShowNoAdsEntry();
  // Places the cards with or without the no-ads strip between their rows.
  void LayOutCards(bool noAdsShown);
  std::shared_ptr<eng::PanelData> data_;
  eng::OwnerToken starToken_;
  eng::TimerHandle countUp_;
  int64_t shown_ = 0;
  static constexpr float kFitHeight = 1380;  // the dialog and the half of its ribbon above it
  static constexpr float kCardGap = 27;      // between the no-ads strip and the rows beside it
  std::vector<float> cardPlaces_;            // each card's y in the layout
  float dialogHeight_ = 0;
  float fitHeight_ = kFitHeight;
};

class NoADSPanel : public eng::Panel {
 public:
  static constexpr const char* kType = "NoADSPanel";

  eng::Button* Button = nullptr;
  eng::Button* CloseButton = nullptr;

  void OnBuyButtonClick();
  void BuyProductSucceeded(int eventId, const eng::EventArgs& args);

 protected:
  void OnOpen(std::shared_ptr<eng::PanelData> data) override;
  void OnShowAgain(std::shared_ptr<eng::PanelData> data) override {}
};

// The product id of the no-ads row, or null when the table has no usable row 4.
const std::string* NoAdsProductId();

// Registers SpinPanel, ShopPanel and NoADSPanel.
void RegisterSpinShopPanels(eng::PanelManager& pm);

}  // namespace prismora

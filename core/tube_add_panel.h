// TubeAddPanel: sells one extra tube for 300 coins (used at once) or a rewarded advert
// ("getTube"; the level screen then adds the tube 0.2 s later). No data record.
#pragma once

#include <memory>
#include <string>

#include "engine/events.h"
#include "engine/panels.h"
#include "engine/widgets.h"
#include "profile/player_data.h"

namespace prismora {

// What TubeAddPanel and UndoAddPanel share: the coin counter, the shop, the two ways to pay.
class PropAddPanel : public eng::Panel {
 public:
  eng::Button* BtnClose = nullptr;
  eng::Button* ADButton = nullptr;
  eng::Button* CoinButton = nullptr;
  eng::Button* CoinBtn = nullptr;
  eng::Text* CoinCount = nullptr;

  void ADButtonClick();
  void CoinButtonClick();
  void GetWatchAdReward(int eventId, const eng::EventArgs& args);

 protected:
  // The advert placement, and what a purchase grants (coins: also what follows it).
  virtual const char* Tag() const = 0;
  // The props sold; by default Grant commits them and a coin purchase trades the price for them.
  virtual Goods Prize() const { return {}; }
  virtual void Grant();
  virtual void AfterCoinPurchase() = 0;
  // The coin price, and what paying it does (by default: price and props as one trade, then
  // what follows).
  virtual int Price() const;
  virtual void BuyWithCoins();
  void OnOpen(std::shared_ptr<eng::PanelData> data) override;
  void OnShowAgain(std::shared_ptr<eng::PanelData> data) override;
  void OnClose() override;

 private:
  void RefreshCoins();
  eng::EventBus::HandlerId handler_ = 0, coinHandler_ = 0;
  eng::EventBus* bus_ = nullptr;
};

class TubeAddPanel : public PropAddPanel {
 public:
  static constexpr const char* kType = "TubeAddPanel";

 protected:
  const char* Tag() const override;
  Goods Prize() const override;
  void AfterCoinPurchase() override;
};

}  // namespace prismora

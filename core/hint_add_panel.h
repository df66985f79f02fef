// HintAddPanel: offered when the hint button is tapped with fewer than 50 coins. The advert
// ("hint") pays for one hint; the coin button (once the shop has topped the balance up) asks for
// a hint charged only when a move is found. No data record.
#pragma once

#include "core/tube_add_panel.h"

namespace prismora {

class HintAddPanel : public PropAddPanel {
 public:
  static constexpr const char* kType = "HintAddPanel";

 protected:
  const char* Tag() const override;
  void Grant() override;
  void AfterCoinPurchase() override {}
  int Price() const override;
  void BuyWithCoins() override;
};

}  // namespace prismora

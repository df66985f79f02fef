/*
 * Fills in the hint's side of the shared prop popup: advert and coins both lead to RequestHint,
 * differing only in PayWay.
 */
#include "core/hint_add_panel.h"

#include "common/game_ad_tag_const.h"
#include "core/hint_controller.h"

namespace prismora {

const char* HintAddPanel::Tag() const { return GameAdTagConst::hint; }

void HintAddPanel::Grant() {
  if (HintController* h = HintController::Current()) h->RequestHint(HintController::PayWay::Ad);
}

int HintAddPanel::Price() const { return HintController::kPrice; }

// Spends nothing itself: OnAnswer takes kPrice later, and opens this popup again if the balance
// has dropped below it.
void HintAddPanel::BuyWithCoins() {
  if (HintController* h = HintController::Current()) h->RequestHint(HintController::PayWay::Coin);
}

}  // namespace prismora

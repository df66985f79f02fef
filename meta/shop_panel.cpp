/*
 * Sells the rows of the Shop table and shows what a purchase brought. Cards are tied to rows by
 * their node names, filled once in OnOpen, and a tap goes through IAP to the platform's billing.
 * The outcome comes back as events: BuyProductSucceeded sends coins flying from the card last
 * tapped or removes the no-ads strip, and RefreshUserCoin counts the balance up. NoADSPanel offers
 * the no-ads row alone and listens for the same purchase event.
 */
#include "meta/shop_panel.h"

#include <algorithm>
#include <charconv>

#include "common/event_id.h"
#include "common/game_const.h"
#include "common/panel_records.h"
#include "core/game_start.h"
#include "core/load_table.h"
#include "engine/log.h"
#include "meta/spin_panel.h"
#include "platform/android_units.h"
#include "profile/audio_manager.h"
#include "profile/game_model.h"
#include "profile/move_panel.h"

namespace prismora {

namespace {

PlayerData& Record() { return GameModel::Instance().PlayerData; }

// The shop row a card stands for: its name read as an Id.
const ShopData* RowOf(const eng::Node* entry) {
  if (!entry) return nullptr;
  const std::string& name = entry->name();
  int id = 0;
  auto [p, ec] = std::from_chars(name.data(), name.data() + name.size(), id);
  // The whole name has to be a number: "12" gives row 12, while "12a" or an empty name gives null.
  if (ec != std::errc() || p != name.data() + name.size()) return nullptr;
  return LoadTable::Instance().Shop(id);
}

// True for a product id of some shop row.
bool IsShopProduct(const std::string& productId) {
  // Rows without a product are passed over, so an empty id matches nothing.
  for (const auto& [id, row] : LoadTable::Instance().shopDatas)
    if (!row.ProductId.empty() && row.ProductId == productId) return true;
  return false;
}

// The count listed for `kind` in a row's display texts ("Undo,Tube" / "5,5"), or -1.
int PropCountOf(const ShopData& row, const std::string& kind) {
  // Walks both lists in step. For "Tube" in "Undo,Tube" / "5,3" the first pass reads "Undo", then
  // start becomes 5 and startCount 2, and the second pass reads "Tube" and "3" and returns 3.
  // Names must match exactly, so a space after a comma would prevent a match.
  size_t start = 0, startCount = 0;
  for (;;) {
    size_t end = row.Prop.find(',', start);
    size_t endCount = row.PropCount.find(',', startCount);
    std::string name = row.Prop.substr(start, end == std::string::npos ? std::string::npos : end - start);
    std::string count =
        startCount == std::string::npos
            ? std::string()
            : row.PropCount.substr(startCount, endCount == std::string::npos ? std::string::npos : endCount - startCount);
    if (name == kind) {
      int n = 0;
      auto [p, ec] = std::from_chars(count.data(), count.data() + count.size(), n);
      return ec == std::errc() && p == count.data() + count.size() ? n : -1;
    }
    if (end == std::string::npos) return -1;
    start = end + 1;
    // Once the counts run out startCount stays at npos; a later name then gets an empty count,
    // which does not parse and yields -1.
    startCount = endCount == std::string::npos ? std::string::npos : endCount + 1;
  }
}

}  // namespace

// The result points into the table's own row, so fetch it when needed instead of keeping it. Null
// stands for a missing row as well as for a row without a product.
const std::string* NoAdsProductId() {
  const ShopData* row = LoadTable::Instance().Shop(ShopPanel::kNoAdsRow);
  return row && !row->ProductId.empty() ? &row->ProductId : nullptr;
}

// ---- ShopPanel ----

eng::Node* ShopPanel::NoAdsEntry() const {
  // The strip is found by place, as the fourth child, unlike the cards' rows, which go by name.
  // Reordering Content in the layout would hide the wrong card; LayOutCards relies on the same
  // index.
  return Content && Content->child_count() > 3 ? Content->child(3) : nullptr;
}

void ShopPanel::OnOpen(std::shared_ptr<eng::PanelData> data) {
  data_ = std::move(data);
  BG = dynamic_cast<eng::Image*>(FindDeep("BG"));
  CoinBtn = dynamic_cast<eng::Button*>(FindDeep("CoinBtn"));
  CoinCount = dynamic_cast<eng::Text*>(FindDeep("CoinCount"));
  BtnClose = dynamic_cast<eng::Button*>(FindDeep("BtnClose"));
  Content = FindDeep("Content");
  const char* missing = !CoinBtn ? "CoinBtn" : !CoinCount ? "CoinCount" : !BtnClose ? "BtnClose"
                      : !Content ? "Content" : nullptr;
  if (missing) eng::LogError(std::string("ShopPanel: layout lacks ") + missing);

  auto& bus = eng::EventBus::Instance();
  bus.Register(EventId::BuyProductSucceeded, [this](int id, const eng::EventArgs& a) { BuyProductSucceeded(id, a); },
               token());
  bus.Register(EventId::RefreshUserCoin, [this](int id, const eng::EventArgs& a) { RefreshUserCoin(id, a); }, token());

  if (CoinCount) CoinCount->SetText(std::to_string(Record().Coin));
  if (BtnClose) BtnClose->AddListener([this] {
    AudioManager::Instance().PlaySound(AudioConst::ButtonClick);
    Close();
  });
  if (BG) BG->scale = {GameStart::screenScale, GameStart::screenScale};
  // Runs only here, since it adds listeners: a second run would make one tap buy twice.
  // ShowNoAdsEntry follows, so it has the last word on whether the strip is visible.
  FillCards();
  ShowNoAdsEntry();
}

void ShopPanel::OnShowAgain(std::shared_ptr<eng::PanelData> data) {
  data_ = std::move(data);
  // A count still running would write its older figures over the balance set next.
  countUp_.Cancel();
  if (CoinCount) CoinCount->SetText(std::to_string(Record().Coin));
  ShowNoAdsEntry();
}

// The dialog and the half of its ribbon above it.
void ShopPanel::Update(float) { FitAboveBanner(Find("Dialog"), this, fitHeight_); }

void ShopPanel::FillCards() {
  if (!Content) return;
  for (const auto& child : Content->children()) {
    eng::Node* entry = child.get();
    const ShopData* row = RowOf(entry);
    // A card without a row is hidden and gets no listener, so nothing can be bought from it.
    if (!row) {
      eng::LogError("ShopPanel: card \"" + entry->name() + "\" has no row in the Shop table; hidden");
      entry->SetActive(false);
      continue;
    }
    if (auto* coins = entry->FindAs<eng::Text>("Coins")) coins->SetText(std::to_string(row->CoinCount));
    for (const char* kind : {"Undo", "Tube"}) {
      auto* label = entry->FindAs<eng::Text>(std::string(kind) + "Count");
      if (!label) continue;
      int n = PropCountOf(*row, kind);
      // When the row lists no count for this kind, the label keeps the layout's text.
      if (n >= 0) label->SetText("x" + std::to_string(n));
    }
    // A card that is itself a button takes the tap; otherwise its "Buy" child does.
    if (auto* button = dynamic_cast<eng::Button*>(entry))
      button->AddListener([this, entry] { IAP(entry); });
    else if (auto* buy = entry->FindAs<eng::Button>("Buy"))
      buy->AddListener([this, entry] { IAP(entry); });
  }
}

void ShopPanel::ShowNoAdsEntry() {
  eng::Node* entry = NoAdsEntry();
  if (!entry) return;
  bool sellable = NoAdsProductId() != nullptr;
  if (!sellable) eng::LogError("ShopPanel: the Shop table has no no-ads row 4; the offer is not shown");
  // The offer needs both a product to sell and a player who does not own no-ads yet.
  const bool shown = sellable && !Record().NoADS;
  entry->SetActive(shown);
  LayOutCards(shown);
}

void ShopPanel::LayOutCards(bool noAdsShown) {
  // Without the no-ads strip the rows above and below it close up and the dialog shortens by
  // the strip's place, so no hole is left where the offer was.
  eng::Node* dialog = Find("Dialog");
  eng::Node* strip = NoAdsEntry();
  if (!dialog || !Content || !strip) return;
  // The layout's places are recorded once, before anything moves. Later passes start from them, so
  // repeated calls do not add up and showing the strip again restores the original places.
  if (cardPlaces_.empty()) {
    dialogHeight_ = dialog->size.y;
    for (int i = 0; i < Content->child_count(); ++i) cardPlaces_.push_back(Content->child(i)->position.y);
  }
  const float stripY = cardPlaces_[3];
  // If strip and gap take 200 units, closeUp is 100: rows above the strip move down by 100, rows
  // below move up by 100, and the dialog loses 200.
  const float closeUp = noAdsShown ? 0.f : (strip->size.y + kCardGap) / 2;
  for (int i = 0; i < Content->child_count() && i < static_cast<int>(cardPlaces_.size()); ++i) {
    const float y = cardPlaces_[i];
    Content->child(i)->position.y = y > stripY ? y - closeUp : y < stripY ? y + closeUp : y;
  }
  dialog->size.y = dialogHeight_ - 2 * closeUp;
  // Update passes this height to FitAboveBanner, so it has to shrink along with the dialog.
  fitHeight_ = kFitHeight - 2 * closeUp;
}

void ShopPanel::IAP(eng::Node* entry) {
  // The token is stored beside the pointer so that BuyProductSucceeded can tell whether the card
  // still exists when the purchase completes.
  starObj = entry;
  starToken_ = entry ? entry->token() : eng::OwnerToken{};
  AudioManager::Instance().PlaySound(AudioConst::ButtonClick);
  const ShopData* row = RowOf(entry);
  if (!row || row->ProductId.empty()) {
    eng::LogError("ShopPanel: card \"" + (entry ? entry->name() : std::string()) + "\" has no product; nothing bought");
    return;
  }
  eng::LogInfo("productid:" + row->ProductId);
  // Nothing is granted here; the panel reacts when the BuyProductSucceeded event arrives.
  AndroidUnits::BuyProductByID(row->ProductId, "inapp");
}

void ShopPanel::BuyProductSucceeded(int eventId, const eng::EventArgs& args) {
  if (eventId != EventId::BuyProductSucceeded) return;
  const std::string* product = eng::ArgText(args, 0);
  if (!product) return;
  const std::string* noAds = NoAdsProductId();
  if (noAds && *product == *noAds) {
    // Hides the strip directly instead of calling ShowNoAdsEntry, so the result does not depend on
    // whether the NoADS flag is already set. No coins fly for this product.
    if (eng::Node* entry = NoAdsEntry()) entry->SetActive(false);
    LayOutCards(false);
    return;
  }
  // Only a product of the table brought anything to fly; an unknown id delivered nothing.
  if (!IsShopProduct(*product)) return;
  // Without a live card, for instance when none was tapped in this panel, only the animation is
  // dropped.
  eng::Node* start = starObj && !starToken_.expired() ? starObj : nullptr;
  if (!start || !CoinBtn) return;
  OpenCoinFlight(start, CoinBtn, 8);
}

void ShopPanel::RefreshUserCoin(int eventId, const eng::EventArgs&) {
  if (eventId != EventId::RefreshUserCoin) return;
  eng::LogInfo("ShopPanel: coin count refreshed");
  if (!CoinCount) return;
  const int64_t final = Record().Coin;
  // A new refresh replaces a count still in progress, so two counts never write to the label
  // together.
  countUp_.Cancel();
  shown_ = ShownCoins(CoinCount, static_cast<int32_t>(final));
  // The count only runs upwards; an equal or lower balance is written at once.
  if (shown_ >= final) {
    CoinCount->SetText(std::to_string(final));
    return;
  }
  countUp_ = eng::Delay(this, 1.f, [this, final] {
    // A tenth of the gain per step; at least one coin, so a small gain still ends on the balance.
    const int64_t step = std::max<int64_t>(1, (final - shown_) / 10);
    auto stepOnce = [this, final, step] {
      shown_ = std::min(shown_ + step, final);
      if (CoinCount) CoinCount->SetText(std::to_string(shown_));
      return shown_ >= final;
    };
    if (stepOnce()) return;
    // Storing the repeat in countUp_ lets its own callback, a new refresh or OnShowAgain stop it.
    // A gain covered by the first step never gets here.
    countUp_ = eng::Repeat(this, 0.1f, -1, [this, stepOnce] {
      if (stepOnce()) countUp_.Cancel();
    });
  });
}

// ---- NoADSPanel ----

void NoADSPanel::OnOpen(std::shared_ptr<eng::PanelData>) {
  Button = dynamic_cast<eng::Button*>(FindDeep("Button"));
  CloseButton = dynamic_cast<eng::Button*>(FindDeep("CloseButton"));
  if (!Button || !CloseButton)
    eng::LogError(std::string("NoADSPanel: layout lacks ") + (!Button ? "Button" : "CloseButton"));
  eng::EventBus::Instance().Register(
      EventId::BuyProductSucceeded, [this](int id, const eng::EventArgs& a) { BuyProductSucceeded(id, a); }, token());
  if (Button) Button->AddListener([this] { OnBuyButtonClick(); });
  if (CloseButton) CloseButton->AddListener([this] {
    AudioManager::Instance().PlaySound(AudioConst::ButtonClick);
    Close();
  });
}

// The panel stays open after the request; only the success event for this product closes it, so
// the player can try again if the purchase falls through.
void NoADSPanel::OnBuyButtonClick() {
  AudioManager::Instance().PlaySound(AudioConst::ButtonClick);
  const std::string* product = NoAdsProductId();
  if (!product) {
    eng::LogError("NoADSPanel: the Shop table has no no-ads row 4; nothing bought");
    return;
  }
  AndroidUnits::BuyProductByID(*product, "inapp");
}

void NoADSPanel::BuyProductSucceeded(int eventId, const eng::EventArgs& args) {
  if (eventId != EventId::BuyProductSucceeded) return;
  const std::string* product = eng::ArgText(args, 0);
  const std::string* noAds = NoAdsProductId();
  // The event is sent for other products too, so the id is compared before closing.
  if (product && noAds && *product == *noAds) Close();
}

void RegisterSpinShopPanels(eng::PanelManager& pm) {
  pm.Register<SpinPanel>(SpinPanel::kType);
  pm.Register<ShopPanel>(ShopPanel::kType);
  pm.Register<NoADSPanel>(NoADSPanel::kType);
}

}  // namespace prismora

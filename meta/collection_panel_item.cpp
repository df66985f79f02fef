/*
 * Fills the collection page's grid with one kind of item and lets the player unlock and wear them.
 * Create hooks the buttons and events once, then InitTopInfo and InitView choose the list and its
 * count; the grid asks OnRenderItem for cells, which hands each record to CollectionItem::SetInfo.
 * Cells keep no ownership state of their own but read the player record at each draw, so a change
 * needs only a RefreshCollectionUI event to appear. The static AdId carries an item from a cell's
 * advert tap to the page's RewardAd handler, and coin and advert unlocks both finish in
 * CompleteUnlock.
 */
#include "meta/collection_panel_item.h"

#include "meta/collection_get_panel.h"

#include <mutex>

#include "common/event_id.h"
#include "common/game_ad_tag_const.h"
#include "common/game_const.h"
#include "common/panel_records.h"
#include "core/collection_info.h"
#include "engine/log.h"
#include "engine/panels.h"
#include "engine/template.h"
#include "platform/analytics.h"
#include "platform/android_units.h"
#include "profile/audio_manager.h"
#include "profile/game_model.h"

namespace prismora {

namespace {

// Returns a reference, so WearCollection in ChooseCollection changes the live record and not a
// copy.
PlayerData& Record() { return GameModel::Instance().PlayerData; }

void OpenShop() {
  // Without a current panel manager the request is dropped.
  if (auto* pm = eng::PanelManager::Current()) pm->Open(MetaPanels::ShopPanel, nullptr, eng::PanelLayer::Popup);
}

void Click() { AudioManager::Instance().PlaySound(AudioConst::ButtonClick); }

// Colour of a preview that is not owned yet (the lock sits over it).
constexpr eng::Color kLockedTint{0.62f, 0.64f, 0.70f, 1};
// Each hex byte is scaled to the 0..1 range: 0x35 is 53, and 53 / 255 is about 0.21.
constexpr eng::Color kWornText{0x35 / 255.f, 0xC2 / 255.f, 0x6A / 255.f, 1};   // success green
constexpr eng::Color kOwnedText{0x6B / 255.f, 0x7A / 255.f, 0x99 / 255.f, 1};  // muted

}  // namespace

void RegisterCollectionNodeTypes() {
  static std::once_flag once;
  // Both the static initialiser below and RegisterCollectionPanels come through here; call_once
  // makes the later call do nothing.
  std::call_once(once, [] {
    eng::RegisterNodeType(CollectionPanelItem::kType,
                          [](const std::string& n) { return std::make_unique<CollectionPanelItem>(n); });
    eng::RegisterNodeType(CollectionItem::kType,
                          [](const std::string& n) { return std::make_unique<CollectionItem>(n); });
  });
}

namespace {
// Templates may use the two types before anyone registers them.
[[maybe_unused]] const bool kCollectionTypesRegistered = (RegisterCollectionNodeTypes(), true);
}  // namespace

// ---- CollectionItem ----------------------------------------------------------------------------

bool CollectionItem::Bind() {
  // SetInfo calls this at every draw, so both outcomes are remembered: success does not add the
  // listeners again, and failure is not logged again.
  if (bound_) return true;
  if (bindFailed_) return false;
  mButton = FindAs<eng::Button>("mButton");
  mIcon = dynamic_cast<eng::Image*>(FindDeep("mIcon"));
  mLock = FindDeep("mLock");
  mSelect = FindDeep("mSelect");
  mLockLevel = dynamic_cast<eng::Text*>(FindDeep("mLockLevel"));
  CoinButton = dynamic_cast<eng::Button*>(FindDeep("CoinButton"));
  CoinNeed = dynamic_cast<eng::Text*>(FindDeep("CoinNeed"));
  ADButton = dynamic_cast<eng::Button*>(FindDeep("ADButton"));
  mState = dynamic_cast<eng::Text*>(FindDeep("mState"));
  // mState is left out of the test: a template without it still works, because SetInfo checks that
  // pointer.
  if (!mButton || !mIcon || !mLock || !mSelect || !mLockLevel || !CoinButton || !CoinNeed || !ADButton) {
    eng::LogError("CollectionItem layout lacks mButton, mIcon, mLock, mSelect, mLockLevel, CoinButton, CoinNeed "
                  "or ADButton");
    bindFailed_ = true;
    return false;
  }
  // Hooked only once every required widget is found. The handlers read thisData at the tap, so a
  // recycled cell acts on the item it shows now.
  mButton->AddListener([this] { ChooseCollection(); });
  CoinButton->AddListener([this] { CoinButtonClick(); });
  ADButton->AddListener([this] { ADButtonClick(); });
  bound_ = true;
  return true;
}

// Computed wide: an UnlockLevel of INT32_MAX is never reached, and never overflows.
bool CollectionItem::Reached() const {
  // With UnlockLevel 5 the item is reached at CurrentLevel 6, not at 5: level 5 itself has to be
  // won.
  return static_cast<int64_t>(Record().CurrentLevel) >= static_cast<int64_t>(thisData.UnlockLevel) + 1;
}

void CollectionItem::SetInfo(const CollectionData& data) {
  if (!Bind()) return;
  thisData = data;
  // Only the last branch writes this label, so it is emptied first; otherwise a recycled cell
  // could keep another item's level.
  mLockLevel->SetText("");
  const int kind = CollectionKindOf(data.Id);
  const std::string icon = CollectionIconName(data.Id);
  // The former picture is let go before the next is loaded, so a cell does not gather pictures as
  // the grid scrolls.
  loader_.Release();
  eng::SpriteRef sprite = icon.empty() ? nullptr : loader_.LoadSprite("ShowIcon", icon);
  if (icon.empty()) eng::LogWarning("collection item " + std::to_string(data.Id) + " is of no known kind; no preview");
  // A recycled cell must not keep another item's picture: without one the preview is hidden.
  mIcon->SetActive(sprite != nullptr);
  if (sprite) {
    mIcon->SetSprite(sprite, true);
    // Set after SetSprite, so this size is the one that stays for a theme preview.
    if (kind == static_cast<int>(CollectionButtonType::Theme)) mIcon->size = {260, 300};
  }
  const PlayerData& pd = Record();
  const bool worn = CollectionWorn(pd, data.Id);
  // The tick also serves as state: ChooseCollection reads it to skip an item already worn.
  mSelect->SetActive(worn);
  const bool owned = CollectionOwned(pd, data.Id);
  mIcon->color = owned ? eng::Color{1, 1, 1, 1} : kLockedTint;
  if (mState) {
    mState->SetActive(owned);
    mState->SetText(worn ? "In use" : "Owned");
    mState->color = worn ? kWornText : kOwnedText;
  }
  // Everything about locking is hidden explicitly, since the cell may have shown a locked item
  // before.
  if (owned) {
    mLock->SetActive(false);
    CoinButton->SetActive(false);
    ADButton->SetActive(false);
    return;
  }
  mLock->SetActive(true);
  if (Reached()) {
    // A price of 300 shows the coin button, 0 the advert button, and -1 neither, as that item is
    // granted just below. Unlike the win popup, a coin item has no advert button here.
    CoinButton->SetActive(data.UnlockCoin > 0);
    CoinNeed->SetText(std::to_string(data.UnlockCoin));
    ADButton->SetActive(data.UnlockCoin == 0);
    if (data.UnlockCoin == -1) {
      // A free item is the player's as soon as it is shown as reached; it is not worn yet.
      Goods item;
      item.items = {data.Id};
      GameModel::Instance().Grant(item);
      // The redraw this asks for finds the item owned and leaves by the early return above, so the
      // grant is not repeated.
      eng::EventBus::Instance().Send(EventId::RefreshCollectionUI);
    }
    return;
  }
  mLockLevel->SetText("Lv." + std::to_string(data.UnlockLevel));
  CoinButton->SetActive(false);
  ADButton->SetActive(false);
}

void CollectionItem::ChooseCollection() {
  // Id 0 counts as no item, so a cell without a record ignores the tap.
  if (!bound_ || thisData.Id == 0) return;
  PlayerData& pd = Record();
  if (!CollectionOwned(pd, thisData.Id) || mSelect->active_self()) return;
  Click();
  if (!WearCollection(pd, thisData.Id))
    eng::LogWarning("collection item " + std::to_string(thisData.Id) + " is of no known kind; nothing to wear");
  eng::EventBus::Instance().Send(EventId::RefreshCollectionUI);
  eng::EventBus::Instance().Send(EventId::RefreshCollection);
}

void CollectionItem::CoinButtonClick() {
  // The conditions behind the button are tested again, because the record may have changed since
  // the cell was drawn.
  if (!bound_ || thisData.UnlockCoin <= 0 || CollectionOwned(Record(), thisData.Id) || !Reached()) return;
  Click();
  // Tested before asking, so the player is not invited to confirm a price they cannot pay. With a
  // price of 300, a balance of 300 goes on to the confirmation and 299 opens the shop. The trade
  // in CompleteUnlock still decides.
  if (Record().Coin < thisData.UnlockCoin) {
    OpenShop();
    return;
  }
  // The player confirms the price first (CollectionBuyPanel); the unlock is completed there
  // rather than through a RewardAd event, which would also reach an open collection popup.
  if (auto* pm = eng::PanelManager::Current())
    pm->Open(CollectionBuyPanel::kType, std::make_shared<CollectionBuyPanelData>(thisData.Id, thisData.UnlockCoin),
             eng::PanelLayer::Popup);
}

void CollectionItem::ADButtonClick() {
  if (!bound_ || thisData.UnlockCoin != 0 || CollectionOwned(Record(), thisData.Id) || !Reached()) return;
  Click();
  const int32_t previous = CollectionPanelItem::AdId;
  // Set before the call so that the result finds its item however soon it comes. If item 7 is
  // waiting and a tap on item 9 starts no advert, 7 is put back and still gets its reward.
  CollectionPanelItem::AdId = thisData.Id;
  if (!AndroidUnits::ShowAD(GameAdTagConst::getCollection, false)) {
    // No advert started (one is already showing, or the bridge failed): keep what was pending.
    if (CollectionPanelItem::AdId == thisData.Id) CollectionPanelItem::AdId = previous;
    eng::LogInfo("collection item " + std::to_string(thisData.Id) + ": the advert did not start");
  }
}

// ---- CollectionPanelItem -----------------------------------------------------------------------

CollectionPanelItem::~CollectionPanelItem() {
  // An unlock still waiting for its advert belongs to this page; a later page starts clean.
  if (created_) AdId = 0;
}

eng::Button* CollectionPanelItem::TabOf(CollectionButtonType t) const {
  switch (t) {
    case CollectionButtonType::Theme: return Theme;
    case CollectionButtonType::Tube: return Tube;
    case CollectionButtonType::Ball: return Ball;
    case CollectionButtonType::BG: return BGBtn;
  }
  // Reached only for a value outside the four kinds. Callers test for null, which also covers a
  // tab the layout lacks.
  return nullptr;
}

const std::vector<CollectionData>& CollectionPanelItem::Items() const {
  // Static, so the returned reference stays valid for a kind that has no list; the grid then gets
  // a count of 0.
  static const std::vector<CollectionData> kNone;
  const auto& lists = LoadTable::Instance().collectionDatas;
  auto it = lists.find(currentType);
  return it == lists.end() ? kNone : it->second;
}

void CollectionPanelItem::Create() {
  // A second run would add every listener and event handler again.
  if (created_) return;
  created_ = true;
  AdId = 0;
  CoinBtn = dynamic_cast<eng::Button*>(FindDeep("CoinBtn"));
  CoinCount = dynamic_cast<eng::Text*>(FindDeep("CoinCount"));
  Theme = dynamic_cast<eng::Button*>(FindDeep("Theme"));
  Tube = dynamic_cast<eng::Button*>(FindDeep("Tube"));
  Ball = dynamic_cast<eng::Button*>(FindDeep("Ball"));
  BGBtn = dynamic_cast<eng::Button*>(FindDeep("BGBtn"));
  ScrollView = FindAs<eng::GridView>(kGridPath);
  if (!CoinBtn || !CoinCount || !Theme || !Tube || !Ball || !BGBtn || !ScrollView)
    eng::LogError("CollectionPanel layout lacks CoinBtn, CoinCount, Theme, Tube, Ball, BGBtn or the grid " +
                  std::string(kGridPath));

  for (const std::string& fault : CollectionRecordFaults(Record(), LoadTable::Instance()))
    eng::LogWarning("collection record: " + fault + " (kept as it is)");

  auto& bus = eng::EventBus::Instance();
  bus.Register(EventId::RewardAd, [this](int id, const eng::EventArgs& a) { GetWatchAdReward(id, a); }, token());
  bus.Register(EventId::RefreshUserCoin, [this](int id, const eng::EventArgs& a) { RefreshCoin(id, a); }, token());
  bus.Register(EventId::RefreshCollectionUI, [this](int id, const eng::EventArgs& a) { RefreshCollection(id, a); },
               token());

  if (CoinBtn) CoinBtn->AddListener([this] { CoinBtnClick(); });
  if (CoinCount) CoinCount->SetText(std::to_string(Record().Coin));
  for (CollectionButtonType t : {CollectionButtonType::Theme, CollectionButtonType::Tube, CollectionButtonType::Ball,
                                 CollectionButtonType::BG})
    if (eng::Button* b = TabOf(t))
      b->AddListener([this, t] {
        Click();
        InitTopInfo(t);
      });

  // Must be set before InitTopInfo below, because InitView installs the cell provider only while
  // this is true.
  isFirstInit = true;
  if (ScrollView) {
    ScrollView->paging = false;
    ScrollView->snap_smooth_time = 0.1f;
  }
  currentType = CollectionButtonType::Theme;
  totalNum = static_cast<int>(Items().size());
  InitTopInfo(CollectionButtonType::Theme);
}

void CollectionPanelItem::OnPageShown() {
  // Before Create no widget is bound. Afterwards the balance and cells are read afresh, as the
  // record may have changed while the page was out of sight.
  if (!created_) return;
  if (CoinCount) CoinCount->SetText(std::to_string(Record().Coin));
  if (ScrollView) ScrollView->Refresh();
}

void CollectionPanelItem::InitTopInfo(CollectionButtonType btnType) {
  // Set before InitView, whose Items() call picks the list by this field.
  currentType = btnType;
  // All marks are cleared first, so the former tab need not be known.
  for (eng::Button* b : {Theme, Tube, Ball, BGBtn})
    if (b)
      if (eng::Node* bg = b->Find("Bg")) bg->SetActive(false);
  if (eng::Button* b = TabOf(btnType))
    if (eng::Node* bg = b->Find("Bg")) bg->SetActive(true);
  InitView();
}

void CollectionPanelItem::InitView() {
  totalNum = static_cast<int>(Items().size());
  if (!ScrollView) return;
  if (isFirstInit) {
    // The provider goes in before the count, so cells wanted as soon as the count is set can be
    // filled.
    ScrollView->SetCellProvider([this](eng::Node& cell, int index) { OnRenderItem(cell, index); });
    ScrollView->SetCount(totalNum);
    isFirstInit = false;
    return;
  }
  ScrollView->SetCount(totalNum);
  // Another kind may have a shorter list, so the old scroll position is not kept. Refresh then
  // refills the cells even when both kinds have the same number of items.
  ScrollView->ScrollToIndex(0, false);
  ScrollView->Refresh();
}

void CollectionPanelItem::OnRenderItem(eng::Node& cell, int index) {
  // Guards the indexing below. With totalNum 0 the upper limit is -1, so every index is refused.
  if (index < 0 || index > totalNum - 1) {
    eng::LogError("totalNum:" + std::to_string(totalNum) + ",index:" + std::to_string(index));
    cell.SetActive(false);
    return;
  }
  cell.set_name(std::to_string(index));
  auto* item = dynamic_cast<CollectionItem*>(&cell);
  if (!item) {
    eng::LogError("collection grid: its cell template is not of type \"CollectionItem\"");
    return;
  }
  item->SetInfo(Items()[static_cast<size_t>(index)]);
}

void CollectionPanelItem::CoinBtnClick() {
  Click();
  OpenShop();
}

void CollectionPanelItem::GetWatchAdReward(int eventId, const eng::EventArgs& args) {
  if (eventId != EventId::RewardAd || args.size() < 2) return;
  const bool* ok = eng::ArgBool(args, 0);
  const std::string* tag = eng::ArgText(args, 1);
  if (!ok || !tag || *tag != GameAdTagConst::getCollection) return;
  if (AdId == 0) return;  // not this page's advert (the win flow's collection popup)
  // Copied and cleared before anything else, so a failed advert leaves nothing pending and a
  // repeated event stops at the check above.
  const int32_t id = AdId;
  AdId = 0;
  if (!*ok) {
    // A refused or failed advert unlocks nothing.
    eng::LogInfo("collection item " + std::to_string(id) + ": the advert did not finish; nothing unlocked");
    return;
  }
  // No price is passed, so the default of 0 applies: the advert was the payment.
  CompleteUnlock(id);
}

// Static, so CollectionBuyPanel can call it without knowing the page; open cells learn of the
// change through the events sent at the end.
bool CollectionPanelItem::CompleteUnlock(int32_t id, int32_t price) {
  // The price, the item and wearing it are one commit: a kill keeps all of it or none.
  Goods item;
  item.items = {id};
  bool known = true;
  if (!GameModel::Instance().Trade(Goods::Coins(price), item,
                                   [id, &known](PlayerData& pd) { known = WearCollection(pd, id); })) {
    // A refused trade returns before any report or event, so nothing is announced that did not
    // happen.
    OpenShop();
    return false;
  }
  if (!known) eng::LogWarning("collection item " + std::to_string(id) + " is of no known kind; owned but not worn");
  GameFireBaseReport::ReportEvent(FireBaseAnalyticConst::Collection, {FireBaseAnalyticConst::collectionId},
                                  std::vector<int32_t>{id}, {EventParamType::Int});
  auto& bus = eng::EventBus::Instance();
  bus.Send(EventId::RefreshCollectionUI);
  bus.Send(EventId::RefreshCollection);
  return true;
}

void CollectionPanelItem::RefreshCoin(int eventId, const eng::EventArgs&) {
  if (eventId != EventId::RefreshUserCoin) return;
  // The balance is read from the record, not from the event's arguments.
  if (CoinCount) CoinCount->SetText(std::to_string(Record().Coin));
}

void CollectionPanelItem::RefreshCollection(int eventId, const eng::EventArgs&) {
  if (eventId != EventId::RefreshCollectionUI) return;
  // Unlike InitView this does not scroll to the top, so the player stays at the item just tapped.
  if (ScrollView) ScrollView->Refresh();
}

}  // namespace prismora

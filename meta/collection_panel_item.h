// The collection page of the home screen (page 3, template assets/layouts/CollectionPanel.json,
// root node type "CollectionPanelItem") and its grid cells (assets/layouts/CollectionItem.json,
// node type "CollectionItem").
//
// The page shows the coin balance with the shop button, four kind tabs (Theme, Tube, Ball,
// BGBtn; the child "Bg" of the current one is shown) and a recycling grid
// ("BG/Center/Bg/ScrollView") of the current kind's items in table order. A cell shows the
// item's preview, a lock until it is owned, a tick while it is worn, "Lv.N" until its unlock level
// is won and then its way to be obtained: a coin price, an advert, or nothing for a free item,
// which becomes owned the first time it is shown. Tapping an owned item wears it; a coin or
// advert unlock owns and wears the item at once.
#pragma once

#include <cstdint>
#include <string>

#include "common/home_page.h"
#include "core/load_table.h"
#include "engine/events.h"
#include "engine/resources.h"
#include "engine/widgets.h"
#include "engine/widgets_extra.h"

namespace prismora {

// Registers the node types "CollectionPanelItem" and "CollectionItem" (safe to call again).
void RegisterCollectionNodeTypes();

// One cell of the collection grid. Binds its widgets the first time it is shown.
class CollectionItem : public eng::Node {
 public:
  static constexpr const char* kType = "CollectionItem";
  using eng::Node::Node;
  const char* type_name() const override { return kType; }

  eng::Button* mButton = nullptr;   // the whole cell: tap = wear
  eng::Image* mIcon = nullptr;      // the preview
  eng::Node* mLock = nullptr;       // lock over the preview
  eng::Node* mSelect = nullptr;     // worn tick
  eng::Text* mLockLevel = nullptr;  // "Lv.N" before the unlock level is won
  eng::Button* CoinButton = nullptr;
  eng::Text* CoinNeed = nullptr;
  eng::Button* ADButton = nullptr;
  eng::Text* mState = nullptr;      // "In use" / "Owned" under an owned item's preview
  CollectionData thisData;

  // Shows one item.
  void SetInfo(const CollectionData& data);
  // Wears the item when it is owned and not worn yet.
  void ChooseCollection();
  // Buys the item with coins (the shop opens when the balance is short).
  void CoinButtonClick();
  // Starts the rewarded advert that unlocks the item.
  void ADButtonClick();

  // Finds the widgets and hooks the buttons; false (logged once) when the template lacks one.
  bool Bind();

 private:
  bool Reached() const;
  bool bound_ = false, bindFailed_ = false;
  eng::ResourceLoader loader_;  // the preview's picture; released with the cell
};

// The page. Its creation steps run in OnPageCreated (the home screen calls it once).
class CollectionPanelItem : public HomePageItem {
 public:
  static constexpr const char* kType = "CollectionPanelItem";
  static constexpr const char* kTemplate = "CollectionPanel";
  static constexpr const char* kGridPath = "BG/Center/Bg/ScrollView";
  using HomePageItem::HomePageItem;
  ~CollectionPanelItem() override;
  const char* type_name() const override { return kType; }

  // The item a coin or advert unlock of this page is completing (0: none). Set just before the
  // unlock starts, cleared when its result arrives, so a later advert of another screen with the
  // same tag completes nothing here.
  static inline int32_t AdId = 0;

  eng::Button* CoinBtn = nullptr;
  eng::Text* CoinCount = nullptr;
  eng::Button* Theme = nullptr;
  eng::Button* Tube = nullptr;
  eng::Button* Ball = nullptr;
  eng::Button* BGBtn = nullptr;
  eng::GridView* ScrollView = nullptr;
  CollectionButtonType currentType = CollectionButtonType::Theme;
  int totalNum = 0;
  bool isFirstInit = true;

  void OnPageCreated(HomeHub& hub) override { Create(); }
  void OnPageShown() override;
  eng::ScrollView* InnerList() override { return ScrollView; }

  // The creation steps: handlers, buttons, the Theme tab. Runs once.
  void Create();
  bool created() const { return created_; }
  // Switches to a kind: marks its tab and refills the grid from its first cell.
  void InitTopInfo(CollectionButtonType btnType);
  void InitView();
  // The grid's cell provider.
  void OnRenderItem(eng::Node& cell, int index);
  void CoinBtnClick();

  // EventBus handlers.
  void GetWatchAdReward(int eventId, const eng::EventArgs& args);
  void RefreshCoin(int eventId, const eng::EventArgs& args);
  void RefreshCollection(int eventId, const eng::EventArgs& args);

  // Pays price coins for the item, owns and wears it (one commit), reports "collection_use",
  // redraws the cells and re-skins the board. False (the shop opens) when the coins are not held.
  static bool CompleteUnlock(int32_t id, int32_t price = 0);

 private:
  eng::Button* TabOf(CollectionButtonType t) const;
  const std::vector<CollectionData>& Items() const;
  bool created_ = false;
};

}  // namespace prismora

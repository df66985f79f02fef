// Collections: the page's cells (unlock threshold, free, coin and advert unlocks, wearing), tab
// switching, the win flow's popup, re-skinning an open level screen, and damaged records.
//
// The page is built from its template under a small host panel and created with a test hub, the
// way the home screen makes it.
#include <algorithm>
#include <functional>
#include <set>

#include "after_win_fixture.h"
#include "core/ball_controller.h"
#include "core/bottle_controller.h"
#include "core/collection_info.h"
#include "core/game_panel.h"
#include "engine/template.h"
#include "meta/collection_get_panel.h"
#include "meta/collection_panel_item.h"
#include "profile/win_panel.h"

namespace prismora::testing {
namespace {

// Ten themes (enough to scroll), three tube sets, four ball sets, three backgrounds.
constexpr const char* kCollectionTable = R"([
  {"Id":1001,"UnlockLevel":0,"UnlockCoin":-1}, {"Id":1002,"UnlockLevel":5,"UnlockCoin":300},
  {"Id":1003,"UnlockLevel":8,"UnlockCoin":0},  {"Id":1004,"UnlockLevel":10,"UnlockCoin":-1},
  {"Id":1005,"UnlockLevel":3,"UnlockCoin":-5}, {"Id":1100,"UnlockLevel":20,"UnlockCoin":100},
  {"Id":1101,"UnlockLevel":21,"UnlockCoin":100},{"Id":1102,"UnlockLevel":22,"UnlockCoin":100},
  {"Id":1103,"UnlockLevel":23,"UnlockCoin":100},{"Id":1104,"UnlockLevel":24,"UnlockCoin":100},
  {"Id":2001,"UnlockLevel":0,"UnlockCoin":-1}, {"Id":2002,"UnlockLevel":4,"UnlockCoin":0},
  {"Id":2003,"UnlockLevel":12,"UnlockCoin":500},
  {"Id":3001,"UnlockLevel":0,"UnlockCoin":-1}, {"Id":3002,"UnlockLevel":6,"UnlockCoin":0},
  {"Id":3003,"UnlockLevel":5,"UnlockCoin":-1}, {"Id":3004,"UnlockLevel":7,"UnlockCoin":200},
  {"Id":4001,"UnlockLevel":0,"UnlockCoin":-1}, {"Id":4002,"UnlockLevel":2,"UnlockCoin":-1},
  {"Id":4003,"UnlockLevel":9,"UnlockCoin":0}])";

// The least a hub can be: the page gets a valid object in OnPageCreated, but no pager, so it must
// not rely on having one in these tests.
class TestHub : public HomeHub {
 public:
  int32_t dailyCollect() const override { return 0; }
  void ClearDailyCollect() override {}
  void CloseHome() override {}
  eng::ScrollView* Pager() override { return nullptr; }
};

// Stands in for the home screen: a full-screen panel with the home screen's backdrop that the
// page (which has none of its own) is built under.
class PageHost : public eng::Panel {
 public:
  // The name under which SetUp registers the panel, and the first part of the node paths that Tap
  // uses.
  static constexpr const char* kType = "PageHost";
  std::string TemplateName() const override { return ""; }
  void OnOpen(std::shared_ptr<eng::PanelData>) override {
    auto* back = Add<eng::Image>("#Back");
    back->Stretch();
    back->color = {0x12 / 255.f, 0x3E / 255.f, 0x86 / 255.f, 1};
    auto* pattern = Add<eng::Image>("#Pattern");
    pattern->Stretch();
    pattern->SetSprite(loader().LoadSprite("BG", "GameBG_1"));
    pattern->color = {0x5A / 255.f, 0xA2 / 255.f, 1, 1};
  }
};

// The shop: only whether it opened matters here.
class FakeShop : public eng::Panel {
 public:
  // Registered under the literal "ShopPanel", the name the code under test opens, so it takes the
  // real shop's place without that code knowing.
  std::string TemplateName() const override { return ""; }
};

class CollectionTest : public AfterWinTest {
 protected:
  // The base set-up comes first, since the table is written into the environment it prepares, and
  // LoadData must follow the write. AdId is static and outlives a test, so an advert left pending
  // by one test would be unlocked in the next.
  void SetUp() override {
    AfterWinTest::SetUp();
    WriteTable("Collection", kCollectionTable);
    LoadTable::Instance().LoadData();
    Panels().Register<PageHost>(PageHost::kType);
    Panels().Register<FakeShop>("ShopPanel");
    CollectionPanelItem::AdId = 0;
  }

  // Builds the page from its template, hangs it under the host and tells it that it has been
  // created. Returns null after recording a failure, so callers should check before using it. The
  // host owns the page, and closing the host ends the pointer's life.
  CollectionPanelItem* OpenPage() {
    auto* host = Panels().Open<PageHost>();
    eng::ResourceLoader& res = host->loader();
    auto tmpl = res.LoadTemplate(CollectionPanelItem::kTemplate);
    // EXPECT and an explicit return, because gtest's ASSERT macros can't be used in a function
    // that returns a value.
    EXPECT_TRUE(tmpl);
    if (!tmpl) return nullptr;
    std::string err;
    auto node = eng::BuildNode(*tmpl, res, &err);
    EXPECT_TRUE(node) << err;
    auto* page = dynamic_cast<CollectionPanelItem*>(node.get());
    EXPECT_NE(page, nullptr);
    if (!page) return nullptr;
    // "3" is the part after "PageHost" in CellPath and in the tab paths; changing it here breaks
    // those taps.
    node->set_name("3");
    host->AddChild(std::move(node));
    // The node is already in the tree at this point, and the frame that follows lets the layout
    // settle, so cells can be looked up and tapped on return.
    page->OnPageCreated(hub_);
    app_->Frame(1.f / 60);
    return page;
  }

  // Tap works on paths, and the grid names its cells by index: cell 1 ends in "/Content/1".
  static std::string CellPath(int index) {
    return "PageHost/3/" + std::string(CollectionPanelItem::kGridPath) + "/Content/" + std::to_string(index);
  }
  // Looks the cell up anew at each call. Prefer this to keeping a pointer across a tab switch or a
  // refresh.
  CollectionItem* Cell(CollectionPanelItem* page, int index) {
    return dynamic_cast<CollectionItem*>(page->ScrollView->CellAt(index));
  }
  bool Owned(int id) { return CollectionOwned(Record(), id); }
  // CollectionOwned can't tell one entry from two; this finds an item that was added twice.
  int Count(int id) {
    int n = 0;
    for (int32_t x : Record().CollectionDataIds) n += x == id;
    return n;
  }
  // Events of one id sent from now on.
  int& Counter(int eventId) {
    // The handler keeps a reference into the map. That is sound because std::map does not move its
    // elements when others are added. Asking twice for one event would register two handlers and
    // count each event double.
    int& n = counters_[eventId];
    eng::EventBus::Instance().Register(eventId, [&n](int, const eng::EventArgs&) { ++n; });
    return n;
  }
  // Null until a collection report has been made, which several tests use to prove that nothing
  // was reported.
  const ReportedEvent* CollectionUse() { return GameFireBaseReport::Last(FireBaseAnalyticConst::Collection); }

  TestHub hub_;
  std::map<int, int> counters_;
};

// ---- cells -------------------------------------------------------------------------------------

TEST_F(CollectionTest, CellOffersItsWayOnlyOnceItsLevelIsWon) {
  // An item is reached when CurrentLevel is above its UnlockLevel, since CurrentLevel is the one
  // still to be won. 1002 has level 5: at 6 it offers its price, at 5 it still reads "Lv.5". 1005
  // is reached at 20 but its -5 is neither free, advert nor price, so it shows a lock and no
  // button.
  struct Case {
    int level;           // CurrentLevel
    int index;           // cell of the Theme tab
    bool coin, advert;   // buttons shown
    std::string lockLevel;
    std::string price;
  };
  // 1002: level 5, 300 coins; 1003: level 8, advert; 1005: level 3, no way offered.
  for (const Case& c : {Case{6, 1, true, false, "", "300"}, Case{5, 1, false, false, "Lv.5", ""},
                        Case{9, 2, false, true, "", ""}, Case{8, 2, false, false, "Lv.8", ""},
                        Case{20, 4, false, false, "", ""}}) {
    SCOPED_TRACE("level " + std::to_string(c.level) + " cell " + std::to_string(c.index));
    Record().CurrentLevel = c.level;
    CollectionPanelItem* page = OpenPage();
    ASSERT_NE(page, nullptr);
    CollectionItem* cell = Cell(page, c.index);
    ASSERT_NE(cell, nullptr);
    // None of these items is owned, so the lock shows whether or not a way to unlock is offered.
    EXPECT_TRUE(cell->mLock->active_self());
    EXPECT_FALSE(cell->mSelect->active_self());
    EXPECT_EQ(cell->CoinButton->active_self(), c.coin);
    EXPECT_EQ(cell->ADButton->active_self(), c.advert);
    EXPECT_EQ(cell->mLockLevel->text(), c.lockLevel);
    if (c.coin) {
      EXPECT_EQ(cell->CoinNeed->text(), c.price);
    }
    // Closed so that the next case builds its page from the changed record; the frame lets the
    // close finish before the same panel type is opened again.
    Panels().Close(PageHost::kType);
    app_->Frame(1.f / 60);
  }
  // Worn default: tick, no lock; a theme preview is 260 x 300, others their own size.
  CollectionPanelItem* page = OpenPage();
  CollectionItem* worn = Cell(page, 0);
  EXPECT_TRUE(worn->mSelect->active_self());
  EXPECT_FALSE(worn->mLock->active_self());
  // The picture number is the id modulo 1000: 1001 gives GameTheme_1, and below 3001 gives
  // GameBall_1.
  EXPECT_EQ(worn->mIcon->sprite()->name, "GameTheme_1");
  EXPECT_EQ(worn->mIcon->size, (eng::Vec2{260, 300}));
  Tap("PageHost/3/BG/Tabs/Ball");
  EXPECT_EQ(Cell(page, 0)->mIcon->sprite()->name, "GameBall_1");
  EXPECT_EQ(Cell(page, 0)->mIcon->size, (eng::Vec2{240, 240}));
}

TEST_F(CollectionTest, FreeItemIsOwnedTheFirstTimeItIsShownButNotWorn) {
  Record().CurrentLevel = 6;  // 3003 (free, level 5) reached
  // Ownership is given while a cell is drawn, so a free item on a tab that has not been opened yet
  // is not in the record, though its level is already won.
  CollectionPanelItem* page = OpenPage();
  EXPECT_FALSE(Owned(3003));  // the Theme tab does not show it
  Tap("PageHost/3/BG/Tabs/Ball");
  CollectionItem* cell = Cell(page, 2);
  ASSERT_NE(cell, nullptr);
  // Drawing the cell wrote to the record. Cells are drawn again and again, so this step must check
  // for ownership first or it would add the id each time.
  EXPECT_EQ(Count(3003), 1);
  EXPECT_EQ(Record().BallId, 3001);
  // Redrawn as owned at once: no lock, no buttons, no tick.
  EXPECT_FALSE(cell->mLock->active_self());
  EXPECT_FALSE(cell->CoinButton->active_self());
  EXPECT_FALSE(cell->mSelect->active_self());
  // Shown again: still owned once.
  Tap("PageHost/3/BG/Tabs/Theme");
  Tap("PageHost/3/BG/Tabs/Ball");
  EXPECT_EQ(Count(3003), 1);
  // A free item whose level is not won stays locked (1004 at level 10).
  EXPECT_FALSE(Owned(1004));
}

TEST_F(CollectionTest, CoinUnlockNeedsThePriceAndOwnsAndWearsAtOnce) {
  Record().CurrentLevel = 6;
  // One coin short of the price: the tap must lead to the shop, with no confirmation and no change
  // to the record.
  Record().Coin = 299;  // 1002 costs 300
  int& reskins = Counter(EventId::RefreshCollection);
  CollectionPanelItem* page = OpenPage();
  Tap(CellPath(1) + "/CoinButton");
  EXPECT_TRUE(Panels().IsOpen("ShopPanel"));
  EXPECT_FALSE(Owned(1002));
  EXPECT_EQ(Record().Coin, 299);
  EXPECT_EQ(reskins, 0);
  Panels().Close("ShopPanel");

  Record().Coin = 300;  // exactly the price
  // Gives the grid a frame without the shop on top before the button is tapped again.
  app_->Frame(1.f / 60);
  // The price is confirmed first: nothing is spent until "Buy"; "Cancel" spends nothing.
  Tap(CellPath(1) + "/CoinButton");
  // The confirmation is a panel of its own, and the purchase waits for its button. The wording
  // takes the kind and the price from the item: "theme" and 300.
  auto* confirm = Panels().Get<CollectionBuyPanel>();
  ASSERT_NE(confirm, nullptr);
  EXPECT_EQ(confirm->Text->text(), "Unlock this theme for 300 coins?");
  EXPECT_EQ(confirm->BuyBtn->FindAs<eng::Text>("Price")->text(), "300");
  EXPECT_EQ(Record().Coin, 300);
  EXPECT_FALSE(Owned(1002));
  Tap("CollectionBuyPanel/Content/CancelBtn");
  app_->Frame(1.f / 60);
  EXPECT_FALSE(Panels().IsOpen(CollectionBuyPanel::kType));
  EXPECT_EQ(Record().Coin, 300);
  EXPECT_FALSE(Owned(1002));
  Tap(CellPath(1) + "/CoinButton");
  Tap("CollectionBuyPanel/Content/BuyBtn");
  app_->Frame(1.f / 60);
  EXPECT_FALSE(Panels().IsOpen(CollectionBuyPanel::kType));
  EXPECT_EQ(Record().Coin, 0);
  EXPECT_TRUE(Owned(1002));
  EXPECT_EQ(Record().ThemeId, 1002);
  // One re-skin for the whole purchase. The cancelled attempt and the trip to the shop must not
  // have sent any, as the counter has been running since before the page opened.
  EXPECT_EQ(reskins, 1);
  ASSERT_NE(CollectionUse(), nullptr);
  EXPECT_EQ(CollectionUse()->params, std::vector<std::string>{"1002"});
  EXPECT_EQ(CollectionUse()->paramNames, std::vector<std::string>{"collectionid"});
  EXPECT_EQ(CollectionUse()->paramTypes, std::vector<std::string>{"1"});
  EXPECT_EQ(page->CoinCount->text(), "0");
  // The cells follow: the new theme is worn, the old one is not.
  EXPECT_TRUE(Cell(page, 1)->mSelect->active_self());
  EXPECT_FALSE(Cell(page, 1)->CoinButton->active_self());
  EXPECT_FALSE(Cell(page, 0)->mSelect->active_self());
  // The balance, the item and wearing it went to storage together, in one commit.
  nlohmann::json stored = nlohmann::json::parse(store().GetString("PlayerData", "{}"));
  // Read back from the store, not from the live record, so this fails if the purchase changed
  // memory without being saved.
  EXPECT_EQ(stored["Coin"], 0);
  EXPECT_EQ(stored["ThemeId"], 1002);
  const auto owned = stored["CollectionDataIds"].get<std::vector<int>>();
  EXPECT_NE(std::find(owned.begin(), owned.end(), 1002), owned.end());
}

TEST_F(CollectionTest, AnUnlockLevelAtTheTopOfTheRangeIsNeverReached) {
  // UnlockLevel + 1 would overflow: the item stays locked and shows its level.
  WriteTable("Collection", R"([{"Id":1001,"UnlockLevel":0,"UnlockCoin":-1},{"Id":1002,"UnlockLevel":2147483647,"UnlockCoin":300},)"
                           R"({"Id":2001,"UnlockLevel":0,"UnlockCoin":-1},{"Id":3001,"UnlockLevel":0,"UnlockCoin":-1},)"
                           R"({"Id":4001,"UnlockLevel":0,"UnlockCoin":-1}])");
  // Replaces the table loaded in SetUp. The default item of each kind stays in it, because the
  // record still wears those four.
  LoadTable::Instance().LoadData();
  // The highest value CurrentLevel can hold is equal to the unlock level, not above it, so the
  // item can't be reached. A test written as CurrentLevel >= UnlockLevel + 1 would overflow here.
  Record().CurrentLevel = 2147483647;
  Record().Coin = 1000;
  CollectionPanelItem* page = OpenPage();
  CollectionItem* cell = Cell(page, 1);
  ASSERT_NE(cell, nullptr);
  EXPECT_FALSE(cell->CoinButton->active_self());
  EXPECT_EQ(cell->mLockLevel->text(), "Lv.2147483647");
  // The button is hidden, so the handler is called directly. It has to check the level itself:
  // 1000 coins would cover the price of 300.
  cell->CoinButtonClick();
  EXPECT_FALSE(Owned(1002));
  EXPECT_EQ(Record().Coin, 1000);
}

TEST_F(CollectionTest, AdvertUnlockWithoutNativeLayerOwnsAndWears) {
  Record().CurrentLevel = 9;  // 1003 (advert, level 8)
  CollectionPanelItem* page = OpenPage();
  // Off-device the advert is answered inside the tap, so there is no Advance. The pending id has
  // to be in place before the advert is requested, or the answer would find nothing to unlock.
  Tap(CellPath(2) + "/ADButton");
  EXPECT_TRUE(Owned(1003));
  EXPECT_EQ(Record().ThemeId, 1003);
  // Zero means that no advert is pending; it must be back to that after the unlock, so that a
  // later advert result gives nothing.
  EXPECT_EQ(CollectionPanelItem::AdId, 0);
  ASSERT_NE(CollectionUse(), nullptr);
  EXPECT_EQ(CollectionUse()->params, std::vector<std::string>{"1003"});
  EXPECT_TRUE(Cell(page, 2)->mSelect->active_self());
}

TEST_F(CollectionTest, FailedOrRefusedAdvertUnlocksNothing) {
  SimulatedNativeLayer::Config cfg;
  cfg.advertSeconds = 0.5f;
  cfg.rewarded = SimulatedNativeLayer::AdOutcome::Fail;
  auto& sim = Simulated(cfg);
  Record().CurrentLevel = 9;
  OpenPage();
  Tap(CellPath(2) + "/ADButton");
  // While the advert plays, AdId remembers which item it is for, because the result event carries
  // a placement tag and no item id.
  EXPECT_EQ(CollectionPanelItem::AdId, 1003);
  app_->Advance(1.f);
  EXPECT_FALSE(Owned(1003));
  EXPECT_EQ(Record().ThemeId, 1001);
  EXPECT_EQ(CollectionUse(), nullptr);
  // A failed result clears the pending id too. If it stayed, the next successful advert could
  // unlock 1003 without being asked for it.
  EXPECT_EQ(CollectionPanelItem::AdId, 0);

  sim.config().rewarded = SimulatedNativeLayer::AdOutcome::Refuse;
  Tap(CellPath(2) + "/ADButton");
  // A refused request sends no event at all, so the tap itself must take the pending id back when
  // ShowAD returns false.
  EXPECT_EQ(CollectionPanelItem::AdId, 0);
  app_->Advance(1.f);
  EXPECT_FALSE(Owned(1003));

  // A completed advert later unlocks it.
  sim.config().rewarded = SimulatedNativeLayer::AdOutcome::Complete;
  Tap(CellPath(2) + "/ADButton");
  EXPECT_FALSE(Owned(1003));  // the advert is still playing
  app_->Advance(1.f);
  EXPECT_TRUE(Owned(1003));
  EXPECT_EQ(Record().ThemeId, 1003);
}

TEST_F(CollectionTest, TappingWearsOnlyAnOwnedItemThatIsNotWorn) {
  Record().CurrentLevel = 6;
  // 1004 unlocks at level 10 and CurrentLevel is 6: an item that is owned can be worn whatever its
  // level says.
  Record().CollectionDataIds.push_back(1004);
  int& redraws = Counter(EventId::RefreshCollectionUI);
  int& reskins = Counter(EventId::RefreshCollection);
  OpenPage();
  // Opening the page may itself send a redraw, so the count starts after it. The re-skin counter
  // is left alone: opening must not re-skin anything.
  redraws = 0;
  Tap(CellPath(0));  // worn already
  // This hits the card, not its CoinButton. The balance of 100 stays as it was, and the item is
  // neither bought nor worn.
  Tap(CellPath(1));  // not owned (its coin price is offered)
  EXPECT_EQ(Record().ThemeId, 1001);
  EXPECT_EQ(redraws, 0);
  EXPECT_EQ(reskins, 0);
  EXPECT_EQ(Record().Coin, 100);

  Tap(CellPath(3));  // 1004: owned, not worn
  EXPECT_EQ(Record().ThemeId, 1004);
  // Wearing sends two events: one redraws the collection cells, the other re-skins what shows the
  // worn items.
  EXPECT_EQ(redraws, 1);
  EXPECT_EQ(reskins, 1);
  EXPECT_EQ(CollectionUse(), nullptr);  // wearing reports nothing
}

TEST_F(CollectionTest, SwitchingTabsMarksTheTabAndStartsAtTheFirstCell) {
  // Above the highest unlock level in the table, 24, so no cell here is held back by its level.
  Record().CurrentLevel = 30;
  CollectionPanelItem* page = OpenPage();
  // Joins the names of the marked tabs, so two marks at once would read "ThemeBall" and fail the
  // comparison, as would none.
  auto marked = [&] {
    std::string on;
    for (const char* t : {"Theme", "Tube", "Ball", "BGBtn"})
      if (page->Find(std::string("BG/Tabs/") + t + "/Bg")->active_self()) on += t;
    return on;
  };
  EXPECT_EQ(marked(), "Theme");
  EXPECT_EQ(page->totalNum, 10);
  page->ScrollView->SetContentOffset({0, 600});
  app_->Frame(1.f / 60);
  // Proves that the grid really scrolled. With too few cells the offset could not get this far,
  // and the check for zero after the tab switch would show nothing.
  ASSERT_GT(page->ScrollView->content_offset().y, 500.f);

  Tap("PageHost/3/BG/Tabs/BGBtn");
  EXPECT_EQ(marked(), "BGBtn");
  EXPECT_EQ(page->currentType, CollectionButtonType::BG);
  EXPECT_EQ(page->totalNum, 3);
  // The Theme offset of over 500 must not carry over: three backgrounds would be scrolled out of
  // view by it.
  EXPECT_FLOAT_EQ(page->ScrollView->content_offset().y, 0.f);
  EXPECT_EQ(page->ScrollView->ShownIndices(), (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(Cell(page, 2)->thisData.Id, 4003);
  EXPECT_EQ(Cell(page, 2)->mIcon->sprite()->name, "GameBG_3");
  // The home screen's drag hand-over finds the grid.
  EXPECT_EQ(page->InnerList(), page->ScrollView);
}

TEST_F(CollectionTest, ShopButtonAndBalanceFollowTheCoins) {
  CollectionPanelItem* page = OpenPage();
  EXPECT_EQ(page->CoinCount->text(), "100");
  // The page follows the coin event while open: 100 + 250 = 350, with no refresh from the test.
  eng::EventBus::Instance().Send(EventId::AddCoin, {eng::EventValue(int32_t{250})});
  EXPECT_EQ(page->CoinCount->text(), "350");
  Tap("PageHost/3/BG/Top/CoinBtn");
  EXPECT_TRUE(Panels().IsOpen("ShopPanel"));
}

// ---- the win flow's popup ----------------------------------------------------------------------

class CollectionPopupTest : public CollectionTest {
 protected:
  // Puts the game in the state after winning the given level and opens the win panel. The second
  // of play lets the panel run its opening, during which it brings up the collection popup if that
  // level unlocks an item.
  WinPanel* WinReaching(int level) {
    AfterWinOf(level);
    auto* p = Panels().Open<WinPanel>(nullptr, eng::PanelLayer::Popup);
    app_->Advance(1.f);
    return p;
  }
  // Null when the popup is not open. Closing ends the panel, so fetch it again after a reopening.
  CollectionGetPanel* Popup() { return Panels().Get<CollectionGetPanel>(); }
};

TEST_F(CollectionPopupTest, FreeItemFromTheWinPanelIsOwnedAndUseWearsIt) {
  WinPanel* win = WinReaching(2);  // 4002: free, level 2
  ASSERT_EQ(win->collectionId, 4002);
  CollectionGetPanel* popup = Popup();
  ASSERT_NE(popup, nullptr);
  // The win panel is hidden behind the popup, not closed, which is why the pointer can still be
  // used after the popup has gone.
  EXPECT_FALSE(win->active_self());
  // A free item is owned as soon as the popup shows it; closing without "Use" would not take it
  // back. Wearing it is the separate step below.
  EXPECT_TRUE(Owned(4002));
  EXPECT_EQ(Record().BGId, 4001);
  // One way to a free item: "Use" (no advert that would do the same).
  EXPECT_TRUE(popup->NoADUseBtn->active_in_hierarchy());
  EXPECT_FALSE(popup->ADUseBtn->active_in_hierarchy());
  EXPECT_FALSE(popup->CoinUseBtn->active_in_hierarchy());
  EXPECT_EQ(popup->ItemText->text(), "New background!");
  EXPECT_EQ(popup->CollectionIcon->sprite()->name, "GameBG_2");
  EXPECT_EQ(popup->CollectionIcon->size, (eng::Vec2{180, 320}));
  app_->Advance(0.5f);
  EXPECT_LT(popup->StarBg->scale.x, 1.f);  // the glow breathes

  Tap("CollectionGetPanel/Content/Buttons/NoADUseBtn");
  EXPECT_EQ(Record().BGId, 4002);
  // "Use" wears the item but must not add it a second time.
  EXPECT_EQ(Count(4002), 1);
  // Using the item from the popup is reported, unlike wearing an owned item by a tap on the page.
  ASSERT_NE(CollectionUse(), nullptr);
  EXPECT_EQ(CollectionUse()->params, std::vector<std::string>{"4002"});
  EXPECT_FALSE(Panels().IsOpen(CollectionGetPanel::kType));
  EXPECT_TRUE(win->active_self());  // back, with its buttons
  EXPECT_TRUE(win->Bottom->active_in_hierarchy());
  EXPECT_EQ(win->layer(), eng::PanelLayer::Popup);
}

TEST_F(CollectionPopupTest, AdvertItemIsGotOnlyByACompletedAdvert) {
  SimulatedNativeLayer::Config cfg;
  cfg.advertSeconds = 0.5f;
  cfg.rewarded = SimulatedNativeLayer::AdOutcome::Fail;
  auto& sim = Simulated(cfg);
  WinPanel* win = WinReaching(4);  // 2002: advert, level 4
  CollectionGetPanel* popup = Popup();
  ASSERT_NE(popup, nullptr);
  // "Use" would hand the item over without the advert, so it must be hidden as long as the item is
  // not owned.
  EXPECT_FALSE(popup->NoADUseBtn->active_self());
  EXPECT_FALSE(Owned(2002));

  Tap("CollectionGetPanel/Content/Buttons/ADUseBtn");
  app_->Advance(1.f);
  EXPECT_FALSE(Owned(2002));
  EXPECT_EQ(Record().TubeId, 2001);
  // After a failed advert the popup stays, so the player can try again or close it; the second tap
  // below relies on that.
  EXPECT_TRUE(Panels().IsOpen(CollectionGetPanel::kType));

  sim.config().rewarded = SimulatedNativeLayer::AdOutcome::Complete;
  Tap("CollectionGetPanel/Content/Buttons/ADUseBtn");
  app_->Advance(1.f);
  EXPECT_TRUE(Owned(2002));
  EXPECT_EQ(Record().TubeId, 2002);
  EXPECT_FALSE(Panels().IsOpen(CollectionGetPanel::kType));
  EXPECT_TRUE(win->active_self());
}

TEST_F(CollectionPopupTest, ClosingGivesNothingAndBringsTheWinPanelBack) {
  WinPanel* win = WinReaching(4);
  ASSERT_NE(Popup(), nullptr);
  Tap("CollectionGetPanel/Content/CloseBtn");
  EXPECT_FALSE(Owned(2002));
  // Closing is not a use, so there is no report.
  EXPECT_EQ(CollectionUse(), nullptr);
  EXPECT_TRUE(win->active_self());
  // Without a win panel behind it the popup opens none.
  Panels().Close(WinPanel::kType);
  Panels().Open(CollectionGetPanel::kType, std::make_shared<CollectionGetPanelData>(2002), eng::PanelLayer::Popup);
  Tap("CollectionGetPanel/Content/CloseBtn");
  EXPECT_FALSE(Panels().IsOpen(WinPanel::kType));
}

// A coin item offers its price and the advert, and says so; the price is spent in one commit
// with the item and wearing it, a short balance opens the shop; an owned item offers "Use".
TEST_F(CollectionPopupTest, CoinItemShowsItsPriceAndCanBeBoughtOrWatched) {
  Record().CurrentLevel = 9;
  // One coin below the price of 300, which sends the tap to the shop and leaves the popup open
  // underneath for the second attempt.
  Record().Coin = 299;
  Panels().Open(CollectionGetPanel::kType, std::make_shared<CollectionGetPanelData>(1002), eng::PanelLayer::Popup);
  app_->Frame(1.f / 60);  // the buttons' layout
  CollectionGetPanel* popup = Popup();
  ASSERT_NE(popup, nullptr);
  EXPECT_FALSE(Owned(1002));
  EXPECT_EQ(popup->ItemText->text(), "Unlock this theme for 300 coins or an advert");
  EXPECT_TRUE(popup->CoinUseBtn->active_in_hierarchy());
  EXPECT_EQ(popup->CoinUseBtn->FindAs<eng::Text>("CoinNeed")->text(), "300");
  EXPECT_TRUE(popup->ADUseBtn->active_in_hierarchy());
  EXPECT_FALSE(popup->NoADUseBtn->active_in_hierarchy());
  Tap("CollectionGetPanel/Content/Buttons/CoinUseBtn");
  EXPECT_TRUE(Panels().IsOpen("ShopPanel"));
  EXPECT_FALSE(Owned(1002));
  EXPECT_EQ(Record().Coin, 299);
  Panels().Close("ShopPanel");
  app_->Frame(1.f / 60);
  Record().Coin = 350;
  Tap("CollectionGetPanel/Content/Buttons/CoinUseBtn");
  // 350 - 300 = 50. The popup already names the price in its text, so this button buys at once,
  // without the confirmation panel that the page puts in between.
  EXPECT_EQ(Record().Coin, 50);
  EXPECT_TRUE(Owned(1002));
  EXPECT_EQ(Record().ThemeId, 1002);
  EXPECT_EQ(StoredRecord()["ThemeId"], 1002);
  EXPECT_FALSE(Panels().IsOpen(CollectionGetPanel::kType));
  // Shown again once owned: "Use" only.
  Panels().Open(CollectionGetPanel::kType, std::make_shared<CollectionGetPanelData>(1002), eng::PanelLayer::Popup);
  // Fetched anew through Popup(), as the earlier pointer belongs to the panel that closed with the
  // purchase.
  EXPECT_TRUE(Popup()->NoADUseBtn->active_in_hierarchy());
  EXPECT_FALSE(Popup()->CoinUseBtn->active_in_hierarchy());
  EXPECT_FALSE(Popup()->ADUseBtn->active_in_hierarchy());
  EXPECT_EQ(Popup()->ItemText->text(), "New theme!");
}

TEST_F(CollectionPopupTest, PageAndPopupCompleteOnlyTheirOwnAdverts) {
  CollectionPanelItem* page = OpenPage();
  ASSERT_NE(page, nullptr);
  // The popup's advert does not unlock anything on the page (nothing pending there)...
  Record().CurrentLevel = 9;
  Panels().Open(CollectionGetPanel::kType, std::make_shared<CollectionGetPanelData>(2002), eng::PanelLayer::Popup);
  Tap("CollectionGetPanel/Content/Buttons/ADUseBtn");
  EXPECT_TRUE(Owned(2002));
  // The page hears the popup's advert result too while its AdId is 0. Without a check for that it
  // would add an item with id 0.
  EXPECT_FALSE(Owned(0));
  // The four default items and 2002, so neither the page nor the popup added anything else.
  EXPECT_EQ(static_cast<int>(Record().CollectionDataIds.size()), 5);
  // ...and a page purchase hands out nothing from a popup that is open.
  Panels().Open(CollectionGetPanel::kType, std::make_shared<CollectionGetPanelData>(3002), eng::PanelLayer::Popup);
  Record().Coin = 500;
  // The level and the balance were changed behind the page's back, so the cells are redrawn before
  // one is used.
  page->ScrollView->Refresh();
  // The popup lies over the page, so the handlers are called directly instead of through taps.
  Cell(page, 1)->CoinButtonClick();  // 1002 for 300, confirmed
  ASSERT_NE(Panels().Get<CollectionBuyPanel>(), nullptr);
  Panels().Get<CollectionBuyPanel>()->BuyBtnClick();
  EXPECT_TRUE(Owned(1002));
  // 3002 belongs to the open popup. The page's purchase must neither give it away nor close the
  // popup.
  EXPECT_FALSE(Owned(3002));
  EXPECT_TRUE(Panels().IsOpen(CollectionGetPanel::kType));
}

// ---- the board ---------------------------------------------------------------------------------

class CollectionBoardTest : public CollectionTest {
 protected:
  // Opens the level screen with CurrentLevel set to 3, whatever the test had before. A test that
  // depends on a later level has to set it after this call.
  GamePanel* Board() {
    Record().CurrentLevel = 3;
    GameManager::Instance().StartLevel(true, 0, -1);
    app_->Frame(1.f / 60);
    return Panels().Get<GamePanel>();
  }
  // Sprite groups of every ball and every tube picture on the board.
  std::set<std::string> BallGroups(GamePanel* p) {
    std::set<std::string> g;
    // Goes only as far as ballsAmount in each tube, the balls it holds now. Because the result is
    // a set, comparing it with a single name proves that no ball kept its old picture.
    for (BottleController* t : p->bottleControllers)
      for (int i = 0; i < t->ballsAmount; ++i) g.insert(t->balls[i]->ballColor->sprite()->group);
    return g;
  }
  std::set<std::string> TubeGroups(GamePanel* p) {
    std::set<std::string> g;
    // Tube pictures may be missing or switched off; those are skipped, since they don't show on
    // the board and need not be re-skinned.
    for (BottleController* t : p->bottleControllers)
      for (eng::Image* img : t->mBottleBgs)
        if (img && img->active_self()) g.insert(img->sprite()->group);
    return g;
  }
};

TEST_F(CollectionBoardTest, WearingFromThePageReskinsTheOpenLevelScreen) {
  // Owned from the start, so one tap wears them. Their unlock levels, up to 9 for 4003, are above
  // the 3 that Board() sets and must not matter.
  Record().CollectionDataIds.insert(Record().CollectionDataIds.end(), {1003, 2002, 3002, 4003});
  GamePanel* board = Board();
  ASSERT_NE(board, nullptr);
  EXPECT_EQ(BallGroups(board), std::set<std::string>{"gameballs_1"});
  EXPECT_FALSE(board->ThemeBG->active_self());  // theme 1001: no overlay
  // Kept to show that a new tube set changes the pictures of the existing tubes and does not add
  // or drop any.
  const int tubes = static_cast<int>(board->bottleControllers.size());

  CollectionPanelItem* page = OpenPage();
  Tap("PageHost/3/BG/Tabs/Ball");
  Tap(CellPath(1));  // 3002
  EXPECT_EQ(BallGroups(board), std::set<std::string>{"gameballs_2"});
  Tap("PageHost/3/BG/Tabs/Tube");
  Tap(CellPath(1));  // 2002
  EXPECT_EQ(TubeGroups(board), std::set<std::string>{"GameTube_2"});
  EXPECT_EQ(static_cast<int>(board->bottleControllers.size()), tubes);
  for (BottleController* t : board->bottleControllers) EXPECT_EQ(t->TopPosIndex, 4);
  Tap("PageHost/3/BG/Tabs/BGBtn");
  Tap(CellPath(2));  // 4003
  EXPECT_EQ(board->BG->sprite()->name, "GameBG_3");
  Tap("PageHost/3/BG/Tabs/Theme");
  Tap(CellPath(2));  // 1003
  EXPECT_TRUE(board->ThemeBG->active_self());
  EXPECT_EQ(board->ThemeBG->sprite()->name, "GameTheme_3");
  EXPECT_EQ(board->ColorBg->color, GameManager::Instance().ThemeColorFor(1003));
  Tap(CellPath(0));  // back to 1001: the overlay goes
  EXPECT_FALSE(board->ThemeBG->active_self());
  (void)page;

  // The next level wears the same.
  GameManager::Instance().StartLevel(true, 0, 4);
  app_->Frame(1.f / 60);
  // Starting a level may put up another panel, so the board is fetched again instead of using the
  // old pointer.
  board = Panels().Get<GamePanel>();
  EXPECT_EQ(BallGroups(board), std::set<std::string>{"gameballs_2"});
  EXPECT_EQ(TubeGroups(board), std::set<std::string>{"GameTube_2"});
}

TEST_F(CollectionBoardTest, DamagedRecordIsNamedKeptAndDrawnWithDefaults) {
  PlayerData& pd = Record();
  pd.CollectionDataIds = {1001, 3001, 2001, 4001, 3001, 7007};
  // The thousands digit of an id gives its kind, and 2 means tubes. As a ball set it is refused
  // with a warning and the balls fall back to set 1.
  pd.BallId = 2003;  // a tube set worn as balls
  // Missing ownership does not stop it from being drawn: the board below shows GameTube_3, and the
  // fault is only named in the log.
  pd.TubeId = 2003;  // not owned
  // 4099 leads to GameBG_99. There is no such picture, so GameBG_1 is drawn in its place.
  pd.BGId = 4099;    // no such background anywhere
  const PlayerData before = pd;
  // Created before the board, so that it also catches the warnings written while the level screen
  // opens.
  eng::LogCapture log;
  GamePanel* board = Board();
  ASSERT_NE(board, nullptr);
  EXPECT_EQ(BallGroups(board), std::set<std::string>{"gameballs_1"});
  EXPECT_EQ(TubeGroups(board), std::set<std::string>{"GameTube_3"});
  EXPECT_EQ(board->BG->sprite()->name, "GameBG_1");
  EXPECT_TRUE(log.Contains(eng::LogLevel::Warning, "worn ball set 2003 is not a ball set"));
  EXPECT_TRUE(log.Contains(eng::LogLevel::Warning, "GameBG_99 is missing"));

  // The board warns about what it can't draw; opening the page goes through the record as a whole
  // and names what is wrong with it, such as 3001 listed twice and 7007, which no table row has.
  CollectionPanelItem* page = OpenPage();
  ASSERT_NE(page, nullptr);
  for (const char* fault : {"holds 3001 2 times", "7007 is not in the Collection table", "worn tube set 2003 is not owned",
                            "worn background 4099 is not in the Collection table"})
    EXPECT_TRUE(log.Contains(eng::LogLevel::Warning, fault)) << fault;
  EXPECT_EQ(page->totalNum, 10);
  // Drawing defaults must not write them back: the duplicate, the unknown id and the wrong worn
  // ids are all still in the record.
  EXPECT_EQ(pd.CollectionDataIds, before.CollectionDataIds);
  EXPECT_EQ(pd.BallId, 2003);
  EXPECT_EQ(pd.BGId, 4099);
}

TEST_F(CollectionTest, ItemOfUnknownKindOrWithoutPreviewKeepsThePageWorking) {
  // The table loader refuses such rows; a page must still cope with them.
  auto& themes = LoadTable::Instance().collectionDatas[CollectionButtonType::Theme];
  // The values are id, unlock level and unlock coin, so 7001 is free from the start. With 1099 put
  // in behind it, 1002 moves from cell 1 to cell 3, which the last check relies on.
  themes.insert(themes.begin() + 1, CollectionData{7001, 0, -1});
  themes.insert(themes.begin() + 2, CollectionData{1099, 0, 0});  // no preview picture
  // Items are also looked up by id in this second table. themes[1] is the 7001 row just inserted.
  LoadTable::Instance().collectionAllDatas[7001] = themes[1];
  eng::LogCapture log;
  CollectionPanelItem* page = OpenPage();
  ASSERT_NE(page, nullptr);
  EXPECT_TRUE(log.Contains(eng::LogLevel::Warning, "7001 is of no known kind"));
  EXPECT_FALSE(Cell(page, 1)->mIcon->active_self());
  EXPECT_FALSE(Cell(page, 2)->mIcon->active_self());
  // A missing preview hides the picture but not the way to unlock: 1099 has coin value 0 and is
  // still offered for an advert.
  EXPECT_TRUE(Cell(page, 2)->ADButton->active_self());
  EXPECT_TRUE(Owned(7001));  // free and reached: owned, though nothing can wear it
  // The item is owned, but its kind maps to none of the worn slots, so the tap must leave the
  // theme as it is.
  Tap(CellPath(1));
  EXPECT_EQ(Record().ThemeId, 1001);
  EXPECT_EQ(Cell(page, 3)->thisData.Id, 1002);
}

// ---- how it looks ------------------------------------------------------------------------------

// Every kind's page and the popup on a phone, a large phone and a landscape window: each shown
// cell keeps its parts inside its card, texts fit their boxes at a readable size, the grid lies
// below the tabs. Screenshots go to build/collection-shots/ for a look by eye.
class CollectionShotsTest : public CollectionPopupTest {
 protected:
  // The slack lets a rectangle stick out by a rounding error. With the default of 1, an inner edge
  // at 9.5 against an outer edge at 10 passes, and one at 8.5 does not.
  static bool Inside(const eng::Rect& inner, const eng::Rect& outer, float slack = 1.f) {
    return inner.x >= outer.x - slack && inner.y >= outer.y - slack && inner.x + inner.w <= outer.x + outer.w + slack &&
           inner.y + inner.h <= outer.y + outer.h + slack;
  }
  // Walks the tree below the node and stops at hidden ones, so texts in closed parts are not
  // measured. Empty texts are skipped, but their children are still visited.
  void CheckTexts(const eng::Node& n, const std::string& where) {
    if (!n.active_in_hierarchy()) return;
    if (auto* t = dynamic_cast<const eng::Text*>(&n); t && !t->text().empty()) {
      EXPECT_GE(t->EffectiveFontSize(), 24) << where << " " << n.Path();
      // Compares the width the text would like with the width of its box, give or take one unit.
      // The height is not checked.
      EXPECT_LE(t->PreferredSize().x, t->RectSize().x + 1) << where << " " << n.Path() << " \"" << t->text() << "\"";
    }
    for (auto& c : n.children()) CheckTexts(*c, where);
  }
  // Measures the shown descendants against the card itself and not against their parents, so a
  // part that overflows a small container still passes if it stays on the card.
  void CheckCell(const eng::Node& cell, const std::string& where) {
    const eng::Rect box = cell.WorldRect();
    // A std::function and not auto, because the lambda calls itself by name.
    std::function<void(const eng::Node&)> walk = [&](const eng::Node& n) {
      for (auto& c : n.children()) {
        if (!c->active_self()) continue;
        EXPECT_TRUE(Inside(c->WorldRect(), box)) << where << " " << c->Path();
        walk(*c);
      }
    };
    walk(cell);
  }
  // Overwrites the picture of an earlier run. A failed screenshot fails the test but does not stop
  // it, so the remaining pictures are still made.
  void Shoot(const std::string& file) {
    const fs::path dir = fs::path(PRISMORA_BINARY_DIR) / "collection-shots";
    fs::create_directories(dir);
    std::string err;
    EXPECT_TRUE(app_->Screenshot((dir / file).string(), &err)) << file << ": " << err;
  }
};

TEST_F(CollectionShotsTest, PagesAndPopupAreReadableOnEveryWindow) {
  Record().CurrentLevel = 9;  // a mix: owned, worn, coin, advert, "Lv." cells
  Record().Coin = 1234;
  Record().CollectionDataIds.insert(Record().CollectionDataIds.end(), {1002, 3002});
  Record().BallId = 3002;
  struct Window {
    int w, h;
    const char* name;
  };
  for (Window win : {Window{540, 960, "phone"}, Window{1080, 1920, "large"}, Window{1920, 1080, "landscape"}}) {
    SCOPED_TRACE(win.name);
    // Set before the page is opened, so the page is laid out for this window from the start.
    app_->SetWindowSize(win.w, win.h);
    CollectionPanelItem* page = OpenPage();
    ASSERT_NE(page, nullptr);
    const eng::Rect grid = page->ScrollView->WorldRect();
    const eng::Rect tabs = page->Find("BG/Tabs")->WorldRect();
    // y grows upwards here, so the grid's y + h is its top edge and the tabs' y their bottom edge.
    EXPECT_LE(grid.y + grid.h, tabs.y + 1) << "grid under the tabs";
    EXPECT_GT(grid.h, 500.f) << "at least one full row of cards";
    for (const char* tab : {"Theme", "Tube", "Ball", "BGBtn"}) {
      Tap(std::string("PageHost/3/BG/Tabs/") + tab);
      app_->Frame(1.f / 60);
      const std::string where = std::string(win.name) + " " + tab;
      CheckTexts(*page, where);
      // Cells that are scrolled out of view are not checked, so a smaller window checks fewer of
      // them.
      for (int i : page->ScrollView->ShownIndices()) CheckCell(*page->ScrollView->CellAt(i), where + " cell " + std::to_string(i));
      Shoot(std::string("page_") + tab + "_" + win.name + ".png");
    }
    Panels().Close(PageHost::kType);
    app_->Frame(1.f / 60);

    // 4002 is free and its level is won, so the BGBtn tab has just made it owned, and the popup
    // below does so too. Taking it out again gives each window the same starting point.
    Record().CollectionDataIds.erase(std::remove(Record().CollectionDataIds.begin(), Record().CollectionDataIds.end(), 4002),
                                     Record().CollectionDataIds.end());
    // One free item and one advert item, to cover both sets of buttons. The advert is not watched,
    // so 2002 is still unowned for the next window.
    for (int id : {4002, 2002}) {
      Panels().Open(CollectionGetPanel::kType, std::make_shared<CollectionGetPanelData>(id), eng::PanelLayer::Popup);
      app_->Advance(0.3f);
      const std::string where = std::string(win.name) + " popup " + std::to_string(id);
      CollectionGetPanel* popup = Popup();
      ASSERT_NE(popup, nullptr);
      CheckTexts(*popup, where);
      const eng::Rect frame = popup->Find("Content")->WorldRect();
      // Besides the frame, the ribbon, the close button and the advert button are checked below,
      // as parts may reach beyond the frame they belong to.
      EXPECT_TRUE(Inside(frame, app_->canvas().WorldRect())) << where;
      for (const char* part : {"Content/Buttons/ADUseBtn", "Content/Ribbon", "Content/CloseBtn"})
        EXPECT_TRUE(Inside(popup->Find(part)->WorldRect(), app_->canvas().WorldRect())) << where << " " << part;
      Shoot("popup_" + std::to_string(id) + "_" + win.name + ".png");
      Panels().Close(CollectionGetPanel::kType);
      app_->Frame(1.f / 60);
    }
  }
}

// The board in every theme (over the default background) and every background (under the
// default theme), with ball set 2 and tube set 3 worn: the pictures come from the worn items and
// the overlay is there exactly for the themes other than 1001.
class CollectionBoardShotsTest : public CollectionBoardTest {};

TEST_F(CollectionBoardShotsTest, EveryThemeAndBackgroundDressesTheBoard) {
  app_->SetWindowSize(540, 960);
  // Written straight into the record without owning them: the board draws what is worn and leaves
  // ownership aside, so no purchase or tap is needed.
  Record().BallId = 3002;
  Record().TubeId = 2003;
  GamePanel* board = Board();
  ASSERT_NE(board, nullptr);
  const fs::path dir = fs::path(PRISMORA_BINARY_DIR) / "collection-shots";
  fs::create_directories(dir);
  // Changes the record and sends the event that wearing an item sends, so the open board re-skins
  // in place; the one board pointer serves for all the pictures.
  auto wear = [&](int theme, int bg, const std::string& shot) {
    Record().ThemeId = theme;
    Record().BGId = bg;
    eng::EventBus::Instance().Send(EventId::RefreshCollection);
    app_->Frame(1.f / 60);
    SCOPED_TRACE(shot);
    // The same modulo rule as for the previews: 4003 gives GameBG_3, and theme 1100 gives
    // GameTheme_100.
    EXPECT_EQ(board->BG->sprite()->name, "GameBG_" + std::to_string(bg % 1000));
    EXPECT_EQ(board->ThemeBG->active_self(), theme != 1001);
    if (theme != 1001) {
      EXPECT_EQ(board->ThemeBG->sprite()->name, "GameTheme_" + std::to_string(theme % 1000));
    }
    // Balls and tubes are checked at each change, to show that a new theme or background leaves
    // them alone.
    EXPECT_EQ(BallGroups(board), std::set<std::string>{"gameballs_2"});
    EXPECT_EQ(TubeGroups(board), std::set<std::string>{"GameTube_3"});
    std::string err;
    EXPECT_TRUE(app_->Screenshot((dir / shot).string(), &err)) << err;
  };
  for (int theme : {1001, 1002, 1003, 1004, 1005, 1100, 1101, 1102, 1103, 1104})
    wear(theme, 4001, "board_theme_" + std::to_string(theme) + ".png");
  // The test table ends at 4003, yet 4004 to 4008 must be drawn as well: the picture is found from
  // the id, not from the table row.
  for (int bg = 4002; bg <= 4008; ++bg) wear(1001, bg, "board_bg_" + std::to_string(bg) + ".png");
}

}  // namespace
}  // namespace prismora::testing

// The home screen: opening page, banner room, tab jumps, drag settling, drag hand-over from an
// inner list, the level grid, the home page's buttons, Escape, and the ways in from the level
// screen.
//
// Pages 1 and 3 are small test pages (a page type of this file with a vertical inner list), page 4
// has no layout at all, so these tests do not depend on the pages other features build.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>

#include "board_fixture.h"
#include "common/game_const.h"
#include "common/home_page.h"
#include "engine/audio.h"
#include "engine/template.h"
#include "engine/widgets_extra.h"
#include "meta/drag_conflict.h"
#include "meta/home_panel_item.h"
#include "meta/home_panel_new.h"
#include "meta/levels_panel_item.h"
#include "platform/android_units.h"
#include "platform/native_layer.h"

namespace prismora::testing {
namespace {

// A page that records its hooks.
class TestPage : public HomePageItem {
 public:
  using HomePageItem::HomePageItem;
  // Static, so the log outlives the pages, which die with their hub. An entry is the node name and
  // the hook, as in "1 created", where the name is the page's index. SetUp empties it, and tests
  // that open several hubs empty it again between steps.
  static inline std::vector<std::string> events;
  // Stays -1 until a test page is created, which tells "no page asked" from a hub that answered 0.
  static inline int32_t seenDailyCollect = -1;
  void OnPageCreated(HomeHub& hub) override {
    events.push_back(name() + " created");
    // Read before the clear below: the daily test expects 77 here and 0 on the hub afterwards. The
    // other way round, 0 would be recorded.
    seenDailyCollect = hub.dailyCollect();
    hub.ClearDailyCollect();
  }
  void OnPageShown() override { events.push_back(name() + " shown"); }
  void OnPageHidden() override { events.push_back(name() + " hidden"); }
  eng::ScrollView* InnerList() override { return FindAs<eng::ScrollView>("List"); }
};

// The type must match the name SetUp registers, or the page would not come out as a TestPage. The
// list fills the page, and its content of 5000 is far taller than that, so vertical drags and the
// wheel have somewhere to go.
const char* kTestPage = R"({"name": "P", "type": "TestPageItem", "children": [
  {"name": "List", "type": "scroll", "vertical": true, "anchorMin": [0, 0], "anchorMax": [1, 1], "size": [0, 0],
   "children": [{"name": "Content", "anchorMin": [0, 1], "anchorMax": [1, 1], "pivot": [0.5, 1], "size": [0, 5000]}]}
]})";

// Fixture for the hub on top of the board fixture. Tests set the player data first and then call
// OpenHome. Those that loop over cases close the hub and advance a little before the next case, so
// no page or tab state carries over.
class HomeTest : public BoardTest {
 protected:
  void SetUp() override {
    BoardTest::SetUp();
    // Own layouts: the real ones, test pages 1 and 3, no page 4.
    fs::path layouts = root_ / "assets" / "layouts";
    // std::filesystem's remove takes away a symbolic link itself and leaves its target alone, and
    // it fails on a directory that still has files. The real layouts are therefore never deleted
    // from here.
    fs::remove(layouts);
    fs::create_directory(layouts);
    for (auto& f : fs::directory_iterator(fs::path(PRISMORA_SOURCE_DIR) / "assets" / "layouts")) {
      std::string n = f.path().filename().string();
      // The first two are written from kTestPage below. RankPanel is not put back, which is what
      // makes page 4 the page without a layout.
      if (n == "ChallengesPanel.json" || n == "CollectionPanel.json" || n == "RankPanel.json") continue;
      fs::create_symlink(f.path(), layouts / n);
    }
    WriteFile(layouts / "ChallengesPanel.json", kTestPage);
    WriteFile(layouts / "CollectionPanel.json", kTestPage);
    eng::SetAssetsDir("");  // templates are cached per assets dir: start from the files above
    eng::SetAssetsDir((root_ / "assets").string());
    // Has to be in place before a hub opens, since pages are built from their layout's type name
    // when they come into view.
    eng::RegisterNodeType("TestPageItem", [](const std::string& n) { return std::make_unique<TestPage>(n); });
    RegisterHomePanels(app_->panels());
    // Stubs stand in for the popups, so the home page's buttons can be tested without the real
    // shop, offer, settings or wheel.
    for (const char* t : {MetaPanels::ShopPanel, MetaPanels::NoADSPanel, MetaPanels::SettingDialog, MetaPanels::SpinPanel})
      app_->panels().Register(t, [] { return std::make_unique<StubPanel>(); });
    TestPage::events.clear();
    TestPage::seenDailyCollect = -1;
    pd().CurrentLevel = 12;
    pd().NoADS = true;  // no banner room unless a test asks for it
    // Today's spins are refilled, so the wheel does not pop up over the hub (tested elsewhere).
    std::time_t now = GameModel::Instance().now();
    std::tm tm{};
    localtime_r(&now, &tm);
    pd().SpinOpenDay = tm.tm_mday;
  }

  // Numbered levels 1..n in the table (one small board each).
  void Levels(int n = 12) {
    // Keyed by level id, so level 5 is levels[5]. The table is a singleton, and entries above n
    // are left as they were.
    for (int id = 1; id <= n; ++id) LoadTable::Instance().levels[id] = Level(id, {{0, 0, 1, 1}, {1, 1, 0, 0}, {}});
  }

  static void WriteFile(const fs::path& p, const std::string& text) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << text;
  }

  // The returned pointer is good until the hub closes. The half second lets the opening run before
  // a test looks at the hub, so a test that times the opening itself must not come through here.
  HomePanelNew* OpenHome(bool isDaily = false, int dailyCollect = 0) {
    auto data = std::make_shared<HomePanelNewData>();
    data->isDaily = isDaily;
    data->dailyCollect = dailyCollect;
    auto* home = app_->panels().Open<HomePanelNew>(data, eng::PanelLayer::Base);
    app_->Advance(0.5f);
    return home;
  }
  HomePanelNew* home() { return app_->panels().Get<HomePanelNew>(); }
  eng::ScrollView* pager() { return home()->Pager(); }
  // Scroll position in pages, one page being 1080 canvas units wide: an offset of 3240 gives 3.0,
  // and 3.2 means a fifth of the way from page 3 to page 4.
  float PageOffset() { return pager()->content_offset().x / 1080.f; }
  // A path that can't be tapped fails the test with the app's own message, but the test runs on.
  bool TapPath(const std::string& path) {
    std::string err;
    bool ok = app_->TapPath(path, &err);
    EXPECT_TRUE(ok) << err;
    return ok;
  }
  void TapTab(const char* tab) { TapPath("HomePanelNew/Tab_Bg1/BtnPanel/" + std::string(tab)); }
  // Gives the first tab that is on, or -1 for none. A second tab left on further right would not
  // show up here.
  int OnTab() {
    for (int i = 0; i < HomePanelNew::kPageCount; ++i)
      if (home()->tabs[i]->is_on()) return i;
    return -1;
  }
  // A pointer drag by (dx, dy) world units from a point over the pager, one move per frame for
  // `seconds`, held still for `hold` seconds before the release.
  void Drag(float dx, float dy, float seconds, float hold = 0, bool release = true) {
    eng::Vec2 from{540, 1100}, by{dx, dy};
    app_->PointerDown(from);
    // At least one frame, so the division below is never by zero and the full distance is always
    // covered. A drag of 0.1 s makes 6 moves.
    int frames = std::max(1, static_cast<int>(std::lround(seconds * 60)));
    for (int i = 1; i <= frames; ++i) {
      app_->Frame(1.f / 60);
      app_->PointerMove(from + by * (static_cast<float>(i) / frames));
    }
    // Holding still before the release is what separates a slow drag from a flick: with a hold of
    // 0 the pointer is let go at full speed.
    app_->Advance(hold);
    // With release false the pointer stays down and the caller must lift it at the drag's end
    // point. Otherwise the extra second lets the pager settle.
    if (release) {
      app_->PointerUp(from + by);
      app_->Advance(1.0f);
    }
  }
};

// ---------------------------------------------------------------------------------- opening

TEST_F(HomeTest, OpensOnTheHomePageOrForADailyOnTheChallengePageWithItsDay) {
  struct Case {
    bool isDaily;
    int page;
  } cases[] = {{false, HomePanelNew::kHome}, {true, HomePanelNew::kDaily}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.isDaily ? "daily" : "home");
    TestPage::events.clear();
    HomePanelNew* h = OpenHome(c.isDaily, c.isDaily ? 77 : 0);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->CurrentPage(), c.page);
    EXPECT_NEAR(PageOffset(), c.page, 1e-3);
    EXPECT_EQ(OnTab(), c.page);
    EXPECT_NE(pager()->ItemAt(c.page), nullptr);
    EXPECT_EQ(pager()->ItemAt(0), nullptr);  // pages are made when they come into view
    if (c.isDaily) {
      EXPECT_EQ(TestPage::events, (std::vector<std::string>{"1 created", "1 shown"}));
      EXPECT_EQ(TestPage::seenDailyCollect, 77);
      EXPECT_EQ(h->dailyCollect(), 0);  // the page took it
    } else {
      // Neither test page was built ahead of time, although both are direct neighbours of the home
      // page.
      EXPECT_TRUE(TestPage::events.empty());
      EXPECT_NE(dynamic_cast<HomePanelItem*>(pager()->ItemAt(2)), nullptr);
    }
    h->CloseHome();
    app_->Advance(0.1f);
  }
}

// Room for a banner only where one can come: a native layer that shows banners, no no-ads, past
// level 1. The desktop's fallback layer never shows a banner, so it never gets the room.
TEST_F(HomeTest, BannerRoomOnlyWhereABannerCanCome) {
  struct Case {
    bool native, noAds;
    int level;
    bool room;
  } cases[] = {{true, false, 1, false}, {true, false, 2, true}, {true, true, 2, false},
               {true, true, 1, false},  {false, false, 2, false}, {false, false, 30, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.native ? "simulated " : "fallback ") + std::to_string(c.noAds) + " " +
                 std::to_string(c.level));
    // The layer is global, so each case sets its own, and null brings back the fallback.
    if (c.native) AndroidUnits::SetNativeLayer(std::make_unique<SimulatedNativeLayer>());
    else AndroidUnits::SetNativeLayer(nullptr);
    pd().NoADS = c.noAds;
    // The player's level plays no part in this answer. In the first case it is true at level 1,
    // yet the hub still leaves no room.
    EXPECT_EQ(AndroidUnits::BannersPossible(), c.native && !c.noAds);
    pd().CurrentLevel = c.level;
    HomePanelNew* h = OpenHome();
    float canvas = app_->canvas_size().y;
    EXPECT_EQ(h->bannerRoom, c.room);
    // The room is 200 high at the bottom of the screen and lifts the tab bar by that much. The
    // pager starts on top of the 200 high bar, so it moves from 200 to 400 and loses the same
    // height at its lower end.
    EXPECT_NEAR(h->TabBg->WorldRect().y, c.room ? 200 : 0, 0.01);
    EXPECT_NEAR(pager()->WorldRect().y, c.room ? 400 : 200, 0.01);
    EXPECT_NEAR(pager()->WorldRect().h, canvas - (c.room ? 400 : 200), 0.01);
    if (c.room) {  // no-ads bought on the hub: the banner and its room go at once
      ShopData noAds;
      noAds.Id = 4;
      noAds.ProductId = "no_ads";
      LoadTable::Instance().shopDatas[4] = noAds;
      // Set before the event goes out, so the hub finds no-ads already on when it works out its
      // room again.
      pd().NoADS = true;
      eng::EventBus::Instance().Send(EventId::BuyProductSucceeded, {std::string("no_ads")});
      EXPECT_FALSE(h->bannerRoom);
      EXPECT_NEAR(h->TabBg->WorldRect().y, 0, 0.01);
      EXPECT_NEAR(pager()->WorldRect().y, 200, 0.01);
      EXPECT_NEAR(pager()->WorldRect().h, canvas - 200, 0.01);
    }
    h->CloseHome();
    app_->Advance(0.1f);
  }
  // Without this the last layer set would carry over into later tests.
  AndroidUnits::SetNativeLayer(nullptr);
}

TEST_F(HomeTest, PageCentresFitTheRoomOfTheirPageAtEveryWindowShape) {
  struct Case {
    int w, h;
    bool banner;
  } cases[] = {{540, 960, false}, {540, 960, true}, {1920, 1080, true}, {1080, 1080, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + (c.banner ? " banner" : ""));
    app_->SetWindowSize(c.w, c.h);
    pd().NoADS = !c.banner;
    OpenHome();
    // The hub opened on page 2, so after this trip both page 2 and page 0 have been built and can
    // be measured in one go.
    TapTab("Levels");
    app_->Advance(1.0f);
    for (int page : {0, 2}) {
      eng::Node* p = pager()->ItemAt(page);
      ASSERT_NE(p, nullptr);
      eng::Rect room = p->WorldRect(), centre = p->Find("Center")->WorldRect();
      // World y grows upwards and a rectangle's y is its lower edge, so taking from the height
      // cuts the room at the top.
      if (eng::Node* top = p->Find("Top")) room.h -= top->RectSize().y;  // the top row has its own room
      EXPECT_GE(centre.y, room.y - 0.5f) << "page " << page;
      EXPECT_LE(centre.y + centre.h, room.y + room.h + 0.5f) << "page " << page;
    }
    home()->CloseHome();
    app_->Advance(0.1f);
  }
}

TEST_F(HomeTest, PageWithoutALayoutIsAnEmptyPageAndTheHubWorksOn) {
  // Must exist before the page is made, because the message is logged while the hub builds page 4.
  eng::LogCapture log;
  OpenHome();
  TapTab("Rank");
  app_->Advance(1.0f);
  EXPECT_EQ(home()->CurrentPage(), 4);
  ASSERT_NE(pager()->ItemAt(4), nullptr);
  EXPECT_EQ(pager()->ItemAt(4)->child_count(), 0);
  EXPECT_TRUE(log.Contains("page 4 (RankPanel) has no layout yet; showing an empty page"));
  TapTab("Home");
  app_->Advance(1.0f);
  EXPECT_EQ(home()->CurrentPage(), 2);
}

// ---------------------------------------------------------------------------------- tabs

TEST_F(HomeTest, TabJumpsNextToTheTargetWhenThePreviousPageIsFurtherAway) {
  // target -> {lastClosed -> jump page}; missing: no jump.
  const std::map<int, std::map<int, int>> jumps = {
      {0, {{2, 1}, {3, 1}, {4, 1}}}, {1, {{3, 2}, {4, 2}}}, {2, {{0, 1}, {4, 3}}},
      {3, {{0, 2}, {1, 2}}},         {4, {{0, 3}, {1, 3}, {2, 3}}}};
  for (int target = 0; target < 5; ++target)
    for (int last = 0; last < 5; ++last) {
      auto& row = jumps.at(target);
      // -1 stands for no jump. From page 4 to page 0 the pager first goes to 1, while from 3 to 2
      // it simply scrolls. The loops cover all 25 pairs, so pairs missing from the table are
      // checked as well.
      int want = row.count(last) ? row.at(last) : -1;
      EXPECT_EQ(HomePanelNew::JumpPage(target, last), want) << "target " << target << " last " << last;
    }
}

TEST_F(HomeTest, RankingTabFromTheLevelsPageJumpsToPageThreeThenAnimatesToFour) {
  OpenHome();
  TapTab("Levels");
  app_->Advance(1.0f);
  ASSERT_EQ(home()->CurrentPage(), 0);
  // The way from Home to Levels jumps by page 1, which may have logged its creation. From here on
  // the log holds the trip to Rank alone.
  TestPage::events.clear();

  TapTab("Rank");
  // At once on page 3, then one page of animation.
  EXPECT_GT(PageOffset(), 2.95f);
  // Read with no time advanced after the tap. The lower bound shows that pages 1 and 2 were
  // skipped, the upper one that the last page is still to be scrolled and not jumped to.
  EXPECT_LT(PageOffset(), 3.2f);
  app_->Advance(1.0f);
  EXPECT_NEAR(PageOffset(), 4, 1e-3);
  EXPECT_EQ(home()->CurrentPage(), 4);
  EXPECT_EQ(OnTab(), 4);
  // The page the player left, not page 3, which was a mere stop on the way.
  EXPECT_EQ(home()->lastCloseIndex, 0);
  EXPECT_EQ(home()->selected, (std::array<bool, 5>{false, false, false, false, true}));
  EXPECT_FALSE(home()->isMove);
  // Page 3 was passed through: made, never shown.
  EXPECT_EQ(TestPage::events, (std::vector<std::string>{"3 created"}));
  EXPECT_EQ(home()->shownPage(), 4);

  // The marker sits under the tab, which is the wide one.
  EXPECT_NEAR(home()->Tab->position.x, home()->MarkerX(4), 0.01);
  // One tab of 280 and four of 200 add up to 1080, the width of a page.
  EXPECT_NEAR(home()->tabs[4]->size.x, 280, 0.01);
  EXPECT_NEAR(home()->tabs[0]->size.x, 200, 0.01);
}

TEST_F(HomeTest, TappingTheTabThatIsOnChangesNothing) {
  OpenHome();
  TapTab("Home");
  app_->Advance(0.5f);
  EXPECT_EQ(home()->CurrentPage(), 2);
  EXPECT_EQ(OnTab(), 2);
  // Still the value of a freshly opened hub. A tap that counted as a page change could spoil the
  // next jump, which depends on the page last closed.
  EXPECT_EQ(home()->lastCloseIndex, 2);
}

// ---------------------------------------------------------------------------------- drags

TEST_F(HomeTest, SlowDragSettlesOnTheNearestPageAndAFlickMovesOnePageAtMost) {
  // A negative dx pulls the next page in. From page 2, -300 ends at 2.28 and falls back to 2,
  // while -700 ends at 2.65 and goes on to 3. The flick of -200 reaches just 2.19, so it is speed
  // that takes it to 3. The one of -900 ends at 2.83 and must still not pass 3.
  struct Case {
    const char* what;
    float dx, seconds, hold;
    int page;
  } cases[] = {
      {"slow, short: back", -300, 1.0f, 0.2f, 2},
      {"slow, past half a page: next", -700, 1.5f, 0.2f, 3},
      {"flick left", -200, 0.1f, 0, 3},
      {"flick right", 200, 0.1f, 0, 1},
      {"long flick: one page past the nearest", -900, 0.15f, 0, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    OpenHome();
    Drag(c.dx, 0, c.seconds, c.hold);
    EXPECT_EQ(home()->CurrentPage(), c.page);
    EXPECT_NEAR(PageOffset(), c.page, 1e-3);
    EXPECT_EQ(OnTab(), c.page);
    home()->CloseHome();
    app_->Advance(0.1f);
  }
}

TEST_F(HomeTest, InnerListGivesSidewaysDragsToThePagerAndKeepsVerticalOnes) {
  EXPECT_TRUE(DragConflict::IsHorizontal(10, 10));  // a diagonal counts as sideways
  EXPECT_TRUE(DragConflict::IsHorizontal(-10, 10.5f));
  // The limit is a little steeper than the diagonal: 10.5 up for 10 across is still sideways, 11.5
  // is not. The signs don't matter.
  EXPECT_FALSE(DragConflict::IsHorizontal(10, 11.5f));
  EXPECT_FALSE(DragConflict::IsHorizontal(0, -30));

  struct Case {
    const char* what;
    float dx, dy;
    bool pager;
  } cases[] = {{"sideways", -200, 0, true}, {"diagonal", -150, 150, true}, {"vertical", 0, 300, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    OpenHome();
    TapTab("Collect");
    app_->Advance(1.0f);
    ASSERT_EQ(home()->CurrentPage(), 3);
    auto* list = home()->PageAt(3)->InnerList();
    ASSERT_NE(list, nullptr);
    // The node that decides who gets the drag sits inside the list, and has to be there before the
    // first touch.
    ASSERT_NE(list->Find(DragConflict::kName), nullptr);
    float listBefore = list->content_offset().y;
    // The finger stays down so that the offsets are read in mid-drag. After the release the pager
    // would have settled, and the two outcomes would be harder to tell apart.
    Drag(c.dx, c.dy, 0.5f, 0, /*release=*/false);
    if (c.pager) {
      // A drag of -200 would bring the pager to about 3.19 and one of -150 to 3.14. The bound is
      // lower, as the start of a drag may be used up in recognising it.
      EXPECT_GT(PageOffset(), 3.05f);  // the pages follow the finger
      EXPECT_NEAR(list->content_offset().y, listBefore, 0.01);
    } else {
      EXPECT_NEAR(PageOffset(), 3, 1e-3);
      EXPECT_GT(list->content_offset().y, listBefore + 100);  // the list scrolled
    }
    // The same end point as in Drag, so lifting the finger adds no movement of its own.
    app_->PointerUp({540 + c.dx, 1100 + c.dy});
    app_->Advance(1.0f);
    // Whatever the drag was, the pager rests on a whole page afterwards.
    EXPECT_NEAR(PageOffset(), std::round(PageOffset()), 1e-3);
    // The diagonal drag has gone only 0.14 of a page, but it is let go while moving, at about 300
    // units a second, and that carries it on to page 4.
    EXPECT_EQ(home()->CurrentPage(), c.pager ? 4 : 3);
    // A list left switched off after handing its drag over would ignore the player's next vertical
    // drag.
    EXPECT_TRUE(list->scroll_enabled);
    home()->CloseHome();
    app_->Advance(0.1f);
  }
}

TEST_F(HomeTest, MouseWheelScrollsTheListUnderThePointer) {
  OpenHome();
  TapTab("Collect");
  app_->Advance(1.0f);
  auto* list = home()->PageAt(3)->InnerList();
  ASSERT_NE(list, nullptr);
  EXPECT_TRUE(app_->MouseWheel({540, 1100}, -2));  // towards the user: further down the list
  EXPECT_NEAR(list->content_offset().y, 2 * list->wheel_step, 0.01);
  EXPECT_TRUE(app_->MouseWheel({540, 1100}, 1));
  EXPECT_NEAR(list->content_offset().y, list->wheel_step, 0.01);
  EXPECT_NEAR(PageOffset(), 3, 1e-3);  // the horizontal pager ignores the wheel
  TapTab("Home");
  app_->Advance(1.0f);
  // False means that nothing under the pointer took the wheel, the horizontal pager included.
  EXPECT_FALSE(app_->MouseWheel({540, 1100}, 1));  // nothing on the home page scrolls
}

// ---------------------------------------------------------------------------------- level grid

class LevelGridTest : public HomeTest {
 protected:
  LevelsPanelItem* OpenGrid() {
    OpenHome();
    TapTab("Levels");
    app_->Advance(1.0f);
    auto* grid = dynamic_cast<LevelsPanelItem*>(home()->PageAt(0));
    // An ASSERT can't be used in a function that returns a value, so this one carries on and
    // callers check for null themselves.
    EXPECT_NE(grid, nullptr);
    return grid;
  }
  // Cells count from 0 within the grid's page: on the first page level 3 is cell 2, on the second
  // level 26 is cell 0.
  std::string CellPath(int i) { return "HomePanelNew/ScrollView/Content/0/Center/LevelList/" + std::to_string(i); }
  bool Shown(LevelsPanelItem* g, int cell, const char* child) {
    eng::Node* n = g->Cell(cell)->Find(child);
    // A missing child also counts as not shown, so a misspelt name would let an EXPECT_FALSE pass.
    return n && n->active_self();
  }
};

TEST_F(LevelGridTest, OpensOnThePageOfTheCurrentLevelWithArrowsWithinReach) {
  // Pages hold 25 levels: 25 is the last on the first page, 26 the first on the second, and 60
  // falls in 51-75. The grid opens on the furthest page the player may see, hence no right arrow
  // in any case.
  struct Case {
    int level;
    const char* page;
    bool left, right;
  } cases[] = {{1, "1-25", false, false}, {25, "1-25", false, false}, {26, "26-50", true, false},
               {60, "51-75", true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level);
    pd().CurrentLevel = c.level;
    LevelsPanelItem* g = OpenGrid();
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->PageText->text(), c.page);
    EXPECT_EQ(g->LeftBtn->active_self(), c.left);
    EXPECT_EQ(g->RightBtn->active_self(), c.right);
    EXPECT_EQ(g->LevelText->text(), "LEVEL " + std::to_string(c.level));
    home()->CloseHome();
    app_->Advance(0.1f);
  }
  // Back a page and forward again, never past the current level's page.
  pd().CurrentLevel = 26;
  LevelsPanelItem* g = OpenGrid();
  TapPath("HomePanelNew/ScrollView/Content/0/Center/Pager/LeftBtn");
  EXPECT_EQ(g->PageText->text(), "1-25");
  EXPECT_FALSE(g->LeftBtn->active_self());
  EXPECT_TRUE(g->RightBtn->active_self());
  EXPECT_FALSE(Shown(g, 0, "Lock"));
  // Level 26 is still the one picked, but it lies on the other page, so no cell here may take over
  // its mark.
  EXPECT_FALSE(Shown(g, 24, "Select"));
  TapPath("HomePanelNew/ScrollView/Content/0/Center/Pager/RightBtn");
  EXPECT_EQ(g->PageText->text(), "26-50");
  EXPECT_FALSE(g->RightBtn->active_self());
  EXPECT_TRUE(Shown(g, 0, "Select"));  // level 26, the current one
  EXPECT_TRUE(Shown(g, 1, "Lock"));
}

TEST_F(LevelGridTest, LockedCellsIgnoreTapsAndWonCellsShowTheirSteps) {
  pd().CurrentLevel = 12;
  // Keyed by level number, so the 14 steps belong to cell 2. Level 4 has no record and its cell
  // shows no steps, even though it is below the current level.
  pd().Steps.set(3, 14);
  LevelsPanelItem* g = OpenGrid();
  ASSERT_NE(g, nullptr);
  EXPECT_TRUE(Shown(g, 2, "Step"));
  EXPECT_EQ(g->Cell(2)->FindAs<eng::Text>("Step/StepNum")->text(), "14");
  EXPECT_FALSE(Shown(g, 3, "Step"));
  EXPECT_TRUE(Shown(g, 12, "Lock"));
  EXPECT_FALSE(Shown(g, 12, "LevelNum"));
  EXPECT_FALSE(Shown(g, 11, "Lock"));
  EXPECT_TRUE(Shown(g, 11, "Select"));

  TapPath(CellPath(12));  // level 13: locked
  // A level number and not a cell index: the tap on cell 12 leaves it at 12, where level 13 would
  // have made it 13.
  EXPECT_EQ(g->SelectLevel, 12);
  EXPECT_TRUE(Shown(g, 11, "Select"));

  TapPath(CellPath(2));  // level 3
  EXPECT_EQ(g->SelectLevel, 3);
  EXPECT_EQ(g->LevelText->text(), "LEVEL 3");
  EXPECT_TRUE(Shown(g, 2, "Select"));
  EXPECT_FALSE(Shown(g, 11, "Select"));
}

TEST_F(LevelGridTest, PlayStartsThePickedLevelClosesTheHubAndAReplayEarnsNoReward) {
  struct Case {
    int cell;
    bool replay;
  } cases[] = {{1, true}, {11, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cell);
    Levels(12);
    pd().CurrentLevel = 12;
    OpenGrid();
    TapPath(CellPath(c.cell));
    TapPath("HomePanelNew/ScrollView/Content/0/Center/LevelBtn");
    app_->Advance(0.1f);
    EXPECT_FALSE(Open(HomePanelNew::kType));
    ASSERT_TRUE(Open(GamePanel::kType));
    ASSERT_NE(gm().mCurrentLevelData, nullptr);
    EXPECT_EQ(gm().mCurrentLevelData->Id, c.cell + 1);
    // Cell 1 is level 2, already behind the current level 12, so it is a replay. Cell 11 is level
    // 12 itself and earns its reward.
    EXPECT_EQ(gm().IsNoRewardLevel, c.replay);
    // The level screen is open now, and the next case needs to start from a bare hub.
    app_->panels().CloseAll();
    app_->Advance(0.1f);
  }
}

TEST_F(LevelGridTest, AReplayContinuedFromTheHomePageStaysAReplay) {
  Levels(12);
  pd().CurrentLevel = 12;
  OpenGrid();
  TapPath(CellPath(2));
  TapPath("HomePanelNew/ScrollView/Content/0/Center/LevelBtn");
  app_->Advance(0.1f);
  ASSERT_TRUE(gm().IsNoRewardLevel);
  panel()->BackBtnClick();
  app_->Advance(0.5f);
  auto* page = dynamic_cast<HomePanelItem*>(home()->PageAt(2));
  ASSERT_NE(page, nullptr);
  // The home page names the level in progress, not the current level 12, so its button leads back
  // into the replay.
  EXPECT_EQ(page->LevelText->text(), "LEVEL 3");
  TapPath(page->LevelBtn->Path());
  app_->Advance(0.1f);
  EXPECT_EQ(gm().mCurrentLevelData->Id, 3);
  EXPECT_TRUE(gm().IsNoRewardLevel);  // winning it must not move the player on to level 13
}

// ---------------------------------------------------------------------------------- home page

TEST_F(HomeTest, HomePageShowsAndContinuesTheLevelInProgress) {
  Levels();
  Play(Level(5, {{0, 0, 1, 1}, {1, 1, 0, 0}, {}}), 12);  // level 5 in progress, current level 12
  // A mark on the running game: a restart would set the steps back to 0, so finding 2 later shows
  // that the same game went on.
  gm().game.set_steps(2);
  HomePanelNew* h = OpenHome();
  auto* page = dynamic_cast<HomePanelItem*>(h->PageAt(2));
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->LevelText->text(), "LEVEL 5");
  TapPath(page->LevelBtn->Path());
  app_->Advance(0.1f);
  EXPECT_FALSE(Open(HomePanelNew::kType));
  EXPECT_EQ(gm().mCurrentLevelData->Id, 5);
  EXPECT_EQ(gm().game.steps(), 2);  // continued, not restarted

  // Without a level in progress: the current level.
  GameManager::Dispose();
  app_->panels().CloseAll();
  app_->Advance(0.1f);
  h = OpenHome();
  page = dynamic_cast<HomePanelItem*>(h->PageAt(2));
  EXPECT_EQ(page->LevelText->text(), "LEVEL 12");
}

TEST_F(HomeTest, HomePageButtonsOpenTheirPopupsAndTheNoAdsPurchaseHidesItsButton) {
  // The fixture turns no-ads on, which would leave the page without its offer button.
  pd().NoADS = false;
  ShopData noAds;
  noAds.Id = 4;
  noAds.ProductId = "no_ads";
  LoadTable::Instance().shopDatas[4] = noAds;
  HomePanelNew* h = OpenHome();
  auto* page = dynamic_cast<HomePanelItem*>(h->PageAt(2));
  ASSERT_NE(page, nullptr);
  const std::pair<eng::Button*, const char*> buttons[] = {{page->ShopBtn, MetaPanels::ShopPanel},
                                                          {page->NoADSBtn, MetaPanels::NoADSPanel},
                                                          {page->SettingBtn, MetaPanels::SettingDialog},
                                                          {page->SpinBtn, MetaPanels::SpinPanel}};
  for (auto& [btn, type] : buttons) {
    SCOPED_TRACE(type);
    ASSERT_NE(btn, nullptr);
    TapPath(btn->Path());
    eng::Panel* p = app_->panels().Get(type);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->layer(), eng::PanelLayer::Popup);
    p->Close();
    app_->Advance(0.1f);
  }
  // Some other product must leave the offer and the spacing of the row untouched.
  eng::EventBus::Instance().Send(EventId::BuyProductSucceeded, {std::string("mega_pack")});
  EXPECT_TRUE(page->NoADSBtn->active_self());
  EXPECT_FLOAT_EQ(page->ShopBtn->position.x, -300);
  EXPECT_FLOAT_EQ(page->SpinBtn->position.x, 0);
  eng::EventBus::Instance().Send(EventId::BuyProductSucceeded, {std::string("no_ads")});
  // Set by the purchase event itself, as the test turned the flag off and never turns it on.
  EXPECT_TRUE(pd().NoADS);
  EXPECT_FALSE(page->NoADSBtn->active_self());
  // The row closes up: shop and spin share it evenly, no empty slot where the offer was.
  EXPECT_FLOAT_EQ(page->ShopBtn->position.x, -150);
  EXPECT_FLOAT_EQ(page->SpinBtn->position.x, 150);

  // Gone with the page: a later purchase reaches no dead page.
  h->CloseHome();
  app_->Advance(0.1f);
  // Nothing to compare here. The test passes by not crashing, since a listener left behind would
  // run on a destroyed page.
  eng::EventBus::Instance().Send(EventId::BuyProductSucceeded, {std::string("no_ads")});
}

TEST_F(HomeTest, HomePagePlaysTheLogoThenThreeBallDrops) {
  auto& audio = app_->audio();
  audio.ClearHistory();
  // Opened directly, because OpenHome would use up half a second of the timeline checked below.
  app_->panels().Open<HomePanelNew>(nullptr, eng::PanelLayer::Base);
  auto count = [&](const char* cue) { return std::count(audio.played().begin(), audio.played().end(), cue); };
  EXPECT_EQ(count(AudioConst::Logo), 1);
  // Seconds since the opening, with the drops heard by then. Each drop falls between two
  // neighbouring times, the first between 1.45 and 1.6, and the last entry makes sure that no
  // fourth one follows.
  const std::pair<float, int> at[] = {{1.45f, 0}, {1.6f, 1}, {1.75f, 2}, {1.9f, 3}, {3.0f, 3}};
  float t = 0;
  for (auto [time, drops] : at) {
    // Advance takes a step and not a point in time, so from 1.45 to 1.6 it gets 0.15.
    app_->Advance(time - t);
    t = time;
    EXPECT_EQ(count(AudioConst::BallDown), drops) << "at " << time;
  }
}

// ---------------------------------------------------------------------------------- keys, ways in

TEST_F(HomeTest, EscapeOnTheHubDoesNothingUnlessAPopupIsOpen) {
  int reachedBeneath = 0;
  // Added before the hub opens, this listener plays the part of the screen beneath. Its count must
  // stay 0, which shows that the hub keeps Escape to itself even when it does nothing with it.
  app_->AddKeyListener([&](eng::Key k) {
    reachedBeneath += k == eng::Key::Escape;
    return k == eng::Key::Escape;
  });
  OpenHome();
  app_->KeyPressed(eng::Key::Escape);
  app_->Advance(0.1f);
  EXPECT_TRUE(Open(HomePanelNew::kType));
  EXPECT_EQ(home()->CurrentPage(), 2);
  EXPECT_EQ(reachedBeneath, 0);
  // With a popup open, Escape closes it (as its close button would) and leaves the hub be.
  eng::Panel* popup = app_->panels().Open(MetaPanels::ShopPanel, nullptr, eng::PanelLayer::Popup);
  ASSERT_NE(popup, nullptr);
  // The stub has no button of its own, and Escape closes a popup by way of its close button, so
  // the test supplies one.
  popup->Add<eng::Button>("CloseButton")->AddListener([popup] { popup->Close(); });
  app_->KeyPressed(eng::Key::Escape);
  app_->Advance(0.5f);
  EXPECT_FALSE(Open(MetaPanels::ShopPanel));
  EXPECT_TRUE(Open(HomePanelNew::kType));
  EXPECT_EQ(home()->CurrentPage(), 2);
  EXPECT_EQ(reachedBeneath, 0);
}

TEST_F(HomeTest, LevelScreenBackOpensTheHubOnTheHomePageOrAfterADailyOnTheChallengePage) {
  Levels();
  Play(Level(4, {{0, 0, 1, 1}, {1, 1, 0, 0}, {}}), 12);
  panel()->BackBtnClick();
  app_->Advance(0.5f);
  ASSERT_TRUE(Open(HomePanelNew::kType));
  EXPECT_EQ(home()->CurrentPage(), 2);
  // Escape goes to the hub now, not to the level screen beneath.
  app_->KeyPressed(eng::Key::Escape);
  EXPECT_EQ(home()->CurrentPage(), 2);
  home()->CloseHome();
  app_->Advance(0.1f);

  // A daily level opened from the same screen: the way back now depends on the kind of level being
  // played, and leads to page 1 where a numbered level leads to page 2.
  gm().StartDailyLevel(true, 124);
  app_->Advance(0.1f);
  panel()->BackBtnClick();
  app_->Advance(0.5f);
  ASSERT_TRUE(Open(HomePanelNew::kType));
  EXPECT_EQ(home()->CurrentPage(), 1);
  EXPECT_EQ(OnTab(), 1);
}

}  // namespace
}  // namespace prismora::testing

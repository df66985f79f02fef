// The board as built: tubes filled from the layers, ball kinds, capacities, the start banner and
// plates, skins, and the layout: every board of 4 to 16 tubes of heights 4 to 8 fits the screen
// without tubes overlapping each other or the HUD.
#include <fstream>
#include <functional>

#include "board_fixture.h"

namespace prismora::testing {
namespace {

class BoardLayoutTest : public BoardTest {
 protected:
  // World rect of a tube as the player sees it: its image plus the lifted ball above it.
  eng::Rect TubeRect(BottleController* t) {
    eng::Image* img = t->mBottleBgs[t->TopPosIndex - 1];
    eng::Rect r = img->WorldRect();
    r.h += BoardLayout::kHeadRoom * t->scale.y;
    return r;
  }
  static bool Overlap(const eng::Rect& a, const eng::Rect& b) {
    return a.x < b.x + b.w - 0.5f && b.x < a.x + a.w - 0.5f && a.y < b.y + b.h - 0.5f && b.y < a.y + a.h - 0.5f;
  }
  static bool Inside(const eng::Rect& a, const eng::Rect& outer) {
    return a.x >= outer.x - 0.5f && a.y >= outer.y - 0.5f && a.x + a.w <= outer.x + outer.w + 0.5f &&
           a.y + a.h <= outer.y + outer.h + 0.5f;
  }
};

TEST_F(BoardLayoutTest, TubesFilledFromTheLayersBottomFirst) {
  auto rec = std::make_shared<LevelData>();
  rec->Id = 40;
  rec->BottleCount = 4;
  rec->Rows = {{1, 2}, {3, 4, 5}, {6, 7, 8}};
  Play(rec);
  EXPECT_EQ(Contents(0), "631");
  EXPECT_EQ(Contents(1), "742");
  EXPECT_EQ(Contents(2), "85");
  EXPECT_EQ(Contents(3), "");
  EXPECT_EQ(tube(0)->balls[0]->name(), "0_0");
  EXPECT_EQ(tube(1)->name(), "1");
  EXPECT_EQ(tube(0)->TopPosIndex, 4);
  EXPECT_EQ(tube(0)->bottleBtn->size.y, 530);
}

TEST_F(BoardLayoutTest, BadLayersAreLoggedAndSkipped) {
  eng::LogCapture log;
  auto rec = std::make_shared<LevelData>();
  rec->Id = 41;
  rec->BottleCount = 2;
  rec->Rows = {{1}, {1}, {1}, {13, 0}, {1, 0}, {1, 0}};  // colour 13, and five good balls in tube 0
  Play(rec);
  EXPECT_EQ(Contents(0), "1111");
  EXPECT_EQ(Contents(1), "000");
  EXPECT_TRUE(log.Contains(eng::LogLevel::Error, "colour 13 is not 0..11"));
  EXPECT_TRUE(log.Contains(eng::LogLevel::Error, "more balls than its capacity"));
}

// A level-screen layout that lacks a row for the tubes: no tube is made (one made without its
// row would belong to nothing and never be freed), a line says why, and play does not crash.
TEST_F(BoardLayoutTest, ALayoutWithoutItsTubeRowBuildsNoBoard) {
  const fs::path assets = root_ / "assets-norow";
  fs::create_directories(assets / "layouts");
  for (const char* sub : {"tables", "sprites", "sounds", "fonts"})
    fs::create_directory_symlink(fs::absolute(root_ / "assets" / sub), assets / sub);
  const fs::path layouts = fs::path(PRISMORA_SOURCE_DIR) / "assets" / "layouts";
  for (const auto& entry : fs::directory_iterator(layouts))
    if (entry.path().filename() != "GamePanel.json")
      fs::create_symlink(entry.path(), assets / "layouts" / entry.path().filename());
  nlohmann::json layout = nlohmann::json::parse(std::ifstream(layouts / "GamePanel.json"));
  std::function<bool(nlohmann::json&)> drop = [&](nlohmann::json& node) {
    auto it = node.find("children");
    if (it == node.end()) return false;
    for (auto c = it->begin(); c != it->end(); ++c) {
      if ((*c)["name"] == "AreaCenter") {
        it->erase(c);
        return true;
      }
      if (drop(*c)) return true;
    }
    return false;
  };
  ASSERT_TRUE(drop(layout));
  std::ofstream(assets / "layouts" / "GamePanel.json") << layout.dump();
  eng::SetAssetsDir(assets.string());

  for (int tubes : {3, 5}) {
    SCOPED_TRACE(tubes);
    eng::LogCapture log;
    std::vector<std::vector<int>> full(static_cast<size_t>(tubes - 2), std::vector<int>{1, 1, 1, 1});
    full[0] = {0, 0, 0, 0};
    Play(Level(60 + tubes, full, 4, 0, -1, 2));
    ASSERT_NE(panel(), nullptr);
    EXPECT_TRUE(panel()->bottleControllers.empty());
    EXPECT_TRUE(log.Contains(eng::LogLevel::Error, "GamePanel layout: the row for tube 0 is missing; no board built"));
    // The extra-tube prop has no row to put its tube in either.
    pd().BottleAddLeft = 1;
    pd().CurrentLevel = 20;
    panel()->AddBtnClick();
    EXPECT_TRUE(panel()->bottleControllers.empty());
  }
}

TEST_F(BoardLayoutTest, OneRowBelowEightTubesTwoRowsFromEight) {
  GameStart::screenScale = 0.9f;
  struct Case {
    int n, top;
    float scale;
  };
  // One row is unscaled while it fits between the side margins; seven tubes need a little less.
  const float seven = (1080 - 2 * GamePanel::kSideMargin) / (7 * BoardLayout::kSlotWidth);
  for (const Case& c : {Case{6, 6, 1.f}, Case{7, 7, seven}, Case{8, 4, 0.9f}, Case{9, 5, 0.9f}}) {
    SCOPED_TRACE(c.n);
    std::vector<std::vector<int>> tubes(c.n, std::vector<int>{0});
    Play(Level(42 + c.n, tubes));
    EXPECT_EQ(panel()->layout.twoRows, c.n >= 8);
    EXPECT_EQ(panel()->layout.topCount, c.top);
    EXPECT_FLOAT_EQ(tube(0)->scale.x, c.scale);
    if (c.n >= 8) {
      EXPECT_EQ(tube(c.top - 1)->parent(), panel()->AreaTop);
      EXPECT_EQ(tube(c.top)->parent(), panel()->AreaBottom);
      EXPECT_FLOAT_EQ(tube(0)->size.x, BoardLayout::kSlotWidth * 0.9f);
    }
  }
}

TEST_F(BoardLayoutTest, SpecialLevelBannerAndScale) {
  std::vector<std::vector<int>> tubes(8, std::vector<int>{1});
  Play(Level(50, tubes, 8));
  EXPECT_FLOAT_EQ(panel()->tubeScale, 0.6f);
  EXPECT_EQ(panel()->LevelStarText->text(), "Special Level");
  EXPECT_EQ(panel()->GameStartBG->sprite()->name, "StartTipBg_3");
  EXPECT_TRUE(panel()->SPLevelBg->active_self());
  EXPECT_FALSE(panel()->StepBg->active_self());
  EXPECT_EQ(tube(0)->TopPosIndex, 8);
  EXPECT_LE(tube(0)->scale.x, 0.6f);
  // The banner shows 0.2 s after the build, for 1.5 s.
  app_->Advance(0.2f);
  EXPECT_TRUE(panel()->StartBg->active_self());
  app_->Advance(1.6f);
  EXPECT_FALSE(panel()->StartBg->active_self());
}

TEST_F(BoardLayoutTest, HardLevelBannerArtAndLevelPlate) {
  auto rec = Level(51, {{0, 1}, {1, 0}});
  rec->LevelDiff = 4;
  Play(rec);
  EXPECT_EQ(panel()->LevelStarText->text(), "LEVEL 51");
  EXPECT_EQ(panel()->LevelText->text(), "LEVEL 51");
  EXPECT_EQ(panel()->GameStartBG->sprite()->name, "StartTipBg_2");
  EXPECT_EQ(panel()->StartBg->sprite()->name, "StartBg_2");
  EXPECT_TRUE(panel()->StepBg->active_self());
}

TEST_F(BoardLayoutTest, BallKindsFollowTheLevel) {
  // Hidden level: all but each tube's top covered.
  Play(Level(52, {{0, 1, 2}, {2, 1}}, 4, 1));
  EXPECT_EQ(Contents(0), "??2");
  EXPECT_EQ(tube(0)->balls[0]->ballType, 1);
  EXPECT_EQ(tube(0)->balls[2]->ballType, 0);
  // Daily of height 5 (even day): plain balls, capacity 5, date line instead of the plates.
  pd().CurrentLevel = 60;
  gm().StartDailyLevel(true, 124);
  app_->Advance(0.05f);
  EXPECT_EQ(tube(0)->balls[0]->ballType, 0);
  EXPECT_EQ(panel()->bottleControllers.size(), 4u);
  EXPECT_EQ(tube(2)->TopPosIndex, 5);
  EXPECT_TRUE(panel()->DailyDate->active_self());
  EXPECT_FALSE(panel()->LevelBg->active_self());
  EXPECT_EQ(panel()->LevelStarText->text(), "DAILYCHALLENGE");
  EXPECT_FLOAT_EQ(panel()->tubeScale, 0.8f);
}

TEST_F(BoardLayoutTest, DailyDateLineShowsTheSelectedDay) {
  std::tm tm{};
  tm.tm_year = 126;
  tm.tm_mon = 4;
  tm.tm_mday = 10;  // 10 May 2026, day 130
  tm.tm_hour = 12;
  tm.tm_isdst = -1;
  GameStart::Instance().TimeNow = std::chrono::system_clock::from_time_t(std::mktime(&tm));
  LoadTable::Instance().dailyLevelDatas[127] = LoadTable::Instance().DailyLevel(123);
  pd().CurrentLevel = 60;
  gm().StartDailyLevel(true, 127);
  app_->Advance(0.05f);
  EXPECT_EQ(panel()->Year->text(), "2026");
  EXPECT_EQ(panel()->Month->text(), "May.");
  EXPECT_EQ(panel()->Day->text(), "7");
}

TEST_F(BoardLayoutTest, SkinsComeFromTheWornCollection) {
  pd().ThemeId = 1003;
  pd().BGId = 4002;
  pd().TubeId = 2004;
  Play(Level(53, {{0, 1}, {1, 0}}));
  EXPECT_TRUE(panel()->ThemeBG->active_self());
  EXPECT_EQ(panel()->ThemeBG->sprite()->name, "GameTheme_3");
  EXPECT_EQ(panel()->BG->sprite()->name, "GameBG_2");
  EXPECT_EQ(panel()->ColorBg->color, gm().ThemeColor.at(3));
  EXPECT_EQ(tube(0)->mBottleBgs[3]->sprite()->group, "GameTube_4");
  // A tube set that does not exist falls back to the first one, with a log line.
  pd().TubeId = 2099;
  eng::LogCapture log;
  eng::EventBus::Instance().Send(EventId::RefreshCollection);
  EXPECT_EQ(tube(0)->mBottleBgs[3]->sprite()->group, "GameTube_1");
  EXPECT_EQ(tube(0)->TopPosIndex, 4);
  EXPECT_TRUE(log.Contains(eng::LogLevel::Error, "GameTube_99"));
}

// Every board size and height, on a phone screen, a 4:3 tablet and two landscape windows: tubes
// (with room for the lifted ball) stay in the window, clear of each other and of the HUD, before
// and after an extra tube.
TEST_F(BoardLayoutTest, EveryBoardFitsTheScreen) {
  struct Screen {
    int w, h;
  };
  for (Screen scr : {Screen{1080, 1920}, Screen{540, 960}, Screen{1536, 2048}, Screen{1920, 1080}, Screen{1024, 768}}) {
    app_->SetWindowSize(scr.w, scr.h);
    const eng::Vec2 canvas = app_->canvas_size();
    GameStart::screenScale = GameStart::ComputeScreenScale(canvas.x, canvas.y);
    const eng::Rect view = app_->view_rect();
    for (int height = 4; height <= 8; ++height) {
      for (int n = 4; n <= 15; ++n) {
        SCOPED_TRACE("screen " + std::to_string(scr.w) + "x" + std::to_string(scr.h) + " height " +
                     std::to_string(height) + " tubes " + std::to_string(n));
        std::vector<std::vector<int>> tubes(n, std::vector<int>(height, 0));
        Play(Level(60, tubes, height));
        pd().BottleAddLeft = 1;
        for (int pass = 0; pass < 2; ++pass) {
          if (pass == 1) panel()->AddBtn->Click();  // the extra tube (16 tubes at most)
          std::vector<eng::Rect> rects;
          for (BottleController* t : panel()->bottleControllers) rects.push_back(TubeRect(t));
          std::vector<eng::Rect> hud;
          for (eng::Node* w : std::initializer_list<eng::Node*>{panel()->BackBtn, panel()->ReplayBtn, panel()->LevelBg,
                                                              panel()->SPLevelBg, panel()->StepBg, panel()->UndoBtn,
                                                              panel()->AddBtn, panel()->UndoCountBG, panel()->AddCountBG,
                                                              panel()->Find("Bottom/HintBtn")})
            if (w && w->active_in_hierarchy()) hud.push_back(w->WorldRect());
          for (size_t i = 0; i < rects.size(); ++i) {
            ASSERT_TRUE(Inside(rects[i], view)) << "tube " << i << " pass " << pass;
            // The style sheet's screen-edge margin on the left and right.
            ASSERT_GE(rects[i].x, view.x + 40 - 0.5f) << "tube " << i << " pass " << pass;
            ASSERT_LE(rects[i].x + rects[i].w, view.x + view.w - 40 + 0.5f) << "tube " << i << " pass " << pass;
            for (size_t j = i + 1; j < rects.size(); ++j)
              ASSERT_FALSE(Overlap(rects[i], rects[j])) << "tubes " << i << " and " << j << " pass " << pass;
            for (const eng::Rect& h : hud) ASSERT_FALSE(Overlap(rects[i], h)) << "tube " << i << " and the HUD";
          }
          // Lifted balls stay clear of the HUD too: the lift point is inside the tube's rect.
          eng::Vec2 lift = panel()->bottleControllers[0]->SelectWorld();
          ASSERT_TRUE(rects[0].Contains(lift));
        }
      }
    }
  }
}

TEST_F(BoardLayoutTest, ResizingTheWindowLaysTheBoardOutAgain) {
  // A board built in a portrait window, then the window turns landscape and back: the tubes
  // follow within a frame, stay on the canvas and clear of the HUD, and keep their balls.
  Play(Level(61, {{0, 1, 2, 3}, {3, 2, 1, 0}, {1, 0, 3, 2}, {2, 3, 0, 1}, {}, {}}));
  for (auto [w, h] : {std::pair{1024, 768}, std::pair{800, 600}, std::pair{540, 960}}) {
    SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
    app_->SetWindowSize(w, h);
    app_->Advance(1.f / 60.f);
    const eng::Rect view = app_->view_rect();
    EXPECT_EQ(panel()->wideLayout(), w > h);
    for (BottleController* t : panel()->bottleControllers) {
      eng::Rect r = TubeRect(t);
      EXPECT_TRUE(Inside(r, view));
      for (eng::Node* hud : std::initializer_list<eng::Node*>{panel()->BackBtn, panel()->ReplayBtn, panel()->LevelBg,
                                                              panel()->StepBg, panel()->UndoBtn, panel()->AddBtn})
        EXPECT_FALSE(Overlap(r, hud->WorldRect())) << hud->name();
    }
  }
  EXPECT_EQ(Contents(0), "0123");
  MoveAndSettle(0, 4);  // taps still land on the tubes where they are now drawn
  EXPECT_EQ(Contents(4), "3");
}

// A landscape window picks the rows by the room: the arrangement with the larger tubes.
TEST_F(BoardLayoutTest, WideRoomPicksTheRowsThatMakeTheTubesBiggest) {
  struct Case {
    int n, capacity;
    float w, h;
    bool two;
  } cases[] = {
      {11, 4, 2000, 1050, false},  // a wide, low room: all eleven in one row
      {16, 4, 2000, 1050, false},  // still one row: two rows would be limited by the height
      {16, 4, 1400, 1300, true},   // nearer square: two rows of eight are bigger
      {6, 5, 2000, 1050, false},
      {1, 4, 300, 2000, false},    // a single tube never splits
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.n) + " tubes in " + std::to_string(c.w) + "x" + std::to_string(c.h));
    EXPECT_EQ(BoardLayout::TwoRowsBigger(c.n, c.capacity, 1.5f, c.w, c.h), c.two);
    const float one = BoardLayout::Compute(c.n, c.capacity, false, 1.5f, c.w, c.h).scale;
    const float two = BoardLayout::Compute(c.n, c.capacity, true, 1.5f, c.w, c.h).scale;
    EXPECT_GE(c.two ? two : one, c.two ? one : two);
  }
}

// In a 1920 x 1080 window the level screen fills the window: the HUD spans it, the prop buttons
// stand at the right edge, and eleven tubes come out bigger than in the portrait layout.
TEST_F(BoardLayoutTest, LandscapeWindowUsesTheWidth) {
  std::vector<std::vector<int>> tubes(11, std::vector<int>{0});
  Play(Level(62, tubes));
  const float portrait = tube(0)->scale.x;
  app_->SetWindowSize(1920, 1080);
  app_->Advance(1.f / 60.f);
  const eng::Rect view = app_->view_rect();
  ASSERT_TRUE(panel()->wideLayout());
  EXPECT_NEAR(panel()->WorldRect().w, view.w, 0.5f);
  EXPECT_FALSE(panel()->layout.twoRows);
  EXPECT_GT(tube(0)->scale.x, 1.2f * portrait);
  EXPECT_LT(panel()->BackBtn->WorldRect().x, 0);  // out in the room beside the canvas
  for (eng::Node* b : {static_cast<eng::Node*>(panel()->UndoBtn), static_cast<eng::Node*>(panel()->AddBtn)}) {
    EXPECT_GT(b->WorldRect().x, tube(10)->WorldRect().x + tube(10)->WorldRect().w) << b->name();
    EXPECT_LE(b->WorldRect().x + b->WorldRect().w, view.x + view.w);
  }
  // Back to portrait: the template's places again.
  app_->SetWindowSize(540, 960);
  app_->Advance(1.f / 60.f);
  EXPECT_FALSE(panel()->wideLayout());
  EXPECT_TRUE(panel()->layout.twoRows);
  EXPECT_FLOAT_EQ(panel()->UndoBtn->position.x, -300);
  EXPECT_FLOAT_EQ(panel()->UndoBtn->position.y, 135);
}

TEST_F(BoardLayoutTest, ComputeKeepsTheRuleScaleWhenItFits) {
  BoardLayout one = BoardLayout::Compute(7, 4, false, 1.f, 1050, 1310);
  EXPECT_FLOAT_EQ(one.scale, 1.f);
  BoardLayout two = BoardLayout::Compute(8, 4, true, 0.9f, 1050, 1310);
  EXPECT_FLOAT_EQ(two.scale, 0.9f);
  EXPECT_EQ(two.rowBottom.size(), 2u);
  EXPECT_GT(two.rowBottom[0], two.rowBottom[1] + two.rowHeight - 0.01f);
  BoardLayout wide = BoardLayout::Compute(16, 4, true, 1.f, 1050, 1310);  // 8 per row
  EXPECT_LE(8 * BoardLayout::kSlotWidth * wide.scale, 1050.01f);
}

}  // namespace
}  // namespace prismora::testing

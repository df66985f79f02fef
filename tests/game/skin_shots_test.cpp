// The level screen in every ball set and tube set of the collection table, on a 540 x 960 phone:
// hidden-ball levels, special levels with step badges (heights 5 to 8), daily levels with mystery
// balls, an extra tube of capacity 1, the smallest and the largest boards. Each board is checked for geometry (balls inside
// their tube's picture and the screen, tubes clear of each other and of the top and bottom bars)
// and for the overlays (question mark exactly on the balls whose colour is covered, step badge
// exactly on the step-counter balls, both drawn over the colour). Screenshots go to
// build/skin-shots/ for a look by eye; one pair of sets per scene is shot for every set, the
// rest of the combinations are only checked.
#include <fstream>
#include <set>

#include <nlohmann/json.hpp>

#include "board_fixture.h"

namespace prismora::testing {
namespace {

constexpr int kShotWidth = 540, kShotHeight = 960;

// Ball-set and tube-set serials (1..N) listed in the shipped collection table.
struct SkinSets {
  std::vector<int> balls, tubes;
};

SkinSets ReadSkinSets() {
  SkinSets s;
  std::ifstream in(std::string(PRISMORA_SOURCE_DIR) + "/assets/tables/Collection.json");
  nlohmann::json rows = nlohmann::json::parse(in, nullptr, false);
  if (!rows.is_array()) return s;
  for (const auto& r : rows) {
    if (!r.is_object() || !r.contains("Id") || !r["Id"].is_number_integer()) continue;
    int id = r["Id"].get<int>();
    if (id / 1000 == 2) s.tubes.push_back(id % 1000);
    if (id / 1000 == 3) s.balls.push_back(id % 1000);
  }
  std::sort(s.balls.begin(), s.balls.end());
  std::sort(s.tubes.begin(), s.tubes.end());
  return s;
}

// A daily record of the shipped daily table (the board tests' fixture table has only two).
std::shared_ptr<DailyLevelData> ShippedDaily(int day) {
  std::ifstream in(std::string(PRISMORA_SOURCE_DIR) + "/assets/tables/Daily.json");
  nlohmann::json rows = nlohmann::json::parse(in, nullptr, false);
  if (!rows.is_array()) return nullptr;
  for (const auto& r : rows) {
    if (!r.is_object() || r.value("Id", -1) != day) continue;
    auto d = std::make_shared<DailyLevelData>();
    d->Id = day;
    d->LevelType = r.value("LevelType", 0);
    d->Rows = r.at("Rows").get<std::vector<std::vector<int>>>();
    return d;
  }
  return nullptr;
}

// What a scene shows and what its balls must show.
enum class Kind { Plain, PlainAdded, Hidden, Special, Mystery, DailyPlain, MysteryLifted };

struct Scene {
  std::string name;
  Kind kind;
  int tubes = 0;    // numbered and special levels: tubes on the board (up to 12 full, the rest empty)
  int height = 4;   // capacity of a numbered or special level
  int day = 0;      // daily levels: day of the year in the shipped table
};

class SkinShotsTest : public BoardTest {
 protected:
  // The board fixture's app is headless with the default options, a 540 x 960 window; the size is
  // set again here so the shots stay at that size whatever the default becomes.
  void SetUp() override {
    BoardTest::SetUp();
    if (HasFatalFailure()) return;
    app_->SetWindowSize(kShotWidth, kShotHeight);
    GameStart::screenScale = GameStart::ComputeScreenScale(kShotWidth, kShotHeight);
    pd().OpenSpTip = true;  // the special-level tip would cover the board
    pd().CurrentLevel = 20;
    shotDir_ = fs::path(PRISMORA_BINARY_DIR) / "skin-shots";
    fs::create_directories(shotDir_);
  }

  // k tubes of `height` balls, colours 0..k-1 each `height` times, mixed across the tubes. With
  // k = 12 every colour of the set is on the board.
  static std::vector<std::vector<int>> Mixed(int k, int height) {
    std::vector<std::vector<int>> tubes(k);
    for (int t = 0; t < k; ++t)
      for (int layer = 0; layer < height; ++layer) tubes[t].push_back((t + layer * 5 + layer * layer) % k);
    return tubes;
  }

  // Builds the scene's board through the play state as the game does; false when it could not.
  // With bannerShot, the start banner is checked and shot while it shows.
  bool Start(const Scene& s, const std::string& bannerShot = "") {
    if (s.kind == Kind::Plain || s.kind == Kind::PlainAdded || s.kind == Kind::Hidden || s.kind == Kind::Special) {
      const int full = std::min(12, s.tubes - std::max(1, std::min(3, s.tubes / 4)));
      const int levelType = s.kind == Kind::Hidden ? 1 : 0;
      // Step limits of the shipped special levels run from 20 to 87; the widest number is shown
      // on the largest board.
      const int stepLimit = s.kind != Kind::Special ? -1 : full >= 12 ? 88 : 20 + 5 * full;
      Play(Level(s.kind == Kind::Special ? 70 + s.height : 60, Mixed(full, s.height), s.height, levelType, stepLimit,
                 s.tubes - full));
    } else {
      auto d = ShippedDaily(s.day);
      if (!d) {
        ADD_FAILURE() << "day " << s.day << " is not in the shipped daily table";
        return false;
      }
      LoadTable::Instance().dailyLevelDatas[s.day] = d;
      // The calendar offers days of the current month: "today" is the day played, in 2026.
      std::tm tm{};
      tm.tm_year = 126;
      tm.tm_mday = s.day;  // day of January, normalised by mktime
      tm.tm_hour = 12;
      tm.tm_isdst = -1;
      GameStart::Instance().TimeNow = std::chrono::system_clock::from_time_t(std::mktime(&tm));
      gm().StartDailyLevel(true, s.day);
      app_->Advance(0.05f);
    }
    if (!panel()) {
      ADD_FAILURE() << "no level screen";
      return false;
    }
    pd().BottleAddLeft = 2;
    panel()->InitProp();
    // The start banner shows 0.2 s after the build, for 1.5 s, over the board.
    app_->Advance(0.5f, 0.1f);
    if (!bannerShot.empty()) {
      EXPECT_TRUE(panel()->StartBg->active_in_hierarchy());
      const eng::Rect plate = panel()->GameStartBG->WorldRect();
      EXPECT_TRUE(Inside(plate, {0, 0, app_->canvas_size().x, app_->canvas_size().y}));
      const eng::Vec2 text = panel()->LevelStarText->PreferredSize();
      EXPECT_LE(text.x * panel()->LevelStarText->WorldTransform().a, plate.w * 0.95f)
          << "banner text \"" << panel()->LevelStarText->text() << "\" is wider than its plate";
      Shoot(bannerShot);
    }
    // Past the banner, so the board is what is on screen.
    app_->Advance(1.4f, 0.1f);
    if (s.kind == Kind::MysteryLifted) {
      if (!Tap(0)) return false;
      app_->Advance(0.3f, 0.05f);
    }
    if (s.kind == Kind::PlainAdded) {
      // The extra tube starts with room for one ball: fill it from the first tube.
      pd().BottleAddLeft = 2;
      panel()->AddBtn->Click();
      app_->Advance(0.1f);
      const int added = static_cast<int>(panel()->bottleControllers.size()) - 1;
      if (!Tap(0)) return false;
      app_->Advance(0.2f);
      if (!Tap(added)) return false;
      app_->Advance(1.0f, 0.05f);
      EXPECT_EQ(tube(added)->TopPosIndex, 1);
      EXPECT_EQ(tube(added)->ballsAmount, 1);
    }
    return panel() && !panel()->bottleControllers.empty();
  }

  static bool Inside(const eng::Rect& a, const eng::Rect& outer) {
    return a.x >= outer.x - 0.5f && a.y >= outer.y - 0.5f && a.x + a.w <= outer.x + outer.w + 0.5f &&
           a.y + a.h <= outer.y + outer.h + 0.5f;
  }
  static bool Overlap(const eng::Rect& a, const eng::Rect& b) {
    return a.x < b.x + b.w - 0.5f && b.x < a.x + a.w - 0.5f && a.y < b.y + b.h - 0.5f && b.y < a.y + a.h - 0.5f;
  }
  static std::string RectText(const eng::Rect& r) {
    return "(" + std::to_string(static_cast<int>(r.x)) + "," + std::to_string(static_cast<int>(r.y)) + " " +
           std::to_string(static_cast<int>(r.w)) + "x" + std::to_string(static_cast<int>(r.h)) + ")";
  }

  // Geometry of the board on screen.
  void CheckGeometry(const Scene& s) {
    const eng::Vec2 c = app_->canvas_size();
    const eng::Rect canvas{0, 0, c.x, c.y};
    eng::Node* top = panel()->Find("Top");
    eng::Node* bottom = panel()->Find("Bottom");
    ASSERT_TRUE(top && bottom) << "GamePanel has no Top or Bottom bar";
    const eng::Rect topBar = top->WorldRect(), bottomBar = bottom->WorldRect();
    std::vector<eng::Rect> tubeRects;
    for (BottleController* t : panel()->bottleControllers) {
      eng::Image* img = t->mBottleBgs[t->TopPosIndex - 1];
      ASSERT_NE(img, nullptr) << "tube " << t->name() << " has no picture for capacity " << t->TopPosIndex;
      ASSERT_TRUE(img->active_in_hierarchy()) << "tube " << t->name();
      const eng::Rect r = img->WorldRect();
      EXPECT_TRUE(Inside(r, canvas)) << "tube " << t->name() << " " << RectText(r) << " leaves the screen";
      EXPECT_FALSE(Overlap(r, topBar)) << "tube " << t->name() << " " << RectText(r) << " under the top bar "
                                       << RectText(topBar);
      EXPECT_FALSE(Overlap(r, bottomBar)) << "tube " << t->name() << " " << RectText(r) << " under the bottom bar "
                                          << RectText(bottomBar);
      for (size_t j = 0; j < tubeRects.size(); ++j)
        EXPECT_FALSE(Overlap(r, tubeRects[j])) << "tubes " << j << " and " << t->name() << " overlap";
      tubeRects.push_back(r);
      // A ball lifted from this tube, drawn at the lift point, stays on screen and off the top bar.
      const eng::Vec2 lift = t->SelectWorld();
      const float half = 56 * t->scale.y;
      const eng::Rect lifted{lift.x - half, lift.y - half, 2 * half, 2 * half};
      EXPECT_TRUE(Inside(lifted, canvas)) << "tube " << t->name() << ": lifted ball leaves the screen";
      EXPECT_FALSE(Overlap(lifted, topBar)) << "tube " << t->name() << ": lifted ball " << RectText(lifted)
                                            << " under the top bar";
      for (int i = 0; i < t->ballsAmount; ++i) {
        BallController* b = t->balls[i];
        const eng::Rect br = b->WorldRect();
        EXPECT_TRUE(Inside(br, canvas)) << "ball " << b->name() << " " << RectText(br) << " leaves the screen";
        const bool liftedBall = s.kind == Kind::MysteryLifted && t->name() == "0" && i == t->ballsAmount - 1;
        if (liftedBall) {
          EXPECT_TRUE(Inside(br, lifted)) << "lifted ball " << b->name() << " " << RectText(br) << " is not at "
                                          << RectText(lifted);
        } else {
          EXPECT_TRUE(Inside(br, r)) << "ball " << b->name() << " " << RectText(br) << " outside its tube "
                                     << RectText(r);
        }
      }
    }
  }

  // Which balls show the question mark, the step badge and their colour.
  void CheckOverlays(const Scene& s) {
    GameManager& g = gm();
    for (BottleController* t : panel()->bottleControllers) {
      for (int i = 0; i < t->ballsAmount; ++i) {
        BallController* b = t->balls[i];
        SCOPED_TRACE("ball " + b->name() + " colour " + std::to_string(b->colorIndex));
        ASSERT_TRUE(b->ballColor && b->unKnown && b->stepLimit && b->stepCount);
        const bool top = i == t->ballsAmount - 1;
        bool question = false, badge = false;
        switch (s.kind) {
          case Kind::Hidden: question = !top; break;
          case Kind::Special: badge = b->colorIndex == 0; break;
          case Kind::Mystery: question = true; break;
          case Kind::MysteryLifted: question = !(t->name() == "0" && top); break;
          case Kind::Plain:
          case Kind::PlainAdded:
          case Kind::DailyPlain: break;
        }
        EXPECT_EQ(b->unKnown->active_in_hierarchy(), question);
        EXPECT_EQ(b->stepLimit->active_in_hierarchy(), badge);
        EXPECT_EQ(b->ballColor->active_in_hierarchy(), !question && !badge);
        // The colour sprite is the worn set's, whether shown now or later.
        ASSERT_TRUE(b->ballColor->sprite());
        EXPECT_EQ(b->ballColor->sprite()->group, "gameballs_" + std::to_string(pd().BallId % 1000));
        EXPECT_EQ(b->ballColor->sprite()->name, "ball" + std::to_string(b->colorIndex + 1));
        // Drawn in this order: colour, badge, question mark; the overlays cover the colour.
        EXPECT_LT(b->ballColor->sibling_index(), b->stepLimit->sibling_index());
        EXPECT_LT(b->stepLimit->sibling_index(), b->unKnown->sibling_index());
        const eng::Rect colour = b->ballColor->WorldRect();
        EXPECT_TRUE(Inside(colour, b->unKnown->WorldRect()));
        EXPECT_TRUE(Inside(colour, b->stepLimit->WorldRect()));
        if (badge) {
          EXPECT_EQ(b->stepCount->text(), std::to_string(g.game.moves_left()));
          // The number fits well inside the round badge.
          const eng::Vec2 text = b->stepCount->PreferredSize();
          const eng::Vec2 disc = b->stepLimit->RectSize();
          EXPECT_LE(text.x, disc.x * 0.8f) << "step number " << b->stepCount->text() << " is too wide";
          EXPECT_LE(text.y, disc.y * 0.8f);
        }
      }
    }
  }

  void CheckTubeArt(int tubeSet) {
    for (BottleController* t : panel()->bottleControllers) {
      eng::Image* img = t->mBottleBgs[t->TopPosIndex - 1];
      ASSERT_TRUE(img && img->sprite());
      EXPECT_EQ(img->sprite()->group, "GameTube_" + std::to_string(tubeSet));
      EXPECT_EQ(img->sprite()->name, "tube" + std::to_string(t->TopPosIndex));
    }
  }

  void Shoot(const std::string& file) {
    std::string err;
    EXPECT_TRUE(app_->Screenshot((shotDir_ / file).string(), &err)) << file << ": " << err;
  }

  fs::path shotDir_;
};

const std::vector<Scene>& Scenes() {
  static const std::vector<Scene> scenes = {
      {"plain_h4_t15", Kind::Plain, 15, 4},  // all twelve colours
      {"added_h4_t7", Kind::PlainAdded, 6, 4},  // an extra tube of capacity 1, holding a ball
      {"hidden_h4_t4", Kind::Hidden, 4, 4},
      {"hidden_h4_t15", Kind::Hidden, 15, 4},
      {"special_h5_t12", Kind::Special, 12, 5},
      {"special_h6_t8", Kind::Special, 8, 6},
      {"special_h7_t6", Kind::Special, 6, 7},
      {"special_h8_t4", Kind::Special, 4, 8},
      {"special_h8_t15", Kind::Special, 15, 8},
      {"daily_mystery_t7", Kind::Mystery, 0, 4, 1},       // 5 colours, one row
      {"daily_mystery_t10", Kind::Mystery, 0, 4, 7},      // 8 colours, two rows
      {"daily_lifted_t10", Kind::MysteryLifted, 0, 4, 7}, // the first tube's top ball lifted
      {"daily_plain_h5_t11", Kind::DailyPlain, 0, 5, 8},  // even day: capacity 5, no overlays
  };
  return scenes;
}

TEST_F(SkinShotsTest, EveryBallSetAndTubeSetOnEveryKindOfBoard) {
  const SkinSets sets = ReadSkinSets();
  ASSERT_GE(sets.balls.size(), 4u) << "ball sets in Collection.json";
  ASSERT_GE(sets.tubes.size(), 4u) << "tube sets in Collection.json";
  ASSERT_EQ(app_->window_size().x, kShotWidth);
  ASSERT_EQ(app_->window_size().y, kShotHeight);
  // Every pair of sets is checked; each scene is shot with ball set k on tube set k (and the
  // sets of the longer list beyond that with set 1 of the other), so every set is seen.
  const size_t pairs = std::max(sets.balls.size(), sets.tubes.size());
  std::set<std::pair<int, int>> shot;
  for (size_t k = 0; k < pairs; ++k)
    shot.insert({sets.balls[std::min(k, sets.balls.size() - 1)], sets.tubes[std::min(k, sets.tubes.size() - 1)]});

  eng::LogCapture log;
  for (int ballSet : sets.balls) {
    for (int tubeSet : sets.tubes) {
      pd().BallId = 3000 + ballSet;
      pd().TubeId = 2000 + tubeSet;
      eng::EventBus::Instance().Send(EventId::RefreshCollection);  // what wearing a set does
      const bool shoot = shot.count({ballSet, tubeSet}) > 0;
      for (const Scene& s : Scenes()) {
        SCOPED_TRACE(s.name + " balls " + std::to_string(ballSet) + " tubes " + std::to_string(tubeSet));
        ASSERT_TRUE(Start(s));
        CheckTubeArt(tubeSet);
        CheckGeometry(s);
        CheckOverlays(s);
        if (shoot)
          Shoot(s.name + "_balls" + std::to_string(ballSet) + "_tubes" + std::to_string(tubeSet) + ".png");
        if (HasFatalFailure()) return;
      }
    }
  }
  EXPECT_EQ(log.Count(eng::LogLevel::Error), 0) << (log.lines().empty() ? "" : log.lines().front());
}

// The start banner over each kind of board: its text fits its plate.
TEST_F(SkinShotsTest, StartBannersFitTheirPlates) {
  for (const Scene& s : Scenes()) {
    if (s.kind == Kind::MysteryLifted || s.kind == Kind::PlainAdded) continue;  // same banners as others
    SCOPED_TRACE(s.name);
    ASSERT_TRUE(Start(s, "banner_" + s.name + ".png"));
  }
}

}  // namespace
}  // namespace prismora::testing

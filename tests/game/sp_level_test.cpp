// Special levels: when the offer comes, play and skip, the one-time tip popup, and the special
// win popup's two claims.
#include "after_win_fixture.h"
#include "core/game_panel.h"
#include "online/level_rank_panel.h"
#include "platform/analytics.h"
#include "profile/move_panel.h"
#include "profile/sp_level_panels.h"

namespace prismora::testing {
namespace {

// Drives the special-level flow from the state left by a win: whether an offer is due, what play
// and skip start, how the tip closes, and how the win popup pays. The tests share the singletons
// behind Panels(), Record() and GameManager, so each one first sets the level, record or table
// state it needs, then taps a node by its path and reads the same objects back. Animations and
// simulated adverts progress through app_->Advance, while payments are checked right after the
// tap. Board height tells the two kinds of level apart: special level 10 has height 6, the
// numbered levels here 4.
class SPLevelTest : public AfterWinTest {};

TEST_F(SPLevelTest, OfferFollowsEveryFifthLevelFromTenWhileTheTableReachesIt) {
  struct Case {
    int won;
    bool replay;
    int height;
    int expected;  // 0: no offer
  };
  // The special table holds 10 and 15.
  for (Case c : {Case{10, false, 4, 10}, {15, false, 4, 15}, {12, false, 4, 0}, {5, false, 4, 0},
                 {20, false, 4, 0}, {10, true, 4, 0}, {10, false, 6, 0}}) {
    // Level 20 would be the next fifth level, but the table ends at 15, so no offer comes. A
    // replayed 10 gives none either, nor does a board of height 6, so a special level does not
    // lead to another offer.
    GameManager& gm = AfterWinOf(c.won, c.replay, c.replay ? 30 : -1);
    gm.game = GameOfHeight(c.height);
    int32_t id = 0;
    EXPECT_EQ(LevelRanklPanel::SpecialLevelDue(&id), c.expected != 0) << c.won;
    // The id is compared only when an offer is due; for the other cases the test says nothing
    // about the out parameter.
    if (c.expected) {
      EXPECT_EQ(id, c.expected);
    }
  }
}

TEST_F(SPLevelTest, RankingContinueAfterLevelTenOffersSpecialTenAndPlayStartsIt) {
  GameManager& gm = AfterWinOf(10);
  Panels().Open<LevelRanklPanel>(nullptr, eng::PanelLayer::Popup);
  Tap("LevelRanklPanel/Content/Bottom/Continue");
  EXPECT_FALSE(Panels().IsOpen(LevelRanklPanel::kType));
  auto* offer = Panels().Get<SPLevelStartPanel>();
  ASSERT_NE(offer, nullptr);
  EXPECT_EQ(offer->SPId, 10);
  Tap("SPLevelStartPanel/Content/Dialog/PlayBtn");
  EXPECT_FALSE(Panels().IsOpen(SPLevelStartPanel::kType));
  ASSERT_NE(gm.mCurrentLevelData, nullptr);
  // Id 10 alone would also fit the numbered level 10. The height of 6 shows that the special board
  // was loaded, and CurrentLevel staying at 11 shows that playing it leaves the numbered progress
  // alone.
  EXPECT_EQ(gm.mCurrentLevelData->Id, 10);
  EXPECT_EQ(gm.game.level_height(), 6);
  EXPECT_EQ(Record().CurrentLevel, 11);
}

TEST_F(SPLevelTest, RankingContinueAfterLevelTwelveStartsTheCurrentLevel) {
  GameManager& gm = AfterWinOf(12);
  Panels().Open<LevelRanklPanel>(nullptr, eng::PanelLayer::Popup);
  Tap("LevelRanklPanel/Content/Bottom/Continue");
  EXPECT_FALSE(Panels().IsOpen(SPLevelStartPanel::kType));
  ASSERT_NE(gm.mCurrentLevelData, nullptr);
  EXPECT_EQ(gm.mCurrentLevelData->Id, 13);
}

TEST_F(SPLevelTest, SkipReportsTheSkipShowsTheInterstitialAndStartsTheNextNumberedLevel) {
  GameManager& gm = AfterWinOf(15);
  // Watching begins before the tap so that the skip's request is recorded; the reference is read
  // again afterwards.
  auto& adverts = WatchAdverts();
  Panels().Open<SPLevelStartPanel>(std::make_shared<SPLevelStartPanelData>(15), eng::PanelLayer::Popup);
  Tap("SPLevelStartPanel/Content/Dialog/SkipBtn");
  const ReportedEvent* e = GameFireBaseReport::Last("splevel_skip");
  ASSERT_NE(e, nullptr);
  // The event holds three parallel lists, and the numeric level travels as text.
  EXPECT_EQ(e->paramNames, std::vector<std::string>{"level"});
  EXPECT_EQ(e->params, std::vector<std::string>{"15"});
  EXPECT_EQ(e->paramTypes, std::vector<std::string>{"1"});
  // This has to stop the test when the list is empty, because back() on an empty vector is
  // undefined.
  ASSERT_FALSE(adverts.empty());
  EXPECT_EQ(adverts.back().second, "skipsp");
  EXPECT_FALSE(Panels().IsOpen(SPLevelStartPanel::kType));
  ASSERT_NE(gm.mCurrentLevelData, nullptr);
  EXPECT_EQ(gm.mCurrentLevelData->Id, 16);
  EXPECT_EQ(gm.game.level_height(), 4);
}

// The offer's picture is a small board: a regular tube and a much taller one, each holding balls
// that sit inside it; picture, text, plate and buttons keep clear of each other inside the frame.
TEST_F(SPLevelTest, OfferPictureShowsATallTubeWithBallsBesideTheText) {
  Panels().Open<SPLevelStartPanel>(std::make_shared<SPLevelStartPanelData>(10), eng::PanelLayer::Popup);
  app_->Advance(0.5f);  // past the pop-in
  const std::string dlg = "SPLevelStartPanel/Content/Dialog/";
  auto rect = [&](const std::string& path) {
    // A missing node is reported with its path and yields an empty rectangle, so the remaining
    // checks still run instead of dereferencing null.
    eng::Node* n = Node(dlg + path);
    EXPECT_NE(n, nullptr) << path;
    return n ? n->WorldRect() : eng::Rect{};
  };
  // Half a unit of slack on each edge absorbs layout rounding.
  auto inside = [](const eng::Rect& a, const eng::Rect& b) {
    return a.x >= b.x - 0.5f && a.y >= b.y - 0.5f && a.x + a.w <= b.x + b.w + 0.5f && a.y + a.h <= b.y + b.h + 0.5f;
  };
  // Rectangles must intersect by more than half a unit on both axes. If a spans 0 to 10 and b
  // starts at 9.6, then 9.6 < 9.5 fails and they count as merely touching.
  auto overlap = [](const eng::Rect& a, const eng::Rect& b) {
    return a.x < b.x + b.w - 0.5f && b.x < a.x + a.w - 0.5f && a.y < b.y + b.h - 0.5f && b.y < a.y + a.h - 0.5f;
  };
  const eng::Rect tall = rect("Picture/TubeTall"), small = rect("Picture/TubeShort");
  EXPECT_GT(tall.h, 1.8f * small.h);
  EXPECT_GE(tall.w, 50.f);  // not a hairline
  EXPECT_TRUE(inside(tall, rect("Picture")));
  EXPECT_TRUE(inside(small, rect("Picture")));
  struct Balls {
    std::string prefix;
    eng::Rect tube;
    int count;
  };
  // Balls are looked up by numbered name, TallBall0 to TallBall6 and ShortBall0 to ShortBall3, and
  // each is compared with the one before it.
  for (const Balls& b : {Balls{"Picture/TallBall", tall, 7}, Balls{"Picture/ShortBall", small, 4}}) {
    for (int i = 0; i < b.count; ++i) {
      const eng::Rect r = rect(b.prefix + std::to_string(i));
      EXPECT_TRUE(inside(r, b.tube)) << b.prefix << i;
      if (i > 0) {
        EXPECT_FALSE(overlap(r, rect(b.prefix + std::to_string(i - 1)))) << b.prefix << i;
      }
    }
  }
  const std::vector<std::string> parts = {"Picture", "Body", "Plate", "PlayBtn", "SkipBtn"};
  const eng::Rect frame = Node("SPLevelStartPanel/Content/Dialog")->WorldRect();
  for (size_t i = 0; i < parts.size(); ++i) {
    EXPECT_TRUE(inside(rect(parts[i]), frame)) << parts[i];
    // Starting at i + 1 tests each pair once and never a part against itself: five parts give ten
    // pairs.
    for (size_t j = i + 1; j < parts.size(); ++j)
      EXPECT_FALSE(overlap(rect(parts[i]), rect(parts[j]))) << parts[i] << " and " << parts[j];
  }
}

TEST_F(SPLevelTest, TipClosesOnItsButton) {
  Panels().Open<SPTipPanel>(nullptr, eng::PanelLayer::Popup);
  Tap("SPTipPanel/Content/Dialog/PlayBtn");
  EXPECT_FALSE(Panels().IsOpen(SPTipPanel::kType));
}

TEST_F(SPLevelTest, PlainClaimPaysTenAndClosesStartingTheCurrentLevel) {
  GameManager& gm = GameManager::Instance();
  gm.StartLevel(true, 10, -1);  // the special level just won
  // StartLevel was called directly, so the progress is set by hand; the claim must end by starting
  // this level 11.
  Record().CurrentLevel = 11;
  auto* p = Panels().Open<SPWinPanel>(nullptr, eng::PanelLayer::Popup);
  ASSERT_NE(p, nullptr);
  app_->Advance(0.3f);
  EXPECT_EQ(Played("levelwin"), 1);
  Tap("SPWinPanel/Content/Bottom/Claim");
  // The ten coins are in the record at the tap, before the flight and the count-up that show them.
  EXPECT_EQ(Record().Coin, 110);
  EXPECT_FALSE(p->Bottom->active_self());
  EXPECT_EQ(p->CoinText->text(), "10");
  EXPECT_TRUE(Panels().IsOpen(MovePanel::kType));
  // These two steps bracket the closing: still open 2.7 s after the claim with the count finished,
  // gone by 2.9 s.
  app_->Advance(2.7f);
  EXPECT_TRUE(Panels().IsOpen(SPWinPanel::kType));
  EXPECT_EQ(p->CoinCount->text(), "110");
  app_->Advance(0.2f);
  EXPECT_FALSE(Panels().IsOpen(SPWinPanel::kType));
  ASSERT_NE(gm.mCurrentLevelData, nullptr);
  EXPECT_EQ(gm.mCurrentLevelData->Id, 11);
  EXPECT_EQ(gm.game.level_height(), 4);
}

// The win popup's coin balance sits below the level screen's HUD row: on a phone, a half-size
// window and a tablet it covers neither the "SPECIAL LEVEL" plate nor the replay button, and both
// texts fit their plates at a readable size.
TEST_F(SPLevelTest, WinPopupCoinBalanceClearsTheSpecialLevelPlate) {
  GameManager& gm = GameManager::Instance();
  gm.StartLevel(true, 10, -1);
  GamePanel* game = gm.Panel();
  ASSERT_NE(game, nullptr);
  Record().Coin = 99999;  // five wide digits
  auto* p = Panels().Open<SPWinPanel>(nullptr, eng::PanelLayer::Popup);
  ASSERT_NE(p, nullptr);
  auto* label = dynamic_cast<eng::Text*>(game->SPLevelBg->Find("Label"));
  ASSERT_NE(label, nullptr);
  for (auto [w, h] : {std::pair{1080, 1920}, std::pair{540, 960}, std::pair{1536, 2048}}) {
    SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
    app_->SetWindowSize(w, h);
    // One frame runs after each resize before any rectangle is read.
    app_->Advance(1.f / 60.f);
    ASSERT_TRUE(game->SPLevelBg->active_in_hierarchy());
    const eng::Rect plate = game->SPLevelBg->WorldRect();
    const eng::Rect coin = p->CoinBtn->WorldRect();
    const eng::Vec2 canvas = app_->canvas_size();
    const eng::Rect replay = game->ReplayBtn->WorldRect();
    // Y grows upwards, so the coin button's top edge must not exceed the lower of the two bottom
    // edges in the HUD row.
    EXPECT_LE(coin.y + coin.h, std::min(plate.y, replay.y)) << "coin button reaches into the HUD row";
    EXPECT_LE(coin.x + coin.w, canvas.x - 40 + 0.5f);
    EXPECT_GE(coin.x, 40 - 0.5f);
    for (const eng::Text* t : std::initializer_list<const eng::Text*>{label, p->CoinCount}) {
      SCOPED_TRACE(t->text());
      // The effective size is measured, so text that fits merely by shrinking below 36 fails; the
      // next check compares the width the text wants with the width it has.
      EXPECT_GE(t->EffectiveFontSize(), 36);
      EXPECT_LE(t->PreferredSize().x, t->RectSize().x + 0.5f);
    }
    EXPECT_LE(label->RectSize().x, plate.w);
    // The coin icon and the count stay on the button.
    for (const eng::Node* part : std::initializer_list<const eng::Node*>{p->CoinCount, p->CoinBtn->Find("CoinIcon")}) {
      ASSERT_NE(part, nullptr);
      const eng::Rect r = part->WorldRect();
      EXPECT_GE(r.x, coin.x - 0.5f) << part->name();
      EXPECT_LE(r.x + r.w, coin.x + coin.w + 0.5f) << part->name();
    }
  }
}

TEST_F(SPLevelTest, AdvertClaimPaysFiftyAndAFailedAdvertBringsTheButtonsBack) {
  SimulatedNativeLayer::Config cfg;
  cfg.advertSeconds = 1.f;
  cfg.rewarded = SimulatedNativeLayer::AdOutcome::Fail;
  auto& sim = Simulated(cfg);
  eng::LogCapture log;
  auto* p = Panels().Open<SPWinPanel>(nullptr, eng::PanelLayer::Popup);
  ASSERT_NE(p, nullptr);
  Tap("SPWinPanel/Content/Bottom/ADClaim");
  EXPECT_FALSE(p->Bottom->active_self());
  // The advert lasts 1 s, so 1.2 s is past its end. The failure restores the buttons and leaves
  // the balance at 100.
  app_->Advance(1.2f);
  EXPECT_TRUE(p->Bottom->active_self());
  EXPECT_EQ(Record().Coin, 100);
  EXPECT_TRUE(log.Contains(eng::LogLevel::Info, "SPWinPanel: advert outcome received"));

  // The configuration is changed on the running layer, so the same open popup can try again and
  // succeed.
  sim.config().rewarded = SimulatedNativeLayer::AdOutcome::Complete;
  Tap("SPWinPanel/Content/Bottom/ADClaim");
  app_->Advance(1.2f);
  EXPECT_EQ(Record().Coin, 150);
  // After a paid claim the buttons stay hidden, so the prize cannot be claimed a second time.
  EXPECT_FALSE(p->Bottom->active_self());
}

}  // namespace
}  // namespace prismora::testing

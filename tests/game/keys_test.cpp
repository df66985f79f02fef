// Playing the board with keys: number keys pick tubes (and are stopped by what covers the board),
// the plates under the tubes show while keys are used, arrows and Enter play a move, the pad's
// buttons do what their keys do.
#include "board_fixture.h"
#include "core/tube_add_panel.h"

namespace prismora::testing {
namespace {

class KeysTest : public BoardTest {
 protected:
  bool PlateShows(int i) {
    eng::Node* p = tube(i) ? tube(i)->Find(GamePanel::kKeyNumber) : nullptr;
    return p && p->active_in_hierarchy();
  }
  std::string PlateText(int i) {
    auto* t = tube(i) ? tube(i)->FindAs<eng::Text>(std::string(GamePanel::kKeyNumber) + "/Text") : nullptr;
    return t ? t->text() : "<none>";
  }
};

TEST_F(KeysTest, NumberKeysMoveBallsAndShowThePlatesUntilThePointerIsUsed) {
  Play(Level(40, {{0, 1}, {1}, {}}));
  EXPECT_FALSE(PlateShows(0));
  app_->KeyPressed(eng::DigitKey(1));
  app_->Advance(0.3f);
  EXPECT_EQ(panel()->Bottle(gm().game.selected()), tube(0));
  app_->KeyPressed(eng::DigitKey(2));
  app_->Advance(0.6f);
  EXPECT_EQ(Contents(0), "0");
  EXPECT_EQ(Contents(1), "11");
  EXPECT_EQ(gm().game.steps(), 1);
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(PlateShows(i)) << i;
    EXPECT_EQ(PlateText(i), std::to_string(i + 1));
  }
  EXPECT_EQ(app_->focus().focused(), tube(1)->bottleBtn) << "the ring follows the picked tube";
  app_->KeyPressed(eng::DigitKey(9));  // no ninth tube: nothing happens
  app_->Advance(0.1f);
  EXPECT_EQ(panel()->Bottle(gm().game.selected()), nullptr);
  Tap(2);  // the pointer: the plates go
  app_->Advance(0.1f);
  EXPECT_FALSE(PlateShows(0));
}

TEST_F(KeysTest, PlatesOfATwoRowBoardOverlapNoTubeNorButton) {
  // Fourteen tubes in two rows of seven, as tall as the board allows.
  std::vector<std::vector<int>> tubes;
  for (int i = 0; i < 12; ++i) tubes.push_back({i % 6, (i + 1) % 6, (i + 2) % 6, (i + 3) % 6});
  Play(Level(43, tubes, 4, 0, -1, 2));
  app_->Advance(2.f);
  app_->KeyPressed(eng::Key::Tab);
  app_->Advance(0.1f);
  ASSERT_EQ(panel()->bottleControllers.size(), 14u);
  auto overlap = [](const eng::Rect& a, const eng::Rect& b) {
    return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
  };
  std::vector<eng::Rect> solid;  // what a plate must not cover: every tube and the prop buttons
  for (BottleController* t : panel()->bottleControllers) solid.push_back(t->bottleBtn->WorldRect());
  for (eng::Button* b : {panel()->UndoBtn, panel()->AddBtn})
    if (b && b->active_in_hierarchy()) solid.push_back(b->WorldRect());
  for (int i = 0; i < 14; ++i) {
    ASSERT_TRUE(PlateShows(i)) << i;
    eng::Rect plate = tube(i)->Find(GamePanel::kKeyNumber)->WorldRect();
    for (const eng::Rect& r : solid) EXPECT_FALSE(overlap(plate, r)) << "plate " << i;
  }
  EXPECT_EQ(PlateText(10), "\u21e71");
}

TEST_F(KeysTest, PlatesNameTheKeysOfTheFirstTwentyTubes) {
  const std::pair<int, const char*> cases[] = {{0, "1"}, {8, "9"}, {9, "0"}, {10, "\u21e71"}, {19, "\u21e70"}, {20, ""}};
  for (auto [index, text] : cases) EXPECT_EQ(GamePanel::KeyNumberText(index), text) << index;
}

TEST_F(KeysTest, ArrowsAndEnterPlayAMoveAndThePadUndoesIt) {
  Play(Level(41, {{0, 1}, {1}, {}}));
  app_->Advance(2.f);  // the start banner is gone
  app_->KeyPressed(eng::Key::Left);  // shows the ring
  app_->focus().Focus(tube(0)->bottleBtn);
  app_->KeyPressed(eng::Key::Enter);
  app_->Advance(0.3f);
  EXPECT_EQ(panel()->Bottle(gm().game.selected()), tube(0));
  app_->KeyPressed(eng::Key::Right);
  EXPECT_EQ(app_->focus().focused(), tube(1)->bottleBtn);
  app_->PadPressed(eng::PadButton::A);
  app_->Advance(0.6f);
  EXPECT_EQ(Contents(1), "11");
  app_->PadPressed(eng::PadButton::LeftShoulder);
  app_->Advance(0.6f);
  EXPECT_EQ(Contents(0), "01");
  // Down from the tubes reaches the prop buttons under the board.
  app_->KeyPressed(eng::Key::Down);
  eng::Node* f = app_->focus().focused();
  ASSERT_NE(f, nullptr);
  EXPECT_NE(f->Path().find("GamePanel/Bottom/"), std::string::npos) << f->Path();
}

TEST_F(KeysTest, ADialogOverTheBoardStopsTheNumberKeys) {
  Play(Level(42, {{0, 1}, {1}, {}}));
  app_->panels().Open(TubeAddPanel::kType, nullptr, eng::PanelLayer::Popup);
  app_->Advance(0.5f);
  app_->KeyPressed(eng::DigitKey(1));
  app_->Advance(0.3f);
  EXPECT_EQ(panel()->Bottle(gm().game.selected()), nullptr);
  EXPECT_FALSE(PlateShows(0)) << "no plates under a dialog";
  eng::Node* f = app_->focus().focused();
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->Path().rfind("TubeAddPanel/", 0), 0u) << f->Path();
  app_->PadPressed(eng::PadButton::B);  // back closes the dialog
  app_->Advance(0.5f);
  EXPECT_FALSE(app_->panels().IsOpen(TubeAddPanel::kType));
  app_->KeyPressed(eng::DigitKey(1));
  app_->Advance(0.3f);
  EXPECT_EQ(panel()->Bottle(gm().game.selected()), tube(0));
}

TEST_F(KeysTest, TheTutorialLetsOnlyTheTubeInItsHoleBePickedByKey) {
  pd().GuideId = 0;
  pd().CurrentLevel = 1;
  gm().StartLevel(true, 0, -1);  // level 1 of the fixture: the guide's hole is on tube 0
  app_->Advance(0.35f);
  auto* guide = app_->panels().Get<GuideUIPanel>();
  ASSERT_NE(guide, nullptr);
  app_->KeyPressed(eng::DigitKey(3));  // covered by the overlay
  app_->Advance(0.2f);
  EXPECT_EQ(panel()->Bottle(gm().game.selected()), nullptr);
  app_->KeyPressed(eng::DigitKey(1));
  app_->Advance(0.2f);
  EXPECT_EQ(panel()->Bottle(gm().game.selected()), tube(0));
  guide = app_->panels().Get<GuideUIPanel>();
  ASSERT_NE(guide, nullptr);
  EXPECT_EQ(guide->guideId(), 1) << "the key advanced the tutorial as a tap would";
  EXPECT_TRUE(PlateShows(1)) << "the plates show: a key can reach the tube in the hole";
}

}  // namespace
}  // namespace prismora::testing

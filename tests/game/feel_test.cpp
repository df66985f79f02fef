// How the board answers the player: a finished tube's lid, light, burst and sounds (and the lid
// off again on undo), landing balls that squash and end round in their slots, one click per
// button tap, and a still screen once the effects have played.
#include <algorithm>

#include "board_fixture.h"
#include "core/ball_controller.h"
#include "engine/app.h"
#include "engine/audio.h"
#include "engine/tween.h"

namespace prismora::testing {
namespace {

class FeelTest : public BoardTest {
 protected:
  int Played(const char* cue) {
    const auto& p = app_->audio().played();
    return static_cast<int>(std::count(p.begin(), p.end(), cue));
  }
};

TEST_F(FeelTest, AFinishedTubeGetsItsLidLightBurstAndSoundsAndLosesTheLidOnUndo) {
  // Moving tube 0's top red onto tube 1 finishes tube 1 (and not yet the level).
  Play(Level(41, {{1, 1, 1, 0}, {0, 0, 0}, {1}}, 4, 0, -1, 1));
  pd().UndosLeft = 3;
  app_->audio().ClearHistory();
  BottleController* t0 = tube(1);
  EXPECT_FALSE(t0->CapShown());
  Tap(0);
  app_->Advance(0.2f);
  Tap(1);
  ASSERT_TRUE(t0->isDone);
  // The moment waits for the ball to land, then the lid drops and snaps on.
  app_->Advance(BottleController::kDoneEffectDelay - 0.05f);
  EXPECT_FALSE(t0->CapShown());
  EXPECT_EQ(Played(AudioConst::TubeCap), 0);
  app_->Advance(0.1f);
  EXPECT_TRUE(t0->CapShown());
  EXPECT_EQ(Played(AudioConst::BottleOK), 1);
  app_->Advance(BottleController::kCapDropTime + 0.05f);
  EXPECT_EQ(Played(AudioConst::TubeCap), 1);
  EXPECT_TRUE(t0->Tx->IsPlaying());
  // The burst takes the tube's colour (red: colour 0), and the glow flashes behind the glass.
  ASSERT_FALSE(t0->Tx->colors.empty());
  EXPECT_FLOAT_EQ(t0->Tx->colors[0].r, BottleController::BallRgb(0).r);
  auto* glow = t0->FindAs<eng::Image>("Glow");
  ASSERT_NE(glow, nullptr);
  EXPECT_TRUE(glow->active_self());
  eng::Image* cap = t0->FindAs<eng::Image>("Cap");
  ASSERT_NE(cap, nullptr);
  // The lid sits on the rim of the tube image, tinted towards red.
  EXPECT_NEAR(cap->position.y, BottleController::ImageHeight(t0->TopPosIndex) - 30, 0.5f);
  EXPECT_GT(cap->color.r, cap->color.b);

  // Everything settles: lid on, glow out, tube drawn at its size, nothing left moving.
  app_->Advance(2.f);
  EXPECT_TRUE(t0->CapShown());
  EXPECT_FALSE(glow->active_self());
  EXPECT_FLOAT_EQ(t0->draw_scale, 1.f);
  EXPECT_FALSE(t0->Tx->IsPlaying());
  EXPECT_EQ(app_->tweens().FrameChangingCount(app_->canvas()), 0);
  for (int i = 0; i < t0->ballsAmount; ++i) {
    EXPECT_FLOAT_EQ(t0->balls[i]->scale.x, 1.f) << i;
    EXPECT_FLOAT_EQ(t0->balls[i]->scale.y, 1.f) << i;
    EXPECT_NEAR(t0->balls[i]->LocalPosition().y, 0, 1e-3) << i;
  }

  // Undo: the tube is open again, so the lid comes off; a new finish brings it back.
  panel()->UndoBtnClick();
  app_->Advance(0.5f);
  EXPECT_FALSE(t0->isDone);
  EXPECT_FALSE(t0->CapShown());
  MoveAndSettle(0, 1);
  EXPECT_TRUE(t0->CapShown());
}

TEST_F(FeelTest, AnUndoWhileTheLidFallsTakesItOffAndSilencesTheSnap) {
  Play(Level(42, {{1, 1, 1, 0}, {0, 0, 0}, {1}}, 4, 0, -1, 1));
  pd().UndosLeft = 3;
  Tap(0);
  app_->Advance(0.2f);
  Tap(1);
  app_->Advance(BottleController::kDoneEffectDelay + BottleController::kCapDropTime / 2);  // the lid falls
  app_->audio().ClearHistory();
  panel()->UndoBtnClick();
  app_->Advance(1.f);
  EXPECT_FALSE(tube(1)->CapShown());
  EXPECT_EQ(Played(AudioConst::TubeCap), 0);
}

TEST_F(FeelTest, LandingBallsSquashThenRestRoundInTheirSlots) {
  Play(Level(43, {{0, 0, 0, 1}, {1, 1, 1}, {0}}));
  Tap(0);
  app_->Advance(BallController::kLiftTime + 0.05f);
  BallController* ball = tube(0)->TopBall();
  ASSERT_NE(ball, nullptr);
  // Lifted (with its overshoot settled) to the lift point.
  EXPECT_NEAR(ball->WorldPosition().y, tube(0)->SelectWorld().y, 0.5f);
  Tap(1);
  // Frames through the flight and the landing: the ball gets flatter than round once.
  float flattest = 1;
  for (int i = 0; i < 60; ++i) {
    app_->Advance(1.f / 60);
    flattest = std::min(flattest, ball->scale.y);
  }
  EXPECT_LT(flattest, 1 - BallController::kSquash / 2);
  EXPECT_FLOAT_EQ(ball->scale.x, 1.f);
  EXPECT_FLOAT_EQ(ball->scale.y, 1.f);
  EXPECT_NEAR(ball->LocalPosition().y, 0, 1e-3);
  EXPECT_EQ(ball->parent(), tube(1)->positions[3]);
}

TEST_F(FeelTest, AButtonTapIsOneClickEvenWhenItsHandlerAsksForOneToo) {
  Play(Level(44, {{0, 0, 0, 1}, {1, 1, 1}, {0}}));
  app_->Advance(0.5f);
  // A tube tap is no button click: the balls have their own sounds.
  app_->audio().ClearHistory();
  Tap(0);
  app_->Advance(0.3f);
  EXPECT_EQ(Played(AudioConst::ButtonClick), 0);
  EXPECT_EQ(Played(AudioConst::BallUp), 1);
  // The hint button's handler plays the click itself; the button's hook plays it as well.
  app_->audio().ClearHistory();
  ASSERT_TRUE(app_->TapPath("GamePanel/Bottom/HintBtn"));
  EXPECT_EQ(Played(AudioConst::ButtonClick), 1);
  app_->Advance(0.1f);
  EXPECT_EQ(Played(AudioConst::ButtonClick), 1);
}

}  // namespace
}  // namespace prismora::testing

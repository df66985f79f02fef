// Named animations: idle bob, pointer sweep read by a fixed tick, once clips, JSON loading.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "engine/animation.h"
#include "engine/node.h"
#include "engine/timer.h"

using namespace eng;

namespace {

// Rounds the step count, since a float division can land just under a whole number and a plain
// cast would then drop a step. Moves just this node's animation; no scheduler runs here.
void StepFor(Node& n, float seconds, float dt = 0.01f) {
  int steps = static_cast<int>(std::lround(seconds / dt));
  for (int i = 0; i < steps; ++i) n.animation().Step(n, dt);
}

}  // namespace

TEST(AnimationTest, IdleBobFromJsonIsAnOffsetFromRest) {
  Node icon("icon");
  icon.position = {40, 100};
  std::string error;
  ASSERT_TRUE(icon.animation().LoadFromJson(nlohmann::json::parse(R"({
      "clips": {"idle": {"loop": "pingpong",
                         "tracks": [{"property": "y", "keys": [[0, 0], [0.6, 12]]}]}},
      "autoplay": "idle"})"),
                                            &error))
      << error;
  EXPECT_TRUE(icon.animation().IsPlaying());
  EXPECT_EQ(icon.animation().current(), "idle");
  StepFor(icon, 0.3f);
  // Half of the 0.6 s between the keys gives half of the 12 offset, added to the rest y of 100.
  EXPECT_NEAR(icon.position.y, 106, 1e-3);
  StepFor(icon, 0.3f);
  EXPECT_NEAR(icon.position.y, 112, 1e-3);
  StepFor(icon, 0.3f);  // on its way back down
  EXPECT_NEAR(icon.position.y, 106, 1e-3);
  EXPECT_EQ(icon.position.x, 40);
  // Restarting keeps the original rest value (not the current pose).
  icon.animation().Play("idle");
  // Play came while y stood at 106. Measured from the original rest the peak is 100 + 12 = 112;
  // taking the current pose as rest would give 118.
  StepFor(icon, 0.6f);
  EXPECT_NEAR(icon.position.y, 112, 1e-3);
  // Stop puts the rest value back at once, without waiting for a step.
  icon.animation().Stop();
  EXPECT_EQ(icon.position.y, 100);
  EXPECT_FALSE(icon.animation().IsPlaying());
  StepFor(icon, 0.3f);
  EXPECT_EQ(icon.position.y, 100);
}

TEST(AnimationTest, PointerSweepReadEveryFixedTickAndFrozenBySpeedZero) {
  Scheduler s;
  Node bar("bar");
  Node* pointer = bar.Add<Node>("Triabgle");
  AnimClip sweep;
  sweep.wrap = AnimWrap::PingPong;
  AnimTrack x(AnimProperty::X, {{0, -280}, {1, 280}});
  // The keys are positions here, not offsets from rest as in the idle bob.
  x.relative = false;
  sweep.Add(x);
  pointer->animation().AddClip("sweep", sweep);
  ASSERT_TRUE(pointer->animation().Play("sweep"));

  float lowest = 1e9f, highest = -1e9f, last = 0;
  s.FixedTick(pointer, 50, [&](float) {
    last = pointer->LocalPosition().x;
    lowest = std::min(lowest, last);
    highest = std::max(highest, last);
  });
  for (int i = 0; i < 200; ++i) {  // 2 s: one sweep right and back
    // The animation steps before the scheduler, so a tick that falls due reads the pose of the
    // same step.
    pointer->animation().Step(*pointer, 0.01f);
    s.Update(0.01f, 0.01f);
  }
  // One step covers 560 * 0.01 = 5.6 units, so a tolerance of 6 accepts a sample taken one step
  // away from a turn.
  EXPECT_NEAR(lowest, -280, 6);
  EXPECT_NEAR(highest, 280, 6);
  EXPECT_NEAR(pointer->position.x, -280, 0.5);

  // A quarter second into the next sweep leaves the pointer near -140, in mid travel. The
  // scheduler is not updated here, so last keeps its older sample until the loop below ticks.
  for (int i = 0; i < 25; ++i) pointer->animation().Step(*pointer, 0.01f);
  pointer->animation().speed = 0;  // the claim: the pointer stays where it was
  const float frozen = pointer->position.x;
  for (int i = 0; i < 100; ++i) {
    pointer->animation().Step(*pointer, 0.01f);
    s.Update(0.01f, 0.01f);
  }
  EXPECT_EQ(pointer->position.x, frozen);
  EXPECT_EQ(last, frozen);
  // Speed zero differs from Stop: the clip still counts as playing and the pose does not return to
  // rest.
  EXPECT_TRUE(pointer->animation().IsPlaying());
}

TEST(AnimationTest, OnceClipHoldsItsLastPoseAndReports) {
  Node n("n");
  AnimClip pop;
  pop.wrap = AnimWrap::Once;
  // The tracks differ in length: alpha reaches 1 at 0.5 s, while scale overshoots to 1.5 there and
  // settles at 1 s.
  pop.Add({AnimProperty::ScaleX, {{0, 0}, {0.5f, 1.5f}, {1, 1}}, AnimInterp::Smooth})
      .Add({AnimProperty::Alpha, {{0, 0}, {0.5f, 1}}});
  n.animation().AddClip("pop", pop);
  std::string finished;
  n.animation().on_finished = [&](const std::string& name) { finished = name; };
  n.animation().Play("pop");
  StepFor(n, 0.25f);
  EXPECT_NEAR(n.scale.x, 0.75f, 1e-3);  // smooth: the midpoint of a key pair is still half way
  EXPECT_NEAR(n.group_alpha, 0.5f, 1e-3);
  // Brings the total to 1.25 s, past the last key, so both values must equal their last keys
  // exactly.
  StepFor(n, 1.f);
  EXPECT_EQ(n.scale.x, 1);
  EXPECT_EQ(n.group_alpha, 1);
  EXPECT_EQ(finished, "pop");
  EXPECT_FALSE(n.animation().IsPlaying());
  EXPECT_FALSE(n.animation().Play("missing"));
}

TEST(AnimationTest, BadJsonIsRejectedWithItsPathAndChangesNothing) {
  struct Case {
    const char* json;
    const char* error_part;
  };
  const Case cases[] = {
      {R"([])", "must be an object"},
      {R"({"clips": {"a": {"loop": "forever", "tracks": [{"property": "y", "keys": [[0, 1]]}]}}})",
       "clips.a.loop"},
      {R"({"clips": {"a": {"tracks": [{"property": "z", "keys": [[0, 1]]}]}}})",
       "clips.a.tracks[0].property"},
      {R"({"clips": {"a": {"tracks": [{"property": "x", "keys": [[0, 1], [0.5]]}]}}})",
       "clips.a.tracks[0].keys[1]"},
      {R"({"clips": {"a": {"tracks": [{"property": "x", "keys": [[1, 1], [0.5, 2]]}]}}})",
       "goes back in time"},
      {R"({"clips": {"a": {"tracks": []}}})", "clips.a.tracks"},
      {R"({"clips": {"a": {"tracks": [{"property": "x", "keys": [[0, 1]]}]}}, "autoplay": "b"})",
       "autoplay names no clip"},
  };
  for (const auto& c : cases) {
    // A fresh node for each case, so nothing left by an earlier one can hide a partial load.
    Node n("n");
    std::string error;
    EXPECT_FALSE(n.animation().LoadFromJson(nlohmann::json::parse(c.json), &error)) << c.json;
    EXPECT_NE(error.find(c.error_part), std::string::npos) << error;
    // Matters most for the last case: clip a is valid there, yet the bad autoplay name must keep
    // it out too.
    EXPECT_FALSE(n.animation().HasClip("a"));
    EXPECT_FALSE(n.animation().IsPlaying());
  }
}

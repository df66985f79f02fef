// Tweens: easing values, moves, paths, punches, loops, delays, sequences, kill, owners.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/ease.h"
#include "engine/log.h"
#include "engine/node.h"
#include "engine/tween.h"

using namespace eng;

namespace {

class TweenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TweenManager::SetCurrent(&tm);
    node = root.Add<Node>("n");
  }
  void TearDown() override { TweenManager::SetCurrent(nullptr); }
  // Ticks the manager for `seconds` in steps of dt (game and real time alike).
  void Run(float seconds, float dt = 0.01f) {
    int steps = static_cast<int>(std::lround(seconds / dt));
    for (int i = 0; i < steps; ++i) tm.Update(dt, dt);
  }

  TweenManager tm;
  Node root{"root"};
  Node* node = nullptr;
};

}  // namespace

TEST(EaseTest, KnownValues) {
  struct Case {
    Ease ease;
    float t, expected;
  };
  const Case cases[] = {
      {Ease::Linear, 0.5f, 0.5f},         {Ease::InQuad, 0.5f, 0.25f},
      {Ease::OutQuad, 0.5f, 0.75f},       {Ease::InOutQuad, 0.25f, 0.125f},
      {Ease::OutCubic, 0.5f, 0.875f},     {Ease::OutQuint, 0.5f, 0.96875f},
      {Ease::InQuint, 0.5f, 0.03125f},    {Ease::OutCirc, 0.5f, 0.8660254f},
      {Ease::InOutSine, 0.5f, 0.5f},      {Ease::InOutSine, 0.25f, 0.1464466f},
      {Ease::OutSine, 0.5f, 0.7071068f},  {Ease::OutBack, 0.5f, 1.0876975f},
      {Ease::InBack, 0.5f, -0.0876975f},  {Ease::OutBounce, 0.5f, 0.765625f},
      {Ease::InOutCirc, 0.5f, 0.5f},
  };
  for (const auto& c : cases)
    EXPECT_NEAR(Evaluate(c.ease, c.t), c.expected, 1e-5) << EaseName(c.ease) << " at " << c.t;

  // Every curve starts at exactly 0 and ends at exactly 1; out-of-range input is clamped.
  for (int e = 0; e <= static_cast<int>(Ease::OutElastic); ++e) {
    Ease ease = static_cast<Ease>(e);
    EXPECT_EQ(Evaluate(ease, 0), 0.f) << EaseName(ease);
    EXPECT_EQ(Evaluate(ease, 1), 1.f) << EaseName(ease);
    EXPECT_EQ(Evaluate(ease, 2), 1.f) << EaseName(ease);
    EXPECT_EQ(Evaluate(ease, NAN), 0.f) << EaseName(ease);
    Ease parsed;
    ASSERT_TRUE(ParseEase(EaseName(ease), &parsed));
    EXPECT_EQ(parsed, ease);
  }
  // OutBack overshoots past 1 by about 10% before settling.
  float peak = 0;
  for (int i = 0; i <= 100; ++i) peak = std::max(peak, Evaluate(Ease::OutBack, i / 100.f));
  EXPECT_NEAR(peak, 1.1, 0.01);
}

TEST_F(TweenTest, MoveReachesEndAndCompletesOnce) {
  int completes = 0, updates = 0;
  auto h = Move(node, {100, 50}, 1.f).SetEase(Ease::Linear).OnComplete([&] { ++completes; }).OnUpdate([&] {
    ++updates;
  });
  EXPECT_EQ(tm.RunningCount(), 1);
  Run(0.5f);
  EXPECT_NEAR(node->WorldPosition().x, 50, 1e-3);
  EXPECT_NEAR(node->WorldPosition().y, 25, 1e-3);
  EXPECT_TRUE(h.IsPlaying());
  Run(0.6f);
  EXPECT_EQ(node->WorldPosition(), Vec2(100, 50));
  EXPECT_EQ(completes, 1);
  EXPECT_GT(updates, 50);
  EXPECT_FALSE(h.IsActive());
  EXPECT_EQ(tm.RunningCount(), 0);
}

TEST_F(TweenTest, StartValuesAreReadWhenTheDelayEnds) {
  auto h = AnchorPosX(node, 100, 1.f).SetEase(Ease::Linear).SetDelay(0.5f);
  Run(0.3f);
  EXPECT_EQ(node->position.x, 0);  // untouched while waiting
  EXPECT_TRUE(h.IsPlaying());
  node->position.x = 50;  // moved by someone else before the tween starts
  Run(0.7f);              // 0.5 s into the tween
  EXPECT_NEAR(node->position.x, 75, 1e-3);
  Run(1.f);
  EXPECT_EQ(node->position.x, 100);
}

TEST_F(TweenTest, RealTimeTweenIgnoresPausedGameTime) {
  Fade(node, 0, 1.f).SetEase(Ease::Linear).SetUpdate(true);
  FadeGroup(node, 0, 1.f).SetEase(Ease::Linear);
  for (int i = 0; i < 50; ++i) tm.Update(0, 0.01f);
  EXPECT_NEAR(node->color.a, 0.5f, 1e-3);
  EXPECT_EQ(node->group_alpha, 1.f);
}

TEST_F(TweenTest, RotateGoesThroughTheWholeDifference) {
  float lowest = 0;
  Rotate(node, -1440, 1.f).SetEase(Ease::Linear).OnUpdate([&] { lowest = std::min(lowest, node->rotation); });
  Run(0.5f);
  EXPECT_NEAR(node->rotation, -720, 1e-2);
  Run(0.5f);
  EXPECT_EQ(node->rotation, -1440);
  // A relative turn: by -360 from wherever it is.
  Rotate(node, -360, 1.f).SetRelative().SetEase(Ease::Linear);
  Run(1.f);
  EXPECT_EQ(node->rotation, -1800);
}

TEST_F(TweenTest, LoopTypes) {
  struct Case {
    const char* name;
    int loops;
    LoopType type;
    float at;        // seconds played
    float expected;  // x at that time (0 -> 100 over 1 s, linear)
    int steps;       // OnStepComplete calls so far
    bool done;
  };
  const Case cases[] = {
      {"restart mid", 3, LoopType::Restart, 1.25f, 25, 1, false},
      {"restart end", 3, LoopType::Restart, 5.f, 100, 3, true},
      {"yoyo going back", 2, LoopType::Yoyo, 1.25f, 75, 1, false},
      {"yoyo ends at start", 2, LoopType::Yoyo, 3.f, 0, 2, true},
      {"yoyo odd count ends at end", 3, LoopType::Yoyo, 4.f, 100, 3, true},
      {"incremental", 3, LoopType::Incremental, 2.5f, 250, 2, false},
      {"incremental end", 3, LoopType::Incremental, 4.f, 300, 3, true},
      {"endless keeps going", -1, LoopType::Restart, 10.5f, 50, 10, false},
  };
  for (const auto& c : cases) {
    Node* n = root.Add<Node>(c.name);
    int steps = 0, completes = 0;
    auto h = AnchorPosX(n, 100, 1.f)
                 .SetEase(Ease::Linear)
                 .SetLoops(c.loops, c.type)
                 .OnStepComplete([&] { ++steps; })
                 .OnComplete([&] { ++completes; });
    Run(c.at, 0.05f);
    EXPECT_NEAR(n->position.x, c.expected, 1e-2) << c.name;
    EXPECT_EQ(steps, c.steps) << c.name;
    EXPECT_EQ(completes, c.done ? 1 : 0) << c.name;
    EXPECT_EQ(h.IsActive(), !c.done) << c.name;
    h.Kill();
  }
}

TEST_F(TweenTest, KillWithAndWithoutCompletion) {
  Node* a = root.Add<Node>("a");
  Node* b = root.Add<Node>("b");
  int done_a = 0, done_b = 0;
  auto ha = AnchorPosX(a, 100, 1.f).SetEase(Ease::Linear).OnComplete([&] { ++done_a; });
  auto hb = AnchorPosX(b, 100, 1.f).SetEase(Ease::Linear).SetDelay(5).OnComplete([&] { ++done_b; });
  Run(0.5f);
  ha.Kill();
  hb.Kill(true);  // not even started: jumps to its end anyway
  EXPECT_NEAR(a->position.x, 50, 1e-3);
  EXPECT_EQ(b->position.x, 100);
  EXPECT_EQ(done_b, 1);
  Run(1.f);
  EXPECT_NEAR(a->position.x, 50, 1e-3);
  EXPECT_EQ(done_a, 0);
  EXPECT_EQ(done_b, 1);
  EXPECT_EQ(tm.RunningCount(), 0);

  // By owner, and from inside the tween's own callback.
  int updates = 0;
  AnchorPosY(a, 100, 1.f).OnUpdate([&] {
    if (++updates == 3) KillTweens(a);
  });
  Scale(a, 2.f, 1.f);
  Scale(b, 2.f, 1.f);
  Run(1.f);
  EXPECT_EQ(updates, 3);
  EXPECT_LT(a->scale.x, 1.1f);  // killed together with the y tween, two updates in
  EXPECT_EQ(b->scale, Vec2(2, 2));
}

TEST_F(TweenTest, PunchOscillatesAndReturnsExactlyToStart) {
  node->SetLocalPosition({10, 20});
  float highest = 20;
  // The ball landing: (0, 20) over 0.13 s, vibrato 3, elasticity 0.1.
  PunchPosition(node, {0, 20}, 0.13f, 3, 0.1f).OnUpdate([&] {
    highest = std::max(highest, node->LocalPosition().y);
  });
  Run(0.2f, 1.f / 60);
  EXPECT_GT(highest, 35);
  EXPECT_EQ(node->LocalPosition(), Vec2(10, 20));

  // The coin's scale punch (0.2 s at vibrato 10: out and back) and a longer one that swings
  // above and below the start scale; both settle exactly on it.
  float lo = 1, hi = 1;
  auto track = [&] {
    lo = std::min(lo, node->scale.x);
    hi = std::max(hi, node->scale.x);
  };
  PunchScale(node, {1.2f, 1.2f}, 0.2f, 10, 1).OnUpdate(track);
  Run(0.25f, 1.f / 120);
  EXPECT_GT(hi, 2.f);
  EXPECT_EQ(node->scale, Vec2(1, 1));
  hi = 1;
  PunchScale(node, {1, 1}, 1.f, 10, 1).OnUpdate(track);
  Run(1.1f, 1.f / 120);
  EXPECT_GT(hi, 1.8f);
  EXPECT_LT(lo, 0.5f);
  EXPECT_EQ(node->scale, Vec2(1, 1));
}

TEST_F(TweenTest, PathEndPointsAndCatmullRomThroughWaypoints) {
  // Linear: constant speed along the corners; starts from the current position.
  node->SetWorldPosition({0, 0});
  MovePath(node, {{100, 0}, {100, 100}}, 1.f).SetEase(Ease::Linear);
  Run(0.5f);
  EXPECT_NEAR(node->WorldPosition().x, 100, 1e-2);
  EXPECT_NEAR(node->WorldPosition().y, 0, 1e-2);
  Run(0.6f);
  EXPECT_EQ(node->WorldPosition(), Vec2(100, 100));

  // Catmull-Rom passes through every waypoint and ends on the last one.
  Node* coin = root.Add<Node>("coin");
  coin->SetLocalPosition({0, 0});
  const std::vector<Vec2> pts = {{200, 300}, {400, -100}, {600, 0}};
  std::vector<float> nearest(pts.size(), 1e9f);
  LocalMovePath(coin, pts, 0.8f, PathType::CatmullRom, 10).SetEase(Ease::Linear).OnUpdate([&] {
    for (size_t i = 0; i < pts.size(); ++i)
      nearest[i] = std::min(nearest[i], (coin->LocalPosition() - pts[i]).Length());
  });
  Run(0.9f, 0.0005f);
  for (size_t i = 0; i < pts.size(); ++i) EXPECT_LT(nearest[i], 1.5f) << "waypoint " << i;
  EXPECT_EQ(coin->LocalPosition(), Vec2(600, 0));

  // Degenerate paths (no waypoints, repeated points) stay put without dividing by zero.
  Node* still = root.Add<Node>("still");
  still->SetLocalPosition({5, 5});
  LocalMovePath(still, {}, 0.2f, PathType::CatmullRom);
  LocalMovePath(still, {{5, 5}, {5, 5}}, 0.2f);
  Run(0.3f);
  EXPECT_EQ(still->LocalPosition(), Vec2(5, 5));
}

TEST_F(TweenTest, SequenceOrderIntervalsAndChaining) {
  std::vector<std::string> log;
  double now = 0;
  auto mark = [&](const char* s) { return [&log, &now, s] { log.push_back(s + std::string("@") + std::to_string(std::lround(now * 100))); }; };
  auto seq = Sequence(node);
  seq.AppendCallback(mark("start"))
      .Append(AnchorPos(node, {100, 0}, 0.2f).SetEase(Ease::Linear).OnComplete(mark("move")))
      .AppendInterval(0.3f)
      .AppendCallback(mark("after-pause"))
      // Relative: only correct if its start is read when it starts, after the first move.
      .Append(AnchorPos(node, {0, 50}, 0.2f).SetRelative().SetEase(Ease::OutBack))
      .Join(Scale(node, 2.f, 0.1f).SetEase(Ease::Linear).OnComplete(mark("scale")))
      .Insert(0.1f, Fade(node, 0.f, 0.1f).OnComplete(mark("fade")))
      .OnComplete(mark("done"));
  EXPECT_NEAR(seq.TotalDuration(), 0.7, 1e-6);
  EXPECT_EQ(tm.RunningCount(), 1);  // children run under the sequence
  for (int i = 0; i < 100; ++i) {
    now += 0.01;
    tm.Update(0.01f, 0.01f);
  }
  const std::vector<std::string> expected = {"start@1", "move@20", "fade@20", "after-pause@50",
                                             "scale@60", "done@70"};
  EXPECT_EQ(log, expected);
  EXPECT_EQ(node->position, Vec2(100, 50));
  EXPECT_EQ(node->scale, Vec2(2, 2));
  EXPECT_EQ(node->color.a, 0);
}

TEST_F(TweenTest, SequenceSkippedInOneLongFrameStillEndsEveryChild) {
  std::vector<std::string> log;
  auto seq = Sequence(node);
  seq.Append(AnchorPos(node, {100, 0}, 0.15f).SetEase(Ease::OutBack).OnComplete([&] { log.push_back("burst"); }))
      .AppendInterval(0.5f)
      .Append(LocalMovePath(node, {{0, 0}, {300, 300}}, 0.8f, PathType::CatmullRom).OnComplete([&] {
        log.push_back("path");
        // The coin's arrival: a new tween from inside a callback runs from the next update.
        PunchScale(node, {1.2f, 1.2f}, 0.2f).OnComplete([&] { log.push_back("punch"); });
      }))
      .AppendCallback([&] { log.push_back("end"); });
  tm.Update(10, 10);
  EXPECT_EQ(log, (std::vector<std::string>{"burst", "path", "end"}));
  EXPECT_EQ(node->LocalPosition(), Vec2(300, 300));
  EXPECT_EQ(tm.RunningCount(), 1);  // the punch
  tm.Update(1, 1);
  EXPECT_EQ(log.back(), "punch");
  EXPECT_EQ(node->scale, Vec2(1, 1));
}

TEST_F(TweenTest, SequenceLoops) {
  int calls = 0;
  auto seq = Sequence(node);
  seq.Append(AnchorPosX(node, 100, 0.5f).SetEase(Ease::Linear))
      .AppendCallback([&] { ++calls; })
      .SetLoops(3, LoopType::Restart);
  Run(1.2f);
  EXPECT_EQ(calls, 2);
  EXPECT_NEAR(node->position.x, 40, 1e-2);  // third loop restarted from the first start value
  Run(1.f);
  EXPECT_EQ(calls, 3);
  EXPECT_EQ(node->position.x, 100);

  Node* y = root.Add<Node>("yoyo");
  auto back = Sequence(y);
  back.Append(AnchorPosY(y, 100, 0.5f).SetEase(Ease::Linear)).SetLoops(2, LoopType::Yoyo);
  Run(0.75f);
  EXPECT_NEAR(y->position.y, 50, 1e-2);
  Run(0.5f);
  EXPECT_EQ(y->position.y, 0);
  EXPECT_FALSE(back.IsActive());
}

// Delay, loops and ease nest: a child's own loops inside a looping sequence, an eased timeline,
// an endless tween behind a delay.
TEST_F(TweenTest, TimingPiecesCompose) {
  std::vector<std::string> log;
  auto note = [&](const char* s) { return [&log, s] { log.push_back(s); }; };
  float value = -1;
  auto seq = Sequence(node);
  seq.Append(AnchorPosX(node, 100, 0.2f)
                 .SetDelay(0.1f)
                 .SetLoops(3, LoopType::Yoyo)
                 .SetEase(Ease::InQuad)
                 .OnStepComplete(note("step"))
                 .OnComplete(note("x")))
      .Append(Float(node, 0, 1, 0, [&](float v) { value = v; }))  // zero length: plays at t = 1
      .AppendCallback(note("cb"))
      .SetLoops(2, LoopType::Restart)
      .OnStepComplete(note("seq-step"))
      .OnComplete(note("done"));
  tm.Update(100, 100);  // both loops of the sequence pass in one update
  const std::vector<std::string> one_loop = {"step", "step", "step", "x", "cb", "seq-step"};
  std::vector<std::string> expected = one_loop;
  expected.insert(expected.end(), one_loop.begin(), one_loop.end());
  expected.push_back("done");
  EXPECT_EQ(log, expected);
  EXPECT_EQ(node->position.x, 100);  // an odd count of yoyo loops ends at the end
  EXPECT_EQ(value, 1);

  // The sequence's ease maps its timeline time: InQuad at half time is a quarter in.
  Node* eased = root.Add<Node>("eased");
  Sequence(eased).Append(AnchorPosX(eased, 100, 1.f).SetEase(Ease::Linear)).SetEase(Ease::InQuad);
  Run(0.5f);
  EXPECT_NEAR(eased->position.x, 25, 1e-2);

  // Endless behind a delay: loops count from the delay's end; Kill(true) ends the current loop.
  Node* endless = root.Add<Node>("endless");
  int steps = 0, completes = 0;
  auto h = AnchorPosX(endless, 100, 1.f)
               .SetEase(Ease::Linear)
               .SetDelay(0.5f)
               .SetLoops(-1, LoopType::Incremental)
               .OnStepComplete([&] { ++steps; })
               .OnComplete([&] { ++completes; });
  Run(2.75f);
  EXPECT_NEAR(endless->position.x, 225, 1e-2);
  EXPECT_EQ(steps, 2);
  h.Kill(true);
  EXPECT_NEAR(endless->position.x, 300, 1e-3);
  EXPECT_EQ(steps, 3);
  EXPECT_EQ(completes, 1);
}

TEST_F(TweenTest, SequenceChildrenAreControlledByTheSequence) {
  LogCapture capture;
  auto child = AnchorPosX(node, 100, 1.f);
  auto seq = Sequence(node).Append(child);
  child.Kill();  // ignored: the sequence owns it
  EXPECT_TRUE(capture.Contains(LogLevel::Warning, "inside a sequence"));
  Run(0.5f);
  EXPECT_TRUE(child.IsActive());
  seq.Pause();
  EXPECT_FALSE(child.IsPlaying());
  seq.Play();
  seq.Kill();
  EXPECT_FALSE(child.IsActive());
  // Adding to a sequence that already started is refused.
  auto late = Sequence(node).AppendInterval(1);
  Run(0.1f);
  late.Append(Scale(node, 3.f, 0.1f));
  EXPECT_TRUE(capture.Contains(LogLevel::Warning, "after it started"));
}

TEST_F(TweenTest, DestroyedOwnerSilencesEverything) {
  Node* a = root.Add<Node>("a");
  int fired = 0, float_updates = 0;
  Move(a, {100, 0}, 1.f).OnComplete([&] { ++fired; });
  Sequence(a).AppendInterval(0.5f).AppendCallback([&] { ++fired; });
  Float(a, 0, 1, 1.f, [&](float) { ++float_updates; });
  // A sequence of another owner keeps running; only its child of the dead owner goes quiet.
  Node* keeper = root.Add<Node>("keeper");
  int keeper_done = 0;
  Sequence(keeper)
      .Append(Scale(a, 2.f, 1.f).OnComplete([&] { ++fired; }))
      .Join(Scale(keeper, 3.f, 1.f))
      .OnComplete([&] { ++keeper_done; });
  Run(0.2f);
  EXPECT_EQ(float_updates, 20);
  const Vec2 pos = a->position;
  const Vec2 scale = a->scale;
  a->Destroy();
  Run(2.f);
  EXPECT_EQ(fired, 0);
  EXPECT_EQ(float_updates, 20);
  EXPECT_EQ(a->position, pos);  // not deleted until the end of the frame, and not touched
  EXPECT_EQ(a->scale, scale);
  EXPECT_EQ(keeper_done, 1);
  EXPECT_EQ(keeper->scale, Vec2(3, 3));
  EXPECT_EQ(tm.RunningCount(), 0);
  FlushDestroyedNodes();
  // New tweens on an owner that is already gone never start.
  std::shared_ptr<int> life = std::make_shared<int>(0);
  OwnerToken tok = life;
  life.reset();
  EXPECT_FALSE(Float(tok, 0, 1, 1.f, [&](float) { ++fired; }).IsActive());
  Run(1.f);
  EXPECT_EQ(fired, 0);

  // A callback that destroys the owner (a coin going back to its pool) ends the sequence there,
  // even inside one long frame.
  Node* coin = root.Add<Node>("coin");
  int arrived = 0;
  Sequence(coin)
      .Append(AnchorPosX(coin, 50, 0.1f))
      .AppendCallback([&] {
        ++arrived;
        coin->Destroy();
      })
      .Append(AnchorPosX(coin, 500, 0.1f))
      .AppendCallback([&] { ++fired; });
  tm.Update(5, 5);
  EXPECT_EQ(arrived, 1);
  EXPECT_EQ(fired, 0);
  EXPECT_EQ(coin->position.x, 50);
}

TEST_F(TweenTest, FloatValuesAndCallbackFailures) {
  float shown = 0;
  std::shared_ptr<int> panel = std::make_shared<int>(0);
  Float(panel, 0, 1, 1.f, [&](float v) { shown = v; });  // the default ease: OutQuad
  Run(0.5f);
  EXPECT_NEAR(shown, 0.75f, 1e-3);
  float slider = 3;
  FloatTo(panel, [&] { return slider; }, 7, 1.f, [&](float v) { slider = v; }).SetEase(Ease::Linear);
  Run(1.f);
  EXPECT_EQ(shown, 1.f);
  EXPECT_EQ(slider, 7.f);

  LogCapture capture;
  int after = 0;
  Float(panel, 0, 1, 0.1f, [](float) { throw std::runtime_error("bad setter"); })
      .OnComplete([] { throw std::runtime_error("bad callback"); });
  Float(panel, 0, 1, 0.1f, [](float) {}).OnComplete([&] { ++after; });
  Run(0.2f);
  EXPECT_TRUE(capture.Contains(LogLevel::Error, "bad setter"));
  EXPECT_TRUE(capture.Contains(LogLevel::Error, "bad callback"));
  EXPECT_EQ(after, 1);

  // Without a current manager nothing is created and the call says why.
  TweenManager::SetCurrent(nullptr);
  EXPECT_FALSE(Move(node, {1, 1}, 1).IsActive());
  EXPECT_TRUE(capture.Contains(LogLevel::Error, "no current TweenManager"));
}

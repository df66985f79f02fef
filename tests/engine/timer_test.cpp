// Scheduler: delays, repeats, fixed ticks, routines; owners, time scale, re-entrancy.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/log.h"
#include "engine/node.h"
#include "engine/timer.h"

using namespace eng;

namespace {

class TimerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Scheduler::SetCurrent(&s);
    owner = root.Add<Node>("owner");
  }
  void TearDown() override { Scheduler::SetCurrent(nullptr); }
  // `frames` frames of dt real seconds at the given time scale.
  void Frames(int frames, float dt = 1.f / 60, float time_scale = 1) {
    for (int i = 0; i < frames; ++i) s.Update(dt * time_scale, dt);
  }

  Scheduler s;
  Node root{"root"};
  Node* owner = nullptr;
};

// Sets a flag when destroyed: shows that a routine's frame (its locals) was freed.
struct FrameProbe {
  bool* freed;
  explicit FrameProbe(bool* f) : freed(f) {}
  ~FrameProbe() { *freed = true; }
};

}  // namespace

TEST_F(TimerTest, DelayInGameAndRealTime) {
  int game = 0, real = 0;
  auto h = s.Delay(owner, 0.2f, [&] { ++game; });
  s.Delay(owner, 0.2f, [&] { ++real; }, /*real_time=*/true);
  Frames(11, 1.f / 60, 0.5f);  // game time runs at half speed
  EXPECT_EQ(real, 0);
  Frames(1, 1.f / 60, 0.5f);  // 12 frames of 1/60 s: 0.2 s of real time
  EXPECT_EQ(real, 1);
  EXPECT_EQ(game, 0);
  EXPECT_TRUE(h.IsActive());
  Frames(12, 1.f / 60, 0.5f);
  EXPECT_EQ(game, 1);
  EXPECT_FALSE(h.IsActive());
  Frames(60);
  EXPECT_EQ(game, 1);
  EXPECT_EQ(real, 1);
  EXPECT_EQ(s.ActiveCount(), 0);
}

TEST_F(TimerTest, RepeatCountsCatchUpAndEndless) {
  int n = 0;
  s.Repeat(owner, 0.1f, 3, [&] { ++n; });
  s.Update(0.25f, 0.25f);  // covers the calls at 0.1 and 0.2
  EXPECT_EQ(n, 2);
  s.Update(1, 1);
  EXPECT_EQ(n, 3);  // never more than the count

  int m = 0;
  auto endless = s.Repeat(owner, 0.5f, -1, [&] { ++m; }, /*first_delay=*/0);
  Frames(300);  // 5 s: calls at 0, 0.5, ..., 5.0
  EXPECT_EQ(m, 11);
  EXPECT_TRUE(endless.IsActive());
  endless.Cancel();
  Frames(60);
  EXPECT_EQ(m, 11);
}

TEST_F(TimerTest, FixedTickRunsWholeStepsOverUnevenFrames) {
  std::vector<int> per_frame;
  int ticks = 0;
  float seen_dt = 0;
  s.FixedTick(owner, 50, [&](float fdt) {
    ++ticks;
    seen_dt = fdt;
  });
  const float dts[] = {0.005f, 0.013f, 0.05f, 0.001f, 0.031f, 0.0f, 0.1f};
  for (float dt : dts) {
    int before = ticks;
    s.Update(dt, dt);
    per_frame.push_back(ticks - before);
  }
  // Accumulated: 0.005 0.018 0.068 0.069 0.1 0.1 0.2 -> floor(/0.02) = 0 0 3 3 5 5 10
  EXPECT_EQ(per_frame, (std::vector<int>{0, 0, 3, 0, 2, 0, 5}));
  EXPECT_FLOAT_EQ(seen_dt, 0.02f);
  // A stall is capped instead of replaying every step.
  ticks = 0;
  s.Update(60, 60);
  EXPECT_EQ(ticks, Scheduler::kMaxFixedStepsPerFrame);
  LogCapture capture;
  EXPECT_FALSE(s.FixedTick(owner, 0, [](float) {}).IsActive());
  EXPECT_TRUE(capture.Contains(LogLevel::Error, "positive rate"));
}

TEST_F(TimerTest, DestroyedOwnerNeverFires) {
  Node* panel = root.Add<Node>("panel");
  int fired = 0;
  bool resumed = false, freed = false;
  s.Delay(panel, 0.1f, [&] { ++fired; });
  s.Repeat(panel, 0.05f, -1, [&] { ++fired; });
  s.FixedTick(panel, 60, [&](float) { ++fired; });
  s.Start(panel, [](bool* resumed, bool* freed) -> Routine {
    FrameProbe probe(freed);
    co_await WaitSeconds(0.1f);
    *resumed = true;
  }(&resumed, &freed));
  EXPECT_EQ(s.ActiveCount(), 4);
  panel->Destroy();  // the panel closes before anything is due
  EXPECT_FALSE(freed);
  Frames(30);
  EXPECT_EQ(fired, 0);
  EXPECT_FALSE(resumed);
  EXPECT_TRUE(freed);  // the routine's frame was destroyed without resuming it
  EXPECT_EQ(s.ActiveCount(), 0);
  FlushDestroyedNodes();

  // Any weak/shared pointer can own; starting on a dead owner does nothing.
  auto life = std::make_shared<int>(1);
  s.Delay(life, 0.f, [&] { ++fired; });
  life.reset();
  bool ran = false;
  EXPECT_FALSE(s.Start(OwnerToken(), [](bool* r) -> Routine {
                   *r = true;
                   co_return;
                 }(&ran)).IsActive());
  Frames(2);
  EXPECT_EQ(fired, 0);
  EXPECT_FALSE(ran);
}

TEST_F(TimerTest, CallbacksScheduleAndCancelDuringUpdate) {
  std::vector<std::string> log;
  int frame = 0;
  TimerHandle later, self;
  // A delayed action that schedules a zero delay: it runs in the next frame, not this one.
  s.Delay(owner, 0.f, [&] {
    log.push_back("first@" + std::to_string(frame));
    s.Delay(owner, 0.f, [&] { log.push_back("chained@" + std::to_string(frame)); });
    later.Cancel();  // cancels one that is due in this very frame
  });
  later = s.Delay(owner, 0.f, [&] { log.push_back("cancelled"); });
  // A repeat that cancels itself on its second call.
  int calls = 0;
  self = s.Repeat(owner, 0.f, -1, [&] {
    if (++calls == 2) self.Cancel();
  });
  // CancelAll from inside a callback stops the rest of that owner's items.
  Node* other = root.Add<Node>("other");
  int other_calls = 0;
  s.Delay(other, 0.05f, [&] { s.CancelAll(other); });
  s.Repeat(other, 0.01f, -1, [&] { ++other_calls; });
  for (frame = 0; frame < 10; ++frame) s.Update(1.f / 60, 1.f / 60);
  EXPECT_EQ(log, (std::vector<std::string>{"first@0", "chained@1"}));
  EXPECT_EQ(calls, 2);
  EXPECT_GE(other_calls, 3);
  const int stopped_at = other_calls;
  Frames(10);
  EXPECT_EQ(other_calls, stopped_at);

  // A throwing callback is logged and the others still run.
  LogCapture capture;
  int ok = 0;
  s.Delay(owner, 0.f, [] { throw std::runtime_error("broken handler"); });
  s.Delay(owner, 0.f, [&] { ++ok; });
  Frames(1);
  EXPECT_TRUE(capture.Contains(LogLevel::Error, "broken handler"));
  EXPECT_EQ(ok, 1);
}

namespace {

Routine Child(std::vector<std::string>* log) {
  log->push_back("child");
  co_await NextFrame();
  log->push_back("child-end");
}

Routine Script(std::vector<std::string>* log, int* frame, bool* flag) {
  log->push_back("begin@" + std::to_string(*frame));
  co_await NextFrame();
  log->push_back("next@" + std::to_string(*frame));
  co_await WaitSeconds(0.5f);  // 30 frames of game time at scale 1; 60 at 0.5
  log->push_back("game@" + std::to_string(*frame));
  co_await WaitRealSeconds(0.5f);
  log->push_back("real@" + std::to_string(*frame));
  WaitUntil flagged([flag] { return *flag; });
  co_await flagged;
  log->push_back("until@" + std::to_string(*frame));
  co_await Child(log);
  log->push_back("end@" + std::to_string(*frame));
}

}  // namespace

TEST_F(TimerTest, RoutineWaitsInGameAndRealTime) {
  std::vector<std::string> log;
  int frame = 0;
  bool flag = false;
  auto h = s.Start(owner, Script(&log, &frame, &flag));
  EXPECT_EQ(log, (std::vector<std::string>{"begin@0"}));  // runs at once up to its first wait
  // Game time at half speed: the 0.5 s game wait takes 1 s of frames, the real wait 0.5 s.
  for (frame = 1; frame <= 120; ++frame) {
    if (frame == 100) flag = true;
    s.Update(0.5f / 60, 1.f / 60);
  }
  const std::vector<std::string> expected = {"begin@0", "next@1", "game@61", "real@91",
                                             "until@100", "child", "child-end", "end@101"};
  EXPECT_EQ(log, expected);
  EXPECT_FALSE(h.IsActive());
  EXPECT_EQ(s.ActiveCount(), 0);
}

TEST_F(TimerTest, RoutineCancelledFromInsideAndFailures) {
  bool freed = false;
  TimerHandle h;
  int steps = 0;
  h = s.Start(owner, [](TimerHandle* self, int* steps, bool* freed) -> Routine {
    FrameProbe probe(freed);
    for (;;) {
      if (++*steps == 3) self->Cancel();
      co_await NextFrame();
    }
  }(&h, &steps, &freed));
  Frames(10);
  EXPECT_EQ(steps, 3);
  EXPECT_TRUE(freed);

  LogCapture capture;
  bool after = false;
  s.Start(owner, []() -> Routine {
    co_await NextFrame();
    throw std::runtime_error("routine broke");
  }());
  s.Start(owner, [](bool* after) -> Routine {
    co_await NextFrame();
    co_await NextFrame();
    *after = true;
  }(&after));
  Frames(3);
  EXPECT_TRUE(capture.Contains(LogLevel::Error, "routine broke"));
  EXPECT_TRUE(after);
  EXPECT_EQ(s.ActiveCount(), 0);

  // Cancelling a waiting routine from outside frees its frame at once.
  bool freed2 = false;
  auto waiting = s.Start(owner, [](bool* freed) -> Routine {
    FrameProbe probe(freed);
    co_await WaitSeconds(100);
  }(&freed2));
  s.CancelAll(owner);
  EXPECT_TRUE(freed2);
  EXPECT_FALSE(waiting.IsActive());
}

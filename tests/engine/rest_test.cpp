// When the frame loop may sleep: the scheduler's next due item and the app's rest decision.
#include <dirent.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/animation.h"
#include "engine/app.h"
#include "engine/audio.h"
#include "engine/resources.h"
#include "engine/timer.h"
#include "engine/tween.h"
#include "engine/widgets.h"

using namespace eng;

namespace {

Routine WaitThenFrames(float seconds) {
  co_await WaitSeconds(seconds);
  for (;;) co_await NextFrame();
}

Routine WaitReal(float seconds) { co_await WaitRealSeconds(seconds); }

TEST(SchedulerNextDue, EachKindOfItem) {
  auto owner = std::make_shared<int>(0);
  struct Case {
    const char* what;
    std::function<void(Scheduler&)> add;
    float time_scale;
    double due;
  };
  const double kNever = std::numeric_limits<double>::infinity();
  Case cases[] = {
      {"nothing", [](Scheduler&) {}, 1, kNever},
      {"delay", [&](Scheduler& s) { s.Delay(owner, 0.7f, [] {}); }, 1, 0.7},
      {"delay at half speed", [&](Scheduler& s) { s.Delay(owner, 0.7f, [] {}); }, 0.5f, 1.4},
      {"game delay while paused", [&](Scheduler& s) { s.Delay(owner, 0.7f, [] {}); }, 0, kNever},
      {"real delay while paused", [&](Scheduler& s) { s.Delay(owner, 0.7f, [] {}, true); }, 0, 0.7},
      {"repeat, first call", [&](Scheduler& s) { s.Repeat(owner, 1.f, -1, [] {}, 0.25f); }, 1, 0.25},
      {"once-per-frame repeat", [&](Scheduler& s) { s.Repeat(owner, 0.f, -1, [] {}); }, 1, 0},
      {"fixed tick", [&](Scheduler& s) { s.FixedTick(owner, 50, [](float) {}); }, 1, 0.02},
      {"routine waiting seconds", [&](Scheduler& s) { s.Start(owner, WaitThenFrames(2)); }, 1, 2},
      {"routine waiting real seconds", [&](Scheduler& s) { s.Start(owner, WaitReal(3)); }, 0, 3},
      {"earliest wins", [&](Scheduler& s) {
         s.Delay(owner, 3.f, [] {});
         s.Delay(owner, 0.4f, [] {});
       }, 1, 0.4},
      {"cancelled items do not count", [&](Scheduler& s) { s.Delay(owner, 0.4f, [] {}).Cancel(); }, 1, kNever},
  };
  for (const Case& c : cases) {
    Scheduler s;
    c.add(s);
    double due = s.NextDue(c.time_scale);
    if (std::isinf(c.due))
      EXPECT_TRUE(std::isinf(due)) << c.what << ": " << due;
    else
      EXPECT_NEAR(due, c.due, 1e-5) << c.what;
  }
}

TEST(SchedulerNextDue, CountsDownAndRoutinesWakeToFrames) {
  auto owner = std::make_shared<int>(0);
  Scheduler s;
  s.Start(owner, WaitThenFrames(0.5f));
  s.Update(0.2f, 0.2f);
  EXPECT_NEAR(s.NextDue(), 0.3, 1e-5);
  s.Update(0.3f, 0.3f);  // the wait is over: from now on it wants every frame
  EXPECT_EQ(s.NextDue(), 0);
}

TEST(AppRest, SleepsOnlyWhenThePictureStandsStill) {
  App app;
  auto* img = app.canvas().Add<Image>("Img");
  img->size = {100, 100};
  app.Frame(1.f / 60);
  EXPECT_EQ(app.RestSeconds(), 0) << "the first picture is new";
  app.Frame(1.f / 60);
  EXPECT_DOUBLE_EQ(app.RestSeconds(), App::kMaxRestWait) << "nothing due: the longest sleep";

  Delay(img, 0.2f, [img] { img->position = {10, 0}; });
  EXPECT_NEAR(app.RestSeconds(), 0.2, 1e-5);
  app.Frame(0.2f);  // the delay moves the image: the next frame is not a rest
  EXPECT_EQ(app.RestSeconds(), 0);
  app.Frame(1.f / 60);
  EXPECT_GT(app.RestSeconds(), 0);

  auto tween = LocalMoveX(img, 300, 1.f);
  EXPECT_EQ(app.RestSeconds(), 0) << "a tween is running";
  app.Advance(1.2f);
  app.Frame(1.f / 60);
  EXPECT_GT(app.RestSeconds(), 0) << "the tween ended";

  // A change made outside any tween or timer (as input would make) is a new picture.
  img->color = Color::Rgb(0xFF0000);
  app.Frame(1.f / 60);
  EXPECT_EQ(app.RestSeconds(), 0);

  bool busy = true;
  app.AddFrameHook([] {}, [&busy] { return busy; });
  app.Frame(1.f / 60);
  EXPECT_EQ(app.RestSeconds(), 0) << "a frame hook has work in flight";
  busy = false;
  EXPECT_GT(app.RestSeconds(), 0);
}

// Endless tweens on nodes that are not drawn do not keep the loop awake; anything that may show
// does (a drawn node's tween, a callback, a plain value).
TEST(AppRest, TweensOnNodesNotDrawnDoNotCount) {
  struct Case {
    const char* what;
    std::function<void(App&, Node* page, Node* spinner)> setup;
    bool rests;
  };
  NodePtr detached;
  auto spin = [](Node* n) { return Rotate(n, -360.f, 1.2f).SetRelative().SetEase(Ease::Linear).SetLoops(-1); };
  Case cases[] = {
      {"spinner on a drawn page", [&](App&, Node*, Node* s) { spin(s); }, false},
      {"spinner hidden itself", [&](App&, Node*, Node* s) { spin(s); s->SetActive(false); }, true},
      {"spinner under a hidden page", [&](App&, Node* p, Node* s) { spin(s); p->SetActive(false); }, true},
      {"spinner under a transparent page", [&](App&, Node* p, Node* s) { spin(s); p->group_alpha = 0; }, true},
      {"spinner outside the tree", [&](App&, Node*, Node* s) {
         detached = s->Detach();
         spin(detached.get());
       }, true},
      {"hidden, with a step callback", [&](App&, Node* p, Node* s) {
         spin(s).OnStepComplete([] {});
         p->SetActive(false);
       }, false},
      {"fading the hidden page's parent in", [&](App&, Node* p, Node* s) {
         spin(s);
         p->group_alpha = 0;
         FadeGroup(p, 1.f, 2.f);
       }, false},
      {"a plain value", [&](App& app, Node*, Node*) { Float(&app.canvas(), 0, 1, 2.f, [](float) {}); }, false},
      {"paused on a drawn page", [&](App&, Node*, Node* s) { spin(s).Pause(); }, true},
  };
  for (const Case& c : cases) {
    App app;
    auto* page = app.canvas().Add<Node>("Page");
    auto* spinner = page->Add<Image>("Spinner");
    spinner->size = {40, 40};
    c.setup(app, page, spinner);
    app.Frame(1.f / 60);
    app.Frame(1.f / 60);
    if (c.rests)
      EXPECT_GT(app.RestSeconds(), 0) << c.what;
    else
      EXPECT_EQ(app.RestSeconds(), 0) << c.what;
  }
}

// Decoration alone (a decorative node's tween or keyframes) draws at the decorative rate; any
// other change brings back the full rate.
TEST(AppRest, DecorationAloneRunsAtTheDecorativeRate) {
  App app;
  auto* halo = app.canvas().Add<Image>("Halo");
  halo->decorative = true;
  auto* title = app.canvas().Add<Image>("Title");
  Rotate(halo, -360.f, 4.5f).SetRelative().SetEase(Ease::Linear).SetLoops(-1);
  app.Frame(1.f / 60);
  EXPECT_EQ(app.RestSeconds(), 0) << "the first picture is new";
  app.Frame(1.f / 60);
  EXPECT_NEAR(app.RestSeconds(), 1.0 / App::kDecorativeRate, 1e-9) << "only the halo turns";
  app.decorative_rate = 0;
  EXPECT_EQ(app.RestSeconds(), 0) << "decorative rate 0: the full rate";
  app.decorative_rate = App::kDecorativeRate;

  auto tween = LocalMoveX(title, 300, 1.f);
  app.Frame(1.f / 60);
  EXPECT_EQ(app.RestSeconds(), 0) << "the title moves too";
  tween.Kill();

  // A child of a decorative node is decoration; keyframes on it change the picture alone.
  KillTweens(halo);
  auto* spark = halo->Add<Image>("Spark");
  AnimClip clip;
  clip.Add(AnimTrack(AnimProperty::Rotation, {{0, 0}, {1, 90}}));
  spark->animation().AddClip("turn", clip);
  spark->animation().Play("turn");
  app.Frame(1.f / 60);
  app.Frame(1.f / 60);
  EXPECT_NEAR(app.RestSeconds(), 1.0 / App::kDecorativeRate, 1e-9) << "the spark's keyframes alone";
  halo->decorative = false;
  app.Frame(1.f / 60);
  EXPECT_EQ(app.RestSeconds(), 0) << "the same keyframes, not decoration";
}

// A looping keyframe clip in a still stretch (a shake that plays every two seconds) sleeps until
// it moves again, not a moment longer: the shake starts on time.
TEST(AppRest, StillStretchOfALoopWakesWhenItMovesAgain) {
  App app;
  auto* btn = app.canvas().Add<Image>("Button");
  AnimClip clip;
  clip.length = 2.f;
  clip.Add(AnimTrack(AnimProperty::Rotation, {{0, 0}, {0.12f, -12}, {0.24f, 12}, {0.36f, 0}}, AnimInterp::Smooth));
  btn->animation().AddClip("idle", clip);
  btn->animation().Play("idle");
  app.Frame(1.f / 60);
  app.Advance(1.f);  // inside the still stretch
  EXPECT_DOUBLE_EQ(app.RestSeconds(), App::kMaxRestWait);
  app.Frame(0.5f);
  app.Frame(0.2f);  // 1.7 s into the loop (and the first frame's sixtieth)
  ASSERT_NEAR(btn->animation().time(), 1.7, 0.02);
  EXPECT_NEAR(app.RestSeconds(), 2.0 - btn->animation().time(), 1e-4);
  app.time_scale = 0.5f;
  EXPECT_NEAR(app.RestSeconds(), App::kMaxRestWait, 1e-3) << "0.3 game seconds are 0.6 real ones";
  app.time_scale = 1;
  app.Frame(0.3f);  // the shake plays again: every frame changes
  app.Frame(1.f / 60);
  EXPECT_EQ(app.RestSeconds(), 0);
  EXPECT_EQ(btn->animation().SecondsUntilChange(), 0);
  btn->animation().Stop();
  EXPECT_TRUE(std::isinf(btn->animation().SecondsUntilChange()));
}

int ThreadCount() {
  int n = 0;
  if (DIR* d = opendir("/proc/self/task")) {
    while (dirent* e = readdir(d)) n += e->d_name[0] != '.';
    closedir(d);
  }
  return n;
}

// The audio device opens with the first cue and closes (SDL's audio thread with it) on Close;
// a player that may not open one never does.
TEST(AudioDevice, OpensOnDemandAndCloses) {
  setenv("SDL_AUDIODRIVER", "dummy", 1);  // a device that needs no sound card
  SetAssetsDir(std::string(PRISMORA_SOURCE_DIR) + "/assets");
  {
    AudioPlayer audio;
    audio.Play("balldown");
    EXPECT_FALSE(audio.device_open()) << "no device allowed";
  }
  const int threads = ThreadCount();
  AudioPlayer audio;
  audio.SetDeviceAllowed(true);
  EXPECT_FALSE(audio.device_open()) << "nothing played yet";
  audio.Play("balldown");
  ASSERT_TRUE(audio.device_open());
  EXPECT_GT(ThreadCount(), threads) << "SDL's audio thread";
  audio.Close();
  EXPECT_FALSE(audio.device_open());
  EXPECT_EQ(ThreadCount(), threads) << "the audio thread is gone";
  audio.Play("balldown");
  EXPECT_TRUE(audio.device_open()) << "opened again on demand";
  audio.SetDeviceAllowed(false);
  EXPECT_FALSE(audio.device_open());
  EXPECT_EQ(audio.played().size(), 2u) << "every cue is recorded, device or not";
}

}  // namespace

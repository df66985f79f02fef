// One frame of a busy scene: 2,000 image nodes, 500 running tweens and a few hundred timers.
// Measures the CPU time of TweenManager + Scheduler updates plus building the draw list, and
// each part alone. Run: build/bench_scene (see docs/PERFORMANCE.md, "Scene update").
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "engine/draw.h"
#include "engine/node.h"
#include "engine/render.h"
#include "engine/timer.h"
#include "engine/tween.h"
#include "engine/widgets.h"

namespace {

constexpr int kNodes = 2000;
constexpr int kTweens = 500;
constexpr float kDt = 1.f / 60;

eng::Routine Waiter() {
  for (;;) {
    co_await eng::NextFrame();
    co_await eng::WaitSeconds(0.25f);
  }
}

// The scene and its running time objects, built once per benchmark.
struct Scene {
  eng::TweenManager tweens;
  eng::Scheduler scheduler;
  eng::Node root{"Canvas"};
  std::vector<eng::Node*> images;
  int ticks = 0;

  Scene() {
    eng::TweenManager::SetCurrent(&tweens);
    eng::Scheduler::SetCurrent(&scheduler);
    root.size = {1080, 1920};
    // 20 rows of 100 images under row containers (a shallow tree like a level screen).
    for (int r = 0; r < kNodes / 100; ++r) {
      auto* row = root.Add<eng::Node>("row");
      row->position = {0, -900.f + r * 90};
      row->size = {1080, 80};
      for (int c = 0; c < 100; ++c) {
        auto* img = row->Add<eng::Image>("img");
        img->size = {40, 40};
        img->position = {-500.f + c * 10, 0};
        img->color = eng::Color::Rgb(0x3080F0);
        images.push_back(img);
      }
    }
    // 500 endless tweens of every kind, spread over the nodes.
    for (int i = 0; i < kTweens; ++i) {
      eng::Node* n = images[i * (kNodes / kTweens)];
      const float d = 0.5f + (i % 7) * 0.1f;
      switch (i % 5) {
        case 0:
          eng::LocalMove(n, n->LocalPosition() + eng::Vec2(0, 30), d).SetLoops(-1, eng::LoopType::Yoyo);
          break;
        case 1:
          eng::Rotate(n, -360, d).SetRelative().SetEase(eng::Ease::Linear).SetLoops(-1);
          break;
        case 2:
          eng::Scale(n, 0.7f, d).SetEase(eng::Ease::InOutSine).SetLoops(-1, eng::LoopType::Yoyo);
          break;
        case 3:
          eng::FadeGroup(n, 0.2f, d).SetLoops(-1, eng::LoopType::Yoyo);
          break;
        case 4: {
          eng::Vec2 p = n->LocalPosition();
          eng::LocalMovePath(n, {p + eng::Vec2(40, 60), p + eng::Vec2(80, 0), p}, d,
                             eng::PathType::CatmullRom, 10)
              .SetLoops(-1, eng::LoopType::Restart);
          break;
        }
      }
    }
    // Timers: 200 repeats, 100 routines, one fixed tick.
    for (int i = 0; i < 200; ++i) scheduler.Repeat(images[i], 0.1f, -1, [this] { ++ticks; });
    for (int i = 0; i < 100; ++i) scheduler.Start(images[200 + i], Waiter());
    scheduler.FixedTick(&root, 50, [this](float) { ++ticks; });
  }
  ~Scene() {
    eng::TweenManager::SetCurrent(nullptr);
    eng::Scheduler::SetCurrent(nullptr);
  }
};

void BM_SceneFrame(benchmark::State& state) {
  Scene scene;
  eng::DrawList list;
  for (auto _ : state) {
    scene.scheduler.Update(kDt, kDt);
    scene.tweens.Update(kDt, kDt);
    list.Clear();
    eng::BuildDrawList(scene.root, list);
    benchmark::DoNotOptimize(list.items.data());
  }
  state.counters["tweens"] = scene.tweens.RunningCount();
  state.counters["timers"] = scene.scheduler.ActiveCount();
  state.counters["draw_items"] = static_cast<double>(list.items.size());
}
BENCHMARK(BM_SceneFrame)->Unit(benchmark::kMicrosecond);

void BM_TweenUpdate(benchmark::State& state) {
  Scene scene;
  for (auto _ : state) scene.tweens.Update(kDt, kDt);
  state.counters["tweens"] = scene.tweens.RunningCount();
}
BENCHMARK(BM_TweenUpdate)->Unit(benchmark::kMicrosecond);

void BM_SchedulerUpdate(benchmark::State& state) {
  Scene scene;
  for (auto _ : state) scene.scheduler.Update(kDt, kDt);
  state.counters["timers"] = scene.scheduler.ActiveCount();
}
BENCHMARK(BM_SchedulerUpdate)->Unit(benchmark::kMicrosecond);

void BM_BuildDrawList(benchmark::State& state) {
  Scene scene;
  eng::DrawList list;
  for (auto _ : state) {
    list.Clear();
    eng::BuildDrawList(scene.root, list);
    benchmark::DoNotOptimize(list.items.data());
  }
  state.counters["draw_items"] = static_cast<double>(list.items.size());
}
BENCHMARK(BM_BuildDrawList)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

// Making the levels past the table: wall time of MakeEndlessLevel (ten candidates drawn and
// graded by the exact search, the pick's MinSteps) over a run of level numbers for each of the
// three table curves, and what Ready costs the main thread once the worker has made a level.
//
//   build/bench_endless [--count=N] [--first=ID]   (default: 200 levels from 1001)
//
// Prints the median, p99 and worst time per curve and the slowest level; then times the main
// thread's side of the worker (Prefetch + Ready polls) for one level.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "engine/log.h"
#include "profile/endless_levels.h"

using namespace prismora;

int main(int argc, char** argv) {
  int count = 200, first = 1001;
  for (int i = 1; i < argc; ++i) {
    if (!std::strncmp(argv[i], "--count=", 8)) count = std::max(1, std::atoi(argv[i] + 8));
    else if (!std::strncmp(argv[i], "--first=", 8)) first = std::max(2, std::atoi(argv[i] + 8));
    else {
      std::fprintf(stderr, "usage: bench_endless [--count=N] [--first=ID]\n");
      return 2;
    }
  }
  eng::SetLogEnabled(false);
  for (int ab = 0; ab < 3; ++ab) {
    std::vector<double> ms;
    int slowest = first;
    double worst = 0;
    for (int id = first; id < first + count; ++id) {
      const EndlessMade m = MakeEndlessLevel(id, ab);
      if (!m.level) {
        std::fprintf(stderr, "level %d (curve %d): %s\n", id, ab, m.error.c_str());
        return 1;
      }
      ms.push_back(m.seconds * 1000);
      if (ms.back() > worst) worst = ms.back(), slowest = id;
    }
    std::sort(ms.begin(), ms.end());
    std::printf("%-8s levels %d..%d: median %.1f ms, p99 %.1f ms, worst %.1f ms (level %d)\n",
                curve::CurveFor(ab).name, first, first + count - 1, ms[ms.size() / 2],
                ms[std::min(ms.size() - 1, ms.size() * 99 / 100)], worst, slowest);
  }
  // The main thread's side: a Prefetch, then one Ready poll a frame until the level is there.
  EndlessLevels& e = EndlessLevels::Instance();
  double longest = 0;
  int frames = 0;
  auto call = [&](auto fn) {
    const auto t0 = std::chrono::steady_clock::now();
    auto r = fn();
    longest = std::max(longest, std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count());
    return r;
  };
  call([&] { e.Prefetch(first + count, 0); return 0; });
  while (!call([&] { return e.Ready(first + count, 0); })) {
    ++frames;
    std::this_thread::sleep_for(std::chrono::microseconds(16667));
  }
  std::printf("worker: level %d ready after %d frames; longest main-thread call %.1f us\n", first + count, frames, longest);
  EndlessLevels::ResetForTests();
  return 0;
}

// The bare SDL2 window the game's rest and start-up figures are compared with: a 540 x 960
// window with an accelerated renderer that presents one cleared frame, then waits in
// SDL_WaitEventTimeout (at most 0.5 s at a time, as the game's resting loop does) and presents
// again only when the window was exposed.
//
//   xvfb-run -a build/bench_rest_anchor [--seconds=S] [--pointer]
//
// --pointer: a thread pushes 120 mouse motion events a second, as bench_rest's pointer row does
// (the window takes each one and draws nothing).
// --seconds=S (default 10): prints its CPU (user + system, every thread) and wake-ups per second
// over S seconds after 3 s of settling. --seconds=0: exits right after the first frame (the
// start-up anchor: a program that opens a window and shows one frame).
#include <SDL.h>
#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace {

double CpuSeconds() {
  rusage ru{};
  getrusage(RUSAGE_SELF, &ru);
  auto sec = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
  return sec(ru.ru_utime) + sec(ru.ru_stime);
}

double WallSeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void Present(SDL_Renderer* r) {
  SDL_SetRenderDrawColor(r, 40, 30, 70, 255);
  SDL_RenderClear(r);
  SDL_RenderPresent(r);
}

// Runs the resting loop for `seconds`; returns the wake-ups.
int Rest(SDL_Renderer* r, double seconds, bool* quit) {
  int wakeups = 0;
  double end = WallSeconds() + seconds;
  while (!*quit) {
    double left = end - WallSeconds();
    if (left <= 0) break;
    SDL_Event e;
    int ms = static_cast<int>(left < 0.5 ? left * 1000 + 1 : 500);
    if (SDL_WaitEventTimeout(&e, ms)) {
      do {
        if (e.type == SDL_QUIT) *quit = true;
        if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_EXPOSED) Present(r);
      } while (SDL_PollEvent(&e));
    }
    ++wakeups;
  }
  return wakeups;
}

}  // namespace

int main(int argc, char** argv) {
  double seconds = 10;
  bool pointer = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--seconds=", 10) == 0 && std::atof(argv[i] + 10) >= 0) {
      seconds = std::atof(argv[i] + 10);
    } else if (std::strcmp(argv[i], "--pointer") == 0) {
      pointer = true;
    } else {
      std::fprintf(stderr, "usage: bench_rest_anchor [--seconds=S] [--pointer] (S >= 0)\n");
      return 2;
    }
  }
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    std::fprintf(stderr, "bench_rest_anchor: %s\n", SDL_GetError());
    return 1;
  }
  SDL_Window* w = SDL_CreateWindow("anchor", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, 540, 960,
                                   SDL_WINDOW_SHOWN | SDL_WINDOW_RESIZABLE);
  SDL_Renderer* r = w ? SDL_CreateRenderer(w, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC) : nullptr;
  if (!r) {
    std::fprintf(stderr, "bench_rest_anchor: %s\n", SDL_GetError());
    return 1;
  }
  Present(r);
  if (seconds > 0) {
    bool quit = false;
    std::atomic<bool> stop{false};
    std::thread mover;
    if (pointer)
      mover = std::thread([&stop] {
        for (int i = 0; !stop; ++i) {
          SDL_Event e{};
          e.type = SDL_MOUSEMOTION;
          e.motion.x = 64 + i % 8;
          e.motion.y = 336;
          SDL_PushEvent(&e);
          std::this_thread::sleep_for(std::chrono::microseconds(8333));
        }
      });
    Rest(r, 3, &quit);
    double cpu0 = CpuSeconds(), wall0 = WallSeconds();
    int wakeups = Rest(r, seconds, &quit);
    double wall = WallSeconds() - wall0;
    stop = true;
    if (mover.joinable()) mover.join();
    std::printf("%-12s %8s %10s\n%-12s %8.2f %10.1f\n", "row", "CPU %", "wakeups/s", pointer ? "anchor-ptr" : "anchor",
                100.0 * (CpuSeconds() - cpu0) / wall, wakeups / wall);
  }
  SDL_DestroyRenderer(r);
  SDL_DestroyWindow(w);
  SDL_Quit();
  return 0;
}

// web_platform.cpp - the browser build's loop, record copy and page hooks.
#include "engine/web_platform.h"

#include <emscripten.h>

#include <SDL.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/app.h"
#include "engine/log.h"
#include "engine/script.h"

namespace eng {

namespace {

// Suspends the program (ASYNCIFY) until the browser's next animation frame.
EM_ASYNC_JS(void, WaitAnimationFrame, (), {
  await new Promise(function(resolve) { requestAnimationFrame(function() { resolve(); }); });
});

struct PageScript {
  bool pending = false;
  bool running = false;
  std::string text;
  std::string result = "idle";  // "running", "ok" or "error: ..."
};

PageScript& Script() {
  static PageScript s;
  return s;
}

App*& CurrentApp() {
  static App* app = nullptr;
  return app;
}

// CPU time of the recent frames, in ms.
struct FrameTimes {
  std::vector<double> ms = std::vector<double>(600, 0.0);
  size_t next = 0, count = 0;
  double last_wait_end = 0;  // when the last wait for the browser ended
  double waited_ms = 0;      // all waits so far
  void Add(double v) {
    ms[next] = v;
    next = (next + 1) % ms.size();
    count = std::min(count + 1, ms.size());
  }
};

FrameTimes& Times() {
  static FrameTimes t;
  return t;
}

}  // namespace

void RunWebLoop(App& app) {
  CurrentApp() = &app;
  // Each frame waits for the browser's next one; page scripts run frame by frame the same way.
  // The CPU time of a frame is what runs from the end of one wait to the start of the next
  // (the drawing of one frame and the update of the next), in the loop and in page scripts.
  int hook = app.AddFrameHook([] {
    FrameTimes& t = Times();
    double now = emscripten_get_now();
    if (t.last_wait_end > 0) t.Add(now - t.last_wait_end);
    WaitAnimationFrame();
    t.last_wait_end = emscripten_get_now();
    t.waited_ms += t.last_wait_end - now;
  });
  bool first = true;
  Uint64 last = SDL_GetPerformanceCounter();
  const double freq = static_cast<double>(SDL_GetPerformanceFrequency());
  while (!app.quitting()) {
    PageScript& s = Script();
    if (s.pending) {
      s.pending = false;
      s.running = true;
      s.result = "running";
      std::vector<ScriptCommand> cmds;
      std::string error;
      bool ok = ParseScript(s.text, &cmds, &error) && RunScript(app, cmds, &error, false);
      s.result = ok ? "ok" : "error: " + error;
      if (!ok) LogWarning("page script: " + error);
      s.running = false;
      last = SDL_GetPerformanceCounter();
      continue;
    }
    Uint64 now = SDL_GetPerformanceCounter();
    float dt = static_cast<float>((now - last) / freq);
    last = now;
    // A hidden tab gets no frames; coming back must not fling animations.
    app.Frame(std::min(dt, 0.1f));
    if (first) {
      first = false;
      EM_ASM({ if (Module.prismoraFirstFrame) Module.prismoraFirstFrame(); });
    }
  }
  app.RemoveFrameHook(hook);
  CurrentApp() = nullptr;
}

double WebDisplayWaitSeconds() { return Times().waited_ms / 1000.0; }

void WebPersistRecord() {
  MAIN_THREAD_ASYNC_EM_ASM({
    var s = Module.prismoraRecord || (Module.prismoraRecord = { busy: false, again: false, saved: 0, failed: 0 });
    if (s.busy) { s.again = true; return; }
    var run = function() {
      s.busy = true;
      s.again = false;
      FS.syncfs(false, function(err) {
        s.busy = false;
        if (err) { s.failed++; console.warn('prismora: the record could not be copied to IndexedDB: ' + err); }
        else s.saved++;
        if (s.again) run();
      });
    };
    run();
  });
}

}  // namespace eng

// ---- hooks the page calls (web/shell.js wraps them as window.prismora) ----

extern "C" {

// Queues a script (the --script commands); 0 when taken, 1 while another one runs.
EMSCRIPTEN_KEEPALIVE int prismora_web_script(const char* text) {
  auto& s = eng::Script();
  if (s.pending || s.running) return 1;
  s.text = text ? text : "";
  s.pending = true;
  s.result = "running";
  return 0;
}

// "idle", "running", "ok" or "error: ..." for the last script.
EMSCRIPTEN_KEEPALIVE const char* prismora_web_script_result() { return eng::Script().result.c_str(); }

// The live node tree as JSON (what the script command dump writes).
EMSCRIPTEN_KEEPALIVE const char* prismora_web_dump() {
  static std::string tree;
  tree = eng::CurrentApp() ? eng::CurrentApp()->DumpTree() : "{}";
  return tree.c_str();
}

// FrameTimesJson (engine/script.h) of the last frames of the game's loop and page scripts.
EMSCRIPTEN_KEEPALIVE const char* prismora_web_frame_stats() {
  static std::string text;
  auto& t = eng::Times();
  text = eng::FrameTimesJson(std::vector<double>(t.ms.begin(), t.ms.begin() + static_cast<long>(t.count)));
  return text.c_str();
}

// Forgets the frames so far (a measurement starts afresh).
EMSCRIPTEN_KEEPALIVE void prismora_web_frame_stats_reset() {
  eng::Times().count = 0;
  eng::Times().next = 0;
}

}

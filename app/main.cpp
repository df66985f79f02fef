// build/prismora: the game's program. Parses the command line, makes the app and runs it.
#include <SDL.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>

#include "app/game_entry.h"
#include "app/window_state.h"
#include "engine/app.h"
#include "engine/log.h"
#include "engine/paths.h"
#include "engine/resources.h"
#include "engine/script.h"
#include "engine/settings.h"
#ifdef __EMSCRIPTEN__
#include "engine/web_platform.h"
#endif

namespace {

const char* kUsage =
    "usage: prismora [options]\n"
    "  --data-dir DIR     where the player record and settings live (default: XDG data dir)\n"
    "  --assets DIR       packaged resources (default: assets beside the program, or installed)\n"
    "  --settings FILE    settings file (JSON)\n"
    "  --headless         no window\n"
    "  --script FILE      drive the game with a script (tap/wait/shot/dump/key/quit)\n"
    "  --debug            debug mode\n"
    "  --window WxH       window size in pixels (default 540x960)\n"
    "  --help             this text\n";

int Fail(const std::string& msg) {
  std::fprintf(stderr, "prismora: %s\n%s", msg.c_str(), kUsage);
  return 2;
}

int Run(int argc, char** argv);

}  // namespace

int main(int argc, char** argv) {
  // A file-system fault anywhere in start-up (a path longer than the system allows, a folder
  // that cannot be read) is a clear message and exit code 1, never an abort.
  try {
    return Run(argc, argv);
  } catch (const std::filesystem::filesystem_error& e) {
    std::fprintf(stderr, "prismora: file system error: %s\n", e.what());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "prismora: %s\n", e.what());
  }
  return 1;
}

namespace {

int Run(int argc, char** argv) {
  std::string data_dir, assets_dir, settings_file, script_file;
  bool headless = false, debug_flag = false;
  int win_w = 540, win_h = 960;
  bool window_given = false;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    // An empty value is refused too: an empty --data-dir would quietly mean the default one.
    auto value = [&](std::string* out) {
      if (i + 1 >= argc || argv[i + 1][0] == '\0') return false;
      *out = argv[++i];
      return true;
    };
    if (a == "--help" || a == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    } else if (a == "--data-dir") {
      if (!value(&data_dir)) return Fail("--data-dir needs a folder");
    } else if (a == "--assets") {
      if (!value(&assets_dir)) return Fail("--assets needs a folder");
    } else if (a == "--settings") {
      if (!value(&settings_file)) return Fail("--settings needs a file");
    } else if (a == "--script") {
      if (!value(&script_file)) return Fail("--script needs a file");
    } else if (a == "--headless") {
      headless = true;
    } else if (a == "--debug") {
      debug_flag = true;
    } else if (a == "--window") {
      std::string v;
      if (!value(&v)) return Fail("--window needs WxH");
      int w = 0, h = 0;
      char x = 0, extra = 0;
      if (std::sscanf(v.c_str(), "%d%c%d%c", &w, &x, &h, &extra) != 3 || x != 'x' || w < 100 || h < 100 ||
          w > 10000 || h > 10000)
        return Fail("--window needs WxH with sizes from 100 to 10000, got \"" + v + "\"");
      window_given = true;
      win_w = w;
      win_h = h;
    } else {
      return Fail("unknown option \"" + a + "\"");
    }
  }

  std::vector<eng::ScriptCommand> script;
  const bool scripted = !script_file.empty();
  if (scripted) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(script_file, ec))
      return Fail("the script " + script_file + " is not a readable file");
    std::ifstream in(script_file, std::ios::binary);
    if (!in) return Fail("cannot read script " + script_file);
    std::ostringstream ss;
    ss << in.rdbuf();
    if (in.bad()) return Fail("cannot read script " + script_file);
    std::string error;
    if (!eng::ParseScript(ss.str(), &script, &error)) {
      std::fprintf(stderr, "prismora: %s: %s\n", script_file.c_str(), error.c_str());
      return 2;
    }
  }

  if (!assets_dir.empty()) eng::SetAssetsDir(assets_dir);
  if (data_dir.empty()) data_dir = eng::DefaultDataDir();
  if (!eng::EnsureDir(data_dir)) {
    std::fprintf(stderr, "prismora: cannot create the data folder %s\n", data_dir.c_str());
    return 1;
  }
  if (settings_file.empty()) {
    std::string candidate = eng::JoinPath(data_dir, "settings.json");
    std::error_code ec;
    if (std::filesystem::exists(candidate, ec)) settings_file = candidate;
  }

  prismora::LaunchOptions opts;
  opts.data_dir = data_dir;
  opts.settings_file = settings_file;
  opts.settings = settings_file.empty() ? eng::Settings{} : eng::Settings::Load(settings_file);
  opts.debug = debug_flag || opts.settings.debug;
  // Outside debug mode info lines are off from the start (the window, the native layer and the
  // screen ratio are normal events, not news); warnings and errors still reach stderr.
  if (!opts.debug) eng::SetLogMinLevel(eng::LogLevel::Warning);
  opts.scripted = scripted;

  // The window as the player left it (a played window only; scripts and --window size their own).
  const bool remember_window = !headless && !scripted;
  const std::string window_file = eng::JoinPath(data_dir, "window.json");
  std::optional<prismora::WindowState> saved_window;
  if (remember_window) saved_window = prismora::LoadWindowState(window_file);
  if (saved_window && !window_given) {
    win_w = saved_window->width;
    win_h = saved_window->height;
  }

  if (SDL_Init(SDL_INIT_TIMER | SDL_INIT_EVENTS) != 0) {
    std::fprintf(stderr, "prismora: SDL: %s\n", SDL_GetError());
    return 1;
  }
  int rc = 0;
  {
    eng::AppOptions ao;
    ao.headless = headless;
    ao.window_width = win_w;
    ao.window_height = win_h;
    ao.vsync = script.empty();
    eng::App app(ao);
    eng::HookConnection stopOnQuit = app.on_quit.Add([] { prismora::StopGame(); });
    if (remember_window && !app.headless()) {
      if (saved_window && saved_window->fullscreen) app.SetFullscreen(true);
      app.on_window_state = [&app, window_file] {
        prismora::WindowState s;
        s.width = static_cast<int>(app.windowed_size().x);
        s.height = static_cast<int>(app.windowed_size().y);
        s.fullscreen = app.fullscreen();
        prismora::SaveWindowState(window_file, s);
      };
    }
    if (!headless && app.headless() && !scripted) {
      // Without a display there is nothing to play on; a script may still run without one.
      std::fprintf(stderr, "prismora: no window could be opened (is a display available?); "
                           "use --headless to run without one\n");
      rc = 1;
    } else if (!prismora::StartGame(app, opts)) {
      std::fprintf(stderr, "prismora: the game cannot start (see the error above)\n");
      // What start-up made goes while the app and the store are still there: the record's
      // owner must not reach a store freed at exit.
      prismora::StopGame();
      rc = 1;
    } else if (scripted) {
      // A script ends the run after its last command, with or without "quit" (an empty one
      // at once).
      std::string error;
      if (!eng::RunScript(app, script, &error)) {
        eng::SetLogEnabled(true);
        std::fprintf(stderr, "prismora: %s: %s\n", script_file.c_str(), error.c_str());
        rc = 1;
      }
      prismora::StopGame();
    } else {
#ifdef __EMSCRIPTEN__
      eng::RunWebLoop(app);
#else
      app.Run();
#endif
      prismora::StopGame();
    }
  }
  SDL_Quit();
  return rc;
}

}  // namespace

/*
 * Parses a text script of input, waits and captures into commands, then plays them against the app
 * in fixed time steps. ParseScript checks words and numbers up front and keeps key and button
 * names as text; RunScript looks those names up again, feeds the input to the app and runs the
 * frames itself. A command therefore takes effect in the frames run after it, and captures show
 * the state the earlier commands left. Both stages stop at the first error and report the script's
 * line number.
 */
#include "engine/script.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <thread>

#include "engine/app.h"
#include "engine/log.h"
#include "engine/net.h"
#include "engine/widgets_extra.h"
#ifdef __EMSCRIPTEN__
#include "engine/web_platform.h"
#endif

namespace eng {

namespace {
// Game time per frame, whatever the real time a frame takes: a wait of 0.5 s is 30 frames.
constexpr float kScriptDt = 1.f / 60.f;
// The longest wait, drag or waitnet a script may ask for (one day): a longer one could not
// be counted in frames (1e30 s would run none at all).
constexpr float kMostSeconds = kScriptMostSeconds;

// Accepts a word only when all of it is one finite number: "12px" stops after two characters and
// is refused, as are "inf" and "nan". On failure *out keeps its old value.
bool ParseFloat(const std::string& s, float* out) {
  // std::stof throws both when there is no number and when it is out of range; either way the word
  // is just not a number here.
  try {
    size_t used = 0;
    float v = std::stof(s, &used);
    if (used != s.size() || !std::isfinite(v)) return false;
    *out = v;
    return true;
  } catch (...) {
    return false;
  }
}
}  // namespace

// A null out only checks the name, which is how ParseScript uses it; on an unknown name *out is
// left alone.
bool ScriptKey(const std::string& name, Key* out) {
  static const std::pair<const char*, Key> kNames[] = {
      {"escape", Key::Escape}, {"undo", Key::Undo},   {"enter", Key::Enter}, {"backspace", Key::Backspace},
      {"left", Key::Left},     {"right", Key::Right}, {"up", Key::Up},       {"down", Key::Down},
      {"tab", Key::Tab},       {"backtab", Key::BackTab}};
  for (auto& [n, k] : kNames)
    if (name == n) {
      if (out) *out = k;
      return true;
    }
  // Digits come bare or with the prefix: "shift+5" has 7 characters, so its last one gives digit 5
  // with shift set. The length test also rules out "shift+12".
  bool shift = name.size() == 7 && name.compare(0, 6, "shift+") == 0;
  if ((name.size() == 1 || shift) && name.back() >= '0' && name.back() <= '9') {
    if (out) *out = DigitKey(name.back() - '0', shift);
    return true;
  }
  return false;
}

bool ScriptPadButton(const std::string& name, PadButton* out) {
  static const std::pair<const char*, PadButton> kNames[] = {
      {"a", PadButton::A},     {"b", PadButton::B},       {"x", PadButton::X},
      {"y", PadButton::Y},     {"back", PadButton::Back}, {"start", PadButton::Start},
      {"lb", PadButton::LeftShoulder}, {"rb", PadButton::RightShoulder}, {"up", PadButton::Up},
      {"down", PadButton::Down}, {"left", PadButton::Left}, {"right", PadButton::Right}};
  for (auto& [n, b] : kNames)
    if (name == n) {
      if (out) *out = b;
      return true;
    }
  return false;
}

// Appends to *out without clearing it. On a bad line the commands of the lines before it are
// already there, so the caller must look at the result before running them.
bool ParseScript(const std::string& text, std::vector<ScriptCommand>* out, std::string* error) {
  const std::string kMostText = std::to_string(static_cast<int>(kMostSeconds));
  std::istringstream in(text);
  std::string line;
  int n = 0;
  while (std::getline(in, line)) {
    // Blank and comment lines count too, so reported numbers match the script as an editor shows
    // it.
    ++n;
    // Splitting into words would drop the carriage return anyway, but the text of "type" is cut
    // from the raw line and would keep it.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::istringstream ls(line);
    std::vector<std::string> words;
    for (std::string w; ls >> w;) words.push_back(w);
    if (words.empty() || words[0][0] == '#') continue;
    ScriptCommand c;
    c.line = n;
    const std::string& cmd = words[0];
    auto bad = [&](const std::string& why) {
      if (error) *error = "script line " + std::to_string(n) + ": " + why + ": " + line;
      return false;
    };
    // The word count picks the form: one argument is a path, two are coordinates. A path
    // containing a space is thus read as X Y and refused.
    if (cmd == "tap") {
      if (words.size() == 2) {
        c.kind = ScriptCommand::Kind::TapPath;
        c.arg = words[1];
      } else if (words.size() == 3) {
        c.kind = ScriptCommand::Kind::TapXY;
        if (!ParseFloat(words[1], &c.x) || !ParseFloat(words[2], &c.y)) return bad("tap X Y needs two numbers");
      } else {
        return bad("tap needs a PATH or X Y");
      }
    } else if (cmd == "drag") {
      // The count is tested first, because the later tests index words that may not exist.
      if (words.size() != 6 || !ParseFloat(words[1], &c.x) || !ParseFloat(words[2], &c.y) ||
          !ParseFloat(words[3], &c.x2) || !ParseFloat(words[4], &c.y2) || !ParseFloat(words[5], &c.seconds) ||
          c.seconds < 0 || c.seconds > kMostSeconds)
        return bad("drag needs X1 Y1 X2 Y2 SECONDS (0 to " + kMostText + ")");
      c.kind = ScriptCommand::Kind::Drag;
    } else if (cmd == "wait") {
      if (words.size() != 2 || !ParseFloat(words[1], &c.seconds) || c.seconds < 0 || c.seconds > kMostSeconds)
        return bad("wait needs a number of seconds from 0 to " + kMostText);
      c.kind = ScriptCommand::Kind::Wait;
    } else if (cmd == "waitnet") {
      if (words.size() != 2 || !ParseFloat(words[1], &c.seconds) || c.seconds < 0 || c.seconds > kMostSeconds)
        return bad("waitnet needs a number of seconds from 0 to " + kMostText);
      c.kind = ScriptCommand::Kind::WaitNet;
    } else if (cmd == "shot" || cmd == "dump" || cmd == "frametimes") {
      if (words.size() != 2) return bad(cmd + " needs a file name");
      c.kind = cmd == "shot"   ? ScriptCommand::Kind::Shot
               : cmd == "dump" ? ScriptCommand::Kind::Dump
                               : ScriptCommand::Kind::FrameTimes;
      c.arg = words[1];
    } else if (cmd == "type") {
      // Cut from the line rather than joined from the words, so inner and trailing spaces survive:
      // "type  a  b" types "a  b" with both spaces between the letters. The first "type" found is
      // the command itself, as only blanks can precede it.
      size_t at = line.find("type");
      size_t start = line.find_first_not_of(" \t", at + 4);
      if (words.size() < 2 || start == std::string::npos) return bad("type needs a text");
      c.kind = ScriptCommand::Kind::Type;
      c.arg = line.substr(start);
    } else if (cmd == "key") {
      if (words.size() != 2 || !ScriptKey(words[1], nullptr))
        return bad("key needs escape, undo, enter, backspace, left, right, up, down, tab, backtab, 0-9 or shift+0-9");
      c.kind = ScriptCommand::Kind::Key;
      c.arg = words[1];
    } else if (cmd == "pad") {
      if (words.size() != 2 || !ScriptPadButton(words[1], nullptr))
        return bad("pad needs a, b, x, y, back, start, lb, rb, up, down, left or right");
      c.kind = ScriptCommand::Kind::Pad;
      c.arg = words[1];
    } else if (cmd == "quit") {
      if (words.size() != 1) return bad("quit takes no argument");
      c.kind = ScriptCommand::Kind::Quit;
    } else {
      return bad("unknown command \"" + cmd + "\"");
    }
    out->push_back(std::move(c));
  }
  return true;
}

namespace {

double DisplayWaitSeconds() {
#ifdef __EMSCRIPTEN__
  return WebDisplayWaitSeconds();
#else
  return 0;
#endif
}

}  // namespace

// Takes its own copy because it sorts. An empty list gives zeros.
std::string FrameTimesJson(std::vector<double> ms) {
  std::sort(ms.begin(), ms.end());
  // Nearest sample without interpolation: of 10 times, the median is index 5 and the 95th
  // percentile index 9 (9.5 cut down). The min keeps the index inside the list.
  auto at = [&](double q) { return ms.empty() ? 0.0 : ms[std::min(ms.size() - 1, static_cast<size_t>(q * ms.size()))]; };
  auto num = [](double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.3f", v);
    return std::string(buf);
  };
  return "{\"frames\": " + std::to_string(ms.size()) + ", \"median_ms\": " + num(at(0.5)) +
         ", \"p95_ms\": " + num(at(0.95)) + ", \"max_ms\": " + num(ms.empty() ? 0.0 : ms.back()) + "}";
}

// Returns true as well when the app quits partway and the remaining commands are skipped. With
// quit_at_end the app is told to quit on failure too, so a broken script does not leave it
// running.
bool RunScript(App& app, const std::vector<ScriptCommand>& cmds, std::string* error, bool quit_at_end) {
  auto fail = [&](const ScriptCommand& c, const std::string& why) {
    if (error) *error = "script line " + std::to_string(c.line) + ": " + why;
    if (quit_at_end) app.Quit();
    return false;
  };
  // Every frame the script runs is timed (frametimes reports them); in the browser the wait for
  // the display's next frame is left out.
  std::vector<double> frame_ms;
  auto frame = [&] {
    auto start = std::chrono::steady_clock::now();
    double waited = DisplayWaitSeconds();
    app.Frame(kScriptDt);
    std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    // The wait is a running total, so its growth over the frame is subtracted: a 20 ms frame
    // during which it rose by 0.012 s is recorded as 8 ms.
    frame_ms.push_back((took.count() - (DisplayWaitSeconds() - waited)) * 1000.0);
  };
  // One frame first so the opening screens are laid out.
  frame();
  for (const ScriptCommand& c : cmds) {
    if (app.quitting()) break;
    switch (c.kind) {
      case ScriptCommand::Kind::TapPath: {
        std::string why;
        if (!app.TapPath(c.arg, &why)) return fail(c, why);
        frame();
        break;
      }
      case ScriptCommand::Kind::TapXY:
        app.Tap(app.TopLeftToWorld({c.x, c.y}));
        frame();
        break;
      case ScriptCommand::Kind::Drag: {
        // One move per frame along the line, as a finger would; the release follows the last.
        Vec2 from = app.TopLeftToWorld({c.x, c.y}), to = app.TopLeftToWorld({c.x2, c.y2});
        // At least one frame, so a drag of 0 seconds still makes a move to its end point before
        // the release.
        int frames = std::max(1, static_cast<int>(std::lround(c.seconds / kScriptDt)));
        app.PointerDown(from);
        for (int i = 1; i <= frames && !app.quitting(); ++i) {
          frame();
          float t = static_cast<float>(i) / static_cast<float>(frames);
          app.PointerMove(from + (to - from) * t);
        }
        // Sent even when the loop ended early because the app is quitting, so the press is always
        // paired with a release.
        app.PointerUp(to);
        frame();
        break;
      }
      case ScriptCommand::Kind::Wait: {
        // Rounded to the nearest frame: 0.01 s is 0.6 of a frame and runs one, 0.005 s is 0.3 and
        // runs none.
        int frames = static_cast<int>(std::lround(c.seconds / kScriptDt));
        for (int i = 0; i < frames && !app.quitting(); ++i) frame();
        break;
      }
      case ScriptCommand::Kind::WaitNet: {
        // A request may start a frame after the answer before it (a routine waits a frame), so
        // the network counts as quiet only after 30 frames without one. Work of other frame
        // hooks (the hint's search on its worker) counts as well.
        auto end = std::chrono::steady_clock::now() + std::chrono::duration<float>(c.seconds);
        int quiet = 0;
        while (quiet < 30 && !app.quitting()) {
          // This limit is in real time, unlike that of "wait", since answers do not arrive faster
          // when frames do. Running out of time only logs a warning, and the script goes on.
          if (std::chrono::steady_clock::now() >= end) {
            LogWarning("script line " + std::to_string(c.line) + ": waitnet: requests still in flight after " +
                       std::to_string(c.seconds) + " s");
            break;
          }
          frame();
          // A single busy frame sets the count back to 0, so the 30 quiet frames must be
          // consecutive.
          quiet = HttpClient::PendingInAll() == 0 && !app.HooksBusy() ? quiet + 1 : 0;
          // Gives requests and workers real time to progress between frames. It lies outside
          // frame(), so it does not count in the frame times.
          std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        break;
      }
      case ScriptCommand::Kind::Shot: {
        std::string why;
        if (!app.Screenshot(c.arg, &why)) return fail(c, "shot: " + why);
        break;
      }
      case ScriptCommand::Kind::Dump: {
        std::ofstream f(c.arg, std::ios::binary);
        if (!f) return fail(c, "dump: cannot write " + c.arg);
        f << app.DumpTree() << "\n";
        f.close();  // the write reaches the file (or fails: a full disk) only here
        if (!f) return fail(c, "dump: cannot write " + c.arg);
        break;
      }
      case ScriptCommand::Kind::FrameTimes: {
        std::ofstream f(c.arg, std::ios::binary);
        if (!f) return fail(c, "frametimes: cannot write " + c.arg);
        f << FrameTimesJson(frame_ms) << "\n";
        if (!f) return fail(c, "frametimes: cannot write " + c.arg);
        // Each report covers only the frames since the one before; the first includes the opening
        // frame.
        frame_ms.clear();
        break;
      }
      case ScriptCommand::Kind::Key:
        // Enter and Backspace go to the field being edited, as the window's keyboard does.
        if (c.arg == "backspace" && InputField::Focused()) {
          InputField::DispatchBackspace();
        } else if (c.arg == "enter" && InputField::Focused()) {
          InputField::DispatchSubmit();
        } else {
          Key k = Key::Other;
          // The result is not checked, as ParseScript has refused unknown names; a command built
          // by other means would send Key::Other.
          ScriptKey(c.arg, &k);
          app.KeyPressed(k);
        }
        frame();
        break;
      case ScriptCommand::Kind::Pad: {
        PadButton b = PadButton::A;
        ScriptPadButton(c.arg, &b);
        app.PadPressed(b);
        frame();
        break;
      }
      case ScriptCommand::Kind::Type:
        // Fails rather than dropping the text, so a script whose tap missed the field stops here.
        if (!InputField::Focused()) return fail(c, "type: no input field is being edited (tap one first)");
        InputField::DispatchTextInput(c.arg);
        frame();
        break;
      // The check at the top of the loop then ends the script before the next command.
      case ScriptCommand::Kind::Quit: app.Quit(); break;
    }
  }
  if (quit_at_end) app.Quit();
  return true;
}

}  // namespace eng

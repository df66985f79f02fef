// Scripts that drive the app as a person would, one command per line:
//   tap PATH        press and release at the centre of that node's world rect (same input path
//                   as a mouse click, so overlays and popups block it); error if no active node
//   tap X Y         at reference units from the top-left corner
//   drag X1 Y1 X2 Y2 SECONDS
//                   pointer down at (X1, Y1) (reference units from the top-left), a move every
//                   frame along the straight line to (X2, Y2) for SECONDS, pointer up there
//   wait SECONDS    run frames for that long (SECONDS of wait, waitnet and drag: 0 to 86400)
//   waitnet SECONDS run frames, paced to real time, until no HTTP request and no other frame
//                   hook's work (the hint's search) has been in flight for half a second of
//                   frames (at most SECONDS of real time): answers of a real server and of a
//                   worker thread arrive in real time, not in script time
//   shot FILE.png   screenshot
//   dump FILE.json  the live node tree
//   key NAME        a key press: escape | undo (Ctrl+Z) | enter | backspace | left | right | up |
//                   down | tab | backtab (Shift+Tab) | 0..9 | shift+0..shift+9
//   pad NAME        a gamepad button: a | b | x | y | back | start | lb | rb | up | down | left |
//                   right (the d-pad; the left stick sends the same)
//   type TEXT       types the rest of the line into the focused input field
//   frametimes FILE.json
//                   the CPU time of the frames the script ran since the start or the last
//                   frametimes: {"frames", "median_ms", "p95_ms", "max_ms"} (in the browser
//                   without the wait for the display)
//   quit            stop
// Blank lines and lines starting with '#' are ignored. Each frame advances exactly 1/60 s.
#pragma once

#include <string>
#include <vector>

namespace eng {

class App;
enum class Key;
enum class PadButton;

// The key or pad button a script names (see above); false for an unknown name. out may be null.
bool ScriptKey(const std::string& name, Key* out);
bool ScriptPadButton(const std::string& name, PadButton* out);

inline constexpr float kScriptMostSeconds = 86400.f;

struct ScriptCommand {
  enum class Kind { TapPath, TapXY, Drag, Wait, WaitNet, Shot, Dump, FrameTimes, Key, Pad, Type, Quit };
  Kind kind;
  std::string arg;  // path, file or key name
  float x = 0, y = 0, seconds = 0;
  float x2 = 0, y2 = 0;  // drag: where it ends
  int line = 0;
};

// Parses a whole script; false with *error naming the line when a line is malformed.
bool ParseScript(const std::string& text, std::vector<ScriptCommand>* out, std::string* error);

// {"frames": N, "median_ms": ..., "p95_ms": ..., "max_ms": ...} of these frame times.
std::string FrameTimesJson(std::vector<double> ms);

// Runs the commands; false with *error (naming the line) when one fails (also a shot or dump
// that could not be written whole). The app quits at the
// end (and on a failure) unless quit_at_end is false (scripts sent by the web page).
bool RunScript(App& app, const std::vector<ScriptCommand>& cmds, std::string* error, bool quit_at_end = true);

}  // namespace eng

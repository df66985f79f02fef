// The application: canvas, panels, bus, time, input routing, and the frame loop on a backend.
//
// One frame (App::Frame):
//   1. backend events -> pointer/keys/window events (SDL backend only)
//   2. game-time and real-time clocks advance (dt * time_scale, dt)
//   3. Update(dt) on every active node, animations
//   4. timers, routines and fixed ticks (Scheduler), then tweens (TweenManager)
//   5. frame hooks (network polling, ...)
//   6. dirty layouts rebuilt, draw list built, backend presents (and takes a pending screenshot)
//   7. nodes destroyed during the frame are deleted
//
// Resting: Run() draws at full rate only while something moves. After a frame whose picture did
// not change, with no tween running, no frame hook busy and no timer or routine due, it presents
// nothing and sleeps until the next input or the next due timer (at most kMaxRestWait at a
// time); an unchanged picture is never presented again.
//
// Headless: no window; the clock is exactly what Frame() is given. Screenshots still work there:
// the frame is rendered by SDL's software renderer into an image.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/hooks.h"
#include "engine/draw.h"
#include "engine/events.h"
#include "engine/focus.h"
#include "engine/node.h"
#include "engine/panels.h"

namespace eng {

class TweenManager;
class Scheduler;
class AudioPlayer;
class Backend;

struct AppOptions {
  bool headless = true;
  int window_width = 540, window_height = 960;
  std::string title = "Prismora";
  bool audio = true;  // open an audio device (SDL backend only; silent when none)
  // Presenting waits for the display's refresh (SDL backend only). Scripted runs turn it off:
  // their frames are exactly 1/60 s of game time, so waiting for the display adds nothing.
  bool vsync = true;
};

// Keys the game hears. Digit1..Digit9, Digit0 pick tubes 1 to 10, ShiftDigit1..ShiftDigit0
// tubes 11 to 20 (KeyPickIndex); Tab and BackTab (Shift+Tab) walk the focus in reading order.
enum class Key {
  Escape, Undo /* Ctrl+Z */, Enter, Backspace,
  Left, Right, Up, Down, Tab, BackTab,
  Digit0, Digit1, Digit2, Digit3, Digit4, Digit5, Digit6, Digit7, Digit8, Digit9,
  ShiftDigit0, ShiftDigit1, ShiftDigit2, ShiftDigit3, ShiftDigit4, ShiftDigit5, ShiftDigit6, ShiftDigit7,
  ShiftDigit8, ShiftDigit9,
  Other
};
// The digit key for 0..9, plain or with Shift.
Key DigitKey(int digit, bool shift = false);
// The board index a number key picks (1 -> 0, ..., 9 -> 8, 0 -> 9; with Shift 10 more), else -1.
int KeyPickIndex(Key k);

// Gamepad buttons (SDL's game controller names, so the usual pads all map the same way).
enum class PadButton { A, B, X, Y, Back, Start, LeftShoulder, RightShoulder, Up, Down, Left, Right };
// What a pad button does as a key: A taps (Enter), B is back (Escape), a shoulder undoes,
// the d-pad moves the focus, Start taps like A; X, Y and Back do nothing (Other).
Key KeyOfPadButton(PadButton b);

class App {
 public:
  static constexpr float kReferenceWidth = 1080;
  static constexpr float kReferenceHeight = 1920;

  explicit App(AppOptions opts = {});
  ~App();
  App(const App&) = delete;
  App& operator=(const App&) = delete;

  // The app being run (null when none).
  static App* Current();

  // ---- parts ----
  Node& canvas() { return *canvas_; }
  PanelManager& panels() { return *panels_; }
  EventBus& events() { return events_; }
  TweenManager& tweens() { return *tweens_; }
  Scheduler& scheduler() { return *scheduler_; }
  AudioPlayer& audio() { return *audio_; }
  bool headless() const { return opts_.headless; }

  // ---- geometry ----
  // Canvas size in reference units: width 1080, height from the window's aspect ratio (matched
  // on width), but never wider than 3:4: a wider window shows the 1080 x 1440 canvas centred,
  // with side_room() reference units on either side. The panel layers reach into that room
  // (their panels fill the whole window); the canvas stays the portrait column layouts centre on.
  Vec2 canvas_size() const { return canvas_->size; }
  // Room beside the canvas on each side of a window wider than 3:4 (0 otherwise), reference units.
  float side_room() const { return side_room_; }
  // The whole window in world units (the canvas plus the side room).
  Rect view_rect() const { return {-side_room_, 0, canvas_->size.x + 2 * side_room_, canvas_->size.y}; }
  // The side room a window of w x h pixels gets (a pure function of the shape).
  static float SideRoomFor(float w, float h);
  static constexpr float kWidestAspect = 4.f / 3.f;  // height / width
  // Uniform scale (pixels per reference unit) and the pixel offset of the canvas's top-left
  // corner when a canvas is shown in a pixel area.
  static void FitCanvas(Vec2 pixels, Vec2 canvas, float* scale, Vec2* offset);
  // Window size in pixels (the headless "window" too).
  Vec2 window_size() const;
  void SetWindowSize(int w, int h);  // resize (backends call it; tests may)
  // Pixel position (top-left origin) -> world; and reference units from the top-left -> world.
  Vec2 PixelToWorld(Vec2 px) const;
  Vec2 TopLeftToWorld(Vec2 p) const { return {p.x, canvas_->size.y - p.y}; }

  // ---- time ----
  double game_time() const { return game_time_; }
  double real_time() const { return real_time_; }
  float time_scale = 1;
  int frame_count() const { return frame_count_; }

  // One frame of dt seconds (real time; game time advances dt * time_scale).
  void Frame(float dt);
  // Runs frames until Quit(); real elapsed time per frame (capped), vsync'd by the backend.
  void Run();
  // The same loop for at most `seconds` of real time (benchmarks); stops early on Quit().
  void RunFor(double seconds);
  // Frames handed to the window so far (headless: none).
  int presented_frames() const { return presented_frames_; }
  // Longest sleep of a resting loop; something that changes on its own without a tween or
  // timer (a caret's blink) is noticed at least this often.
  static constexpr double kMaxRestWait = 0.5;
  // Seconds the loop may sleep after this frame: 0 while something moves or is due now; while
  // only decorative nodes move (Node::decorative), the time to their next frame.
  double RestSeconds() const;
  // Frames a second for decoration while nothing else moves (0: the full rate).
  static constexpr int kDecorativeRate = 30;
  int decorative_rate = kDecorativeRate;
  // The next frame is presented even if its picture did not change (the window was exposed).
  void RequestPresent() { present_requested_ = true; }
  // False: frames run without being shown in the window (checks that read dumps and
  // screenshots only; a screenshot still draws what the window would show).
  bool present_frames = true;
  // Runs n frames of exactly dt each.
  void Advance(float seconds, float dt = 1.f / 60.f);
  // Frames per second Run() aims at (0: as fast as the display's vsync allows).
  void SetTargetFrameRate(int fps) { target_fps_ = fps < 0 ? 0 : fps; }
  int target_frame_rate() const { return target_fps_; }
  void Quit() { quit_ = true; }
  bool quitting() const { return quit_; }

  // ---- input (the same path real mouse/touch input takes) ----
  void PointerDown(Vec2 world);
  void PointerMove(Vec2 world);
  // A press is held. Without one a move changes only the cursor shape, which needs no frame:
  // a resting loop's backend hands such moves to PointerMove without waking the loop.
  bool pointer_held() const { return pointer_down_; }
  void PointerUp(Vec2 world);
  // Press and release at a world point.
  void Tap(Vec2 world);
  // Queues a mouse motion to a window pixel as the platform would (any thread; benchmarks).
  static void PostPointerMotion(Vec2 pixels);
  // The mouse wheel turned by `notches` (> 0: away from the user) with the pointer at a world
  // point: the nearest vertical scroll view under the pointer scrolls (what a popup covers
  // does not). False when nothing there scrolls.
  bool MouseWheel(Vec2 world, float notches);
  // The active node at a path ("GamePanel/Center/AreaTop/3"); layer nodes are transparent.
  // The topmost match wins when several panels share a name.
  Node* FindByPath(std::string_view path) const;
  // Taps the centre of the node's world rect; false (and *error) when no active node is there.
  bool TapPath(std::string_view path, std::string* error = nullptr);
  // Keys: Escape goes to the topmost popup first (back); then listeners run newest first, one
  // that returns true consumes the key; what none took moves or presses the focus ring (arrows,
  // Tab, Enter). Any key puts the keys in use (the ring shows); a pointer press ends that. While
  // a text field is edited, Escape ends the editing (it is not back then), Tab ends it and moves
  // on, and other keys but Ctrl+Z are the field's.
  int AddKeyListener(std::function<bool(Key)> fn, OwnerToken owner = {});
  void RemoveKeyListener(int id);
  void KeyPressed(Key k);
  // A gamepad button: the key it maps to (KeyOfPadButton).
  void PadPressed(PadButton b);
  // The focus ring and its moves.
  FocusNavigator& focus() { return *focus_; }
  bool keys_in_use() const { return focus_->keys_in_use(); }
  // A tap made for a key (Enter on the ring, a number key on a tube): the same input path as a
  // pointer's, but the keys stay in use.
  void KeyTap(Vec2 world);

  // ---- window (desktop) ----
  // F11 and Alt+Enter toggle desktop fullscreen; the canvas follows the new size as on a resize.
  bool fullscreen() const;
  void SetFullscreen(bool on);
  // Size of the window while not fullscreen (what to remember for the next start).
  Vec2 windowed_size() const { return windowed_px_; }
  // The backend's window was resized by the player or the system.
  void OnWindowResized(int w, int h);
  // The window's size or fullscreen state changed (to be remembered).
  std::function<void()> on_window_state;
  // The pointer cursor is showing (the mouse is over something that can be tapped).
  bool pointer_cursor() const { return pointer_cursor_; }

  // ---- hooks ----
  // Called every frame after timers and tweens (network polling and the like). busy, when
  // given, says whether the hook has work in flight: while it does, the loop does not rest.
  int AddFrameHook(std::function<void()> fn, std::function<bool()> busy = nullptr);
  void RemoveFrameHook(int id);
  // Some frame hook has work in flight (a request, the hint's search).
  bool HooksBusy() const;
  // Window went to the background (minimised/hidden: true) or came back (false). Join with
  // on_background.Add(fn) and keep the connection as long as the callback should run.
  HookList<bool> on_background;
  // The window is being closed (before the loop ends); joined the same way.
  HookList<> on_quit;

  // ---- output ----
  // Writes a PNG of the next presented frame (renders now when headless). False on failure.
  bool Screenshot(const std::string& png_path, std::string* error = nullptr);
  // The live node tree as JSON (see DESIGN: path, name, active, text, x, y, w, h).
  std::string DumpTree() const;
  const DrawList& draw_list() const { return draw_list_; }

 private:
  void Render();
  AppOptions opts_;
  std::unique_ptr<Node> canvas_;
  EventBus events_;
  std::unique_ptr<TweenManager> tweens_;
  std::unique_ptr<Scheduler> scheduler_;
  std::unique_ptr<PanelManager> panels_;
  std::unique_ptr<AudioPlayer> audio_;
  std::unique_ptr<Backend> backend_;
  std::unique_ptr<FocusNavigator> focus_;
  bool key_tap_ = false;  // inside KeyTap
  DrawList draw_list_;
  double game_time_ = 0, real_time_ = 0;
  int frame_count_ = 0;
  int presented_frames_ = 0;
  uint64_t last_picture_ = 0;      // hash of the last frame's draw list
  uint64_t last_plain_picture_ = 0;  // the same without decorative nodes
  bool picture_changed_ = true;    // the last frame drew something new
  bool plain_changed_ = true;      // ... outside decorative nodes
  double next_animation_change_ = 0;  // game seconds until a keyframe animation moves again
  bool present_requested_ = true;
  bool quit_ = false;
  int target_fps_ = 0;
  float side_room_ = 0;
  Vec2 window_px_{540, 960};
  Vec2 windowed_px_{540, 960};
  bool pointer_cursor_ = false;
  void UpdateCursor(Vec2 world);

  // pointer state
  OwnerToken press_token_;
  Node* press_target_ = nullptr;
  OwnerToken drag_token_;
  Node* drag_target_ = nullptr;
  bool dragging_ = false;
  bool pointer_down_ = false;
  Vec2 press_pos_, last_pos_;

  struct KeyListener {
    int id;
    std::function<bool(Key)> fn;
    OwnerToken owner;
    bool has_owner;
  };
  std::vector<KeyListener> key_listeners_;
  struct FrameHook {
    int id;
    std::function<void()> fn;
    std::function<bool()> busy;
  };
  std::vector<FrameHook> frame_hooks_;
  int next_hook_ = 1;
  friend class SdlBackend;
};

}  // namespace eng

// Backends: where frames go and where input comes from. The app owns exactly one.
#pragma once

#include <memory>
#include <string>

#include "engine/draw.h"
#include "engine/math.h"

namespace eng {

class App;

class Backend {
 public:
  virtual ~Backend() = default;
  // Turns platform events into app input; false when the platform asked to quit.
  virtual bool PollEvents(App& app) { return true; }
  // Sleeps until an input or window event is waiting, or `seconds` have passed (the event
  // stays queued for the next PollEvents). Mouse motion with no button held is handed to
  // app.PointerMove on the way, without waking the frame loop.
  virtual void WaitEvents(App& app, double seconds);
  // Shows a frame.
  virtual void Present(const DrawList& list, Vec2 canvas_size) = 0;
  // Writes the given frame to a PNG.
  virtual bool SaveFrame(const DrawList& list, Vec2 canvas_size, const std::string& path,
                         std::string* error) = 0;
  virtual Vec2 WindowPixels() const = 0;
  // Desktop fullscreen on or off (same canvas rules); false when the backend has no window.
  virtual bool SetFullscreen(bool on) { return false; }
  virtual bool IsFullscreen() const { return false; }
  // The pointing-hand cursor (over something tappable) or the arrow.
  virtual void SetPointerCursor(bool pointer) {}
  virtual const char* renderer_name() const { return "none"; }
};

// No window; frames are drawn only when a screenshot asks for one (software renderer).
std::unique_ptr<Backend> MakeHeadlessBackend(int width, int height);
// A resizable SDL2 window with a renderer; null (and *error) when no display is available.
std::unique_ptr<Backend> MakeSdlBackend(const std::string& title, int width, int height,
                                        std::string* error, bool vsync = true);

}  // namespace eng

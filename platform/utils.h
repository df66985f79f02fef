// Small general helpers: HostHelper (opening URLs), AppUtils (version, UUID) and Rotate (spins
// the node it is attached to).
#pragma once

#include <string>

#include "engine/math.h"
#include "engine/node.h"

namespace prismora {

class HostHelper {
 public:
  // Asks the desktop to open the URL (http, https and mailto only; others are refused and logged).
  static bool OpenURL(const std::string& url);
  // The last URL OpenURL accepted.
  static const std::string& LastOpenedURL();
  // The last opened address back to its start (between tests).
  static void ResetForTests();
};

class AppUtils {
 public:
  // "1.9.0" on desktops (the Android version name on a device).
  static std::string GetAppVersion();
  // 32 lower-case hex digits, no hyphens (a random version-4 UUID from the system's entropy).
  static std::string CreateUUID();
};

// Spins the node it is a child of at 100 degrees per second about the vertical axis, without end.
// `angle` holds Euler angles in degrees (x, y, z), taken from the node when it starts. The 2D scene
// shows the turn as an orthographic projection: rotation = z, horizontal scale = cos(y),
// vertical scale = cos(x) (times the node's scale at the start). In a layout: a child
// {"name": "Rotate", "type": "rotate"} of the node that spins.
class Rotate : public eng::Node {
 public:
  struct Vec3 {
    float x = 0, y = 0, z = 0;
  };
  static constexpr float kDegreesPerSecond = 100.f;

  explicit Rotate(std::string name = "Rotate");
  const char* type_name() const override { return "rotate"; }
  void Update(float dt) override;
  Vec3 angle;
  bool started() const { return started_; }

 private:
  bool started_ = false;
  eng::Vec2 baseScale_{1, 1};
};

// Registers the "rotate" node type for layouts (idempotent).
void RegisterUtilsNodeTypes();

}  // namespace prismora

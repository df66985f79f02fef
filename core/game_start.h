// GameStart: the start-up sequence, run once when the game starts, and the start-up facts
// other screens read (debug mode, screen-ratio factor, device class, today's date).
#pragma once

#include <chrono>
#include <functional>
#include <optional>

#include "engine/device.h"
#include "platform/device_type.h"

namespace eng {
class App;
class KeyValueStore;
}  // namespace eng

namespace prismora {

struct LaunchOptions;

class GameStart {
 public:
  static GameStart& Instance();
  static void ResetForTests();

  bool isDebug = false;
  bool isDeleteAll = false;       // debug only: wipe the key-value store before loading
  GEnumDeviceType gEnumDeviceType = GEnumDeviceType::None;  // from CheckDeviceType
  // Today's date as last obtained from network time (local clock until then).
  std::chrono::system_clock::time_point TimeNow = std::chrono::system_clock::now();
  // Screen-ratio factor in (0, 1]: (height / width) / 1.77, capped at 1.
  static inline float screenScale = 1.0f;

  // Set by Run when no numbered level could be loaded: the game cannot be played.
  bool tablesMissing = false;

  // Performance tier (0..2) and what it asks of the app loop.
  int performanceLevel = 0;
  int targetFrameRate = 30;
  int qualityLevel = 0;

  // Runs the start-up sequence on the app: ratio factor, debug mode, logging, record, tables,
  // device class and tier, then level 1 (new player) or the home screen after 0.2 s and the
  // banner. `store` must be open; `device` overrides what the platform reports (tests).
  void Run(eng::App& app, const LaunchOptions& opts, eng::KeyValueStore& store,
           std::optional<eng::DeviceInfo> device = std::nullopt);

  // Whether the companion test app is installed (the Java path; false off Android).
  bool GetAllApk();

  static float ComputeScreenScale(float width, float height);
  // Tier from the graphics vendor, processor count and memory (MB).
  static int DevicePerformanceLevel(const eng::DeviceInfo& device);

  // Opens the first screen once start-up is done: level 1 for a new player, else the home
  // screen. Replaced where those screens are not built (defaults: see game_start.cpp).
  std::function<void()> startFirstLevel;
  std::function<void()> openHome;

 private:
  GameStart() = default;
};

}  // namespace prismora

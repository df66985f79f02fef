// device.h - what the platform tells about the machine.
//
//   QueryDeviceInfo()          processor count and memory always; display size and density
//                              when SDL's video subsystem is up; graphics vendor (and memory
//                              where the driver reports it) when a window has a renderer.
//   HeadlessDeviceInfo()       processor count and memory; the rest are the documented
//                              stand-ins below, with every known* flag false.
//
// Whatever the platform does not tell keeps its stand-in and its known* flag stays false:
// display 1080 x 1920 (the reference layout, portrait), 420 dpi (a common phone density),
// graphics vendor "unknown", graphics memory 0 (= unknown). System memory 0 = unknown.
#pragma once

#include <string>

namespace eng {

struct DeviceInfo {
  static constexpr int kDefaultDisplayWidth = 1080;
  static constexpr int kDefaultDisplayHeight = 1920;
  static constexpr float kDefaultDisplayDpi = 420.0f;

  int cpuCount = 1;
  int systemMemoryMB = 0;
  int displayWidth = kDefaultDisplayWidth;
  int displayHeight = kDefaultDisplayHeight;
  float displayDpi = kDefaultDisplayDpi;
  std::string graphicsVendor = "unknown";
  int graphicsMemoryMB = 0;

  bool knownDisplay = false;         // displayWidth/Height came from the platform
  bool knownDpi = false;             // displayDpi came from the platform
  bool knownGraphicsVendor = false;  // graphicsVendor came from a renderer
  bool knownGraphicsMemory = false;  // graphicsMemoryMB came from the driver
};

DeviceInfo HeadlessDeviceInfo();
DeviceInfo QueryDeviceInfo();

}  // namespace eng

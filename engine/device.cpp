// device.cpp - DeviceInfo from SDL (and from OpenGL when the renderer uses it).
#include "engine/device.h"

#include <cstring>

#include <SDL.h>

namespace eng {

namespace {

// Window ids are small integers handed out from 1; the game opens one window.
SDL_Renderer* FindRenderer() {
  for (Uint32 id = 1; id <= 64; ++id)
    if (SDL_Window* w = SDL_GetWindowFromID(id))
      if (SDL_Renderer* r = SDL_GetRenderer(w)) return r;
  return nullptr;
}

using GetStringFn = const unsigned char* (*)(unsigned int);
using GetIntegervFn = void (*)(unsigned int, int*);

// With an OpenGL renderer its context is current on this thread; the driver's own
// vendor and renderer strings are better than the backend's name.
void ReadOpenGl(DeviceInfo& info) {
  if (!SDL_GL_GetCurrentContext()) return;
  auto getString = reinterpret_cast<GetStringFn>(SDL_GL_GetProcAddress("glGetString"));
  if (!getString) return;
  constexpr unsigned int kVendor = 0x1F00, kRenderer = 0x1F01;
  const char* vendor = reinterpret_cast<const char*>(getString(kVendor));
  const char* renderer = reinterpret_cast<const char*>(getString(kRenderer));
  if (vendor && *vendor) {
    info.graphicsVendor = vendor;
    if (renderer && *renderer) info.graphicsVendor += std::string(" / ") + renderer;
    info.knownGraphicsVendor = true;
  }
  // Only NVIDIA's driver tells the memory size this way (GL_NVX_gpu_memory_info, in KB).
  if (SDL_GL_ExtensionSupported("GL_NVX_gpu_memory_info")) {
    auto getIntegerv = reinterpret_cast<GetIntegervFn>(SDL_GL_GetProcAddress("glGetIntegerv"));
    int kb = 0;
    constexpr unsigned int kDedicatedVidmem = 0x9047;
    if (getIntegerv) getIntegerv(kDedicatedVidmem, &kb);
    if (kb > 0) {
      info.graphicsMemoryMB = kb / 1024;
      info.knownGraphicsMemory = true;
    }
  }
}

}  // namespace

DeviceInfo HeadlessDeviceInfo() {
  DeviceInfo info;
  info.cpuCount = SDL_GetCPUCount() > 0 ? SDL_GetCPUCount() : 1;
  info.systemMemoryMB = SDL_GetSystemRAM() > 0 ? SDL_GetSystemRAM() : 0;
  return info;
}

// The same as QueryDeviceInfo(), reading the graphics side from the given renderer.
DeviceInfo QueryDeviceInfo(SDL_Renderer* renderer);

DeviceInfo QueryDeviceInfo() { return QueryDeviceInfo(SDL_WasInit(SDL_INIT_VIDEO) ? FindRenderer() : nullptr); }

DeviceInfo QueryDeviceInfo(SDL_Renderer* renderer) {
  DeviceInfo info = HeadlessDeviceInfo();
  if (SDL_WasInit(SDL_INIT_VIDEO)) {
    SDL_DisplayMode mode{};
    if (SDL_GetCurrentDisplayMode(0, &mode) == 0 && mode.w > 0 && mode.h > 0) {
      info.displayWidth = mode.w;
      info.displayHeight = mode.h;
      info.knownDisplay = true;
    }
    float ddpi = 0, hdpi = 0, vdpi = 0;
    if (SDL_GetDisplayDPI(0, &ddpi, &hdpi, &vdpi) == 0 && ddpi > 0) {
      info.displayDpi = ddpi;
      info.knownDpi = true;
    }
  }
  if (renderer) {
    SDL_RendererInfo ri{};
    if (SDL_GetRendererInfo(renderer, &ri) == 0 && ri.name && *ri.name) {
      info.graphicsVendor = ri.name;
      info.knownGraphicsVendor = true;
      if (std::strncmp(ri.name, "opengl", 6) == 0) ReadOpenGl(info);
    }
  }
  return info;
}

}  // namespace eng

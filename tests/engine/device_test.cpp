// Device information with and without SDL's video subsystem.
#include "engine/device.h"

#include <gtest/gtest.h>

#include <SDL.h>

namespace {

TEST(DeviceInfo, HeadlessReadsHostAndDocumentsTheRest) {
    eng::DeviceInfo d = eng::HeadlessDeviceInfo();
    EXPECT_GE(d.cpuCount, 1);
    EXPECT_GT(d.systemMemoryMB, 0);  // Linux always tells
    EXPECT_EQ(d.displayWidth, 1080);
    EXPECT_EQ(d.displayHeight, 1920);
    EXPECT_FLOAT_EQ(d.displayDpi, 420.0f);
    EXPECT_EQ(d.graphicsVendor, "unknown");
    EXPECT_EQ(d.graphicsMemoryMB, 0);
    EXPECT_FALSE(d.knownDisplay || d.knownDpi || d.knownGraphicsVendor || d.knownGraphicsMemory);
}

TEST(DeviceInfo, WithoutVideoQueryEqualsHeadless) {
    if (SDL_WasInit(SDL_INIT_VIDEO)) GTEST_SKIP() << "video already running in this process";
    eng::DeviceInfo q = eng::QueryDeviceInfo();
    eng::DeviceInfo h = eng::HeadlessDeviceInfo();
    EXPECT_EQ(q.cpuCount, h.cpuCount);
    EXPECT_EQ(q.displayWidth, h.displayWidth);
    EXPECT_FALSE(q.knownDisplay);
}

TEST(DeviceInfo, DummyVideoDriverReportsItsDisplayAndSoftwareRenderer) {
    if (SDL_WasInit(SDL_INIT_VIDEO)) GTEST_SKIP() << "video already running in this process";
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    SDL_Window* w = SDL_CreateWindow("t", 0, 0, 64, 64, SDL_WINDOW_HIDDEN);
    ASSERT_NE(w, nullptr) << SDL_GetError();
    SDL_Renderer* r = SDL_CreateRenderer(w, -1, SDL_RENDERER_SOFTWARE);
    ASSERT_NE(r, nullptr) << SDL_GetError();

    eng::DeviceInfo d = eng::QueryDeviceInfo();  // finds the window's renderer itself
    EXPECT_TRUE(d.knownDisplay);
    EXPECT_GT(d.displayWidth, 0);
    EXPECT_GT(d.displayHeight, 0);
    EXPECT_TRUE(d.knownGraphicsVendor);
    EXPECT_EQ(d.graphicsVendor, "software");
    if (!d.knownDpi) {
        EXPECT_FLOAT_EQ(d.displayDpi, 420.0f);  // the dummy driver tells no density
    }

    SDL_DestroyRenderer(r);
    SDL_DestroyWindow(w);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    SDL_ResetHint(SDL_HINT_VIDEODRIVER);
}

}  // namespace

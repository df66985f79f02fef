// Device information with and without a video subsystem.
#include "engine/device.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "engine/backend.h"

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
    // No window has been opened in this process: nothing tells the display.
    eng::DeviceInfo q = eng::QueryDeviceInfo();
    eng::DeviceInfo h = eng::HeadlessDeviceInfo();
    EXPECT_EQ(q.cpuCount, h.cpuCount);
    EXPECT_EQ(q.displayWidth, h.displayWidth);
    EXPECT_FALSE(q.knownDisplay);
}

TEST(DeviceInfo, DummyVideoDriverReportsItsDisplayAndSoftwareRenderer) {
    // The dummy driver asked for by name: a window without a display, drawn in software.
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    std::string error;
    std::unique_ptr<eng::Backend> window = eng::MakeSdlBackend("t", 64, 64, &error);
    unsetenv("SDL_VIDEODRIVER");
    ASSERT_NE(window, nullptr) << error;

    eng::DeviceInfo d = eng::QueryDeviceInfo();  // finds the window's renderer itself
    EXPECT_TRUE(d.knownDisplay);
    EXPECT_GT(d.displayWidth, 0);
    EXPECT_GT(d.displayHeight, 0);
    EXPECT_TRUE(d.knownGraphicsVendor);
    EXPECT_EQ(d.graphicsVendor, "software");
    if (!d.knownDpi) {
        EXPECT_FLOAT_EQ(d.displayDpi, 420.0f);  // the dummy driver tells no density
    }
}

}  // namespace

// Log levels, the off switch, the stderr mute and captures.
#include "engine/log.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Muting stderr must not keep lines from the capture, which stores each one with its level in
// front.
TEST(Log, CaptureRecordsFormattedLinesByLevel) {
    eng::SetLogStderr(false);
    eng::LogCapture cap;
    eng::LogInfo("hello");
    eng::LogWarning("careful");
    eng::LogError("broken");
    eng::LogError("broken again");
    // The mute is global, so it is lifted before the ASSERT below, which would leave the test
    // early and keep later tests muted.
    eng::SetLogStderr(true);

    ASSERT_EQ(cap.lines().size(), 4u);
    EXPECT_EQ(cap.lines()[0], "[info] hello");
    EXPECT_EQ(cap.lines()[1], "[warning] careful");
    EXPECT_EQ(cap.lines()[2], "[error] broken");
    EXPECT_EQ(cap.Count(eng::LogLevel::Info), 1);
    EXPECT_EQ(cap.Count(eng::LogLevel::Warning), 1);
    EXPECT_EQ(cap.Count(eng::LogLevel::Error), 2);
    EXPECT_TRUE(cap.Contains("careful"));
    EXPECT_TRUE(cap.Contains(eng::LogLevel::Error, "again"));
    EXPECT_FALSE(cap.Contains(eng::LogLevel::Info, "broken"));
    EXPECT_FALSE(cap.Contains("missing"));
    cap.Clear();
    EXPECT_TRUE(cap.lines().empty());
}

// The off switch stops both outputs, unlike the stderr mute, and a capture opened before it works
// again once logging is back on.
TEST(Log, OffSwitchWritesAndRecordsNothing) {
    eng::LogCapture cap;
    eng::SetLogEnabled(false);
    EXPECT_FALSE(eng::LogEnabled());
    testing::internal::CaptureStderr();
    eng::LogError("silent");
    std::string err = testing::internal::GetCapturedStderr();
    eng::SetLogEnabled(true);
    EXPECT_TRUE(err.empty());
    EXPECT_TRUE(cap.lines().empty());

    eng::LogInfo("back");
    EXPECT_EQ(cap.lines().size(), 1u);
}

// The explicit length of 14 keeps the NUL and the "b" after it; from the bare literal the string
// would end after 12 characters.
TEST(Log, StderrSinkWritesBytesUnchanged) {
    // printf directives and a NUL byte must come out as they went in.
    const std::string text = std::string("100% %s %n a\0b", 14);
    testing::internal::CaptureStderr();
    eng::LogWarning(text);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, "[warning] " + text + "\n");
}

TEST(Log, NestedCapturesBothSeeLinesAndStopWhenGone) {
    eng::SetLogStderr(false);
    eng::LogCapture outer;
    {
        // The inner capture sees only "one", while the outer sees both lines, as an inner capture
        // doesn't take lines away from it.
        eng::LogCapture inner;
        eng::LogInfo("one");
        EXPECT_EQ(inner.lines().size(), 1u);
    }
    eng::LogInfo("two");
    eng::SetLogStderr(true);
    EXPECT_EQ(outer.lines().size(), 2u);
}

}  // namespace

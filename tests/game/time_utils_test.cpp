// Time utilities: the HTTP date parser in several zones, the duration rules, the general
// date functions on a fixed clock, and network time through the real HTTP client against a
// loopback time server.
#include "meta/time_utils.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "engine/log.h"
#include "engine/settings.h"
#include "online/http_manager.h"
#include "spine_fixture.h"
#include "time_server.h"

namespace prismora::testing {
namespace {

using namespace std::chrono_literals;

// Checks TimeUtils against local calendar times built by At. Tests that depend on the zone hold a
// ScopedTimeZone while they convert. TimeUtilsClock and WebTimeTest replace the device clock with
// noon on 7 March 2026 and undo it in TearDown, because that clock is static state shared by the
// tests. For network time, PointAt sets the address, Fetch starts the GetWebTime routine and runs
// frames until an outcome appears, and the tests then read the result object,
// TimeUtils::_webNowTime or both.
DateTime At(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) { return TimeUtils::Make(y, mo, d, h, mi, s); }

TEST(TimeUtilsParse, HttpDateGivesLocalTimeOfTheZone) {
  struct Case {
    // POSIX zone texts count west as positive: "XST-8" is eight hours ahead of UTC and "XST+5"
    // five behind, so 02:00 GMT on 7 November becomes 21:00 on the 6th.
    const char* tz;
    const char* header;
    DateTime local;
    // Counted from 1 on the local date, not the GMT one: 20:30 GMT on day 310 is already day 311
    // nine hours further east.
    int dayOfYear;
  };
  const Case cases[] = {
      {"XST-8", "Sun, 06 Nov 1994 08:49:37 GMT", At(1994, 11, 6, 16, 49, 37), 310},
      {"UTC0", "Sun, 06 Nov 1994 08:49:37 GMT", At(1994, 11, 6, 8, 49, 37), 310},
      // The same instant on either side of midnight.
      {"UTC0", "Sun, 06 Nov 1994 20:30:00 GMT", At(1994, 11, 6, 20, 30), 310},
      {"XST-9", "Sun, 06 Nov 1994 20:30:00 GMT", At(1994, 11, 7, 5, 30), 311},
      {"XST+5", "Mon, 07 Nov 1994 02:00:00 GMT", At(1994, 11, 6, 21, 0), 310},
      {"XST-8", "Tue, 31 Dec 2024 22:00:00 GMT", At(2025, 1, 1, 6, 0), 1},
      // Numeric offsets (the "GMT" in front of one is dropped), names in any case.
      {"UTC0", "Sun, 06 Nov 1994 16:49:37 +08:00", At(1994, 11, 6, 8, 49, 37), 310},
      {"UTC0", "Sun, 06 Nov 1994 16:49:37 GMT+08:00", At(1994, 11, 6, 8, 49, 37), 310},
      {"UTC0", "sun, 06 NOV 1994 08:49:37 GMT", At(1994, 11, 6, 8, 49, 37), 310},
  };
  for (const Case& c : cases) {
    ScopedTimeZone zone(c.tz);
    bool ok = false;
    DateTime t = TimeUtils::FormattingGMT(std::string(c.header), &ok);
    EXPECT_TRUE(ok) << c.tz << " " << c.header;
    EXPECT_EQ(TimeUtils::Format(t), TimeUtils::Format(c.local)) << c.tz << " " << c.header;
    EXPECT_EQ(TimeUtils::Fields(t).dayOfYear, c.dayOfYear) << c.tz << " " << c.header;
  }
}

TEST(TimeUtilsParse, ReadDateWritesUniversalAndLocalLines) {
  ScopedTimeZone zone("XST-8");
  eng::LogCapture log;
  TimeUtils::FormattingGMT(std::string("Sun, 06 Nov 1994 08:49:37 GMT"));
  // Normal events: info lines (nothing failed), their texts kept.
  EXPECT_TRUE(log.Contains(eng::LogLevel::Info, "start：1994-11-06 08:49:37,dayofyear:310"));
  EXPECT_TRUE(log.Contains(eng::LogLevel::Info, "local：1994-11-06 16:49:37,dayofyear:310"));
  EXPECT_EQ(log.Count(eng::LogLevel::Error) + log.Count(eng::LogLevel::Warning), 0);
}

TEST(TimeUtilsParse, UnreadableTextsGiveTheEarliestDate) {
  ScopedTimeZone zone("UTC0");
  // 2 March 1995, the day 30 February would roll over to, was a Thursday, so that text needs a
  // check of the day itself; comparing weekdays after rolling over would accept it.
  const std::optional<std::string> bad[] = {
      std::nullopt,
      std::string(""),
      std::string("Mon, 06 Nov 1994 08:49:37 GMT"),   // 6 Nov 1994 was a Sunday
      std::string("Sun, 6 Nov 1994 08:49:37 GMT"),    // one-digit day
      std::string("Sun, 06 Nov 1994 24:00:00 GMT"),
      std::string("Sun, 06 Nov 1994 08:49:37 GMT "),  // text after the date
      std::string("Thu, 30 Feb 1995 08:00:00 GMT"),
      std::string("Sun, 06 Nov 1994 08:49:37 +0800"), // offset without a colon
      std::string("yesterday GMT"),
      std::string("not a date"),
  };
  for (const auto& text : bad) {
    // A fresh capture for each text keeps the count of two errors below from adding up across the
    // list.
    eng::LogCapture log;
    bool ok = true;
    DateTime t = TimeUtils::FormattingGMT(text, &ok);
    EXPECT_FALSE(ok) << text.value_or("(none)");
    EXPECT_EQ(t, TimeUtils::MinValue) << text.value_or("(none)");
    EXPECT_EQ(log.Count(eng::LogLevel::Error), 2) << text.value_or("(none)");
    EXPECT_TRUE(log.Contains(eng::LogLevel::Error, "network time: the date could not be converted")) << text.value_or("(none)");
  }
  EXPECT_EQ(TimeUtils::Format(TimeUtils::MinValue), "0001-01-01 00:00:00");
}

TEST(TimeUtilsParse, TextsWithoutGmtOrOffsetGoToTheGeneralParser) {
  ScopedTimeZone zone("XST-8");
  bool ok = false;
  // With neither marker the text is taken as local time already: 08:49:37 stays 08:49:37 although
  // the zone is eight hours ahead.
  EXPECT_EQ(TimeUtils::FormattingGMT(std::string("1994-11-06 08:49:37"), &ok), At(1994, 11, 6, 8, 49, 37));
  EXPECT_TRUE(ok);
  // A zone in the general form is converted to local time.
  EXPECT_EQ(TimeUtils::Str2DateTime("1994-11-06T08:49:37Z"), At(1994, 11, 6, 16, 49, 37));
  EXPECT_EQ(TimeUtils::Str2DateTime("11/6/1994 8:49:37 PM"), At(1994, 11, 6, 20, 49, 37));
  EXPECT_EQ(TimeUtils::Str2DateTime("2026-03-07"), At(2026, 3, 7));
  // 12:00 at one hour behind UTC is 13:00 UTC, hence 21:00 local. The one-digit day and the offset
  // without a colon pass here, while FormattingGMT refuses both.
  EXPECT_EQ(TimeUtils::Str2DateTime("Sat, 7 Mar 2026 12:00:00 -0100"), At(2026, 3, 7, 21, 0));
  // The flag is still true from the first call, so false afterwards shows that this call wrote it.
  TimeUtils::Str2DateTime("2026-02-30", &ok);
  EXPECT_FALSE(ok);
}

TEST(TimeUtilsRules, DurationTexts) {
  // Below 86400 seconds the text is a clock; from there on it is days, with hours added only when
  // they are not zero: 90000 is 86400 + 3600, so "01d 01h".
  const std::pair<int, const char*> cases[] = {
      {86399, "23:59:59"}, {86400, "01d"},     {90000, "01d 01h"}, {59, "00:00:59"},
      {0, "00:00:00"},     {3600, "01:00:00"}, {8640000, "100d"},  {180000, "02d 02h"},
  };
  for (const auto& [seconds, text] : cases) EXPECT_EQ(TimeUtils::FormatLimitedCollectionTime(seconds), text) << seconds;
}

class TimeUtilsClock : public ::testing::Test {
 protected:
  void SetUp() override {
    TimeUtils::SetClockForTests([] { return At(2026, 3, 7, 12); });
  }
  void TearDown() override { TimeUtils::SetClockForTests(nullptr); }
};

TEST_F(TimeUtilsClock, GapsAgainstTheDeviceClock) {
  ScopedTimeZone zone("XST-8");
  // Days count from the argument to now, so a past date is positive: 47 hours give 1.
  EXPECT_EQ(TimeUtils::GetTimeDaysGap(At(2026, 3, 5, 13)), 1);   // 1 day 23 h
  EXPECT_EQ(TimeUtils::GetTimeDaysGap(At(2026, 3, 9, 0)), -1);   // -1 day 12 h, toward zero
  EXPECT_EQ(TimeUtils::GetTimeDaysGap(std::string("2026-03-05")), 2);
  // Seconds run the other way, from now to the argument: 12:01:05 against 12:00:00 is +65, and a
  // past time is negative.
  EXPECT_EQ(TimeUtils::GetTimeSecondsGap(At(2026, 3, 7, 12, 1, 5)), 65);
  EXPECT_EQ(TimeUtils::GetTimeSecondsGap(At(2026, 3, 7, 11, 59)), -60);
  // Local 08:00 in a zone 8 h east of UTC is the epoch; halves round to even.
  EXPECT_EQ(TimeUtils::ConvertDateTimeToUtc_10(At(1970, 1, 1, 8)), 0);
  // 0.5 s goes to 0 and 1.5 s to 2; rounding halves up would give 1 here, and cutting off the
  // fraction would give 1 on the next line.
  EXPECT_EQ(TimeUtils::ConvertDateTimeToUtc_10(At(1970, 1, 1, 8) + std::chrono::milliseconds(500)), 0);
  EXPECT_EQ(TimeUtils::ConvertDateTimeToUtc_10(At(1970, 1, 1, 8, 0, 1) + std::chrono::milliseconds(500)), 2);
  EXPECT_EQ(TimeUtils::GetTimeSecondsGap(At(2026, 3, 7), At(2026, 3, 7, 0, 2)), 120);
}

// ---- network time through the HTTP client ----

class WebTimeTest : public SpineTest {
 protected:
  void SetUp() override {
    SpineTest::SetUp();
    TimeUtils::SetClockForTests([] { return At(2026, 3, 7, 12); });
    // Must stay well below the five seconds Fetch waits, or the server that never answers would
    // leave the outcome at Running instead of RequestFailed.
    TimeUtils::webTimeTimeoutSeconds = 0.5;
  }
  void TearDown() override {
    TimeUtils::SetClockForTests(nullptr);
    TimeUtils::webTimeTimeoutSeconds = 10;
    SpineTest::TearDown();
  }
  void PointAt(const std::string& url) {
    eng::Settings s;
    s.networkTimeUrl = url;
    TimeUtils::Configure(s);
  }
  std::shared_ptr<WebTimeResult> Fetch() {
    auto result = std::make_shared<WebTimeResult>();
    eng::StartRoutine(&app_->canvas(), TimeUtils::GetWebTime(result));
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    // The deadline only stops a hang: on reaching it Fetch returns with Running, which the
    // callers' comparisons then report. The short sleep gives the server's thread real time to
    // answer between frames.
    while (result->outcome == WebTimeOutcome::Running && std::chrono::steady_clock::now() < deadline) {
      app_->Frame(1.f / 60.f);
      std::this_thread::sleep_for(2ms);
    }
    return result;
  }
  TimeServer server_;
};

TEST_F(WebTimeTest, OutcomesOfTheServersAnswers) {
  ScopedTimeZone zone("XST-8");
  PointAt(server_.url());
  struct Case {
    TimeServer::Mode mode;
    const char* date;
    WebTimeOutcome outcome;
    DateTime time;
  };
  // A request that succeeds without a usable date gives MinValue; a failed one falls back to the
  // device clock, here the pinned noon. Status 500 counts as failed even though its Date header is
  // readable.
  const Case cases[] = {
      {TimeServer::Mode::Date, "Sun, 06 Nov 1994 08:49:37 GMT", WebTimeOutcome::Read, At(1994, 11, 6, 16, 49, 37)},
      {TimeServer::Mode::NoHeader, "", WebTimeOutcome::Unreadable, TimeUtils::MinValue},
      {TimeServer::Mode::Date, "Sunday, 06-Nov-94 08:49:37 GMT", WebTimeOutcome::Unreadable, TimeUtils::MinValue},
      {TimeServer::Mode::Status500, "Sun, 06 Nov 1994 08:49:37 GMT", WebTimeOutcome::RequestFailed, At(2026, 3, 7, 12)},
      {TimeServer::Mode::Never, "", WebTimeOutcome::RequestFailed, At(2026, 3, 7, 12)},
  };
  for (const Case& c : cases) {
    server_.Answer(c.mode, c.date);
    auto r = Fetch();
    EXPECT_EQ(r->outcome, c.outcome) << static_cast<int>(c.mode) << " " << c.date;
    EXPECT_EQ(TimeUtils::Format(TimeUtils::_webNowTime), TimeUtils::Format(c.time)) << c.date;
    EXPECT_EQ(r->time, TimeUtils::_webNowTime);
  }
}

TEST_F(WebTimeTest, ALongPageIsCutAndItsDateStillRead) {
  ScopedTimeZone zone("UTC0");
  PointAt(server_.url());
  server_.AnswerDate("Sun, 06 Nov 1994 08:49:37 GMT");
  server_.BodySize(200 * 1024);
  EXPECT_EQ(Fetch()->outcome, WebTimeOutcome::Read);
  EXPECT_EQ(TimeUtils::_webNowTime, At(1994, 11, 6, 8, 49, 37));
}

TEST_F(WebTimeTest, NoServerIsAFailedRequest) {
  PointAt("http://127.0.0.1:1/");
  eng::LogCapture log;
  EXPECT_EQ(Fetch()->outcome, WebTimeOutcome::RequestFailed);
  EXPECT_TRUE(log.Contains(eng::LogLevel::Error, "network time: request to http://127.0.0.1:1/ failed"));
  EXPECT_EQ(TimeUtils::_webNowTime, At(2026, 3, 7, 12));
}

TEST_F(WebTimeTest, DroppingTheRoutineCancelsTheRequest) {
  PointAt(server_.url());
  // Holding the answer keeps the request pending until the owner goes.
  server_.Answer(TimeServer::Mode::Never);
  auto owner = std::make_shared<int>(0);
  auto result = std::make_shared<WebTimeResult>();
  eng::StartRoutine(eng::Owner(owner), TimeUtils::GetWebTime(result));
  app_->Frame(1.f / 60.f);
  EXPECT_EQ(TimeUtils::PendingForTests(), 1u);
  owner.reset();
  app_->Frame(1.f / 60.f);
  app_->Frame(1.f / 60.f);
  EXPECT_EQ(TimeUtils::PendingForTests(), 0u);
  // Cancelling leaves the outcome at Running, so a wait on the result of a dropped routine needs a
  // limit of its own, as Fetch has.
  EXPECT_EQ(result->outcome, WebTimeOutcome::Running);
}

}  // namespace
}  // namespace prismora::testing

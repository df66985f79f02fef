// TimeUtils: network time from an HTTP Date header, the parser for that header and a few general
// date functions.
//
// Date-times are civil times of the device's time zone (the TZ environment variable is
// honoured), kept as std::chrono::local_time to the microsecond; arithmetic on them is plain
// civil arithmetic. Instants (std::chrono::sys_time) are converted to and from them through the
// C library's zone rules.
//
//   Configure(settings)  takes the networkTimeUrl and caBundle settings (the game entry calls it).
//   GetWebTime(result)   routine: GET of the network-time address on an eng::HttpClient of its
//                        own, polled once per frame from a hook on the current app; fills
//                        _webNowTime and result (Read, Unreadable or RequestFailed). An HTTP
//                        status of 400 or more counts as a failed request.
//   FormattingGMT(text)  "Sun, 06 Nov 1994 08:49:37 GMT" (or a numeric offset "+08:00" when the
//                        text holds "+0") -> local time; other texts go to the general parser;
//                        MinValue (and two error lines) when it cannot be read.
//
// Every function runs on the main thread.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "engine/settings.h"
#include "engine/timer.h"

namespace prismora {

using DateTime = std::chrono::local_time<std::chrono::microseconds>;
using Instant = std::chrono::sys_time<std::chrono::microseconds>;
using TimeSpan = std::chrono::microseconds;

// The fields of a date-time. dayOfWeek: Sunday 0 .. Saturday 6; dayOfYear from 1.
struct CivilTime {
  int year = 1, month = 1, day = 1;
  int hour = 0, minute = 0, second = 0, microsecond = 0;
  int dayOfWeek = 0, dayOfYear = 1;
};

enum class WebTimeOutcome { Running, Read, Unreadable, RequestFailed };

// What one run of GetWebTime found; shared with the routine so the caller may look at it while
// the routine waits.
struct WebTimeResult {
  WebTimeOutcome outcome = WebTimeOutcome::Running;
  DateTime time{};
};

class TimeUtils {
 public:
  // The earliest date-time, 0001-01-01 00:00:00.
  static const DateTime MinValue;
  // Time-out of the network-time request (seconds), so a server that never answers ends as a
  // failed request instead of keeping the caller waiting for good. Tests shorten it.
  static inline double webTimeTimeoutSeconds = 10;

  // The last time obtained by GetWebTime (local time).
  static inline DateTime _webNowTime{};

  // ---- network time ----
  static void Configure(const eng::Settings& settings);
  static const std::string& NetworkTimeUrl();
  // Drops the HTTP client (cancelling its requests) and the settings.
  static void ResetForTests();
  // Requests in flight.
  static size_t PendingForTests();
  // Fetches network time; result (may be null) gets the outcome and the time when it ends. If the
  // routine is dropped (its owner destroyed) the request is cancelled.
  static eng::Routine GetWebTime(std::shared_ptr<WebTimeResult> result);
  // Parses an HTTP date text (nullopt: no header); *ok tells whether it could be read.
  static DateTime FormattingGMT(const std::optional<std::string>& gmt, bool* ok = nullptr);

  // ---- calendar rules ----
  static std::string FormatLimitedCollectionTime(int time);

  // ---- general date functions (now = the device's local clock, see SetClockForTests) ----
  static int GetTimeDaysGap(DateTime timeA);
  static int GetTimeDaysGap(const std::string& strDate);
  // The general date parser; MinValue and *ok false when the text cannot be read.
  static DateTime Str2DateTime(const std::string& strDate, bool* ok = nullptr);
  static int GetTimeSecondsGap(DateTime timeA);
  static int64_t ConvertDateTimeToUtc_10(DateTime time);
  static int64_t GetTimeSecondsGap(DateTime timeA, DateTime timeB);

  // ---- helpers ----
  static DateTime Now();
  // Replaces the device clock (null: the real one).
  static void SetClockForTests(std::function<DateTime()> clock);
  static DateTime ToLocal(Instant t);
  static Instant ToInstant(DateTime local);
  static DateTime Make(int year, int month, int day, int hour = 0, int minute = 0, int second = 0);
  static CivilTime Fields(DateTime t);
  // Days of the month of t.
  static int DaysInMonth(DateTime t);
  // "yyyy-MM-dd HH:mm:ss".
  static std::string Format(DateTime t);
};

}  // namespace prismora

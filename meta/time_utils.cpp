/*
 * Fetches the time from the Date header of an HTTP answer and holds the date parsing, conversion
 * and gap arithmetic around it. GetWebTime sends its request through one lazily made WebClient,
 * waits while a frame hook polls the answer in, and hands the header to FormattingGMT, which
 * chooses between the strict ReadHttpDate and the more lenient ReadGeneralDate. Both paths end in
 * local civil time; ToLocal and ToInstant are the crossings between that and instants. The shared
 * state is the replaceable clock behind Now, the WebClient and _webNowTime. GetWebTime uses the
 * settings present when it builds the request, so Configure belongs before it.
 */
#include "meta/time_utils.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <regex>

#include "common/game_const.h"
#include "engine/app.h"
#include "engine/log.h"
#include "engine/net.h"

namespace prismora {

namespace ch = std::chrono;

// Doubles as the parsers' failure value, so a caller that must tell a failure from a real date has
// to look at ok.
const DateTime TimeUtils::MinValue = DateTime(ch::local_days(ch::year(1) / 1 / 1));

namespace {

// Built on first use, so it can be read or replaced even during static initialisation. Empty means
// the device clock.
std::function<DateTime()>& Clock() {
  static std::function<DateTime()> clock;
  return clock;
}

// The network-time client: its settings, the HTTP client and the app whose frames poll it.
struct WebClient {
  eng::Settings settings;
  eng::HttpClient client;
  // Lifetime token watched through weak pointers by the frame hook and by GetWebTime's Release. It
  // is declared after client and so destroyed before it: both find the token expired by the time
  // the client goes.
  std::shared_ptr<int> alive = std::make_shared<int>(0);
  eng::App* hookedApp = nullptr;
  std::weak_ptr<int> hookGuard;

  void EnsureHooked() {
    eng::App* app = eng::App::Current();
    // Comparing addresses is not enough, since a new app may be created where an old one stood;
    // the expired guard then shows that it has no hook yet. Without this line every request would
    // add another hook.
    if (!app || (app == hookedApp && !hookGuard.expired())) return;
    auto guard = std::make_shared<int>(0);  // dies with the app's hooks
    hookGuard = guard;
    hookedApp = app;
    std::weak_ptr<int> life = alive;
    // Busy while a request is in flight, so a resting frame loop keeps polling it.
    app->AddFrameHook([this, life, guard] {
      // The hook can outlive this object (ResetForTests destroys it), so life is tested before
      // client is touched. The guard is captured only to tie its lifetime to the hook's.
      if (!life.expired()) client.Poll();
    }, [this, life] { return !life.expired() && client.Pending() > 0; });
  }
};

std::unique_ptr<WebClient>& Web() {
  static std::unique_ptr<WebClient> web;
  // After ResetForTests the next call lands here again, and the new client has default settings
  // until Configure is repeated.
  if (!web) web = std::make_unique<WebClient>();
  return web;
}

// Sunday must stay first: ReadHttpDate compares the index with chrono's c_encoding, which counts
// Sunday as 0.
constexpr const char* kDayNames[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr const char* kMonthNames[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

bool SameLetters(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  // The casts matter for bytes above 127: as negative char values they would be outside what
  // tolower accepts.
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

// Gives -1 when nothing matches. The month readers add 1, so for them 0 means an unknown name and
// "Mar" gives 3.
int IndexOfName(std::string_view s, const char* const* names, int n) {
  for (int i = 0; i < n; ++i)
    if (SameLetters(s, names[i])) return i;
  return -1;
}

// Reads exactly `n` digits at s[*pos].
bool Digits(std::string_view s, size_t* pos, int n, int* out) {
  // A failed read leaves *pos and *out untouched. Callers ask for at most four digits, so v cannot
  // overflow.
  if (*pos + n > s.size()) return false;
  int v = 0;
  for (int i = 0; i < n; ++i) {
    char c = s[*pos + i];
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  *pos += n;
  *out = v;
  return true;
}

bool Literal(std::string_view s, size_t* pos, std::string_view lit) {
  // Case counts here, unlike in the name lookups. At the end of the text substr gives an empty
  // view, which simply fails to match; *pos never passes the end because it only moves over
  // matched text.
  if (s.substr(*pos, lit.size()) != lit) return false;
  *pos += lit.size();
  return true;
}

bool ValidDate(int y, int m, int d) {
  if (y < 1 || y > 9999 || m < 1 || m > 12 || d < 1) return false;
  // ok() knows the month lengths and leap years: 29 Feb 2024 passes, 29 Feb 2025 does not.
  return ch::year_month_day(ch::year(y), ch::month(m), ch::day(d)).ok();
}

// Checks nothing itself; both readers run ValidDate and the time-of-day limits first.
ch::sys_seconds UtcOf(int y, int m, int d, int hh, int mm, int ss) {
  return ch::sys_days(ch::year(y) / m / d) + ch::hours(hh) + ch::minutes(mm) + ch::seconds(ss);
}

// The exact read of "ddd, dd MMM yyyy HH:mm:ss " followed by "GMT" (withOffset false) or
// "+hh:mm" (true). Returns the universal time or an error text.
std::optional<Instant> ReadHttpDate(std::string_view s, bool withOffset, std::string* error) {
  size_t p = 0;
  auto fail = [&](const std::string& what) {
    *error = "\"" + std::string(s) + "\" is not an HTTP date (" + what + ")";
    return std::nullopt;
  };
  if (s.size() < 3) return fail("too short");
  const int dow = IndexOfName(s.substr(0, 3), kDayNames, 7);
  if (dow < 0) return fail("day name");
  p = 3;
  int day = 0, month = 0, year = 0, hh = 0, mm = 0, ss = 0;
  if (!Literal(s, &p, ", ") || !Digits(s, &p, 2, &day) || !Literal(s, &p, " ")) return fail("day");
  if (p + 3 > s.size()) return fail("month");
  month = IndexOfName(s.substr(p, 3), kMonthNames, 12) + 1;
  if (month == 0) return fail("month name");
  p += 3;
  if (!Literal(s, &p, " ") || !Digits(s, &p, 4, &year) || !Literal(s, &p, " ")) return fail("year");
  if (!Digits(s, &p, 2, &hh) || !Literal(s, &p, ":") || !Digits(s, &p, 2, &mm) || !Literal(s, &p, ":") ||
      !Digits(s, &p, 2, &ss) || !Literal(s, &p, " "))
    return fail("time of day");
  if (!ValidDate(year, month, day)) return fail("no such date");
  // A leap second written as :60 is refused as well.
  if (hh > 23 || mm > 59 || ss > 59) return fail("no such time of day");
  int offsetMinutes = 0;
  if (withOffset) {
    if (p >= s.size() || (s[p] != '+' && s[p] != '-')) return fail("offset sign");
    const int sign = s[p] == '-' ? -1 : 1;
    ++p;
    int oh = 0, om = 0;
    if (!Digits(s, &p, 2, &oh) || !Literal(s, &p, ":") || !Digits(s, &p, 2, &om)) return fail("offset");
    if (oh > 14 || om > 59) return fail("offset out of range");
    // The sign covers the minutes too: "-03:30" gives -(3 * 60 + 30) = -210.
    offsetMinutes = sign * (oh * 60 + om);
  } else if (!Literal(s, &p, "GMT")) {
    return fail("GMT");
  }
  if (p != s.size()) return fail("text after the date");
  // The written time is ahead of universal time by the offset, so the offset is subtracted: 12:30
  // at +08:00 (480 minutes) becomes 04:30.
  ch::sys_seconds utc = UtcOf(year, month, day, hh, mm, ss) - ch::minutes(offsetMinutes);
  // The day name belongs to the date as written, so the offset is added back before comparing.
  // Sunday 02:00 +08:00 is Saturday 18:00 in universal time, yet must say "Sun".
  ch::weekday wd{ch::floor<ch::days>(utc + ch::minutes(offsetMinutes))};
  if (static_cast<int>(wd.c_encoding()) != dow) return fail("the day name does not match the date");
  return Instant(utc);
}

// The general date parser: ISO dates ("2026-03-07", "2026-03-07 12:30[:15[.123]]", with "T",
// and an optional "Z" or offset), US dates ("3/7/2026 [12:30[:15] [AM|PM]]") and mail/HTTP dates
// with a zone or offset ("Sat, 7 Mar 2026 12:30:00 +0100"). A text with a zone is converted to
// local time; one without is local time already.
std::optional<DateTime> ReadGeneralDate(const std::string& text) {
  // The patterns are static because building a regex is costly; each is compiled once, on the
  // first call. Four leading digits select the ISO form, a slash after one or two digits the US
  // form.
  static const std::regex iso(
      R"(^\s*(\d{4})[-/](\d{1,2})[-/](\d{1,2})(?:[T ](\d{1,2}):(\d{2})(?::(\d{2})(?:\.(\d{1,6})\d*)?)?)?\s*(Z|UTC|GMT|[+-]\d{2}:?\d{2})?\s*$)",
      std::regex::icase);
  static const std::regex us(
      R"(^\s*(\d{1,2})/(\d{1,2})/(\d{4})(?:\s+(\d{1,2}):(\d{2})(?::(\d{2}))?\s*(AM|PM)?)?\s*$)", std::regex::icase);
  static const std::regex mail(
      R"(^\s*(?:([A-Za-z]{3}),?\s+)?(\d{1,2})\s+([A-Za-z]{3})\s+(\d{4})\s+(\d{1,2}):(\d{2})(?::(\d{2}))?\s*(Z|UT|UTC|GMT|[+-]\d{2}:?\d{2})?\s*$)",
      std::regex::icase);
  std::smatch m;
  int y = 0, mo = 0, d = 0, hh = 0, mi = 0, ss = 0, us_frac = 0;
  std::string zone;
  // Groups that did not take part count as 0, so a date without a time means midnight. The
  // patterns allow at most four digits in the groups read here, which keeps stoi in range.
  auto num = [&](int i) { return m[i].matched ? std::stoi(m[i].str()) : 0; };
  if (std::regex_match(text, m, iso)) {
    y = num(1), mo = num(2), d = num(3), hh = num(4), mi = num(5), ss = num(6);
    if (m[7].matched) {
      std::string f = m[7].str();
      // Padding on the right turns the fraction into microseconds: ".5" becomes "500000" and
      // ".123" becomes "123000". Digits after the sixth are matched by the pattern but dropped.
      f.resize(6, '0');
      us_frac = std::stoi(f);
    }
    zone = m[8].str();
  } else if (std::regex_match(text, m, us)) {
    mo = num(1), d = num(2), y = num(3), hh = num(4), mi = num(5), ss = num(6);
    if (m[7].matched) {
      const bool pm = SameLetters(m[7].str(), "PM");
      if (hh < 1 || hh > 12) return std::nullopt;
      // The remainder handles twelve o'clock: 12 AM gives 0, 12 PM gives 12 and 3 PM gives 15.
      // Without AM or PM the hour is read on the 24-hour clock.
      hh = hh % 12 + (pm ? 12 : 0);
    }
  } else if (std::regex_match(text, m, mail)) {
    // Group 1, the day name, is optional and is not compared with the date, unlike in
    // ReadHttpDate.
    d = num(2), y = num(4), hh = num(5), mi = num(6), ss = num(7);
    mo = IndexOfName(m[3].str(), kMonthNames, 12) + 1;
    if (mo == 0) return std::nullopt;
    zone = m[8].str();
  } else {
    return std::nullopt;
  }
  if (!ValidDate(y, mo, d) || hh > 23 || mi > 59 || ss > 59) return std::nullopt;
  if (zone.empty()) return TimeUtils::Make(y, mo, d, hh, mi, ss) + ch::microseconds(us_frac);
  // Stays 0 for the named zones (Z, UT, UTC, GMT), which all mean universal time.
  int offset = 0;
  if (zone[0] == '+' || zone[0] == '-') {
    std::string digits;
    // Dropping the colon makes "+01:00" and "+0100" the same "0100", read below as 1 hour and 0
    // minutes.
    for (char c : zone)
      if (std::isdigit(static_cast<unsigned char>(c))) digits += c;
    const int oh = std::stoi(digits.substr(0, 2)), om = std::stoi(digits.substr(2, 2));
    if (oh > 14 || om > 59) return std::nullopt;
    offset = (zone[0] == '-' ? -1 : 1) * (oh * 60 + om);
  }
  Instant utc = Instant(UtcOf(y, mo, d, hh, mi, ss) - ch::minutes(offset)) + ch::microseconds(us_frac);
  return TimeUtils::ToLocal(utc);
}

std::string D2(long long v) {
  char buf[32];
  // The sign is written apart from the padding, so -5 gives "-05" with two full digits.
  std::snprintf(buf, sizeof buf, v < 0 ? "-%02lld" : "%02lld", v < 0 ? -v : v);
  return buf;
}

// Whole days of a span, truncated toward zero.
int WholeDays(TimeSpan span) { return static_cast<int>(ch::duration_cast<ch::days>(span).count()); }

}  // namespace

// ---- helpers ----

DateTime TimeUtils::Now() {
  if (Clock()) return Clock()();
  return ToLocal(ch::time_point_cast<ch::microseconds>(ch::system_clock::now()));
}

void TimeUtils::SetClockForTests(std::function<DateTime()> clock) { Clock() = std::move(clock); }

DateTime TimeUtils::ToLocal(Instant t) {
  tzset();  // the zone may have changed (TZ) since the last conversion
  // floor rather than a truncating cast keeps micro non-negative before 1970: half a second before
  // the epoch is second -1 plus 500000 microseconds.
  const ch::sys_seconds secs = ch::floor<ch::seconds>(t);
  const auto micro = t - secs;
  std::time_t tt = static_cast<std::time_t>(secs.time_since_epoch().count());
  std::tm tm{};
  // When the C library cannot convert the time, the universal fields are returned as if they were
  // local.
  if (!localtime_r(&tt, &tm)) return DateTime(secs.time_since_epoch() + micro);
  return Make(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec) + micro;
}

Instant TimeUtils::ToInstant(DateTime local) {
  tzset();
  const CivilTime f = Fields(local);
  std::tm tm{};
  tm.tm_year = f.year - 1900;
  tm.tm_mon = f.month - 1;
  tm.tm_mday = f.day;
  tm.tm_hour = f.hour;
  tm.tm_min = f.minute;
  tm.tm_sec = f.second;
  // -1 lets the C library decide whether summer time applied on that date; a fixed 0 or 1 could
  // shift the result by an hour.
  tm.tm_isdst = -1;
  // mktime returns -1 both for a failure and for the last second before the epoch. That second
  // falls in 1969 or 1970 in local time, so -1 counts as a failure only in other years.
  const std::time_t tt = std::mktime(&tm);
  // Out of the C library's range: taken as universal time.
  if (tt == static_cast<std::time_t>(-1) && !(f.year == 1969 || f.year == 1970))
    return Instant(local.time_since_epoch());
  return Instant(ch::seconds(tt)) + ch::microseconds(f.microsecond);
}

DateTime TimeUtils::Make(int year, int month, int day, int hour, int minute, int second) {
  // The time parts are simply added without a range check, so hour 24 gives midnight of the
  // following day.
  return DateTime(ch::local_days(ch::year(year) / month / day)) + ch::hours(hour) + ch::minutes(minute) +
         ch::seconds(second);
}

CivilTime TimeUtils::Fields(DateTime t) {
  // Rounding down to the day leaves a time of day from 0 up to 24 hours even for dates before
  // 1970, so no field below turns negative.
  const ch::local_days dp = ch::floor<ch::days>(t);
  const ch::year_month_day ymd{dp};
  const ch::hh_mm_ss hms{t - dp};
  CivilTime f;
  f.year = static_cast<int>(ymd.year());
  f.month = static_cast<int>(static_cast<unsigned>(ymd.month()));
  f.day = static_cast<int>(static_cast<unsigned>(ymd.day()));
  f.hour = static_cast<int>(hms.hours().count());
  f.minute = static_cast<int>(hms.minutes().count());
  f.second = static_cast<int>(hms.seconds().count());
  f.microsecond = static_cast<int>(hms.subseconds().count());
  f.dayOfWeek = static_cast<int>(ch::weekday(dp).c_encoding());
  // Days since 1 January, plus one: 1 February is 31 days on and gives 32.
  f.dayOfYear = static_cast<int>((dp - ch::local_days(ymd.year() / 1 / 1)).count()) + 1;
  return f;
}

int TimeUtils::DaysInMonth(DateTime t) {
  const ch::year_month_day ymd{ch::floor<ch::days>(t)};
  // chrono resolves "last" for the month and year, leap years included: a date in February 2024
  // gives 29.
  return static_cast<int>(static_cast<unsigned>((ymd.year() / ymd.month() / ch::last).day()));
}

std::string TimeUtils::Format(DateTime t) {
  const CivilTime f = Fields(t);
  char buf[40];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", f.year, f.month, f.day, f.hour, f.minute,
                f.second);
  return buf;
}

// ---- network time ----

void TimeUtils::Configure(const eng::Settings& settings) {
  // A copy is kept. GetWebTime copies the address out of it, so a later Configure affects the next
  // request, not one already waiting.
  Web()->settings = settings;
  Web()->client.SetCaBundle(settings.caBundle);
}

// The reference points into the shared client and is dead after ResetForTests.
const std::string& TimeUtils::NetworkTimeUrl() { return Web()->settings.networkTimeUrl; }

size_t TimeUtils::PendingForTests() { return Web()->client.Pending(); }

void TimeUtils::ResetForTests() {
  Web().reset();
  // This is the epoch, 1970-01-01 00:00:00, not MinValue. A clock set by SetClockForTests stays in
  // place.
  _webNowTime = {};
}

eng::Routine TimeUtils::GetWebTime(std::shared_ptr<WebTimeResult> result) {
  // A stand-alone result replaces null, so the writes below need no checks.
  if (!result) result = std::make_shared<WebTimeResult>();
  // The device time stands in until the answer is read. A failed request leaves it there, while an
  // unreadable date replaces it with MinValue.
  _webNowTime = Now();
  result->outcome = WebTimeOutcome::Running;
  result->time = _webNowTime;

  struct Slot {
    bool done = false;
    eng::HttpResponse response;
  };
  // Cancels the request when the routine is dropped before the answer (owner gone); the
  // manager's lifetime handle keeps it from touching a client that no longer exists.
  struct Release {
    std::weak_ptr<const void> client;
    eng::HttpClient* raw = nullptr;
    eng::RequestId id = 0;
    std::shared_ptr<Slot> slot;
    // Runs when the coroutine frame is destroyed, whether it finished or was dropped while
    // waiting. After an answer done is set and nothing is cancelled.
    ~Release() {
      if (id && slot && !slot->done && !client.expired()) raw->Cancel(id);
    }
  };

  WebClient& web = *Web();
  // The answer comes in through the hook's polling, so the hook is set up before the routine
  // starts to wait.
  web.EnsureHooked();
  const std::string url = web.settings.networkTimeUrl;
  eng::HttpRequest request;
  request.method = "GET";
  request.url = url;
  request.timeoutSeconds = webTimeTimeoutSeconds;
  // Only the headers matter; a long page is cut (its headers still arrive whole).
  request.maxAnswerBytes = GameConst::TimeServerMaxAnswerBytes;
  Release release;
  release.client = web.alive;
  release.raw = &web.client;
  release.slot = std::make_shared<Slot>();
  std::shared_ptr<Slot> slot = release.slot;
  // The callback holds the slot itself and nothing from the coroutine frame, so it never writes
  // into a frame that has been dropped.
  release.id = web.client.Send(std::move(request), [slot](const eng::HttpResponse& r) {
    slot->response = r;
    slot->done = true;
  });
  eng::WaitUntil answered([slot] { return slot->done; });
  co_await answered;

  const eng::HttpResponse& r = slot->response;
  if (r.transportOk && r.status < 400) {  // error then only says why a body was cut
    std::optional<std::string> date;
    // Without the header date stays empty, and FormattingGMT logs that and returns MinValue, which
    // ends as Unreadable.
    if (r.HasHeader("DATE")) date = r.Header("DATE");
    bool ok = false;
    _webNowTime = FormattingGMT(date, &ok);
    result->time = _webNowTime;
    result->outcome = ok ? WebTimeOutcome::Read : WebTimeOutcome::Unreadable;
    co_return;
  }
  eng::LogError("network time: request to " + url + " failed: " +
                (r.transportOk ? "HTTP " + std::to_string(r.status) : r.error));
  result->time = _webNowTime;
  result->outcome = WebTimeOutcome::RequestFailed;
}

DateTime TimeUtils::FormattingGMT(const std::optional<std::string>& gmt, bool* ok) {
  if (ok) *ok = false;
  auto failed = [](const std::string& why) {
    eng::LogError(why);
    eng::LogError("network time: the date could not be converted");
    return MinValue;
  };
  if (!gmt) return failed("network time: the answer has no Date header");
  std::string text = *gmt;
  int format = 0;  // 0 none, 1 literal GMT, 2 numeric offset
  // With a "+0" offset any "GMT" is cut out, because the strict reader expects the offset right
  // after the time: "12:30:00 GMT+08:00" becomes "12:30:00 +08:00".
  if (text.find("+0") != std::string::npos) {
    for (size_t at; (at = text.find("GMT")) != std::string::npos;) text.erase(at, 3);
    format = 2;
  }
  std::string upper = text;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (upper.find("GMT") != std::string::npos) format = 1;

  if (format == 0) {
    // Reached by texts with neither "GMT" nor "+0", such as ISO dates or offsets like "-05:00" and
    // "+10:00", which the general parser handles.
    bool parsed = false;
    DateTime t = Str2DateTime(text, &parsed);
    if (!parsed) return failed("network time: \"" + text + "\" is not a date");
    if (ok) *ok = true;
    return t;
  }
  std::string error;
  std::optional<Instant> utc = ReadHttpDate(text, format == 2, &error);
  if (!utc) return failed("network time: " + error);
  // Relabels the universal time as a civil one without shifting it, only so that Format and Fields
  // can print it.
  const DateTime universal = DateTime(utc->time_since_epoch());
  const DateTime local = ToLocal(*utc);
  eng::LogInfo("start：" + Format(universal) + ",dayofyear:" + std::to_string(Fields(universal).dayOfYear));
  eng::LogInfo("local：" + Format(local) + ",dayofyear:" + std::to_string(Fields(local).dayOfYear));
  if (ok) *ok = true;
  return local;
}

// ---- calendar rules ----

std::string TimeUtils::FormatLimitedCollectionTime(int time) {
  // Input is in seconds. Up to 86399 it reads as a clock ("23:59:59"); from a full day on, minutes
  // and seconds are dropped: 86400 gives "01d", and 90000 is 25 hours and gives "01d 01h".
  const long long t = time;
  const long long h = t / 3600;
  if (t > 86399) {
    const long long days = t / 86400;
    if (h == days * 24) return D2(days) + "d";
    return D2(days) + "d " + D2(h - days * 24) + "h";
  }
  return D2(h) + ":" + D2(t / 60 - h * 60) + ":" + D2(t % 60);
}

// ---- general date functions ----

int TimeUtils::GetTimeDaysGap(DateTime timeA) { return WholeDays(Now() - timeA); }

int TimeUtils::GetTimeDaysGap(const std::string& strDate) {
  bool ok = false;
  const DateTime then = Str2DateTime(strDate, &ok);
  if (!ok) eng::LogError("GetTimeDaysGap: \"" + strDate + "\" is not a date");
  // Unlike the DateTime overload this measures elapsed time: noon to noon across a 23-hour day
  // gives 0. An unreadable text is logged and then counted from MinValue, which gives a huge
  // number of days.
  return WholeDays(ToInstant(Now()) - ToInstant(then));
}

DateTime TimeUtils::Str2DateTime(const std::string& strDate, bool* ok) {
  std::optional<DateTime> t = ReadGeneralDate(strDate);
  if (ok) *ok = t.has_value();
  return t ? *t : MinValue;
}

int TimeUtils::GetTimeSecondsGap(DateTime timeA) {
  // Positive while timeA lies ahead, the opposite sign to GetTimeDaysGap. Parts of a second are
  // cut off.
  return static_cast<int>(ch::duration_cast<ch::seconds>(timeA - Now()).count());
}

int64_t TimeUtils::ConvertDateTimeToUtc_10(DateTime time) {
  // Rounds to the nearest second, and an exact half goes to the even one: 10.5 gives 10 and 11.5
  // gives 12.
  return ch::round<ch::seconds>(ToInstant(time).time_since_epoch()).count();
}

int64_t TimeUtils::GetTimeSecondsGap(DateTime timeA, DateTime timeB) {
  // Each time is rounded to whole seconds before subtracting, so 0.4 s and 0.6 s count as 0 and 1,
  // a gap of 1. The order of the arguments does not matter.
  const int64_t d = ConvertDateTimeToUtc_10(timeA) - ConvertDateTimeToUtc_10(timeB);
  return d < 0 ? -d : d;
}

}  // namespace prismora

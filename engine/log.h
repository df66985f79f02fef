// log.h - the game's log: three levels, one off switch, a capture for tests.
//
//   LogInfo/LogWarning/LogError(text)  write "[info] text" (etc.) plus a newline to stderr.
//   SetLogEnabled(false)               nothing is written or recorded until switched on again.
//   SetLogMinLevel(Warning)            lines below that level are dropped (the game's release
//                                      mode keeps warnings and errors on stderr).
//   SetLogStderr(false)                mutes only the stderr sink; captures still record.
//   LogCapture                         RAII: records every line logged while it is alive.
//
// Texts are written byte for byte (no printf formatting), so '%', NUL or any other
// byte in a text is harmless. Safe to call from any thread; the game calls it from the
// main thread only.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace eng {

enum class LogLevel { Info, Warning, Error };

// "info", "warning" or "error".
std::string_view LogLevelName(LogLevel level);

void Log(LogLevel level, std::string_view text);
void LogInfo(std::string_view text);
void LogWarning(std::string_view text);
void LogError(std::string_view text);

// Inside a catch block: the caught exception's what(), or "unknown exception".
std::string CurrentExceptionText();

// The off switch (on by default). When off, no sink and no capture sees anything.
void SetLogEnabled(bool enabled);
bool LogEnabled();

// Lines below `level` are dropped like lines of a switched-off log (Info by default: all;
// SetLogEnabled(true) brings every level back).
void SetLogMinLevel(LogLevel level);
LogLevel LogMinLevel();
// True when a line of that level would be written or recorded now: costly log arguments are
// built only then.
bool LogWouldWrite(LogLevel level);

// Mutes or unmutes the stderr sink alone (on by default).
void SetLogStderr(bool enabled);
bool LogStderr();

// Records every line logged while it is alive (several captures may be alive at once;
// each sees every line). Lines are kept in their written form, "[level] text".
class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  // All lines recorded so far, oldest first, e.g. "[error] settings: ...".
  const std::vector<std::string>& lines() const { return lines_; }
  // True when some recorded line contains `substring`.
  bool Contains(std::string_view substring) const;
  // True when some line of that level contains `substring`.
  bool Contains(LogLevel level, std::string_view substring) const;
  // Number of recorded lines of that level.
  int Count(LogLevel level) const;
  // Forgets what was recorded.
  void Clear();

 private:
  friend void Log(LogLevel, std::string_view);
  void Record(LogLevel level, std::string line);

  std::vector<std::string> lines_;
  std::vector<LogLevel> levels_;
};

}  // namespace eng

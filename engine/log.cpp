// log.cpp - stderr sink and the list of live captures.
#include "engine/log.h"

#include <exception>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <mutex>

namespace eng {
namespace {

// Atomics, so that Log can reject a line without taking the mutex.
std::atomic<bool> g_enabled{true};
std::atomic<bool> g_stderr{true};
std::atomic<int> g_minLevel{static_cast<int>(LogLevel::Info)};

// Guards the capture list and keeps lines from different threads from interleaving.
std::mutex& LogMutex() {
  // Created on first use, so logging also works while other files' static objects are being
  // constructed.
  static std::mutex m;
  return m;
}

std::vector<LogCapture*>& Captures() {
  static std::vector<LogCapture*> list;
  return list;
}

}  // namespace

std::string_view LogLevelName(LogLevel level) {
  switch (level) {
    case LogLevel::Info: return "info";
    case LogLevel::Warning: return "warning";
    case LogLevel::Error: return "error";
  }
  // Reached only by a value outside the enum, such as a cast integer.
  return "info";
}

void Log(LogLevel level, std::string_view text) {
  if (!g_enabled.load(std::memory_order_relaxed)) return;
  if (static_cast<int>(level) < g_minLevel.load(std::memory_order_relaxed)) return;
  std::string line;
  // The longest prefix, "[warning] ", is 10 characters, so this one reservation holds the whole
  // line.
  line.reserve(text.size() + 12);
  line += '[';
  line += LogLevelName(level);
  line += "] ";
  line.append(text.data(), text.size());

  // One lock covers stderr and the captures, so all of them see the same order. The mutex is not
  // recursive: nothing called below may log.
  std::lock_guard<std::mutex> lock(LogMutex());
  if (g_stderr.load(std::memory_order_relaxed)) {
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fputc('\n', stderr);
    std::fflush(stderr);
  }
  for (LogCapture* capture : Captures()) capture->Record(level, line);
}

void LogInfo(std::string_view text) { Log(LogLevel::Info, text); }
void LogWarning(std::string_view text) { Log(LogLevel::Warning, text); }
void LogError(std::string_view text) { Log(LogLevel::Error, text); }

void SetLogEnabled(bool enabled) {
  g_enabled.store(enabled);
  // This undoes an earlier SetLogMinLevel, so a stricter level has to be set after switching on.
  if (enabled) g_minLevel.store(static_cast<int>(LogLevel::Info));  // on means every level
}
bool LogEnabled() { return g_enabled.load(); }
void SetLogStderr(bool enabled) { g_stderr.store(enabled); }
void SetLogMinLevel(LogLevel level) { g_minLevel.store(static_cast<int>(level)); }
LogLevel LogMinLevel() { return static_cast<LogLevel>(g_minLevel.load()); }
// Repeats the two tests at the top of Log and must stay in step with them. A muted stderr does not
// count, since captures may still record.
bool LogWouldWrite(LogLevel level) {
    return g_enabled.load(std::memory_order_relaxed) &&
           static_cast<int>(level) >= g_minLevel.load(std::memory_order_relaxed);
}
bool LogStderr() { return g_stderr.load(); }

LogCapture::LogCapture() {
  std::lock_guard<std::mutex> lock(LogMutex());
  Captures().push_back(this);
}

LogCapture::~LogCapture() {
  // Waits for a Log call in progress, so no Record can reach this capture once its members are
  // destroyed.
  std::lock_guard<std::mutex> lock(LogMutex());
  auto& list = Captures();
  list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

// Runs with the mutex already held by Log, so it must not lock. Both vectors grow together:
// levels_[i] belongs to lines_[i].
void LogCapture::Record(LogLevel level, std::string line) {
  lines_.push_back(std::move(line));
  levels_.push_back(level);
}

bool LogCapture::Contains(std::string_view substring) const {
  std::lock_guard<std::mutex> lock(LogMutex());
  for (const auto& line : lines_)
    if (line.find(substring) != std::string::npos) return true;
  return false;
}

bool LogCapture::Contains(LogLevel level, std::string_view substring) const {
  std::lock_guard<std::mutex> lock(LogMutex());
  for (size_t i = 0; i < lines_.size(); ++i)
    if (levels_[i] == level && lines_[i].find(substring) != std::string::npos) return true;
  return false;
}

int LogCapture::Count(LogLevel level) const {
  std::lock_guard<std::mutex> lock(LogMutex());
  return static_cast<int>(std::count(levels_.begin(), levels_.end(), level));
}

void LogCapture::Clear() {
  std::lock_guard<std::mutex> lock(LogMutex());
  lines_.clear();
  levels_.clear();
}

std::string CurrentExceptionText() {
  try {
    // Rethrows the exception being handled to learn its type; outside a catch block this would end
    // the program through std::terminate.
    throw;
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "unknown exception";
  }
}

}  // namespace eng

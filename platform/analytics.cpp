/*
 * Sends analytics events to the native layer and answers questions about recent ones. Integer
 * values are turned into text, and both ReportEvent forms meet in one length check before
 * HostCallReport. The history is filled separately: the bridge calls Remember, and Recent, Last
 * and Count read that same store.
 */
#include "platform/analytics.h"

#include "engine/log.h"
#include "platform/android_units.h"

namespace prismora {

namespace {

// A function-local static is created on first use, so it is ready even for a call made during
// static initialization.
std::deque<ReportedEvent>& Store() {
  static std::deque<ReportedEvent> events;
  return events;
}

// The arrays are matched by position, so 2 names with 1 value cannot be paired; the whole event is
// dropped and logged.
bool SameLengths(const std::string& name, size_t names, size_t values, size_t types) {
  if (names == values && values == types) return true;
  eng::LogError("ReportEvent " + name + ": " + std::to_string(names) + " names, " + std::to_string(values) +
                " values, " + std::to_string(types) + " types; not sent");
  return false;
}

}  // namespace

void GameFireBaseReport::ReportEvent(const std::string& name, const std::vector<std::string>& paramName,
                                     const std::vector<int32_t>& param,
                                     const std::vector<std::string>& paramType) {
  std::vector<std::string> values;
  values.reserve(param.size());
  for (int32_t v : param) values.push_back(std::to_string(v));  // locale-free, "-1" for -1
  // The text vector selects the other overload, so this does not call itself.
  ReportEvent(name, paramName, values, paramType);
}

void GameFireBaseReport::ReportEvent(const std::string& name, const std::vector<std::string>& paramName,
                                     const std::vector<std::string>& param,
                                     const std::vector<std::string>& paramType) {
  if (!SameLengths(name, paramName.size(), param.size(), paramType.size())) return;
  AndroidUnits::HostCallReport(name, paramName, param, paramType);
  eng::LogInfo("analytics event reported, EventName = " + name);
}

const std::deque<ReportedEvent>& GameFireBaseReport::Recent() { return Store(); }

// Searches from the newest end. The pointer refers into the store and holds until that event is
// pushed out or ClearRecent runs.
const ReportedEvent* GameFireBaseReport::Last(const std::string& name) {
  auto& s = Store();
  for (auto it = s.rbegin(); it != s.rend(); ++it)
    if (it->name == name) return &*it;
  return nullptr;
}

int GameFireBaseReport::Count(const std::string& name) {
  int n = 0;
  for (const auto& e : Store()) n += e.name == name;
  return n;
}

void GameFireBaseReport::ClearRecent() { Store().clear(); }

// Adds first and trims after: with 64 kept, the 65th event pushes out the oldest.
void GameFireBaseReport::Remember(ReportedEvent event) {
  auto& s = Store();
  s.push_back(std::move(event));
  while (s.size() > kKeep) s.pop_front();
}

}  // namespace prismora

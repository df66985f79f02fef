// The settings file: any text gives settings (the defaults where it is unusable), and the
// settings written back read the same.
#include "engine/json_read.h"
#include "engine/settings.h"
#include "fuzz_util.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  prismora::fuzz::QuietLogs();
  std::string error;
  auto json = eng::ParseJson(prismora::fuzz::Text(data, size), &error);
  eng::Settings s = json ? eng::Settings::FromJson(*json) : eng::Settings{};
  FUZZ_CHECK(s.nativeLayer == "fallback" || s.nativeLayer == "simulated");
  eng::Settings again = eng::Settings::FromJson(s.ToJson());
  FUZZ_CHECK(again.ToJson() == s.ToJson());
  return 0;
}

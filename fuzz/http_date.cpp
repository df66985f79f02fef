// The HTTP Date text of the time server: read as a date or refused (the earliest date-time and
// an error line); the general date reader gets any other text. Never a crash.
#include "fuzz_util.h"
#include "meta/time_utils.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace prismora;
  fuzz::QuietLogs();
  const std::string text = fuzz::Text(data, size);
  bool ok = false;
  DateTime t = TimeUtils::FormattingGMT(text, &ok);
  if (!ok) FUZZ_CHECK(t == TimeUtils::MinValue);
  bool parsed = false;
  TimeUtils::Str2DateTime(text, &parsed);
  return 0;
}

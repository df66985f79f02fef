// The player server's three answers: any body is an answer record or refused with a reason.
#include "common/server_records.h"
#include "fuzz_util.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace prismora;
  const size_t which = fuzz::Pick(data, size, 3);
  const std::string body = fuzz::Text(data, size);
  std::string error;
  std::vector<std::string> warnings;
  bool ok = false;
  switch (which) {
    case 0: ok = ParsePlayerDataJson(body, &error, &warnings).has_value(); break;
    case 1: ok = ParsePlayerRankJson(body, &error, &warnings).has_value(); break;
    default: ok = ParsePlayerLevelJson(body, &error, &warnings).has_value(); break;
  }
  FUZZ_CHECK(ok || !error.empty());
  return 0;
}

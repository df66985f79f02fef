// The stored player record: any text either loads (member errors noted) or is refused; what
// loads is written back in a form that loads to the same record, and fitting its ranges twice
// changes nothing the second time.
#include "fuzz_util.h"
#include "profile/player_data.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace prismora;
  fuzz::QuietLogs();
  PlayerData p;
  std::string error;
  std::vector<std::string> memberErrors;
  if (!PlayerData::FromJsonText(fuzz::Text(data, size), &p, &error, &memberErrors)) {
    FUZZ_CHECK(!error.empty());
    return 0;
  }
  PlayerData::Limits limits;
  limits.lastLevel = 500;
  limits.itemKnown = [](int32_t id) { return id % 1000 <= 8; };
  p.FitRanges(limits);
  FUZZ_CHECK(p.FitRanges(limits).empty());
  FUZZ_CHECK(p.CurrentLevel >= 1 && p.CurrentLevel <= 501);
  const std::string stored = p.ToJsonText();
  PlayerData again;
  std::vector<std::string> againErrors;
  FUZZ_CHECK(PlayerData::FromJsonText(stored, &again, &error, &againErrors));
  FUZZ_CHECK(againErrors.empty());
  FUZZ_CHECK(again.ToJsonText() == stored);
  return 0;
}

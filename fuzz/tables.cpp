// Each content table from any text: loaded, refused with a line, or loaded without the records
// it cannot play; never a crash. What loads as a level can be laid out on its tubes.
#include "core/load_table.h"
#include "core/puzzle/level_record.h"
#include "fuzz_util.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace prismora;
  fuzz::QuietLogs();
  static const char* kTables[] = {"Level", "Shop", "Spin", "SpecialLevel", "Collection", "Daily", "ChallengeReward"};
  const size_t which = fuzz::Pick(data, size, std::size(kTables));
  const std::string text = fuzz::Text(data, size);
  LoadTable::ResetForTests();
  LoadTable& t = LoadTable::Instance();
  t.abTestValue = [](const std::string&, int) { return 0; };
  const std::string wanted = std::string("tables/") + kTables[which] + ".json";
  t.readText = [&](const std::string& path) -> std::optional<std::string> {
    if (path == wanted) return text;
    return std::string("[]");
  };
  switch (which) {
    case 0: t.LoadLevel(); break;
    case 1: t.LoadShopData(); break;
    case 2: t.LoadSpin(); break;
    case 3: t.LoadSpecialLevel(); break;
    case 4: t.LoadCollectionData(); break;
    case 5: t.LoadDailyLevelData(); break;
    default: t.LoadChallengeReward(); break;
  }
  for (const auto& [id, rec] : t.levels) {
    FUZZ_CHECK(rec->BottleCount >= 1 && rec->BottleHeight >= 1);
    for (const auto& tube : puzzle::rows_to_tubes(rec->Rows, rec->BottleCount))
      FUZZ_CHECK(static_cast<int>(tube.size()) <= rec->BottleHeight);
  }
  for (const auto& [kind, list] : t.collectionDatas)
    for (const auto& c : list) FUZZ_CHECK(c.Kind() == kind);
  if (t.spins) FUZZ_CHECK(!t.spins->empty());
  for (const auto& [id, shop] : t.shopDatas) ParseRewardText(shop.Prop);
  if (t.spins)
    for (const auto& s : *t.spins) ParseRewardText(s.Reward);
  return 0;
}

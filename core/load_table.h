// LoadTable: the content tables, read once at start-up from assets/tables/NAME.json and
// read-only afterwards (the developer panel may edit a level record in place).
//
// Table format: one JSON array of objects; member names are the field names; absent (or null)
// members keep the defaults; unknown members are ignored; a later row with the same Id replaces
// the earlier one. A table that is missing or malformed is logged with its name and what was
// wrong and left as it was; the other tables still load.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/ordered_map.h"
#include "core/puzzle/level_record.h"

namespace eng {
class ResourceLoader;
}

namespace prismora {

// One numbered or special level.
struct LevelData {
  int Id = 0;
  int BottleCount = 0;
  int BottleHeight = 4;
  int LevelType = 0;                    // 1: all but the top ball of each tube start hidden
  std::vector<std::vector<int>> Rows;   // layers, Rows[0] on top; entry t = ball of tube t
  int StepLimit = -1;                   // -1: no limit
  int LevelDiff = 0;                    // 3, 4: harder banner art
  // The fewest moves the level can be won in (with the extra tube); 0: unknown. Only when
  // MinStepsExact is it proven the fewest, otherwise a lower bound (no "best possible" claim).
  int MinSteps = 0;
  bool MinStepsExact = false;
};

// One daily-challenge level (Id = day of the year).
struct DailyLevelData {
  int Id = 0;
  int LevelType = 0;                    // 1: capacity 4, otherwise 5
  std::vector<std::vector<int>> Rows;
  int MinSteps = 0;            // as in LevelData
  bool MinStepsExact = false;
};

enum class CollectionButtonType : int { Theme = 1, Tube = 2, Ball = 3, BG = 4 };

// One collectible: Id = kind * 1000 + serial.
struct CollectionData {
  int Id = 0;
  int UnlockLevel = 0;  // available once CurrentLevel >= UnlockLevel + 1
  int UnlockCoin = 0;   // > 0 coins, 0 rewarded advert, -1 free
  CollectionButtonType Kind() const { return static_cast<CollectionButtonType>(Id / 1000); }
  int Serial() const { return Id % 1000; }
};

// One shop product.
struct ShopData {
  int Id = 0;
  std::string ProductId;
  std::string Prop;
  std::string PropCount;
  int CoinCount = 0;
};

// One slot of the spin wheel.
struct CustomModelSpin {
  int Id = 0;
  std::string Reward;  // reward text
  int Weight = 0;
};

// One progress box of the daily challenge.
struct CustomChallengeReward {
  int Id = 0;
  int Num = 0;
  std::string Rewards;  // reward text
};

// A record's members as the puzzle's one parser takes them.
puzzle::LevelFields FieldsOf(const LevelData& d);
puzzle::LevelFields FieldsOf(const DailyLevelData& d);
// The record as the puzzle reads it, by the one rule for a playable record
// (puzzle::make_record); nullopt and *error naming the fault when it cannot be played.
std::optional<puzzle::LevelRecord> PlayableRecord(const LevelData& d, std::string* error);
std::optional<puzzle::LevelRecord> PlayableRecord(const DailyLevelData& d, std::string* error);

// One pair of a reward text: "Coin", "Tube" or "Undo" and a count.
struct RewardItem {
  std::string Name;
  int Count = 0;
  bool operator==(const RewardItem&) const = default;
};

// Parses "Coin,100;Tube,1". Empty pieces (a trailing ';') are skipped. A pair with an unknown
// name, a missing comma or a count that is not a decimal integer is skipped and described in
// *error (when given; all faults joined by "; "). Surrounding spaces are ignored.
std::vector<RewardItem> ParseRewardText(std::string_view text, std::string* error = nullptr);

class LoadTable {
 public:
  static LoadTable& Instance();
  static void ResetForTests();

  // Numbered levels by Id, from "Level", "Level_A" or "Level_B" (A/B value of "levelDifficulty").
  std::map<int, std::shared_ptr<LevelData>> levels;
  // Which of the three the numbered levels came from (0 "Level", 1 "Level_A", 2 "Level_B"):
  // the levels after the table continue its curve.
  int levelAb = 0;
  // Special levels by Id in table row order (the last row is the highest special level).
  OrderedMap<int, std::shared_ptr<LevelData>> specialLevels;
  // Daily levels by day of the year.
  std::map<int, std::shared_ptr<DailyLevelData>> dailyLevelDatas;
  // The four kinds, each in row order; all four lists always exist.
  std::map<CollectionButtonType, std::vector<CollectionData>> collectionDatas;
  std::map<int, CollectionData> collectionAllDatas;
  std::map<int, ShopData> shopDatas;
  // Wheel slots in row order; absent when the table is empty.
  std::optional<std::vector<CustomModelSpin>> spins;
  // Challenge boxes in row order; absent when the table is empty.
  std::optional<std::vector<CustomChallengeReward>> ChallengeRewardDatas;

  // Loads every table in order: Level, Shop, Spin, SpecialLevel, Collection, Daily,
  // ChallengeReward. Returns true when all loaded in full; failures (and records left out)
  // are in errors(). Level records that cannot be played (height or tube count out of range,
  // a colour outside 0..11, a tube over capacity, no balls) are left out with one line each;
  // a numbered table without one playable level is a failure.
  bool LoadData();
  bool LoadLevel();
  bool LoadShopData();
  bool LoadSpin();
  bool LoadSpecialLevel();
  bool LoadCollectionData();
  bool LoadDailyLevelData();
  bool LoadChallengeReward();

  // The resource the A/B value selects: 2 "Level_B", 1 "Level_A", anything else "Level".
  static std::string LevelTableName(int abValue);
  // Where table texts come from ("tables/NAME.json" -> text, nullopt when unreadable); empty:
  // the packaged resources. Tools and fuzzing hand in texts of their own.
  std::function<std::optional<std::string>(const std::string& path)> readText;
  // The A/B test query (key, default) -> bucket; defaults to the native bridge's answer.
  std::function<int(const std::string&, int)> abTestValue;

  // What went wrong in the last LoadData (one line per failed table or left-out record,
  // "Level: ...").
  const std::vector<std::string>& errors() const { return errors_; }

  // Lookups: null when absent.
  std::shared_ptr<LevelData> Level(int id) const;
  std::shared_ptr<LevelData> SpecialLevel(int id) const;
  std::shared_ptr<DailyLevelData> DailyLevel(int day) const;
  const ShopData* Shop(int id) const;
  const CollectionData* Collection(int id) const;

 private:
  LoadTable();
  // Reads tables/NAME.json and builds one T per row with `read`. A missing file, text that is
  // not JSON (any reader error), a non-array or a row that cannot be read fails the whole table
  // (logged, nullopt); a record that `check` faults is logged and left out.
  template <class T, class Read, class Check>
  std::optional<std::vector<T>> LoadRows(const std::string& name, Read read, Check check);
  void Fail(const std::string& table, const std::string& what);
  std::vector<std::string> errors_;
  // The loader of the current LoadData run (one for the whole run); none: each table its own.
  eng::ResourceLoader* runLoader_ = nullptr;
};

}  // namespace prismora

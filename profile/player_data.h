// PlayerData: the saved player record, and its stored JSON form.
//
// Stored form: one compact JSON object, the 30 fields as members in declaration order (then
// ChallengeYear and SpinOpenDate, which older versions keep as unknown members), maps as
// objects with decimal keys in insertion order. Reading starts from a new record and replaces
// each member present; missing members keep their defaults; members this version does not know
// are kept and written back unchanged. Invalid UTF-8 in the stored text is replaced by U+FFFD.
#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/game_const.h"
#include "common/ordered_map.h"

namespace prismora {

// What changes hands in one trade: counts (coins, undo props, extra-tube props), the no-ads flag
// and collection items to own. A cost uses the counts only.
struct Goods {
  int32_t coins = 0;
  int32_t undos = 0;
  int32_t tubes = 0;
  bool noAds = false;
  std::vector<int32_t> items;

  static Goods Coins(int32_t n) {
    Goods g;
    g.coins = n;
    return g;
  }
  bool empty() const { return coins == 0 && undos == 0 && tubes == 0 && !noAds && items.empty(); }
  // "coins 150, undos 5" (for log lines); "nothing" when empty.
  std::string Text() const;
};

struct PlayerData {
  // A new record: the defaults of a first start. GameModel always passes two empty texts.
  PlayerData(std::string id = "", std::string name = "");

  std::string Id;                                  // 1  server account id ("" until created)
  int32_t Coin = 0;                                // 2  coin balance (changed by GameModel::Trade)
  std::string NickName;                            // 3  display name
  int32_t UserIcon = 1;                            // 4  avatar number
  std::string Country = "US";                      // 5  stored only
  int32_t CurrentLevel = 1;                        // 6  next numbered level to play
  int32_t WinCoinSlider = 0;                       // 7  level chest progress 0..7; 8 and up: a full chest not yet closed
  int32_t UndosLeft = 5;                           // 8  undo props
  int32_t BottleAddLeft = 2;                       // 9  extra-tube props
  int32_t GuideId = 0;                             // 10 0 until level 1 is won
  bool OpenedAudio = true;                         // 11 sound cues on
  bool OpenedShake = true;                         // 12 vibration on
  bool OpenAppraisal = true;                       // 13 rating flag
  bool NoADS = false;                              // 14 no-ads owned
  std::vector<int32_t> CollectionDataIds;          // 15 owned collection items (1001,3001,2001,4001)
  int32_t ThemeId = 1001;                          // 16 worn theme
  int32_t TubeId = 2001;                           // 17 worn tube
  int32_t BallId = 3001;                           // 18 worn ball set
  int32_t BGId = 4001;                             // 19 worn background
  std::vector<std::string> RankGetedRewardWeeks;   // 20 stored only
  OrderedMap<int32_t, int32_t> Steps;              // 21 moves per numbered level id
  std::string FirstOpenTimeStr = "0";              // 22 date of the first start (FormatDate form)
  bool RankOpenUpdateName = false;                 // 23
  bool OpenSpTip = false;                          // 24 special-level tip shown
  OrderedMap<int32_t, int32_t> ChallengeInfo;      // 25 day of year 1..366 -> >0 when won
  OrderedMap<int32_t, std::vector<int32_t>> ChallengeRewardInfo;  // 26 month 1..12 -> 4 box states
  int32_t BonusTimes = 0;                          // 27
  int32_t SpinSlider = 0;                          // 28
  int32_t SpinTimes = 0;                           // 29 spins left today
  int32_t SpinOpenDay = 0;                         // 30 day of month of the last refill
  // Written after the 30 (older versions keep them as members they do not know):
  int32_t ChallengeYear = 0;       // the year ChallengeInfo and ChallengeRewardInfo belong to (0: not known)
  std::string SpinOpenDate;        // date of the last refill (FormatDate form); "" when not known

  // The year the daily marks and boxes are read for: a record of an earlier year has them all
  // cleared (a new year starts a new calendar), one that does not know its year takes this one
  // and keeps them. True when the record changed.
  bool FitChallengeYear(int year);
  // Whether the spins were refilled on this date (FormatDate form). The whole date decides; a
  // record without one, or whose date an older version left behind (its day is not
  // SpinOpenDay), has only the day of the month to go by.
  bool SpinRefilledOn(const std::string& date) const;

  // Members of a stored record that this version does not know; written back after the 30.
  nlohmann::ordered_json unknownMembers = nlohmann::ordered_json::object();

  // The stored form (member order as above).
  nlohmann::ordered_json ToJson() const;
  // Compact text of ToJson().
  std::string ToJsonText() const;
  // Reads a stored object onto a new record (missing or null members keep their defaults).
  // False (with *error) when the value is not an object; *out is untouched then. A member of the
  // wrong type keeps its default and is described in *memberErrors ("Coin: expected an integer").
  static bool FromJson(const nlohmann::ordered_json& j, PlayerData* out, std::string* error,
                       std::vector<std::string>* memberErrors = nullptr);
  // Parses stored text the same way; false with *error when it is not a JSON object. Invalid
  // UTF-8 is replaced (and noted in *memberErrors) rather than failing the whole record.
  static bool FromJsonText(const std::string& text, PlayerData* out, std::string* error,
                           std::vector<std::string>* memberErrors = nullptr);

  // What a record's ids and counts must fit (FitRanges).
  struct Limits {
    int lastLevel = 0;  // highest numbered level id; 0 when unknown (no upper bound)
    // Whether a collection id is in the collection table; empty when the table is unknown.
    std::function<bool(int32_t)> itemKnown;
  };
  // Brings every count and id into its range: CurrentLevel 1..lastLevel + 1 (one past the last
  // level is where a player who has won them all stands), props, spins and chest progress not
  // below 0, worn items of the right kind (and in the table) else the default, owned items
  // outside 1001..4999 dropped and the four defaults owned, daily results for days 1..366 and
  // four box states for months 1..12 only. Returns one text per change ("CurrentLevel 0 -> 1").
  std::vector<std::string> FitRanges(const Limits& limits);

  // ---- goods (GameModel::Trade commits these; nothing else changes the goods fields) ----
  // True when the record holds at least cost's coins, undos and tubes.
  bool CanPay(const Goods& cost) const;
  // Takes cost and adds goods: counts saturate at the int32 bounds instead of wrapping, the
  // no-ads flag is only ever set, items not yet owned are appended.
  void Exchange(const Goods& cost, const Goods& goods);
  // The most chest progress a record holds: a full chest whose popup never closed plus seven
  // more wins (each win's step stops here).
  static constexpr int32_t kChestCeiling = 2 * GameConst::WinCoinNeed - 1;
  // a + b within int32 (INT32_MAX + 5 stays INT32_MAX).
  static int32_t SaturatingAdd(int32_t a, int64_t b);

  // FirstOpenTimeStr's date form: local date "YYYY-MM-DD" (e.g. "2026-03-07").
  static std::string FormatDate(std::time_t t);
  // Parses FormatDate's form; false on anything else (also on an impossible date).
  static bool ParseDate(const std::string& text, int* year, int* month, int* day);
  // Local midnight of the date in FirstOpenTimeStr; false when it does not parse.
  bool FirstOpenMidnight(std::time_t* out) const;
};

}  // namespace prismora

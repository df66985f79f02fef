/*
 * Turns the player record into its stored JSON text and back, and repairs and updates its values.
 * Loading runs text through UTF-8 repair, parsing and a member-by-member read onto a fresh default
 * record, and replaces the caller's record only once that read has finished. Writing goes the
 * other way and appends the members the read did not recognise, so both directions depend on the
 * same table of names. Range fitting is a separate step: reading checks types and int32 bounds but
 * accepts values such as a negative level. The trade and date helpers at the end work on the same
 * fields.
 */
#include "profile/player_data.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <type_traits>
#include <unordered_set>

#include "common/game_const.h"
#include "engine/json_read.h"

namespace prismora {

using ojson = nlohmann::ordered_json;

// Every day and month gets an entry up front because FitChallengeYear resets only the entries it
// finds. A stored map replaces these presets as a whole when it is read, so a loaded record may
// hold fewer keys, and a lookup must not count on all 366 being there.
PlayerData::PlayerData(std::string id, std::string name) : Id(std::move(id)), NickName(std::move(name)) {
  CollectionDataIds = {GameConst::DefaultTheme, GameConst::DefaultBall, GameConst::DefaultTube,
                       GameConst::DefaultBG};
  ThemeId = GameConst::DefaultTheme;
  TubeId = GameConst::DefaultTube;
  BallId = GameConst::DefaultBall;
  BGId = GameConst::DefaultBG;
  for (int day = 1; day <= 366; ++day) ChallengeInfo[day] = 0;
  for (int month = 1; month <= 12; ++month) ChallengeRewardInfo[month] = {0, 0, 0, 0};
}

// ---- writing ----

namespace {

// The members' names, in the stored order (the 30, then the two later ones).
constexpr const char* kMemberNames[] = {
    "Id",        "Coin",       "NickName",          "UserIcon",     "Country",          "CurrentLevel",
    "WinCoinSlider", "UndosLeft", "BottleAddLeft",  "GuideId",      "OpenedAudio",      "OpenedShake",
    "OpenAppraisal", "NoADS",    "CollectionDataIds", "ThemeId",    "TubeId",           "BallId",
    "BGId",      "RankGetedRewardWeeks", "Steps",   "FirstOpenTimeStr", "RankOpenUpdateName", "OpenSpTip",
    "ChallengeInfo", "ChallengeRewardInfo", "BonusTimes", "SpinSlider", "SpinTimes",    "SpinOpenDay",
    "ChallengeYear", "SpinOpenDate"};

// Decides which side of the record a member belongs to, for reader and writer alike. A new field
// needs its name in the table above, a line in ToJson and a read in FromJson. Without the table
// entry, FromJson would also keep the member as unknown and ToJson would write it twice; with the
// entry alone, its stored value would be dropped without notice.
bool IsKnownMember(const std::string& name) {
  static const std::unordered_set<std::string> known(std::begin(kMemberNames), std::end(kMemberNames));
  return known.count(name) != 0;
}

// Keys are unique in the map, so members are appended without ordered_json's linear lookup.
template <class V>
ojson MapToJson(const OrderedMap<int32_t, V>& m) {
  ojson o = ojson::object();
  // The reference points into o, so appending here fills the object that is returned. The keys are
  // plain std::to_string decimals, the form ReadKey accepts, so a map written here reads back with
  // the same keys.
  auto& members = o.get_ref<ojson::object_t&>();
  members.reserve(m.size());
  for (const auto& [k, v] : m) members.emplace_back(std::to_string(k), v);
  return o;
}

}  // namespace

ojson PlayerData::ToJson() const {
  // ordered_json keeps insertion order, so the order of these assignments is the member order of
  // the stored text.
  ojson j = ojson::object();
  j["Id"] = Id;
  j["Coin"] = Coin;
  j["NickName"] = NickName;
  j["UserIcon"] = UserIcon;
  j["Country"] = Country;
  j["CurrentLevel"] = CurrentLevel;
  j["WinCoinSlider"] = WinCoinSlider;
  j["UndosLeft"] = UndosLeft;
  j["BottleAddLeft"] = BottleAddLeft;
  j["GuideId"] = GuideId;
  j["OpenedAudio"] = OpenedAudio;
  j["OpenedShake"] = OpenedShake;
  j["OpenAppraisal"] = OpenAppraisal;
  j["NoADS"] = NoADS;
  j["CollectionDataIds"] = CollectionDataIds;
  j["ThemeId"] = ThemeId;
  j["TubeId"] = TubeId;
  j["BallId"] = BallId;
  j["BGId"] = BGId;
  j["RankGetedRewardWeeks"] = RankGetedRewardWeeks;
  j["Steps"] = MapToJson(Steps);
  j["FirstOpenTimeStr"] = FirstOpenTimeStr;
  j["RankOpenUpdateName"] = RankOpenUpdateName;
  j["OpenSpTip"] = OpenSpTip;
  j["ChallengeInfo"] = MapToJson(ChallengeInfo);
  j["ChallengeRewardInfo"] = MapToJson(ChallengeRewardInfo);
  j["BonusTimes"] = BonusTimes;
  j["SpinSlider"] = SpinSlider;
  j["SpinTimes"] = SpinTimes;
  j["SpinOpenDay"] = SpinOpenDay;
  j["ChallengeYear"] = ChallengeYear;
  j["SpinOpenDate"] = SpinOpenDate;
  // Members this version does not know (written by a later one) go back as they came; the 30
  // names are looked up in a fixed set, the rest appended (no linear search per member).
  auto& members = j.get_ref<ojson::object_t&>();
  // The name check matters even though FromJson has already filtered: unknownMembers is a public
  // field, and emplace_back does not notice a key that is already present.
  for (auto it = unknownMembers.begin(); it != unknownMembers.end(); ++it)
    if (!IsKnownMember(it.key())) members.emplace_back(it.key(), it.value());
  return j;
}

std::string PlayerData::ToJsonText() const {
  // Texts that are not valid UTF-8 (a nickname from outside) are written with U+FFFD rather
  // than failing the save.
  return ToJson().dump(-1, ' ', false, ojson::error_handler_t::replace);
}

// ---- reading ----

namespace {

// Each reader returns an empty string on success, else what was wrong. A number outside int32
// (1e300, 3000000000) is "integer out of range" and never cast.
std::string ReadInt(const ojson& v, int32_t* out) { return eng::ReadInteger(v, out); }

std::string ReadBool(const ojson& v, bool* out) {
  // Strict on purpose of type: 0, 1 and "true" are all refused, and the member then keeps its
  // default.
  if (!v.is_boolean()) return "expected true or false";
  *out = v.get<bool>();
  return {};
}

std::string ReadText(const ojson& v, std::string* out) {
  if (!v.is_string()) return "expected a string";
  *out = v.get<std::string>();
  return {};
}

std::string ReadIntList(const ojson& v, std::vector<int32_t>* out) {
  if (!v.is_array()) return "expected an array of integers";
  // Elements are collected in a local list and moved out only at the end, so one bad element
  // rejects the whole list and leaves *out as it was. ReadTextList and ReadMap work the same way.
  std::vector<int32_t> r;
  for (size_t i = 0; i < v.size(); ++i) {
    int32_t x = 0;
    std::string e = ReadInt(v[i], &x);
    if (!e.empty()) return "[" + std::to_string(i) + "]: " + e;
    r.push_back(x);
  }
  *out = std::move(r);
  return {};
}

std::string ReadTextList(const ojson& v, std::vector<std::string>* out) {
  if (!v.is_array()) return "expected an array of strings";
  std::vector<std::string> r;
  for (size_t i = 0; i < v.size(); ++i) {
    // A null element becomes an empty text rather than an error, which keeps the positions of the
    // elements after it.
    if (v[i].is_null()) {
      r.emplace_back();
      continue;
    }
    if (!v[i].is_string()) return "[" + std::to_string(i) + "]: expected a string";
    r.push_back(v[i].get<std::string>());
  }
  *out = std::move(r);
  return {};
}

std::string ReadKey(const std::string& key, int32_t* out) {
  // Decimal keys only ("1", "-3"); no spaces, no leading '+'.
  if (key.empty() || key.size() > 11) return "key \"" + key + "\" is not a decimal integer";
  size_t i = key[0] == '-' ? 1 : 0;
  if (i == key.size()) return "key \"" + key + "\" is not a decimal integer";
  int64_t x = 0;
  // Eleven characters is the length of "-2147483648", the longest int32 in decimal. Even eleven
  // digits, 99999999999, fit the int64 sum, so the range can be tested after the loop without
  // overflow on the way.
  for (; i < key.size(); ++i) {
    if (key[i] < '0' || key[i] > '9') return "key \"" + key + "\" is not a decimal integer";
    x = x * 10 + (key[i] - '0');
  }
  if (key[0] == '-') x = -x;
  if (x < std::numeric_limits<int32_t>::min() || x > std::numeric_limits<int32_t>::max())
    return "key \"" + key + "\" out of range";
  *out = static_cast<int32_t>(x);
  return {};
}

template <class V, class ReadValue>
std::string ReadMap(const ojson& v, OrderedMap<int32_t, V>* out, ReadValue readValue) {
  if (!v.is_object()) return "expected an object";
  OrderedMap<int32_t, V> r;
  for (auto it = v.begin(); it != v.end(); ++it) {
    int32_t k = 0;
    std::string e = ReadKey(it.key(), &k);
    if (!e.empty()) return e;
    V value{};
    e = readValue(it.value(), &value);
    // Error texts nest from the inside out. A text as third box state of month 5 gives "[2]: ..."
    // from ReadIntList, "\"5\": [2]: ..." here, and FromJson puts "ChallengeRewardInfo: " in
    // front.
    if (!e.empty()) return "\"" + it.key() + "\": " + e;
    // Different spellings of one number, such as "7" and "07", meet in the same entry, and the
    // later one wins.
    r[k] = std::move(value);
  }
  *out = std::move(r);
  return {};
}

}  // namespace

bool PlayerData::FromJson(const ojson& j, PlayerData* out, std::string* error,
                          std::vector<std::string>* memberErrors) {
  if (!j.is_object()) {
    if (error) *error = std::string("the record is not a JSON object (it is ") + j.type_name() + ")";
    return false;
  }
  // All reads go into this local record, and *out is assigned only at the end. Lists and maps that
  // read well replace the defaults set by the constructor; they are not merged with them.
  PlayerData p("", "");
  // Runs one member's reader and collects its complaint. A failed member does not stop the others,
  // and FromJson still returns true, so a caller who wants to know about such members has to pass
  // memberErrors.
  auto field = [&](const char* name, auto read) {
    auto it = j.find(name);
    if (it == j.end() || it->is_null()) return;  // absent: keep the default
    std::string e = read(*it);
    if (!e.empty() && memberErrors) memberErrors->push_back(std::string(name) + ": " + e);
  };
// #F makes the JSON name from the field's own name, so renaming a field read through these macros
// also changes which stored member it reads.
#define PD_INT(F) field(#F, [&](const ojson& v) { return ReadInt(v, &p.F); })
#define PD_BOOL(F) field(#F, [&](const ojson& v) { return ReadBool(v, &p.F); })
#define PD_TEXT(F) field(#F, [&](const ojson& v) { return ReadText(v, &p.F); })
  PD_TEXT(Id);
  PD_INT(Coin);
  PD_TEXT(NickName);
  PD_INT(UserIcon);
  PD_TEXT(Country);
  PD_INT(CurrentLevel);
  PD_INT(WinCoinSlider);
  PD_INT(UndosLeft);
  PD_INT(BottleAddLeft);
  PD_INT(GuideId);
  PD_BOOL(OpenedAudio);
  PD_BOOL(OpenedShake);
  PD_BOOL(OpenAppraisal);
  PD_BOOL(NoADS);
  field("CollectionDataIds", [&](const ojson& v) { return ReadIntList(v, &p.CollectionDataIds); });
  PD_INT(ThemeId);
  PD_INT(TubeId);
  PD_INT(BallId);
  PD_INT(BGId);
  field("RankGetedRewardWeeks", [&](const ojson& v) { return ReadTextList(v, &p.RankGetedRewardWeeks); });
  field("Steps", [&](const ojson& v) { return ReadMap(v, &p.Steps, ReadInt); });
  PD_TEXT(FirstOpenTimeStr);
  PD_BOOL(RankOpenUpdateName);
  PD_BOOL(OpenSpTip);
  field("ChallengeInfo", [&](const ojson& v) { return ReadMap(v, &p.ChallengeInfo, ReadInt); });
  field("ChallengeRewardInfo", [&](const ojson& v) { return ReadMap(v, &p.ChallengeRewardInfo, ReadIntList); });
  PD_INT(BonusTimes);
  PD_INT(SpinSlider);
  PD_INT(SpinTimes);
  PD_INT(SpinOpenDay);
  PD_INT(ChallengeYear);
  PD_TEXT(SpinOpenDate);
#undef PD_INT
#undef PD_BOOL
#undef PD_TEXT
  // Keys of a parsed object are unique: appended without ordered_json's linear lookup.
  auto& unknown = p.unknownMembers.get_ref<ojson::object_t&>();
  // Unknown members are kept whatever their value, null included. A known member that could not be
  // read is not kept here, so the next ToJson writes its default in place of the stored value.
  for (auto it = j.begin(); it != j.end(); ++it)
    if (!IsKnownMember(it.key())) unknown.emplace_back(it.key(), it.value());
  *out = std::move(p);
  return true;
}

bool PlayerData::FromJsonText(const std::string& text, PlayerData* out, std::string* error,
                              std::vector<std::string>* memberErrors) {
  // Invalid UTF-8 (one bad byte in a nickname) is replaced as the writer would, so it spoils
  // that text only; it is reported like a member that could not be read as stored.
  eng::JsonReadOptions options;
  // The text has already been repaired by the time it is parsed. Doing the repair separately
  // yields the replaced flag, which becomes the note in memberErrors.
  options.replaceInvalidUtf8 = false;
  std::string readError;
  bool replaced = false;
  std::string repaired = eng::ReplaceInvalidUtf8(text, &replaced);
  std::optional<ojson> j = eng::ParseOrderedJson(repaired, &readError, options);
  if (!j) {
    if (error) *error = "the stored text is not valid JSON (" + readError + ")";
    return false;
  }
  if (!FromJson(*j, out, error, memberErrors)) return false;
  if (replaced && memberErrors) memberErrors->push_back("texts with invalid UTF-8 (replaced by U+FFFD)");
  return true;
}

// ---- years and dates ----

bool PlayerData::FitChallengeYear(int year) {
  // With 2026 passed in: a record of 2025 has its marks zeroed and becomes 2026, a record with
  // year 0 becomes 2026 with its marks kept, and a record of 2027 stays as it is. Zeroing keeps
  // the keys and changes only the values.
  if (year <= 0 || ChallengeYear == year) return false;
  if (ChallengeYear != 0 && ChallengeYear < year) {
    // Last year's won days and claimed boxes are not this year's.
    for (auto& [day, won] : ChallengeInfo) won = 0;
    for (auto& [month, boxes] : ChallengeRewardInfo) boxes.assign(4, 0);
  } else if (ChallengeYear > year) {
    return false;  // a clock behind the record's year: the marks are kept as they are
  }
  ChallengeYear = year;
  return true;
}

bool PlayerData::SpinRefilledOn(const std::string& date) const {
  int y = 0, m = 0, d = 0, ty = 0, tm = 0, td = 0;
  if (!ParseDate(date, &ty, &tm, &td)) return false;
  // The stored date counts only while its day agrees with SpinOpenDay. With "2026-03-07" and day
  // 7, "2026-04-07" is not refilled. If the day has since become 9, the stored date is ignored and
  // any date on a 9th counts as refilled.
  if (ParseDate(SpinOpenDate, &y, &m, &d) && d == SpinOpenDay) return y == ty && m == tm && d == td;
  return td == SpinOpenDay;
}

// ---- ranges ----

std::vector<std::string> PlayerData::FitRanges(const Limits& limits) {
  std::vector<std::string> changes;
  // Both bounds are inclusive. A change is logged only when the value moves, so an empty result
  // from FitRanges means the record already fitted.
  auto clamp = [&](const char* name, int32_t& v, int32_t lo, int32_t hi) {
    int32_t fitted = v < lo ? lo : v > hi ? hi : v;
    if (fitted == v) return;
    changes.push_back(std::string(name) + " " + std::to_string(v) + " -> " + std::to_string(fitted));
    v = fitted;
  };
  constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
  // One past the last level, computed wide: a last level id of INT32_MAX has no "one past".
  const int64_t pastLast = limits.lastLevel > 0 ? static_cast<int64_t>(limits.lastLevel) + 1 : kMax;
  clamp("CurrentLevel", CurrentLevel, 1, static_cast<int32_t>(std::min<int64_t>(pastLast, kMax)));
  // A full chest (8) whose popup never closed is kept, and one more win may count on top of it.
  clamp("WinCoinSlider", WinCoinSlider, 0, kChestCeiling);
  clamp("UndosLeft", UndosLeft, 0, kMax);
  clamp("BottleAddLeft", BottleAddLeft, 0, kMax);
  clamp("GuideId", GuideId, 0, 1);
  clamp("BonusTimes", BonusTimes, 0, kMax);
  clamp("SpinSlider", SpinSlider, 0, kMax);
  clamp("SpinTimes", SpinTimes, 0, GameConst::SpinMaxCount);
  // A day of the month that cannot be means "not refilled yet" (0), not the 31st.
  if (SpinOpenDay < 0 || SpinOpenDay > 31) {
    changes.push_back("SpinOpenDay " + std::to_string(SpinOpenDay) + " -> 0");
    // ParseDate accepts no day 0, so after this SpinRefilledOn answers false for every date.
    SpinOpenDay = 0;
  }

  if (ChallengeYear < 0 || ChallengeYear > 9999) {
    changes.push_back("ChallengeYear " + std::to_string(ChallengeYear) + " -> 0 (not known)");
    // Year 0 makes the next FitChallengeYear adopt the year it is given and keep the marks, where
    // an earlier year would have them cleared.
    ChallengeYear = 0;
  }

  auto itemFits = [&](int32_t id, int kind) {
    // The thousands digit is the kind and the rest is the item number: 3001 is item 1 of kind 3,
    // while 3000 has no item number and is refused. With no itemKnown function, this pattern alone
    // decides.
    return id / 1000 == kind && id % 1000 >= 1 && (!limits.itemKnown || limits.itemKnown(id));
  };
  auto worn = [&](const char* name, int32_t& id, int kind, int32_t def) {
    if (itemFits(id, kind)) return;
    changes.push_back(std::string(name) + " " + std::to_string(id) + " -> " + std::to_string(def));
    id = def;
  };
  worn("ThemeId", ThemeId, 1, GameConst::DefaultTheme);
  worn("TubeId", TubeId, 2, GameConst::DefaultTube);
  worn("BallId", BallId, 3, GameConst::DefaultBall);
  worn("BGId", BGId, 4, GameConst::DefaultBG);

  // The bare id 1 is an old record's mark that the collection repair of LoadData handles.
  bool legacy = std::find(CollectionDataIds.begin(), CollectionDataIds.end(), 1) != CollectionDataIds.end();
  if (!legacy) {
    std::vector<int32_t> owned;
    // The first occurrence of each id stays in its place, so the order of the list survives.
    // Unlike worn items, owned ids are not looked up with itemKnown; only the number range and
    // duplicates are checked here.
    for (int32_t id : CollectionDataIds) {
      bool inRange = id >= 1001 && id <= 4999 && id % 1000 != 0;
      bool duplicate = std::find(owned.begin(), owned.end(), id) != owned.end();
      if (inRange && !duplicate) owned.push_back(id);
      else changes.push_back("CollectionDataIds: " + std::to_string(id) + (duplicate ? " twice" : "") + " dropped");
    }
    for (int32_t def : {GameConst::DefaultTheme, GameConst::DefaultBall, GameConst::DefaultTube, GameConst::DefaultBG})
      if (std::find(owned.begin(), owned.end(), def) == owned.end()) {
        owned.push_back(def);
        changes.push_back("CollectionDataIds: default " + std::to_string(def) + " added");
      }
    CollectionDataIds = std::move(owned);
  }

  auto fitMap = [&](const char* name, auto& map, int32_t lo, int32_t hi, auto fitValue) {
    // The map is rebuilt instead of erasing during the loop. fitValue gets a copy and may change
    // it in place before it is stored; entries that pass keep their relative order.
    std::decay_t<decltype(map)> kept;
    for (auto& [k, v] : map) {
      if (k < lo || k > hi) {
        changes.push_back(std::string(name) + ": key " + std::to_string(k) + " dropped");
        continue;
      }
      auto value = v;
      fitValue(k, value);
      kept[k] = std::move(value);
    }
    map = std::move(kept);
  };
  // Level ids start at 1, so a key of 0 or below is dropped. An unknown last level leaves the
  // upper end open.
  fitMap("Steps", Steps, 1, limits.lastLevel > 0 ? limits.lastLevel : kMax, [&](int32_t k, int32_t& v) {
    if (v >= 0) return;
    changes.push_back("Steps[" + std::to_string(k) + "] " + std::to_string(v) + " -> 0");
    v = 0;
  });
  fitMap("ChallengeInfo", ChallengeInfo, 1, 366, [&](int32_t k, int32_t& v) {
    if (v >= 0) return;
    changes.push_back("ChallengeInfo[" + std::to_string(k) + "] " + std::to_string(v) + " -> 0");
    v = 0;
  });
  fitMap("ChallengeRewardInfo", ChallengeRewardInfo, 1, 12, [&](int32_t k, std::vector<int32_t>& boxes) {
    // Short lists are padded with 0, extra states are cut and negative ones become 0: {1, -2}
    // turns into {1, 0, 0, 0}. A list already in that form compares equal and is not reported.
    std::vector<int32_t> fitted(4, 0);
    for (size_t i = 0; i < boxes.size() && i < 4; ++i) fitted[i] = std::max(0, boxes[i]);
    if (fitted == boxes) return;
    changes.push_back("ChallengeRewardInfo[" + std::to_string(k) + "] refitted to four box states");
    boxes = std::move(fitted);
  });
  return changes;
}

// ---- goods ----

std::string Goods::Text() const {
  std::string out;
  auto add = [&](const std::string& part) { out += (out.empty() ? "" : ", ") + part; };
  if (coins) add("coins " + std::to_string(coins));
  if (undos) add("undos " + std::to_string(undos));
  if (tubes) add("tubes " + std::to_string(tubes));
  if (noAds) add("no adverts");
  for (int32_t id : items) add("item " + std::to_string(id));
  return out.empty() ? "nothing" : out;
}

int32_t PlayerData::SaturatingAdd(int32_t a, int64_t b) {
  // The sum is formed in 64 bits and clamped before it is narrowed, because signed int32 overflow
  // would be undefined behaviour.
  const int64_t sum = static_cast<int64_t>(a) + b;
  return static_cast<int32_t>(
      std::clamp<int64_t>(sum, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

bool PlayerData::CanPay(const Goods& cost) const {
  return Coin >= cost.coins && UndosLeft >= cost.undos && BottleAddLeft >= cost.tubes;
}

// Does not check the balance itself: call CanPay first, or a cost above the holding takes the
// count below zero.
void PlayerData::Exchange(const Goods& cost, const Goods& goods) {
  // Cost and gain are netted before the clamp. At a balance of INT32_MAX, paying 100 and receiving
  // 100 leaves it unchanged, while adding first would hit the ceiling and then lose the 100.
  Coin = SaturatingAdd(Coin, static_cast<int64_t>(goods.coins) - cost.coins);
  UndosLeft = SaturatingAdd(UndosLeft, static_cast<int64_t>(goods.undos) - cost.undos);
  BottleAddLeft = SaturatingAdd(BottleAddLeft, static_cast<int64_t>(goods.tubes) - cost.tubes);
  if (goods.noAds) NoADS = true;
  // The search sees ids appended earlier in this loop, so an id listed twice in goods.items is
  // still added once.
  for (int32_t id : goods.items)
    if (std::find(CollectionDataIds.begin(), CollectionDataIds.end(), id) == CollectionDataIds.end())
      CollectionDataIds.push_back(id);
}

// ---- dates ----

std::string PlayerData::FormatDate(std::time_t t) {
  std::tm tm{};
  localtime_r(&t, &tm);
  char buf[32];
  // The zero padding is needed because ParseDate accepts exactly ten characters with dashes at
  // positions 4 and 7. tm counts years from 1900 and months from 0.
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
  return buf;
}

// The outputs are written only after every check has passed, so a failed parse leaves the caller's
// values alone.
bool PlayerData::ParseDate(const std::string& text, int* year, int* month, int* day) {
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return false;
  auto digits = [&](size_t from, size_t n, int* v) {
    int x = 0;
    for (size_t i = from; i < from + n; ++i) {
      if (text[i] < '0' || text[i] > '9') return false;
      x = x * 10 + (text[i] - '0');
    }
    *v = x;
    return true;
  };
  int y = 0, m = 0, d = 0;
  if (!digits(0, 4, &y) || !digits(5, 2, &m) || !digits(8, 2, &d)) return false;
  if (y < 1970 || m < 1 || m > 12 || d < 1) return false;
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  // February gains its 29th day in leap years only: "2028-02-29" parses, while "2100-02-29" fails
  // because 2100 divides by 100 but not by 400.
  int maxDay = kDays[m - 1] + (m == 2 && leap ? 1 : 0);
  if (d > maxDay) return false;
  *year = y;
  *month = m;
  *day = d;
  return true;
}

bool PlayerData::FirstOpenMidnight(std::time_t* out) const {
  int y = 0, m = 0, d = 0;
  // The default "0" of a new record fails here, so a record whose first start was never stored
  // returns false.
  if (!ParseDate(FirstOpenTimeStr, &y, &m, &d)) return false;
  std::tm tm{};
  tm.tm_year = y - 1900;
  tm.tm_mon = m - 1;
  tm.tm_mday = d;
  // -1 lets mktime work out whether daylight saving applied on that date. A fixed 0 would shift
  // midnight by an hour for summer dates in zones that use it.
  tm.tm_isdst = -1;
  std::time_t t = std::mktime(&tm);
  if (t == static_cast<std::time_t>(-1)) return false;
  *out = t;
  return true;
}

}  // namespace prismora

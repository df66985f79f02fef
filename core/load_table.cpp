/*
 * Turns the JSON content tables into typed maps and lists. LoadData runs the seven loaders in
 * turn; each hands LoadRows a reader, which copies members through a RowReader, and a check, which
 * can leave a single record out. A loader builds its container in a local and moves it into the
 * member only once the table has passed, so a failed table keeps its earlier content. Faults that
 * fail a table or drop a record gather in errors_, which LoadData clears first. The lookups at the
 * end read the finished containers.
 */
#include "core/load_table.h"

#include <limits>

#include "core/puzzle/board.h"
#include "core/puzzle/level_record.h"
#include "engine/json_read.h"
#include "engine/log.h"
#include "engine/resources.h"
#include "engine/strings.h"
#include "platform/android_units.h"

namespace prismora {

using json = nlohmann::json;

// ---------------------------------------------------------------------------------------------
// Reward text
// ---------------------------------------------------------------------------------------------

namespace {

using eng::Trim;

// Takes an optional sign and digits, no spaces, and writes *out only on success.
bool ParseDecimal(std::string_view s, int* out) {
  if (s.empty()) return false;
  size_t i = (s[0] == '-' || s[0] == '+') ? 1 : 0;
  if (i == s.size()) return false;
  long long x = 0;
  for (; i < s.size(); ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
    x = x * 10 + (s[i] - '0');
    // Testing after each digit keeps x far below the long long limit however long the text is. The
    // magnitude must fit a positive int, so "-2147483647" parses and "-2147483648" is refused.
    if (x > std::numeric_limits<int>::max()) return false;
  }
  *out = static_cast<int>(s[0] == '-' ? -x : x);
  return true;
}

}  // namespace

// Good pairs are kept even when others are faulty. For "Coin,100;Tube,1" the first pass has start
// 0 and end 8; the second has start 9 and end 15, the size of the text, and ends the loop.
std::vector<RewardItem> ParseRewardText(std::string_view text, std::string* error) {
  std::vector<RewardItem> items;
  std::string faults;
  auto fault = [&](const std::string& f) {
    if (!faults.empty()) faults += "; ";
    faults += f;
  };
  size_t start = 0;
  // The bound includes size itself: in "Coin,5;" start becomes 7, equal to the size, and the empty
  // last piece ends the loop. After a last piece start is size + 1, so a faulty last pair that
  // takes `continue` ends it too.
  while (start <= text.size()) {
    size_t end = text.find(';', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view piece = Trim(text.substr(start, end - start));
    start = end + 1;
    if (piece.empty()) {
      if (end == text.size()) break;
      continue;
    }
    size_t comma = piece.find(',');
    if (comma == std::string_view::npos) {
      fault("\"" + std::string(piece) + "\": no comma between name and count");
      continue;
    }
    std::string_view name = Trim(piece.substr(0, comma));
    // Only the first comma splits, so "Coin,1,2" leaves "1,2" as the count, which ParseDecimal
    // refuses.
    std::string_view count = Trim(piece.substr(comma + 1));
    if (name != "Coin" && name != "Tube" && name != "Undo") {
      fault("\"" + std::string(piece) + "\": unknown reward \"" + std::string(name) + "\"");
      continue;
    }
    int n = 0;
    if (!ParseDecimal(count, &n)) {
      fault("\"" + std::string(piece) + "\": count is not a decimal integer");
      continue;
    }
    items.push_back({std::string(name), n});
    if (end == text.size()) break;
  }
  // Written on success too, so a caller's old message is replaced by an empty string.
  if (error) *error = faults;
  return items;
}

// Special levels share LevelData and so are judged as RecordKind::Level as well. MinSteps is not
// handed over, so it has no say in whether a record is playable.
puzzle::LevelFields FieldsOf(const LevelData& d) {
  puzzle::LevelFields f;
  f.kind = puzzle::RecordKind::Level;
  f.id = d.Id;
  f.bottle_count = d.BottleCount;
  f.bottle_height = d.BottleHeight;
  f.level_type = d.LevelType;
  f.step_limit = d.StepLimit;
  f.level_diff = d.LevelDiff;
  f.rows = d.Rows;
  return f;
}

// A daily record has no tube count, height, step limit or difficulty; those fields keep the
// defaults of LevelFields.
puzzle::LevelFields FieldsOf(const DailyLevelData& d) {
  puzzle::LevelFields f;
  f.kind = puzzle::RecordKind::Daily;
  f.id = d.Id;
  f.level_type = d.LevelType;
  f.rows = d.Rows;
  return f;
}

std::optional<puzzle::LevelRecord> PlayableRecord(const LevelData& d, std::string* error) {
  return puzzle::make_record(FieldsOf(d), error);
}

std::optional<puzzle::LevelRecord> PlayableRecord(const DailyLevelData& d, std::string* error) {
  return puzzle::make_record(FieldsOf(d), error);
}

// ---------------------------------------------------------------------------------------------
// Record readers: each returns "" or what was wrong with the member.
// ---------------------------------------------------------------------------------------------

namespace {

std::string ReadInt(const json& v, int* out) { return eng::ReadInteger(v, out); }

std::string ReadText(const json& v, std::string* out) {
  if (!v.is_string()) return std::string("expected a string, found ") + v.type_name();
  *out = v.get<std::string>();
  return {};
}

// The layers are built in a local and moved out only when every entry was read, so a fault leaves
// *out untouched. Positions count from 0: a bad third entry of the first layer gives "[0][2]:
// ...", and Member puts "Rows: " before it.
std::string ReadRows(const json& v, std::vector<std::vector<int>>* out) {
  if (!v.is_array()) return std::string("expected an array of arrays of integers, found ") + v.type_name();
  std::vector<std::vector<int>> rows;
  for (size_t i = 0; i < v.size(); ++i) {
    const json& layer = v[i];
    if (!layer.is_array()) return "[" + std::to_string(i) + "]: expected an array of integers";
    std::vector<int> r;
    for (size_t k = 0; k < layer.size(); ++k) {
      int x = 0;
      std::string e = ReadInt(layer[k], &x);
      if (!e.empty()) return "[" + std::to_string(i) + "][" + std::to_string(k) + "]: " + e;
      r.push_back(x);
    }
    rows.push_back(std::move(r));
  }
  *out = std::move(rows);
  return {};
}

// Reads the members of one row; the first fault ends it.
class RowReader {
 public:
  // Only a reference is kept, so the row must outlive the reader; LoadRows uses both within one
  // pass of its loop.
  explicit RowReader(const json& row) : row_(row) {}
  // Keeps the first fault, with the member's name before it, and turns later calls into no-ops. An
  // absent or null member returns before `read` runs, so the field keeps the default from its
  // struct.
  template <class T, class Read>
  void Member(const char* name, T* field, Read read) {
    if (!error_.empty()) return;
    auto it = row_.find(name);
    if (it == row_.end() || it->is_null()) return;
    std::string e = read(*it, field);
    if (!e.empty()) error_ = std::string(name) + ": " + e;
  }
  void Int(const char* name, int* f) { Member(name, f, ReadInt); }
  void Text(const char* name, std::string* f) { Member(name, f, ReadText); }
  void Rows(const char* name, std::vector<std::vector<int>>* f) { Member(name, f, ReadRows); }
  // MinSteps and MinStepsExact: the fewest moves the level can be won in and whether that is
  // proven. Only a claim to the player rests on them, so a bad value is a warning and leaves the
  // minimum unknown (0); an absent one is unknown without a word.
  void MinSteps(int* steps, bool* exact) {
    *steps = 0;
    *exact = false;
    auto it = row_.find("MinSteps");
    if (it == row_.end() || it->is_null()) return;
    int v = 0;
    std::string e = ReadInt(*it, &v);
    // A table value of 0 becomes the fault "0 is below 1", and both outputs keep the unknown
    // values set at the top.
    if (e.empty() && v < 1) e = std::to_string(v) + " is below 1";
    if (!e.empty()) {
      // This goes to warning_ and not to error_, because an error would make LoadRows refuse the
      // whole table.
      warning_ = "MinSteps: " + e + " (the fewest moves are taken as unknown)";
      return;
    }
    int proven = 0;
    auto ex = row_.find("MinStepsExact");
    if (ex != row_.end() && !ex->is_null()) {
      std::string ee = ReadInt(*ex, &proven);
      if (ee.empty() && proven != 0 && proven != 1) ee = std::to_string(proven) + " is neither 0 nor 1";
      if (!ee.empty()) {
        // A bad flag does not discard the number: MinSteps 12 with a flag of 2 gives 12 steps and
        // exact false.
        warning_ = "MinStepsExact: " + ee + " (MinSteps is taken as a bound only)";
        proven = 0;
      }
    }
    *steps = v;
    *exact = proven == 1;
  }
  const std::string& error() const { return error_; }
  const std::string& warning() const { return warning_; }

 private:
  const json& row_;
  std::string error_;
  std::string warning_;
};

// Rows count from 1 here, as in "row 3 (Id 12): ...". The Id is added only when it is an integer,
// since the Id itself may be the member that could not be read.
std::string RowError(size_t index, const json& row, const std::string& what) {
  std::string where = "row " + std::to_string(index + 1);
  auto id = row.find("Id");
  if (id != row.end() && id->is_number_integer()) where += " (Id " + std::to_string(id->get<int64_t>()) + ")";
  return where + ": " + what;
}

// ---- level checks: what makes a record unplayable ("" when it can be played) ----

std::string CheckLevel(const LevelData& d) {
  // Runs the full conversion and drops its result, so loading and later use of PlayableRecord
  // follow one rule, and a record kept here converts again as long as nobody edits it.
  std::string fault;
  return PlayableRecord(d, &fault) ? std::string() : fault;
}

std::string CheckDaily(const DailyLevelData& d) {
  std::string fault;
  return PlayableRecord(d, &fault) ? std::string() : fault;
}

// Serves both the numbered and the special tables. The order of the calls decides only which fault
// is reported when a row has several.
void ReadLevel(RowReader& r, LevelData& d) {
  r.Int("Id", &d.Id);
  r.Int("BottleCount", &d.BottleCount);
  r.Int("BottleHeight", &d.BottleHeight);
  r.Int("LevelType", &d.LevelType);
  r.Rows("Rows", &d.Rows);
  r.Int("StepLimit", &d.StepLimit);
  r.Int("LevelDiff", &d.LevelDiff);
  r.MinSteps(&d.MinSteps, &d.MinStepsExact);
}

void ReadDaily(RowReader& r, DailyLevelData& d) {
  r.Int("Id", &d.Id);
  r.Int("LevelType", &d.LevelType);
  r.Rows("Rows", &d.Rows);
  r.MinSteps(&d.MinSteps, &d.MinStepsExact);
}

void ReadCollection(RowReader& r, CollectionData& d) {
  r.Int("Id", &d.Id);
  r.Int("UnlockLevel", &d.UnlockLevel);
  r.Int("UnlockCoin", &d.UnlockCoin);
}

void ReadShop(RowReader& r, ShopData& d) {
  r.Int("Id", &d.Id);
  r.Text("ProductId", &d.ProductId);
  r.Text("Prop", &d.Prop);
  r.Text("PropCount", &d.PropCount);
  r.Int("CoinCount", &d.CoinCount);
}

void ReadSpin(RowReader& r, CustomModelSpin& d) {
  r.Int("Id", &d.Id);
  r.Text("Reward", &d.Reward);
  r.Int("Weight", &d.Weight);
}

void ReadChallengeReward(RowReader& r, CustomChallengeReward& d) {
  r.Int("Id", &d.Id);
  r.Int("Num", &d.Num);
  r.Text("Rewards", &d.Rewards);
}

// Goods a table gives are never negative: a negative count would take from the player.
std::string CheckRewardText(const char* field, const std::string& text) {
  // ParseRewardText lets signed counts through, so "Coin,-5" arrives here as an item with count -5
  // and has to be refused by this loop.
  std::string fault;
  for (const RewardItem& item : ParseRewardText(text, &fault))
    if (item.Count < 0)
      return std::string(field) + " \"" + text + "\": " + item.Name + " count " + std::to_string(item.Count) +
             " below 0";
  return {};
}

std::string CheckShop(const ShopData& d) {
  if (d.CoinCount < 0) return "CoinCount " + std::to_string(d.CoinCount) + " below 0";
  // PropCount: comma-separated counts, one per entry of Prop.
  size_t start = 0;
  // Walks the pieces as ParseRewardText does, with ',' as the separator: "1,-2" gives 1 and then
  // -2, which faults the product, and LoadRows leaves it out.
  while (start <= d.PropCount.size()) {
    size_t end = d.PropCount.find(',', start);
    if (end == std::string::npos) end = d.PropCount.size();
    std::string_view piece = Trim(std::string_view(d.PropCount).substr(start, end - start));
    int n = 0;
    if (ParseDecimal(piece, &n) && n < 0) return "PropCount \"" + d.PropCount + "\": count " + std::to_string(n) + " below 0";
    start = end + 1;
  }
  return {};
}

std::string CheckSpin(const CustomModelSpin& d) { return CheckRewardText("Reward", d.Reward); }
std::string CheckChallengeReward(const CustomChallengeReward& d) { return CheckRewardText("Rewards", d.Rewards); }

// The function-local static is built on first use, so Instance does not depend on the order of
// static initialisation. Holding a pointer lets ResetForTests destroy the object; the next
// Instance call builds a fresh one, and references taken earlier must not be used again.
std::unique_ptr<LoadTable>& Slot() {
  static std::unique_ptr<LoadTable> instance;
  return instance;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// LoadTable
// ---------------------------------------------------------------------------------------------

LoadTable& LoadTable::Instance() {
  auto& s = Slot();
  if (!s) s.reset(new LoadTable());
  return *s;
}

void LoadTable::ResetForTests() { Slot().reset(); }

LoadTable::LoadTable() {
  // The lambda puts the query off until LoadLevel asks, which leaves time to assign another
  // function first.
  abTestValue = [](const std::string& key, int def) { return AndroidUnits::GetABTestValue(key, def); };
  // operator[] creates an empty list for each kind, so all four exist before a load and after a
  // failed one.
  for (int kind = 1; kind <= 4; ++kind) collectionDatas[static_cast<CollectionButtonType>(kind)];
}

std::string LoadTable::LevelTableName(int abValue) {
  if (abValue == 2) return "Level_B";
  if (abValue == 1) return "Level_A";
  return "Level";
}

// Only records the failure; the caller must still return without touching its container.
void LoadTable::Fail(const std::string& table, const std::string& what) {
  std::string line = "table " + table + ": " + what + " (table not loaded)";
  errors_.push_back(table + ": " + what);
  eng::LogError(line);
}

// The path shared by all seven loaders: fetch the text, parse it, then read and check row by row.
// The definition can stay out of the header because its callers are all in this file. T needs an
// Id for the messages.
template <class T, class Read, class Check>
std::optional<std::vector<T>> LoadTable::LoadRows(const std::string& name, Read read, Check check) {
  eng::ResourceLoader local;
  // Within LoadData one loader serves every table; a load function called by itself uses `local`,
  // which lasts for that call.
  eng::ResourceLoader& loader = runLoader_ ? *runLoader_ : local;
  std::string path = "tables/" + name + ".json";
  std::optional<std::string> text = readText ? readText(path) : loader.LoadText(path);
  if (!text) {
    Fail(name, "cannot read " + path);
    return std::nullopt;
  }
  std::string error;
  std::optional<json> table = eng::ParseJson(*text, &error);
  if (!table) {
    Fail(name, "not valid JSON: " + error);
    return std::nullopt;
  }
  if (!table->is_array()) {
    Fail(name, std::string("expected a JSON array of records, found ") + table->type_name());
    return std::nullopt;
  }
  std::vector<T> out;
  for (size_t i = 0; i < table->size(); ++i) {
    const json& row = (*table)[i];
    if (!row.is_object()) {
      Fail(name, "row " + std::to_string(i + 1) + ": expected an object, found " + row.type_name());
      return std::nullopt;
    }
    // A new record per row, so absent members get the struct's defaults and not values left from
    // the row before.
    T rec;
    RowReader r(row);
    read(r, rec);
    // An unreadable member costs the whole table, and the rows read so far are dropped. A fault
    // from `check` further down costs only its own row.
    if (!r.error().empty()) {
      Fail(name, RowError(i, row, r.error()));
      return std::nullopt;
    }
    if (!r.warning().empty()) eng::LogWarning("table " + name + ": " + RowError(i, row, r.warning()));
    // A record that cannot be played is left out; the rest of the table still loads.
    if (std::string fault = check(rec); !fault.empty()) {
      std::string what = "row " + std::to_string(i + 1) + " (Id " + std::to_string(rec.Id) + "): " + fault;
      // Added directly and not through Fail, because the table goes on loading; the entry still
      // makes LoadData return false.
      errors_.push_back(name + ": " + what);
      eng::LogError("table " + name + ": " + what + " (record left out)");
      continue;
    }
    out.push_back(std::move(rec));
  }
  return out;
}

namespace {
// The check for a table without a per-record rule. LoadCollectionData uses it because its Id rule
// fails the whole table instead of leaving one row out.
template <class T>
std::string AnyRecord(const T&) {
  return {};
}
}  // namespace

bool LoadTable::LoadData() {
  errors_.clear();
  eng::ResourceLoader loader;
  // Points at a local, so it must be null again before this function returns; otherwise a later
  // single-table load would use a dead loader.
  runLoader_ = &loader;
  bool ok = true;
  // `&=` does not short-circuit, so a failed table does not keep the following ones from loading.
  ok &= LoadLevel();
  ok &= LoadShopData();
  ok &= LoadSpin();
  ok &= LoadSpecialLevel();
  ok &= LoadCollectionData();
  ok &= LoadDailyLevelData();
  ok &= LoadChallengeReward();
  runLoader_ = nullptr;
  loader.Release();
  // `ok` alone would miss left-out records: their loader returns true and only errors_ shows the
  // loss.
  return ok && errors_.empty();
}

namespace {

// A template because numbered levels go into a std::map and special levels into an OrderedMap.
template <class Map>
void PutLevels(Map& map, std::vector<LevelData>& rows) {
  // r.Id still holds its value after the move, since moving a LevelData merely copies its int
  // members.
  for (auto& r : rows) map[r.Id] = std::make_shared<LevelData>(std::move(r));
}

}  // namespace

bool LoadTable::LoadLevel() {
  // With no query function set, bucket 0 selects the plain "Level" table.
  int ab = abTestValue ? abTestValue("levelDifficulty", 0) : 0;
  std::string name = LevelTableName(ab);
  // Other buckets are stored as 0, matching the fallback in LevelTableName: a bucket of 7 loads
  // "Level" and is kept as 0.
  levelAb = ab == 1 || ab == 2 ? ab : 0;
  auto rows = LoadRows<LevelData>(name, ReadLevel, CheckLevel);
  if (!rows) return false;
  if (rows->empty()) {
    // Without one numbered level there is nothing to play.
    Fail(name, "no playable level");
    return false;
  }
  std::map<int, std::shared_ptr<LevelData>> m;
  PutLevels(m, *rows);
  levels = std::move(m);
  return true;
}

bool LoadTable::LoadSpecialLevel() {
  // Unlike in LoadLevel, an empty result is accepted here and simply leaves no special levels.
  auto rows = LoadRows<LevelData>("SpecialLevel", ReadLevel, CheckLevel);
  if (!rows) return false;
  OrderedMap<int, std::shared_ptr<LevelData>> m;
  PutLevels(m, *rows);
  specialLevels = std::move(m);
  return true;
}

bool LoadTable::LoadDailyLevelData() {
  auto rows = LoadRows<DailyLevelData>("Daily", ReadDaily, CheckDaily);
  if (!rows) return false;
  std::map<int, std::shared_ptr<DailyLevelData>> m;
  for (auto& r : *rows) m[r.Id] = std::make_shared<DailyLevelData>(std::move(r));
  dailyLevelDatas = std::move(m);
  return true;
}

bool LoadTable::LoadShopData() {
  auto rows = LoadRows<ShopData>("Shop", ReadShop, CheckShop);
  if (!rows) return false;
  std::map<int, ShopData> m;
  for (auto& r : *rows) m[r.Id] = std::move(r);
  shopDatas = std::move(m);
  return true;
}

bool LoadTable::LoadSpin() {
  auto rows = LoadRows<CustomModelSpin>("Spin", ReadSpin, CheckSpin);
  if (!rows) return false;
  // An empty array is a successful load and clears slots from an earlier one, whereas a failed
  // load has already returned and keeps them.
  if (rows->empty())
    spins.reset();
  else
    spins = std::move(*rows);
  return true;
}

bool LoadTable::LoadCollectionData() {
  auto rows = LoadRows<CollectionData>("Collection", ReadCollection, AnyRecord<CollectionData>);
  if (!rows) return false;
  std::map<CollectionButtonType, std::vector<CollectionData>> lists;
  for (int kind = 1; kind <= 4; ++kind) lists[static_cast<CollectionButtonType>(kind)];
  std::map<int, CollectionData> all;
  for (size_t i = 0; i < rows->size(); ++i) {
    const CollectionData& c = (*rows)[i];
    // Id 2015 gives kind 2 and serial 15. Id 5001 is refused for its kind and 2000 for its serial
    // of 0; either one fails the whole table.
    int kind = c.Id / 1000;
    if (c.Id < 1000 || kind < 1 || kind > 4 || c.Id % 1000 == 0) {
      Fail("Collection", "row " + std::to_string(i + 1) + " (Id " + std::to_string(c.Id) +
                             "): Id must be kind * 1000 + serial with kind 1..4 and serial 1..999");
      return false;
    }
    all[c.Id] = c;
    lists[static_cast<CollectionButtonType>(kind)].push_back(c);
  }
  // Both containers are replaced only after every Id has passed, so the lists and the index by Id
  // come from the same load.
  collectionDatas = std::move(lists);
  collectionAllDatas = std::move(all);
  return true;
}

bool LoadTable::LoadChallengeReward() {
  auto rows = LoadRows<CustomChallengeReward>("ChallengeReward", ReadChallengeReward,
                                               CheckChallengeReward);
  if (!rows) return false;
  if (rows->empty())
    ChallengeRewardDatas.reset();
  else
    ChallengeRewardDatas = std::move(*rows);
  return true;
}

// ---- lookups ----

std::shared_ptr<LevelData> LoadTable::Level(int id) const {
  // The caller shares the table's own record, not a copy: edits are seen on both sides, and the
  // record outlives a reload that replaces the map.
  auto it = levels.find(id);
  return it == levels.end() ? nullptr : it->second;
}

std::shared_ptr<LevelData> LoadTable::SpecialLevel(int id) const {
  const auto* p = specialLevels.get(id);
  return p ? *p : nullptr;
}

std::shared_ptr<DailyLevelData> LoadTable::DailyLevel(int day) const {
  auto it = dailyLevelDatas.find(day);
  return it == dailyLevelDatas.end() ? nullptr : it->second;
}

const ShopData* LoadTable::Shop(int id) const {
  // The pointer leads into shopDatas, so it is valid only until a reload replaces that map.
  auto it = shopDatas.find(id);
  return it == shopDatas.end() ? nullptr : &it->second;
}

const CollectionData* LoadTable::Collection(int id) const {
  // This index holds its own copies, so an edit to a record in collectionDatas does not show here.
  auto it = collectionAllDatas.find(id);
  return it == collectionAllDatas.end() ? nullptr : &it->second;
}

}  // namespace prismora

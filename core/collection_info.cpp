/*
 * Derives a kind from an item id and uses it to pick the default, name, picture prefix or worn
 * field. An id outside the four kinds becomes kind 0, which leads to a null field, an empty name
 * or a false result instead of an error. The fault report at the end uses the same lookups and
 * changes nothing in the record.
 */
#include "core/collection_info.h"

#include <algorithm>
#include <map>

#include "common/game_const.h"
#include "profile/player_data.h"

namespace prismora {

int CollectionKindOf(int id) {
  int kind = id / 1000;
  // Integer division drops the serial: 3002 gives kind 3, while 999 gives 0 and 5001 gives 5,
  // which is turned into 0.
  return id > 0 && kind >= 1 && kind <= 4 ? kind : 0;
}

int DefaultCollectionId(int kind) {
  switch (kind) {
    case 1: return GameConst::DefaultTheme;
    case 2: return GameConst::DefaultTube;
    case 3: return GameConst::DefaultBall;
    case 4: return GameConst::DefaultBG;
    default: return 0;
  }
}

const char* CollectionKindName(int kind) {
  switch (kind) {
    case 1: return "theme";
    case 2: return "tube set";
    case 3: return "ball set";
    case 4: return "background";
    default: return "item";
  }
}

std::string CollectionIconName(int id) {
  const char* prefix = nullptr;
  switch (CollectionKindOf(id)) {
    case 1: prefix = GameConst::ResThemeName; break;
    case 2: prefix = GameConst::ResTubeName; break;
    case 3: prefix = GameConst::ResBallName; break;
    case 4: prefix = GameConst::ResBGName; break;
    default: return {};
  }
  // The serial is written without padding, so 2013 ends in "13" and 2003 in "3".
  return std::string(prefix) + std::to_string(id % 1000);
}

bool CollectionOwned(const PlayerData& pd, int id) {
  return std::find(pd.CollectionDataIds.begin(), pd.CollectionDataIds.end(), id) != pd.CollectionDataIds.end();
}

int32_t* WornField(PlayerData& pd, int kind) {
  switch (kind) {
    case 1: return &pd.ThemeId;
    case 2: return &pd.TubeId;
    case 3: return &pd.BallId;
    case 4: return &pd.BGId;
    default: return nullptr;
  }
}

int32_t WornId(const PlayerData& pd, int kind) {
  // The cast only lets the two overloads of constness share one switch; the field is read here and
  // never written.
  int32_t* f = WornField(const_cast<PlayerData&>(pd), kind);
  return f ? *f : 0;
}

bool CollectionWorn(const PlayerData& pd, int id) {
  // Compares with all four fields without checking the kind, so an id stored in another kind's
  // field counts as worn too.
  return id == pd.ThemeId || id == pd.TubeId || id == pd.BallId || id == pd.BGId;
}

bool WearCollection(PlayerData& pd, int id) {
  // Neither ownership nor the table is checked here, so a caller that cares must do so first.
  int32_t* f = WornField(pd, CollectionKindOf(id));
  if (!f) return false;
  *f = id;
  return true;
}

// The fault text is written only on a mismatch; otherwise the caller's string keeps its old
// content.
int WornSerial(const PlayerData& pd, CollectionButtonType kind, std::string* fault) {
  int k = static_cast<int>(kind);
  int worn = WornId(pd, k);
  if (CollectionKindOf(worn) == k) return worn % 1000;
  if (fault)
    *fault = std::string("worn ") + CollectionKindName(k) + " " + std::to_string(worn) + " is not a " +
             CollectionKindName(k) + "; drawing " + std::to_string(DefaultCollectionId(k));
  return 1;
}

std::vector<std::string> CollectionRecordFaults(const PlayerData& pd, const LoadTable& table) {
  std::vector<std::string> out;
  // Counting in a map reports a repeated id once, with its total, and lists ids in ascending
  // order.
  std::map<int32_t, int> seen;
  for (int32_t id : pd.CollectionDataIds) ++seen[id];
  for (const auto& [id, n] : seen) {
    if (n > 1)
      out.push_back("owned collection list holds " + std::to_string(id) + " " + std::to_string(n) + " times");
    if (!table.Collection(id))
      out.push_back("owned collection item " + std::to_string(id) + " is not in the Collection table");
  }
  for (int kind = 1; kind <= 4; ++kind) {
    int32_t worn = WornId(pd, kind);
    std::string what = std::string("worn ") + CollectionKindName(kind) + " " + std::to_string(worn);
    // A wrong kind hides the table check but not the ownership check, so one worn id can add two
    // lines.
    if (CollectionKindOf(worn) != kind) out.push_back(what + " is not a " + CollectionKindName(kind));
    else if (!table.Collection(worn)) out.push_back(what + " is not in the Collection table");
    if (!CollectionOwned(pd, worn)) out.push_back(what + " is not owned");
  }
  return out;
}

}  // namespace prismora

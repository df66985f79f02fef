/*
 * Builds one array of move minimums, indexed by level number, from three JSON tables. Load reads
 * the table files whole and passes them to LoadTexts, which checks each record and merges the
 * tables; For then looks a number up. A load that fails leaves the minimums held before in place.
 */
#include "server/level_minimums.h"

#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

namespace prismora::server {

namespace {
constexpr int32_t kMaxLevelId = 100000;
}

const std::vector<std::string>& LevelMinimums::TableNames() {
  static const std::vector<std::string> names = {"Level", "Level_A", "Level_B"};
  return names;
}

bool LevelMinimums::Load(const std::string& dir, std::string* error) {
  std::map<std::string, std::string> texts;
  for (const auto& name : TableNames()) {
    const std::string path = dir + "/" + name + ".json";
    std::ifstream in(path, std::ios::binary);
    if (!in) {
      *error = "cannot read " + path;
      return false;
    }
    std::ostringstream s;
    s << in.rdbuf();
    texts[name] = s.str();
  }
  return LoadTexts(texts, error);
}

bool LevelMinimums::LoadTexts(const std::map<std::string, std::string>& tables, std::string* error) {
  // Index 0 is no level; holding 1, it is not taken for a gap below, where 0 marks an Id not met
  // yet.
  std::vector<int32_t> mins = {1};
  for (const auto& name : TableNames()) {
    auto it = tables.find(name);
    if (it == tables.end()) {
      *error = name + ": missing";
      return false;
    }
    // With exceptions turned off, bad JSON comes back as a discarded value, which is tested next.
    const auto rows = nlohmann::json::parse(it->second, nullptr, false);
    if (rows.is_discarded() || !rows.is_array() || rows.empty()) {
      *error = name + ": not a JSON array of level records";
      return false;
    }
    for (size_t i = 0; i < rows.size(); ++i) {
      const auto& r = rows[i];
      const std::string where = name + ": row " + std::to_string(i + 1);
      if (!r.is_object() || !r.contains("Id") || !r["Id"].is_number_integer()) {
        *error = where + ": no whole-number Id";
        return false;
      }
      const int64_t id = r["Id"].get<int64_t>();
      if (id < 1 || id > kMaxLevelId) {
        *error = where + ": Id " + std::to_string(id) + " outside 1.." + std::to_string(kMaxLevelId);
        return false;
      }
      if (!r.contains("MinSteps") || !r["MinSteps"].is_number_integer() || r["MinSteps"].get<int64_t>() < 1 ||
          r["MinSteps"].get<int64_t>() > 100000) {
        *error = where + " (Id " + std::to_string(id) + "): no MinSteps from 1 to 100000";
        return false;
      }
      const auto m = static_cast<int32_t>(r["MinSteps"].get<int64_t>());
      // Ids may come in any order; kMaxLevelId keeps this growth to 100001 entries at most.
      if (mins.size() <= static_cast<size_t>(id)) mins.resize(static_cast<size_t>(id) + 1, 0);
      int32_t& slot = mins[static_cast<size_t>(id)];
      // Minimums of 12, 9 and 11 for one Id leave 9; an Id repeated inside one table is merged the
      // same way.
      slot = slot == 0 ? m : std::min(slot, m);
    }
  }
  // An Id no table has is skipped by the game: nothing is known about it.
  for (auto& m : mins)
    if (m == 0) m = 1;
  min_ = std::move(mins);
  return true;
}

int32_t LevelMinimums::For(int32_t level) const {
  if (level < 1 || static_cast<size_t>(level) >= min_.size()) return 1;
  return min_[static_cast<size_t>(level)];
}

}  // namespace prismora::server

// The player server's three answers: any body is an answer record or refused with a reason; its
// log line (ids masked) is made from any body without a crash and shows no id whole.
#include "common/server_records.h"
#include "engine/input_field.h"
#include "engine/json_read.h"
#include "fuzz_util.h"
#include "online/http_manager.h"

namespace {

// Every "id" member of a logged body is masked: at most four characters and "***".
bool Masked(const std::string& id) {
  if (id.empty()) return true;
  if (id.size() < 3 || id.compare(id.size() - 3, 3, "***") != 0) return false;
  return eng::utf8::Length(id.substr(0, id.size() - 3)) <= 4;
}

bool IdsMasked(const nlohmann::json& j) {
  if (j.is_object()) {
    for (auto it = j.begin(); it != j.end(); ++it) {
      if (it.key() == "id" && it->is_string()) {
        if (!Masked(it->get<std::string>())) return false;
      } else if (!IdsMasked(*it)) {
        return false;
      }
    }
  } else if (j.is_array()) {
    for (const auto& e : j)
      if (!IdsMasked(e)) return false;
  }
  return true;
}

}  // namespace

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

  const std::string logged = HttpManager::LoggedBody(body);
  std::string why;
  if (std::optional<nlohmann::json> shown = eng::ParseJson(logged, &why)) FUZZ_CHECK(IdsMasked(*shown));
  return 0;
}

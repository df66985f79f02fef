/*
 * Keeps the window's size and fullscreen flag as one small JSON object. Loading is all or nothing:
 * a single bad value refuses the whole file, and the caller falls back to its own size. A missing
 * file is the normal first start and gives no warning. Saving goes through a second file, so a
 * failed write leaves the old state in place.
 */
#include "app/window_state.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "engine/json_read.h"
#include "engine/log.h"
#include "engine/paths.h"

namespace prismora {

std::optional<WindowState> LoadWindowState(const std::string& file) {
  auto bad = [&](const std::string& why) {
    eng::LogWarning("window state " + file + ": " + why + "; the default window is used");
    return std::nullopt;
  };
  std::string text, why;
  switch (eng::ReadRegularFile(file, kMaxWindowStateBytes, &text, &why)) {
    case eng::FileRead::Missing: return std::nullopt;
    case eng::FileRead::Refused: return bad(why);
    case eng::FileRead::Read: break;
  }
  std::string error;
  std::optional<nlohmann::json> parsed = eng::ParseJson(text, &error);
  if (!parsed) return bad("not JSON (" + error + ")");
  const nlohmann::json& j = *parsed;
  if (!j.is_object()) return bad("not a JSON object");
  WindowState s;
  for (auto [key, out] : {std::pair{"width", &s.width}, std::pair{"height", &s.height}}) {
    // A size written as 540.0 or "540" is refused here, since neither is stored as a JSON integer.
    auto it = j.find(key);
    if (it == j.end() || !it->is_number_integer()) return bad(std::string("\"") + key + "\" is not a whole number");
    int v = 0;
    // An empty string from ReadInteger means success; the limits are inclusive, so 100 and 10000
    // pass while 99 and 10001 do not.
    if (!eng::ReadInteger(*it, &v).empty() || v < 100 || v > 10000) return bad(std::string("\"") + key + "\" is outside 100 to 10000");
    *out = v;
  }
  // This key may be absent, which leaves the flag false.
  if (auto it = j.find("fullscreen"); it != j.end()) {
    if (!it->is_boolean()) return bad("\"fullscreen\" is not true or false");
    s.fullscreen = it->get<bool>();
  }
  return s;
}

bool SaveWindowState(const std::string& file, const WindowState& state) {
  nlohmann::json j = {{"width", state.width}, {"height", state.height}, {"fullscreen", state.fullscreen}};
  const std::string tmp = file + ".tmp";
  {
    // The inner block closes the stream, flushing it, before the rename below.
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    out << j.dump() << "\n";
    if (!out) {
      eng::LogError("window state: cannot write " + tmp);
      return false;
    }
  }
  std::error_code ec;
  // The error_code form reports a failure through ec instead of throwing.
  std::filesystem::rename(tmp, file, ec);
  if (ec) {
    eng::LogError("window state: cannot replace " + file + ": " + ec.message());
    return false;
  }
  return true;
}

}  // namespace prismora

// prismora-smokecheck SHOT.png DUMP.json [ACTIVE_PATH | ACTIVE_PATH=TEXT | !PATH | PATTERN@SPRITE ...]
// Fails when the PNG is missing or nearly one colour, or a listed path is not active in the dump
// (or, with =TEXT, does not show exactly that text), or a path given as !PATH is active.
// PATTERN@SPRITE: at least one active node matches PATTERN (a path whose "*" segments match any
// one name) and every active match draws SPRITE ("GROUP/NAME"; "GROUP/*" accepts any picture of
// the group).
#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/image_file.h"
#include "engine/strings.h"

namespace {
std::vector<std::string> Split(const std::string& s) { return eng::Split(s, '/'); }

bool Matches(const std::vector<std::string>& pattern, const std::string& text) {
  std::vector<std::string> parts = Split(text);
  if (parts.size() != pattern.size()) return false;
  for (size_t i = 0; i < parts.size(); ++i)
    if (pattern[i] != "*" && pattern[i] != parts[i]) return false;
  return true;
}

// PATTERN@SPRITE; false when it fails (with the reason on stderr).
bool CheckSprites(const nlohmann::json& dump, const std::string& arg, const char* file) {
  size_t at = arg.find('@');
  const std::vector<std::string> path = Split(arg.substr(0, at));
  const std::vector<std::string> sprite = Split(arg.substr(at + 1));
  int matched = 0;
  bool ok = true;
  for (auto& n : dump) {
    if (!n.value("active", false) || !Matches(path, n.value("path", ""))) continue;
    ++matched;
    const std::string drawn = n.value("sprite", "");
    if (!Matches(sprite, drawn)) {
      std::fprintf(stderr, "smokecheck: %s draws \"%s\", not %s, in %s\n", n.value("path", "").c_str(), drawn.c_str(),
                   arg.substr(at + 1).c_str(), file);
      ok = false;
    }
  }
  if (!matched) std::fprintf(stderr, "smokecheck: no active node matches %s in %s\n", arg.substr(0, at).c_str(), file);
  return ok && matched > 0;
}
}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: prismora-smokecheck SHOT.png DUMP.json [ACTIVE_PATH ...]\n");
    return 2;
  }
  eng::RgbaImage img;
  std::string error;
  if (!eng::ReadRgbaImage(argv[1], &img, &error)) {
    std::fprintf(stderr, "smokecheck: cannot read %s: %s\n", argv[1], error.c_str());
    return 1;
  }
  std::set<uint32_t> colours;
  for (int y = 0; y < img.height; y += 4)
    for (int x = 0; x < img.width; x += 4) {
      const uint8_t* p = img.pixels.data() + (static_cast<size_t>(y) * img.width + x) * 4;
      colours.insert((p[0] >> 3) << 10 | (p[1] >> 3) << 5 | (p[2] >> 3));
    }
  std::printf("smokecheck: %s is %dx%d with %zu distinct colours\n", argv[1], img.width, img.height, colours.size());
  if (colours.size() < 8) {
    std::fprintf(stderr, "smokecheck: %s looks blank\n", argv[1]);
    return 1;
  }
  std::ifstream in(argv[2]);
  std::stringstream ss;
  ss << in.rdbuf();
  auto dump = nlohmann::json::parse(ss.str(), nullptr, false);
  if (!dump.is_array()) {
    std::fprintf(stderr, "smokecheck: %s is not a JSON array\n", argv[2]);
    return 1;
  }
  int rc = 0;
  for (int i = 3; i < argc; ++i) {
    std::string want = argv[i], text;
    // PATTERN@SPRITE (an '@' inside an =TEXT belongs to the text).
    if (size_t at = want.find('@'); at != std::string::npos && at < want.find('=')) {
      if (!CheckSprites(dump, want, argv[2])) rc = 1;
      continue;
    }
    if (!want.empty() && want[0] == '!') {
      want = want.substr(1);
      for (auto& n : dump)
        if (n.value("path", "") == want && n.value("active", false)) {
          std::fprintf(stderr, "smokecheck: %s is active in %s\n", want.c_str(), argv[2]);
          rc = 1;
        }
      continue;
    }
    size_t eq = want.find('=');
    bool check_text = eq != std::string::npos;
    if (check_text) {
      text = want.substr(eq + 1);
      want = want.substr(0, eq);
    }
    bool ok = false;
    for (auto& n : dump)
      if (n.value("path", "") == want && n.value("active", false) && (!check_text || n.value("text", "") == text))
        ok = true;
    if (!ok) {
      std::fprintf(stderr, "smokecheck: %s is not active%s in %s\n", want.c_str(),
                   check_text ? (" with text \"" + text + "\"").c_str() : "", argv[2]);
      rc = 1;
    }
  }
  return rc;
}

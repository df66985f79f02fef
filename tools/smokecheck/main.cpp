// prismora-smokecheck SHOT.png DUMP.json [ACTIVE_PATH | ACTIVE_PATH=TEXT | !PATH ...]
// Fails when the PNG is missing or nearly one colour, or a listed path is not active in the dump
// (or, with =TEXT, does not show exactly that text), or a path given as !PATH is active.
#include <SDL.h>
#include <SDL_image.h>

#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: prismora-smokecheck SHOT.png DUMP.json [ACTIVE_PATH ...]\n");
    return 2;
  }
  SDL_Surface* raw = IMG_Load(argv[1]);
  if (!raw) {
    std::fprintf(stderr, "smokecheck: cannot read %s: %s\n", argv[1], IMG_GetError());
    return 1;
  }
  SDL_Surface* s = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_RGBA32, 0);
  SDL_FreeSurface(raw);
  std::set<uint32_t> colours;
  auto* px = static_cast<uint8_t*>(s->pixels);
  for (int y = 0; y < s->h; y += 4)
    for (int x = 0; x < s->w; x += 4) {
      uint8_t* p = px + y * s->pitch + x * 4;
      colours.insert((p[0] >> 3) << 10 | (p[1] >> 3) << 5 | (p[2] >> 3));
    }
  std::printf("smokecheck: %s is %dx%d with %zu distinct colours\n", argv[1], s->w, s->h, colours.size());
  SDL_FreeSurface(s);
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

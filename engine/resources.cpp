#include "engine/resources.h"

#include <SDL.h>
#include <SDL_image.h>

#include <fstream>
#include <mutex>
#include <sstream>
#include <unordered_map>

#include "engine/json_read.h"
#include "engine/log.h"
#include "engine/node.h"
#include "engine/paths.h"
#include "engine/template.h"

namespace eng {

namespace {
std::string& AssetsDirRef() {
  static std::string dir = DefaultAssetsDir();
  return dir;
}

// Weak cache: a sprite lives while some loader holds it.
std::unordered_map<std::string, std::weak_ptr<const Sprite>>& SpriteCache() {
  static std::unordered_map<std::string, std::weak_ptr<const Sprite>> c;
  return c;
}
std::unordered_map<std::string, std::shared_ptr<const nlohmann::json>>& TemplateCache() {
  static std::unordered_map<std::string, std::shared_ptr<const nlohmann::json>> c;
  return c;
}

bool ImageInit() {
  static bool ok = [] { return (IMG_Init(IMG_INIT_PNG) & IMG_INIT_PNG) != 0; }();
  return ok;
}

bool ValidName(std::string_view s) {
  // Resource names come from tables and records: keep them inside the assets folder.
  if (s.empty() || s.find("..") != std::string_view::npos || s.front() == '/') return false;
  for (char c : s)
    if (c == '\\' || c == '\0') return false;
  return true;
}

std::optional<std::string> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}
}  // namespace

// Defined by the SDL backend: frees a texture made for this sprite if its renderer still lives.
void ReleaseSpriteTexture(void* texture, void* owner);

Sprite::~Sprite() {
  if (texture && texture_owner) ReleaseSpriteTexture(texture, texture_owner);
  if (surface) SDL_FreeSurface(static_cast<SDL_Surface*>(surface));
}

void SetAssetsDir(std::string dir) {
  // Templates are cached by name: another assets dir has other files under the same names.
  if (dir != AssetsDirRef()) TemplateCache().clear();
  AssetsDirRef() = std::move(dir);
}
const std::string& AssetsDir() { return AssetsDirRef(); }

size_t LiveSpriteCount() {
  size_t n = 0;
  for (auto& [k, w] : SpriteCache())
    if (!w.expired()) ++n;
  return n;
}

SpriteRef ResourceLoader::LoadSprite(std::string_view group, std::string_view name) {
  std::string key = std::string(group) + "/" + std::string(name);
  if (!ValidName(group) || !ValidName(name)) {
    LogError("sprite name rejected: " + key);
    return nullptr;
  }
  auto& cache = SpriteCache();
  if (auto it = cache.find(key); it != cache.end()) {
    if (auto s = it->second.lock()) {
      Hold(s);
      return s;
    }
  }
  ImageInit();
  std::string path = AssetsDir() + "/sprites/" + key + ".png";
  SDL_Surface* raw = IMG_Load(path.c_str());
  if (!raw) {
    LogError("sprite missing: " + key + " (" + path + ")");
    return nullptr;
  }
  SDL_Surface* rgba = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_RGBA32, 0);
  SDL_FreeSurface(raw);
  if (!rgba) {
    LogError("sprite unreadable: " + key);
    return nullptr;
  }
  auto s = std::make_shared<Sprite>();
  s->group = std::string(group);
  s->name = std::string(name);
  s->width = rgba->w;
  s->height = rgba->h;
  s->surface = rgba;
  if (auto side = ReadFile(AssetsDir() + "/sprites/" + key + ".json")) {
    std::string why;
    nlohmann::json j = ParseJson(*side, &why).value_or(nlohmann::json());
    if (j.is_object() && j.contains("slice") && j["slice"].is_array() && j["slice"].size() == 4) {
      for (int i = 0; i < 4; ++i)
        if (int v = 0; ReadInteger(j["slice"][i], &v).empty()) s->slice[i] = v;
    } else {
      LogWarning("sprite slice file malformed: " + key + ".json");
    }
  }
  cache[key] = s;
  Hold(s);
  return s;
}

SpriteRef ResourceLoader::LoadSprite(std::string_view group_and_name) {
  size_t slash = group_and_name.rfind('/');
  if (slash == std::string_view::npos) {
    LogError("sprite name needs GROUP/NAME: " + std::string(group_and_name));
    return nullptr;
  }
  return LoadSprite(group_and_name.substr(0, slash), group_and_name.substr(slash + 1));
}

std::shared_ptr<const nlohmann::json> ResourceLoader::LoadTemplate(std::string_view name) {
  std::string key(name);
  if (!ValidName(key)) {
    LogError("template name rejected: " + key);
    return nullptr;
  }
  auto& cache = TemplateCache();
  if (auto it = cache.find(key); it != cache.end()) return it->second;
  auto text = ReadFile(AssetsDir() + "/layouts/" + key + ".json");
  if (!text) {
    LogError("template missing: " + key);
    return nullptr;
  }
  std::string why;
  std::optional<nlohmann::json> parsed = ParseJson(*text, &why);
  if (!parsed || !parsed->is_object()) {
    LogError("template malformed: " + key + ": " + (parsed ? std::string("not a JSON object") : why));
    return nullptr;
  }
  nlohmann::json j = std::move(*parsed);
  auto p = std::make_shared<const nlohmann::json>(std::move(j));
  cache[key] = p;
  return p;
}

std::unique_ptr<Node> ResourceLoader::Instantiate(std::string_view template_name) {
  auto t = LoadTemplate(template_name);
  if (!t) return nullptr;
  std::string error;
  auto node = BuildNode(*t, *this, &error);
  if (!node) LogError("template " + std::string(template_name) + ": " + error);
  else if (!error.empty()) LogWarning("template " + std::string(template_name) + ": " + error);
  return node;
}

std::optional<std::string> ResourceLoader::LoadText(std::string_view relative_path) {
  if (!ValidName(relative_path)) {
    LogError("text asset name rejected: " + std::string(relative_path));
    return std::nullopt;
  }
  return ReadFile(AssetsDir() + "/" + std::string(relative_path));
}

void ResourceLoader::Release() { sprites_.clear(); }

}  // namespace eng

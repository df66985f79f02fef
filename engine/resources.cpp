#include "engine/resources.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>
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

// Decodes a PNG (or any format SDL_image reads) into RGBA; null when it cannot.
SDL_Surface* DecodeRgba(const std::string& path) {
  ImageInit();
  SDL_Surface* raw = IMG_Load(path.c_str());
  if (!raw) return nullptr;
  SDL_Surface* rgba = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_RGBA32, 0);
  SDL_FreeSurface(raw);
  return rgba;
}

// Width and height from a PNG's header (signature, then the IHDR chunk); false when the file
// does not start like a PNG.
bool PngSize(std::ifstream& in, int* w, int* h) {
  unsigned char b[24];
  if (!in.read(reinterpret_cast<char*>(b), sizeof b)) return false;
  static const unsigned char sig[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (std::memcmp(b, sig, 8) != 0 || std::memcmp(b + 12, "IHDR", 4) != 0) return false;
  auto be32 = [&](int at) {
    return (uint32_t(b[at]) << 24) | (uint32_t(b[at + 1]) << 16) | (uint32_t(b[at + 2]) << 8) | uint32_t(b[at + 3]);
  };
  uint32_t pw = be32(16), ph = be32(20);
  if (pw == 0 || ph == 0 || pw > (1u << 16) || ph > (1u << 16)) return false;
  *w = static_cast<int>(pw);
  *h = static_cast<int>(ph);
  return true;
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

namespace {
// Takes the decoded pixels (null: the file could not be decoded) into the sprite.
void AdoptPixels(const Sprite& s, SDL_Surface* rgba) {
  const int width = s.width, height = s.height;
  const std::string &group = s.group, &name = s.name, &file = s.file;
  s.decoded = true;
  if (!rgba) {
    LogError("sprite unreadable: " + group + "/" + name + " (" + file + ")");
    return;
  }
  if (rgba->w != width || rgba->h != height)
    LogWarning("sprite " + group + "/" + name + ": pixels are " + std::to_string(rgba->w) + "x" +
               std::to_string(rgba->h) + ", its header said " + std::to_string(width) + "x" + std::to_string(height));
  s.surface = rgba;
}
}  // namespace

void* Sprite::Pixels() const {
  if (!decoded) AdoptPixels(*this, DecodeRgba(file));
  return surface;
}

void DecodeSprites(const std::vector<const Sprite*>& sprites) {
  std::vector<const Sprite*> todo;
  for (const Sprite* s : sprites)
    if (s && !s->decoded && std::find(todo.begin(), todo.end(), s) == todo.end()) todo.push_back(s);
  if (todo.empty()) return;
  ImageInit();
  std::vector<SDL_Surface*> out(todo.size(), nullptr);
  struct Work {
    const std::vector<const Sprite*>* todo;
    std::vector<SDL_Surface*>* out;
    std::atomic<size_t> next{0};
    void Run() {
      for (size_t i; (i = next++) < todo->size();) (*out)[i] = DecodeRgba((*todo)[i]->file);
    }
  } work{&todo, &out};
  // SDL threads: SDL_image reports through SDL_SetError, whose per-thread buffer only SDL's own
  // threads free when they end.
#ifdef __EMSCRIPTEN__
  // In the browser a thread beyond the page's small pre-started pool needs the main thread to
  // return to the event loop before it can run: waiting for it here would hang the page.
  const size_t threads = 1;
#else
  const size_t threads = std::min<size_t>({4, todo.size(), std::max(1u, std::thread::hardware_concurrency())});
#endif
  std::vector<SDL_Thread*> pool;
  for (size_t k = 1; k < threads; ++k)
    if (SDL_Thread* t = SDL_CreateThread([](void* w) { static_cast<Work*>(w)->Run(); return 0; }, "decode", &work))
      pool.push_back(t);
  work.Run();
  for (SDL_Thread* t : pool) SDL_WaitThread(t, nullptr);
  for (size_t i = 0; i < todo.size(); ++i) AdoptPixels(*todo[i], out[i]);  // logs here, on this thread
}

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
  std::string path = AssetsDir() + "/sprites/" + key + ".png";
  auto s = std::make_shared<Sprite>();
  s->group = std::string(group);
  s->name = std::string(name);
  s->file = path;
  // The size comes from the header; the pixels are decoded when first drawn. A file that does
  // not start like a PNG is decoded now, by whatever SDL_image makes of it.
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    LogError("sprite missing: " + key + " (" + path + ")");
    return nullptr;
  }
  if (!PngSize(in, &s->width, &s->height)) {
    SDL_Surface* rgba = DecodeRgba(path);
    if (!rgba) {
      LogError("sprite unreadable: " + key);
      return nullptr;
    }
    s->width = rgba->w;
    s->height = rgba->h;
    s->surface = rgba;
    s->decoded = true;
  }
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

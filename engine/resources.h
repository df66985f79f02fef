// Packaged resources: sprites by group and name, node templates, text assets.
//
//   assets/sprites/GROUP/NAME.png   (+ optional NAME.json {"slice":[l,t,r,b]})
//   assets/layouts/NAME.json        one node object (see engine/template.h)
//   assets/tables/NAME.json, other text assets by relative path
//
// Sprites are shared through a process-wide cache; a ResourceLoader holds references to what it
// loaded and drops them when released or destroyed. Every screen or object that loads keeps one.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_map>
#include <vector>

#include <nlohmann/json.hpp>

namespace eng {

class Node;

struct Sprite {
  std::string group, name;
  int width = 0, height = 0;           // pixels = native size in reference units
  int slice[4] = {0, 0, 0, 0};         // nine-slice borders: left, top, right, bottom
  bool sliced() const { return slice[0] || slice[1] || slice[2] || slice[3]; }
  // The pixels for the backend (an RGBA SDL surface), decoded from `file` the first time they
  // are asked for: a sprite that is loaded but never drawn costs only its file's header. Null
  // when the file cannot be decoded (logged once; the sprite then draws nothing).
  void* Pixels() const;
  bool pixels_decoded() const { return decoded; }
  std::string file;                    // the PNG the pixels come from
  mutable void* surface = nullptr;     // decoded pixels (see Pixels)
  mutable bool decoded = false;        // Pixels() has run (or the pixels came with the sprite)
  mutable void* texture = nullptr;     // backend cache, owned by the backend
  mutable void* texture_owner = nullptr;
  ~Sprite();
};
using SpriteRef = std::shared_ptr<const Sprite>;

// Decodes the pixels of every sprite given that has none yet, on a few threads at once (what a
// frame is about to draw: the first frame of a screen meets most of its sprites at once).
void DecodeSprites(const std::vector<const Sprite*>& sprites);

// Where the packaged resources live (set once at start; default: the source tree's assets/).
void SetAssetsDir(std::string dir);
const std::string& AssetsDir();

class ResourceLoader {
 public:
  ResourceLoader() = default;
  ~ResourceLoader() { Release(); }
  ResourceLoader(const ResourceLoader&) = delete;
  ResourceLoader& operator=(const ResourceLoader&) = delete;

  // A sprite by group and name; null (with one error log) when the file is missing or unreadable.
  SpriteRef LoadSprite(std::string_view group, std::string_view name);
  // "GROUP/NAME" form.
  SpriteRef LoadSprite(std::string_view group_and_name);
  // Parsed template; null when missing or malformed (error log names the file and the fault).
  std::shared_ptr<const nlohmann::json> LoadTemplate(std::string_view name);
  // Builds a node tree from a template; null on failure.
  std::unique_ptr<Node> Instantiate(std::string_view template_name);
  // A text asset by path relative to the assets dir ("tables/Level.json"); nullopt when missing.
  std::optional<std::string> LoadText(std::string_view relative_path);

  // Drops every reference this loader holds.
  void Release();
  // Distinct sprites this loader holds (one reference each, however often one was loaded).
  size_t held() const { return sprites_.size(); }

 private:
  void Hold(const SpriteRef& s) { sprites_.emplace(s.get(), s); }
  std::unordered_map<const Sprite*, SpriteRef> sprites_;
};

// Sprites currently alive in the cache (for tests of releasing).
size_t LiveSpriteCount();

}  // namespace eng

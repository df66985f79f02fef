// What the test programs share for their files: a fresh temporary folder per test and an assets
// folder made of fixture tables beside links to the real art.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace testdirs {

namespace fs = std::filesystem;

// A fresh folder /tmp/prismora-WHAT-XXXXXX, removed with everything in it when the object goes.
// path() is empty when none could be made.
class TempDir {
 public:
  explicit TempDir(const std::string& what) {
    std::string tmpl = "/tmp/prismora-" + what + "-XXXXXX";
    if (mkdtemp(tmpl.data())) path_ = tmpl;
  }
  ~TempDir() {
    if (path_.empty()) return;
    std::error_code ec;
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);  // a test may lock it
    fs::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const fs::path& path() const { return path_; }
  std::string File(const std::string& name) const { return (path_ / name).string(); }
  // Writes text to a file in the folder; returns the file's path.
  std::string Write(const std::string& name, const std::string& text) const {
    std::ofstream(path_ / name, std::ios::binary) << text;
    return File(name);
  }

 private:
  fs::path path_;
};

// Makes DIR an assets folder: tables/ a copy of the fixture tables in TABLES, and links to the
// real layouts, sprites, sounds and fonts of the source tree.
inline void MakeFixtureAssets(const fs::path& dir, const fs::path& tables) {
  fs::create_directories(dir);
  fs::copy(tables, dir / "tables", fs::copy_options::recursive);
  for (const char* sub : {"layouts", "sprites", "sounds", "fonts"}) {
    const fs::path real = fs::path(PRISMORA_SOURCE_DIR) / "assets" / sub;
    if (fs::exists(real)) fs::create_directory_symlink(real, dir / sub);
  }
}

}  // namespace testdirs

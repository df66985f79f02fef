// The remembered window: what is written is read back; a damaged file gives the default window.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "app/window_state.h"
#include "tests/temp_dir.h"
#include "engine/log.h"

namespace prismora {
namespace {

namespace fs = std::filesystem;

TEST(WindowState, RoundTripAndDamagedFiles) {
  eng::SetLogStderr(false);
  testdirs::TempDir dir("window");
  ASSERT_FALSE(dir.path().empty());
  const std::string file = dir.File("window.json");
  EXPECT_FALSE(LoadWindowState(file)) << "no file yet";

  ASSERT_TRUE(SaveWindowState(file, {1280, 720, true}));
  auto s = LoadWindowState(file);
  ASSERT_TRUE(s);
  EXPECT_EQ(s->width, 1280);
  EXPECT_EQ(s->height, 720);
  EXPECT_TRUE(s->fullscreen);
  EXPECT_FALSE(fs::exists(file + ".tmp"));

  for (const char* text : {"", "not json", "[]", R"({"width":1280})", R"({"width":"1280","height":720})",
                           R"({"width":50,"height":720})", R"({"width":1280,"height":720,"fullscreen":1})",
                           R"({"width":1.5,"height":720})"}) {
    std::ofstream(file, std::ios::trunc) << text;
    EXPECT_FALSE(LoadWindowState(file)) << text;
  }
  std::ofstream(file, std::ios::trunc) << R"({"width":800,"height":600})";
  s = LoadWindowState(file);
  ASSERT_TRUE(s);
  EXPECT_FALSE(s->fullscreen) << "fullscreen may be left out";
  eng::SetLogStderr(true);
}

// window.json from outside: only a small regular file is read (a FIFO would block start-up,
// /dev/zero would read until memory runs out), and deep nesting or huge numbers are refused.
TEST(WindowState, OnlyASmallRegularFileIsRead) {
  char tmpl[] = "/tmp/prismora-window-XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  const fs::path dir = tmpl;
  ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
  std::ofstream(dir / "big") << R"({"width":800,"height":600})" << std::string(kMaxWindowStateBytes, ' ');
  std::ofstream(dir / "deep") << std::string(100, '[') << std::string(100, ']');
  std::ofstream(dir / "wrap") << R"({"width":4294967396,"height":600})";
  const std::pair<std::string, const char*> cases[] = {
      {(dir / "fifo").string(), "is not a regular file"},
      {"/dev/zero", "is not a regular file"},
      {(dir / "big").string(), "is larger than 1 MiB"},
      {(dir / "deep").string(), "not JSON (nested 100 levels deep"},
      {(dir / "wrap").string(), "\"width\" is outside 100 to 10000"},
  };
  for (const auto& [file, why] : cases) {
    SCOPED_TRACE(file);
    eng::LogCapture log;
    EXPECT_FALSE(LoadWindowState(file));
    EXPECT_TRUE(log.Contains(eng::LogLevel::Warning, why)) << (log.lines().empty() ? "" : log.lines()[0]);
  }
  fs::remove_all(dir);
}

}  // namespace
}  // namespace prismora

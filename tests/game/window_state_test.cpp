// The remembered window: what is written is read back; a damaged file gives the default window.
#include <gtest/gtest.h>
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

}  // namespace
}  // namespace prismora

// Files and texts from outside the game: only small regular files are read, nesting is bounded
// for every reader (layouts too), script waits must be runnable and a failed write fails the run.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "engine/app.h"
#include "engine/log.h"
#include "engine/paths.h"
#include "engine/resources.h"
#include "engine/script.h"
#include "engine/settings.h"
#include "engine/template.h"

namespace eng {
namespace {

namespace fs = std::filesystem;

class TempDir {
 public:
  TempDir() {
    char tmpl[] = "/tmp/prismora-outside-XXXXXX";
    path_ = mkdtemp(tmpl);
  }
  ~TempDir() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  std::string operator/(const std::string& name) const { return (path_ / name).string(); }

 private:
  fs::path path_;
};

// A node tree `depth` nodes deep as a JSON text, written without recursion.
std::string DeepLayout(int depth) {
  std::string text;
  text.reserve(static_cast<size_t>(depth) * 40);
  for (int i = 0; i < depth; ++i) text += R"({"name":"n","children":[)";
  for (int i = 0; i < depth; ++i) text += "]}";
  return text;
}

TEST(OutsideFiles, OnlySmallRegularFilesAreRead) {
  TempDir dir;
  ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);  // no writer: a blocking read never ends
  fs::create_directory(dir / "folder");
  std::ofstream(dir / "big", std::ios::binary) << std::string(Settings::kMaxFileBytes + 1, ' ');
  std::ofstream(dir / "ok", std::ios::binary) << "{}";
  struct Case {
    std::string path;
    FileRead want;
    const char* why;
  };
  const Case cases[] = {
      {dir / "missing", FileRead::Missing, ""},
      {dir / "fifo", FileRead::Refused, "is not a regular file"},
      {"/dev/zero", FileRead::Refused, "is not a regular file"},
      {dir / "folder", FileRead::Refused, "is a directory"},
      {dir / "big", FileRead::Refused, "is larger than 1 MiB"},
      {dir / "ok", FileRead::Read, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    std::string text, why;
    EXPECT_EQ(ReadRegularFile(c.path, Settings::kMaxFileBytes, &text, &why), c.want);
    EXPECT_EQ(why, c.why);
    if (c.want == FileRead::Read) {
      EXPECT_EQ(text, "{}");
    }
    // The settings reader says so and keeps the defaults.
    LogCapture log;
    Settings s = Settings::Load(c.path);
    EXPECT_EQ(s.liveServerUrl, Settings{}.liveServerUrl);
    if (c.want == FileRead::Refused) {
      EXPECT_TRUE(log.Contains(LogLevel::Error, std::string(c.why) + "; using defaults"));
    }
  }
}

TEST(OutsideFiles, LayoutsNestedTooDeepAreRefusedWithALine) {
  ResourceLoader loader;
  // Built from a tree in memory: 50,000 nodes deep is refused, not a stack overflow.
  std::string error;
  nlohmann::json deep = nlohmann::json::object({{"name", "leaf"}});
  for (int i = 0; i < 50000; ++i)
    deep = nlohmann::json::object({{"name", "n"}, {"children", nlohmann::json::array({std::move(deep)})}});
  EXPECT_EQ(BuildNode(deep, loader, &error), nullptr);
  EXPECT_NE(error.find("nested deeper than " + std::to_string(kMaxTemplateDepth)), std::string::npos) << error.substr(0, 200);
  // As deep as allowed still builds.
  nlohmann::json ok = nlohmann::json::object({{"name", "leaf"}});
  for (int i = 1; i < kMaxTemplateDepth; ++i)
    ok = nlohmann::json::object({{"name", "n"}, {"children", nlohmann::json::array({std::move(ok)})}});
  error.clear();
  EXPECT_NE(BuildNode(ok, loader, &error), nullptr) << error;

  // A child whose name is not a text is refused with its path (reading it threw).
  error.clear();
  nlohmann::json badName = nlohmann::json::parse(R"({"name":"root","children":[{"name":5}]})");
  EXPECT_EQ(BuildNode(badName, loader, &error), nullptr);
  EXPECT_EQ(error, "root: node without a text \"name\"");

  // From a layout file: the reader's depth limit refuses it before anything is built.
  TempDir dir;
  fs::create_directories(dir / "layouts");
  std::ofstream(dir / "layouts/Deep.json") << DeepLayout(50000);
  const std::string before = AssetsDir();
  SetAssetsDir(dir / "");
  {
    LogCapture log;
    EXPECT_EQ(loader.Instantiate("Deep"), nullptr);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "template malformed: Deep: nested 100000 levels deep (at most 64)"));
  }
  SetAssetsDir(before);
}

TEST(OutsideFiles, ScriptWaitsThatCannotBeRunAreRefused) {
  for (const char* bad : {"wait 1e30", "wait 40000000", "wait 86401", "waitnet 1e30", "drag 1 2 3 4 1e30"}) {
    SCOPED_TRACE(bad);
    std::vector<ScriptCommand> cmds;
    std::string err;
    EXPECT_FALSE(ParseScript(std::string(bad) + "\n", &cmds, &err));
    EXPECT_NE(err.find("0 to 86400"), std::string::npos) << err;
  }
  std::vector<ScriptCommand> cmds;
  std::string err;
  EXPECT_TRUE(ParseScript("wait 86400\nwaitnet 0\n", &cmds, &err)) << err;
}

TEST(OutsideFiles, AShotOrDumpThatCannotBeWrittenFailsTheRun) {
  for (const char* line : {"dump /dev/full", "shot /dev/full", "dump /nonexistent-prismora/x.json",
                           "shot /nonexistent-prismora/x.png"}) {
    SCOPED_TRACE(line);
    App app;
    std::vector<ScriptCommand> cmds;
    std::string err;
    ASSERT_TRUE(ParseScript(std::string(line) + "\nwait 0.1\n", &cmds, &err)) << err;
    EXPECT_FALSE(RunScript(app, cmds, &err));
    EXPECT_NE(err.find("script line 1: " + std::string(line).substr(0, 4) + ": cannot write"), std::string::npos) << err;
  }
}

TEST(OutsideFiles, CostlyLogArgumentsAreBuiltOnlyWhenTheLineIsWritten) {
  SetLogEnabled(true);
  EXPECT_TRUE(LogWouldWrite(LogLevel::Info));
  SetLogMinLevel(LogLevel::Warning);
  EXPECT_FALSE(LogWouldWrite(LogLevel::Info));
  EXPECT_TRUE(LogWouldWrite(LogLevel::Error));
  SetLogEnabled(false);
  EXPECT_FALSE(LogWouldWrite(LogLevel::Error));
  SetLogEnabled(true);
}

}  // namespace
}  // namespace eng

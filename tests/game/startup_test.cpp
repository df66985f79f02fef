// Start-up: the ratio factor, debug mode and logging, the first screen for new and returning
// players, the banner, the device tier, and the save points the app's hooks reach.
#include <gtest/gtest.h>

#include "core/game_panel.h"
#include "meta/home_panel_new.h"
#include "app/game_entry.h"
#include "spine_fixture.h"

namespace prismora::testing {
namespace {

using ojson = nlohmann::ordered_json;

// Each test runs a whole game start on a headless app and judges it from outside: by the open
// panels, the captured log and the record in the database file. The usual path is to seed that
// file, call StartGame, let time pass with Advance, stop the game and read the file back. The file
// in the test's data dir is what outlives a stop or a restart; the instances and the app are
// replaced. The helpers open the file through stores of their own, so they see what was written
// rather than what the model still holds in memory.
class StartupTest : public SpineTest {
 protected:
  // Stops the game first, because the base tear-down drops the instances, the store and the app
  // that the stop still works with. Tests that stopped the game themselves reach StopGame a second
  // time here.
  void TearDown() override {
    StopGame();
    SpineTest::TearDown();
  }

  // The counting hooks go on after the base set-up, whose reset drops the previous model together
  // with its hooks.
  void SetUp() override {
    SpineTest::SetUp();
    CountingModel();
  }

  // Points the game at the same directory dbFile() uses, so the game and the helper stores work on
  // one database.
  LaunchOptions Options(bool debug) {
    LaunchOptions o;
    o.data_dir = dataDir_.string();
    o.debug = debug;
    return o;
  }

  // The stored record, read through a store of our own after the game has stopped.
  std::string StoredRecord() {
    eng::KeyValueStore s;
    EXPECT_TRUE(s.Open(dbFile()));
    return s.GetString(GameModel::kStoreKey, "<none>");
  }

  // A failed ASSERT here returns from Seed only; the calling test is marked as failed but carries
  // on.
  void Seed(const std::string& key, const std::string& value) {
    eng::KeyValueStore s;
    ASSERT_TRUE(s.Open(dbFile()));
    ASSERT_TRUE(s.SetString(key, value));
  }

  // A new process: fresh instances and a fresh app on the same data dir.
  void Restart() {
    // The stop comes first, while the model and the app to save from still exist. The old app is
    // destroyed before the new one is built; a plain assignment would build the new one first. The
    // model is new after the reset, so its requests have to be hooked again.
    StopGame();
    ResetSpine();
    app_.reset();
    app_ = std::make_unique<eng::App>();
    CountingModel();
  }

  bool LevelScreenOpen() const { return app_->panels().IsOpen(GamePanel::kType); }
  bool HomeOpen() const { return app_->panels().IsOpen(HomePanelNew::kType); }
};

TEST_F(StartupTest, NewPlayerStartsAtOnceAndASecondStartLoadsTheRecordUnchanged) {
  eng::LogCapture log;
  ASSERT_TRUE(StartGame(*app_, Options(true)));
  // Level 1 at once, no banner, no home screen.
  EXPECT_TRUE(LevelScreenOpen());
  // Half a second is well past the fifth of a second after which a returning player gets the home
  // screen, so a delayed opening would show here.
  app_->Advance(0.5f);
  EXPECT_FALSE(log.Contains("DoBannerAd"));
  EXPECT_FALSE(HomeOpen());
  StopGame();
  std::string first = StoredRecord();
  ojson j = ojson::parse(first);
  // Compares the full text, so member order and number format count too. The date and the nickname
  // differ from run to run and are taken from the record itself; the date gets its own check on
  // the next line.
  EXPECT_EQ(first, NewRecordText(j["FirstOpenTimeStr"].get<std::string>(), j["NickName"].get<std::string>()));
  EXPECT_EQ(j["FirstOpenTimeStr"], PlayerData::FormatDate(std::time(nullptr)));

  Restart();
  ASSERT_TRUE(StartGame(*app_, Options(false)));
  // Loading must neither fill in nor reorder anything: the text is the same in memory, and again
  // after the second stop has saved it.
  EXPECT_EQ(GameModel::Instance().PlayerData.ToJsonText(), first);
  StopGame();
  EXPECT_EQ(StoredRecord(), first);
}

TEST_F(StartupTest, ReturningPlayerSeesTheHomeScreenAfterAFifthOfASecondAndTheBanner) {
  Seed(GameModel::kStoreKey, R"({"Id":"p1","CurrentLevel":5})");
  eng::LogCapture log;
  ASSERT_TRUE(StartGame(*app_, Options(true)));
  EXPECT_FALSE(HomeOpen());
  EXPECT_TRUE(log.Contains("DoBannerAd ,showOrHide = True"));
  // The steps add up: 0.15 s is short of the 0.2 s delay, and another 0.1 s makes 0.25 s, just
  // past it.
  app_->Advance(0.15f);
  EXPECT_FALSE(HomeOpen());
  app_->Advance(0.1f);
  EXPECT_TRUE(HomeOpen());
  EXPECT_FALSE(LevelScreenOpen());
}

TEST_F(StartupTest, OutsideDebugModeOnlyWarningsAndErrorsAreLoggedAndTheStoreIsNeverWiped) {
  Seed("Other", "keep me");
  LaunchOptions o = Options(false);
  o.settings.deleteAll = true;
  ASSERT_TRUE(StartGame(*app_, o));
  EXPECT_FALSE(GameStart::Instance().isDebug);
  EXPECT_FALSE(GameStart::Instance().isDeleteAll);
  {
    // A capture opened after the start holds just the three lines below, so the whole list can be
    // compared.
    eng::LogCapture log;
    eng::LogInfo("an info line");
    eng::LogWarning("a warning line");
    eng::LogError("an error line");
    EXPECT_EQ(log.lines(), (std::vector<std::string>{"[warning] a warning line", "[error] an error line"}));
  }
  StopGame();
  eng::KeyValueStore s;
  ASSERT_TRUE(s.Open(dbFile()));
  EXPECT_EQ(s.GetString("Other"), "keep me");
}

TEST_F(StartupTest, DebugModeWithDeleteAllWipesTheStoreBeforeLoading) {
  Seed("Other", "gone");
  // The values differ from a new record's 0 coins and level 1. A wipe that came after loading
  // would leave 900 and 30 in memory.
  Seed(GameModel::kStoreKey, R"({"Id":"p1","Coin":900,"CurrentLevel":30})");
  LaunchOptions o = Options(true);
  o.settings.deleteAll = true;
  ASSERT_TRUE(StartGame(*app_, o));
  EXPECT_TRUE(GameStart::Instance().isDebug);
  EXPECT_TRUE(eng::LogEnabled());
  EXPECT_EQ(GameModel::Instance().PlayerData.Coin, 0);
  EXPECT_EQ(GameModel::Instance().PlayerData.CurrentLevel, 1);
  StopGame();
  eng::KeyValueStore s;
  ASSERT_TRUE(s.Open(dbFile()));
  EXPECT_FALSE(s.HasKey("Other"));
}

TEST_F(StartupTest, RatioFactorFromTheWindowSize) {
  EXPECT_FLOAT_EQ(GameStart::ComputeScreenScale(1080, 1920), 1.0f);
  // 1536x2048 is wider in shape than 1080x1920 and scales down; the taller 1080x2400 stays at 1,
  // and so does a size of 0x0, which has no ratio.
  EXPECT_NEAR(GameStart::ComputeScreenScale(1536, 2048), 0.753f, 0.001f);
  EXPECT_FLOAT_EQ(GameStart::ComputeScreenScale(1080, 2400), 1.0f);
  EXPECT_FLOAT_EQ(GameStart::ComputeScreenScale(0, 0), 1.0f);

  app_->SetWindowSize(1536, 2048);
  eng::LogCapture log;
  ASSERT_TRUE(StartGame(*app_, Options(true)));
  EXPECT_NEAR(GameStart::screenScale, 0.753f, 0.001f);
  EXPECT_TRUE(log.Contains(eng::LogLevel::Info, "ChaZhi:0.753"));
  EXPECT_EQ(GameStart::Instance().gEnumDeviceType, CheckDeviceType(1536, 2048, eng::DeviceInfo::kDefaultDisplayDpi));
}

TEST_F(StartupTest, PerformanceTierSetsFrameRateAndQuality) {
  struct Case {
    const char* vendor;
    int cpus, gpuMB, ramMB, tier;
  };
  // Rows sit on both sides of the limits. With 3000 MB of graphics memory, 2999 MB of system
  // memory gives tier 0, 3000 to 6999 gives 1 and 7000 gives 2. The Intel row is tier 0 in spite
  // of 16 cpus and ample memory.
  const Case cases[] = {
      {"Intel / Mesa Intel(R) UHD Graphics", 16, 4000, 16000, 0},
      {"NVIDIA Corporation", 4, 8000, 16000, 0},
      {"NVIDIA Corporation", 8, 1999, 16000, 0},
      {"NVIDIA Corporation", 8, 0, 16000, 2},  // graphics memory not reported: cpus and memory decide
      {"NVIDIA Corporation", 8, 0, 5000, 1},
      {"NVIDIA Corporation", 8, 0, 2000, 0},
      {"NVIDIA Corporation", 8, 2000, 2999, 0},
      {"NVIDIA Corporation", 8, 2999, 3000, 1},
      {"NVIDIA Corporation", 8, 3000, 2999, 0},
      {"NVIDIA Corporation", 8, 3000, 6999, 1},
      {"NVIDIA Corporation", 8, 3000, 7000, 2},
  };
  for (const Case& c : cases) {
    eng::DeviceInfo d;
    d.graphicsVendor = c.vendor;
    d.cpuCount = c.cpus;
    d.graphicsMemoryMB = c.gpuMB;
    d.systemMemoryMB = c.ramMB;
    eng::LogCapture log;
    EXPECT_EQ(GameStart::DevicePerformanceLevel(d), c.tier) << c.vendor << " " << c.cpus << " " << c.gpuMB << " " << c.ramMB;
    EXPECT_EQ(log.Contains("SystemInfo.processorCount: 4"), c.cpus == 4 && c.tier == 0 && c.vendor[0] == 'N');
  }

  eng::DeviceInfo strong;
  strong.graphicsVendor = "NVIDIA Corporation";
  strong.cpuCount = 8;
  strong.graphicsMemoryMB = 8000;
  strong.systemMemoryMB = 16000;
  eng::LogCapture log;
  // Calls Run directly, since it takes the device description as an argument and so does not
  // depend on the machine running the test.
  GameStart::Instance().Run(*app_, Options(true), store(), strong);
  EXPECT_TRUE(log.Contains(eng::LogLevel::Info, "DevicePerformanceLevel level:2"));
  EXPECT_EQ(GameStart::Instance().targetFrameRate, 60);
  EXPECT_EQ(GameStart::Instance().qualityLevel, 2);
}

TEST_F(StartupTest, MalformedTableAtStartIsLoggedAndTheRestStarts) {
  WriteTable("Spin", "[{\"Id\": 1, \"Reward\": 5}]");
  eng::LogCapture log;
  ASSERT_TRUE(StartGame(*app_, Options(true)));
  EXPECT_TRUE(log.Contains(eng::LogLevel::Error, "table Spin: row 1 (Id 1): Reward: expected a string"));
  EXPECT_EQ(log.Count(eng::LogLevel::Error), 1) << log.lines().back();
  EXPECT_FALSE(LoadTable::Instance().spins.has_value());
  EXPECT_EQ(LoadTable::Instance().levels.size(), 3u);
  EXPECT_EQ(LoadTable::Instance().shopDatas.size(), 7u);
  EXPECT_TRUE(LevelScreenOpen());
}

TEST_F(StartupTest, BackgroundAndQuitAreSavePoints) {
  ASSERT_TRUE(StartGame(*app_, Options(true)));
  // Reads through a second store while the game is still running, so a change held only in the
  // model stays invisible.
  auto storedField = [&](const char* name) {
    eng::KeyValueStore s;
    EXPECT_TRUE(s.Open(dbFile()));
    return ojson::parse(s.GetString(GameModel::kStoreKey))[name].get<int>();
  };
  PlayerData& p = GameModel::Instance().PlayerData;
  // A new record has 2 here, so each later value (9, 11, 12) shows which save point wrote it.
  p.BottleAddLeft = 9;
  app_->on_background(false);  // coming back saves nothing
  EXPECT_EQ(storedField("BottleAddLeft"), 2);
  EXPECT_EQ(GameFireBaseReport::Last("level_out"), nullptr);
  app_->on_background(true);
  EXPECT_EQ(storedField("BottleAddLeft"), 9);
  EXPECT_NE(GameFireBaseReport::Last("level_out"), nullptr);
  p.BottleAddLeft = 11;
  app_->on_quit();
  EXPECT_EQ(storedField("BottleAddLeft"), 11);
  p.BottleAddLeft = 12;
  StopGame();
  EXPECT_EQ(storedField("BottleAddLeft"), 12);
  app_->on_quit();  // after the stop: nothing to save into, and no error
}

}  // namespace
}  // namespace prismora::testing

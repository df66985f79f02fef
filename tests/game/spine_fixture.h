// Shared set-up of the start-up, record and table tests: a fresh headless app, a temp data dir,
// a temp assets dir (table fixtures + links to the real art, layouts and sounds), and every
// long-lived instance dropped before and after each test.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "app/game_context.h"
#include "core/game_start.h"
#include "core/load_table.h"
#include "engine/app.h"
#include "engine/audio.h"
#include "engine/log.h"
#include "engine/resources.h"
#include "engine/storage.h"
#include "engine/timer.h"
#include "online/http_manager.h"
#include "platform/analytics.h"
#include "platform/android_handle.h"
#include "platform/android_units.h"
#include "profile/audio_manager.h"
#include "profile/game_model.h"
#include "tests/temp_dir.h"

namespace prismora::testing {

namespace fs = std::filesystem;

inline std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

inline void WriteFile(const fs::path& p, const std::string& text) {
  fs::create_directories(p.parent_path());
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out << text;
}

// The stored text of a record that was just created (FirstOpenTimeStr as given).
inline std::string NewRecordText(const std::string& firstOpen, const std::string& nickName = "") {
  std::string s =
      R"({"Id":"","Coin":0,"NickName":")" + nickName + R"(","UserIcon":1,"Country":"US","CurrentLevel":1,"WinCoinSlider":0,)"
      R"("UndosLeft":5,"BottleAddLeft":2,"GuideId":0,"OpenedAudio":true,"OpenedShake":true,"OpenAppraisal":true,)"
      R"("NoADS":false,"CollectionDataIds":[1001,3001,2001,4001],"ThemeId":1001,"TubeId":2001,"BallId":3001,)"
      R"("BGId":4001,"RankGetedRewardWeeks":[],"Steps":{},"FirstOpenTimeStr":")" +
      firstOpen + R"(","RankOpenUpdateName":false,"OpenSpTip":false,"ChallengeInfo":{)";
  for (int d = 1; d <= 366; ++d) s += (d > 1 ? "," : "") + ("\"" + std::to_string(d) + "\":0");
  s += R"(},"ChallengeRewardInfo":{)";
  for (int m = 1; m <= 12; ++m) s += (m > 1 ? "," : "") + ("\"" + std::to_string(m) + "\":[0,0,0,0]");
  s += R"(},"BonusTimes":0,"SpinSlider":0,"SpinTimes":0,"SpinOpenDay":0,"ChallengeYear":0,"SpinOpenDate":""})";
  return s;
}

// Every single instance of the game dropped and the layers wired again (see GameContext).
inline void ResetSpine() { GameContext::Reset(); }

class SpineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    eng::SetLogEnabled(true);
    eng::SetLogStderr(false);
    ResetSpine();
    tmp_ = std::make_unique<testdirs::TempDir>("spine");
    ASSERT_FALSE(tmp_->path().empty());
    root_ = tmp_->path();
    dataDir_ = root_ / "data";
    assetsDir_ = root_ / "assets";
    fs::create_directories(dataDir_);
    testdirs::MakeFixtureAssets(assetsDir_, fs::path(PRISMORA_SOURCE_DIR) / "tests/game/fixtures/tables");
    previousAssets_ = eng::AssetsDir();
    eng::SetAssetsDir(assetsDir_.string());
    app_ = std::make_unique<eng::App>();
  }

  void TearDown() override {
    ResetSpine();
    store_.reset();
    app_.reset();
    eng::SetAssetsDir(previousAssets_);
    eng::SetLogEnabled(true);
    eng::SetLogStderr(true);
    tmp_.reset();
  }

  std::string dbFile() const { return (dataDir_ / "prismora.db").string(); }

  // A store on the data dir's database, opened once per test.
  eng::KeyValueStore& store() {
    if (!store_) {
      store_ = std::make_unique<eng::KeyValueStore>();
      EXPECT_TRUE(store_->Open(dbFile()));
    }
    return *store_;
  }
  void CloseStore() {
    if (GameModel::Exists()) GameModel::Instance().SetStore(nullptr);
    store_.reset();
  }

  // The record owner with its server requests counted instead of sent.
  GameModel& CountingModel() {
    GameModel& m = GameModel::Instance();
    m.requestAccount = [this] { ++accountRequests_; };
    m.requestRank = [this] { ++rankRequests_; };
    return m;
  }

  // ... on the test store with a fixed clock.
  GameModel& Model(std::time_t now = kNow) {
    GameModel& m = CountingModel();
    m.SetStore(&store());
    m.now = [now] { return now; };
    return m;
  }

  // Puts the fixture tables back (undoing WriteTable).
  void SetUpTables() {
    fs::copy(fs::path(PRISMORA_SOURCE_DIR) / "tests/game/fixtures/tables", assetsDir_ / "tables",
             fs::copy_options::overwrite_existing | fs::copy_options::recursive);
  }

  void WriteTable(const std::string& name, const std::string& text) {
    WriteFile(assetsDir_ / "tables" / (name + ".json"), text);
  }

  // 2026-03-07 12:00 local time.
  static inline const std::time_t kNow = [] {
    std::tm tm{};
    tm.tm_year = 126;
    tm.tm_mon = 2;
    tm.tm_mday = 7;
    tm.tm_hour = 12;
    tm.tm_isdst = -1;
    return std::mktime(&tm);
  }();

  int accountRequests_ = 0, rankRequests_ = 0;
  std::unique_ptr<testdirs::TempDir> tmp_;
  fs::path root_, dataDir_, assetsDir_;
  std::string previousAssets_;
  std::unique_ptr<eng::App> app_;
  std::unique_ptr<eng::KeyValueStore> store_;
};

}  // namespace prismora::testing

// Shared set-up of the board tests: a fresh headless app with the board's screens, a temp data
// dir with a record store, a temp assets dir (tables from tests/game/fixtures/board plus links to
// the real art and layouts), every long-lived instance dropped before and after each test, and
// helpers that build a level from tubes written bottom to top and read a tube back as text.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/game_context.h"
#include "core/ball_controller.h"
#include "core/board_panels.h"
#include "core/bottle_controller.h"
#include "common/event_id.h"
#include "core/game_manager.h"
#include "core/game_panel.h"
#include "core/game_start.h"
#include "common/panel_records.h"
#include "core/load_table.h"
#include "engine/app.h"
#include "engine/log.h"
#include "engine/resources.h"
#include "engine/storage.h"
#include "online/http_manager.h"
#include "platform/analytics.h"
#include "platform/android_handle.h"
#include "platform/android_units.h"
#include "platform/guide_ui_panel.h"
#include "profile/audio_manager.h"
#include "profile/game_model.h"
#include "tests/temp_dir.h"

namespace prismora::testing {

namespace fs = std::filesystem;

// Stands in for a screen another part builds (no layout).
class StubPanel : public eng::Panel {
 protected:
  std::string TemplateName() const override { return ""; }
};

// Every single instance of the game dropped and the layers wired again (see GameContext).
inline void ResetBoard() { GameContext::Reset(); }

class BoardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    eng::SetLogEnabled(true);
    eng::SetLogStderr(getenv("BOARD_TEST_LOG") != nullptr);
    ResetBoard();
    tmp_ = std::make_unique<testdirs::TempDir>("board");
    ASSERT_FALSE(tmp_->path().empty());
    root_ = tmp_->path();
    testdirs::MakeFixtureAssets(root_ / "assets", fs::path(PRISMORA_SOURCE_DIR) / "tests/game/fixtures/board");
    previousAssets_ = eng::AssetsDir();
    eng::SetAssetsDir((root_ / "assets").string());
    app_ = std::make_unique<eng::App>();
    RegisterBoardPanels(app_->panels());
    for (const char* t : {LevelEndPanels::WinPanel, LevelEndPanels::SPWinPanel, LevelEndPanels::DailyWinPanel,
                          LevelEndPanels::SPTipPanel, LevelEndPanels::ShopPanel, LevelEndPanels::HomePanelNew})
      app_->panels().Register(t, [] { return std::make_unique<StubPanel>(); });
    store_ = std::make_unique<eng::KeyValueStore>();
    ASSERT_TRUE(store_->Open((root_ / "prismora.db").string()));
    GameModel& m = GameModel::Instance();
    m.requestAccount = [] {};
    m.requestRank = [] {};
    m.SetStore(store_.get());
    m.LoadData();
    m.PlayerData.GuideId = 1;  // the tutorial has its own tests (guide_test.cpp)
    LoadTable::Instance().abTestValue = [](const std::string&, int) { return 0; };
    LoadTable::Instance().LoadData();
    rewardLog_ = eng::EventBus::Instance().Register(EventId::RewardAd, [this](int, const eng::EventArgs& a) {
      if (const std::string* tag = eng::ArgText(a, 1)) adverts_.push_back(*tag);
    });
  }

  void TearDown() override {
    eng::EventBus::Instance().Unregister(rewardLog_);
    ResetBoard();
    app_.reset();
    store_.reset();
    eng::SetAssetsDir(previousAssets_);
    eng::SetLogStderr(true);
    tmp_.reset();
  }

  PlayerData& pd() { return GameModel::Instance().PlayerData; }
  GameManager& gm() { return GameManager::Instance(); }
  GamePanel* panel() { return app_->panels().Get<GamePanel>(); }
  BottleController* tube(int i) { return panel() ? panel()->Bottle(i) : nullptr; }

  // A numbered (or special, height > 4) level from tubes written bottom to top; tubes must be in
  // non-increasing order of ball count, as the layer form requires.
  static std::shared_ptr<LevelData> Level(int id, std::vector<std::vector<int>> tubes, int height = 4,
                                          int levelType = 0, int stepLimit = -1, int extraEmpty = 0) {
    auto rec = std::make_shared<LevelData>();
    rec->Id = id;
    rec->BottleHeight = height;
    rec->LevelType = levelType;
    rec->StepLimit = stepLimit;
    rec->BottleCount = static_cast<int>(tubes.size()) + extraEmpty;
    size_t depth = 0;
    for (auto& t : tubes) depth = std::max(depth, t.size());
    for (size_t layer = 0; layer < depth; ++layer) {  // layer 0 = bottom
      std::vector<int> row;
      for (auto& t : tubes) {
        if (layer >= t.size()) break;
        row.push_back(t[layer]);
      }
      rec->Rows.insert(rec->Rows.begin(), row);
    }
    return rec;
  }

  // Plays a numbered level record as the player's current level.
  void Play(std::shared_ptr<LevelData> rec, int currentLevel = 20) {
    // Numbered ids run from 1 without gaps (level numbers are clamped to the table's size).
    auto& levels = LoadTable::Instance().levels;
    for (int id = 1; id < rec->Id; ++id)
      if (!levels.count(id)) levels[id] = rec;
    levels[rec->Id] = rec;
    pd().CurrentLevel = std::max(currentLevel, rec->Id);
    if (rec->BottleHeight > 4) {
      LoadTable::Instance().specialLevels[rec->Id] = rec;
      gm().StartLevel(true, rec->Id, -1);
    } else {
      gm().StartLevel(true, 0, rec->Id);
    }
    app_->Advance(0.05f);
  }

  // Tube t as text, bottom to top: colour digits (a..b for 10, 11), '?' for a covered ball.
  std::string Contents(int t) {
    BottleController* b = tube(t);
    if (!b) return "<none>";
    std::string s;
    for (int i = 0; i < b->ballsAmount; ++i) {
      BallController* ball = b->balls[i];
      if (ball->ShowsOverlay()) s += '?';
      else s += static_cast<char>(ball->colorIndex < 10 ? '0' + ball->colorIndex : 'a' + ball->colorIndex - 10);
    }
    return s;
  }

  std::string TubePath(int i) {
    BottleController* b = tube(i);
    return b ? b->Path() : std::string("GamePanel/Center/AreaCenter/") + std::to_string(i);
  }
  bool Tap(int i) {
    std::string err;
    bool ok = app_->TapPath(TubePath(i), &err);
    EXPECT_TRUE(ok) << err;
    return ok;
  }
  // Taps S then T and lets every animation finish.
  void MoveAndSettle(int s, int t) {
    Tap(s);
    app_->Advance(0.2f);
    Tap(t);
    app_->Advance(0.8f);
  }
  bool Open(const char* type) { return app_->panels().IsOpen(type); }
  int Count(const std::string& tag) const {
    int n = 0;
    for (auto& a : adverts_) n += a == tag;
    return n;
  }

  std::unique_ptr<testdirs::TempDir> tmp_;
  fs::path root_;
  std::string previousAssets_;
  std::unique_ptr<eng::App> app_;
  std::unique_ptr<eng::KeyValueStore> store_;
  eng::EventBus::HandlerId rewardLog_ = 0;
  std::vector<std::string> adverts_;
};

}  // namespace prismora::testing

// Shared set-up of the after-win tests (win panel, level chest, special levels, coin flight,
// level ranking): the spine fixture with every panel registered, small level, special-level and
// collection tables, a loaded record owner with an account id, and helpers to find widgets.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "common/event_id.h"
#include "core/game_manager.h"
#include "app/register_panels.h"
#include "engine/panels.h"
#include "engine/widgets.h"
#include "platform/native_layer.h"
#include "spine_fixture.h"

namespace prismora::testing {

// A two-colour level of id `id` with `height` balls per tube.
inline std::string LevelRow(int id, int height = 4) {
  std::string rows = "[";
  for (int r = 0; r < height; ++r) rows += std::string(r ? "," : "") + (r % 2 ? "[1,0]" : "[0,1]");
  rows += "]";
  return R"({"Id":)" + std::to_string(id) + R"(,"BottleCount":3,"BottleHeight":)" + std::to_string(height) +
         R"(,"Rows":)" + rows + R"(,"StepLimit":-1})";
}

class AfterWinTest : public SpineTest {
 protected:
  void SetUp() override {
    SpineTest::SetUp();
    RegisterAllPanels(app_->panels());
    std::string levels = "[";
    for (int i = 1; i <= 20; ++i) levels += (i > 1 ? "," : "") + LevelRow(i);
    WriteTable("Level", levels + "]");
    WriteTable("SpecialLevel", "[" + LevelRow(10, 6) + "," + LevelRow(15, 6) + "]");
    WriteTable("Collection", R"([{"Id":1001,"UnlockLevel":0,"UnlockCoin":-1},{"Id":2001,"UnlockLevel":0,"UnlockCoin":-1},)"
                             R"({"Id":3001,"UnlockLevel":0,"UnlockCoin":-1},{"Id":4001,"UnlockLevel":0,"UnlockCoin":-1},)"
                             R"({"Id":3002,"UnlockLevel":6,"UnlockCoin":0},{"Id":2003,"UnlockLevel":12,"UnlockCoin":500}])");
    LoadTable::Instance().LoadData();
    GameManager::ResetForTests();
    GameModel& m = Model();
    m.PlayerData.Id = "p-1";
    m.PlayerData.NickName = "Me";
    m.PlayerData.Coin = 100;
    m.PlayerData.GuideId = 1;     // past the tutorial
    m.PlayerData.OpenSpTip = true;  // the special-level tip has been seen
  }

  void TearDown() override {
    Panels().CloseAll();
    GameManager::ResetForTests();
    SpineTest::TearDown();
  }

  PlayerData& Record() { return GameModel::Instance().PlayerData; }
  // The record as the store holds it.
  nlohmann::json StoredRecord() { return nlohmann::json::parse(store().GetString(GameModel::kStoreKey, "{}")); }

  // The play state as the win step leaves it after the first win of numbered level `won`
  // (or a replay of it when `replay`).
  GameManager& AfterWinOf(int won, bool replay = false, int currentLevel = -1) {
    GameManager& gm = GameManager::Instance();
    gm.mCurrentLevelData = LoadTable::Instance().Level(won);
    gm.game = GameOfHeight(4);
    gm.IsNoRewardLevel = replay;
    gm.isWin = true;
    gm.game.set_steps(12);
    Record().CurrentLevel = currentLevel > 0 ? currentLevel : replay ? won + 3 : won + 1;
    return gm;
  }

  // A level value of height h without tubes: all the level-end screens ask of the board.
  static puzzle::Game GameOfHeight(int h) {
    std::string error;
    std::optional<puzzle::Board> board = puzzle::Board::make(h, puzzle::CoverKind::None, {}, {}, &error);
    EXPECT_TRUE(board) << error;
    return puzzle::Game(board.value_or(puzzle::Board()), puzzle::RecordKind::Level, -1);
  }

  // Installs a simulated native layer and returns it.
  SimulatedNativeLayer& Simulated(SimulatedNativeLayer::Config config = {}) {
    auto layer = std::make_unique<SimulatedNativeLayer>(config);
    auto* raw = layer.get();
    AndroidUnits::SetNativeLayer(std::move(layer));
    return *raw;
  }

  // Every RewardAd event sent from now on, as (success, tag).
  std::vector<std::pair<bool, std::string>>& WatchAdverts() {
    eng::EventBus::Instance().Register(EventId::RewardAd, [this](int, const eng::EventArgs& a) {
      auto* ok = eng::ArgBool(a, 0);
      auto* tag = eng::ArgText(a, 1);
      adverts_.push_back({ok && *ok, tag ? *tag : ""});
    });
    return adverts_;
  }
  std::vector<std::pair<bool, std::string>> adverts_;
  eng::PanelManager& Panels() { return app_->panels(); }

  template <class T>
  T* Widget(const std::string& path) {
    return dynamic_cast<T*>(app_->FindByPath(path));
  }
  eng::Node* Node(const std::string& path) { return app_->FindByPath(path); }
  // Active in the tree (the node and every ancestor).
  bool Shown(const std::string& path) {
    eng::Node* n = app_->canvas().Find("#Popup/" + path);
    if (!n) n = app_->canvas().Find("#Base/" + path);
    return n && n->active_in_hierarchy();
  }
  void Tap(const std::string& path) {
    std::string error;
    EXPECT_TRUE(app_->TapPath(path, &error)) << error;
  }
  int Played(const std::string& cue) {
    int n = 0;
    for (const auto& c : app_->audio().played()) n += c == cue;
    return n;
  }
};

}  // namespace prismora::testing

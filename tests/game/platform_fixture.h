// Shared set-up of the bridge, analytics, utilities and server client tests: a fresh headless app
// with every panel registered, a temp data dir, the single instances dropped before and after,
// and a recorder of the bus events these parts send.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/game_context.h"
#include "common/event_id.h"
#include "core/game_start.h"
#include "app/register_panels.h"
#include "engine/app.h"
#include "engine/events.h"
#include "engine/log.h"
#include "engine/resources.h"
#include "online/http_manager.h"
#include "platform/analytics.h"
#include "platform/android_handle.h"
#include "platform/android_units.h"
#include "platform/native_layer.h"
#include "profile/game_model.h"
#include "tests/temp_dir.h"

namespace prismora::testing {

// Every single instance of the game dropped and the layers wired again (see GameContext).
inline void ResetPlatform() { GameContext::Reset(); }

// One event as the bus delivered it.
struct SeenEvent {
  int id;
  eng::EventArgs args;
  bool flag(size_t i = 0) const { auto* b = eng::ArgBool(args, i); return b && *b; }
  std::string text(size_t i) const { auto* t = eng::ArgText(args, i); return t ? *t : "<none>"; }
};

class PlatformTest : public ::testing::Test {
 protected:
  void SetUp() override {
    eng::SetLogEnabled(true);
    eng::SetLogStderr(false);
    ResetPlatform();
    tmp_ = std::make_unique<testdirs::TempDir>("platform");
    ASSERT_FALSE(tmp_->path().empty());
    dataDir_ = tmp_->path();
    app_ = std::make_unique<eng::App>();
    RegisterAllPanels(app_->panels());
    for (int id : {EventId::RewardAd, EventId::BuyProductSucceeded, EventId::ReviewResult, EventId::CreateAccount,
                   EventId::UpdateRankData, EventId::UpdateLevelRankData})
      eng::EventBus::Instance().Register(id, [this](int id, const eng::EventArgs& a) { seen_.push_back({id, a}); });
  }

  void TearDown() override {
    ResetPlatform();
    app_.reset();
    eng::SetLogStderr(true);
    tmp_.reset();
  }

  std::vector<SeenEvent> Seen(int id) const {
    std::vector<SeenEvent> out;
    for (const auto& e : seen_)
      if (e.id == id) out.push_back(e);
    return out;
  }

  // Installs a simulated native layer and returns it.
  SimulatedNativeLayer& Simulated(SimulatedNativeLayer::Config config = {}) {
    auto layer = std::make_unique<SimulatedNativeLayer>(config);
    auto* raw = layer.get();
    AndroidUnits::SetNativeLayer(std::move(layer));
    return *raw;
  }

  eng::App& app() { return *app_; }

  std::unique_ptr<testdirs::TempDir> tmp_;
  std::filesystem::path dataDir_;
  std::unique_ptr<eng::App> app_;
  std::vector<SeenEvent> seen_;
  eng::LogCapture log_;
};

}  // namespace prismora::testing

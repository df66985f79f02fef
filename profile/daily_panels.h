// The two popups of the daily challenge.
//
//   DailyWinPanel  after a daily level is won (opened by the win step with DailyWinPanelData):
//                  turning halo, glow and win cue, the coin balance; Claim goes back to the home
//                  screen's challenge page with the day just won (HomePanelNewData{isDaily,
//                  dailyCollect}). A daily win pays no coins.
//   OpenBoxPanel   a progress box of the challenge page opened (OpenBoxPanelData{rewardId},
//                  5..8 for the four boxes): shows rewardsObj/<rewardId>; Continue closes. The page
//                  commits the box's claim and its reward together at the tap and opens the popup
//                  with granted set; a popup opened without it grants the reward itself (one commit).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "common/panel_records.h"
#include "engine/panels.h"
#include "engine/widgets.h"
#include "engine/widgets_extra.h"

namespace prismora {

struct OpenBoxPanelData : eng::PanelData {
  OpenBoxPanelData() = default;
  explicit OpenBoxPanelData(int32_t id, bool alreadyGranted = false) : rewardId(id), granted(alreadyGranted) {}
  int32_t rewardId = 0;
  bool granted = false;  // the reward is in the record already: the popup only shows it
};

class DailyWinPanel : public eng::Panel {
 public:
  static constexpr const char* kType = "DailyWinPanel";

  eng::Node* Content = nullptr;
  eng::ParticleEffect* glow01 = nullptr;
  eng::Image* HG = nullptr;
  eng::Image* Coin = nullptr;
  eng::Button* CoinBtn = nullptr;
  eng::Text* CoinCount = nullptr;
  eng::Node* Bottom = nullptr;
  eng::Button* ClaimBtn = nullptr;
  eng::Text* Text = nullptr;

  void ClaimBtnClick();
  const std::shared_ptr<DailyWinPanelData>& data() const { return data_; }
  // Back claims, as the only button does (closing alone would leave a won board behind).
  bool OnBack() override {
    ClaimBtnClick();
    return true;
  }

 protected:
  void OnOpen(std::shared_ptr<eng::PanelData> data) override;

 private:
  std::shared_ptr<DailyWinPanelData> data_;
  bool claimed_ = false;
};

class OpenBoxPanel : public eng::Panel {
 public:
  static constexpr const char* kType = "OpenBoxPanel";

  std::vector<eng::Node*> rewardsObj;  // by reward id
  eng::Node* Content = nullptr;
  eng::ParticleEffect* glow01 = nullptr;
  eng::Image* BoxLight = nullptr;
  eng::Node* Box = nullptr;
  eng::Node* Open = nullptr;
  eng::Node* Item = nullptr;
  eng::Node* ItemCount = nullptr;
  eng::Button* Continue = nullptr;

  const std::shared_ptr<OpenBoxPanelData>& data() const { return data_; }
  // Back continues, as the only button does.
  bool OnBack() override;

 protected:
  void OnOpen(std::shared_ptr<eng::PanelData> data) override;
  // Opened again while open (a second box): shows and grants that one too.
  void OnShowAgain(std::shared_ptr<eng::PanelData> data) override;

 private:
  void ShowAndGrant();
  // The closed and open pictures of the box the reward came from (the reward bar's gift box).
  void ShowBoxPicture(int rewardId);
  static constexpr int kFirstBoxReward = 5;  // reward id of the calendar's first box
  static constexpr int kBoxCount = 4;
  std::shared_ptr<OpenBoxPanelData> data_;
};

}  // namespace prismora

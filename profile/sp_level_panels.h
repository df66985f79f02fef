// The popups of special levels (taller tubes, usually a step limit; same id as the numbered level
// after which they are offered):
//
//   SPLevelStartPanel  the offer after every fifth numbered level from 10: play the special level
//                      SPId, or skip it ("splevel_skip", the "skipsp" interstitial, and on with the
//                      player's current numbered level).
//   SPTipPanel         the one-time tip about taller tubes and the move limit (the level's own
//                      number of moves when it has one); its button closes it.
//   SPWinPanel         the reward after a special level is won: 10 coins, or 50 by rewarded advert
//                      ("multiCoin"). The coin change flies coins, counts the balance up and closes
//                      the popup 2.85 s later; closing starts the current numbered level.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/events.h"
#include "engine/panels.h"
#include "engine/widgets.h"
#include "engine/widgets_extra.h"

namespace prismora {

struct SPLevelStartPanelData : eng::PanelData {
  SPLevelStartPanelData() = default;
  explicit SPLevelStartPanelData(int32_t id) : SPId(id) {}
  int32_t SPId = 0;
};
// The moves the level allows (-1: no limit); the tip explains the limit when there is one.
struct SPTipPanelData : eng::PanelData {
  SPTipPanelData() = default;
  explicit SPTipPanelData(int32_t limit) : moves(limit) {}
  int32_t moves = -1;
};
struct SPWinPanelData : eng::PanelData {};

class SPLevelStartPanel : public eng::Panel {
 public:
  static constexpr const char* kType = "SPLevelStartPanel";
  // Back declines the offer (Skip).
  bool OnBack() override {
    PressButton({"SkipBtn"});
    return true;
  }
  int32_t SPId = 0;
  eng::Button* SkipBtn = nullptr;
  eng::Button* PlayBtn = nullptr;
  void PlayBtnClick();
  void SkipBtnClick();

 protected:
  void OnOpen(std::shared_ptr<eng::PanelData> data) override;
};

class SPTipPanel : public eng::Panel {
 public:
  static constexpr const char* kType = "SPTipPanel";
  // The tip's text for a level allowing `moves` moves (-1: no limit).
  static std::string TipText(int32_t moves);
  // Back dismisses the tip, as its button does.
  bool OnBack() override {
    PressButton({"PlayBtn"});
    return true;
  }
  eng::Button* PlayBtn = nullptr;

 protected:
  void OnOpen(std::shared_ptr<eng::PanelData> data) override;
  void OnShowAgain(std::shared_ptr<eng::PanelData> data) override {}
};

class SPWinPanel : public eng::Panel {
 public:
  static constexpr const char* kType = "SPWinPanel";
  // Coins of the claim by advert (the plain claim pays GameConst::SPWinCoinCount).
  static constexpr int32_t kAdvertCoins = 50;
  static constexpr float kCloseDelay = 2.85f;

  eng::Node* Content = nullptr;
  eng::ParticleEffect* glow01 = nullptr;
  eng::Image* HG = nullptr;
  eng::Image* Coin = nullptr;
  eng::Text* CoinText = nullptr;
  eng::Button* CoinBtn = nullptr;
  eng::Text* CoinCount = nullptr;
  eng::Node* Bottom = nullptr;
  eng::Button* ADClaim = nullptr;
  eng::Text* Text = nullptr;
  eng::Button* Claim = nullptr;

  void ClaimBtnClick();
  void ADClaimBtnClick();
  void GetWatchAdReward(int eventId, const eng::EventArgs& args);
  void RefreshCoin(int eventId, const eng::EventArgs& args);

 protected:
  void OnOpen(std::shared_ptr<eng::PanelData> data) override;
  void OnShowAgain(std::shared_ptr<eng::PanelData> data) override {}
  void OnClose() override;

 private:
  std::vector<eng::EventBus::HandlerId> handlers_;
};

}  // namespace prismora

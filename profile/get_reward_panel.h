// GetRewardPanel: the level chest popup, opened by the win panel when eight wins filled the chest.
//
// Open by rewarded advert ("openbox"): one of the prizes 0..2 is drawn at random, shown, and
// granted from the reward table (profile/reward_table.h); the coin change flies coins from the
// prize to the balance button, counts the balance up and closes the popup 2.5 s later. Decline:
// the "miss" interstitial, then back to the win panel at once (the chest is lost). Either way the
// win panel is shown again and continues with BoxNext(). A failed advert, or the app going to the
// background and back while the advert plays, brings both buttons back.
//
// The full chest stays in the record (WinCoinSlider 8 or more) until the popup ends it: the prize
// and the emptied chest are one commit, so is a decline; a kill or a quit while the popup is open
// leaves the chest full, and the next win panel offers it again.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/events.h"
#include "engine/hooks.h"
#include "engine/panels.h"
#include "engine/widgets.h"

namespace prismora {

struct PlayerData;

struct GetRewardPanelData : eng::PanelData {};

class GetRewardPanel : public eng::Panel {
 public:
  static constexpr const char* kType = "GetRewardPanel";
  // Back declines the chest (BtnGet), while the choice is offered.
  bool OnBack() override {
    PressButton({"BtnGet"});
    return true;
  }

  // The prize drawn (-1 until an advert completes).
  int32_t reid = -1;

  std::vector<eng::Node*> GoRewards;
  eng::Button* BtnGetByAD = nullptr;
  eng::Text* TxtADMultiple = nullptr;
  eng::Button* BtnGet = nullptr;
  eng::Image* ImgLight = nullptr;
  eng::Node* BOX = nullptr;
  eng::Text* ItemCount = nullptr;
  eng::Button* CoinBtn = nullptr;
  eng::Text* CoinCount = nullptr;

  void GetWatchAdReward(int eventId, const eng::EventArgs& args);
  void RefreshCoin(int eventId, const eng::EventArgs& args);
  void BtnGetClick();       // decline
  void BtnGetByADClick();   // open by advert
  // The app went to the background or came back.
  void OnPauseOrResume();

  // Empties a full chest in the record (WinCoinSlider - 8; a chest that is not full stays).
  static void EmptyChest(PlayerData& pd);

  // Replaces the random draw of 0..2 (tests); an empty function restores it.
  static void SetPrizeDrawForTests(std::function<int32_t()> draw);

 protected:
  void OnOpen(std::shared_ptr<eng::PanelData> data) override;
  void OnShowAgain(std::shared_ptr<eng::PanelData> data) override {}
  void OnClose() override;

 private:
  void ShowButtons(bool on);
  // Shows the win panel again and lets it continue.
  void BackToWinPanel();
  std::vector<eng::EventBus::HandlerId> handlers_;
  eng::HookConnection backgroundHook_;  // in the app's on_background while open
};

}  // namespace prismora

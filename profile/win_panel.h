// WinPanel: the popup after a numbered level is won.
//
// It turns its halo, plays the win cue and the glow, shows the level chest bar taking the step
// the win already committed (PlayerData.WinCoinSlider, counted by GameManager::GameWin; at 8 the
// chest popup GetRewardPanel opens and empties the chest with its prize or the decline) and the
// bar towards the next collection item, and offers a coin reward whose multiplier is read from a
// moving pointer: the claim by rewarded advert ("multiCoin") grants RewardMultiple x 10 coins
// (GameModel::Grant). Continue starts the next level below level 5, else opens the level
// ranking popup. A replayed level (GameManager.IsNoRewardLevel) shows no bars and the buttons at
// once.
//
// Pointer zones (the pointer's local x on the multiplier bar):
//   |x| < 57: x5;  57 <= |x| < 162: x4;  162 <= |x| < 260: x3;  otherwise (and NaN): x2
// (the left edges of each zone are x >= -57, -162, -260 exactly; see MultipleForPointer).
//
// The panel hides itself behind the chest popup and the collection popup; the chest popup shows
// it again and calls BoxNext().
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/events.h"
#include "engine/panels.h"
#include "engine/timer.h"
#include "engine/widgets.h"
#include "engine/widgets_extra.h"

namespace prismora {

class LevelFlow;

// The panel's data record; nothing reads starCount.
struct WinPanelData : eng::PanelData {
  int32_t starCount = 0;
};

class WinPanel : public eng::Panel {
 public:
  static constexpr const char* kType = "WinPanel";
  // Back continues, once the buttons show (before that it is refused).
  bool OnBack() override {
    PressButton({"Continue"});
    return true;
  }
  // Rate of the pointer watch (ticks per second).
  static constexpr float kPointerTickHz = 50.f;
  // Name of the pointer's sweep clip in the layout.
  static constexpr const char* kPointerClip = "sweep";

  // Multiplier (2..5) for a pointer at local x.
  static int32_t MultipleForPointer(float x);

  // ---- state ----
  int32_t RewardMultiple = 1;
  bool paying_ = false;  // inside the claim's own grant (RefreshCoin flies only that)
  int32_t collectionLevel = -1;
  int32_t collectionId = -1;
  bool isShowCollectionGetPanel = false;

  // ---- widgets ----
  eng::Node* Content = nullptr;
  eng::ParticleEffect* glow01 = nullptr;
  eng::Image* HG = nullptr;
  eng::Slider* Slider = nullptr;
  eng::Text* SliderText = nullptr;
  eng::Image* GetCoin = nullptr;
  eng::Text* CoinText = nullptr;
  eng::Slider* CSlider = nullptr;
  eng::Text* CSliderText = nullptr;
  eng::Image* Icon = nullptr;
  eng::Image* MultiPointer = nullptr;
  eng::Button* CoinBtn = nullptr;
  eng::Text* CoinCount = nullptr;
  eng::Node* Bottom = nullptr;
  eng::Button* Reward = nullptr;
  eng::Text* MultipleText = nullptr;
  eng::Button* Continue = nullptr;
  eng::Text* Text = nullptr;
  eng::Text* BestText = nullptr;     // how the solution compares with the fewest moves
  eng::Node* PerfectMark = nullptr;  // shown when it took the fewest moves

  // Finds the next collection item (collectionLevel, collectionId) and shows its image.
  void GetAdjacent();
  // Called by the chest popup after it has shown this panel again.
  void BoxNext();
  // EventId::RewardAd.
  void GetWatchAdReward(int eventId, const eng::EventArgs& args);
  // EventId::RefreshUserCoin: coin flight and count-up.
  void RefreshCoin(int eventId, const eng::EventArgs& args);
  // Button actions.
  void ClaimByAdvert();
  void ContinueBtnClick();
  void CoinBtnClick();
  // Fills BestText and PerfectMark from the level won and its move count.
  void ShowBestPossible(const LevelFlow* flow);
  // Reads the pointer once (what the fixed tick does).
  void WatchPointer();

  const std::shared_ptr<WinPanelData>& data() const { return data_; }

 protected:
  void OnOpen(std::shared_ptr<eng::PanelData> data) override;
  // Shown again (after the collection popup): nothing is created twice.
  void OnShowAgain(std::shared_ptr<eng::PanelData> data) override {}
  void OnClose() override;

 private:
  eng::Routine LevelChestRoutine();
  eng::Routine CollectionRoutine();
  // Hides this panel behind the collection popup when that popup can open.
  void OpenCollectionGetPanel();
  void Bind();

  std::shared_ptr<WinPanelData> data_;
  std::vector<eng::EventBus::HandlerId> handlers_;
  bool collectionDone_ = true;  // the collection bar's routine has ended (or never ran)
};

// "{0}/{1}".
std::string ProgressText(int32_t value, int32_t max);

// The win panel's line on a solution of `moves` moves: "14 moves - best possible 11" when the
// level's fewest moves (minSteps) are proven, with perfect set when the solution took them;
// only "14 moves" (no claim) when the minimum is unknown or only a bound, or below the count
// (a table fault: *fault then says so). Empty when the count is unknown.
struct BestLine {
  std::string text;
  bool perfect = false;
};
BestLine BestPossibleLine(int moves, int minSteps, bool proven, std::string* fault = nullptr);

}  // namespace prismora

// SpinPanel: the lucky wheel. Eight slots from the "Spin" table, three turns a day from level 10,
// each paid with 150 coins or a rewarded advert ("spin"). A weighted pick chooses the slot (every
// 20 turns one turn is forced onto the bonus slot 8) at the tap, and the charge, the slot's goods
// and the turn's counters are committed then, in one save; the wheel turns 5.5 s and stops with
// that slot under the pointer, and the reward popup shows what was already granted. With no turn left the status line counts down to the next local midnight
// (GameModel::now, so tests set the clock), then the day's turns are refilled and the panel closes.
//
// Opened on the Popup layer without a record. Closing sends EventId::Point (the home page's spin
// button refreshes itself).
#pragma once

#include "profile/player_data.h"

#include <cstdint>
#include <ctime>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/events.h"
#include "engine/panels.h"
#include "engine/timer.h"
#include "engine/widgets.h"

namespace prismora {

struct CustomModelSpin;
struct PlayerData;
struct RewardItem;

class SpinPanel : public eng::Panel {
 public:
  static constexpr const char* kType = "SpinPanel";
  static constexpr int kSlots = 8;       // slots on the wheel
  static constexpr int kBonusSlot = 8;   // the slot every 20th turn is forced onto
  static constexpr int kBonusEvery = 20;

  // Widgets (bound by name in OnOpen).
  eng::Node* Circle = nullptr;  // the wheel; slot i is child i - 1, its first child the picture
  eng::Button* SpinCoinBtn = nullptr;
  eng::Button* SpinADBtn = nullptr;
  eng::Text* Count = nullptr;  // turns left today
  eng::Text* Time = nullptr;   // status line: unlock level or the countdown
  eng::Node* DescBonus = nullptr;
  eng::Button* CoinBtn = nullptr;
  eng::Text* CoinCount = nullptr;
  eng::Button* CloseBtn = nullptr;  // the widget "Close"
  eng::Node* Reward = nullptr;  // the reward popup
  eng::Node* pos = nullptr;     // where the won picture is shown
  eng::Button* Receive = nullptr;

  // Turn state.
  int result = 0;     // slot picked, 0 when none
  int clickType = 0;  // 0 coin turn, 1 advert turn
  bool isAni = false; // a turn runs: from the pick until the reward is collected
  eng::Node* cloneItem = nullptr;
  std::time_t final = 0;  // the next local midnight while counting down

  void InitView();
  void RefreshUI();
  void SpinCoinClick();
  void SpinADClick();
  void GetWatchAdReward(int eventId, const eng::EventArgs& args);
  void Goto();
  void Rotation(int spinId);
  void ShowReward(int spinId);
  // The goods of slot `result` (nothing, logged, when its row cannot be read).
  Goods PrizeGoods() const;
  // Adds one reward pair to *goods; a negative count is logged and skipped.
  static void AddPrize(Goods* goods, const RewardItem& item);
  void ClickClaim();
  void RefreshTime();
  void RefreshCoin(int eventId, const eng::EventArgs& args);
  void CoinBtnClick();
  void CloseClick();
  // What slot spinId gives, for the reward popup ("100 coins + 1 extra tube + 2 undos").
  std::string PrizeText(int spinId) const;

  // The weighted pick over the rows: r uniform in [0, sum of weights), the first row whose running
  // sum of weights exceeds r gives its Id; 0 when the weights sum to nothing. Rows with a weight
  // below 0 count as 0.
  static int Pick(const std::vector<CustomModelSpin>& rows, std::mt19937& rng);
  // The random source of the pick and the wheel's rest angle (tests seed it).
  static std::mt19937& Rng();
  static void SeedForTests(uint32_t seed) { Rng().seed(seed); }
  // The countdown text for `remaining` seconds.
  static std::string CountdownText(long long remaining);
  // The start of the day after the one `now` falls in, local time.
  static std::time_t NextMidnight(std::time_t now);
  // Puts spin fields of a damaged record back into range (SpinTimes 0..3, SpinOpenDay 0..31,
  // BonusTimes and SpinSlider not below 0), logging each repair. True when something changed.
  static bool RepairSpinFields(PlayerData& pd);

 protected:
  void OnOpen(std::shared_ptr<eng::PanelData> data) override;
  void OnShowAgain(std::shared_ptr<eng::PanelData> data) override;
  void OnClose() override;
  // Back collects a shown reward, is kept while the wheel turns, else closes the panel.
  bool OnBack() override;
  void Update(float dt) override;

 private:
  void Bind();
  void FillSlots();
  // The usable rows of the table (the first eight; problems logged once per open).
  const std::vector<CustomModelSpin>* Rows() const;

  std::shared_ptr<eng::PanelData> data_;
  eng::TimerHandle countdown_;
  eng::OwnerToken cloneToken_;
  bool closeNotified_ = false;
};

// Keeps `content` (designHeight tall, centred in `area`) clear of the banner while one is shown:
// lifted by half the banner's height and scaled down only as far as the rest of the area needs,
// keeping the screen-edge margin above and below it (its ribbon never touches the top edge).
void FitAboveBanner(eng::Node* content, eng::Node* area, float designHeight);

// Makes an independent copy of a picture (images and texts with their children), for showing a
// slot's picture in the reward popup.
std::unique_ptr<eng::Node> CopyPicture(const eng::Node& src);

}  // namespace prismora

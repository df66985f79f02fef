// The home page of the hub (page 2): the title, the big play button with the level, and the
// round buttons for the shop, the settings, the lucky spin and the no-ads offer.
#pragma once

#include <string>

#include "common/home_page.h"
#include "engine/events.h"

namespace eng {
class Button;
class Text;
}  // namespace eng

namespace prismora {

class HomePanelItem : public HomePageItem {
 public:
  static constexpr const char* kType = "HomePanelItem";
  explicit HomePanelItem(std::string name = "") : HomePageItem(std::move(name)) {}
  const char* type_name() const override { return kType; }

  void OnPageCreated(HomeHub& hub) override;
  void Update(float dt) override;

  eng::Button* LevelBtn = nullptr;
  eng::Text* LevelText = nullptr;
  eng::Button* ShopBtn = nullptr;
  eng::Button* SettingBtn = nullptr;
  eng::Button* NoADSBtn = nullptr;
  eng::Button* SpinBtn = nullptr;
  eng::Node* SpinPoint = nullptr;
  eng::Text* CoinText = nullptr;  // the coin balance in the top row (optional)

  void SettingBtnClick();
  void ShopBtnClick();
  void LevelBtnClick();
  void NoADSBtnClick();
  void SpinButtonClick();
  // The spin button's state: its red point (no turn of the day used yet) and its idle animation
  // while turns are left (SpinButton::Refresh). Runs when the page is made and after the spin
  // panel closed (EventId::Point).
  void InitSpin();
  void PointRefresh(int eventId, const eng::EventArgs& args);
  void BuyProductSucceeded(int eventId, const eng::EventArgs& args);
  void RefreshCoin();
  // Spreads the visible round buttons (shop, spin, no-ads) evenly across their row.
  void LayOutSideRow();
  static constexpr float kSideRowGap = 300;

  // Delays of the three ball-drop sounds after the logo sound.
  static constexpr float kBallDrops[3] = {1.5f, 1.65f, 1.8f};

 private:
  void OpenPopup(const char* type);
  HomeHub* hub_ = nullptr;
  float fittedHeight_ = -1;
};

}  // namespace prismora

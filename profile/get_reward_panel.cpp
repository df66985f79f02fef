/*
 * Runs the chest popup from its buttons to the return to the win panel. An advert's RewardAd event
 * leads to GetWatchAdReward, which draws a prize and grants it; the coin change that follows
 * reaches RefreshCoin, which plays the coin flight and closes the popup after a delay. Declining
 * closes it at once. Both ways meet in BackToWinPanel, and reid, negative until a prize is drawn,
 * tells the handlers whether the chest is still closed.
 */
#include "profile/get_reward_panel.h"

#include <random>
#include <string>

#include "common/event_id.h"
#include "engine/app.h"
#include "engine/log.h"
#include "engine/timer.h"
#include "engine/tween.h"
#include "platform/android_units.h"
#include "common/game_ad_tag_const.h"
#include "profile/audio_manager.h"
#include "common/game_const.h"
#include "profile/game_model.h"
#include "profile/move_panel.h"
#include "profile/reward_table.h"
#include "profile/win_panel.h"

namespace prismora {

namespace {
// The function-local static gives the test setter and DrawPrize one shared slot, empty by default.
std::function<int32_t()>& PrizeDraw() {
  static std::function<int32_t()> draw;
  return draw;
}

// With an empty slot 0, 1 and 2 are equally likely, as both bounds are included. The static
// generator is seeded once and runs on from call to call.
int32_t DrawPrize() {
  if (PrizeDraw()) return PrizeDraw()();
  static std::mt19937 rng{std::random_device{}()};
  return std::uniform_int_distribution<int32_t>(0, 2)(rng);
}
}  // namespace

void GetRewardPanel::SetPrizeDrawForTests(std::function<int32_t()> draw) { PrizeDraw() = std::move(draw); }

void GetRewardPanel::OnOpen(std::shared_ptr<eng::PanelData>) {
  GoRewards.clear();
  // Prize n is shown by child n of this list, so the layout's child order must match the prize
  // numbers.
  if (eng::Node* list = FindDeep("GoRewards"))
    for (const auto& c : list->children()) GoRewards.push_back(c.get());
  BtnGetByAD = dynamic_cast<eng::Button*>(FindDeep("BtnGetByAD"));
  TxtADMultiple = dynamic_cast<eng::Text*>(FindDeep("TxtADMutiple"));
  BtnGet = dynamic_cast<eng::Button*>(FindDeep("BtnGet"));
  ImgLight = dynamic_cast<eng::Image*>(FindDeep("ImgLight"));
  BOX = FindDeep("BOX");
  ItemCount = dynamic_cast<eng::Text*>(FindDeep("ItemCount"));
  CoinBtn = dynamic_cast<eng::Button*>(FindDeep("CoinBtn"));
  CoinCount = dynamic_cast<eng::Text*>(FindDeep("CoinCount"));
  if (GoRewards.size() < 3 || !BtnGetByAD || !BtnGet || !BOX || !CoinBtn || !CoinCount)
    eng::LogError("GetRewardPanel: layout lacks GoRewards[0..2], BtnGetByAD, BtnGet, BOX, CoinBtn or CoinCount");

  auto& bus = eng::EventBus::Instance();
  handlers_.push_back(bus.Register(EventId::RewardAd, [this](int id, const eng::EventArgs& a) { GetWatchAdReward(id, a); }, token()));
  handlers_.push_back(bus.Register(EventId::RefreshUserCoin, [this](int id, const eng::EventArgs& a) { RefreshCoin(id, a); }, token()));

  if (BtnGet) BtnGet->AddListener([this] { BtnGetClick(); });
  if (CoinBtn) CoinBtn->AddListener([] {
    if (auto* pm = eng::PanelManager::Current()) pm->Open("ShopPanel", nullptr, eng::PanelLayer::Popup);
  });
  if (BtnGetByAD) BtnGetByAD->AddListener([this] { BtnGetByADClick(); });

  if (ImgLight) {
    ImgLight->decorative = true;  // its turn and swell alone are drawn at the decorative rate
    // A full relative turn ends at the angle it started from, so the restart shows no jump.
    eng::Rotate(ImgLight, -360.f, 3.5f).SetRelative().SetEase(eng::Ease::Linear).SetLoops(-1, eng::LoopType::Restart);
    eng::Scale(ImgLight, 0.7f, 0.8f).SetEase(eng::Ease::Linear).SetLoops(-1, eng::LoopType::Yoyo);
  }
  if (CoinCount) CoinCount->SetText(std::to_string(GameModel::Instance().PlayerData.Coin));

  // Pause and resume: one place in the app's background hook while this popup is open.
  if (eng::App* app = eng::App::Current())
    backgroundHook_ = app->on_background.Add([this](bool) { OnPauseOrResume(); });
}

void GetRewardPanel::OnClose() {
  // The hook and the bus handlers capture this, so they must be gone once the popup is closed.
  backgroundHook_.Reset();
  auto& bus = eng::EventBus::Instance();
  for (auto h : handlers_) bus.Unregister(h);
  handlers_.clear();
}

void GetRewardPanel::ShowButtons(bool on) {
  if (BtnGetByAD) BtnGetByAD->SetActive(on);
  if (BtnGet) BtnGet->SetActive(on);
}

// Only while the chest is still closed: once a prize is out there is nothing left to offer.
void GetRewardPanel::OnPauseOrResume() {
  if (reid < 0) ShowButtons(true);
}

void GetRewardPanel::BackToWinPanel() {
  eng::PanelManager* pm = eng::PanelManager::Current();
  WinPanel* win = pm ? pm->Get<WinPanel>() : nullptr;
  if (!win) {
    eng::LogWarning("GetRewardPanel: the win panel is gone; nothing to return to");
    return;
  }
  win->SetActive(true);
  win->BoxNext();
}

// Subtracts the need instead of zeroing, so surplus wins carry over: with a need of 8, 9 becomes 1
// and 7 stays 7.
void GetRewardPanel::EmptyChest(PlayerData& pd) {
  if (pd.WinCoinSlider >= GameConst::WinCoinNeed) pd.WinCoinSlider -= GameConst::WinCoinNeed;
}

void GetRewardPanel::BtnGetClick() {
  AudioManager::Instance().PlaySound(AudioConst::ButtonClick);
  // Committed before the advert, so a kill while it plays cannot bring the chest back. Once a
  // prize is out its grant has already emptied the chest, and nothing more may be taken.
  if (reid < 0) GameModel::Instance().Commit(EmptyChest);  // declined: the chest is gone
  AndroidUnits::ShowAD(GameAdTagConst::miss, true);
  BackToWinPanel();
  Close();
}

void GetRewardPanel::BtnGetByADClick() {
  AudioManager::Instance().PlaySound(AudioConst::ButtonClick);
  // The buttons hide only when ShowAD returns true; otherwise the choice stays on screen.
  if (AndroidUnits::ShowAD(GameAdTagConst::openBox, false)) ShowButtons(false);
}

void GetRewardPanel::GetWatchAdReward(int eventId, const eng::EventArgs& args) {
  if (eventId != EventId::RewardAd || args.size() < 2) return;
  const bool* ok = eng::ArgBool(args, 0);
  const std::string* tag = eng::ArgText(args, 1);
  if (!ok || !tag || *tag != GameAdTagConst::openBox) return;
  // A repeated result must not draw or grant a second prize.
  if (reid >= 0) {
    eng::LogWarning("GetRewardPanel: the chest is already open; advert result ignored");
    return;
  }
  if (!*ok) {
    ShowButtons(true);
    return;
  }
  int32_t prize = DrawPrize();
  // Only a replaced draw can leave 0..2.
  if (prize < 0 || prize > 2) {
    eng::LogWarning("GetRewardPanel: prize " + std::to_string(prize) + " is not a chest prize; using 0");
    prize = 0;
  }
  // Set before the grant, because RefreshCoin uses it to find the prize the coins fly from.
  reid = prize;
  ShowButtons(false);
  if (BOX) BOX->SetActive(false);
  if (static_cast<size_t>(reid) < GoRewards.size()) GoRewards[static_cast<size_t>(reid)]->SetActive(true);
  GrantReward(reid, EmptyChest);
}

void GetRewardPanel::RefreshCoin(int eventId, const eng::EventArgs&) {
  if (eventId != EventId::RefreshUserCoin) return;
  SetActive(true);
  eng::Node* start = nullptr;
  if (reid >= 0 && static_cast<size_t>(reid) < GoRewards.size() && GoRewards[static_cast<size_t>(reid)]->child_count() > 0)
    start = GoRewards[static_cast<size_t>(reid)]->child(0);
  if (!start) start = BOX;  // a coin change before any prize (a purchase): fly from the chest
  OpenCoinFlight(start, CoinBtn, 8);
  // The target is the balance in the record; the event's own values are not read.
  StartCoinCountUp(this, CoinCount, GameModel::Instance().PlayerData.Coin);
  eng::Delay(this, 2.5f, [this] {
    BackToWinPanel();
    Close();
  });
}

}  // namespace prismora

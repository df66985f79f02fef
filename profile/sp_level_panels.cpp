/*
 * Runs the three popups around a special level: the offer, the tip and the reward. Each one finds
 * its widgets by node name when it opens and wires the buttons there. The offer and the reward
 * hand control back through LevelFlow::StartLevel, where a special id of 0 means the current
 * numbered level. The reward popup is driven by events: a button grants coins or asks for an
 * advert, and the coin refresh event then starts the animation and the delayed close.
 */
#include "profile/sp_level_panels.h"

#include <string>

#include "common/event_id.h"
#include "engine/log.h"
#include "engine/timer.h"
#include "engine/tween.h"
#include "platform/analytics.h"
#include "platform/android_units.h"
#include "common/game_ad_tag_const.h"
#include "profile/audio_manager.h"
#include "common/game_const.h"
#include "profile/game_model.h"
#include "profile/level_flow.h"
#include "profile/move_panel.h"

namespace prismora {

namespace {
void OpenShop() {
  if (auto* pm = eng::PanelManager::Current()) pm->Open("ShopPanel", nullptr, eng::PanelLayer::Popup);
}
}  // namespace

// ---------------------------------------------------------------------------- SPLevelStartPanel

void SPLevelStartPanel::OnOpen(std::shared_ptr<eng::PanelData> data) {
  // The cast gives null for missing data as well as for data of another type; both leave SPId at
  // 0.
  auto d = std::dynamic_pointer_cast<SPLevelStartPanelData>(data);
  if (!d) eng::LogWarning("SPLevelStartPanel: opened without a special level id");
  SPId = d ? d->SPId : 0;
  SkipBtn = dynamic_cast<eng::Button*>(FindDeep("SkipBtn"));
  PlayBtn = dynamic_cast<eng::Button*>(FindDeep("PlayBtn"));
  if (!SkipBtn || !PlayBtn) eng::LogError("SPLevelStartPanel: layout lacks SkipBtn or PlayBtn");
  if (SkipBtn) {
    // Old listeners are dropped first, so that running OnOpen again on the same buttons does not
    // make one tap act twice.
    SkipBtn->RemoveAllListeners();
    SkipBtn->AddListener([this] { SkipBtnClick(); });
  }
  if (PlayBtn) {
    PlayBtn->RemoveAllListeners();
    PlayBtn->AddListener([this] { PlayBtnClick(); });
  }
  if (auto* title = dynamic_cast<eng::Text*>(FindDeep("LevelText")))
    title->SetText("SPECIAL LEVEL " + std::to_string(SPId));
}

void SPLevelStartPanel::PlayBtnClick() {
  if (SPId == 0) {
    // Without an id StartLevel would start a numbered level; say so instead of pretending.
    eng::LogWarning("SPLevelStartPanel: no special level to play; starting the current level");
  }
  // The level is started before the popup closes. With SPId 7 this plays special level 7; with 0
  // it falls back to the numbered level.
  if (LevelFlow* flow = LevelFlow::Get("SPLevelStartPanel")) flow->StartLevel(true, SPId, -1);
  Close();
}

void SPLevelStartPanel::SkipBtnClick() {
  // The skipped id is reported as text but declared as an integer parameter.
  GameFireBaseReport::ReportEvent(FireBaseAnalyticConst::SPLevelSkip, {FireBaseAnalyticConst::level},
                                  std::vector<std::string>{std::to_string(SPId)}, {EventParamType::Int});
  AndroidUnits::ShowAD(GameAdTagConst::skipSP, true);
  // The result of ShowAD is not looked at: the game goes on to the numbered level whether or not
  // an advert was shown.
  if (LevelFlow* flow = LevelFlow::Get("SPLevelStartPanel")) flow->StartLevel(true, 0, -1);
  Close();
}

// ---------------------------------------------------------------------------- SPTipPanel

std::string SPTipPanel::TipText(int32_t moves) {
  const std::string tall = "These tubes are taller: each one holds more balls. ";
  // Any negative limit selects the general wording. From 0 up the number is quoted, with the
  // singular for 1 only: "1 move", but "0 moves" and "12 moves".
  if (moves < 0)
    return tall + "Some special levels allow only so many moves: the MOVES LEFT counter at the top shows them.";
  return tall + "This level allows " + std::to_string(moves) + (moves == 1 ? " move" : " moves") +
         ": MOVES LEFT at the top counts them down. Sort every colour before it reaches 0.";
}

void SPTipPanel::OnOpen(std::shared_ptr<eng::PanelData> d) {
  auto tip = std::dynamic_pointer_cast<SPTipPanelData>(d);
  // Without tip data the text falls back to -1, the wording for no limit.
  if (auto* body = dynamic_cast<eng::Text*>(FindDeep("Body"))) body->SetText(TipText(tip ? tip->moves : -1));
  PlayBtn = dynamic_cast<eng::Button*>(FindDeep("PlayBtn"));
  if (!PlayBtn) {
    eng::LogError("SPTipPanel: layout lacks PlayBtn");
    return;
  }
  PlayBtn->AddListener([this] { Close(); });
}

// ---------------------------------------------------------------------------- SPWinPanel

void SPWinPanel::OnOpen(std::shared_ptr<eng::PanelData>) {
  Content = FindDeep("Content");
  glow01 = dynamic_cast<eng::ParticleEffect*>(FindDeep("glow01"));
  HG = dynamic_cast<eng::Image*>(FindDeep("HG"));
  Coin = dynamic_cast<eng::Image*>(FindDeep("Coin"));
  CoinText = dynamic_cast<eng::Text*>(FindDeep("CoinText"));
  CoinBtn = dynamic_cast<eng::Button*>(FindDeep("CoinBtn"));
  CoinCount = dynamic_cast<eng::Text*>(FindDeep("CoinCount"));
  Bottom = FindDeep("Bottom");
  ADClaim = dynamic_cast<eng::Button*>(FindDeep("ADClaim"));
  Text = dynamic_cast<eng::Text*>(FindDeep("Text"));
  Claim = dynamic_cast<eng::Button*>(FindDeep("Claim"));
  if (!Coin || !CoinBtn || !CoinCount || !Bottom || !ADClaim || !Claim)
    eng::LogError("SPWinPanel: layout lacks Coin, CoinBtn, CoinCount, Bottom, ADClaim or Claim");

  auto& bus = eng::EventBus::Instance();
  // The ids returned by Register are kept because OnClose needs them to unregister. The two
  // handlers carry the rest of the popup: one reacts to the advert's outcome, the other to the new
  // balance.
  handlers_.push_back(bus.Register(EventId::RefreshUserCoin, [this](int id, const eng::EventArgs& a) { RefreshCoin(id, a); }, token()));
  handlers_.push_back(bus.Register(EventId::RewardAd, [this](int id, const eng::EventArgs& a) { GetWatchAdReward(id, a); }, token()));

  // The halo's turn is decoration: alone on screen it is drawn at the decorative frame rate.
  if (HG) HG->decorative = true;
  // One full turn takes 4.5 seconds. Linear easing keeps the speed constant, so the endless
  // restart shows no jerk.
  if (HG) eng::Rotate(HG, -360.f, 4.5f).SetRelative().SetEase(eng::Ease::Linear).SetLoops(-1, eng::LoopType::Restart);
  eng::Delay(this, 0.2f, [this] {
    AudioManager::Instance().PlaySound(AudioConst::LevelWin);
    if (glow01) glow01->Play();
    // Confetti rains over the card for a moment.
    if (auto* confetti = dynamic_cast<eng::ParticleEffect*>(FindDeep("Confetti"))) confetti->Play();
  });
  if (CoinBtn) CoinBtn->AddListener([] { OpenShop(); });
  if (Claim) Claim->AddListener([this] { ClaimBtnClick(); });
  if (ADClaim) ADClaim->AddListener([this] { ADClaimBtnClick(); });
  // This figure is the starting point for RefreshCoin, which works out the gain from what the
  // label shows.
  if (CoinCount) CoinCount->SetText(std::to_string(GameModel::Instance().PlayerData.Coin));
}

// The handlers go before the next level starts, so events raised by that start no longer reach
// this popup. Starting the level here, and not in the buttons, covers whatever way the popup is
// closed.
void SPWinPanel::OnClose() {
  auto& bus = eng::EventBus::Instance();
  for (auto h : handlers_) bus.Unregister(h);
  handlers_.clear();
  if (LevelFlow* flow = LevelFlow::Get("SPWinPanel")) flow->StartLevel(true, 0, -1);
}

void SPWinPanel::ClaimBtnClick() {
  AudioManager::Instance().PlaySound(AudioConst::ButtonClick);
  GameModel::Instance().Grant(Goods::Coins(GameConst::SPWinCoinCount));
  if (Bottom) Bottom->SetActive(false);
}

// Bottom is hidden only when ShowAD reports success; otherwise the player can still choose. No
// coins are paid here: they wait for the RewardAd event.
void SPWinPanel::ADClaimBtnClick() {
  AudioManager::Instance().PlaySound(AudioConst::ButtonClick);
  if (AndroidUnits::ShowAD(GameAdTagConst::multiCoin, false) && Bottom) Bottom->SetActive(false);
}

void SPWinPanel::GetWatchAdReward(int eventId, const eng::EventArgs& args) {
  eng::LogInfo("SPWinPanel: advert outcome received");
  if (eventId != EventId::RewardAd || args.size() < 2) return;
  const bool* ok = eng::ArgBool(args, 0);
  const std::string* tag = eng::ArgText(args, 1);
  // RewardAd also carries outcomes of adverts with other tags, so only the multiCoin one may pay
  // here. A missing or mistyped argument is ignored as well.
  if (!ok || !tag || *tag != GameAdTagConst::multiCoin) return;
  if (*ok) {
    GameModel::Instance().Grant(Goods::Coins(kAdvertCoins));
  } else if (Bottom) {
    // The advert brought no reward, so the choice hidden by ADClaimBtnClick is offered again.
    Bottom->SetActive(true);
  }
}

void SPWinPanel::RefreshCoin(int eventId, const eng::EventArgs&) {
  if (eventId != EventId::RefreshUserCoin) return;
  OpenCoinFlight(Coin, CoinBtn, 8);
  const int32_t final = GameModel::Instance().PlayerData.Coin;
  // The shown figure must be read before StartCoinCountUp begins to change the label. If the label
  // stands at 120 and the balance is now 130, CoinText gets 10.
  const int32_t shown = ShownCoins(CoinCount, final);
  // The subtraction is done in 64 bits so that it cannot overflow int32_t.
  if (CoinText) CoinText->SetText(std::to_string(static_cast<int64_t>(final) - shown));
  StartCoinCountUp(this, CoinCount, final);
  eng::Delay(this, kCloseDelay, [this] { Close(); });
}

}  // namespace prismora

/*
 * Runs the popup after a won level: move count, two progress bars, the coin claim by advert and
 * the way onward. OnOpen binds the widgets, picks the next collection item and starts one
 * coroutine for each bar that applies. The chest coroutine waits for the collection one through
 * collectionDone_, then either reveals the buttons or hands over to the chest popup, which returns
 * through BoxNext. Meanwhile a tick keeps the claim multiplier in step with the moving pointer.
 * Coins paid here come back as a refresh event, and paying_ tells them apart from other balance
 * changes.
 */
#include "profile/win_panel.h"

#include "profile/fit_box.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "common/event_id.h"
#include "common/panel_records.h"
#include "core/load_table.h"
#include "engine/animation.h"
#include "engine/log.h"
#include "engine/tween.h"
#include "platform/android_units.h"
#include "common/game_ad_tag_const.h"
#include "common/panel_records.h"
#include "profile/audio_manager.h"
#include "common/game_const.h"
#include "profile/game_model.h"
#include "profile/level_flow.h"
#include "profile/get_reward_panel.h"
#include "profile/move_panel.h"

namespace prismora {

namespace {
// The win flow's layouts hold "fitbox" nodes.
[[maybe_unused]] const bool kFitBoxType = (RegisterFitBoxNodeType(), true);
}  // namespace

std::string ProgressText(int32_t value, int32_t max) { return std::to_string(value) + "/" + std::to_string(max); }

// Builds the line in stages and stops where the knowledge ends. With a proven minimum of 12, a win
// in 12 moves gives "12 moves - best possible 12" and perfect, while 15 moves gives the same claim
// without perfect. An unproven minimum, or one below 1, leaves just "15 moves", and a negative
// move count leaves the line empty.
BestLine BestPossibleLine(int moves, int minSteps, bool proven, std::string* fault) {
  BestLine line;
  if (moves < 0) return line;
  line.text = std::to_string(moves) + (moves == 1 ? " move" : " moves");
  if (!proven || minSteps < 1) return line;
  if (moves < minSteps) {
    // Fewer than the proven fewest: the table's figure is wrong, so no claim is made.
    if (fault) *fault = "won in " + std::to_string(moves) + " moves, below the level's MinSteps " + std::to_string(minSteps);
    return line;
  }
  line.text += " - best possible " + std::to_string(minSteps);
  line.perfect = moves == minSteps;
  return line;
}

// The zones are symmetric around 0 and pay more towards the middle: 5 from -57 up to 57, 4 out to
// 162, 3 out to 260 and 2 beyond. Lower edges belong to the zone on their right, so -57 gives 5
// but 57 gives 4.
int32_t WinPanel::MultipleForPointer(float x) {
  // Every comparison with NaN is false, so without this test an unknown position would fall
  // through to the top multiplier.
  if (std::isnan(x)) return 2;
  if (x >= 260 || x < -260) return 2;
  if (x < -162 || x >= 162) return 3;
  if (x < -57 || x >= 57) return 4;
  return 5;
}

// Looks the widgets up by the layout's own spelling, so "Triabgle" and "Mutiple" must stay as they
// are unless the layout changes too. A missing widget leaves a null pointer, which is why later
// code tests them before use.
void WinPanel::Bind() {
  Content = Find("Content");
  glow01 = dynamic_cast<eng::ParticleEffect*>(FindDeep("glow01"));
  HG = dynamic_cast<eng::Image*>(FindDeep("HG"));
  Slider = dynamic_cast<eng::Slider*>(FindDeep("Slider"));
  SliderText = dynamic_cast<eng::Text*>(FindDeep("SliderText"));
  GetCoin = dynamic_cast<eng::Image*>(FindDeep("GetCoin"));
  CoinText = dynamic_cast<eng::Text*>(FindDeep("CoinText"));
  CSlider = dynamic_cast<eng::Slider*>(FindDeep("CSlider"));
  CSliderText = dynamic_cast<eng::Text*>(FindDeep("CSliderText"));
  Icon = dynamic_cast<eng::Image*>(FindDeep("Icon"));
  MultiPointer = dynamic_cast<eng::Image*>(FindDeep("Triabgle"));
  CoinBtn = dynamic_cast<eng::Button*>(FindDeep("CoinBtn"));
  CoinCount = dynamic_cast<eng::Text*>(FindDeep("CoinCount"));
  Bottom = FindDeep("Bottom");
  Reward = dynamic_cast<eng::Button*>(FindDeep("Reward"));
  MultipleText = dynamic_cast<eng::Text*>(FindDeep("Mutiple"));
  Continue = dynamic_cast<eng::Button*>(FindDeep("Continue"));
  Text = dynamic_cast<eng::Text*>(FindDeep("Text"));
  BestText = dynamic_cast<eng::Text*>(FindDeep("BestText"));
  PerfectMark = FindDeep("PerfectMark");
  // The chain stops at the first null, so one log line names one missing node even if several are
  // absent. BestText, PerfectMark and the decorative nodes are not checked.
  const char* missing = !Slider ? "Slider" : !SliderText ? "SliderText" : !CSlider ? "CSlider"
                      : !CSliderText ? "CSliderText" : !Icon ? "Icon" : !MultiPointer ? "Triabgle"
                      : !CoinBtn ? "CoinBtn" : !CoinCount ? "CoinCount" : !Bottom ? "Bottom"
                      : !Reward ? "Reward" : !MultipleText ? "Mutiple" : !Continue ? "Continue"
                      : !GetCoin ? "GetCoin" : !CoinText ? "CoinText" : nullptr;
  if (missing) eng::LogError(std::string("WinPanel: layout lacks ") + missing);
}

void WinPanel::OnOpen(std::shared_ptr<eng::PanelData> data) {
  RewardMultiple = 1;
  data_ = std::dynamic_pointer_cast<WinPanelData>(data);
  // Later code can rely on data_ being set, even when the popup was opened without data or with
  // another type.
  if (!data_) data_ = std::make_shared<WinPanelData>();
  Bind();

  auto& bus = eng::EventBus::Instance();
  handlers_.push_back(bus.Register(EventId::RewardAd, [this](int id, const eng::EventArgs& a) { GetWatchAdReward(id, a); }, token()));
  handlers_.push_back(bus.Register(EventId::RefreshUserCoin, [this](int id, const eng::EventArgs& a) { RefreshCoin(id, a); }, token()));

  // The buttons stay hidden until the bars have finished; the chest routine, BoxNext or the branch
  // without rewards brings them back.
  if (Bottom) Bottom->SetActive(false);
  // The halo's turn is decoration: alone on screen it is drawn at the decorative frame rate.
  if (HG) HG->decorative = true;
  if (HG) eng::Rotate(HG, -360.f, 4.5f).SetRelative().SetEase(eng::Ease::Linear).SetLoops(-1, eng::LoopType::Restart);
  eng::Delay(this, 0.2f, [this] {
    AudioManager::Instance().PlaySound(AudioConst::LevelWin);
    if (glow01) glow01->Play();
    // Confetti rains over the card for a moment (it falls out of sight and stops).
    if (auto* confetti = dynamic_cast<eng::ParticleEffect*>(FindDeep("Confetti"))) confetti->Play();
  });

  // Must run before the routines start: CollectionRoutine reads the collectionLevel chosen here,
  // and the popup flag has to be cleared before that routine may set it.
  GetAdjacent();
  isShowCollectionGetPanel = false;

  LevelFlow* flow = LevelFlow::Get("WinPanel");
  // A level from a code pays nothing: its line says how the solution compares instead.
  const std::string codeResult = flow ? flow->CodeLevelResult() : std::string();
  if (codeResult.empty()) {
    ShowBestPossible(flow);
  } else {
    if (BestText) {
      BestText->SetText(codeResult);
      BestText->color = eng::Color{1, 1, 1, 1};
      BestText->SetActive(true);
    }
    if (PerfectMark) PerfectMark->SetActive(false);
    if (eng::Node* bar = FindDeep("MultiBar")) bar->SetActive(false);
    if (GetCoin) GetCoin->SetActive(false);
    if (CoinText) CoinText->SetActive(false);
    if (Reward) Reward->SetActive(false);
  }
  // With no flow or no reward there is nothing to animate, so the buttons appear at once and
  // neither routine is started.
  if (!flow || flow->NoRewardLevel()) {
    if (Slider) Slider->SetActive(false);
    if (CSlider) CSlider->SetActive(false);
    if (Bottom) Bottom->SetActive(true);
  } else {
    // Set before the chest routine starts, because that routine waits for this flag. A special
    // level runs no collection routine that could set it later, so it counts as done from the
    // start.
    collectionDone_ = flow->SpecialLevel();
    eng::StartRoutine(this, LevelChestRoutine());
    if (!flow->SpecialLevel()) {
      eng::StartRoutine(this, CollectionRoutine());
    } else if (CSlider) {
      CSlider->SetActive(false);
    }
  }

  if (CoinBtn) CoinBtn->AddListener([this] { CoinBtnClick(); });
  if (Continue) Continue->AddListener([this] { ContinueBtnClick(); });
  if (Reward) Reward->AddListener([this] { ClaimByAdvert(); });

  if (CoinCount) CoinCount->SetText(std::to_string(GameModel::Instance().PlayerData.Coin));

  // Run once by hand so that the multiplier and its label are right before the first tick.
  WatchPointer();
  if (eng::Scheduler* s = eng::Scheduler::Current()) s->FixedTick(this, kPointerTickHz, [this](float) { WatchPointer(); });
}

// Without a flow or a level record the line stays empty and its text node is hidden. A fault can
// only arise when there is a record, so reading rec->Id for the warning is valid.
void WinPanel::ShowBestPossible(const LevelFlow* flow) {
  const std::shared_ptr<LevelData> rec = flow ? flow->CurrentLevelData() : nullptr;
  std::string fault;
  const BestLine line = rec ? BestPossibleLine(flow->MovesMade(), rec->MinSteps, rec->MinStepsExact, &fault) : BestLine{};
  if (!fault.empty()) eng::LogWarning("WinPanel: level " + std::to_string(rec->Id) + " " + fault);
  if (BestText) {
    BestText->SetText(line.text);
    BestText->SetActive(!line.text.empty());
    // A perfect solve reads gold, with the star just left of the line.
    BestText->color = line.perfect ? eng::Color{1.f, 0.886f, 0.478f, 1.f} : eng::Color{1, 1, 1, 1};
  }
  if (PerfectMark) {
    PerfectMark->SetActive(line.perfect);
    // Placed after SetText because the width measured is that of the new line. With the text at 0
    // and 400 wide and a star 40 wide, the star goes to 0 - 200 - 20 - 8 = -228.
    if (BestText && line.perfect)
      PerfectMark->position.x = BestText->position.x - BestText->PreferredSize().x / 2 - PerfectMark->size.x / 2 - 8;
  }
}

// Clearing the list after unregistering keeps old ids from being unregistered a second time after
// another opening.
void WinPanel::OnClose() {
  auto& bus = eng::EventBus::Instance();
  for (auto h : handlers_) bus.Unregister(h);
  handlers_.clear();
}

// Chooses the item with the lowest UnlockLevel that is not below the level just won, which is
// CurrentLevel - 1. With unlock levels 5, 12 and 20, winning level 12 picks 12 and winning 13
// picks 20. On a tie the first item met stays.
void WinPanel::GetAdjacent() {
  const int32_t won = GameModel::Instance().PlayerData.CurrentLevel - 1;
  const CollectionData* best = nullptr;
  for (const auto& [id, item] : LoadTable::Instance().collectionAllDatas) {
    if (item.UnlockLevel < won) continue;
    if (!best || item.UnlockLevel < best->UnlockLevel) best = &item;
  }
  if (!best) {
    // The value -1 tells CollectionRoutine that there is no item left to progress towards.
    collectionLevel = -1;
    collectionId = -1;
    if (CSlider) CSlider->SetActive(false);
    return;
  }
  collectionLevel = best->UnlockLevel;
  collectionId = best->Id;
  if (!Icon) return;
  const char* prefix = nullptr;
  // The thousands of the id choose the kind of item and the remainder its number: id 2007 gives
  // ResTubeName followed by "7", without leading zeros.
  switch (best->Id / 1000) {
    case 1: prefix = GameConst::ResThemeName; break;
    case 2: prefix = GameConst::ResTubeName; break;
    case 3: prefix = GameConst::ResBallName; break;
    case 4: prefix = GameConst::ResBGName; break;
    default: break;
  }
  if (!prefix) {
    Icon->SetNativeSize();
    return;
  }
  std::string name = std::string(prefix) + std::to_string(best->Id % 1000);
  if (auto sprite = loader().LoadSprite("ShowIcon", name)) Icon->SetSprite(sprite, true);
}

// Replays the last chest step from shown - 1 to shown, although the record already holds the
// result. It then waits for the collection bar and picks one of two endings: buttons at once, or
// the chest popup when the stored progress has reached max.
eng::Routine WinPanel::LevelChestRoutine() {
  // The win committed its chest step (GameManager::GameWin); the bar shows that step arriving.
  const int32_t max = GameConst::WinCoinNeed;
  const int32_t stored = GameModel::Instance().PlayerData.WinCoinSlider;
  if (stored < 1 || stored >= 2 * max) {
    eng::LogWarning("WinPanel: level chest progress " + std::to_string(stored) + " is outside 1.." +
                    std::to_string(2 * max - 1) + " after a win; showing it within the bar");
  }
  // Keeps the animation inside the bar. If max were 5, a stored 3 would run from 2 to 3, a stored
  // 7 would run from 4 to 5, and an unexpected 0 would be shown as 1.
  const int32_t shown = std::clamp(stored, 1, max);
  const int32_t value = shown - 1;
  if (Slider) {
    Slider->SetWholeNumbers(false);
    Slider->SetRange(0, static_cast<float>(max));
    Slider->SetValue(static_cast<float>(value));
  }
  if (SliderText) SliderText->SetText(ProgressText(value, max));
  co_await eng::WaitSeconds(0.2f);
  co_await eng::WaitSeconds(0.03f);
  if (Slider) {
    // Twenty steps of 0.05 add up to one unit. Rounding can leave the sum slightly off, so the
    // exact value is set again after the loop.
    for (int i = 0; i < 20; ++i) {
      if (Slider->value() < static_cast<float>(value + 1)) {
        Slider->SetValue(Slider->value() + 0.05f);
        co_await eng::WaitSeconds(0.03f);
      } else {
        Slider->SetValue(static_cast<float>(value + 1));
        break;
      }
    }
  }
  // The collection bar decides whether its popup is due; with frame-sized waits both bars can
  // finish in the same frame, so wait for it explicitly.
  while (!collectionDone_) co_await eng::NextFrame();
  if (SliderText) SliderText->SetText(ProgressText(shown, max));
  if (Slider) Slider->SetValue(static_cast<float>(shown));
  // The chest is not full, so the collection popup, if due, opens from here. With a full chest it
  // has to wait until BoxNext, so that the two popups do not compete.
  if (stored < max) {
    if (isShowCollectionGetPanel) OpenCollectionGetPanel();
    if (Bottom) Bottom->SetActive(true);
    co_return;
  }
  // The chest is full: the chest popup takes over until it calls BoxNext; it empties the chest
  // in the record together with its prize (or the decline).
  SetActive(false);
  if (auto* pm = eng::PanelManager::Current()) pm->Open<GetRewardPanel>(nullptr, eng::PanelLayer::Popup);
  // Progress beyond a full chest carries over: with a max of 5, a stored 7 leaves the bar at 2
  // behind the popup.
  const int32_t after = std::max(0, stored - max);
  if (SliderText) SliderText->SetText(ProgressText(after, max));
  if (Slider) Slider->SetValue(static_cast<float>(after));
}

// Moves the collection bar from the level before the one just won to the won level, and decides
// whether the item is now reached. With CurrentLevel 13 and an item at 12, the bar goes from 11/12
// to 12/12 and the popup becomes due.
eng::Routine WinPanel::CollectionRoutine() {
  if (collectionLevel == -1) {
    co_await eng::NextFrame();
    // Even without an item the flag must be set, or the chest routine would wait forever.
    collectionDone_ = true;
    co_return;
  }
  const int32_t max = collectionLevel;
  const int32_t value = GameModel::Instance().PlayerData.CurrentLevel - 2;
  if (CSlider) {
    CSlider->SetWholeNumbers(false);
    CSlider->SetRange(0, static_cast<float>(max));
    CSlider->SetValue(static_cast<float>(value));
  }
  if (CSliderText) CSliderText->SetText(ProgressText(value, max));
  co_await eng::WaitSeconds(0.2f);
  co_await eng::WaitSeconds(0.02f);
  if (CSlider) {
    for (int i = 0; i < 20; ++i) {
      if (CSlider->value() < static_cast<float>(value + 1)) {
        CSlider->SetValue(CSlider->value() + 0.05f);
        co_await eng::WaitSeconds(0.02f);
      } else {
        CSlider->SetValue(static_cast<float>(value + 1));
        break;
      }
    }
  }
  const int32_t won = GameModel::Instance().PlayerData.CurrentLevel - 1;
  if (CSliderText) CSliderText->SetText(ProgressText(won, max));
  if (CSlider) CSlider->SetValue(static_cast<float>(won));
  // This flag must be written before collectionDone_, since the chest routine reads it as soon as
  // it is released.
  if (won >= max) isShowCollectionGetPanel = true;
  collectionDone_ = true;
}

void WinPanel::OpenCollectionGetPanel() {
  // The popup takes over until it closes and shows this panel again.
  auto* pm = eng::PanelManager::Current();
  // Checked before the panel is hidden, so that it stays visible when there is no manager to open
  // the popup.
  if (!pm) return;
  SetActive(false);
  if (!pm->Open(MetaPanels::CollectionGetPanel, std::make_shared<CollectionGetPanelData>(collectionId),
                eng::PanelLayer::Popup)) {
    eng::LogError("WinPanel: the collection popup for item " + std::to_string(collectionId) +
                  " could not be opened; the win panel stays");
    SetActive(true);
  }
}

// Picks up the flow after the chest popup. RefreshCoin ignores coin events while that popup is
// open, so the balance label has to be brought up to date here.
void WinPanel::BoxNext() {
  if (isShowCollectionGetPanel) OpenCollectionGetPanel();
  if (CoinCount) CoinCount->SetText(std::to_string(GameModel::Instance().PlayerData.Coin));
  if (Bottom) Bottom->SetActive(true);
}

void WinPanel::WatchPointer() {
  // A missing pointer is passed on as NaN and so yields the lowest multiplier, 2.
  float x = MultiPointer ? MultiPointer->position.x : std::numeric_limits<float>::quiet_NaN();
  RewardMultiple = MultipleForPointer(x);
  if (MultipleText) MultipleText->SetText("Claim x" + std::to_string(RewardMultiple));
}

void WinPanel::ClaimByAdvert() {
  AudioManager::Instance().PlaySound(AudioConst::ButtonClick);
  // The multiplier is the one under the pointer at the tap, whatever the last tick saw.
  WatchPointer();
  // When no advert is shown nothing has changed yet, so both buttons stay usable.
  if (!AndroidUnits::ShowAD(GameAdTagConst::multiCoin, false)) return;
  if (Reward) Reward->SetActive(false);
  if (Continue) Continue->SetActive(false);
  // The tick goes on deriving RewardMultiple from the pointer's position. Stopping the pointer
  // keeps the multiplier of the tap until the reward arrives.
  if (MultiPointer) MultiPointer->animation().speed = 0;
}

void WinPanel::GetWatchAdReward(int eventId, const eng::EventArgs& args) {
  if (eventId != EventId::RewardAd || args.size() < 2) return;
  const bool* ok = eng::ArgBool(args, 0);
  const std::string* tag = eng::ArgText(args, 1);
  if (!ok || !tag || *tag != GameAdTagConst::multiCoin) return;
  if (*ok) {
    // Only this grant is the level's coin win (flown and written into CoinText).
    paying_ = true;
    // RefreshCoin shows this as a win only if the refresh event is delivered during this call,
    // while paying_ is set.
    GameModel::Instance().Grant(Goods::Coins(RewardMultiple * GameConst::WinCoinCount));
    paying_ = false;
  } else if (Reward) {
    Reward->SetActive(true);
  }
  // Continue comes back after either outcome, so a failed advert does not leave the player stuck.
  eng::Delay(this, 0.1f, [this] {
    if (Continue) Continue->SetActive(true);
  });
}

void WinPanel::ContinueBtnClick() {
  AudioManager::Instance().PlaySound(AudioConst::ButtonClick);
  LevelFlow* flow = LevelFlow::Get("WinPanel");
  if (flow && !flow->CodeLevelResult().empty()) {
    // After a code level the hub: the numbered levels go on from there.
    if (auto* pm = eng::PanelManager::Current())
      pm->Open(LevelEndPanels::HomePanelNew, std::make_shared<HomePanelNewData>(), eng::PanelLayer::Base);
    Close();
    return;
  }
  auto level = flow ? flow->CurrentLevelData() : nullptr;
  if (!level) eng::LogWarning("WinPanel: no level record; continuing with the current level");
  // Below level 5, or without a record, the next level starts directly. From level 5 on the
  // ranking popup opens instead and no level is started here.
  if (!level || level->Id < 5) {
    if (flow) flow->StartLevel(true, 0, -1);
  } else if (auto* pm = eng::PanelManager::Current()) {
    pm->Open(LevelEndPanels::LevelRanklPanel, nullptr, eng::PanelLayer::Popup);
  }
  Close();
}

void WinPanel::CoinBtnClick() {
  if (auto* pm = eng::PanelManager::Current()) pm->Open("ShopPanel", nullptr, eng::PanelLayer::Popup);
}

void WinPanel::RefreshCoin(int eventId, const eng::EventArgs& args) {
  if (eventId != EventId::RefreshUserCoin) return;
  eng::PanelManager* pm = eng::PanelManager::Current();
  if (pm && pm->IsOpen(GetRewardPanel::kType)) return;  // the chest popup flies its own coins
  const int32_t balance = GameModel::Instance().PlayerData.Coin;
  if (!paying_) {
    // Coins bought in the shop (this panel's coin button) or spent elsewhere are not the level's
    // win: the balance follows, without a flight of its own or a gain in CoinText.
    if (CoinCount) CoinCount->SetText(std::to_string(balance));
    return;
  }
  SetActive(true);
  OpenCoinFlight(GetCoin, CoinBtn, 8);
  const int32_t final = GameModel::Instance().PlayerData.Coin;
  // Read before the count-up changes the label: a label of 120 and a balance of 160 make CoinText
  // 40.
  const int32_t shown = ShownCoins(CoinCount, final);
  if (CoinText) CoinText->SetText(std::to_string(static_cast<int64_t>(final) - shown));
  StartCoinCountUp(this, CoinCount, final);
}

}  // namespace prismora

/*
 * Runs the prize wheel, from opening the panel to collecting a prize. Opening finds the widgets by
 * name, repairs the spin counters, hooks up events and buttons, and draws the slots from the Spin
 * table. A turn starts from a coin tap or from a rewarded advert's event; both set clickType and
 * call Goto, which picks the slot and commits price, prize and counters together. Rotation and
 * ShowReward then only present that result, and isAni blocks new turns and closing until
 * ClickClaim clears it. With no turns left, a countdown to local midnight runs and closes the
 * panel.
 */
#include "meta/spin_panel.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "common/event_id.h"
#include "common/game_ad_tag_const.h"
#include "common/game_const.h"
#include "common/panel_records.h"
#include "core/load_table.h"
#include "engine/log.h"
#include "engine/tween.h"
#include "platform/analytics.h"
#include "platform/android_units.h"
#include "profile/audio_manager.h"
#include "profile/game_model.h"

namespace prismora {

namespace {

PlayerData& Record() { return GameModel::Instance().PlayerData; }

// The prize of a slot's reward text: every pair for the bonus slot, exactly one pair for the
// others. Empty (and *faults says why) when a plain slot's text is not one readable pair; the bonus
// slot keeps the pairs it can read and *faults lists the others.
std::vector<RewardItem> SlotPrize(const std::string& text, bool bonus, std::string* faults) {
  std::vector<RewardItem> items = ParseRewardText(text, faults);
  if (bonus) return items;
  if (items.size() == 1 && faults->empty()) return items;
  // Two readable pairs in a plain slot end here: the fault reads "2 pairs where one is expected"
  // and the prize is empty rather than the first pair.
  if (faults->empty()) *faults = std::to_string(items.size()) + " pairs where one is expected";
  return {};
}

// The picture a reward kind shows on the wheel.
const char* KindSprite(const std::string& kind) {
  if (kind == "Coin") return "Spin/reward_coin";
  if (kind == "Undo") return "Spin/reward_undo";
  if (kind == "Tube") return "Spin/reward_tube";
  return nullptr;
}

// "50 coins", "1 undo", "2 extra tubes", ... for one pair; empty for a negative count.
std::string PairText(const RewardItem& item) {
  const int n = item.Count;
  if (n < 0) return "";
  const char* one = item.Name == "Coin"   ? "coin"
                    : item.Name == "Undo" ? "undo"
                    : item.Name == "Tube" ? "extra tube"
                                          : nullptr;
  // An unknown kind gives no text, and PrizeText leaves it out of its list.
  if (!one) return "";
  return std::to_string(n) + " " + one + (n == 1 ? "" : "s");
}

// Recolours every text in the subtree, including the node itself; other nodes keep their colour.
void Recolour(eng::Node* n, eng::Color c) {
  if (auto* t = dynamic_cast<eng::Text*>(n)) t->color = c;
  for (const auto& child : n->children()) Recolour(child.get(), c);
}

void OpenShop() {
  if (eng::PanelManager* pm = eng::PanelManager::Current())
    pm->Open(MetaPanels::ShopPanel, nullptr, eng::PanelLayer::Popup);
}

}  // namespace

// ---- helpers ----

std::mt19937& SpinPanel::Rng() {
  // Seeded once per run and shared by the slot draw and the wheel's jitter.
  static std::mt19937 rng{std::random_device{}()};
  return rng;
}

// Weighted draw that returns the chosen row's Id, or 0 when no row has a positive weight. Weights
// 10, 0 and 30 give a total of 40: draws 0 to 9 take the first row and 10 to 39 the third. The
// middle row adds nothing to the running sum, so it cannot be reached.
int SpinPanel::Pick(const std::vector<CustomModelSpin>& rows, std::mt19937& rng) {
  int64_t total = 0;
  // Negative weights count as zero, and the 64-bit sum keeps large 32-bit weights from
  // overflowing.
  for (const CustomModelSpin& r : rows) total += std::max(0, r.Weight);
  // The distribution needs a lower bound no greater than its upper one, which a total of 0 would
  // break.
  if (total <= 0) return 0;
  std::uniform_int_distribution<int64_t> draw(0, total - 1);
  int64_t r = draw(rng);
  int64_t sum = 0;
  for (const CustomModelSpin& row : rows) {
    sum += std::max(0, row.Weight);
    if (r < sum) return row.Id;
  }
  return 0;
}

std::string SpinPanel::CountdownText(long long remaining) {
  // The sign is dropped, so a countdown that has run 5 seconds past midnight shows 00:00:05 and
  // counts up.
  long long s = remaining < 0 ? -remaining : remaining;
  char buf[64];
  // Hours are not wrapped at 24, since a day on which clocks go back can have 25. 3725 seconds
  // print as 01:02:05.
  std::snprintf(buf, sizeof buf, "%02lld:%02lld:%02lld", s / 3600, (s / 60) % 60, s % 60);
  return std::string("Today's attempts have been used up.") + buf;
}

std::time_t SpinPanel::NextMidnight(std::time_t now) {
  std::tm tm{};
  localtime_r(&now, &tm);
  // mktime normalises the date, so 31 January plus one becomes 1 February, and 31 December rolls
  // into the next year.
  tm.tm_mday += 1;
  tm.tm_hour = tm.tm_min = tm.tm_sec = 0;
  // Lets mktime work out daylight saving for the new date; keeping today's flag could move the
  // result by an hour when the clocks change overnight.
  tm.tm_isdst = -1;
  return std::mktime(&tm);
}

// Brings damaged spin counters back into range in the given record and returns whether anything
// changed. Values in range are neither touched nor logged.
bool SpinPanel::RepairSpinFields(PlayerData& pd) {
  bool changed = false;
  auto fix = [&](const char* field, int32_t& v, int32_t lo, int32_t hi) {
    if (v >= lo && v <= hi) return;
    int32_t to = std::clamp(v, lo, hi);
    eng::LogError(std::string("PlayerData: ") + field + " = " + std::to_string(v) + " is outside " +
                  std::to_string(lo) + ".." + std::to_string(hi) + "; set to " + std::to_string(to));
    v = to;
    changed = true;
  };
  fix("SpinTimes", pd.SpinTimes, 0, GameConst::SpinMaxCount);
  // 0 is a record that never had its spins refilled.
  if (pd.SpinOpenDay < 0 || pd.SpinOpenDay > 31) {
    eng::LogError("PlayerData: SpinOpenDay = " + std::to_string(pd.SpinOpenDay) +
                  " is not a day of the month; the spins are refilled on the next check");
    // No calendar day is 0, so the repaired value cannot be taken for today's date.
    pd.SpinOpenDay = 0;
    changed = true;
  }
  fix("BonusTimes", pd.BonusTimes, 0, std::numeric_limits<int32_t>::max());
  fix("SpinSlider", pd.SpinSlider, 0, std::numeric_limits<int32_t>::max());
  return changed;
}

void FitAboveBanner(eng::Node* content, eng::Node* area, float designHeight) {
  if (!content || !area) return;
  const float room = AndroidUnits::BannerShown() ? AndroidUnits::kBannerHeight : 0.f;
  const float height = area->RectSize().y;
  // The screen-edge margin is kept above the ribbon and below the content in a short window.
  constexpr float kEdge = 40;
  // Only ever shrinks. With designHeight 1440 and no banner, a height of 1280 gives 1200 / 1440,
  // about 0.83, while 1600 would give 1.06 and is held at 1. An area without a height yet keeps
  // scale 1.
  const float scale = height > 0 ? std::min(1.f, (height - room - 2 * kEdge) / designHeight) : 1.f;
  // Centred in what is left above the banner.
  const float y = room / 2;
  // SpinPanel::Update calls this with each update, so scale and position are written only when
  // they differ.
  if (content->scale.x != scale || content->scale.y != scale) content->scale = {scale, scale};
  if (content->position.y != y) content->position.y = y;
}

// Copies a node and its whole subtree, hidden children included. Images and texts keep their
// content; a node of another kind becomes a plain node with the same place, colour and children
// but none of its own behaviour. The caller owns the returned tree.
std::unique_ptr<eng::Node> CopyPicture(const eng::Node& src) {
  std::unique_ptr<eng::Node> n;
  if (auto* img = dynamic_cast<const eng::Image*>(&src)) {
    auto copy = std::make_unique<eng::Image>(src.name());
    copy->SetSprite(img->sprite());
    copy->fill_amount = img->fill_amount;
    copy->draw_plain_rect = img->draw_plain_rect;
    n = std::move(copy);
  } else if (auto* txt = dynamic_cast<const eng::Text*>(&src)) {
    auto copy = std::make_unique<eng::Text>(src.name());
    copy->SetText(txt->text());
    copy->font_size = txt->font_size;
    copy->bold = txt->bold;
    copy->align = txt->align;
    copy->wrap = txt->wrap;
    copy->fit = txt->fit;
    n = std::move(copy);
  } else {
    n = std::make_unique<eng::Node>(src.name());
  }
  n->anchor_min = src.anchor_min;
  n->anchor_max = src.anchor_max;
  n->pivot = src.pivot;
  n->position = src.position;
  n->size = src.size;
  n->scale = src.scale;
  n->rotation = src.rotation;
  n->color = src.color;
  n->group_alpha = src.group_alpha;
  n->SetActive(src.active_self());
  for (const auto& c : src.children()) n->AddChild(CopyPicture(*c));
  return n;
}

// ---- opening and closing ----

void SpinPanel::Bind() {
  Circle = FindDeep("Circle");
  SpinCoinBtn = dynamic_cast<eng::Button*>(FindDeep("SpinCoinBtn"));
  SpinADBtn = dynamic_cast<eng::Button*>(FindDeep("SpinADBtn"));
  Count = dynamic_cast<eng::Text*>(FindDeep("Count"));
  Time = dynamic_cast<eng::Text*>(FindDeep("Time"));
  DescBonus = FindDeep("DescBonus");
  CoinBtn = dynamic_cast<eng::Button*>(FindDeep("CoinBtn"));
  CoinCount = dynamic_cast<eng::Text*>(FindDeep("CoinCount"));
  CloseBtn = dynamic_cast<eng::Button*>(FindDeep("Close"));
  Reward = FindDeep("Reward");
  // Searched below Reward, so a node of the same name elsewhere in the panel is not taken.
  pos = Reward ? Reward->FindDeep("pos") : nullptr;
  Receive = dynamic_cast<eng::Button*>(FindDeep("Receive"));
  // Names the first missing widget only. The panel still opens, which is why later code tests
  // these pointers before using them.
  const char* missing = !Circle ? "Circle" : !SpinCoinBtn ? "SpinCoinBtn" : !SpinADBtn ? "SpinADBtn"
                      : !Count ? "Count" : !Time ? "Time" : !DescBonus ? "DescBonus" : !CoinBtn ? "CoinBtn"
                      : !CoinCount ? "CoinCount" : !CloseBtn ? "Close" : !Reward ? "Reward" : !pos ? "Reward/pos"
                      : !Receive ? "Receive" : nullptr;
  if (missing) eng::LogError(std::string("SpinPanel: layout lacks ") + missing);
}

void SpinPanel::OnOpen(std::shared_ptr<eng::PanelData> data) {
  data_ = std::move(data);
  Bind();
  // Must come before InitView, which chooses the buttons and texts from these counters.
  RepairSpinFields(Record());
  auto& bus = eng::EventBus::Instance();
  bus.Register(EventId::RewardAd, [this](int id, const eng::EventArgs& a) { GetWatchAdReward(id, a); }, token());
  bus.Register(EventId::RefreshUserCoin, [this](int id, const eng::EventArgs& a) { RefreshCoin(id, a); }, token());
  if (SpinADBtn) SpinADBtn->AddListener([this] { SpinADClick(); });
  if (SpinCoinBtn) SpinCoinBtn->AddListener([this] { SpinCoinClick(); });
  if (CoinBtn) CoinBtn->AddListener([this] { CoinBtnClick(); });
  if (Receive) Receive->AddListener([this] { ClickClaim(); });
  if (CloseBtn) CloseBtn->AddListener([this] { CloseClick(); });
  if (CoinCount) CoinCount->SetText(std::to_string(Record().Coin));
  InitView();
}

void SpinPanel::OnShowAgain(std::shared_ptr<eng::PanelData> data) {
  data_ = std::move(data);
  if (CoinCount) CoinCount->SetText(std::to_string(Record().Coin));
  // During a turn the view stays as Goto left it.
  if (!isAni) RefreshUI();
}

void SpinPanel::OnClose() {
  countdown_.Cancel();
  // A second call still cancels the countdown but does not send Point again.
  if (closeNotified_) return;
  closeNotified_ = true;
  // The handlers die with the panel's token; the home page's spin button refreshes itself.
  eng::EventBus::Instance().Send(EventId::Point);
}

// Repeated with each update so that the content follows a banner appearing or going and a change
// of window size.
void SpinPanel::Update(float) { FitAboveBanner(Find("Content"), this, 1440.f); }

// Consumes the back key in every case. On the reward popup it acts as the claim button; while the
// wheel is still turning, CloseClick ignores it.
bool SpinPanel::OnBack() {
  if (Reward && Reward->active_self()) {
    ClickClaim();
    return true;
  }
  CloseClick();
  return true;
}

void SpinPanel::CloseClick() {
  if (isAni) return;  // a turn is running: its reward must be seen and collected first
  AudioManager::Instance().PlaySound(AudioConst::ButtonClick);
  Close();
}

// ---- the view ----

const std::vector<CustomModelSpin>* SpinPanel::Rows() const {
  // A null result means the table is not there; callers then treat the wheel as having no prizes.
  const auto& spins = LoadTable::Instance().spins;
  return spins ? &*spins : nullptr;
}

void SpinPanel::InitView() {
  if (Reward) Reward->SetActive(false);
  FillSlots();
  RefreshUI();
}

// Works in two passes: the first reports faults in the whole table without changing it, the second
// fills the wheel's pictures and labels. Slot n is child n - 1 of Circle and shows row n, with its
// picture as the slot's first child.
void SpinPanel::FillSlots() {
  const auto* rows = Rows();
  if (!rows) {
    eng::LogError("SpinPanel: the Spin table is empty or missing; the wheel has no prizes");
  } else {
    if (rows->size() != static_cast<size_t>(kSlots))
      eng::LogError("SpinPanel: the Spin table has " + std::to_string(rows->size()) + " rows, the wheel has " +
                    std::to_string(kSlots) + " slots" +
                    (rows->size() > static_cast<size_t>(kSlots) ? "; rows after the eighth are never won" : ""));
    // Counts only the rows that have a slot on the wheel, because Goto draws from no others.
    int64_t total = 0;
    for (size_t i = 0; i < rows->size(); ++i) {
      const CustomModelSpin& r = (*rows)[i];
      // Pick returns an Id, while PrizeGoods, PrizeText and ShowReward use that number as a row or
      // slot position, so the two must agree.
      if (r.Id != static_cast<int>(i) + 1)
        eng::LogError("SpinPanel: Spin row " + std::to_string(i + 1) + " has Id " + std::to_string(r.Id) +
                      "; slots are numbered by row");
      if (r.Weight <= 0)
        eng::LogError("SpinPanel: Spin row " + std::to_string(i + 1) + " has weight " + std::to_string(r.Weight) +
                      "; it is never picked");
      else if (i < static_cast<size_t>(kSlots))
        total += r.Weight;
    }
    if (total <= 0) eng::LogError("SpinPanel: no slot of the Spin table has a positive weight; no turn can win");
  }
  if (!Circle) return;
  for (int i = 0; i < kSlots && i < Circle->child_count(); ++i) {
    eng::Node* slot = Circle->child(i);
    eng::Image* pic = slot && slot->child_count() > 0 ? dynamic_cast<eng::Image*>(slot->child(0)) : nullptr;
    if (!pic) continue;
    eng::Text* num = pic->FindAs<eng::Text>("Num");
    bool filled = rows && i < static_cast<int>(rows->size());
    // A slot without a row loses its picture, and gets it back if a row is there on a later fill.
    pic->SetActive(filled);
    if (!filled) continue;
    const std::string& text = (*rows)[i].Reward;
    if (i + 1 == kBonusSlot) {
      // The bonus slot shows its gift; its contents are listed in the reward popup.
      pic->SetSprite(loader().LoadSprite("Spin/reward_bonus"));
      if (num) num->SetText("BONUS");
      continue;
    }
    std::string faults;
    const std::vector<RewardItem> prize = SlotPrize(text, false, &faults);
    const char* sprite = prize.empty() ? nullptr : KindSprite(prize[0].Name);
    if (!sprite) {
      eng::LogError("SpinPanel: reward \"" + text + "\" of slot " + std::to_string(i + 1) + " cannot be read (" +
                    faults + ")");
      if (num) num->SetText("?");
      continue;
    }
    const int count = prize[0].Count;
    pic->SetSprite(loader().LoadSprite(sprite));
    // Coins show the bare number, other kinds a multiplier: 50 coins read "50" and 2 undos read
    // "x2".
    if (num) num->SetText(prize[0].Name == "Coin" ? std::to_string(count) : "x" + std::to_string(count));
  }
}

// Shows one of three states: locked below the unlock level, turns left with both spin buttons, or
// turns used up with a countdown. It does not look at isAni; the click handlers refuse taps during
// a turn.
void SpinPanel::RefreshUI() {
  PlayerData& pd = Record();
  auto show = [](eng::Node* n, bool on) {
    if (n) n->SetActive(on);
  };
  if (pd.CurrentLevel < GameConst::SpinUnLockLevel) {
    show(SpinADBtn, false);
    show(SpinCoinBtn, false);
    show(DescBonus, false);
    if (Count) Count->SetText("0");
    if (Time) Time->SetText("Unlock Level " + std::to_string(GameConst::SpinUnLockLevel));
    return;
  }
  if (Count) Count->SetText(std::to_string(pd.SpinTimes));
  if (Time) Time->SetText("");
  if (pd.SpinTimes > 0) {
    countdown_.Cancel();
    show(SpinADBtn, true);
    show(SpinCoinBtn, true);
    show(DescBonus, true);
    return;
  }
  show(DescBonus, false);
  show(SpinADBtn, false);
  show(SpinCoinBtn, false);
  // Taken from the model's clock, the same one RefreshTime subtracts.
  final = NextMidnight(GameModel::Instance().now());
  // Drops a tick still pending from an earlier refresh; otherwise two chains of ticks would run
  // side by side.
  countdown_.Cancel();
  RefreshTime();
}

// Shows the time left and arms a single tick one second ahead, which calls this method again. The
// tick tests the value shown when it was armed, so 00:00:00 stays up for about a second before the
// panel closes.
void SpinPanel::RefreshTime() {
  long long remaining = static_cast<long long>(final) - static_cast<long long>(GameModel::Instance().now());
  if (Time) Time->SetText(CountdownText(remaining));
  countdown_ = eng::Delay(
      this, 1.f,
      [this, remaining] {
        if (remaining > 0) {
          RefreshTime();
          return;
        }
        if (isAni) {  // midnight came during a turn: let the player collect it first
          RefreshTime();
          return;
        }
        // The day check runs before Close, so whoever hears the Point event sent by OnClose reads
        // the record after it.
        GameModel::Instance().SpinPanelCanOpen();
        Close();
      },
      true);
}

void SpinPanel::RefreshCoin(int eventId, const eng::EventArgs&) {
  if (eventId != EventId::RefreshUserCoin) return;
  if (CoinCount) CoinCount->SetText(std::to_string(Record().Coin));
}

void SpinPanel::CoinBtnClick() {
  AudioManager::Instance().PlaySound(AudioConst::ButtonClick);
  OpenShop();
}

// ---- a turn ----

void SpinPanel::SpinCoinClick() {
  PlayerData& pd = Record();
  if (pd.SpinTimes <= 0 || isAni || pd.CurrentLevel < GameConst::SpinUnLockLevel) return;
  AudioManager::Instance().PlaySound(AudioConst::ButtonClick);
  if (Circle) Circle->rotation = 0;
  // An early test that sends the player to the shop without starting a turn; Goto's Trade can
  // still refuse the price.
  if (pd.Coin < GameConst::SpinCoin) {
    OpenShop();
    return;
  }
  // Must be set before Goto, which derives the price and the analytics value from it.
  clickType = 0;
  Goto();  // the charge is part of the turn's commit
}

void SpinPanel::SpinADClick() {
  PlayerData& pd = Record();
  if (pd.SpinTimes <= 0 || isAni || pd.CurrentLevel < GameConst::SpinUnLockLevel) return;
  AudioManager::Instance().PlaySound(AudioConst::ButtonClick);
  if (Circle) Circle->rotation = 0;
  // No turn starts here. The outcome arrives later as a RewardAd event carrying this tag, and
  // GetWatchAdReward takes over.
  AndroidUnits::ShowAD(GameAdTagConst::Spin, false);
}

void SpinPanel::GetWatchAdReward(int eventId, const eng::EventArgs& args) {
  eng::LogInfo("SpinPanel: advert outcome received");
  if (eventId != EventId::RewardAd || args.size() < 2) return;
  const bool* ok = eng::ArgBool(args, 0);
  const std::string* tag = eng::ArgText(args, 1);
  // RewardAd is also rejected when it carries another tag or reports that no reward was earned.
  if (!ok || !tag || *tag != GameAdTagConst::Spin || !*ok) return;
  // A late answer must not start a second turn or spend a turn that is not there.
  if (isAni || Record().SpinTimes <= 0) {
    eng::LogWarning("SpinPanel: advert result arrived while no turn can start; ignored");
    return;
  }
  clickType = 1;
  Goto();
}

// Decides and commits a turn, then starts the show. The order matters: result must be final before
// PrizeGoods reads it, and isAni is set only after the trade succeeds, so a refused trade leaves
// the panel usable.
void SpinPanel::Goto() {
  PlayerData& pd = Record();
  const auto* rows = Rows();
  // Only the eight slots of the wheel can be won.
  std::vector<CustomModelSpin> slots;
  if (rows) slots.assign(rows->begin(), rows->begin() + std::min<size_t>(rows->size(), kSlots));
  result = Pick(slots, Rng());
  // Once BonusTimes has reached kBonusEvery the random draw is overruled. This needs the bonus
  // slot to have a row, so a shorter table keeps the drawn result.
  const bool bonusDue = pd.CurrentLevel > GameConst::SpinUnLockLevel - 1 && pd.BonusTimes >= kBonusEvery &&
                        slots.size() >= static_cast<size_t>(kBonusSlot);
  if (bonusDue) result = kBonusSlot;
  if (result == 0) {
    // Nothing can be won: no turn is taken and nothing is charged; the panel stays usable.
    eng::LogError("Random err result =0");
    RefreshUI();
    return;
  }
  // The charge, the decided prize and the turn's counters are one commit at the tap; the wheel
  // then only shows what was won.
  const Goods cost = clickType == 0 ? Goods::Coins(GameConst::SpinCoin) : Goods{};
  const bool counts = pd.CurrentLevel > GameConst::SpinUnLockLevel - 1;
  const bool traded = GameModel::Instance().Trade(cost, PrizeGoods(), [bonusDue, counts](PlayerData& p) {
    // Reset to 0 and then raised by the next line, so a due bonus turn leaves the counter at 1 and
    // counts as the first of the next series. Landing on the bonus slot by chance does not reset
    // it.
    if (bonusDue) p.BonusTimes = 0;
    if (counts) p.BonusTimes = PlayerData::SaturatingAdd(p.BonusTimes, 1);
    p.SpinTimes -= 1;
    p.SpinSlider = PlayerData::SaturatingAdd(p.SpinSlider, 1);
  });
  if (!traded) {
    // The balance fell below the price since the tap's check: the shop, as at the tap.
    OpenShop();
    return;
  }
  // Set before anything is animated; from here taps, late advert results and closing are refused
  // until ClickClaim.
  isAni = true;
  RefreshUI();
  // The trade has already lowered SpinTimes, so one is added back: a turn taken with 3 left leaves
  // 2 and reports 3.
  GameFireBaseReport::ReportEvent(FireBaseAnalyticConst::Spin_Click,
                                  {FireBaseAnalyticConst::level, FireBaseAnalyticConst::index,
                                   FireBaseAnalyticConst::reward},
                                  std::vector<int32_t>{pd.CurrentLevel, pd.SpinTimes + 1, clickType},
                                  {EventParamType::Int, EventParamType::Int, EventParamType::Int});
  Rotation(result);
}

void SpinPanel::Rotation(int spinId) {
  AudioManager::Instance().PlaySound(AudioConst::Spin);
  // Each slot spans 45 degrees. Slot 1 gives 1440, exactly four turns, and slot 3 gives 1350, a
  // quarter turn less.
  const float a = 1485.f - 45.f * static_cast<float>(spinId);
  // The spread of 22 degrees stays inside the slot's half width of 22.5, so the wheel stops at
  // varying spots without crossing into a neighbour.
  std::uniform_real_distribution<float> jitter(a - 22.f, a + 22.f);
  const float target = -jitter(Rng());
  if (Circle) {
    // About four turns at full speed, then a long slow-down onto the slot.
    eng::TweenHandle fast = eng::Rotate(Circle, target, 1.5f).SetEase(eng::Ease::Linear);
    eng::Delay(this, 1.f, [this, fast, target] {
      fast.Kill();
      if (!Circle) return;
      // Brings the angle into 0 to 360 without a visible jump: -900 leaves a remainder of -180 and
      // becomes 180. The slow-down then starts from there towards the same target.
      float angle = std::fmod(Circle->rotation, 360.f);
      if (angle < 0) angle += 360.f;
      Circle->rotation = angle;
      eng::Rotate(Circle, target, 4.5f).SetEase(eng::Ease::OutQuint);
    });
  }
  // 5.5 s is the 1 s run plus the 4.5 s slow-down, so a change to either must be made here too. It
  // is armed even without a Circle, because the reward popup is the way to end the turn.
  eng::Delay(this, 5.5f, [this, spinId] {
    AudioManager::Instance().StopAllSounds();
    ShowReward(spinId);
  });
}

void SpinPanel::ShowReward(int spinId) {
  // The prize was committed at the tap (Goto); this only shows it.
  if (Reward) Reward->SetActive(true);
  eng::Node* slot = Circle && spinId >= 1 && spinId <= Circle->child_count() ? Circle->child(spinId - 1) : nullptr;
  eng::Node* picture = slot && slot->child_count() > 0 ? slot->child(0) : nullptr;
  // A copy is shown so that the wheel keeps its own picture.
  if (pos && picture) {
    std::unique_ptr<eng::Node> copy = CopyPicture(*picture);
    // The copy brought along its placement on the wheel, so anchor, rotation, scale and position
    // are reset to centre it upright in pos.
    copy->SetAnchor({0.5f, 0.5f});
    copy->rotation = 0;
    copy->scale = {1, 1};
    copy->position = {0, 0};
    copy->SetActive(true);
    // The wheel's labels are white on coloured slots; the popup's body is light.
    Recolour(copy.get(), eng::Color::Rgb(0x24324F));
    // The tree under pos owns the copy; cloneItem only points at it, and the token tells
    // ClickClaim whether it still exists.
    cloneItem = pos->AddChild(std::move(copy));
    cloneToken_ = cloneItem->token();
  }
  if (auto* desc = Reward ? Reward->FindAs<eng::Text>("Dialog/Desc") : nullptr) desc->SetText(PrizeText(spinId));
  if (pos) {
    // Starts from nothing and grows to 1.3 times in half a second.
    pos->scale = {0, 0};
    eng::Scale(pos, 1.3f, 0.5f);
  }
}

std::string SpinPanel::PrizeText(int spinId) const {
  const auto* rows = Rows();
  if (!rows || spinId < 1 || spinId > static_cast<int>(rows->size())) return "";
  const std::string& text = (*rows)[spinId - 1].Reward;
  std::string out, faults;
  // Faults are not logged here, since PrizeGoods reported them when the turn was committed. Pairs
  // of 100 coins and 1 undo read "100 coins + 1 undo".
  for (const RewardItem& item : SlotPrize(text, spinId == kBonusSlot, &faults)) {
    std::string part = PairText(item);
    if (!part.empty()) out += (out.empty() ? "" : " + ") + part;
  }
  return out;
}

// Turns the slot held in result into goods for the trade, so it must be called after Goto has
// settled result. A number without a row gives empty goods.
Goods SpinPanel::PrizeGoods() const {
  Goods goods;
  const auto* rows = Rows();
  if (!rows || result < 1 || result > static_cast<int>(rows->size())) {
    eng::LogError("SpinPanel: slot " + std::to_string(result) + " has no row in the Spin table; nothing granted");
    return goods;
  }
  const CustomModelSpin& row = (*rows)[result - 1];
  std::string faults;
  const std::vector<RewardItem> prize = SlotPrize(row.Reward, result == kBonusSlot, &faults);
  if (!faults.empty())
    eng::LogError("SpinPanel: reward \"" + row.Reward + "\" of slot " + std::to_string(result) + ": " + faults +
                  (result == kBonusSlot ? "; those pairs skipped" : "; nothing granted"));
  for (const RewardItem& item : prize) AddPrize(&goods, item);
  return goods;
}

// Adds one pair to the goods. A negative count or an unknown kind is logged and leaves them as
// they were, so the slot's other pairs still count.
void SpinPanel::AddPrize(Goods* goods, const RewardItem& item) {
  const std::string& kind = item.Name;
  const int32_t n = item.Count;
  if (n < 0) {
    eng::LogError("SpinPanel: reward count " + std::to_string(n) + " for " + kind + " is negative; nothing granted");
    return;
  }
  // Pairs of one slot add up without wrapping (two "Tube,2147483647" stay at INT32_MAX).
  if (kind == "Coin")
    goods->coins = PlayerData::SaturatingAdd(goods->coins, n);
  else if (kind == "Undo")
    goods->undos = PlayerData::SaturatingAdd(goods->undos, n);
  else if (kind == "Tube")
    goods->tubes = PlayerData::SaturatingAdd(goods->tubes, n);
  else
    eng::LogWarning("SpinPanel: unknown reward kind \"" + kind + "\"; nothing granted");
}

// Ends the turn: it puts the wheel upright, removes the copied picture, hides the popup and clears
// isAni, which allows spinning and closing again. It grants nothing, as the prize was booked in
// Goto.
void SpinPanel::ClickClaim() {
  if (Circle) Circle->rotation = 0;
  // The copy may already be gone together with its parent, so the token is checked before the
  // pointer is used.
  if (cloneItem && !cloneToken_.expired()) cloneItem->Destroy();
  cloneItem = nullptr;
  if (Reward) Reward->SetActive(false);
  isAni = false;
}

}  // namespace prismora

/*
 * Shows the current month as a calendar of daily levels, with a bar and reward boxes for the days
 * won. Each showing of the page first fetches the network time; only when that succeeds does
 * FetchRoutine fill the date fields and call InitView, which chooses a day and builds the cells,
 * the bar and the boxes from the player's record. On failure the page offers a retry, which starts
 * the fetch again. A win handed over by the hub holds the bar one step back until ArrivalAnimation
 * lets it grow and rebuilds the boxes. Faulty record entries are logged and shown as closed.
 */
#include "meta/daily_challenge_panel_item.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "common/game_const.h"
#include "common/panel_records.h"
#include "core/game_manager.h"
#include "core/game_start.h"
#include "core/load_table.h"
#include "engine/animation.h"
#include "engine/app.h"
#include "engine/log.h"
#include "engine/panels.h"
#include "engine/template.h"
#include "engine/tween.h"
#include "platform/analytics.h"
#include "platform/android_handle.h"
#include "profile/audio_manager.h"
#include "profile/daily_panels.h"
#include "profile/game_model.h"
#include "profile/reward_table.h"

namespace prismora {

namespace {

constexpr float kArrivalDelay = 0.2f;     // after the build, before the mark flies
constexpr float kMarkFlight = 1.0f;       // the mark's flight to the bar
// Counted from the same start as the mark: the bar grows from 0.8 s to 1.8 s, while the boxes are
// rebuilt at 1.2 s. The rebuild therefore falls in the middle of the growth and must leave the
// bar's value alone.
constexpr float kBarGrowStart = 0.8f;     // the bar starts growing this long after the flight began
constexpr float kBarGrow = 1.0f;
constexpr float kArrivalDone = 1.2f;      // the mark goes and the boxes are rebuilt
constexpr float kPreviewSeconds = 1.5f;   // a box preview stays up this long
constexpr float kPreviewAbove = 250;      // the bubble's centre above the box's centre
constexpr float kPreviewSlotStride = 150;
constexpr float kScreenMargin = 24;
constexpr float kPageMargin = 60;      // kept free around Center when it is scaled to fit
constexpr const char* kIdleClip = "idle";

void Show(eng::Node* n, bool on) {
  if (n) n->SetActive(on);
}

void ShowChild(eng::Node* parent, const char* name, bool on) {
  if (parent)
    if (eng::Node* c = parent->Find(name)) c->SetActive(on);
}

// Each mark of a cell carries its own number, found as for example "icon/num". A mark without one
// is passed over.
void SetNum(eng::Node* cell, const char* mark, const std::string& text) {
  if (!cell) return;
  if (auto* t = dynamic_cast<eng::Text*>(cell->Find(std::string(mark) + "/num"))) t->SetText(text);
}

}  // namespace

void RegisterDailyChallengePage() {
  eng::RegisterNodeType(DailyChallengePanelItem::kType,
                        [](const std::string& name) { return std::make_unique<DailyChallengePanelItem>(name); });
}

DailyChallengePanelItem::DailyChallengePanelItem(std::string name) : HomePageItem(std::move(name)) {}

void DailyChallengePanelItem::Bind() {
  // Missing names are gathered and logged as one line. Binding goes on regardless, so the code
  // below has to test a pointer before using it.
  std::string missing;
  auto find = [&](const char* name, bool required = true) {
    eng::Node* n = FindDeep(name);
    if (!n && required) missing += std::string(missing.empty() ? "" : ", ") + name;
    return n;
  };
  DateText = dynamic_cast<eng::Text*>(find("DateText"));
  DateList = find("DateList");
  Slider = dynamic_cast<eng::Slider*>(find("Slider"));
  MineCount = dynamic_cast<eng::Text*>(find("MineCount"));
  // The strings are lookup keys and must match the layout letter for letter; a respelling here has
  // to be made there as well.
  ClaimBtn = dynamic_cast<eng::Button*>(find("CliamBtn"));
  ClaimNo = find("CliamNo");
  NoInternet = find("NoInternet");
  LockLevel = find("LockLevel");
  InfoPanel = find("InfoPanel");
  Waiting = find("Waiting");
  BoxsParent = find("BoxsParent");
  BoxsReward = find("BoxsReward");
  MoveIcon = find("MoveIcon");
  Goal = find("Goal");
  Center = find("Center");
  // Emptied first, so binding again does not append a second set. The order counts: BoxClick takes
  // sprite 0 for Coin, 1 for Tube and 2 for Undo.
  Rewards.clear();
  if (eng::Node* r = find("Rewards"))
    for (int i = 0; i < r->child_count(); ++i) Rewards.push_back(dynamic_cast<eng::Image*>(r->child(i)));
  if (Rewards.size() < 3) missing += std::string(missing.empty() ? "" : ", ") + "the three Rewards sprites";
  if (!missing.empty()) eng::LogError("ChallengesPanel: layout lacks " + missing);
}

// ---- page hooks ----

void DailyChallengePanelItem::OnPageCreated(HomeHub& hub) {
  hub_ = &hub;
  Bind();
  // These listeners are added when the page is created and not when it is shown, or each visit
  // would add one more and a tap would start the level several times.
  if (ClaimBtn) ClaimBtn->AddListener([this] { PlayChallenge(); });
  if (auto* retry = dynamic_cast<eng::Button*>(NoInternet ? NoInternet->FindDeep("Retry") : nullptr))
    retry->AddListener([this] {
      AudioManager::Instance().PlaySound(AudioConst::ButtonClick);
      StartFetch();
    });
  if (eng::Node* spinner = Waiting ? Waiting->FindDeep("Spinner") : nullptr)
    eng::Rotate(spinner, -360.f, 1.2f).SetRelative().SetEase(eng::Ease::Linear).SetLoops(-1);
  FitCenter();
}

void DailyChallengePanelItem::OnPageShown() {
  // Forgets a win that an earlier visit left unplayed; InitView asks the hub for a new one.
  sliderAniCount = 0;
  Show(LockLevel, false);
  Show(MoveIcon, false);
  Show(InfoPanel, false);
  Show(NoInternet, false);
  FitCenter();
  StartFetch();
}

void DailyChallengePanelItem::OnPageHidden() { eng::LogInfo("ChallengesPanel Disable"); }

void DailyChallengePanelItem::Update(float) {
  // The half-unit tolerance keeps rounding noise from refitting the page each frame.
  if (Center && std::abs(RectSize().y - fittedHeight_) > 0.5f) FitCenter();
}

void DailyChallengePanelItem::FitCenter() {
  if (!Center) return;
  fittedHeight_ = RectSize().y;
  const bool pad = AndroidHandle::CheckDeviceType() == GEnumDeviceType::Pad;
  float s = pad ? 0.8f : 1.f;
  const float h = RectSize().y;
  // The page is only ever shrunk: at a height of kCenterHeight + 60 the limit is exactly 1, and
  // below that it falls in proportion. The inner max keeps the scale above zero on a page shorter
  // than the margin, and a height of 0 leaves the device's own scale.
  if (h > 0) s = std::min(s, std::max(h - kPageMargin, 1.f) / kCenterHeight);  // a margin above the ribbon
  Center->scale = {s, s};
}

void DailyChallengePanelItem::StartFetch() {
  url = TimeUtils::NetworkTimeUrl();
  fetch_.Cancel();  // a fetch of an earlier activation is dropped (its request cancelled)
  Show(NoInternet, false);
  Show(Waiting, true);
  // Each fetch gets its own result object, so a cancelled one has no way to write into the result
  // of its successor.
  result_ = std::make_shared<WebTimeResult>();
  fetch_ = eng::StartRoutine(this, FetchRoutine(result_));
  // Being inactive is not enough to mean failure, since a routine may finish at once. Only an
  // outcome still at Running shows that it never got going.
  if (!fetch_.IsActive() && result_->outcome == WebTimeOutcome::Running) {
    eng::LogError("ChallengesPanel: the network-time routine could not be started");
    Show(Waiting, false);
    Show(NoInternet, true);
  }
}

eng::Routine DailyChallengePanelItem::FetchRoutine(std::shared_ptr<WebTimeResult> result) {
  // The shared pointer is held by value in this routine, so the result outlives a later StartFetch
  // that replaces result_.
  eng::Routine get = TimeUtils::GetWebTime(result);
  co_await get;
  // Hidden before the outcome is looked at, so success and failure both end the waiting display.
  Show(Waiting, false);
  if (result->outcome != WebTimeOutcome::Read) {
    eng::LogWarning("ChallengesPanel: no network time; the calendar stays hidden");
    Show(NoInternet, true);
    co_return;
  }
  _webNowTime = result->time;
  const CivilTime f = TimeUtils::Fields(_webNowTime);
  CurrentYear = f.year;
  CurrentMonth = f.month;
  CurrentDay = f.dayOfYear;
  // The day of the year on which this month begins. For 14 March in a common year, dayOfYear is 73
  // and 73 - 14 + 1 = 60, which is 1 March.
  NowMonthOneDayOfYear = f.dayOfYear - f.day + 1;
  GameStart::Instance().TimeNow = std::chrono::system_clock::time_point(TimeUtils::ToInstant(_webNowTime));
  // The marks and boxes are this year's: a record of an earlier year starts the new calendar.
  {
    const int year = CurrentYear;
    const int32_t marked = GameModel::Instance().PlayerData.ChallengeYear;
    // A record marked with a later year is left as it is, so a date that reads earlier does not
    // restart the calendar. This has to happen before InitView, which reads the marks.
    if (year > 0 && (marked == 0 || marked < year)) {
      eng::LogInfo("ChallengesPanel: the daily marks now belong to " + std::to_string(year));
      GameModel::Instance().Commit([year](::prismora::PlayerData& p) { p.FitChallengeYear(year); });
    }
  }
  InitView();
}

// ---- building ----

void DailyChallengePanelItem::InitView() {
  // Despite its name the value is a day of the year, the one just won, or 0 for none. The hub's
  // copy is cleared at once, so the next visit does not play the arrival again.
  sliderAniCount = hub_ ? hub_->dailyCollect() : 0;
  if (hub_) hub_->ClearDailyCollect();
  // The fault lists start afresh with each build, so a fault is logged once per build and not for
  // every lookup.
  loggedDays_.clear();
  loggedBoxes_ = false;
  Show(NoInternet, false);
  Show(LockLevel, GameModel::Instance().PlayerData.CurrentLevel < GameConst::ChallengeOpenLevel);
  Show(InfoPanel, true);
  // The day has to be chosen before the cells are built, because they draw the selection from
  // SelectDay.
  CheckSelectDay();
  SetDailyChallengeUI();
}

DailyChallengePanelItem::DayState DailyChallengePanelItem::ChallengeDay(int day) {
  const int32_t* v = GameModel::Instance().PlayerData.ChallengeInfo.get(day);
  // 0 means open and 1 means won. A missing entry or another value falls through to the logged
  // fault.
  if (v && (*v == 0 || *v == 1)) return *v == 1 ? DayState::Won : DayState::Open;
  // A record fault is remembered under the day, say 73, and a missing level under -73, so neither
  // keeps the other out of the log.
  if (std::find(loggedDays_.begin(), loggedDays_.end(), day) == loggedDays_.end()) {
    loggedDays_.push_back(day);
    eng::LogError("ChallengesPanel: ChallengeInfo " +
                  (v ? "holds " + std::to_string(*v) + " for day " : std::string("has no entry for day ")) +
                  std::to_string(day) + "; the day is shown closed");
  }
  return DayState::Bad;
}

DailyChallengePanelItem::BoxState DailyChallengePanelItem::BoxClaim(int index) {
  const auto* flags = GameModel::Instance().PlayerData.ChallengeRewardInfo.get(CurrentMonth);
  // The tests rely on their order: the flags must exist, then the index must be in range, and only
  // then is the flag read.
  const bool bad = !flags || index >= static_cast<int>(flags->size()) ||
                   ((*flags)[static_cast<size_t>(index)] != 0 && (*flags)[static_cast<size_t>(index)] != 1);
  if (!bad) return (*flags)[static_cast<size_t>(index)] == 1 ? BoxState::Claimed : BoxState::Unclaimed;
  // One flag covers the whole month, since a missing entry would otherwise be logged again for
  // each box.
  if (!loggedBoxes_) {
    loggedBoxes_ = true;
    eng::LogError("ChallengesPanel: ChallengeRewardInfo for month " + std::to_string(CurrentMonth) +
                  " is missing or not four flags of 0/1; such boxes are shown closed");
  }
  return BoxState::Bad;
}

bool DailyChallengePanelItem::HasLevel(int day) {
  if (LoadTable::Instance().DailyLevel(day)) return true;
  const int key = -day;  // logged once per build, apart from the record's faults
  if (std::find(loggedDays_.begin(), loggedDays_.end(), key) == loggedDays_.end()) {
    loggedDays_.push_back(key);
    eng::LogError("ChallengesPanel: the Daily table has no level for day " + std::to_string(day) +
                  "; the day is shown closed");
  }
  return false;
}

const std::vector<CustomChallengeReward>* DailyChallengePanelItem::Boxes() {
  // The result points into the loaded table and is not the caller's to free. Null stands for both
  // a missing and an empty table, so callers that test it may use back() freely.
  const auto& rows = LoadTable::Instance().ChallengeRewardDatas;
  return rows && !rows->empty() ? &*rows : nullptr;
}

void DailyChallengePanelItem::CheckSelectDay() {
  SelectDay = -1;
  // Walks back from today to the first of the month and stops at the latest open day: with today
  // 73, and 73 and 72 won, it takes 71. HasLevel is asked only about open days.
  for (int day = CurrentDay; day >= NowMonthOneDayOfYear && day >= 1; --day) {
    if (ChallengeDay(day) == DayState::Open && HasLevel(day)) {
      SelectDay = day;
      break;
    }
  }
  // The two are opposites: without a playable day the notice takes the place of the play button.
  Show(ClaimNo, SelectDay == -1);
  Show(ClaimBtn, SelectDay != -1);
}

int DailyChallengePanelItem::GetDaysInCurrentMonth(DateTime dateTime) { return TimeUtils::DaysInMonth(dateTime); }

void DailyChallengePanelItem::SetDailyChallengeUI() {
  // The clamp keeps the array index within 0 to 11 whatever the month holds; March gives index 2.
  if (DateText)
    DateText->SetText(std::string(GameConst::Moths[static_cast<size_t>(std::clamp(CurrentMonth, 1, 12) - 1)]) +
                      "   " + std::to_string(CurrentYear));
  // MineCollect counts over this many days, so it must be set before the boxes are built at the
  // end.
  AllMontjDays = GetDaysInCurrentMonth(_webNowTime);
  // The old highlight is forgotten because the cells are assigned anew. It stays null when no day
  // is selected, which Show accepts.
  LastSelect = nullptr;
  if (!DateList) return;
  for (int i = 0; i < DateList->child_count(); ++i) {
    auto* cell = dynamic_cast<eng::Button*>(DateList->child(i));
    if (!cell) continue;
    // Cell 0 is the first of the month. In a March that begins on day 60, cell 13 is day 73, shown
    // as 14.
    const int day = NowMonthOneDayOfYear + i;
    // The name carries the day: ChooseChallengeDayClick parses it and ArrivalAnimation finds the
    // cell by it, so its form must stay a plain number.
    cell->set_name(std::to_string(day));
    cell->SetActive(i < AllMontjDays);
    // Cells are reused between builds. Their listeners go before the early continue, so that cells
    // past the month's end lose theirs too.
    cell->RemoveAllListeners();
    if (i >= AllMontjDays) continue;
    ShowChild(cell, "select", day == SelectDay);
    if (day == SelectDay) LastSelect = cell->Find("select");
    const DayState state = ChallengeDay(day);
    // A future day is closed by the first test, so the table is not searched for its level and a
    // gap there is not logged yet.
    const bool closed = day > CurrentDay || state == DayState::Bad || !HasLevel(day);
    const bool won = state == DayState::Won;
    ShowChild(cell, "iconh", closed);
    ShowChild(cell, "icon", !closed);
    ShowChild(cell, "iconf", won);
    ShowChild(cell, "today", day == CurrentDay);
    // Only open days react to a tap; won and closed ones get no listener.
    if (!closed && !won) cell->AddListener([this, cell] { ChooseChallengeDayClick(cell); });
    const std::string num = std::to_string(i + 1);
    for (const char* mark : {"icon", "select", "iconh", "iconf"}) SetNum(cell, mark, num);
  }
  InitBoxSliderUI();
}

int DailyChallengePanelItem::MineCollect() const {
  const auto& info = GameModel::Instance().PlayerData.ChallengeInfo;
  int n = 0;
  for (int i = 0; i < AllMontjDays; ++i) {
    const int32_t* v = info.get(NowMonthOneDayOfYear + i);
    // Adds 1 for a won day and 0 for an open, missing or faulty one.
    n += v && *v == 1;
  }
  return n;
}

void DailyChallengePanelItem::InitBoxSliderUI() {
  // A rebuild also takes down an open preview and allows the next one.
  Show(BoxsReward, false);
  canOpen = true;
  const int mine = MineCollect();
  const auto* rows = Boxes();
  if (!rows) eng::LogError("ChallengesPanel: the ChallengeReward table is empty; no boxes shown");
  // The last row sets the bar's full range, so the table is expected in rising order of Num. The
  // floor of 1 prevents a division by zero further down.
  const int max = rows ? std::max(1, rows->back().Num) : 1;
  if (Slider) {
    // With a win waiting to be shown, 5 days won are first drawn as 4, and the arrival then grows
    // the bar to 5.
    Slider->SetRange(0, static_cast<float>(max));
    // While the bar grows after a win its tween owns the value.
    if (!barTween_.IsActive()) Slider->SetValue(static_cast<float>(sliderAniCount >= 1 ? mine - 1 : mine));
  }
  if (MineCount) MineCount->SetText(std::to_string(mine));
  if (BoxsParent) {
    const float width = Slider ? Slider->RectSize().x : BoxsParent->RectSize().x;
    for (int i = 0; i < BoxsParent->child_count(); ++i) {
      auto* btn = dynamic_cast<eng::Button*>(BoxsParent->child(i));
      if (!btn) continue;
      btn->RemoveAllListeners();
      if (!rows || i >= static_cast<int>(rows->size())) {
        btn->SetActive(false);
        continue;
      }
      btn->SetActive(true);
      // Copied, because the listeners below keep the row after this loop ends. For its place on
      // the bar, Num 7 of 28 on a width of 800 gives (0.25 - 0.5) * 800 = -200, and the last box
      // lands at +400, the right end.
      const CustomChallengeReward row = (*rows)[static_cast<size_t>(i)];
      // Each box sits over the bar at its share of the last box's count.
      btn->position.x = (static_cast<float>(row.Num) / static_cast<float>(max) - 0.5f) * width;
      if (auto* num = dynamic_cast<eng::Text*>(btn->Find("num"))) num->SetText(std::to_string(row.Num) + "days");
      const BoxState claim = BoxClaim(i);
      const bool reached = mine >= row.Num;
      const bool ready = claim == BoxState::Unclaimed && reached;
      eng::Node* icon = btn->Find("icon");
      Show(icon, ready);
      // Exactly one of the three icons shows: icon for a box ready to open, iconf for one reached
      // and claimed, and iconh for one not reached or with a faulty flag.
      ShowChild(btn, "iconh", !reached || claim == BoxState::Bad);
      ShowChild(btn, "iconf", reached && claim == BoxState::Claimed);
      if (ready) {
        btn->AddListener([this, row] { OpenBoxClick(row); });
        if (icon && icon->animation().HasClip(kIdleClip)) icon->animation().Play(kIdleClip);
      } else {
        // A box that cannot be opened shows a preview of its reward instead.
        btn->AddListener([this, btn, row] { BoxClick(btn, row); });
        if (icon && icon->animation_if_any()) icon->animation().Stop();
      }
    }
  }
  if (sliderAniCount > 0) {
    // Copied for the delayed call, which needs the day although ArrivalAnimation sets the member
    // back to 0.
    const int day = sliderAniCount;
    eng::Delay(this, kArrivalDelay, [this, day, mine] { ArrivalAnimation(day, mine); });
  }
}

void DailyChallengePanelItem::ArrivalAnimation(int day, int mineCollect) {
  // Must be cleared before the rebuild at the end; otherwise InitBoxSliderUI would hold the bar
  // back again and schedule another arrival, over and over.
  sliderAniCount = 0;
  eng::Node* cell = DateList ? DateList->Find(std::to_string(day)) : nullptr;
  if (MoveIcon && Goal && cell && cell->active_in_hierarchy()) {
    MoveIcon->SetWorldPosition(cell->LocalToWorld(cell->LocalRect().Center()));
    MoveIcon->SetActive(true);
    // The mark is first placed over the cell in world coordinates and then moved under Goal with
    // its world position kept, so the flight can aim at a point in Goal's own space.
    MoveIcon->SetParent(Goal, true);
    eng::LocalMove(MoveIcon, Goal->LocalRect().Center(), kMarkFlight).SetEase(eng::Ease::InOutQuad);
  } else {
    eng::LogWarning("ChallengesPanel: no calendar cell for day " + std::to_string(day) + "; the mark does not fly");
  }
  if (Slider) {
    eng::Slider* bar = Slider;
    barTween_ = eng::FloatTo(
                    bar, [bar] { return bar->value(); }, static_cast<float>(mineCollect), kBarGrow,
                    [bar](float v) { bar->SetValue(v); })
                    .SetDelay(kBarGrowStart)
                    .SetEase(eng::Ease::OutQuad);
  }
  eng::Delay(this, kArrivalDone, [this] {
    Show(MoveIcon, false);
    InitBoxSliderUI();
  });
}

// ---- taps ----

void DailyChallengePanelItem::ChooseChallengeDayClick(eng::Button* Btn) {
  if (!Btn) return;
  int day = 0;
  try {
    // stoi throws when the name is not a number or does not fit an int, and the selection then
    // stays as it was.
    day = std::stoi(Btn->name());
  } catch (...) {
    eng::LogError("ChallengesPanel: calendar cell \"" + Btn->name() + "\" is not a day");
    return;
  }
  Show(LastSelect, false);
  LastSelect = Btn->Find("select");
  Show(LastSelect, true);
  // The play button needs no update: a cell that can be tapped is an open day with a level, so
  // CheckSelectDay has already found a day and shown the button.
  SelectDay = day;
}

void DailyChallengePanelItem::PlayChallenge() {
  if (SelectDay < 1) {
    eng::LogWarning("ChallengesPanel: no day chosen; nothing to play");
    return;
  }
  AudioManager::Instance().PlaySound(AudioConst::ButtonClick);
  GameManager::Instance().StartDailyLevel(true, SelectDay);
  eng::LogInfo(std::to_string(SelectDay));
  if (hub_) hub_->CloseHome();
  else if (eng::PanelManager* pm = eng::PanelManager::Current()) pm->Close(MetaPanels::HomePanelNew);
}

void DailyChallengePanelItem::BoxClick(eng::Button* btn, const CustomChallengeReward& data) {
  // All boxes share one bubble, so taps are ignored until the current preview ends or the boxes
  // are rebuilt.
  if (!canOpen || !btn || !BoxsReward) return;
  canOpen = false;
  BoxsReward->SetParent(btn, false);
  BoxsReward->SetAsLastSibling();
  BoxsReward->SetLocalPosition({0, kPreviewAbove});
  BoxsReward->SetActive(true);
  // Keep the bubble on screen (the outer boxes sit near the edges).
  if (eng::App* app = eng::App::Current()) {
    // Measured only after the bubble is in place. With a view starting at 0 and a bubble whose
    // left edge is at -30, dx is 24 + 30 = 54. The right edge is tested only when the left one
    // fits.
    const eng::Rect r = BoxsReward->WorldRect();
    const eng::Rect view = app->view_rect();
    const float left = view.x + kScreenMargin, right = view.x + view.w - kScreenMargin;
    float dx = 0;
    if (r.x < left) dx = left - r.x;
    else if (r.x + r.w > right) dx = right - (r.x + r.w);
    if (dx != 0) BoxsReward->SetWorldPosition(BoxsReward->WorldPosition() + eng::Vec2{dx, 0});
  }
  std::string faults;
  const std::vector<RewardItem> items = ParseRewardText(data.Rewards, &faults);
  if (!faults.empty()) eng::LogWarning("ChallengesPanel: box reward \"" + data.Rewards + "\": " + faults);
  int shown = 0;
  // Counts the slots that will be filled, the smaller of slots and items. This takes a pass of its
  // own because centring needs the total before the first slot is placed.
  for (int k = 0; k < BoxsReward->child_count(); ++k) shown += k < static_cast<int>(items.size());
  for (int k = 0; k < BoxsReward->child_count(); ++k) {
    eng::Node* slot = BoxsReward->child(k);
    if (k >= static_cast<int>(items.size())) {
      slot->SetActive(false);
      continue;
    }
    slot->SetActive(true);
    // Three items stand at -150, 0 and 150, two at -75 and 75.
    slot->position.x = (static_cast<float>(k) - static_cast<float>(shown - 1) / 2.f) * kPreviewSlotStride;
    const RewardItem& item = items[static_cast<size_t>(k)];
    // Turns the item name into an index into Rewards. Another name gives -1, which sets no sprite,
    // though its count is still written.
    int which = item.Name == "Coin" ? 0 : item.Name == "Tube" ? 1 : item.Name == "Undo" ? 2 : -1;
    auto* image = dynamic_cast<eng::Image*>(slot);
    if (image && which >= 0 && which < static_cast<int>(Rewards.size()) && Rewards[static_cast<size_t>(which)])
      image->SetSprite(Rewards[static_cast<size_t>(which)]->sprite());
    if (auto* count = dynamic_cast<eng::Text*>(slot->Find("count"))) count->SetText(std::to_string(item.Count));
  }
  eng::Delay(this, kPreviewSeconds, [this] {
    Show(BoxsReward, false);
    canOpen = true;
  });
}

bool DailyChallengePanelItem::ClaimBox(int month, const CustomChallengeReward& data) {
  // The box's claim and its reward are one commit: a kill leaves both or neither.
  const auto* boxes = GameModel::Instance().PlayerData.ChallengeRewardInfo.get(month);
  // Ids count from 1 while flags count from 0, so Id 0 is refused as well as one past the end.
  if (!boxes || data.Id < 1 || data.Id > static_cast<int>(boxes->size())) {
    eng::LogError("ChallengesPanel: box " + std::to_string(data.Id) + " has no flag in month " +
                  std::to_string(month) + "; not opened");
    return false;
  }
  const size_t box = static_cast<size_t>(data.Id - 1);
  // Box 3 sets flag 2 and grants reward 7. OpenBoxClick passes the same Id + 4 to the popup, so
  // the two offsets have to change together.
  return GrantReward(data.Id + 4, [month, box](PlayerData& pd) {
    // The flags are looked up again in the record being committed, as the pointer above is
    // read-only and was used only for the range check.
    if (auto* m = pd.ChallengeRewardInfo.get(month)) (*m)[box] = 1;
  });
}

void DailyChallengePanelItem::OpenBoxClick(const CustomChallengeReward& data) {
  GameFireBaseReport::ReportEvent(FireBaseAnalyticConst::DailyRewardClaim, {FireBaseAnalyticConst::collectionId},
                                  std::vector<int32_t>{data.Id}, {EventParamType::Int});
  // A claim that fails ends here: no popup opens and the box stays as it was drawn.
  if (!ClaimBox(CurrentMonth, data)) return;
  if (eng::PanelManager* pm = eng::PanelManager::Current())
    pm->Open(MetaPanels::OpenBoxPanel, std::make_shared<OpenBoxPanelData>(data.Id + 4, true), eng::PanelLayer::Popup);
  // Redraws the box as claimed and swaps its listener for the preview, so a second tap does not
  // open it again. data refers to the row held by the listener that this call removes, so nothing
  // may use it afterwards.
  InitBoxSliderUI();
}

}  // namespace prismora

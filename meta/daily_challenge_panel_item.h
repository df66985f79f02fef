// DailyChallengePanelItem: page 1 of the home screen, the daily challenge calendar.
//
// Built from the template "ChallengesPanel" (its root node has this type). Each time the page
// becomes current it fetches network time (Waiting while it runs, NoInternet on any failure);
// the calendar of the current month is built only from that time, never from the device clock.
// Cells are the children of DateList (31), one per day of the month without weekday alignment:
// "iconh" a future day, "icon" today or a past day, "iconf" a won day, "select" the chosen day.
// Only a day that is neither future nor won can be chosen; the play button starts the chosen
// day's level. Days won this month fill Slider towards the four boxes of the ChallengeReward
// table: a box is ready at its Num and opens OpenBoxPanel with reward id Id + 4; a box not yet
// reached or already opened shows a preview bubble for 1.5 s. After a daily win the home screen
// hands over the day just won (HomeHub::dailyCollect), whose mark flies from its cell to the bar.
//
// Bad record entries (a day or month missing from ChallengeInfo / ChallengeRewardInfo, values
// other than 0 and 1) and days without a Daily level are logged and shown closed; the record is
// never changed by reading it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "common/home_page.h"
#include "core/load_table.h"
#include "engine/timer.h"
#include "engine/tween.h"
#include "engine/widgets.h"
#include "engine/widgets_extra.h"
#include "meta/time_utils.h"

namespace prismora {

class DailyChallengePanelItem : public HomePageItem {
 public:
  static constexpr const char* kType = "DailyChallengePanelItem";
  // Height of Center in layout units; the page scales it down to fit a shorter page.
  static constexpr float kCenterHeight = 1320;

  explicit DailyChallengePanelItem(std::string name = "");
  const char* type_name() const override { return kType; }

  // ---- page hooks ----
  void OnPageCreated(HomeHub& hub) override;
  void OnPageShown() override;
  void OnPageHidden() override;
  // Fits Center again when the page's height changed (a resized window).
  void Update(float dt) override;

  // ---- state ----
  DateTime _webNowTime{};
  int CurrentYear = 0, CurrentMonth = 0, CurrentDay = 0;
  int NowMonthOneDayOfYear = 0;
  int AllMontjDays = 0;
  int SelectDay = -1;
  eng::Node* LastSelect = nullptr;
  int sliderAniCount = 0;
  bool canOpen = true;
  std::string url;

  // ---- widgets ----
  eng::Text* DateText = nullptr;
  eng::Node* DateList = nullptr;
  eng::Slider* Slider = nullptr;
  eng::Text* MineCount = nullptr;
  eng::Button* ClaimBtn = nullptr;
  eng::Node* ClaimNo = nullptr;
  eng::Node* NoInternet = nullptr;
  eng::Node* LockLevel = nullptr;
  eng::Node* InfoPanel = nullptr;
  eng::Node* Waiting = nullptr;
  eng::Node* BoxsParent = nullptr;
  eng::Node* BoxsReward = nullptr;
  std::vector<eng::Image*> Rewards;  // coin, tube, undo sprites
  eng::Node* MoveIcon = nullptr;
  eng::Node* Goal = nullptr;
  eng::Node* Center = nullptr;

  // ---- building ----
  void InitView();
  void CheckSelectDay();
  void SetDailyChallengeUI();
  void InitBoxSliderUI();
  static int GetDaysInCurrentMonth(DateTime dateTime);

  // ---- taps ----
  void ChooseChallengeDayClick(eng::Button* Btn);
  void PlayChallenge();
  void BoxClick(eng::Button* btn, const CustomChallengeReward& data);
  void OpenBoxClick(const CustomChallengeReward& data);
  // Marks box data.Id of month as opened and grants its reward (Id + 4), one commit; false
  // (logged, nothing changed) when the month has no such box.
  static bool ClaimBox(int month, const CustomChallengeReward& data);

  // Days won this month (what the bar shows once any arrival animation is over).
  int MineCollect() const;
  // A network-time fetch is running.
  bool fetching() const { return fetch_.IsActive(); }
  // Outcome of the last fetch.
  WebTimeOutcome lastOutcome() const { return result_ ? result_->outcome : WebTimeOutcome::Running; }

 private:
  enum class DayState { Open, Won, Bad };
  enum class BoxState { Unclaimed, Claimed, Bad };
  // A day's record entry, logged once per build when missing or not 0/1.
  DayState ChallengeDay(int day);
  BoxState BoxClaim(int index);
  bool HasLevel(int day);
  void Bind();
  void FitCenter();
  void StartFetch();
  eng::Routine FetchRoutine(std::shared_ptr<WebTimeResult> result);
  void ArrivalAnimation(int day, int mineCollect);
  const std::vector<CustomChallengeReward>* Boxes();

  HomeHub* hub_ = nullptr;
  eng::TimerHandle fetch_;
  eng::TweenHandle barTween_;
  std::shared_ptr<WebTimeResult> result_;
  std::vector<int> loggedDays_;
  bool loggedBoxes_ = false;
  float fittedHeight_ = -1;
};

// Registers the node type "DailyChallengePanelItem" for templates.
void RegisterDailyChallengePage();

}  // namespace prismora

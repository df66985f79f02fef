/*
 * Keeps the home page's spin button in step with the player's level and remaining turns, and opens
 * the spin panel by itself or on a tap. Refresh reads the player record and starts or stops a
 * looping clip, built on the button when first needed. DailyPopUp and Clicked both run the model's
 * day check, report to analytics and then open the panel.
 */
#include "meta/spin_button.h"

#include <algorithm>

#include "common/game_const.h"
#include "common/panel_records.h"
#include "engine/animation.h"
#include "engine/panels.h"
#include "engine/widgets.h"
#include "platform/analytics.h"
#include "profile/audio_manager.h"
#include "profile/game_model.h"

namespace prismora {

namespace {

void OpenSpinPanel() {
  if (eng::PanelManager* pm = eng::PanelManager::Current())
    pm->Open(MetaPanels::SpinPanel, nullptr, eng::PanelLayer::Popup);
}

// A little shake and swell every two seconds, so a waiting turn catches the eye.
void EnsureIdleClip(eng::Node& btn) {
  eng::Animation& anim = btn.animation();
  // Built once per button, so the keys keep the rotation and scale the button had on that first
  // call.
  if (anim.HasClip(SpinButton::kIdleClip)) return;
  eng::AnimClip clip;
  clip.wrap = eng::AnimWrap::Loop;
  // The keys end at 0.6 s, so the button rests for the other 1.4 s of each loop.
  clip.length = 2.f;
  const float r = btn.rotation, sx = btn.scale.x, sy = btn.scale.y;
  clip.Add(eng::AnimTrack(eng::AnimProperty::Rotation,
                          {{0, r}, {0.12f, r - 12}, {0.24f, r + 12}, {0.36f, r - 8}, {0.48f, r + 5}, {0.6f, r}},
                          eng::AnimInterp::Smooth));
  clip.Add(eng::AnimTrack(eng::AnimProperty::ScaleX, {{0, sx}, {0.3f, sx * 1.1f}, {0.6f, sx}}, eng::AnimInterp::Smooth));
  clip.Add(eng::AnimTrack(eng::AnimProperty::ScaleY, {{0, sy}, {0.3f, sy * 1.1f}, {0.6f, sy}}, eng::AnimInterp::Smooth));
  anim.AddClip(SpinButton::kIdleClip, std::move(clip));
}

void StopIdle(eng::Node* btn) {
  // Another clip playing on the button is left alone.
  if (btn && btn->animation_if_any() && btn->animation_if_any()->current() == SpinButton::kIdleClip)
    btn->animation().Stop(true);
  if (btn) btn->decorative = false;
}

}  // namespace

void SpinButton::Refresh(eng::Button* spinBtn, eng::Node* spinPoint) {
  const PlayerData& pd = GameModel::Instance().PlayerData;
  if (pd.CurrentLevel < GameConst::SpinUnLockLevel) {
    if (spinPoint) spinPoint->SetActive(false);
    StopIdle(spinBtn);
    return;
  }
  if (spinPoint) spinPoint->SetActive(pd.SpinTimes > 2);
  if (!spinBtn) return;
  if (pd.SpinTimes > 0) {
    EnsureIdleClip(*spinBtn);
    // Without this check a repeated Refresh would start the shake over.
    if (spinBtn->animation().current() != kIdleClip) spinBtn->animation().Play(kIdleClip);
    // The shake is decoration: alone on screen it is drawn at the decorative frame rate.
    spinBtn->decorative = true;
  } else {
    StopIdle(spinBtn);
  }
}

bool SpinButton::DailyPopUp() {
  GameModel& model = GameModel::Instance();
  // The level is tested first, so at or below the unlock level the day check is not run from here.
  if (model.PlayerData.CurrentLevel <= GameConst::SpinUnLockLevel || !model.SpinPanelCanOpen()) return false;
  GameFireBaseReport::ReportEvent(FireBaseAnalyticConst::Spin_Pop, {FireBaseAnalyticConst::level},
                                  std::vector<int32_t>{model.PlayerData.CurrentLevel}, {EventParamType::Int});
  OpenSpinPanel();
  return true;
}

void SpinButton::Clicked(eng::Button* spinBtn) {
  AudioManager::Instance().PlaySound(AudioConst::ButtonClick);
  GameModel& model = GameModel::Instance();
  // The answer is dropped because a tap opens the panel either way; the report below carries the
  // turn count after the check.
  model.SpinPanelCanOpen();
  StopIdle(spinBtn);
  GameFireBaseReport::ReportEvent(FireBaseAnalyticConst::Spin_Icon_Click,
                                  {FireBaseAnalyticConst::level, FireBaseAnalyticConst::index},
                                  std::vector<int32_t>{model.PlayerData.CurrentLevel, model.PlayerData.SpinTimes},
                                  {EventParamType::Int, EventParamType::Int});
  OpenSpinPanel();
}

}  // namespace prismora

/*
 * Hooks the panel's two buttons to a fresh start of play: both click handlers play a sound, call
 * GameManager's StartLevel and then close the panel. The id taken on opening decides which level
 * is replayed and which one is reported.
 */
#include "core/lose_panel.h"

#include "core/game_manager.h"
#include "platform/analytics.h"
#include "platform/android_units.h"
#include "common/game_ad_tag_const.h"
#include "profile/audio_manager.h"
#include "common/game_const.h"

namespace prismora {

void LosePanel::OnOpen(std::shared_ptr<eng::PanelData> data) {
  // Data that is null or of another type leaves SPId as it was, 0 on a new panel; PlayBtnClick
  // would then pass the same arguments to StartLevel as SkipBtnClick.
  if (auto d = std::dynamic_pointer_cast<LosePanelData>(data)) SPId = d->SPId;
  SkipBtn = FindAs<eng::Button>("Content/Dialog/SkipBtn");
  PlayBtn = FindAs<eng::Button>("Content/Dialog/PlayBtn");
  if (SkipBtn) SkipBtn->AddListener([this] { SkipBtnClick(); });
  if (PlayBtn) PlayBtn->AddListener([this] { PlayBtnClick(); });
}

void LosePanel::SkipBtnClick() {
  AudioManager::Instance().PlaySound(AudioConst::ButtonClick);
  GameFireBaseReport::ReportEvent(FireBaseAnalyticConst::SPLevelSkip, {FireBaseAnalyticConst::level},
                                  std::vector<std::string>{std::to_string(SPId)}, {EventParamType::Int});
  AndroidUnits::ShowAD(GameAdTagConst::spLevelSkip, true);
  GameManager::Instance().StartLevel(true, 0, -1);
  Close();
}

void LosePanel::PlayBtnClick() {
  AudioManager::Instance().PlaySound(AudioConst::ButtonClick);
  GameManager::Instance().StartLevel(true, SPId, -1);
  Close();
}

}  // namespace prismora

#include "app/register_panels.h"

#include "core/board_panels.h"
#include "meta/collection_get_panel.h"
#include "meta/create_panel.h"
#include "meta/daily_challenge_panel_item.h"
#include "meta/home_panel_new.h"  // RegisterHomePanels
#include "meta/play_code_panel.h"
#include "meta/shop_panel.h"
#include "engine/panels.h"
#include "engine/widgets.h"
#include "profile/audio_manager.h"
#include "platform/android_handle.h"
#include "online/level_rank_panel.h"
#include "profile/daily_panels.h"
#include "online/profile_dialogs.h"
#include "profile/get_reward_panel.h"
#include "profile/move_panel.h"
#include "profile/sp_level_panels.h"
#include "profile/win_panel.h"

namespace prismora {

// Each subsystem adds its screens here, one line per panel type: pm.Register<WinPanel>(WinPanel::kType);
void RegisterAllPanels(eng::PanelManager& pm) {
  RegisterHomePanels(pm);     // HomePanelNew and its pages LevelsPanelItem, HomePanelItem
  RegisterPlatformPanels(pm);  // QuickBreakPanel
  RegisterBoardPanels(pm);     // GamePanel, LosePanel, TubeAddPanel, UndoAddPanel, GuideUIPanel
  pm.Register<MovePanel>(MovePanel::kType);
  pm.Register<WinPanel>(WinPanel::kType);
  pm.Register<GetRewardPanel>(GetRewardPanel::kType);
  pm.Register<SPLevelStartPanel>(SPLevelStartPanel::kType);
  pm.Register<SPTipPanel>(SPTipPanel::kType);
  pm.Register<SPWinPanel>(SPWinPanel::kType);
  pm.Register<LevelRanklPanel>(LevelRanklPanel::kType);
  RegisterSpinShopPanels(pm);  // SpinPanel, ShopPanel, NoADSPanel
  RegisterCollectionPanels(pm);  // CollectionGetPanel; node types CollectionPanelItem, CollectionItem
  pm.Register<DailyWinPanel>(DailyWinPanel::kType);
  pm.Register<OpenBoxPanel>(OpenBoxPanel::kType);
  RegisterDailyChallengePage();  // node type DailyChallengePanelItem (home page 1)
  RegisterProfilePanels(pm);  // SettingDialog, HeadPanel, AppraisalPanel
  // One click sound for every button, played here rather than by each handler.
  eng::Button::SetGlobalClickHook([](eng::Button& b) {
    if (b.click_sound) AudioManager::Instance().PlayTapSound();
  });
  pm.Register<CreatePanel>(CreatePanel::kType);
  pm.Register<PlayCodePanel>(PlayCodePanel::kType);
}

}  // namespace prismora

#include "meta/home_panel_new.h"

#include "common/event_id.h"
#include "core/game_manager.h"
#include "engine/events.h"
#include "engine/widgets.h"
#include "profile/audio_manager.h"
#include "common/game_const.h"
#include "profile/game_model.h"

namespace prismora {

void HomePanelNew::OnOpen(std::shared_ptr<eng::PanelData>) {
  if (auto* play = FindAs<eng::Button>("Center/PlayBtn")) {
    play->AddListener([this] {
      AudioManager::Instance().PlaySound(AudioConst::ButtonClick);
      // Resumes the level in progress (the board was kept), or starts the player's current level.
      Close();
      GameManager::Instance().StartLevel(false, 0, -1);
    });
  }
  eng::EventBus::Instance().Register(
      EventId::RefreshUserCoin, [this](int, const eng::EventArgs&) { Refresh(); }, token());
  Refresh();
}

void HomePanelNew::Refresh() {
  const PlayerData& d = GameModel::Instance().PlayerData;
  if (auto* coins = FindAs<eng::Text>("Top/CoinPlate/CoinText")) coins->SetText(std::to_string(d.Coin));
  if (auto* label = FindAs<eng::Text>("Center/PlayBtn/Label"))
    label->SetText("LEVEL " + std::to_string(d.CurrentLevel));
}

}  // namespace prismora

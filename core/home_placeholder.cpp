/*
 * Wires the play button to a click sound and a level start, and paints the coin balance and the
 * player's level on opening and on each coin event.
 */
#include "core/home_placeholder.h"

#include "core/event_id.h"
#include "core/game_manager.h"
#include "engine/events.h"
#include "engine/widgets.h"
#include "profile/audio_manager.h"
#include "profile/game_const.h"
#include "profile/game_model.h"

namespace prismora {

void HomePlaceholderPanel::OnOpen(std::shared_ptr<eng::PanelData>) {
  if (auto* play = FindAs<eng::Button>("Center/PlayBtn")) {
    play->AddListener([] {
      AudioManager::Instance().PlaySound(AudioConst::ButtonClick);
      // Resumes the level in progress, or starts the player's current level.
      GameManager::Instance().StartLevel(false, 0, -1);
    });
  }
  eng::EventBus::Instance().Register(
      EventId::RefreshUserCoin, [this](int, const eng::EventArgs&) { Refresh(); }, token());
  // The handler above covers later changes only, so the first values are painted here.
  Refresh();
}

// A widget the layout lacks is skipped, and its text is left out.
void HomePlaceholderPanel::Refresh() {
  const PlayerData& d = GameModel::Instance().PlayerData;
  if (auto* coins = FindAs<eng::Text>("Top/CoinText")) coins->SetText(std::to_string(d.Coin));
  if (auto* label = FindAs<eng::Text>("Center/PlayBtn/Label"))
    label->SetText("LEVEL " + std::to_string(d.CurrentLevel));
}

}  // namespace prismora

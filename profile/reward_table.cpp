#include "profile/reward_table.h"

#include <array>
#include <string>

#include "common/event_id.h"
#include "engine/events.h"
#include "engine/log.h"
#include "profile/game_model.h"

namespace prismora {

namespace {
constexpr std::array<RewardRow, 9> kRows = {{
    {200, 1, 5},
    {100, 1, 0},
    {50, 0, 2},
    {30, 0, 0},
    {10, 0, 0},
    {150, 0, 0},
    {150, 1, 0},
    {200, 1, 5},
    {300, 2, 10},
}};
}  // namespace

std::optional<RewardRow> RewardTableRow(int rewardId) {
  if (rewardId < 0 || rewardId >= static_cast<int>(kRows.size())) return std::nullopt;
  return kRows[static_cast<size_t>(rewardId)];
}

bool GrantReward(int rewardId) {
  auto row = RewardTableRow(rewardId);
  if (!row) {
    eng::LogWarning("reward: no reward with id " + std::to_string(rewardId) + "; nothing granted");
    return false;
  }
  if (row->Coins != 0) eng::EventBus::Instance().Send(EventId::AddCoin, {int32_t{row->Coins}});
  auto& pd = GameModel::Instance().PlayerData;
  pd.BottleAddLeft += row->BottleAddLeft;
  pd.UndosLeft += row->UndosLeft;
  // A grant is in storage as soon as it is granted (the coins were saved by AddCoin).
  if (row->BottleAddLeft != 0 || row->UndosLeft != 0) GameModel::Instance().SaveData();
  return true;
}

}  // namespace prismora

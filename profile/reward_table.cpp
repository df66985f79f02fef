/*
 * Turns a reward id into coins and props and pays them into the player's record. GrantReward looks
 * the row up, converts it to Goods and hands it to the game model together with the caller's own
 * change.
 */
#include "profile/reward_table.h"

#include <array>
#include <string>

#include "engine/log.h"
#include "profile/game_model.h"

namespace prismora {

namespace {
// A row's position is its reward id, so inserting or reordering rows changes what existing ids
// pay.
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
  // Negative ids are refused before the cast to size_t, which would make a huge index of them.
  if (rewardId < 0 || rewardId >= static_cast<int>(kRows.size())) return std::nullopt;
  return kRows[static_cast<size_t>(rewardId)];
}

Goods RewardRowGoods(const RewardRow& row) {
  Goods g;
  g.coins = row.Coins;
  g.tubes = row.BottleAddLeft;
  g.undos = row.UndosLeft;
  return g;
}

bool GrantReward(int rewardId, const GameModel::RecordChange& also) {
  auto row = RewardTableRow(rewardId);
  if (!row) {
    eng::LogWarning("reward: no reward with id " + std::to_string(rewardId) + "; nothing granted");
    return false;
  }
  // Coins, props and whatever the claim changes besides (chest progress, a box flag): one commit.
  GameModel::Instance().Grant(RewardRowGoods(*row), also);
  return true;
}

}  // namespace prismora

// The reward table: what each reward id grants. Shared by the level chest (ids 0..2) and the
// daily challenge's progress boxes (ids 5..8).
//
//   id  coins  extra tubes  undos
//   0   200    +1           +5
//   1   100    +1
//   2    50                 +2
//   3    30
//   4    10
//   5   150
//   6   150    +1
//   7   200    +1           +5
//   8   300    +2           +10
//
// A row is granted in one commit of the record (GameModel::Grant): coins and props together,
// with whatever else the claim changes, so a kill leaves all of it or none.
#pragma once

#include <optional>

#include "profile/game_model.h"

namespace prismora {

struct RewardRow {
  int Coins = 0;
  int BottleAddLeft = 0;
  int UndosLeft = 0;
};

// The row of a reward id; nullopt for an id outside 0..8.
std::optional<RewardRow> RewardTableRow(int rewardId);

// The goods of a row.
Goods RewardRowGoods(const RewardRow& row);
// Grants a row and applies also in the same commit. An unknown id is logged and grants nothing
// (false; also is not applied).
bool GrantReward(int rewardId, const GameModel::RecordChange& also = {});

}  // namespace prismora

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
// Granting sends the coins first (EventId::AddCoin, which saves the record), then adds the props
// to the record and saves it again, so nothing granted is lost to a crash.
#pragma once

#include <optional>

namespace prismora {

struct RewardRow {
  int Coins = 0;
  int BottleAddLeft = 0;
  int UndosLeft = 0;
};

// The row of a reward id; nullopt for an id outside 0..8.
std::optional<RewardRow> RewardTableRow(int rewardId);

// Grants a row: coins, then props. An unknown id is logged and grants nothing (false).
bool GrantReward(int rewardId);

}  // namespace prismora

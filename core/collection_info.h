// Collection items in the player record: kinds, owned and worn items, picture names.
//
// An item id is kind * 1000 + serial (1 Theme, 2 Tube, 3 Ball, 4 BG); the serial names its
// pictures ("GameBall_3"). The record owns a list of ids and wears one id per kind. Ids of
// another kind are tolerated everywhere: they have no worn field and no pictures.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/load_table.h"

namespace prismora {

struct PlayerData;

// The kind of an id (1..4), or 0 for an id of another kind.
int CollectionKindOf(int id);
// The default item of a kind (1001, 2001, 3001, 4001); 0 for another kind.
int DefaultCollectionId(int kind);
// Singular and plural names of a kind for texts and logs ("ball set"); "item" for another kind.
const char* CollectionKindName(int kind);
// Preview picture of an item in group "ShowIcon" ("GameTheme_2"); empty for an unknown kind.
std::string CollectionIconName(int id);

bool CollectionOwned(const PlayerData& pd, int id);
// The worn-item field of a kind; null for another kind.
int32_t* WornField(PlayerData& pd, int kind);
int32_t WornId(const PlayerData& pd, int kind);
// The id is the worn item of its kind.
bool CollectionWorn(const PlayerData& pd, int id);
// Wears the id (sets the worn field of its kind); false for an id of another kind.
bool WearCollection(PlayerData& pd, int id);
// (Owning an item is a trade: GameModel::Grant with the item in Goods::items.)

// The serial whose pictures the board draws for a kind: the worn id's serial when that id is of
// the kind, else the default's (1) with *fault describing why.
int WornSerial(const PlayerData& pd, CollectionButtonType kind, std::string* fault = nullptr);

// What is wrong with the owned list and the worn items against the table, one line each:
// duplicates and unknown ids in the owned list, worn ids that are not owned, not in the table or
// of the wrong kind. The record itself is left as it is.
std::vector<std::string> CollectionRecordFaults(const PlayerData& pd, const LoadTable& table);

}  // namespace prismora

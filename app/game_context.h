// The game's single instances in one place. Start-up and every test fixture go through here, so
// what exists, the order it is made in and what a test starts from cannot drift apart.
#pragma once

namespace prismora {

struct GameContext {
  // Wires the links from lower folders to higher ones (the player server for the record and the
  // play state, the play state for the level-end screens, the no-ads and debug answers for the
  // native bridge), then creates the single instances in layer order: native bridge receiver,
  // sound cues, content tables, level generator, player record, start-up, server client. The
  // play state (GameManager) is made when the first level starts, because it reads the loaded
  // record and tables when it is made. Safe to call again.
  static void Create();
  // Drops every single instance, highest layer first: the play state, the server client, the
  // player record (after it lets go of its store, so nothing is saved into a store that is going
  // away), the level generator, the tables, start-up (and the ratio factor), the sound cues, the
  // native bridge (layer, receiver, advert placement) and the recent analytics events; then
  // wires again, so the next use makes fresh instances that are linked as at start-up.
  static void Reset();
};

}  // namespace prismora

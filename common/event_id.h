// Event ids of the game's EventBus (the numbers of ids no longer sent stay unused).
#pragma once

namespace prismora {

enum EventId : int {
  CreateAccount = 102,        // the server's account answer
  UpdateRankData = 103,       // the server's ranking answer
  UpdateLevelRankData = 105,  // the server's answer to a level upload
  RankRefresh = 107,          // the profile was changed
  Point = 108,                // the spin panel closed; refresh the spin button
  BuyProductSucceeded = 110,  // a product was bought
  UpdateAudioSetting = 111,   // toggle the sound setting
  UpdateShakeSetting = 112,   // toggle the vibration setting
  ReviewResult = 113,         // the store review's outcome
  AddCoin = 114,              // change the coin balance by a signed amount
  StepRefresh = 115,          // the moves left of a step-limited level
  RefreshUserCoin = 116,      // the coin balance changed
  RefreshCollection = 117,    // the worn collection items changed
  RefreshCollectionUI = 118,  // redraw the collection page
  RewardAd = 119,             // an advert's outcome [success, placement tag]
};

}  // namespace prismora

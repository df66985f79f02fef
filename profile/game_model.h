// GameModel: owner of the player record. Loads or creates it, saves it at the save points,
// and applies the record changes that arrive over the EventBus (coins, settings, purchases,
// the server's account and ranking answers).
//
// Save points: end of LoadData (not when the stored record has an empty Id), PutUserInfo,
// the CreateAccount and AddCoin handlers, app to background, app quitting, instance destroyed.
#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/events.h"
#include "profile/player_data.h"

namespace eng {
class KeyValueStore;
}

namespace prismora {

struct Data;                // one ranking row / the created account (online/)

class GameModel {
 public:
  // The store key of the record.
  static constexpr const char* kStoreKey = "PlayerData";

  static GameModel& Instance();
  // Drops the instance (saving first, as a destroyed instance does) - for tests.
  static void ResetForTests();
  // True when the instance exists (does not create it).
  static bool Exists();

  ~GameModel();
  GameModel(const GameModel&) = delete;
  GameModel& operator=(const GameModel&) = delete;

  // The record; every Part reads and writes its fields directly.
  ::prismora::PlayerData PlayerData;
  // Ranking caches from the last ranking answers (not saved).
  std::vector<Data> TopRanks;
  std::vector<Data> MyRanks;

  // The key-value store the record lives in (set by start-up before LoadData; not owned).
  void SetStore(eng::KeyValueStore* store) { store_ = store; }
  eng::KeyValueStore* store() const { return store_; }

  // Loads the stored record, or creates and saves a new one. A stored text that does not parse
  // is kept under "PlayerData.corrupt.<unix time>" and logged; a new record is started.
  void LoadData();
  // Fits the record's ids and counts to their ranges and to the loaded tables (CurrentLevel
  // 1..last level + 1, worn items in the collection table, ...); each change is logged as a
  // warning. True when something changed. LoadData calls it before its save.
  bool FitRanges();
  // Start-up, once the tables are loaded: FitRanges, and a save when it changed something
  // (unless the record waits for its account answer, which saves nothing until then).
  void FitToTables();
  // What is taken from the server's account answer: longer ids or nicknames are refused.
  static constexpr size_t kMaxServerIdLength = 64;
  static constexpr size_t kMaxNickNameLength = 24;  // characters
  // Writes the record's JSON under "PlayerData". False (logged) when there is no store or the
  // write fails.
  bool SaveData();
  // Uploads the profile (HttpManager::PutData) and saves.
  void PutUserInfo();
  // Refills the daily spins once per day of the month from level 10 on; true when refilled.
  bool SpinPanelCanOpen();

  // EventBus handlers (registered in this order when the instance is made).
  void CreateAccount(int eventId, const eng::EventArgs& args);
  void UpdateAudioSetting(int eventId, const eng::EventArgs& args);
  void UpdateShakeSetting(int eventId, const eng::EventArgs& args);
  void AddCoin(int eventId, const eng::EventArgs& args);
  void BuyProductSucceeded(int eventId, const eng::EventArgs& args);
  void UpdateRankData(int eventId, const eng::EventArgs& args);

  // App lifecycle: background (true) reports "level_out" and saves; quitting saves.
  void OnApplicationPause(bool pause);
  void OnApplicationQuit();

  // Grants a reward text ("Coin,100;Tube,1"): coins through EventId::AddCoin, tubes to
  // BottleAddLeft, undos to UndosLeft. Malformed pairs are logged and skipped; returns the
  // number of pairs granted.
  int GrantRewards(const std::string& rewardText);

  // The local clock (tests replace it).
  std::function<std::time_t()> now = [] { return std::time(nullptr); };
  // The server requests the record owner starts (HttpManager::CreateAccount / UpdateRank by
  // default; tests count them instead).
  std::function<void()> requestAccount;
  std::function<void()> requestRank;

 private:
  GameModel();
  void RegisterHandlers();
  void UnregisterHandlers();
  void RequestAccount();
  void RequestRank();

  eng::KeyValueStore* store_ = nullptr;
  bool saveDeferred_ = false;  // a stored record without an account id: not saved by start-up
  eng::EventBus* bus_ = nullptr;
  std::vector<uint64_t> handlers_;
};

}  // namespace prismora

// GameModel: owner of the player record. Loads or creates it, saves it at the save points,
// and applies the record changes that arrive over the EventBus (coins, settings, purchases,
// the server's account and ranking answers).
//
// Goods: coins, props, the no-ads flag, owned items and progress counters change only through
// Grant / Spend / Trade / Commit, each one save of everything it changes, so a kill leaves the
// store with the whole trade or none of it.
//
// Save points: end of LoadData (not when the stored record has an empty Id), PutUserInfo,
// the CreateAccount handler, every trade, app to background, app quitting, instance destroyed.
// A save that fails is shown on screen ("Progress could not be saved: ..."); the record in memory
// keeps what the trade gave and the next save point (and quitting) writes it again.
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

  // The record. Screens read it directly; goods (coins, props, no-ads, owned items, progress
  // counters) change only through Grant / Spend / Trade / Commit below.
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
  // Fits NickName (printable, at most 24 characters) and UserIcon (1..8) to what an upload may
  // carry; one text per change. Part of FitRanges.
  void FitProfile(std::vector<std::string>* changes);
  // Start-up, once the tables are loaded: FitRanges, and a save when it changed something
  // (unless the record waits for its account answer, which saves nothing until then).
  void FitToTables();
  // What is taken from the server's account answer: longer ids or nicknames are refused.
  static constexpr size_t kMaxServerIdLength = 64;
  static constexpr size_t kMaxNickNameLength = 24;  // characters
  static constexpr int kAvatarCount = 8;             // avatars 1..8
  // Writes the record's JSON under "PlayerData". False (logged) when there is no store or the
  // write fails.
  bool SaveData();
  // Asks the server for an account when the record has none and no request is under way;
  // true when it asked. The answer (or its failure: EventId::CreateAccount with no values)
  // arrives as EventId::CreateAccount.
  bool AskForAccount();
  // True while an account request is under way.
  bool AccountAsked() const { return accountAsked_; }
  // Uploads the profile (HttpManager::PutData) and saves.
  void PutUserInfo();
  // Refills the daily spins once per date from level 10 on; true when refilled.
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

  // ---- goods ----
  // What else a trade changes in the same commit (chest progress, spin counts, worn items, box
  // states); it runs on the record after the goods moved.
  using RecordChange = std::function<void(::prismora::PlayerData&)>;
  // Adds goods (counts saturate at INT32_MAX), applies also, announces RefreshUserCoin when the
  // balance changed, and saves once. True: the trade is in the record (SaveData's result tells
  // whether it also reached storage: see Unsaved()).
  bool Grant(const Goods& goods, const RecordChange& also = {});
  // Takes cost when the record holds it; false (and nothing changes) when it does not.
  bool Spend(const Goods& cost, const RecordChange& also = {});
  // Spend and Grant as one commit.
  bool Trade(const Goods& cost, const Goods& goods, const RecordChange& also = {});
  // A change of progress counters alone (a won level, a refilled wheel), one commit.
  void Commit(const RecordChange& change);
  // True while a save has failed and none has succeeded since (the record in memory is ahead).
  bool Unsaved() const { return unsaved_; }
  // Why the last save failed ("" when it did not).
  const std::string& SaveError() const { return saveError_; }

  // The goods of a reward text ("Coin,100;Tube,1": coins, extra tubes, undos). Malformed pairs
  // are logged and skipped; *pairs (when given) is the number read.
  static Goods RewardGoods(const std::string& rewardText, int* pairs = nullptr);
  // Grants a reward text in one commit; returns the number of pairs granted.
  int GrantRewards(const std::string& rewardText);

  // The local clock (tests replace it).
  std::function<std::time_t()> now = [] { return std::time(nullptr); };
  // The server requests the record owner starts (HttpManager::CreateAccount / UpdateRank by
  // default; tests count them instead).
  std::function<void()> requestAccount;
  // Called after every save that reached storage (the crash test reports each commit).
  std::function<void()> onSaved;
  std::function<void()> requestRank;

 private:
  GameModel();
  void RegisterHandlers();
  void UnregisterHandlers();
  void RequestAccount();
  void RequestRank();

  // Applies a trade (cost already checked) and saves once.
  void Apply(const Goods& cost, const Goods& goods, const RecordChange& also);
  // Tells the native layer about purchases whose goods are now stored.
  void AcknowledgeStored();

  eng::KeyValueStore* store_ = nullptr;
  bool unsaved_ = false;
  std::string saveError_;
  std::vector<std::string> unacknowledged_;  // purchases delivered but not yet in storage
  bool saveDeferred_ = false;
  bool accountAsked_ = false;  // an account request is under way  // a stored record without an account id: not saved by start-up
  eng::EventBus* bus_ = nullptr;
  std::vector<uint64_t> handlers_;
};

}  // namespace prismora

#include "profile/game_model.h"

#include "profile/endless_levels.h"

#include "profile/audio_manager.h"

#include <algorithm>
#include <limits>

#include "common/event_id.h"
#include "core/load_table.h"
#include "engine/input_field.h"
#include "engine/log.h"
#include "engine/storage.h"
#include "common/player_server.h"
#include "common/server_records.h"
#include "platform/analytics.h"
#include "platform/android_units.h"
#include "common/game_const.h"
#include "profile/player_names.h"
#include "profile/save_notice.h"

namespace prismora {

namespace {

// Characters (code points) of a UTF-8 text; a stray byte counts as one.
size_t Utf8Length(const std::string& s) {
  size_t n = 0;
  for (unsigned char c : s)
    if ((c & 0xC0) != 0x80) ++n;
  return n;
}

std::unique_ptr<GameModel>& Slot() {
  static std::unique_ptr<GameModel> instance;
  return instance;
}
}  // namespace

GameModel& GameModel::Instance() {
  auto& s = Slot();
  if (!s) {
    s.reset(new GameModel());
    s->RegisterHandlers();
  }
  return *s;
}

bool GameModel::Exists() { return Slot() != nullptr; }

void GameModel::ResetForTests() { Slot().reset(); }

GameModel::GameModel() : PlayerData("", "") {}

GameModel::~GameModel() {
  // Destroying the owner is a save point (only when a store was given: a model that never
  // loaded has nothing of the player's to write).
  if (store_ && store_->IsOpen()) SaveData();
  UnregisterHandlers();
}

void GameModel::RegisterHandlers() {
  bus_ = &eng::EventBus::Instance();
  auto reg = [&](int id, void (GameModel::*fn)(int, const eng::EventArgs&)) {
    handlers_.push_back(bus_->Register(id, [this, fn](int eventId, const eng::EventArgs& args) {
      (this->*fn)(eventId, args);
    }));
  };
  reg(EventId::CreateAccount, &GameModel::CreateAccount);
  reg(EventId::UpdateAudioSetting, &GameModel::UpdateAudioSetting);
  reg(EventId::UpdateShakeSetting, &GameModel::UpdateShakeSetting);
  reg(EventId::AddCoin, &GameModel::AddCoin);
  reg(EventId::BuyProductSucceeded, &GameModel::BuyProductSucceeded);
  reg(EventId::UpdateRankData, &GameModel::UpdateRankData);
}

void GameModel::UnregisterHandlers() {
  // The bus belongs to the app; only touch it while it is still the one in use.
  if (bus_ && bus_ == &eng::EventBus::Instance())
    for (auto h : handlers_) bus_->Unregister(h);
  handlers_.clear();
  bus_ = nullptr;
}

void GameModel::RequestAccount() {
  accountAsked_ = true;
  if (requestAccount)
    requestAccount();
  else if (PlayerServer* server = PlayerServer::Get("CreateAccount"))
    server->CreateAccount();
}

bool GameModel::AskForAccount() {
  if (!PlayerData.Id.empty() || accountAsked_) return false;
  RequestAccount();
  return true;
}

void GameModel::RequestRank() {
  if (requestRank)
    requestRank();
  else if (PlayerServer* server = PlayerServer::Get("UpdateRank"))
    server->UpdateRank();
}

// ---- loading and saving ----

void GameModel::LoadData() {
  if (!store_ || !store_->IsOpen()) {
    eng::LogError("PlayerData: no key-value store is open; playing with a new record that is not saved");
    PlayerData = ::prismora::PlayerData("", "");
    return;
  }
  std::string text = store_->GetString(kStoreKey, "");
  bool fresh = text.empty() || text == "null";
  if (!fresh) {
    ::prismora::PlayerData loaded("", "");
    std::string error;
    std::vector<std::string> memberErrors;
    bool parsed = ::prismora::PlayerData::FromJsonText(text, &loaded, &error, &memberErrors);
    if (!parsed || !memberErrors.empty()) {
      // Keep the stored text exactly as it was, under a key of its own, before anything
      // overwrites "PlayerData".
      std::string aside = std::string(kStoreKey) + ".corrupt." + std::to_string(static_cast<long long>(now()));
      std::string key = aside;
      for (int n = 2; store_->HasKey(key); ++n) key = aside + "-" + std::to_string(n);
      bool kept = store_->SetString(key, text);
      std::string what = parsed ? "members that cannot be read as stored: " : error;
      for (size_t i = 0; i < memberErrors.size(); ++i) what += (i ? "; " : "") + memberErrors[i];
      eng::LogError("PlayerData: the stored record cannot be read as it is (" + what + "); " +
                    (kept ? "the stored text is kept under \"" + key + "\""
                          : std::string("the stored text could not be copied aside")) +
                    (parsed ? "" : "; starting with a new record"));
      if (!kept) {
        // Never overwrite the only copy: play on with a record that is not saved.
        PlayerData = parsed ? loaded : ::prismora::PlayerData("", "");
        store_ = nullptr;
        eng::LogError("PlayerData: saving is off for this run so the stored text is not lost");
        return;
      }
    }
    if (!parsed) {
      fresh = true;
    } else {
      PlayerData = std::move(loaded);
      if (!PlayerData.Id.empty() && !IsSendablePlayerId(PlayerData.Id)) {
        // No request could carry it: the record asks for a new account as if it had none.
        eng::LogWarning("PlayerData: the stored account id (" + std::to_string(PlayerData.Id.size()) +
                        " bytes) cannot be sent to the server; a new account is requested");
        PlayerData.Id.clear();
      }
      if (PlayerData.Id.empty()) {
        // The account answer never arrived: ask again; nothing is repaired or saved now (values
        // out of range are fitted in memory and reach storage at the next save point).
        saveDeferred_ = true;
        FitRanges();
        RequestAccount();
        return;
      }
      RequestRank();
    }
  }
  if (fresh) {
    PlayerData = ::prismora::PlayerData("", "");
    // A name from the first start on, so no screen shows a blank one; the account request
    // sends it to the server.
    PlayerData.NickName = SuggestName();
    RequestAccount();
  }

  // Collection repair: an old record that holds the bare id 1 goes back to the defaults.
  auto& ids = PlayerData.CollectionDataIds;
  if (std::find(ids.begin(), ids.end(), 1) != ids.end()) {
    ids.clear();
    PlayerData.ThemeId = GameConst::DefaultTheme;
    PlayerData.TubeId = GameConst::DefaultTube;
    PlayerData.BallId = GameConst::DefaultBall;
    PlayerData.BGId = GameConst::DefaultBG;
    ids = {GameConst::DefaultTheme, PlayerData.BallId, PlayerData.TubeId, PlayerData.BGId};
  }
  if (PlayerData.FirstOpenTimeStr.empty() || PlayerData.FirstOpenTimeStr == "0")
    PlayerData.FirstOpenTimeStr = ::prismora::PlayerData::FormatDate(now());
  FitRanges();
  SaveData();
}

// What the player server takes in an upload: a nickname of at most 24 printable characters and
// an avatar 1..8. A record holding anything else would have every upload refused.
void GameModel::FitProfile(std::vector<std::string>* changes) {
  std::string name = eng::utf8::Truncate(eng::utf8::Sanitize(PlayerData.NickName), kMaxNickNameLength);
  if (name != PlayerData.NickName) {
    changes->push_back("NickName of " + std::to_string(Utf8Length(PlayerData.NickName)) + " characters -> \"" +
                       name + "\"");
    PlayerData.NickName = std::move(name);
  }
  if (PlayerData.NickName.empty()) {
    // A record from before names were given at the first start: it gets one now.
    PlayerData.NickName = SuggestName();
    changes->push_back("empty NickName -> \"" + PlayerData.NickName + "\"");
  }
  if (PlayerData.UserIcon < 1 || PlayerData.UserIcon > kAvatarCount) {
    changes->push_back("UserIcon " + std::to_string(PlayerData.UserIcon) + " -> 1");
    PlayerData.UserIcon = 1;
  }
}

bool GameModel::FitRanges() {
  const LoadTable& tables = LoadTable::Instance();
  ::prismora::PlayerData::Limits limits;
  // The levels go on past the table (EndlessLevels) up to the highest level number.
  if (!tables.levels.empty()) limits.lastLevel = std::max(tables.levels.rbegin()->first, kMaxLevelNumber);
  if (!tables.collectionAllDatas.empty())
    limits.itemKnown = [&tables](int32_t id) { return tables.Collection(id) != nullptr; };
  std::vector<std::string> changes = PlayerData.FitRanges(limits);
  FitProfile(&changes);
  if (changes.empty()) return false;
  std::string line = "PlayerData: values out of range changed: ";
  for (size_t i = 0; i < changes.size(); ++i) line += (i ? "; " : "") + changes[i];
  eng::LogWarning(line);
  return true;
}

void GameModel::FitToTables() {
  if (FitRanges() && !saveDeferred_ && store_) SaveData();
}

bool GameModel::SaveData() {
  if (!store_ || !store_->IsOpen()) {
    eng::LogError("PlayerData: not saved, no key-value store is open");
    return false;
  }
  if (!store_->SetString(kStoreKey, PlayerData.ToJsonText())) {
    // The record in memory keeps everything; the next save point writes it again.
    saveError_ = store_->LastError().empty() ? "the store refused the write" : store_->LastError();
    eng::LogError("PlayerData: saving the record failed (" + saveError_ + "); kept in memory, tried again at the next save");
    unsaved_ = true;
    ShowSaveNotice(saveError_);
    return false;
  }
  if (unsaved_) {
    eng::LogInfo("PlayerData: saved again after a failed save");
    HideSaveNotice();
  }
  unsaved_ = false;
  saveError_.clear();
  AcknowledgeStored();
  if (onSaved) onSaved();
  return true;
}

void GameModel::AcknowledgeStored() {
  std::vector<std::string> stored;
  stored.swap(unacknowledged_);
  for (const std::string& product : stored) AndroidUnits::AcknowledgePurchase(product);
}

void GameModel::PutUserInfo() {
  if (PlayerServer* server = PlayerServer::Get("PutData"))
    server->PutData(PlayerData.Id, PlayerData.CurrentLevel, PlayerData.NickName, PlayerData.UserIcon, -1);
  SaveData();
}

bool GameModel::SpinPanelCanOpen() {
  if (PlayerData.CurrentLevel < GameConst::SpinUnLockLevel) return false;
  std::time_t t = now();
  std::tm tm{};
  localtime_r(&t, &tm);
  // The whole date: the same day of a later month is another day.
  const std::string today = ::prismora::PlayerData::FormatDate(t);
  if (PlayerData.SpinRefilledOn(today)) return false;
  const int day = tm.tm_mday;
  Commit([day, today](::prismora::PlayerData& p) {
    p.SpinTimes = GameConst::SpinMaxCount;
    p.SpinOpenDay = day;
    p.SpinOpenDate = today;
  });
  return true;
}

// ---- handlers ----

void GameModel::CreateAccount(int eventId, const eng::EventArgs& args) {
  if (eventId != EventId::CreateAccount) return;
  accountAsked_ = false;
  if (args.empty()) return;  // the request failed; the next start (or a retry) asks again
  auto* answer = eng::ArgRecord<PlayerDataJson>(args, 0);
  if (!answer) {
    eng::LogWarning("GameModel.CreateAccount: the first argument is not an account answer; ignored");
    return;
  }
  if (!answer->hasData) return;
  // What the server sends is stored for good: an id the game cannot send back (it would make
  // every later request fail and no new account would ever be asked for) refuses the answer;
  // a nickname too long or with control characters is not taken.
  const std::string& id = answer->data.id;
  if (!IsSendablePlayerId(id)) {
    eng::LogWarning("GameModel.CreateAccount: the server's account id (" + std::to_string(id.size()) +
                    " bytes) is not 1 to " + std::to_string(kMaxServerIdLength) +
                    " letters, digits, '-' or '_'; answer refused, the record is unchanged");
    return;
  }
  const std::string& name = answer->data.nickname;
  size_t nameLength = Utf8Length(name);
  bool nameFits = nameLength <= kMaxNickNameLength && eng::utf8::Sanitize(name) == name;
  if (!nameFits) {
    eng::LogWarning("GameModel.CreateAccount: the server's nickname (" + std::to_string(nameLength) +
                    " characters) is longer than " + std::to_string(kMaxNickNameLength) +
                    " characters or holds control characters; nickname refused");
  }
  PlayerData.Id = id;
  // The account was asked for with the record's name; a name the player chose while the answer
  // was on its way is kept and uploaded rather than replaced by the one sent before.
  const bool renamed = !PlayerData.NickName.empty() && name != PlayerData.NickName;
  if (nameFits && PlayerData.NickName.empty()) PlayerData.NickName = name;
  saveDeferred_ = false;
  RequestRank();
  eng::EventBus::Instance().Send(EventId::RefreshUserCoin);
  if (renamed) PutUserInfo();
  else SaveData();
}

void GameModel::UpdateAudioSetting(int eventId, const eng::EventArgs&) {
  if (eventId != EventId::UpdateAudioSetting) return;
  PlayerData.OpenedAudio = !PlayerData.OpenedAudio;
  AudioManager::Instance().ApplySoundSetting();
}

void GameModel::UpdateShakeSetting(int eventId, const eng::EventArgs&) {
  if (eventId != EventId::UpdateShakeSetting) return;
  PlayerData.OpenedShake = !PlayerData.OpenedShake;
}

void GameModel::AddCoin(int eventId, const eng::EventArgs& args) {
  if (eventId != EventId::AddCoin) return;
  const int32_t* amount = eng::ArgInt(args, 0);
  if (!amount) {
    eng::LogWarning("GameModel.AddCoin: expected one int32 amount; ignored");
    return;
  }
  // A signed change with no bounds of the game's own (spenders check the balance first); it
  // saturates at the int32 range of the stored field.
  Grant(Goods::Coins(*amount));
}

void GameModel::BuyProductSucceeded(int eventId, const eng::EventArgs& args) {
  if (eventId != EventId::BuyProductSucceeded) return;
  const std::string* product = eng::ArgText(args, 0);
  if (!product) {
    eng::LogWarning("GameModel.BuyProductSucceeded: expected a product id text; ignored");
    return;
  }
  const LoadTable& tables = LoadTable::Instance();
  Goods goods;
  bool known = false;
  const ShopData* noAds = tables.Shop(4);
  if (noAds && !noAds->ProductId.empty() && *product == noAds->ProductId) {
    goods.noAds = true;
    known = true;
  }
  struct Pack {
    const char* id;
    int shopRow;
    int props;
  };
  static const Pack kPacks[] = {{"special_pack", 1, 1}, {"mega_pack", 2, 5},  {"super_pack", 3, 10},
                                {"1000coins", 5, 0},    {"3500coins", 6, 0}, {"8000coins", 7, 0}};
  for (const Pack& p : kPacks) {
    if (known || *product != p.id) continue;
    known = true;
    if (const ShopData* row = tables.Shop(p.shopRow)) {
      goods.coins = static_cast<int32_t>(std::clamp<int64_t>(row->CoinCount, 0, std::numeric_limits<int32_t>::max()));
    } else {
      eng::LogError("GameModel.BuyProductSucceeded: shop row " + std::to_string(p.shopRow) + " for \"" + *product +
                    "\" is missing; no coins delivered");
    }
    goods.undos = p.props;
    goods.tubes = p.props;
  }
  if (!known) {
    eng::LogWarning("GameModel.BuyProductSucceeded: unknown product id \"" + *product + "\"; nothing delivered");
    return;
  }
  // The whole delivery is one commit; the native layer hears that the purchase is done only
  // once its goods are in storage (a failed save acknowledges it at the next save that works).
  unacknowledged_.push_back(*product);
  Grant(goods);
  if (goods.noAds) AndroidUnits::ShowBanner(false);
}

void GameModel::UpdateRankData(int eventId, const eng::EventArgs& args) {
  if (eventId != EventId::UpdateRankData) return;
  auto* answer = eng::ArgRecord<PlayerRankJson>(args, 0);
  if (!answer || !answer->hasData) return;
  TopRanks = answer->data.topRanks;
  MyRanks = answer->data.myRanks;
}

// ---- app lifecycle ----

void GameModel::OnApplicationPause(bool pause) {
  if (!pause) return;
  GameFireBaseReport::ReportEvent(FireBaseAnalyticConst::OutGame, {FireBaseAnalyticConst::level},
                                  std::vector<std::string>{std::to_string(PlayerData.CurrentLevel)},
                                  {EventParamType::Int});
  SaveData();
}

void GameModel::OnApplicationQuit() { SaveData(); }

// ---- goods ----

bool GameModel::Grant(const Goods& goods, const RecordChange& also) {
  Apply(Goods{}, goods, also);
  return true;
}

bool GameModel::Spend(const Goods& cost, const RecordChange& also) { return Trade(cost, Goods{}, also); }

bool GameModel::Trade(const Goods& cost, const Goods& goods, const RecordChange& also) {
  if (!PlayerData.CanPay(cost)) {
    eng::LogInfo("PlayerData: " + cost.Text() + " not held; nothing traded");
    return false;
  }
  Apply(cost, goods, also);
  return true;
}

void GameModel::Commit(const RecordChange& change) { Apply(Goods{}, Goods{}, change); }

void GameModel::Apply(const Goods& cost, const Goods& goods, const RecordChange& also) {
  const int32_t coinsBefore = PlayerData.Coin;
  PlayerData.Exchange(cost, goods);
  if (also) also(PlayerData);
  // Coin labels and flights react to the announcement; the record is saved after it, whole.
  if (PlayerData.Coin != coinsBefore) eng::EventBus::Instance().Send(EventId::RefreshUserCoin);
  SaveData();
}

Goods GameModel::RewardGoods(const std::string& rewardText, int* pairs) {
  std::string error;
  std::vector<RewardItem> items = ParseRewardText(rewardText, &error);
  if (!error.empty()) eng::LogError("reward text \"" + rewardText + "\": " + error + " (skipped)");
  Goods goods;
  for (const RewardItem& r : items) {
    const int64_t n = r.Count;
    if (n < 0) {
      eng::LogError("reward text \"" + rewardText + "\": " + r.Name + " " + std::to_string(n) +
                    " is not a good (skipped)");
      continue;
    }
    if (r.Name == "Coin") goods.coins = ::prismora::PlayerData::SaturatingAdd(goods.coins, n);
    else if (r.Name == "Tube") goods.tubes = ::prismora::PlayerData::SaturatingAdd(goods.tubes, n);
    else if (r.Name == "Undo") goods.undos = ::prismora::PlayerData::SaturatingAdd(goods.undos, n);
  }
  if (pairs) *pairs = static_cast<int>(items.size());
  return goods;
}

int GameModel::GrantRewards(const std::string& rewardText) {
  int pairs = 0;
  Goods goods = RewardGoods(rewardText, &pairs);
  if (!goods.empty()) Grant(goods);
  return pairs;
}

}  // namespace prismora

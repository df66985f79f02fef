#include "profile/game_model.h"

#include "profile/audio_manager.h"

#include <algorithm>
#include <limits>

#include "common/event_id.h"
#include "core/load_table.h"
#include "engine/log.h"
#include "engine/storage.h"
#include "common/player_server.h"
#include "common/server_records.h"
#include "platform/analytics.h"
#include "platform/android_units.h"
#include "common/game_const.h"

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
  reg(EventId::UpdateShakeSetting, &GameModel::UpdateShankSetting);
  reg(EventId::AddCoin, &GameModel::AddCoin);
  reg(EventId::BuyProductSuccessed, &GameModel::BuyProductSuccessed);
  reg(EventId::UpdateRankData, &GameModel::UpdateRankData);
  reg(EventId::UpdateWeekRankData, &GameModel::UpdateWeekRankData);
}

void GameModel::UnregisterHandlers() {
  // The bus belongs to the app; only touch it while it is still the one in use.
  if (bus_ && bus_ == &eng::EventBus::Instance())
    for (auto h : handlers_) bus_->Unregister(h);
  handlers_.clear();
  bus_ = nullptr;
}

void GameModel::RequestAccount() {
  if (requestAccount)
    requestAccount();
  else if (PlayerServer* server = PlayerServer::Get("CreateAccount"))
    server->CreateAccount();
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

bool GameModel::FitRanges() {
  const LoadTable& tables = LoadTable::Instance();
  ::prismora::PlayerData::Limits limits;
  if (!tables.levels.empty()) limits.lastLevel = tables.levels.rbegin()->first;
  if (!tables.collectionAllDatas.empty())
    limits.itemKnown = [&tables](int32_t id) { return tables.Collection(id) != nullptr; };
  std::vector<std::string> changes = PlayerData.FitRanges(limits);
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
    eng::LogError("PlayerData: saving the record failed");
    return false;
  }
  return true;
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
  if (tm.tm_mday == PlayerData.SpinOpenDay) return false;
  PlayerData.SpinTimes = GameConst::SpinMaxCount;
  PlayerData.SpinOpenDay = tm.tm_mday;
  return true;
}

// ---- handlers ----

void GameModel::CreateAccount(int eventId, const eng::EventArgs& args) {
  if (eventId != EventId::CreateAccount || args.empty()) return;
  auto* answer = eng::ArgRecord<PlayerDataJson>(args, 0);
  if (!answer) {
    eng::LogWarning("GameModel.CreateAccount: the first argument is not an account answer; ignored");
    return;
  }
  if (!answer->hasData) return;
  // What the server sends is stored for good: absurd sizes are refused, never saved.
  const std::string& id = answer->data.id;
  if (id.size() > kMaxServerIdLength) {
    eng::LogError("GameModel.CreateAccount: the server's account id is " + std::to_string(id.size()) +
                  " characters long (at most " + std::to_string(kMaxServerIdLength) + "); answer refused");
    return;
  }
  size_t nameLength = Utf8Length(answer->data.nickname);
  if (nameLength > kMaxNickNameLength) {
    eng::LogError("GameModel.CreateAccount: the server's nickname is " + std::to_string(nameLength) +
                  " characters long (at most " + std::to_string(kMaxNickNameLength) + "); nickname refused");
  }
  PlayerData.Id = id;
  if (nameLength <= kMaxNickNameLength) PlayerData.NickName = answer->data.nickname;
  saveDeferred_ = false;
  RequestRank();
  eng::EventBus::Instance().Send(EventId::RefreshUserCoin);
  SaveData();
}

void GameModel::UpdateAudioSetting(int eventId, const eng::EventArgs&) {
  if (eventId != EventId::UpdateAudioSetting) return;
  PlayerData.OpenedAudio = !PlayerData.OpenedAudio;
  AudioManager::Instance().ApplySoundSetting();
}

void GameModel::UpdateShankSetting(int eventId, const eng::EventArgs&) {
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
  // No bounds of the game's own; only the int32 range of the stored field.
  int64_t sum = static_cast<int64_t>(PlayerData.Coin) + *amount;
  sum = std::clamp<int64_t>(sum, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max());
  PlayerData.Coin = static_cast<int32_t>(sum);
  eng::EventBus::Instance().Send(EventId::RefreshUserCoin);
  SaveData();
}

void GameModel::BuyProductSuccessed(int eventId, const eng::EventArgs& args) {
  if (eventId != EventId::BuyProductSuccessed) return;
  const std::string* product = eng::ArgText(args, 0);
  if (!product) {
    eng::LogWarning("GameModel.BuyProductSuccessed: expected a product id text; ignored");
    return;
  }
  const LoadTable& tables = LoadTable::Instance();
  const ShopData* noAds = tables.Shop(4);
  if (noAds && !noAds->ProductId.empty() && *product == noAds->ProductId) {
    PlayerData.NoADS = true;
    AndroidUnits::ShowBanner(false);
    SaveData();  // paid for: in storage at once, so adverts stay away after a crash or restart
    return;
  }
  struct Pack {
    const char* id;
    int shopRow;
    int props;
  };
  static const Pack kPacks[] = {{"special_pack", 1, 1}, {"mega_pack", 2, 5},  {"super_pack", 3, 10},
                                {"1000coins", 5, 0},    {"3500coins", 6, 0}, {"8000coins", 7, 0}};
  for (const Pack& p : kPacks) {
    if (*product != p.id) continue;
    const ShopData* row = tables.Shop(p.shopRow);
    if (row) {
      eng::EventBus::Instance().Send(EventId::AddCoin, {static_cast<int32_t>(row->CoinCount)});
    } else {
      eng::LogError("GameModel.BuyProductSuccessed: shop row " + std::to_string(p.shopRow) + " for \"" + *product +
                    "\" is missing; no coins delivered");
    }
    PlayerData.UndosLeft += p.props;
    PlayerData.BottleAddLeft += p.props;
    // AddCoin saved the coins; the whole grant reaches storage now, not at the next save point.
    SaveData();
    return;
  }
  eng::LogWarning("GameModel.BuyProductSuccessed: unknown product id \"" + *product + "\"; nothing delivered");
}

void GameModel::UpdateRankData(int eventId, const eng::EventArgs& args) {
  if (eventId != EventId::UpdateRankData) return;
  auto* answer = eng::ArgRecord<PlayerRankJson>(args, 0);
  if (!answer || !answer->hasData) return;
  TopRanks = answer->data.topRanks;
  MyRanks = answer->data.myRanks;
}

void GameModel::UpdateWeekRankData(int eventId, const eng::EventArgs& args) {
  if (eventId != EventId::UpdateWeekRankData || args.empty()) return;
  auto* p = std::get_if<std::shared_ptr<eng::EventRecord>>(&args[0]);
  if (!p || !*p) return;
  auto week = std::dynamic_pointer_cast<PlayerWeekRankJson>(*p);
  if (!week || !week->hasData) return;
  weekRanks = week;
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

// ---- rewards ----

int GameModel::GrantRewards(const std::string& rewardText) {
  std::string error;
  std::vector<RewardItem> items = ParseRewardText(rewardText, &error);
  if (!error.empty()) eng::LogError("reward text \"" + rewardText + "\": " + error + " (skipped)");
  bool props = false;
  for (const RewardItem& r : items) {
    if (r.Name == "Coin") {
      eng::EventBus::Instance().Send(EventId::AddCoin, {static_cast<int32_t>(r.Count)});
    } else if (r.Name == "Tube") {
      PlayerData.BottleAddLeft += r.Count;
      props = true;
    } else if (r.Name == "Undo") {
      PlayerData.UndosLeft += r.Count;
      props = true;
    }
  }
  // Coins were saved by AddCoin; props are saved as soon as they are granted.
  if (props) SaveData();
  return static_cast<int>(items.size());
}

}  // namespace prismora

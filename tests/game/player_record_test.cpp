// The player record: stored form, loading with defaults, repair, unreadable records, the save
// points and the record owner's handlers.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "profile/audio_manager.h"
#include "profile/endless_levels.h"
#include "engine/audio.h"
#include "common/event_id.h"
#include "common/server_records.h"
#include <regex>

#include "common/game_const.h"
#include "spine_fixture.h"

namespace prismora::testing {
namespace {

using ojson = nlohmann::ordered_json;

class PlayerRecordTest : public SpineTest {};

TEST_F(PlayerRecordTest, NewRecordIsStoredMemberForMemberAndReloadsUnchanged) {
  // The constructor's record, before any load fills in the first-open date.
  EXPECT_EQ(PlayerData("", "").ToJsonText(), NewRecordText("0"));

  Model().LoadData();
  EXPECT_EQ(accountRequests_, 1);
  std::string stored = store().GetString(GameModel::kStoreKey, "<none>");
  // A new player has a readable name from the first start: a first and a family name.
  const std::string name = Model().PlayerData.NickName;
  EXPECT_TRUE(std::regex_match(name, std::regex("[A-Z][a-z]+ [A-Z][a-z]+"))) << name;
  EXPECT_EQ(stored, NewRecordText("2026-03-07", name));
  ojson j = ojson::parse(stored);
  ASSERT_EQ(j.size(), 32u);  // the 30, then ChallengeYear and SpinOpenDate
  EXPECT_EQ(j["ChallengeInfo"].size(), 366u);
  EXPECT_EQ(j["ChallengeRewardInfo"].size(), 12u);

  // Second start, one day later: the record (still without a server id) is used as stored and
  // nothing is written.
  ResetSpine();
  Model(kNow + 86400).LoadData();
  EXPECT_EQ(accountRequests_, 2);  // the account is asked for again
  EXPECT_EQ(rankRequests_, 0);
  EXPECT_EQ(store().GetString(GameModel::kStoreKey), stored);
  EXPECT_EQ(GameModel::Instance().PlayerData.ToJsonText(), stored);

  // With a server id the load saves again; the text is still the same.
  GameModel::Instance().PlayerData.Id = "abc123";
  ASSERT_TRUE(GameModel::Instance().SaveData());
  std::string withId = store().GetString(GameModel::kStoreKey);
  ResetSpine();
  Model(kNow + 86400).LoadData();
  EXPECT_EQ(store().GetString(GameModel::kStoreKey), withId);
  EXPECT_EQ(accountRequests_, 2);
  EXPECT_EQ(rankRequests_, 1);
  EXPECT_EQ(GameModel::Instance().PlayerData.FirstOpenTimeStr, "2026-03-07");
}

TEST_F(PlayerRecordTest, MapsKeepInsertionOrderAndTextsSurviveRoundTrip) {
  PlayerData p("id\"1", "名字 \\ nick");
  p.Steps[12] = 30;
  p.Steps[3] = 7;
  p.Steps[100] = 1;
  p.RankGetedRewardWeeks = {"2026-W10", ""};
  p.ChallengeRewardInfo[3] = {1, 0, 1};
  std::string text = p.ToJsonText();
  EXPECT_NE(text.find(R"("Steps":{"12":30,"3":7,"100":1})"), std::string::npos) << text;

  PlayerData back;
  std::string error;
  std::vector<std::string> memberErrors;
  ASSERT_TRUE(PlayerData::FromJsonText(text, &back, &error, &memberErrors)) << error;
  EXPECT_TRUE(memberErrors.empty());
  EXPECT_EQ(back.ToJsonText(), text);
  EXPECT_EQ(back.NickName, "名字 \\ nick");
  std::vector<int> order;
  for (const auto& [k, v] : back.Steps) order.push_back(k);
  EXPECT_EQ(order, (std::vector<int>{12, 3, 100}));
}

TEST_F(PlayerRecordTest, MissingMembersKeepDefaultsAndStoredCollectionsReplaceThem) {
  // An older record: no spin members, no challenge maps; a short owned list and two steps.
  store().SetString(GameModel::kStoreKey,
                    R"({"Id":"p1","Coin":250,"NickName":"Ann","CurrentLevel":12,"CollectionDataIds":[1001,3001,2001,4001,2003],)"
                    R"("Steps":{"5":9},"FirstOpenTimeStr":"2025-12-31","Unknown":{"x":1},"ChallengeInfo":{"3":1}})");
  Model().LoadData();
  const PlayerData& p = GameModel::Instance().PlayerData;
  EXPECT_EQ(p.Coin, 250);
  EXPECT_EQ(p.CurrentLevel, 12);
  EXPECT_EQ(p.UndosLeft, 5);
  EXPECT_EQ(p.BottleAddLeft, 2);
  EXPECT_TRUE(p.OpenedAudio);
  EXPECT_EQ(p.SpinOpenDay, 0);
  EXPECT_EQ(p.SpinTimes, 0);
  EXPECT_EQ(p.CollectionDataIds, (std::vector<int32_t>{1001, 3001, 2001, 4001, 2003}));
  EXPECT_EQ(p.FirstOpenTimeStr, "2025-12-31");
  // A stored map replaces the default one, it is not merged into it.
  EXPECT_EQ(p.ChallengeInfo.size(), 1u);
  EXPECT_EQ(p.ChallengeRewardInfo.size(), 12u);  // absent: the default
  // Saved in full form: all 32 members, then the member this version does not know, unchanged
  // (a later version's data survives a save by this one).
  ojson stored = ojson::parse(store().GetString(GameModel::kStoreKey));
  EXPECT_EQ(stored.size(), 33u);
  EXPECT_EQ(stored["SpinOpenDay"], 0);
  EXPECT_EQ(std::prev(stored.end()).key(), "Unknown");
  EXPECT_EQ(stored["Unknown"], ojson::parse(R"({"x":1})"));
}

TEST_F(PlayerRecordTest, CollectionIdOneIsRepairedToTheDefaults) {
  struct Case {
    const char* ids;
    bool repaired;
  };
  const Case cases[] = {
      {"[1]", true},
      {"[1001,1,2005,3004]", true},
      {"[2005,3004,1]", true},
      {"[1001,3001,2001,4001,2005]", false},
      {"[]", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ids);
    store().SetString(GameModel::kStoreKey, std::string(R"({"Id":"p1","CollectionDataIds":)") + c.ids +
                                                R"(,"ThemeId":1003,"TubeId":2005,"BallId":3004,"BGId":4002})");
    Model().LoadData();
    const PlayerData& p = GameModel::Instance().PlayerData;
    if (c.repaired) {
      EXPECT_EQ(p.CollectionDataIds, (std::vector<int32_t>{1001, 3001, 2001, 4001}));
      EXPECT_EQ(p.ThemeId, 1001);
      EXPECT_EQ(p.TubeId, 2001);
      EXPECT_EQ(p.BallId, 3001);
      EXPECT_EQ(p.BGId, 4001);
      EXPECT_NE(store().GetString(GameModel::kStoreKey).find(R"("CollectionDataIds":[1001,3001,2001,4001],)"
                                                             R"("ThemeId":1001,"TubeId":2001,"BallId":3001,"BGId":4001)"),
                std::string::npos);
    } else {
      EXPECT_EQ(p.ThemeId, 1003);
      EXPECT_EQ(p.TubeId, 2005);
    }
    ResetSpine();
  }
}

TEST_F(PlayerRecordTest, RecordWithoutServerIdIsNeitherRepairedNorSaved) {
  const std::string text = R"({"Id":"","Coin":40,"CollectionDataIds":[1],"FirstOpenTimeStr":"0"})";
  store().SetString(GameModel::kStoreKey, text);
  Model().LoadData();
  EXPECT_EQ(GameModel::Instance().PlayerData.Coin, 40);
  EXPECT_EQ(GameModel::Instance().PlayerData.CollectionDataIds, (std::vector<int32_t>{1}));
  EXPECT_EQ(store().GetString(GameModel::kStoreKey), text);
}

TEST_F(PlayerRecordTest, UnreadableRecordIsKeptAsideLoggedAndReplaced) {
  struct Case {
    const char* text;
    const char* logged;
    bool keepsRest;  // parsed as an object: the members that are fine are kept
  };
  const Case cases[] = {
      {R"({"Id":"p1","Coin":12)", "not valid JSON", false},
      {R"([1,2,3])", "not a JSON object", false},
      {"\"PlayerData\"", "not a JSON object", false},
      {R"({"Id":"p1","Coin":"lots","CurrentLevel":7,"Steps":{"x":1}})", "Coin: expected an integer", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    store().DeleteAll();
    store().SetString(GameModel::kStoreKey, c.text);
    eng::LogCapture log;
    Model().LoadData();
    EXPECT_TRUE(log.Contains(eng::LogLevel::Error, c.logged));
    const std::string aside = std::string("PlayerData.corrupt.") + std::to_string(static_cast<long long>(kNow));
    EXPECT_TRUE(log.Contains(eng::LogLevel::Error, aside));
    EXPECT_EQ(store().GetString(aside, "<none>"), c.text);
    const PlayerData& p = GameModel::Instance().PlayerData;
    if (c.keepsRest) {
      EXPECT_EQ(p.Id, "p1");
      EXPECT_EQ(p.CurrentLevel, 7);
      EXPECT_EQ(p.Coin, 0);
      EXPECT_TRUE(p.Steps.empty());
      EXPECT_TRUE(log.Contains(eng::LogLevel::Error, "Steps: key \"x\" is not a decimal integer"));
    } else {
      EXPECT_EQ(store().GetString(GameModel::kStoreKey), NewRecordText("2026-03-07", p.NickName));
    }
    ResetSpine();
  }
  // A second bad record in the same second does not overwrite the first one kept aside.
  store().DeleteAll();
  store().SetString(GameModel::kStoreKey, "first bad");
  Model().LoadData();
  ResetSpine();
  store().SetString(GameModel::kStoreKey, "second bad");
  Model().LoadData();
  const std::string aside = std::string("PlayerData.corrupt.") + std::to_string(static_cast<long long>(kNow));
  EXPECT_EQ(store().GetString(aside), "first bad");
  EXPECT_EQ(store().GetString(aside + "-2"), "second bad");
}

TEST_F(PlayerRecordTest, AddCoinChangesAnnouncesThenSaves) {
  store().SetString(GameModel::kStoreKey, R"({"Id":"p1","Coin":100})");
  GameModel& m = Model();
  m.LoadData();
  std::vector<int32_t> storedWhenAnnounced;
  app_->events().Register(EventId::RefreshUserCoin, [&](int, const eng::EventArgs&) {
    storedWhenAnnounced.push_back(ojson::parse(store().GetString(GameModel::kStoreKey))["Coin"].get<int32_t>());
    EXPECT_EQ(GameModel::Instance().PlayerData.Coin, -200);
  });
  app_->events().Send(EventId::AddCoin, {int32_t{-300}});
  EXPECT_EQ(m.PlayerData.Coin, -200);
  EXPECT_EQ(storedWhenAnnounced, (std::vector<int32_t>{100}));  // announced before the save
  EXPECT_EQ(ojson::parse(store().GetString(GameModel::kStoreKey))["Coin"], -200);

  // Wrong argument types change nothing.
  eng::LogCapture log;
  app_->events().Send(EventId::AddCoin, {std::string("50")});
  app_->events().Send(EventId::AddCoin, {});
  EXPECT_EQ(m.PlayerData.Coin, -200);
  EXPECT_EQ(log.Count(eng::LogLevel::Warning), 2);
}

// Sound switched off closes the audio device (nothing can play, so SDL's mixing thread need not
// run); switched on, the next cue opens it again.
TEST_F(PlayerRecordTest, SoundOffClosesTheAudioDevice) {
  setenv("SDL_AUDIODRIVER", "dummy", 1);  // a device that needs no sound card
  store().SetString(GameModel::kStoreKey, R"({"Id":"p1"})");
  GameModel& m = Model();
  m.LoadData();
  ASSERT_TRUE(m.PlayerData.OpenedAudio);
  eng::AudioPlayer& audio = app_->audio();
  audio.SetDeviceAllowed(true);
  EXPECT_FALSE(audio.device_open()) << "opened by the first cue, not before";
  AudioManager::Instance().PlaySound(AudioConst::ButtonClick);
  ASSERT_TRUE(audio.device_open());
  app_->events().Send(EventId::UpdateAudioSetting);
  EXPECT_FALSE(m.PlayerData.OpenedAudio);
  EXPECT_FALSE(audio.device_open());
  AudioManager::Instance().PlaySound(AudioConst::ButtonClick);
  EXPECT_FALSE(audio.device_open()) << "sound is off: nothing opens it";
  app_->events().Send(EventId::UpdateAudioSetting);
  EXPECT_FALSE(audio.device_open());
  AudioManager::Instance().PlaySound(AudioConst::ButtonClick);
  EXPECT_TRUE(audio.device_open()) << "sound on again: the next cue opens it";
  audio.SetDeviceAllowed(false);
}

TEST_F(PlayerRecordTest, SettingTogglesWaitForTheNextSavePoint) {
  store().SetString(GameModel::kStoreKey, R"({"Id":"p1"})");
  GameModel& m = Model();
  m.LoadData();
  std::string before = store().GetString(GameModel::kStoreKey);
  app_->events().Send(EventId::UpdateAudioSetting);
  EXPECT_FALSE(m.PlayerData.OpenedAudio);
  app_->events().Send(EventId::UpdateAudioSetting);
  app_->events().Send(EventId::UpdateShakeSetting);
  EXPECT_TRUE(m.PlayerData.OpenedAudio);
  EXPECT_FALSE(m.PlayerData.OpenedShake);
  EXPECT_EQ(store().GetString(GameModel::kStoreKey), before);
  // Going to the background is a save point and reports "level_out".
  m.OnApplicationPause(false);
  EXPECT_EQ(store().GetString(GameModel::kStoreKey), before);
  m.OnApplicationPause(true);
  EXPECT_EQ(ojson::parse(store().GetString(GameModel::kStoreKey))["OpenedShake"], false);
  const ReportedEvent* out = GameFireBaseReport::Last("level_out");
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(out->paramNames, (std::vector<std::string>{"level"}));
  EXPECT_EQ(out->params, (std::vector<std::string>{"1"}));
  EXPECT_EQ(out->paramTypes, (std::vector<std::string>{"1"}));
}

TEST_F(PlayerRecordTest, PurchasesAreStoredWholeAsSoonAsTheyAreDelivered) {
  LoadTable::Instance().LoadShopData();
  store().SetString(GameModel::kStoreKey, R"({"Id":"p1","Coin":10})");
  GameModel& m = Model();
  m.LoadData();
  app_->events().Send(EventId::BuyProductSucceeded, {std::string("mega_pack")});
  EXPECT_EQ(m.PlayerData.Coin, 1510);
  EXPECT_EQ(m.PlayerData.UndosLeft, 10);
  EXPECT_EQ(m.PlayerData.BottleAddLeft, 7);
  ojson stored = ojson::parse(store().GetString(GameModel::kStoreKey));
  EXPECT_EQ(stored["Coin"], 1510);
  EXPECT_EQ(stored["UndosLeft"], 10);
  EXPECT_EQ(stored["BottleAddLeft"], 7);

  app_->events().Send(EventId::BuyProductSucceeded, {std::string("no_ads")});
  EXPECT_TRUE(m.PlayerData.NoADS);
  EXPECT_EQ(ojson::parse(store().GetString(GameModel::kStoreKey))["NoADS"], true);
  EXPECT_EQ(m.PlayerData.Coin, 1510);

  eng::LogCapture log;
  app_->events().Send(EventId::BuyProductSucceeded, {std::string("free_money")});
  app_->events().Send(EventId::BuyProductSucceeded, {int32_t{4}});
  EXPECT_EQ(m.PlayerData.Coin, 1510);
  EXPECT_TRUE(log.Contains(eng::LogLevel::Warning, "unknown product id \"free_money\""));
}

TEST_F(PlayerRecordTest, AccountAndRankingAnswersFillTheRecordAndCaches) {
  GameModel& m = Model();
  m.LoadData();
  m.PlayerData.NickName.clear();  // a record without a name takes the server's
  int refreshes = 0;
  app_->events().Register(EventId::RefreshUserCoin, [&](int, const eng::EventArgs&) { ++refreshes; });

  auto empty = std::make_shared<PlayerDataJson>();
  app_->events().Send(EventId::CreateAccount, {std::shared_ptr<eng::EventRecord>(empty)});
  app_->events().Send(EventId::CreateAccount, {});
  EXPECT_EQ(m.PlayerData.Id, "");
  EXPECT_EQ(refreshes, 0);

  auto answer = std::make_shared<PlayerDataJson>();
  answer->hasData = true;
  answer->data.id = "srv-42";
  answer->data.nickname = "Player123456";
  app_->events().Send(EventId::CreateAccount, {std::shared_ptr<eng::EventRecord>(answer)});
  EXPECT_EQ(m.PlayerData.Id, "srv-42");
  EXPECT_EQ(m.PlayerData.NickName, "Player123456");
  EXPECT_EQ(refreshes, 1);
  EXPECT_EQ(rankRequests_, 1);
  ojson stored = ojson::parse(store().GetString(GameModel::kStoreKey));
  EXPECT_EQ(stored["Id"], "srv-42");
  EXPECT_EQ(stored["NickName"], "Player123456");

  auto rank = std::make_shared<PlayerRankJson>();
  rank->hasData = true;
  rank->data.topRanks.resize(3);
  rank->data.myRanks.resize(1);
  app_->events().Send(EventId::UpdateRankData, {std::shared_ptr<eng::EventRecord>(rank)});
  EXPECT_EQ(m.TopRanks.size(), 3u);
  EXPECT_EQ(m.MyRanks.size(), 1u);
  app_->events().Send(EventId::UpdateRankData, {});
  app_->events().Send(EventId::UpdateRankData, {std::shared_ptr<eng::EventRecord>(std::make_shared<PlayerRankJson>())});
  EXPECT_EQ(m.TopRanks.size(), 3u);
}

TEST_F(PlayerRecordTest, SpinsRefillOncePerDayFromLevelTen) {
  GameModel& m = Model();
  m.LoadData();
  m.PlayerData.CurrentLevel = 9;
  EXPECT_FALSE(m.SpinPanelCanOpen());
  EXPECT_EQ(m.PlayerData.SpinTimes, 0);
  EXPECT_EQ(m.PlayerData.SpinOpenDay, 0);
  m.PlayerData.CurrentLevel = 10;
  EXPECT_TRUE(m.SpinPanelCanOpen());
  EXPECT_EQ(m.PlayerData.SpinTimes, 3);
  EXPECT_EQ(m.PlayerData.SpinOpenDay, 7);
  m.PlayerData.SpinTimes = 1;
  EXPECT_FALSE(m.SpinPanelCanOpen());
  EXPECT_EQ(m.PlayerData.SpinTimes, 1);
  m.now = [] { return kNow + 86400; };
  EXPECT_TRUE(m.SpinPanelCanOpen());
  EXPECT_EQ(m.PlayerData.SpinOpenDay, 8);
}

TEST_F(PlayerRecordTest, SoundAndVibrationFollowTheSettingsAtEveryCall) {
  Model().LoadData();
  PlayerData& p = GameModel::Instance().PlayerData;
  AudioManager& audio = AudioManager::Instance();
  app_->audio().ClearHistory();
  audio.PlaySound(AudioConst::Spin);
  audio.PlaySound(AudioConst::ButtonClick);
  p.OpenedAudio = false;
  audio.PlaySound(AudioConst::Undo);
  EXPECT_EQ(app_->audio().played(), (std::vector<std::string>{"undo", "button"}));

  eng::LogCapture log;
  audio.Shake();
  audio.ShortShake();
  p.OpenedShake = false;
  audio.Shake();
  audio.ShortShake();
  int vibrations = 0;
  for (const auto& line : log.lines()) vibrations += line.find("vibrate requested (no native layer") != std::string::npos;
  EXPECT_EQ(vibrations, 2);
}

TEST_F(PlayerRecordTest, FirstOpenDateFormRoundTrips) {
  EXPECT_EQ(PlayerData::FormatDate(kNow), "2026-03-07");
  struct Case {
    const char* text;
    bool ok;
  };
  const Case cases[] = {{"2026-03-07", true}, {"2024-02-29", true}, {"2025-02-29", false}, {"2026-13-01", false},
                        {"3/7/2026", false},  {"0", false},         {"", false},           {"2026-03-07x", false}};
  for (const Case& c : cases) {
    int y, m, d;
    EXPECT_EQ(PlayerData::ParseDate(c.text, &y, &m, &d), c.ok) << c.text;
  }
  PlayerData p;
  p.FirstOpenTimeStr = PlayerData::FormatDate(kNow);
  std::time_t midnight = 0;
  ASSERT_TRUE(p.FirstOpenMidnight(&midnight));
  EXPECT_EQ(kNow - midnight, 12 * 3600);
}

TEST_F(PlayerRecordTest, RewardTextsAreGrantedPairByPair) {
  store().SetString(GameModel::kStoreKey, R"({"Id":"p1","Coin":0})");
  GameModel& m = Model();
  m.LoadData();
  eng::LogCapture log;
  EXPECT_EQ(m.GrantRewards("Coin,100;Tube,1;Gem,5;Undo,x;Undo,2"), 3);
  EXPECT_EQ(m.PlayerData.Coin, 100);
  EXPECT_EQ(m.PlayerData.BottleAddLeft, 3);
  EXPECT_EQ(m.PlayerData.UndosLeft, 7);
  EXPECT_TRUE(log.Contains(eng::LogLevel::Error, "unknown reward \"Gem\""));
  EXPECT_EQ(ojson::parse(store().GetString(GameModel::kStoreKey))["Coin"], 100);
  // Props are in storage as soon as they are granted, not at the next save point.
  ojson stored = ojson::parse(store().GetString(GameModel::kStoreKey));
  EXPECT_EQ(stored["BottleAddLeft"], 3);
  EXPECT_EQ(stored["UndosLeft"], 7);
}

TEST_F(PlayerRecordTest, NumbersOutOfRangeTakeTheirDefaultsAndTheTextIsKeptAside) {
  const std::pair<const char*, const char*> cases[] = {
      {R"("Coin":1e300)", "Coin: integer out of range"},
      {R"("Coin":-1e300)", "Coin: integer out of range"},
      {R"("Coin":2147483648)", "Coin: integer out of range"},
      {R"("Coin":-2147483649.0)", "Coin: integer out of range"},
      {R"("Coin":9223372036854775808.0)", "Coin: integer out of range"},
      {R"("Coin":18446744073709551615)", "Coin: integer out of range"},
      {R"("Coin":2.5)", "Coin: expected an integer"},
      {R"("Steps":{"4":1e100})", "Steps: \"4\": integer out of range"},
      {R"("ChallengeRewardInfo":{"1":[0,1e19,0,0]})", "ChallengeRewardInfo: \"1\": [1]: integer out of range"},
  };
  for (auto [member, logged] : cases) {
    SCOPED_TRACE(member);
    store().DeleteAll();
    const std::string text = std::string(R"({"Id":"p1","CurrentLevel":3,)") + member + "}";
    store().SetString(GameModel::kStoreKey, text);
    eng::LogCapture log;
    Model().LoadData();
    EXPECT_TRUE(log.Contains(eng::LogLevel::Error, logged)) << (log.lines().empty() ? "" : log.lines()[0]);
    const PlayerData& p = GameModel::Instance().PlayerData;
    EXPECT_EQ(p.Coin, 0);
    EXPECT_EQ(p.CurrentLevel, 3);  // the rest of the record is kept
    const std::string aside = std::string("PlayerData.corrupt.") + std::to_string(static_cast<long long>(kNow));
    EXPECT_EQ(store().GetString(aside), text);
    ResetSpine();
  }
}

TEST_F(PlayerRecordTest, InvalidUtf8SpoilsOnlyItsTextAndUnknownMembersSurvive) {
  // One stray byte in the nickname: the rest of the record, the player's progress, stands.
  const std::string text = "{\"Id\":\"p1\",\"NickName\":\"An\xff\xfen\",\"CurrentLevel\":42,\"Coin\":77,"
                           "\"Later\":[\"caf\xc3\"]}";
  store().SetString(GameModel::kStoreKey, text);
  eng::LogCapture log;
  Model().LoadData();
  const PlayerData& p = GameModel::Instance().PlayerData;
  EXPECT_EQ(p.CurrentLevel, 42);
  EXPECT_EQ(p.Coin, 77);
  EXPECT_EQ(p.NickName, "An\xEF\xBF\xBD\xEF\xBF\xBDn");
  EXPECT_TRUE(log.Contains(eng::LogLevel::Error, "invalid UTF-8"));
  const std::string aside = std::string("PlayerData.corrupt.") + std::to_string(static_cast<long long>(kNow));
  EXPECT_EQ(store().GetString(aside), text);
  ojson stored = ojson::parse(store().GetString(GameModel::kStoreKey));
  EXPECT_EQ(stored["CurrentLevel"], 42);
  EXPECT_EQ(stored["Later"], ojson::parse("[\"caf\xEF\xBF\xBD\"]"));
}

TEST_F(PlayerRecordTest, AbsurdValuesAreFittedToTheirRangesAndTheTablesAtStartUp) {
  ASSERT_TRUE(LoadTable::Instance().LoadData());  // levels 1..3; items 1001, 2001, 2003, 3001, 3002, 4001
  struct Case {
    const char* members;
    const char* logged;
    std::function<void(const PlayerData&)> check;
  };
  const Case cases[] = {
      {R"("CurrentLevel":0)", "CurrentLevel 0 -> 1", [](const PlayerData& p) { EXPECT_EQ(p.CurrentLevel, 1); }},
      {R"("CurrentLevel":-5)", "CurrentLevel -5 -> 1", [](const PlayerData& p) { EXPECT_EQ(p.CurrentLevel, 1); }},
      // The levels go on past the table (made from their number) up to the highest level
      // number; one past it is where a player who won them all stands; beyond it is absurd.
      {R"("CurrentLevel":999999)", "CurrentLevel 999999 -> 100001",
       [](const PlayerData& p) { EXPECT_EQ(p.CurrentLevel, kMaxLevelNumber + 1); }},
      {R"("UndosLeft":-3,"BottleAddLeft":-1)", "UndosLeft -3 -> 0; BottleAddLeft -1 -> 0",
       [](const PlayerData& p) { EXPECT_EQ(p.UndosLeft + p.BottleAddLeft, 0); }},
      // 8..15: a full chest whose popup never closed (plus a win on top of it) is kept.
      {R"("WinCoinSlider":17,"SpinTimes":9,"SpinOpenDay":40,"GuideId":7)",
       "WinCoinSlider 17 -> 15; GuideId 7 -> 1; SpinTimes 9 -> 3; SpinOpenDay 40 -> 0", [](const PlayerData& p) {
         EXPECT_EQ(p.WinCoinSlider, 15);
         EXPECT_EQ(p.SpinOpenDay, 0);
       }},
      {R"("ThemeId":2001,"BallId":3999,"TubeId":2003)", "ThemeId 2001 -> 1001; BallId 3999 -> 3001",
       [](const PlayerData& p) {
         EXPECT_EQ(p.ThemeId, 1001);
         EXPECT_EQ(p.TubeId, 2003);  // a real tube set stays
         EXPECT_EQ(p.BallId, 3001);
       }},
      {R"("CollectionDataIds":[1001,77,2003,2003,3001])",
       "CollectionDataIds: 77 dropped; CollectionDataIds: 2003 twice dropped; CollectionDataIds: default 2001 added",
       [](const PlayerData& p) {
         EXPECT_EQ(p.CollectionDataIds, (std::vector<int32_t>{1001, 2003, 3001, 2001, 4001}));
       }},
      {R"("ChallengeInfo":{"0":1,"5":-2,"400":1},"Steps":{"2":-4,"9":3,"100001":3})",
       "Steps: key 100001 dropped", [](const PlayerData& p) {
         EXPECT_EQ(p.ChallengeInfo.size(), 1u);
         EXPECT_EQ(*p.ChallengeInfo.get(5), 0);
         EXPECT_EQ(*p.Steps.get(2), 0);
         EXPECT_EQ(*p.Steps.get(9), 3);  // a level past the table keeps its best count
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.members);
    store().DeleteAll();
    store().SetString(GameModel::kStoreKey, std::string(R"({"Id":"p1",)") + c.members + "}");
    eng::LogCapture log;
    Model().LoadData();
    GameModel::Instance().FitToTables();
    EXPECT_TRUE(log.Contains(eng::LogLevel::Warning, c.logged)) << (log.lines().empty() ? "" : log.lines()[0]);
    c.check(GameModel::Instance().PlayerData);
    // What was fitted is what is stored.
    PlayerData stored;
    ASSERT_TRUE(PlayerData::FromJsonText(store().GetString(GameModel::kStoreKey), &stored, nullptr));
    EXPECT_EQ(stored.ToJsonText(), GameModel::Instance().PlayerData.ToJsonText());
    GameModel::Instance().SetStore(nullptr);
    GameModel::ResetForTests();
  }
}

TEST_F(PlayerRecordTest, AccountAnswersTheClientCannotUseAreRefusedAndNeverSaved) {
  GameModel& m = Model();
  m.LoadData();
  m.PlayerData.NickName.clear();  // a record without a name takes the server's
  auto send = [&](std::string id, std::string name) {
    auto answer = std::make_shared<PlayerDataJson>();
    answer->hasData = true;
    answer->data.id = std::move(id);
    answer->data.nickname = std::move(name);
    app_->events().Send(EventId::CreateAccount, {std::shared_ptr<eng::EventRecord>(answer)});
  };
  // Ids the game could not send back in X-Player: the record stays as it was, with a warning,
  // and the next start asks for an account again.
  for (const std::string& id : {std::string(65, 'a'), std::string(""), std::string("ab\r\nX-Evil: 1"),
                                std::string("ab\0cd", 5), std::string("ab\x1b[31m"), std::string("a b"),
                                std::string("a\xC3\xA9")}) {
    SCOPED_TRACE(id);
    eng::LogCapture log;
    send(id, "Ann");
    EXPECT_TRUE(log.Contains(eng::LogLevel::Warning, "is not 1 to 64 letters, digits, '-' or '_'; answer refused"));
    EXPECT_EQ(m.PlayerData.Id, "");
    EXPECT_EQ(m.PlayerData.NickName, "");
    EXPECT_EQ(ojson::parse(store().GetString(GameModel::kStoreKey))["Id"], "");
    EXPECT_EQ(rankRequests_, 0);
  }

  // A nickname too long or with control characters is not taken; the id is.
  for (const std::string& name : {std::string(25, 'n'), std::string("Ann\nBob"), std::string("A\x1b[2Jx"),
                                  std::string("A\x7f")}) {
    SCOPED_TRACE(name);
    eng::LogCapture log;
    send(std::string(64, 'b'), name);
    EXPECT_TRUE(log.Contains(eng::LogLevel::Warning, "or holds control characters; nickname refused"));
    EXPECT_EQ(m.PlayerData.Id, std::string(64, 'b'));
    EXPECT_EQ(m.PlayerData.NickName, "");
    EXPECT_EQ(ojson::parse(store().GetString(GameModel::kStoreKey))["NickName"], "");
  }

  // 24 characters of two bytes each are within the limit; so are '-' and '_' in the id.
  std::string name;
  for (int i = 0; i < 24; ++i) name += "\xC3\xA9";
  send("id-2_Z", name);
  EXPECT_EQ(m.PlayerData.Id, "id-2_Z");
  EXPECT_EQ(m.PlayerData.NickName, name);
}

// A stored record whose nickname or avatar the server would refuse (every upload answered 400)
// is fitted at load; a stored id no request can carry is dropped and a new account asked for.
TEST_F(PlayerRecordTest, ProfileTheServerWouldRefuseIsFittedAtLoad) {
  struct Case {
    const char* member;
    ojson stored;
    std::string wantName;
    int wantIcon;
    const char* logged;
  };
  const Case cases[] = {
      {"long name", std::string(30, 'x'), std::string(24, 'x'), 3, "NickName of 30 characters -> \"xxxxxxxxxxxxxxxxxxxxxxxx\""},
      {"control name", "Ann\r\nBob\x01", "AnnBob", 3, "NickName of 9 characters -> \"AnnBob\""},
      {"icon 0", 0, "Ann", 1, "UserIcon 0 -> 1"},
      {"icon 9", 9, "Ann", 1, "UserIcon 9 -> 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.member);
    ojson record = {{"Id", "p-1"}, {"NickName", "Ann"}, {"UserIcon", 3}, {"CurrentLevel", 4}};
    if (std::string(c.member).find("name") != std::string::npos) record["NickName"] = c.stored;
    else record["UserIcon"] = c.stored;
    store().SetString(GameModel::kStoreKey, record.dump());
    eng::LogCapture log;
    Model().LoadData();
    EXPECT_EQ(Model().PlayerData.NickName, c.wantName);
    EXPECT_EQ(Model().PlayerData.UserIcon, c.wantIcon);
    EXPECT_TRUE(log.Contains(eng::LogLevel::Warning, c.logged));
    auto saved = ojson::parse(store().GetString(GameModel::kStoreKey));
    EXPECT_EQ(saved["NickName"], c.wantName);
    EXPECT_EQ(saved["UserIcon"], c.wantIcon);
  }

  const int accountsBefore = accountRequests_;
  store().SetString(GameModel::kStoreKey, ojson({{"Id", "p-1\r\nX: y"}, {"CurrentLevel", 4}}).dump());
  eng::LogCapture log;
  Model().LoadData();
  EXPECT_TRUE(log.Contains(eng::LogLevel::Warning, "the stored account id (9 bytes) cannot be sent to the server; a new account is requested"));
  EXPECT_EQ(Model().PlayerData.Id, "");
  EXPECT_EQ(Model().PlayerData.CurrentLevel, 4);
  EXPECT_EQ(accountRequests_, accountsBefore + 1);
}

// A stored record without a name (one from before names were given at the first start) gets a
// readable one at load, so no screen shows a blank name.
TEST_F(PlayerRecordTest, ARecordWithoutANameGetsOneAtLoad) {
  store().SetString(GameModel::kStoreKey, ojson({{"Id", "p-1"}, {"NickName", ""}, {"CurrentLevel", 4}}).dump());
  eng::LogCapture log;
  Model().LoadData();
  const std::string name = Model().PlayerData.NickName;
  EXPECT_TRUE(std::regex_match(name, std::regex("[A-Z][a-z]+ [A-Z][a-z]+"))) << name;
  EXPECT_TRUE(log.Contains(eng::LogLevel::Warning, "empty NickName -> \"" + name + "\""));
  EXPECT_EQ(ojson::parse(store().GetString(GameModel::kStoreKey))["NickName"], name);
}

// The daily marks know their year: a new year clears them (and the boxes), a record without a
// year keeps its marks and takes the year, a clock behind the record's year changes nothing.
TEST_F(PlayerRecordTest, DailyMarksAreClearedWhenANewYearStarts) {
  struct Case {
    int32_t stored;
    int year;
    bool changed, cleared;
    int32_t after;
  };
  const Case cases[] = {
      {0, 2026, true, false, 2026},      // not known: taken, marks kept
      {2026, 2026, false, false, 2026},  // the same year
      {2025, 2026, true, true, 2026},    // a new year
      {2027, 2026, false, false, 2027},  // the clock behind the record
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.stored) + " in " + std::to_string(c.year));
    PlayerData p("", "");
    p.ChallengeInfo[40] = 1;
    p.ChallengeRewardInfo[2] = {1, 0, 1, 0};
    p.ChallengeYear = c.stored;
    EXPECT_EQ(p.FitChallengeYear(c.year), c.changed);
    EXPECT_EQ(p.ChallengeYear, c.after);
    EXPECT_EQ(*p.ChallengeInfo.get(40), c.cleared ? 0 : 1);
    const std::vector<int32_t> boxes = c.cleared ? std::vector<int32_t>{0, 0, 0, 0} : std::vector<int32_t>{1, 0, 1, 0};
    EXPECT_EQ(*p.ChallengeRewardInfo.get(2), boxes);
    EXPECT_EQ(p.ChallengeInfo.size(), 366u);
    // Stored beside the maps, whose form older versions read unchanged; read back as written.
    PlayerData back("", "");
    std::string error;
    ASSERT_TRUE(PlayerData::FromJson(p.ToJson(), &back, &error));
    EXPECT_EQ(back.ChallengeYear, c.after);
  }
}

// Spins are refilled once per date, not per day of the month: the same day of a later month is
// another day. A record without the date (or whose date an older version left behind while it
// refilled by the day alone) has only the day of the month to go by.
TEST_F(PlayerRecordTest, SpinsRefillByTheWholeDate) {
  struct Case {
    int32_t day;
    const char* date;
    const char* today;
    bool refilled;
  };
  const Case cases[] = {
      {7, "2026-03-07", "2026-03-07", true},  {7, "2026-03-07", "2026-04-07", false},
      {7, "2026-03-07", "2027-03-07", false}, {7, "2026-03-07", "2026-03-08", false},
      {7, "", "2026-04-07", true},            {7, "", "2026-04-08", false},
      {9, "2026-03-07", "2026-04-09", true},  {9, "2026-03-07", "2026-03-07", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.date) + " / " + c.today);
    PlayerData p("", "");
    p.SpinOpenDay = c.day;
    p.SpinOpenDate = c.date;
    EXPECT_EQ(p.SpinRefilledOn(c.today), c.refilled);
  }

  // Through the record owner: refilled on 7 March, again on 7 April (the same day of the month).
  GameModel& m = Model();
  m.LoadData();
  m.PlayerData.CurrentLevel = GameConst::SpinUnLockLevel;
  m.PlayerData.SpinOpenDay = 0;
  EXPECT_TRUE(m.SpinPanelCanOpen());
  EXPECT_EQ(m.PlayerData.SpinOpenDate, "2026-03-07");
  m.PlayerData.SpinTimes = 0;
  EXPECT_FALSE(m.SpinPanelCanOpen());
  m.now = [] { return kNow + 31 * 24 * 3600; };
  EXPECT_TRUE(m.SpinPanelCanOpen());
  EXPECT_EQ(m.PlayerData.SpinTimes, GameConst::SpinMaxCount);
  EXPECT_EQ(m.PlayerData.SpinOpenDate, "2026-04-07");
  EXPECT_EQ(ojson::parse(store().GetString(GameModel::kStoreKey))["SpinOpenDate"], "2026-04-07");
}

// A child process saves the record in a loop and is killed at a random moment; whatever is on
// disk afterwards must load as a record.
TEST_F(PlayerRecordTest, KilledInTheMiddleOfSavesLeavesALoadableRecord) {
  for (int round = 0; round < 5; ++round) {
    CloseStore();
    std::filesystem::remove(dbFile());
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      close(ready[0]);
      eng::KeyValueStore s;
      if (!s.Open(dbFile())) _exit(3);
      PlayerData p("p1", "kill");
      for (int i = 0;; ++i) {
        p.Coin = i;
        p.Steps[i % 500 + 1] = i;
        s.SetString(GameModel::kStoreKey, p.ToJsonText());
        if (i == 0) {
          // The first record is on disk: from now on a kill can only interrupt a later save.
          char c = 1;
          if (write(ready[1], &c, 1) != 1) _exit(4);
          close(ready[1]);
        }
      }
    }
    close(ready[1]);
    char c = 0;
    ASSERT_EQ(read(ready[0], &c, 1), 1) << "the saving child did not start (round " << round << ")";
    close(ready[0]);
    std::this_thread::sleep_for(std::chrono::milliseconds(40 + 25 * round));
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));

    std::string text = store().GetString(GameModel::kStoreKey, "");
    PlayerData back;
    std::string error;
    std::vector<std::string> memberErrors;
    ASSERT_FALSE(text.empty()) << "round " << round << ": the saved record is gone";
    EXPECT_TRUE(PlayerData::FromJsonText(text, &back, &error, &memberErrors)) << error;
    EXPECT_TRUE(memberErrors.empty());
    EXPECT_EQ(back.Id, "p1");
  }
}

}  // namespace
}  // namespace prismora::testing

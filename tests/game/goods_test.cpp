// Goods change hands in one commit: the record's Grant / Spend / Trade / Commit, the screens that
// use them (purchases, the level chest, daily boxes, the win), counts that saturate, and a save
// that fails (shown, kept, written again later; a purchase acknowledged only once stored).
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "after_win_fixture.h"
#include "common/ordered_map.h"
#include "core/game_manager.h"
#include "engine/json_read.h"
#include "meta/daily_challenge_panel_item.h"
#include "meta/spin_panel.h"
#include "platform/android_units.h"
#include "profile/get_reward_panel.h"
#include "profile/save_notice.h"
#include "profile/win_panel.h"

namespace prismora::testing {
namespace {

class GoodsTest : public AfterWinTest {
 protected:
  void SetUp() override {
    AfterWinTest::SetUp();
    GameModel::Instance().onSaved = [this] { ++saves_; };
  }
  void TearDown() override {
    GameModel::Instance().onSaved = nullptr;
    AfterWinTest::TearDown();
  }
  nlohmann::json Stored() { return StoredRecord(); }
  static Goods Props(int undos, int tubes) {
    Goods g;
    g.undos = undos;
    g.tubes = tubes;
    return g;
  }
  int saves_ = 0;
};

TEST_F(GoodsTest, EachTradeIsOneSaveOfEverythingItChangesAndAShortfallChangesNothing) {
  GameModel& m = GameModel::Instance();
  m.PlayerData.Coin = 500;
  m.PlayerData.UndosLeft = 1;
  m.PlayerData.BottleAddLeft = 0;
  m.SaveData();
  saves_ = 0;
  int announced = 0;
  eng::EventBus::Instance().Register(EventId::RefreshUserCoin, [&](int, const eng::EventArgs&) { ++announced; });

  Goods goods = Props(5, 2);
  goods.items = {2003};
  EXPECT_TRUE(m.Trade(Goods::Coins(300), goods, [](PlayerData& p) { p.WinCoinSlider = 3; }));
  EXPECT_EQ(saves_, 1);
  EXPECT_EQ(announced, 1);
  nlohmann::json s = Stored();
  EXPECT_EQ(s["Coin"], 200);
  EXPECT_EQ(s["UndosLeft"], 6);
  EXPECT_EQ(s["BottleAddLeft"], 2);
  EXPECT_EQ(s["WinCoinSlider"], 3);
  EXPECT_EQ(s["CollectionDataIds"].back(), 2003);

  // More than is held: refused whole, nothing saved.
  EXPECT_FALSE(m.Trade(Goods::Coins(201), Props(1, 1)));
  EXPECT_FALSE(m.Spend(Props(7, 0)));
  EXPECT_EQ(saves_, 1);
  EXPECT_EQ(m.PlayerData.Coin, 200);
  EXPECT_EQ(m.PlayerData.UndosLeft, 6);

  // An item already owned is not owned twice; a counters-only commit is one save too.
  m.Grant(goods);
  EXPECT_EQ(std::count(m.PlayerData.CollectionDataIds.begin(), m.PlayerData.CollectionDataIds.end(), 2003), 1);
  m.Commit([](PlayerData& p) { p.SpinTimes = 1; });
  EXPECT_EQ(saves_, 3);
  EXPECT_EQ(Stored()["SpinTimes"], 1);
}

TEST_F(GoodsTest, CountsStayAtInt32MaxInsteadOfWrapping) {
  GameModel& m = GameModel::Instance();
  m.PlayerData.UndosLeft = INT32_MAX;
  m.PlayerData.BottleAddLeft = INT32_MAX - 2;
  m.PlayerData.Coin = INT32_MAX - 10;
  // A pack bought at the top: undos at INT32_MAX plus 5 wrapped to -2147483644 and were reset
  // to 0 at the next start.
  eng::EventBus::Instance().Send(EventId::BuyProductSucceeded, {std::string("mega_pack")});
  EXPECT_EQ(m.PlayerData.UndosLeft, INT32_MAX);
  EXPECT_EQ(m.PlayerData.BottleAddLeft, INT32_MAX);
  EXPECT_EQ(m.PlayerData.Coin, INT32_MAX);
  m.LoadData();  // the next start
  EXPECT_EQ(m.PlayerData.UndosLeft, INT32_MAX);
  EXPECT_EQ(m.PlayerData.BottleAddLeft, INT32_MAX);

  // Reward texts and wheel prizes add up the same way, never past the top.
  Goods prize;
  SpinPanel::AddPrize(&prize, RewardItem{"Tube", 2147483647});
  SpinPanel::AddPrize(&prize, RewardItem{"Tube", 2147483647});
  EXPECT_EQ(prize.tubes, INT32_MAX);
  m.PlayerData.BottleAddLeft = 3;
  m.Grant(prize);
  EXPECT_EQ(m.PlayerData.BottleAddLeft, INT32_MAX);
  EXPECT_EQ(GameModel::RewardGoods("Undo,2147483647;Undo,2147483647").undos, INT32_MAX);
  // A negative count in a reward text is not a good: it takes nothing away.
  EXPECT_EQ(GameModel::RewardGoods("Coin,-50;Coin,20").coins, 20);
}

TEST_F(GoodsTest, ARewardTextWithTheLargestTubeCountGrantsWithoutOverflow) {
  // The wheel's slot with "Tube,2147483647": the turn stores INT32_MAX tubes, not a wrapped count.
  WriteTable("Spin", R"([{"Id":1,"Reward":"Tube,2147483647","Weight":1},{"Id":2,"Reward":"Coin,1","Weight":0},)"
                     R"({"Id":3,"Reward":"Coin,1","Weight":0},{"Id":4,"Reward":"Coin,1","Weight":0},)"
                     R"({"Id":5,"Reward":"Coin,1","Weight":0},{"Id":6,"Reward":"Coin,1","Weight":0},)"
                     R"({"Id":7,"Reward":"Coin,1","Weight":0},{"Id":8,"Reward":"Tube,2147483647;Undo,1","Weight":0}])");
  ASSERT_TRUE(LoadTable::Instance().LoadSpin());
  Record().CurrentLevel = 12;
  Record().SpinTimes = 3;
  Record().Coin = 1000;
  Record().BottleAddLeft = 4;
  auto* spin = dynamic_cast<SpinPanel*>(Panels().Open(SpinPanel::kType, nullptr, eng::PanelLayer::Popup));
  ASSERT_NE(spin, nullptr);
  spin->SpinCoinClick();
  ASSERT_EQ(spin->result, 1);
  EXPECT_EQ(Record().BottleAddLeft, INT32_MAX);
  EXPECT_EQ(Stored()["BottleAddLeft"], INT32_MAX);
  EXPECT_EQ(Stored()["Coin"], 850);
}

TEST_F(GoodsTest, APurchaseIsOneCommitAcknowledgedToTheNativeLayerOnceStored) {
  SimulatedNativeLayer::Config cfg;
  cfg.answerSeconds = 0.5f;
  auto& sim = Simulated(cfg);
  Record().Coin = 10;
  Record().UndosLeft = 1;
  Record().BottleAddLeft = 1;
  saves_ = 0;
  AndroidUnits::BuyProductByID("mega_pack", "inapp");
  EXPECT_TRUE(sim.record().acknowledged.empty());
  app_->Advance(0.6f);
  ASSERT_EQ(sim.record().answered, std::vector<std::string>{"mega_pack"});
  EXPECT_EQ(saves_, 1);
  nlohmann::json s = Stored();
  EXPECT_EQ(s["Coin"], 1510);
  EXPECT_EQ(s["UndosLeft"], 6);
  EXPECT_EQ(s["BottleAddLeft"], 6);
  EXPECT_EQ(sim.record().acknowledged, std::vector<std::string>{"mega_pack"});
}

TEST_F(GoodsTest, AFailedSaveIsShownTheGoodsKeptAndWrittenAtTheNextSavePointOrOnQuit) {
  SimulatedNativeLayer::Config cfg;
  cfg.answerSeconds = 0.2f;
  auto& sim = Simulated(cfg);
  GameModel& m = GameModel::Instance();
  Record().Coin = 10;
  m.SaveData();
  // A full disk: the store cannot grow, and the record is about to.
  ASSERT_TRUE(store().LimitPages(1));
  m.PlayerData.unknownMembers["LaterVersion"] = std::string(64 * 1024, 'x');
  eng::LogCapture log;
  AndroidUnits::BuyProductByID("1000coins", "inapp");
  app_->Advance(0.3f);
  EXPECT_EQ(m.PlayerData.Coin, 1010);  // kept in memory
  EXPECT_TRUE(m.Unsaved());
  EXPECT_EQ(Stored()["Coin"], 10);
  EXPECT_TRUE(sim.record().acknowledged.empty()) << "not acknowledged while its goods are not stored";
  eng::Node* notice = app_->canvas().Find(kSaveNoticeNode);
  ASSERT_NE(notice, nullptr);
  auto* text = notice->FindAs<eng::Text>("Message");
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->text().rfind("Progress could not be saved: ", 0), 0u) << text->text();
  EXPECT_NE(text->text().find("full"), std::string::npos) << text->text();
  EXPECT_TRUE(log.Contains(eng::LogLevel::Error, "saving the record failed"));

  // The notice goes after a while; the next save point fails again while the disk is full and
  // shows it again, and succeeds once there is room.
  app_->Advance(kSaveNoticeSeconds + 0.2f);
  EXPECT_EQ(app_->canvas().Find(kSaveNoticeNode), nullptr);
  m.Grant(Goods::Coins(5));
  EXPECT_TRUE(m.Unsaved());
  EXPECT_NE(app_->canvas().Find(kSaveNoticeNode), nullptr);
  ASSERT_TRUE(store().LimitPages(1 << 30));
  m.OnApplicationQuit();
  EXPECT_FALSE(m.Unsaved());
  EXPECT_EQ(Stored()["Coin"], 1015);
  EXPECT_EQ(sim.record().acknowledged, std::vector<std::string>{"1000coins"});
  EXPECT_EQ(app_->canvas().Find(kSaveNoticeNode), nullptr);
}

TEST_F(GoodsTest, TheWinCommitsTheChestStepAndAQuitWithTheFullChestOpenKeepsIt) {
  // Eighth win: the win, its chest step and nothing else; the chest popup follows.
  Record().CurrentLevel = 8;
  Record().WinCoinSlider = 7;
  GameManager& gm = GameManager::Instance();
  gm.StartLevel(true, 0, -1);
  saves_ = 0;
  gm.GameWin();
  EXPECT_EQ(saves_, 1);
  EXPECT_EQ(Stored()["CurrentLevel"], 9);
  EXPECT_EQ(Stored()["WinCoinSlider"], 8);
  app_->Advance(2.f);
  ASSERT_TRUE(Panels().IsOpen(GetRewardPanel::kType));
  // A normal quit with the popup open stored the chest as 0 with no reward; it stays full.
  GameModel::Instance().OnApplicationQuit();
  EXPECT_EQ(Stored()["WinCoinSlider"], 8);
  // The next start: the next win counts on top and offers the chest again; the claim empties it.
  Panels().CloseAll();
  GameModel::Instance().LoadData();
  EXPECT_EQ(Record().WinCoinSlider, 8);
  gm.StartLevel(true, 0, -1);
  gm.GameWin();
  EXPECT_EQ(Stored()["WinCoinSlider"], 9);
  app_->Advance(2.f);
  ASSERT_TRUE(Panels().IsOpen(GetRewardPanel::kType));
  EXPECT_EQ(Panels().Get<WinPanel>()->SliderText->text(), "1/8");
  GetRewardPanel::SetPrizeDrawForTests([] { return 2; });
  const int coins = Record().Coin;
  Tap("GetRewardPanel/Content/BtnGetByAD");
  GetRewardPanel::SetPrizeDrawForTests(nullptr);
  EXPECT_EQ(Stored()["WinCoinSlider"], 1);
  EXPECT_EQ(Stored()["Coin"], coins + 50);

  // Chests never closed, win after win: the progress stops at the ceiling the next start keeps.
  Panels().CloseAll();
  Record().WinCoinSlider = PlayerData::kChestCeiling;
  gm.StartLevel(true, 0, -1);
  gm.GameWin();
  EXPECT_EQ(Stored()["WinCoinSlider"], PlayerData::kChestCeiling);
  GameModel::Instance().LoadData();
  EXPECT_EQ(Record().WinCoinSlider, PlayerData::kChestCeiling);
}

TEST_F(GoodsTest, ADailyBoxIsClaimedAndPaidInOneCommit) {
  CustomChallengeReward box;
  box.Id = 2;
  box.Num = 8;
  box.Rewards = "Coin,150;Tube,1";
  Record().Coin = 0;
  Record().BottleAddLeft = 0;
  saves_ = 0;
  ASSERT_TRUE(DailyChallengePanelItem::ClaimBox(3, box));
  EXPECT_EQ(saves_, 1);
  nlohmann::json s = Stored();
  EXPECT_EQ(s["ChallengeRewardInfo"]["3"], (std::vector<int>{0, 1, 0, 0}));
  EXPECT_EQ(s["Coin"], 150);
  EXPECT_EQ(s["BottleAddLeft"], 1);
  // A month without boxes: nothing claimed, nothing paid.
  box.Id = 9;
  EXPECT_FALSE(DailyChallengePanelItem::ClaimBox(3, box));
  EXPECT_EQ(saves_, 1);
}

TEST(RecordRanges, ALastLevelAtTheTopOfTheRangeFitsWithoutOverflow) {
  // "One past the last level" of a level id 2147483647 does not exist: the top is kept.
  PlayerData p;
  p.CurrentLevel = INT32_MAX;
  PlayerData::Limits limits;
  limits.lastLevel = INT32_MAX;
  EXPECT_TRUE(p.FitRanges(limits).empty());
  EXPECT_EQ(p.CurrentLevel, INT32_MAX);
  p.CurrentLevel = 0;
  p.FitRanges(limits);
  EXPECT_EQ(p.CurrentLevel, 1);
}

}  // namespace
}  // namespace prismora::testing

namespace prismora::testing {
namespace {

// Loading stays linear in the record's size (a benchmark in bench/record.cpp times it); what it
// reads must be what the old reader read: member order, duplicate keys, errors.
TEST(LargeRecord, ManyStepsAndLaterMembersLoadInOrderAndSaveBackUnchanged) {
  std::string text = R"({"Id":"big","Steps":{)";
  for (int i = 1; i <= 80000; ++i) text += (i > 1 ? "," : "") + ("\"" + std::to_string(81000 - i) + "\":" + std::to_string(i % 50));
  text += "}";
  for (int i = 1; i <= 20000; ++i) text += ",\"later" + std::to_string(i) + "\":" + std::to_string(i);
  text += "}";
  PlayerData p;
  std::string error;
  ASSERT_TRUE(PlayerData::FromJsonText(text, &p, &error)) << error;
  ASSERT_EQ(p.Steps.size(), 80000u);
  EXPECT_EQ(p.Steps.begin()->first, 80999);  // insertion order, not key order
  EXPECT_EQ(*p.Steps.get(1001), 79999 % 50);
  ASSERT_EQ(p.unknownMembers.size(), 20000u);
  EXPECT_EQ(p.unknownMembers.begin().key(), "later1");
  PlayerData again;
  ASSERT_TRUE(PlayerData::FromJsonText(p.ToJsonText(), &again, &error)) << error;
  EXPECT_EQ(again.ToJsonText(), p.ToJsonText());
  EXPECT_TRUE(again.Steps == p.Steps);
}

TEST(LargeRecord, TheOrderedReaderMatchesTheLibrarysOwnOnDuplicatesAndFaults) {
  for (const char* text : {R"({"a":1,"b":[1,{"c":2,"c":3}],"a":4})", R"([{"x":null,"y":true},"s",1.5,-2,18446744073709551615])",
                           R"({"":{"":{}}})", R"("just a string")"}) {
    std::string error;
    auto mine = eng::ParseOrderedJson(text, &error);
    ASSERT_TRUE(mine) << text << ": " << error;
    EXPECT_EQ(mine->dump(), nlohmann::ordered_json::parse(text).dump()) << text;
  }
  for (const char* bad : {R"({"a":1,})", "[1e400]", R"({"a" 1})", ""}) {
    std::string error;
    EXPECT_FALSE(eng::ParseOrderedJson(bad, &error)) << bad;
    EXPECT_FALSE(error.empty()) << bad;
  }
  std::string error;
  eng::ParseOrderedJson("[1e400]", &error);
  EXPECT_NE(error.find("number overflow"), std::string::npos) << error;
}

TEST(LargeRecord, TheOrderedMapKeepsInsertionOrderThroughReplaceAndErase) {
  OrderedMap<int32_t, int32_t> m;
  for (int i = 10; i > 0; --i) m[i] = i * 10;
  m[5] = 7;  // replaced in place
  EXPECT_TRUE(m.erase(8));
  EXPECT_FALSE(m.erase(8));
  std::vector<int32_t> keys;
  for (const auto& [k, v] : m) keys.push_back(k);
  EXPECT_EQ(keys, (std::vector<int32_t>{10, 9, 7, 6, 5, 4, 3, 2, 1}));
  EXPECT_EQ(*m.get(5), 7);
  EXPECT_EQ(*m.get(1), 10);  // found after an erase moved it
  EXPECT_EQ(m.get(8), nullptr);
  m[8] = 1;
  EXPECT_EQ(m.back().first, 8);
}

}  // namespace
}  // namespace prismora::testing


// Content tables: defaults, duplicates, row order, the A/B choice, the catalogue structures,
// reward texts, and malformed tables (logged by name, nothing else changes).
#include <gtest/gtest.h>

#include "spine_fixture.h"

namespace prismora::testing {
namespace {

// Loads the JSON tables from the temp assets dir into the single LoadTable and checks the records,
// the log lines and the error list that come out. Tests overwrite a table file first, then fetch
// the instance through Tables() and call LoadData for all tables or LoadLevel for the numbered
// levels alone. The instance keeps its content between loads, and tests that loop over cases
// either rely on that or drop it with ResetForTests. Two kinds of fault are told apart: a table
// that cannot be read keeps its earlier records, while a single bad record is left out of an
// otherwise loaded table. ParseRewardText is tested on its own at the end.
class TablesTest : public SpineTest {
 protected:
  // Replaces the A/B lookup with a fixed answer and checks the key and default it is asked with.
  // The hook stays on the instance after this call returns, hence the capture by value; after
  // ResetForTests it has to be set again.
  LoadTable& Tables(int ab = 0) {
    LoadTable& t = LoadTable::Instance();
    t.abTestValue = [ab](const std::string& key, int def) {
      EXPECT_EQ(key, "levelDifficulty");
      EXPECT_EQ(def, 0);
      return ab;
    };
    return t;
  }
};

TEST_F(TablesTest, LevelTablesTakeDefaultsLaterDuplicatesAndRowOrder) {
  LoadTable& t = Tables();
  eng::LogCapture log;
  ASSERT_TRUE(t.LoadData());
  EXPECT_EQ(log.Count(eng::LogLevel::Error), 0);

  ASSERT_EQ(t.levels.size(), 3u);
  auto l2 = t.Level(2);
  ASSERT_TRUE(l2);
  EXPECT_EQ(l2->BottleCount, 5);
  EXPECT_EQ(l2->BottleHeight, 4);  // absent
  EXPECT_EQ(l2->StepLimit, -1);    // absent
  EXPECT_EQ(l2->LevelDiff, 0);
  EXPECT_EQ(l2->Rows.size(), 4u);
  EXPECT_EQ(l2->Rows[0], (std::vector<int>{2, 1, 0}));
  // Two rows with Id 3: the later one is kept.
  EXPECT_EQ(t.Level(3)->LevelDiff, 4);
  EXPECT_EQ(t.Level(3)->LevelType, 0);

  // Special levels in table row order; the last row is the highest special level on offer.
  std::vector<int> ids;
  // The list keeps the order of the rows. Sorting by Id would give 2, 5, 7, and the last entry
  // would then be 7 instead of 5.
  for (const auto& [id, rec] : t.specialLevels) ids.push_back(id);
  EXPECT_EQ(ids, (std::vector<int>{7, 2, 5}));
  EXPECT_EQ(t.specialLevels.back().first, 5);
  EXPECT_EQ(t.SpecialLevel(2)->BottleHeight, 6);
  EXPECT_EQ(t.SpecialLevel(2)->StepLimit, 40);
  EXPECT_EQ(t.SpecialLevel(5)->StepLimit, -1);
  EXPECT_EQ(t.SpecialLevel(9), nullptr);

  ASSERT_EQ(t.dailyLevelDatas.size(), 2u);
  EXPECT_EQ(t.DailyLevel(1)->LevelType, 1);
  EXPECT_EQ(t.DailyLevel(2)->LevelType, 0);
  EXPECT_EQ(t.DailyLevel(2)->Rows.size(), 5u);
}

TEST_F(TablesTest, AbValueChoosesTheLevelTable) {
  // Pairs of A/B value and expected LevelDiff of level 1, which differs between the level tables
  // and so reveals which one was read. Only 1 and 2 pick a table of their own; 3, -1 and 7 fall
  // back to the same table as 0.
  const std::pair<int, int> cases[] = {{0, 0}, {1, 1}, {2, 2}, {3, 0}, {-1, 0}, {7, 0}};
  for (auto [ab, diff] : cases) {
    SCOPED_TRACE(ab);
    // Starts each value from an empty instance, so level 1 cannot be a leftover of the previous
    // pass. Tables() must follow, as the new instance has no hook yet.
    LoadTable::ResetForTests();
    LoadTable& t = Tables(ab);
    ASSERT_TRUE(t.LoadLevel());
    EXPECT_EQ(t.Level(1)->LevelDiff, diff);
  }
  EXPECT_EQ(LoadTable::LevelTableName(3), "Level");
}

TEST_F(TablesTest, CatalogueTables) {
  LoadTable& t = Tables();
  ASSERT_TRUE(t.LoadData());
  // Collections: by id, and per kind in row order.
  ASSERT_EQ(t.collectionAllDatas.size(), 6u);
  // Ids are kind * 1000 + serial: 2003 is kind 2, serial 3. Serials may have gaps, so in the tube
  // list below 2003 sits at index 1, right after 2001.
  ASSERT_NE(t.Collection(2003), nullptr);
  EXPECT_EQ(t.Collection(2003)->UnlockCoin, 500);
  const auto& tubes = t.collectionDatas.at(CollectionButtonType::Tube);
  ASSERT_EQ(tubes.size(), 2u);
  EXPECT_EQ(tubes[0].Id, 2001);
  EXPECT_EQ(tubes[1].Id, 2003);
  EXPECT_EQ(t.collectionDatas.at(CollectionButtonType::Ball).size(), 2u);
  // Two tubes, two balls and one background make five of the six items, which leaves one for the
  // fourth list.
  EXPECT_EQ(t.collectionDatas.at(CollectionButtonType::BG).size(), 1u);
  // Shop by id, spins and boxes in row order.
  EXPECT_EQ(t.shopDatas.size(), 7u);
  EXPECT_EQ(t.Shop(4)->ProductId, "no_ads");
  EXPECT_EQ(t.Shop(2)->PropCount, "5,5");
  ASSERT_TRUE(t.spins);
  ASSERT_EQ(t.spins->size(), 4u);
  // The reward stays as raw text in the record; splitting it into pairs is the work of
  // ParseRewardText.
  EXPECT_EQ((*t.spins)[3].Reward, "Coin,100;Tube,1;Undo,2");
  EXPECT_EQ((*t.spins)[3].Weight, 5);
  ASSERT_TRUE(t.ChallengeRewardDatas);
  EXPECT_EQ(t.ChallengeRewardDatas->back().Num, 28);
}

TEST_F(TablesTest, EmptyTables) {
  // The numbered Level table keeps its fixture rows, because an empty one makes LoadData fail.
  for (const char* name : {"Collection", "Shop", "Spin", "ChallengeReward", "SpecialLevel"}) WriteTable(name, "[]");
  WriteTable("Daily", "[]");
  LoadTable& t = Tables();
  ASSERT_TRUE(t.LoadData());
  // An empty table leaves these two optionals unset rather than holding an empty list, so code
  // that reads them has to test them first. The other containers are simply empty.
  EXPECT_FALSE(t.spins.has_value());
  EXPECT_FALSE(t.ChallengeRewardDatas.has_value());
  EXPECT_TRUE(t.shopDatas.empty());
  EXPECT_TRUE(t.specialLevels.empty());
  EXPECT_TRUE(t.dailyLevelDatas.empty());
  ASSERT_EQ(t.collectionDatas.size(), 4u);  // the four lists exist, empty
  for (const auto& [kind, list] : t.collectionDatas) EXPECT_TRUE(list.empty());
}

TEST_F(TablesTest, MalformedTableIsLoggedByNameAndChangesNothingElse) {
  struct Case {
    const char* table;
    const char* text;
    // Looked up as a part of the log line, so a case may give just the beginning of the message.
    const char* logged;
  };
  // Each text has one fault. For collection Ids, 5001 has kind 5, 12 has kind 0, and 1000 and 2000
  // have serial 0. For numbers, 2147483648 is one above the largest 32-bit int and -2147483649.0
  // one below the smallest; the latter has no fraction, so it is reported as out of range, while
  // 1.5 is not an integer at all. 1e400 does not even fit a double and already fails in the JSON
  // reader.
  const Case cases[] = {
      {"Level", "[{\"Id\": 1,", "table Level: not valid JSON"},
      {"Level", "{\"Id\": 1}", "table Level: expected a JSON array of records, found object"},
      {"Level", "[{\"Id\": 1, \"Rows\": [[1, \"a\"]]}]", "table Level: row 1 (Id 1): Rows: [0][1]: expected an integer"},
      {"Level", "[{\"Id\": 1, \"BottleCount\": 2, \"Rows\": [[0]]}, 5]", "table Level: row 2: expected an object"},
      {"SpecialLevel", "[{\"Id\": 2, \"StepLimit\": \"ten\"}]", "table SpecialLevel: row 1 (Id 2): StepLimit: expected an integer"},
      {"Daily", "[{\"Id\": 1, \"Rows\": 3}]", "table Daily: row 1 (Id 1): Rows: expected an array"},
      {"Shop", "[{\"Id\": 4, \"ProductId\": 12}]", "table Shop: row 1 (Id 4): ProductId: expected a string"},
      {"Spin", "[{\"Id\": 1, \"Weight\": 1.5}]", "table Spin: row 1 (Id 1): Weight: expected an integer"},
      {"Collection", "[{\"Id\": 1001}, {\"Id\": 5001}]", "table Collection: row 2 (Id 5001): Id must be kind * 1000 + serial"},
      {"Collection", "[{\"Id\": 12}]", "table Collection: row 1 (Id 12): Id must be kind * 1000 + serial"},
      // Serial 0 names no item (resources are named by the serial, from 1).
      {"Collection", "[{\"Id\": 1001}, {\"Id\": 1000}]", "table Collection: row 2 (Id 1000): Id must be kind * 1000 + serial with kind 1..4 and serial 1..999"},
      {"Collection", "[{\"Id\": 2000}]", "table Collection: row 1 (Id 2000): Id must be kind"},
      // A table that is null is no table, not an empty one.
      {"Daily", "null", "table Daily: expected a JSON array of records, found null (table not loaded)"},
      {"Shop", "null", "table Shop: expected a JSON array of records, found null"},
      {"Level", " null ", "table Level: expected a JSON array of records, found null"},
      {"ChallengeReward", "", "table ChallengeReward: not valid JSON"},
      // Numbers beyond a double are a reader error like any other, in every table.
      {"Level", "[{\"Id\": 1e400}]", "table Level: not valid JSON: [json.exception.out_of_range.406] number overflow"},
      {"Shop", "[{\"Id\": 1e400}]", "table Shop: not valid JSON"},
      {"Spin", "[{\"Id\": 1, \"Weight\": -1e400}]", "table Spin: not valid JSON"},
      {"Daily", "[{\"Id\": 1e400}]", "table Daily: not valid JSON"},
      {"ChallengeReward", "[{\"Num\": 1e400}]", "table ChallengeReward: not valid JSON"},
      // A double that is not an int.
      {"Shop", "[{\"Id\": 1e20}]", "table Shop: row 1: Id: integer out of range"},
      {"Collection", "[{\"Id\": 2147483648}]", "table Collection: row 1 (Id 2147483648): Id: integer out of range"},
      {"Spin", "[{\"Id\": 1, \"Weight\": -2147483649.0}]", "table Spin: row 1 (Id 1): Weight: integer out of range"},
      {"Level", "[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]",
       "table Level: not valid JSON: nested"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.table) + ": " + c.text);
    // Everything loaded from good tables first, then the table goes bad and all are reloaded.
    SetUpTables();
    // The same instance serves all cases. Loading the good tables first undoes the previous case
    // and gives the broken table earlier records to keep.
    LoadTable& t = Tables();
    ASSERT_TRUE(t.LoadData());
    // A copy, because the reload below works on t.levels itself.
    auto levelsBefore = t.levels;
    size_t special = t.specialLevels.size(), daily = t.dailyLevelDatas.size(), shop = t.shopDatas.size(),
           spins = t.spins->size(), boxes = t.ChallengeRewardDatas->size(), all = t.collectionAllDatas.size();
    WriteTable(c.table, c.text);
    eng::LogCapture log;
    EXPECT_FALSE(t.LoadData());
    EXPECT_TRUE(log.Contains(eng::LogLevel::Error, c.logged)) << (log.lines().empty() ? "" : log.lines()[0]);
    EXPECT_EQ(log.Count(eng::LogLevel::Error), 1);
    // One entry even after many failed cases: the list covers the latest load and does not grow
    // from load to load.
    ASSERT_EQ(t.errors().size(), 1u);
    // rfind with position 0 is a "starts with" test. Entries begin with the bare table name,
    // without the word "table" that the log line has.
    EXPECT_EQ(t.errors()[0].rfind(std::string(c.table) + ": ", 0), 0u);
    // The broken table keeps the very records it had; the others are read again in full.
    if (std::string(c.table) == "Level")
      EXPECT_EQ(t.levels, levelsBefore);
    else
      EXPECT_EQ(t.levels.size(), levelsBefore.size());
    // These sizes hold for the broken table as well, since it keeps what the good load gave it.
    EXPECT_EQ(t.specialLevels.size(), special);
    EXPECT_EQ(t.dailyLevelDatas.size(), daily);
    EXPECT_EQ(t.shopDatas.size(), shop);
    EXPECT_EQ(t.spins->size(), spins);
    EXPECT_EQ(t.ChallengeRewardDatas->size(), boxes);
    EXPECT_EQ(t.collectionAllDatas.size(), all);
    EXPECT_EQ(t.collectionDatas.size(), 4u);
  }
}

TEST_F(TablesTest, MinStepsLoadsAndABadOneIsUnknownWithAWarning) {
  struct Case {
    const char* members;  // MinSteps and MinStepsExact as the record holds them
    // 0 stands for an unknown minimum.
    int steps;
    bool exact;
    const char* warned;  // "" : no warning
  };
  // MinStepsExact counts only next to a usable figure: 0 with an exact flag of 1 ends as unknown
  // and not exact. The other way round, a bad flag costs only the claim, so 11 with a flag of 2
  // keeps 11. A missing or null MinSteps is unknown without a warning, while a wrong type or a
  // value below 1 gets one.
  const Case cases[] = {
      {"\"MinSteps\": 11, \"MinStepsExact\": 1", 11, true, ""},
      {"\"MinSteps\": 11, \"MinStepsExact\": 0", 11, false, ""},  // a bound: no claim
      {"\"MinSteps\": 11", 11, false, ""},                          // not said to be proven
      {"\"MinStepsExact\": 1", 0, false, ""},                        // no figure at all
      {"\"MinSteps\": null", 0, false, ""},
      {"\"MinSteps\": \"11\", \"MinStepsExact\": 1", 0, false, "MinSteps: expected an integer"},
      {"\"MinSteps\": 0, \"MinStepsExact\": 1", 0, false, "MinSteps: 0 is below 1"},
      {"\"MinSteps\": -3", 0, false, "MinSteps: -3 is below 1"},
      {"\"MinSteps\": 2.5", 0, false, "MinSteps: "},
      {"\"MinSteps\": 11, \"MinStepsExact\": 2", 11, false, "MinStepsExact: 2 is neither 0 nor 1"},
      {"\"MinSteps\": 11, \"MinStepsExact\": true", 11, false, "MinStepsExact: expected an integer"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.members);
    // A fresh instance per case, so no figure from the case before can stay in level 1.
    LoadTable::ResetForTests();
    SetUpTables();
    // The record is playable apart from the members under test, so whatever is logged comes from
    // them.
    WriteTable("Level", std::string("[{\"Id\": 1, \"BottleCount\": 4, \"Rows\": [[0, 1], [1, 0], [0, 1], [1, 0]], ") +
                            c.members + "}]");
    LoadTable& t = Tables();
    eng::LogCapture log;
    ASSERT_TRUE(t.LoadLevel());  // the level plays whatever its minimum says
    ASSERT_TRUE(t.Level(1));
    EXPECT_EQ(t.Level(1)->MinSteps, c.steps);
    EXPECT_EQ(t.Level(1)->MinStepsExact, c.exact);
    EXPECT_EQ(log.Count(eng::LogLevel::Error), 0);
    // Tests the first character: an empty text means that no warning at all may appear.
    if (*c.warned) {
      EXPECT_TRUE(log.Contains(eng::LogLevel::Warning, std::string("table Level: row 1 (Id 1): ") + c.warned));
    } else {
      EXPECT_EQ(log.Count(eng::LogLevel::Warning), 0);
    }
  }
}

TEST_F(TablesTest, UnplayableLevelRecordsAreLeftOutWithOneLineEach) {
  // Row 1 and the last row are good; every other row has one fault.
  WriteTable("Level", R"([
    {"Id": 1, "BottleCount": 3, "Rows": [[0, 1], [1, 0], [0, 1], [1, 0]]},
    {"Id": 2, "BottleCount": 3, "Rows": [[0, 12], [1, 0], [0, 1], [1, 0]]},
    {"Id": 3, "BottleCount": 3, "Rows": [[0, -1], [1, 0], [0, 1], [1, 0]]},
    {"Id": 4, "BottleCount": 3, "Rows": [[0, 1], [1, 0], [0, 1], [1, 0], [0, 1]]},
    {"Id": 5, "BottleCount": 3, "BottleHeight": 0, "Rows": [[0, 1]]},
    {"Id": 6, "BottleCount": 0, "Rows": [[0, 1]]},
    {"Id": 7, "BottleCount": 3, "Rows": []},
    {"Id": 8, "BottleCount": 3},
    {"Id": 9, "BottleCount": 3, "Rows": [[], []]},
    {"Id": 10, "BottleCount": 2, "Rows": [[0, 1, 1]]},
    {"Id": 11, "BottleCount": 3, "BottleHeight": 9, "Rows": [[0, 1]]},
    {"Id": 12, "BottleCount": 3, "Rows": [[0, 1], [1, 0], [0, 1], [1, 0]], "StepLimit": -2},
    {"Id": 13, "BottleCount": 3, "Rows": [[1, 0], [0, 1], [1, 0], [0, 1]]}
  ])");
  // Row 1 puts five balls into tube 0, row 2 has an Id beyond 366, and row 3 is good. The row and
  // Id numbers differ here, so the messages checked below show that both are reported.
  WriteTable("Daily", R"([{"Id": 1, "LevelType": 1, "Rows": [[0, 1], [1, 0], [0, 1], [1, 0], [0, 1]]},
                          {"Id": 400, "Rows": [[0, 1]]}, {"Id": 3, "Rows": [[0, 1]]}])");
  LoadTable& t = Tables();
  eng::LogCapture log;
  // One record left out is enough for false, although the good records and the other tables are
  // loaded.
  EXPECT_FALSE(t.LoadData());
  // Rows are read across the tubes, one ball per tube. The record with Id 4 has five rows, so tube
  // 0 gets five balls, against a default height of 4; Id 10 has three balls in a row for two
  // tubes. Rows holding nothing but empty lists (Id 9) count as empty too.
  const std::pair<int, const char*> faults[] = {
      {2, "Rows[0][1]: colour 12 outside 0..11"},
      {3, "Rows[0][1]: colour -1 outside 0..11"},
      {4, "tube 0 holds 5 balls, more than its capacity 4"},
      {5, "BottleHeight 0 outside 1..8"},
      {6, "BottleCount 0 outside 1..15"},
      {7, "Rows is empty"},
      {8, "Rows is empty"},
      {9, "Rows is empty"},
      {10, "Rows[0] has 3 balls for 2 tubes"},
      {11, "BottleHeight 9 outside 1..8"},
      {12, "StepLimit -2 below -1"},
  };
  // In this table the row number equals the Id, so one number fills both places in the message.
  for (auto [id, fault] : faults) {
    SCOPED_TRACE(id);
    EXPECT_TRUE(log.Contains(eng::LogLevel::Error, "table Level: row " + std::to_string(id) + " (Id " +
                                                       std::to_string(id) + "): " + fault + " (record left out)"));
    EXPECT_EQ(t.Level(id), nullptr);
  }
  EXPECT_TRUE(log.Contains(eng::LogLevel::Error, "table Daily: row 2 (Id 400): Id 400 is not a day 1..366"));
  EXPECT_TRUE(log.Contains(eng::LogLevel::Error, "table Daily: row 1 (Id 1): tube 0 holds 5 balls, more than its capacity 4"));
  // Eleven level records and two daily ones: 11 + 2 = 13, one line for each record even where it
  // is left out of a different table.
  EXPECT_EQ(log.Count(eng::LogLevel::Error), 13);
  EXPECT_EQ(t.errors().size(), 13u);
  // The good records load.
  EXPECT_EQ(t.levels.size(), 2u);
  EXPECT_NE(t.Level(1), nullptr);
  EXPECT_NE(t.Level(13), nullptr);
  ASSERT_EQ(t.dailyLevelDatas.size(), 1u);
  EXPECT_NE(t.DailyLevel(3), nullptr);
  EXPECT_EQ(t.shopDatas.size(), 7u);
}

// Goods a table gives are never negative: such a record is left out with a line naming the
// table, the row and the field; the rest of the table loads.
TEST_F(TablesTest, NegativeGoodsAreRefusedAtLoad) {
  struct Case {
    const char* table;
    const char* text;
    const char* logged;
    // Records expected to remain in the table named by the case.
    size_t kept;
  };
  // One negative count refuses the whole record: with "5,-5" the valid 5 is not kept either, and
  // "Coin,150;Undo,-1" gives no coins.
  const Case cases[] = {
      {"Shop", R"([{"Id":1,"ProductId":"a","CoinCount":500},{"Id":2,"ProductId":"b","CoinCount":-2120}])",
       "table Shop: row 2 (Id 2): CoinCount -2120 below 0 (record left out)", 1},
      {"Shop", R"([{"Id":1,"ProductId":"a","Prop":"Undo,Tube","PropCount":"5,-5"}])",
       "table Shop: row 1 (Id 1): PropCount \"5,-5\": count -5 below 0 (record left out)", 0},
      {"Spin", R"([{"Id":1,"Reward":"Coin,50","Weight":1},{"Id":2,"Reward":"Coin,-50","Weight":1}])",
       "table Spin: row 2 (Id 2): Reward \"Coin,-50\": Coin count -50 below 0 (record left out)", 1},
      {"ChallengeReward", R"([{"Id":1,"Num":3,"Rewards":"Coin,150;Undo,-1"}])",
       "table ChallengeReward: row 1 (Id 1): Rewards \"Coin,150;Undo,-1\": Undo count -1 below 0 (record left out)", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.table);
    SetUpTables();
    WriteTable(c.table, c.text);
    // The instance is not reset between cases, so earlier records are there when the bad table
    // loads. They do not come back for a refused one: the second case ends with no shop records
    // although the first left one. A malformed table, by contrast, keeps its old content.
    LoadTable& t = Tables();
    eng::LogCapture log;
    EXPECT_FALSE(t.LoadData());
    EXPECT_TRUE(log.Contains(eng::LogLevel::Error, c.logged)) << (log.lines().empty() ? "" : log.lines()[0]);
    EXPECT_EQ(log.Count(eng::LogLevel::Error), 1);
    const std::string table = c.table;
    // Spins and challenge rewards may be unset when no record remains, which counts as 0 here.
    size_t kept = table == "Shop" ? t.shopDatas.size()
                  : table == "Spin" ? (t.spins ? t.spins->size() : 0)
                                    : (t.ChallengeRewardDatas ? t.ChallengeRewardDatas->size() : 0);
    EXPECT_EQ(kept, c.kept);
    for (const auto& [id, shop] : t.shopDatas) EXPECT_GE(shop.CoinCount, 0);
  }
}

TEST_F(TablesTest, NumberedTableWithoutAPlayableLevelIsAFailure) {
  for (const char* text : {"[]", R"([{"Id": 1, "BottleCount": 3, "Rows": [[0, 12]]}])"}) {
    SCOPED_TRACE(text);
    // Without the reset, levels from an earlier load could still be there and hide the empty
    // result.
    LoadTable::ResetForTests();
    // The second text parses, but colour 12 is outside 0..11, so its only row is left out and the
    // table ends up as empty as the first.
    WriteTable("Level", text);
    LoadTable& t = Tables();
    eng::LogCapture log;
    EXPECT_FALSE(t.LoadData());
    EXPECT_TRUE(log.Contains(eng::LogLevel::Error, "table Level: no playable level (table not loaded)"));
    EXPECT_TRUE(t.levels.empty());
    EXPECT_EQ(t.shopDatas.size(), 7u);
  }
}

TEST_F(TablesTest, MissingTableAtFirstLoadLeavesItEmptyAndLoadsTheRest) {
  // The instance is new in this test, so unlike a table that goes bad later, this one has no
  // earlier records to fall back on.
  std::filesystem::remove(assetsDir_ / "tables" / "Shop.json");
  LoadTable& t = Tables();
  eng::LogCapture log;
  EXPECT_FALSE(t.LoadData());
  EXPECT_TRUE(log.Contains(eng::LogLevel::Error, "table Shop: cannot read tables/Shop.json"));
  EXPECT_TRUE(t.shopDatas.empty());
  EXPECT_EQ(t.levels.size(), 3u);
  EXPECT_TRUE(t.ChallengeRewardDatas.has_value());
}

// A plain TEST: the parser works on text alone and needs no app, assets or tables.
TEST(RewardTextTest, Pairs) {
  struct Case {
    const char* text;
    std::vector<RewardItem> items;
    const char* fault;  // "" when none
  };
  // Spaces around names and counts and a closing semicolon are accepted, and empty text is no
  // reward and no fault. An unknown name drops only its own pair: "Gem,5;Coin,5" reports Gem and
  // still returns 5 coins. 99999999999 consists of digits but is too large for a 32-bit int, and
  // gets the same message as "ten".
  const Case cases[] = {
      {"Coin,100;Tube,1", {{"Coin", 100}, {"Tube", 1}}, ""},
      {"Undo,2", {{"Undo", 2}}, ""},
      {" Coin , 50 ; Undo,1;", {{"Coin", 50}, {"Undo", 1}}, ""},
      {"", {}, ""},
      {"Coin100", {}, "no comma"},
      {"Gem,5;Coin,5", {{"Coin", 5}}, "unknown reward \"Gem\""},
      {"Coin,ten", {}, "not a decimal integer"},
      {"Coin,99999999999", {}, "not a decimal integer"},
  };
  for (const Case& c : cases) {
    std::string error;
    // Items and error are checked independently, as a text can yield both.
    EXPECT_EQ(ParseRewardText(c.text, &error), c.items) << c.text;
    if (*c.fault)
      EXPECT_NE(error.find(c.fault), std::string::npos) << c.text << " -> " << error;
    else
      EXPECT_EQ(error, "") << c.text;
  }
}

}  // namespace
}  // namespace prismora::testing

// Level records (table JSON) to boards: layout, defaults, daily rules, malformed records.

#include <gtest/gtest.h>

#include "core/puzzle/level_record.h"

using namespace prismora::puzzle;

TEST(LevelRecord, RowsLayoutTopLayerFirst) {
  const auto tubes = rows_to_tubes({{1, 2}, {3, 4, 5}, {6, 7, 8}}, 4);
  ASSERT_EQ(tubes.size(), 4u);
  EXPECT_EQ(tubes[0], (std::vector<int>{6, 3, 1}));
  EXPECT_EQ(tubes[1], (std::vector<int>{7, 4, 2}));
  EXPECT_EQ(tubes[2], (std::vector<int>{8, 5}));
  EXPECT_TRUE(tubes[3].empty());
}

TEST(LevelRecord, LevelDataDefaultsAndHiddenBalls) {
  std::string error;
  // No BottleHeight, no StepLimit: capacity 4, no limit.
  auto r = parse_record_text(
      R"({"Id": 7, "BottleCount": 3, "LevelType": 1, "Rows": [[0,1],[1,0],[0,1],[1,0]]})",
      std::nullopt, &error);
  ASSERT_TRUE(r) << error;
  EXPECT_EQ(r->kind, RecordKind::Level);
  EXPECT_EQ(r->id, 7);
  EXPECT_EQ(r->step_limit, -1);
  EXPECT_EQ(format_board(r->board),
            "height 4 hidden\n0 cap 4: ?1 ?0 ?1 0\n1 cap 4: ?0 ?1 ?0 1\n2 cap 4:\n");
  // A one-element array is accepted; a special level keeps its StepLimit and height.
  auto s = parse_record_text(
      R"([{"Id": 10, "BottleCount": 3, "BottleHeight": 5, "StepLimit": 12, "LevelDiff": 3,
          "Rows": [[0,1],[0,1],[1,0],[1,0],[0,1]], "Extra": "ignored"}])",
      std::nullopt, &error);
  ASSERT_TRUE(s) << error;
  EXPECT_EQ(s->step_limit, 12);
  EXPECT_EQ(s->level_diff, 3);
  EXPECT_EQ(s->board.level_height(), 5);
  EXPECT_EQ(s->board.tube(2).capacity, 5);
  EXPECT_EQ(s->board.cover_kind(), CoverKind::None);
}

TEST(LevelRecord, DailyLevels) {
  std::string error;
  // Odd day, LevelType 1: capacity 4, height 4, mystery balls; tubes = len(Rows[0]) + 2.
  auto odd = parse_record_text(R"({"Id": 1, "LevelType": 1, "Rows": [[0,1],[1,0],[0,1],[1,0]]})",
                               std::nullopt, &error);
  ASSERT_TRUE(odd) << error;
  EXPECT_EQ(odd->kind, RecordKind::Daily);
  EXPECT_EQ(format_board(odd->board),
            "height 4 mystery\n0 cap 4: ?1 ?0 ?1 ?0\n1 cap 4: ?0 ?1 ?0 ?1\n2 cap 4:\n3 cap 4:\n");
  // Even day, capacity 5, height 5, no covered balls.
  auto even = parse_record_text(
      R"({"Id": 2, "LevelType": 0, "Rows": [[0,1],[1,0],[0,1],[1,0],[0,1]]})", std::nullopt,
      &error);
  ASSERT_TRUE(even) << error;
  EXPECT_EQ(even->board.level_height(), 5);
  EXPECT_EQ(even->board.tube(3).capacity, 5);
  EXPECT_EQ(even->board.cover_kind(), CoverKind::None);
  // LevelType 1 on an even day: capacity 4 but height 5, so the counts cannot match.
  EXPECT_FALSE(parse_record_text(
      R"({"Id": 124, "LevelType": 1, "Rows": [[0,1],[1,0],[0,1],[1,0]]})", std::nullopt, &error));
  EXPECT_EQ(error, "colour 0 has 4 balls, expected 5");
  // Forcing the kind: the same object read as LevelData has BottleCount 0.
  EXPECT_FALSE(parse_record_text(R"({"Id": 1, "LevelType": 1, "Rows": [[0]]})", RecordKind::Level,
                                 &error));
  EXPECT_EQ(error, "BottleCount 0 outside 1..15");
}

// The game's tables and the tools read records by one rule: heights 1..8 and 1..15 tubes play.
TEST(LevelRecord, OneRuleForTheGameAndTheTools) {
  std::string error;
  auto low = parse_record_text(R"({"BottleCount": 2, "BottleHeight": 3, "Rows": [[0],[0],[0]]})",
                               std::nullopt, &error);
  ASSERT_TRUE(low) << error;
  EXPECT_EQ(format_board(low->board), "height 3 none\n0 cap 3: 0 0 0\n1 cap 3:\n");
  LevelFields f;
  f.bottle_count = 15;
  f.rows = {{0, 0, 0, 0}};
  ASSERT_TRUE(make_record(f, &error)) << error;
  f.bottle_count = 16;  // the extra tube needs the sixteenth place
  EXPECT_FALSE(make_record(f, &error));
  EXPECT_EQ(error, "BottleCount 16 outside 1..15");
  // The colour counts are the tools' own question: the record itself plays.
  f.bottle_count = 2;
  f.rows = {{0, 1}};
  EXPECT_TRUE(make_record(f, &error)) << error;
  EXPECT_FALSE(parse_level_data(nlohmann::json{{"BottleCount", 2}, {"Rows", {{0, 1}}}}, &error));
  EXPECT_EQ(error, "colour 0 has 1 balls, expected 4");
}

// Records that reached play without the table check keep the balls that can be played.
TEST(LevelRecord, LeavingOutWhatCannotBePlayed) {
  LevelFields f;
  f.bottle_count = 2;
  f.level_type = 1;
  f.rows = {{1}, {1}, {1}, {13, 0}, {1, 0}, {1, 0}};  // colour 13, five good balls in tube 0
  std::vector<std::string> notes;
  std::string error;
  EXPECT_FALSE(make_record(f, &error));
  EXPECT_EQ(error, "Rows[3][0]: colour 13 outside 0..11");
  auto rec = make_record_leaving_out(f, &notes, &error);
  ASSERT_TRUE(rec) << error;
  EXPECT_EQ(format_board(rec->board), "height 4 hidden\n0 cap 4: ?1 ?1 ?1 1\n1 cap 4: ?0 ?0 0\n");
  EXPECT_EQ(notes, (std::vector<std::string>{"tube 0: colour 13 is not 0..11; ball left out",
                                             "tube 0: more balls than its capacity 4; the rest are left out"}));
  // Faults of the record itself are not repaired.
  f.bottle_height = 9;
  EXPECT_FALSE(make_record_leaving_out(f, &notes, &error));
  EXPECT_EQ(error, "BottleHeight 9 outside 1..8");
}

TEST(LevelRecord, MalformedRecordsNameTheFault) {
  struct Case {
    const char* json;
    const char* error;
  } cases[] = {
      {"[1, 2", "not valid JSON"},
      {"[]", "expected one level record, the array holds 0"},
      {"[{}, {}]", "expected one level record, the array holds 2"},
      {"42", "expected a JSON object (one level record)"},
      {R"({"BottleCount": 2})", "Rows is missing"},
      {R"({"BottleCount": 2, "Rows": 5})", "Rows is not an array of arrays"},
      {R"({"BottleCount": 2, "Rows": [5]})", "Rows[0] is not an array"},
      {R"({"BottleCount": 2, "Rows": []})", "Rows is empty"},
      {R"({"BottleCount": 2, "Rows": [[0, "x"]]})", "Rows[0][1] is not an integer"},
      {R"({"BottleCount": 2, "Rows": [[0], [14]]})", "Rows[1][0]: colour 14 outside 0..11"},
      {R"({"BottleCount": "3", "Rows": [[0]]})", "BottleCount is not an integer"},
      {R"({"BottleCount": 3, "BottleHeight": 9, "Rows": [[0]]})", "BottleHeight 9 outside 1..8"},
      {R"({"BottleCount": 3, "BottleHeight": 0, "Rows": [[0]]})", "BottleHeight 0 outside 1..8"},
      {R"({"BottleCount": 3, "StepLimit": -5, "Rows": [[0]]})", "StepLimit -5 below -1"},
      {R"({"BottleCount": 1, "Rows": [[0, 1]]})", "Rows[0] has 2 balls for 1 tubes"},
      {R"({"BottleCount": 2, "Rows": [[0],[0],[0],[0],[0]]})",
       "tube 0 holds 5 balls, more than its capacity 4"},
      {R"({"BottleCount": 4, "Rows": [[3,3],[3,3],[3,0],[0,0]]})",
       "colour 0 has 3 balls, expected 4"},
      {R"({"BottleCount": 4, "Rows": [[3,3],[3,3],[3,0],[0,0],[0]], "BottleHeight": 5})",
       "colour 0 has 4 balls, expected 5"},
      {R"({"Id": 400, "Rows": [[0]]})", "Id 400 is not a day 1..366"},
      {R"({"Id": 3, "Rows": [[0,0,0,0,0,0,0,0,0,0,0,0,0,0]]})",
       "Rows[0] has 14 balls; at most 13 (two tubes start empty)"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(parse_record_text(c.json, std::nullopt, &error)) << c.json;
    EXPECT_EQ(error, c.error) << c.json;
  }
  // A record file nested 100,000 deep is refused, not a stack overflow.
  std::string error;
  EXPECT_FALSE(parse_record_text(std::string(100000, '[') + std::string(100000, ']'), std::nullopt, &error));
  EXPECT_EQ(error, "nested deeper than 64 levels");
}

// Analytics: both ReportEvent forms give the same wire values, in order; off-device only the log
// lines remain; malformed events are refused; the last events are kept for tests.
#include "platform/analytics.h"

#include "platform_fixture.h"

namespace prismora::testing {
namespace {

// These tests send events through the static report calls, then read them back from the kept list
// and the captured log. The exact counts hold only if both start empty in each test.
class AnalyticsTest : public PlatformTest {};

TEST_F(AnalyticsTest, WinEventCarriesFiveParametersAtMatchingPositions) {
  using F = FireBaseAnalyticConst;
  // Names, values and types are matched by index, so their order matters. The values cover zero, a
  // negative number and the largest int32_t, which would expose a lost sign or a narrowing
  // conversion to text.
  GameFireBaseReport::ReportEvent(F::LevelComplete, {F::level, F::restart, F::addtube, F::duration, F::step},
                                  std::vector<int32_t>{12, 0, -1, 95, 2147483647},
                                  {EventParamType::Int, EventParamType::Int, EventParamType::Int,
                                   EventParamType::Int, EventParamType::Int});
  const ReportedEvent* e = GameFireBaseReport::Last("level_complete");
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->paramNames, (std::vector<std::string>{"level", "restart", "addtube", "duration", "step"}));
  EXPECT_EQ(e->params, (std::vector<std::string>{"12", "0", "-1", "95", "2147483647"}));
  // The Int type travels as the text "1", so five Int parameters give five copies of it.
  EXPECT_EQ(e->paramTypes, (std::vector<std::string>(5, "1")));

  // Off-device the bridge logs, then the report logs its name: nothing else happens.
  const auto& lines = log_.lines();
  // Stops the test here if there are fewer than two lines, because size() - 2 is unsigned and
  // would wrap to a huge index.
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[lines.size() - 2], "[info] HostCallReport");
  EXPECT_EQ(lines.back(), "[info] analytics event reported, EventName = level_complete");
  EXPECT_TRUE(seen_.empty());
}

TEST_F(AnalyticsTest, TextAndNumberFormsGiveTheSameWireValues) {
  GameFireBaseReport::ReportEvent("spin_click", {"level", "index", "reward"}, std::vector<int32_t>{7, -3, 1},
                                  {"1", "1", "1"});
  // The same event with its values already as text; the number form above must convert 7, -3 and 1
  // to exactly these strings.
  GameFireBaseReport::ReportEvent("spin_click", {"level", "index", "reward"},
                                  std::vector<std::string>{"7", "-3", "1"}, {"1", "1", "1"});
  const auto& recent = GameFireBaseReport::Recent();
  ASSERT_EQ(recent.size(), 2u);
  EXPECT_EQ(recent[0].params, recent[1].params);
  EXPECT_EQ(GameFireBaseReport::Count("spin_click"), 2);
}

TEST_F(AnalyticsTest, MismatchedArraysAreRefusedWithALogLine) {
  // Two values against one name and one type. The refusal must come before the event is kept or
  // handed to the bridge, so neither leaves a trace.
  GameFireBaseReport::ReportEvent("level_start", {"level"}, std::vector<int32_t>{1, 2}, {"1"});
  EXPECT_TRUE(GameFireBaseReport::Recent().empty());
  EXPECT_TRUE(log_.Contains(eng::LogLevel::Error, "ReportEvent level_start: 1 names, 2 values, 1 types"));
  EXPECT_FALSE(log_.Contains("HostCallReport"));
}

TEST_F(AnalyticsTest, WithANativeLayerTheEventGoesToIt) {
  // The layer must be in place before the report, since it decides the route: its own line
  // replaces the bridge's, yet the event is still kept and counted.
  Simulated();
  GameFireBaseReport::ReportEvent(FireBaseAnalyticConst::UseUndo, {FireBaseAnalyticConst::level},
                                  std::vector<int32_t>{4}, {EventParamType::Int});
  EXPECT_TRUE(log_.Contains("simulated native layer: event prop_use_undo"));
  EXPECT_FALSE(log_.Contains("[info] HostCallReport"));
  EXPECT_EQ(GameFireBaseReport::Count("prop_use_undo"), 1);
}

TEST_F(AnalyticsTest, KeepsOnlyTheLatestEvents) {
  // Each event carries its index as the level. With ten more than kKeep sent, 0 to 9 drop out,
  // leaving 10 at the front and kKeep + 9 at the back.
  for (int i = 0; i < static_cast<int>(GameFireBaseReport::kKeep) + 10; ++i)
    GameFireBaseReport::ReportEvent("level_start", {"level"}, std::vector<int32_t>{i}, {"1"});
  const auto& recent = GameFireBaseReport::Recent();
  ASSERT_EQ(recent.size(), GameFireBaseReport::kKeep);
  EXPECT_EQ(recent.front().params[0], "10");
  EXPECT_EQ(recent.back().params[0], std::to_string(GameFireBaseReport::kKeep + 9));
}

}  // namespace
}  // namespace prismora::testing

// The developer controls of the level screen: shown only in debug mode, the jump buttons, the
// three forms of TestLevel (chest progress, level by number, generated level), the forced win,
// and bad numbers that are logged and change nothing.
#include <map>

#include "board_fixture.h"
#include "core/dev_test_panel.h"
#include "core/puzzle/board.h"
#include "core/puzzle/level_record.h"
#include "core/puzzle/solver.h"
#include "profile/level_generator.h"

namespace prismora::testing {
namespace {

// Exercises the developer controls on a running level screen and checks both what each control
// does and what a refused input leaves alone. A test opens a numbered level, fills input fields or
// taps nodes by path, then reads the shared game manager, player data, level table and tube list.
// Refusals are checked by taking a snapshot first and comparing afterwards, with captured log
// lines showing which check refused. The debug flag has to be set before the level starts, because
// the controls are attached as the screen opens. A generated level overwrites the loaded record in
// place, so tests that load several of them reset the manager and table between rounds.
class DevTestPanelTest : public BoardTest {
 protected:
  void SetUp() override {
    // The generator is a shared instance whose seed a test may set, so it is reset on both sides
    // of a test to keep one test's seed out of the next.
    BoardTest::SetUp();
    GlintLevelGenerator::ResetForTests();
  }
  void TearDown() override {
    GlintLevelGenerator::ResetForTests();
    BoardTest::TearDown();
  }

  // Opens numbered level `id` of the fixture table in debug mode (or not).
  void Open(int id, bool debug = true, int currentLevel = 0) {
    // Must come before StartLevel: a screen opened with the flag off gets no controls, and setting
    // the flag later does not add them without an explicit Attach.
    GameStart::Instance().isDebug = debug;
    // A currentLevel of 0 means "same as id". Open(3, true, 20) plays level 3 while the player's
    // progress stands at 20.
    pd().CurrentLevel = currentLevel ? currentLevel : id;
    gm().StartLevel(true, 0, id);
    app_->Advance(0.05f);
    ASSERT_NE(panel(), nullptr);
  }
  // Null both when no level screen is open and when the screen has no developer controls, so a
  // null result alone does not tell which.
  DevTestPanel* dev() { return panel() ? panel()->FindAs<DevTestPanel>(DevTestPanel::kNodeName) : nullptr; }
  // Levels 4..n copy level 2; special level 15 copies special level 10.
  void GrowTables(int n) {
    auto& t = LoadTable::Instance();
    for (int id = 4; id <= n; ++id) {
      // Copies the record itself, not the pointer; otherwise setting Id would rename level 2 as
      // well.
      auto rec = std::make_shared<LevelData>(*t.levels[2]);
      rec->Id = id;
      t.levels[id] = rec;
    }
    // Gives the special jump a valid target at 15 while leaving 20 absent, so a jump to 20 can be
    // shown to fail.
    auto sp = std::make_shared<LevelData>(*t.SpecialLevel(10));
    sp->Id = 15;
    t.specialLevels[15] = sp;
  }
  bool TapBtn(const std::string& path) {
    std::string err;
    bool ok = app_->TapPath("GamePanel/" + path, &err);
    // A failed tap is recorded with its reason but does not stop the test; the short advance
    // afterwards lets the tap's effects run before the caller looks.
    EXPECT_TRUE(ok) << err;
    app_->Advance(0.05f);
    return ok;
  }
  // Everything a refused action must leave alone.
  struct Snapshot {
    // The pointer and a copy of its contents are both kept: generation edits the record in place,
    // so an equal pointer alone would not show a change.
    std::shared_ptr<LevelData> record;
    LevelData contents;
    // Compared by address, so swapping the tubes for other objects counts as a change even if the
    // board looks the same.
    std::vector<BottleController*> tubes;
    int currentLevel, levelHeight, step, chest;
  };
  Snapshot Take() {
    // Dereferences the current record, so a numbered, special or generated level must be loaded.
    // On a daily level the record is null and this cannot be used.
    return {gm().mCurrentLevelData, *gm().mCurrentLevelData, panel()->bottleControllers, pd().CurrentLevel,
            gm().game.level_height(), gm().game.steps(), pd().WinCoinSlider};
  }
  void ExpectUnchanged(const Snapshot& s) {
    EXPECT_EQ(gm().mCurrentLevelData, s.record);
    EXPECT_EQ(gm().mCurrentLevelData->Id, s.contents.Id);
    EXPECT_EQ(gm().mCurrentLevelData->BottleHeight, s.contents.BottleHeight);
    EXPECT_EQ(gm().mCurrentLevelData->BottleCount, s.contents.BottleCount);
    EXPECT_EQ(gm().mCurrentLevelData->Rows, s.contents.Rows);
    EXPECT_EQ(panel()->bottleControllers, s.tubes);
    EXPECT_EQ(pd().CurrentLevel, s.currentLevel);
    EXPECT_EQ(gm().game.level_height(), s.levelHeight);
    EXPECT_EQ(gm().game.steps(), s.step);
    EXPECT_EQ(pd().WinCoinSlider, s.chest);
  }
  void SetGenerator(std::map<eng::InputField*, std::string> values) {
    // The map is ordered by field address, so fields are filled in no meaningful order; nothing
    // may depend on one field being set before another.
    for (auto& [f, v] : values) f->SetText(v);
  }
  // Ordinary generator inputs for `tubes` tubes with every count 0.
  void PlainGenerator(const std::string& tubes, const std::string& height = "") {
    // Leaves Input_TEST and Input_LevelID untouched. TestLevel looks at those first, so they must
    // be empty or name a level outside the table for the generator to be reached. With "6" the
    // result is 4 colours plus two empty tubes.
    DevTestPanel* d = dev();
    SetGenerator({{d->InputBottles, tubes}, {d->InputBottleHeight, height}, {d->InputA_DoubleSame, "0"},
                  {d->InputA_TripleSame, "0"}, {d->InputA_AA, "0"}, {d->InputD_StifleCount, "0"},
                  {d->InputD_SameColor, "0"}, {d->InputD_SameCount, "0"}, {d->InputD_LevelType, "0"},
                  {d->InputA_ABSameColorCount, "0"}, {d->InputD_TripleSameColorCount, "0"}});
  }
};

TEST_F(DevTestPanelTest, OutsideDebugModeNothingIsReachable) {
  Open(2, /*debug=*/false);
  EXPECT_EQ(dev(), nullptr);
  // The layout's two group nodes exist even without debug mode, but they are inactive and hold
  // none of the controls.
  ASSERT_NE(panel()->JumpLevel, nullptr);
  EXPECT_FALSE(panel()->JumpLevel->active_self());
  EXPECT_FALSE(panel()->Test->active_self());
  EXPECT_EQ(panel()->Find("JumpLevel/JumpBtn"), nullptr);
  EXPECT_EQ(panel()->FindDeep("TestBtn"), nullptr);
  EXPECT_EQ(panel()->FindDeep("Input_LevelID"), nullptr);
  std::string err;
  // The tap by path must fail too, not just the lookup.
  EXPECT_FALSE(app_->TapPath("GamePanel/JumpLevel/JumpBtn", &err));
}

TEST_F(DevTestPanelTest, DebugModeShowsJumpLevelInTheLayoutsOwnNodesAndTestStartsHidden) {
  Open(2);
  DevTestPanel* d = dev();
  ASSERT_NE(d, nullptr);
  // Bound to the layout's JumpLevel and Test nodes: one of each under the screen's root.
  int jump = 0, test = 0;
  for (const auto& c : panel()->children()) {
    // Adds 1 per matching direct child, so a second group attached beside the layout's own would
    // make the count 2.
    jump += c->name() == "JumpLevel";
    test += c->name() == "Test";
  }
  EXPECT_EQ(jump, 1);
  EXPECT_EQ(test, 1);
  EXPECT_EQ(d->JumpLevel, panel()->JumpLevel);
  EXPECT_EQ(d->Test, panel()->Test);
  // Checked through the whole hierarchy, since a node can be active itself and still be hidden by
  // an inactive parent.
  EXPECT_TRUE(d->JumpLevel->active_in_hierarchy());
  EXPECT_FALSE(d->Test->active_in_hierarchy());
  for (auto* w : std::vector<eng::Node*>{d->TestBtn, d->TestWinBtn, d->JumpBtn, d->JumpSPBtn, d->GenBtn, d->GenTestBtn,
                                         d->Input_TEST, d->Input_LevelID, d->InputBottles, d->InputBottleHeight,
                                         d->InputA_DoubleSame, d->InputA_TripleSame, d->InputA_AA,
                                         d->InputD_StifleCount, d->InputD_SameColor, d->InputD_SameCount,
                                         d->InputD_LevelType, d->InputA_ABSameColorCount,
                                         d->InputD_TripleSameColorCount})
    EXPECT_NE(w, nullptr);
  // The strip stays inside the top bar, clear of the back / replay buttons and the step plate.
  eng::Rect top = panel()->Find("Top")->WorldRect();
  for (const auto& child : d->JumpLevel->children()) {
    eng::Node* w = child.get();
    eng::Rect r = w->WorldRect();
    EXPECT_GE(r.y, top.y) << w->name();
    EXPECT_LE(r.y + r.h, top.y + top.h) << w->name();
    for (const char* hud : {"Top/BackBtn", "Top/ReplayBtn", "Top/StepBg", "Top/LevelBg"}) {
      eng::Rect h = panel()->Find(hud)->WorldRect();
      // Two rectangles overlap when each starts before the other ends on both axes. The
      // comparisons are strict, so edges that merely touch do not count.
      const bool overlap = r.x < h.x + h.w && h.x < r.x + r.w && r.y < h.y + h.h && h.y < r.y + r.h;
      EXPECT_FALSE(overlap) << w->name() << " covers " << hud;
    }
  }
  // GEN shows and hides the generator form.
  TapBtn("JumpLevel/GenBtn");
  EXPECT_TRUE(d->Test->active_in_hierarchy());
  TapBtn("JumpLevel/GenBtn");
  EXPECT_FALSE(d->Test->active_in_hierarchy());
  // A rebuild keeps the controls (only the tube rows are rebuilt).
  gm().StartLevel(true, 0, 3);
  app_->Advance(0.05f);
  // The same object must survive, because callers hold on to its field and button pointers across
  // a level change.
  EXPECT_EQ(dev(), d);
  EXPECT_NE(panel()->Find("JumpLevel/JumpBtn"), nullptr);
}

// On a short tablet screen (1080 x 1440 reference units) the generator form shrinks to fit
// between the top and bottom bars.
TEST_F(DevTestPanelTest, GeneratorFormFitsBetweenTheBarsOnAShortScreen) {
  // Sized before opening so the screen is laid out for it. At 1080 units wide the height is 1024 *
  // 1080 / 768 = 1440.
  app_->SetWindowSize(768, 1024);
  Open(2);
  TapBtn("JumpLevel/GenBtn");
  eng::Rect screen = panel()->WorldRect();
  ASSERT_NEAR(screen.h, 1440, 1);
  eng::Rect form = panel()->Find("Test/Frame")->WorldRect();
  // The y axis points up: the form's lower edge must clear the bottom reserve and its upper edge
  // the top reserve, each with one unit of tolerance for rounding.
  EXPECT_GE(form.y, screen.y + GamePanel::kBottomReserve - 1);
  EXPECT_LE(form.y + form.h, screen.y + screen.h - GamePanel::kTopReserve + 1);
  // Still usable: the form's TEST button takes taps.
  eng::LogCapture log;
  // The form is still blank, so the handler stops at its first field; that log line is the proof
  // that the tap arrived.
  TapBtn("Test/Frame/TestBtn");
  EXPECT_TRUE(log.Contains("parse error: InputBottles"));
}

// A level screen layout without JumpLevel / Test nodes gets the template's groups under its root.
TEST_F(DevTestPanelTest, LayoutWithoutTheGroupsGetsTheTemplatesOwn) {
  // Opened without debug mode so that nothing is attached yet and the groups can be removed first.
  Open(2, /*debug=*/false);
  panel()->Find("JumpLevel")->Destroy();
  panel()->Find("Test")->Destroy();
  // The screen's own pointers would otherwise still refer to the destroyed nodes when Attach looks
  // at them.
  panel()->JumpLevel = panel()->Test = nullptr;
  GameStart::Instance().isDebug = true;
  DevTestPanel* d = DevTestPanel::Attach(*panel());
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(DevTestPanel::Attach(*panel()), d);  // once per screen
  ASSERT_NE(panel()->JumpLevel, nullptr);
  // Attach must also fill in the screen's pointers, so that screen and controls share the same
  // nodes.
  EXPECT_EQ(panel()->JumpLevel, d->JumpLevel);
  EXPECT_EQ(panel()->JumpLevel->parent(), panel());
  EXPECT_EQ(panel()->Test, d->Test);
  EXPECT_TRUE(panel()->JumpLevel->active_in_hierarchy());
  EXPECT_FALSE(panel()->Test->active_in_hierarchy());
  TapBtn("JumpLevel/JumpBtn");
  EXPECT_EQ(pd().CurrentLevel, 3);
}

TEST_F(DevTestPanelTest, JumpButtonAdvancesToTheNextLevelAndKeepsTheCounters) {
  Open(2);
  // Non-zero values, so that a jump that restarted the counters would show.
  gm().game.set_steps(7);
  gm().ReplayCount = 1;
  TapBtn("JumpLevel/JumpBtn");
  EXPECT_EQ(pd().CurrentLevel, 3);
  EXPECT_EQ(gm().mCurrentLevelData, LoadTable::Instance().Level(3));
  EXPECT_EQ(panel()->bottleControllers.size(), 5u);
  EXPECT_EQ(panel()->LevelText->text(), "LEVEL 3");
  EXPECT_EQ(gm().game.steps(), 7);
  EXPECT_EQ(gm().ReplayCount, 1);
  // Past the last level: logged, nothing changes.
  eng::LogCapture log;
  // Taken after the first jump, so the baseline is level 3, the last one in the fixture table.
  Snapshot s = Take();
  TapBtn("JumpLevel/JumpBtn");
  EXPECT_TRUE(log.Contains(eng::LogLevel::Warning, "level 4 is not in the table"));
  ExpectUnchanged(s);
}

TEST_F(DevTestPanelTest, JumpAfterASpecialLevelPlaysTheNextLevelAtItsOwnHeight) {
  Open(2);
  // The special level is given by the second argument, with -1 in place of a level number.
  // Progress stays at 2, which is why the jump below lands on 3.
  gm().StartLevel(true, 10, -1);  // special level 10, height 5
  app_->Advance(0.05f);
  ASSERT_EQ(gm().game.level_height(), 5);
  TapBtn("JumpLevel/JumpBtn");
  EXPECT_EQ(pd().CurrentLevel, 3);
  EXPECT_EQ(gm().game.level_height(), 4);  // tubes of level 3 can finish again
  // The panel's height is one less than the level height: 4 gives 3 here, and 5 gives 4 for a
  // special level.
  EXPECT_EQ(panel()->height, 3);
}

TEST_F(DevTestPanelTest, SpecialJumpNeedsAMultipleOfFiveAndShowsTheNextOne) {
  GrowTables(20);
  Open(2);
  DevTestPanel* d = dev();
  Snapshot s = Take();
  eng::LogCapture log;
  // 12 is not a multiple of five, 0 and 25 are multiples but still refused, and the last two are
  // not numbers. The typed text must stay in the field in each case.
  for (const char* bad : {"12", "0", "25", "abc", ""}) {
    SCOPED_TRACE(bad);
    d->Input_LevelID->SetText(bad);
    TapBtn("JumpLevel/JumpSPBtn");
    ExpectUnchanged(s);
    EXPECT_EQ(d->Input_LevelID->text(), bad);
  }
  // The log is not cleared inside the loop, so it still holds the message from the "abc" round.
  EXPECT_TRUE(log.Contains(eng::LogLevel::Error, "parse error: Input_LevelID \"abc\""));
  d->Input_LevelID->SetText("15");
  TapBtn("JumpLevel/JumpSPBtn");
  EXPECT_EQ(gm().mCurrentLevelData, LoadTable::Instance().SpecialLevel(15));
  EXPECT_EQ(gm().game.level_height(), 5);
  EXPECT_EQ(panel()->height, 4);
  // A successful jump moves the field on by five, 15 to 20, ready for the next tap; a failed one
  // leaves it.
  EXPECT_EQ(d->Input_LevelID->text(), "20");
  // 20 is a multiple of 5 but the table has no special level 20: logged, the field stays.
  TapBtn("JumpLevel/JumpSPBtn");
  EXPECT_TRUE(log.Contains(eng::LogLevel::Error, "special level 20 is not in the table"));
  EXPECT_EQ(gm().mCurrentLevelData, LoadTable::Instance().SpecialLevel(15));
  EXPECT_EQ(d->Input_LevelID->text(), "20");
}

TEST_F(DevTestPanelTest, TestLevelByNumberTypedIntoTheField) {
  Open(3);
  gm().game.set_steps(4);
  // The real input path: tap the field, type, tap TEST.
  TapBtn("JumpLevel/Input_LevelID");
  // Typed text goes to the focused field, so without focus the next line would not reach this one.
  ASSERT_EQ(eng::InputField::Focused(), dev()->Input_LevelID);
  eng::InputField::DispatchTextInput("1");
  TapBtn("JumpLevel/TestBtn");
  EXPECT_EQ(pd().CurrentLevel, 1);
  EXPECT_EQ(gm().mCurrentLevelData, LoadTable::Instance().Level(1));
  EXPECT_EQ(gm().game.level_height(), 4);
  EXPECT_EQ(panel()->bottleControllers.size(), 3u);
  // Reads the tube itself, showing that the board was rebuilt from level 1 and not only the record
  // swapped.
  EXPECT_EQ(Contents(0), "1110");
  EXPECT_EQ(gm().game.steps(), 4);  // the attempt counters are not reset
}

TEST_F(DevTestPanelTest, ChestProgressComesFirstAndABadNumberChangesNothing) {
  Open(2);
  DevTestPanel* d = dev();
  pd().WinCoinSlider = 2;
  d->Input_LevelID->SetText("3");  // not used while Input_TEST holds something
  d->Input_TEST->SetText("3");
  eng::LogCapture log;
  d->TestLevel();
  // The typed number is added to the progress, not stored over it: 2 + 3 = 5.
  EXPECT_EQ(pd().WinCoinSlider, 5);
  EXPECT_TRUE(log.Contains(eng::LogLevel::Info, "WinCoinSlider SUCCESS:3"));
  EXPECT_EQ(log.Count(eng::LogLevel::Error), 0);
  // Still 2 although Input_LevelID holds 3, so the chest branch ends the call before the level
  // field is used.
  EXPECT_EQ(pd().CurrentLevel, 2);
  Snapshot s = Take();
  for (const char* bad : {"x3", "3.5", "--3"}) {
    SCOPED_TRACE(bad);
    d->Input_TEST->SetText(bad);
    // Cleared for each case so an error from an earlier one cannot satisfy the check.
    log.Clear();
    d->TestLevel();
    EXPECT_TRUE(log.Contains(eng::LogLevel::Error, "parse error: Input_TEST"));
    ExpectUnchanged(s);
  }
  // A sum past the int range is refused as well.
  pd().WinCoinSlider = 2147483000;
  // The number itself fits in an int and parses; only the sum, 2147483000 + 999999999 =
  // 3147482999, passes the limit of 2147483647.
  d->Input_TEST->SetText("999999999");
  d->TestLevel();
  EXPECT_EQ(pd().WinCoinSlider, 2147483000);
  EXPECT_TRUE(log.Contains(eng::LogLevel::Error, "out of range"));
}

TEST_F(DevTestPanelTest, LevelBeyondTheTableFallsThroughToTheGenerator) {
  Open(2);
  DevTestPanel* d = dev();
  Snapshot s = Take();
  // The table has no level 99, so the call goes on to the generator form instead of reporting a
  // missing level.
  d->Input_LevelID->SetText("99");
  eng::LogCapture log;
  d->TestLevel();  // the generator inputs are empty: the first read stops it
  EXPECT_TRUE(log.Contains(eng::LogLevel::Error, "parse error: InputBottles \"\""));
  ExpectUnchanged(s);
  // Now with generator inputs the level by number 99 is generated instead.
  PlainGenerator("6");
  d->TestLevel();
  // Id 0 marks a generated record; the field still says 99, but that number is not given to the
  // level.
  EXPECT_EQ(gm().mCurrentLevelData->Id, 0);
  EXPECT_EQ(panel()->bottleControllers.size(), 6u);
}

TEST_F(DevTestPanelTest, BadGeneratorNumbersAreLoggedAndChangeNothing) {
  Open(2);
  DevTestPanel* d = dev();
  Snapshot s = Take();
  struct Case {
    // A pointer to member lets the table name a field before any particular panel is involved; it
    // is applied to the open panel in the loop.
    eng::InputField* DevTestPanel::*field;
    const char* name;
    const char* text;
  };
  const Case cases[] = {
      {&DevTestPanel::InputBottles, "InputBottles", "six"},
      {&DevTestPanel::InputA_DoubleSame, "InputA_DoubleSame", "1.0"},
      {&DevTestPanel::InputD_SameColor, "InputD_SameColor", "yes"},
      {&DevTestPanel::InputD_LevelType, "InputD_LevelType", ""},
      {&DevTestPanel::InputA_ABSameColorCount, "InputA_ABSameColorCount", "-"},
      {&DevTestPanel::InputD_TripleSameColorCount, "InputD_TripleSameColorCount", "2x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Refills the whole form with valid values, so that just the one field under test is bad and
    // the logged name must be that field's.
    PlainGenerator("6");
    (d->*c.field)->SetText(c.text);
    eng::LogCapture log;
    d->TestLevel();
    EXPECT_TRUE(log.Contains(eng::LogLevel::Error, std::string("parse error: ") + c.name));
    ExpectUnchanged(s);
  }
  // Parameters the generator refuses (3 triples with 4 colours) keep the level, height included.
  PlainGenerator("6", "8");
  // These numbers all parse, so the refusal comes from the generator itself. The unchanged
  // snapshot shows that the requested height 8 was not applied before generation succeeded.
  d->InputA_TripleSame->SetText("3");
  eng::LogCapture log;
  d->TestLevel();
  EXPECT_TRUE(log.Contains("the generator made no level"));
  ExpectUnchanged(s);
}

TEST_F(DevTestPanelTest, GeneratedLayoutsLoadAsTheLevelRecord) {
  struct Case {
    const char* tubes;
    const char* height;  // "" / "4" / "9": height 4, ordinary operation
    const char* runs;    // InputA_ABSameColorCount ("" becomes "0")
    const char* levelType;
    int n;               // colours
    int h;
  };
  // Colours are normally the tube count less two empties, so 9 gives 7, but 16 gives 12 and a
  // board of 14 tubes. A height of "9" yields 4, the same as an empty field.
  const Case cases[] = {
      {"6", "", "", "0", 4, 4}, {"9", "9", "0", "1", 7, 4}, {"7", "", "2", "0", 5, 4},
      {"6", "6", "0", "0", 4, 6}, {"8", "8", "0", "0", 6, 8}, {"16", "", "0", "0", 12, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.tubes) + " tubes, height \"" + c.height + "\"");
    Open(2);
    DevTestPanel* d = dev();
    // Fetched before generating, to show below that the table's own record was edited rather than
    // replaced.
    std::shared_ptr<LevelData> tableEntry = LoadTable::Instance().Level(2);
    TapBtn("JumpLevel/GenBtn");
    PlainGenerator(c.tubes, c.height);
    d->InputA_ABSameColorCount->SetText(c.runs);
    d->InputD_LevelType->SetText(c.levelType);
    TapBtn("Test/Frame/TestBtn");
    // An empty runs field is written back as "0" in the form, not just read as zero.
    EXPECT_EQ(d->InputA_ABSameColorCount->text(), std::string(*c.runs ? c.runs : "0"));
    const LevelData& rec = *gm().mCurrentLevelData;
    EXPECT_EQ(gm().mCurrentLevelData, tableEntry);  // changed in place
    EXPECT_EQ(rec.Id, 0);
    EXPECT_EQ(rec.BottleHeight, c.h);
    EXPECT_EQ(rec.LevelType, std::atoi(c.levelType));
    EXPECT_EQ(rec.BottleCount, c.n + 2);
    // There is one row per ball position, so the row count equals the tube height, not the tube
    // count.
    ASSERT_EQ(static_cast<int>(rec.Rows.size()), c.h);
    EXPECT_EQ(gm().game.level_height(), c.h);
    EXPECT_FALSE(d->Test->active_self());  // the form closes to show the new board
    // The board holds the rows: n full tubes of capacity h, each colour h times, two empty.
    ASSERT_EQ(static_cast<int>(panel()->bottleControllers.size()), c.n + 2);
    // Colour index to number of balls. Having n colours with h balls each means every colour can
    // fill exactly one tube.
    std::map<int, int> counts;
    for (int t = 0; t < c.n + 2; ++t) {
      BottleController* b = tube(t);
      EXPECT_EQ(b->TopPosIndex, c.h) << t;
      EXPECT_EQ(b->ballsAmount, t < c.n ? c.h : 0) << t;
      for (int i = 0; i < b->ballsAmount; ++i) counts[b->balls[i]->colorIndex]++;
    }
    EXPECT_EQ(static_cast<int>(counts.size()), c.n);
    for (auto [colour, k] : counts) EXPECT_EQ(k, c.h) << "colour " << colour;
    // Level 2's record now holds a generated layout, so the next case needs a fresh table. Panels
    // close first, while the manager and table they were opened with still exist.
    app_->panels().CloseAll();
    app_->Advance(0.05f);
    GameManager::ResetForTests();
    LoadTable::ResetForTests();
    // Set before LoadData so that the hook is in place while the tables load; it answers 0 to
    // every query.
    LoadTable::Instance().abTestValue = [](const std::string&, int) { return 0; };
    LoadTable::Instance().LoadData();
  }
}

// A generated level is played to its win by tapping the tubes along a solver's solution.
TEST_F(DevTestPanelTest, GeneratedLevelIsPlayableToTheWin) {
  Open(3);
  DevTestPanel* d = dev();
  std::optional<puzzle::SolveResult> solution;
  // Tries seeds 1 to 19 and stops at the first layout the solver finishes. Stopping at once
  // matters, because that layout is then the one still on the board.
  for (uint64_t seed = 1; seed < 20 && !solution; ++seed) {
    GlintLevelGenerator::Instance().SetSeed(seed);
    PlainGenerator("6");
    d->InputA_DoubleSame->SetText("1");
    d->TestLevel();
    const LevelData& rec = *gm().mCurrentLevelData;
    ASSERT_EQ(rec.Id, 0);
    // The record stores rows across the tubes, while the solver's board wants one list per tube.
    std::vector<std::vector<int>> tubes = puzzle::rows_to_tubes(rec.Rows, rec.BottleCount);
    auto board = puzzle::Board::make(4, puzzle::CoverKind::None, tubes, std::vector<int>(rec.BottleCount, 4), nullptr);
    ASSERT_TRUE(board);
    puzzle::SolveResult r = puzzle::solve(*board, {puzzle::SolveMode::Fast});
    if (r.status == puzzle::SolveStatus::Solved) solution = r;
  }
  ASSERT_TRUE(solution) << "no solvable layout in 19 seeds";
  gm().game.set_steps(0);
  // The solver's tube indices match the on-screen ones because its board was built from the loaded
  // record.
  for (const puzzle::Move& m : solution->moves) MoveAndSettle(m.from, m.to);
  EXPECT_TRUE(gm().isWin);
  // The generated level was played in place of level 3, and winning it advances progress like an
  // ordinary win.
  EXPECT_EQ(pd().CurrentLevel, 4);
  app_->Advance(1.0f);
  // Qualified because this fixture's own Open, which starts a level, hides the base fixture's
  // check for an open panel.
  EXPECT_TRUE(BoardTest::Open(LevelEndPanels::WinPanel));
}

TEST_F(DevTestPanelTest, TestWinWinsAtOnceWithStep100) {
  Open(3);
  TapBtn("JumpLevel/TestWinBtn");
  EXPECT_TRUE(gm().isWin);
  EXPECT_EQ(gm().game.steps(), 100);
  EXPECT_EQ(pd().CurrentLevel, 4);
  // The step count is stored under level 3, the one just won, although progress already stands at
  // 4.
  EXPECT_EQ(*pd().Steps.get(3), 100);
  // A second press does not win again.
  eng::LogCapture log;
  TapBtn("JumpLevel/TestWinBtn");
  EXPECT_EQ(pd().CurrentLevel, 4);
  EXPECT_TRUE(log.Contains("already won"));
  app_->Advance(0.8f);
  EXPECT_TRUE(BoardTest::Open(LevelEndPanels::WinPanel));
}

TEST_F(DevTestPanelTest, OnADailyLevelOnlyTheChestAndTheWinApply) {
  GameStart::Instance().isDebug = true;
  pd().CurrentLevel = 3;
  gm().StartDailyLevel(true, 123);
  app_->Advance(0.05f);
  DevTestPanel* d = dev();
  ASSERT_NE(d, nullptr);
  // Only the tube list is saved here, since a daily level has no current record for Take to read.
  std::vector<BottleController*> tubes = panel()->bottleControllers;
  eng::LogCapture log;
  d->Input_LevelID->SetText("2");
  d->TestLevel();
  d->JumpBtnClick();
  EXPECT_TRUE(log.Contains(eng::LogLevel::Warning, "TestLevel: a daily level"));
  EXPECT_TRUE(log.Contains(eng::LogLevel::Warning, "JumpBtnClick: a daily level"));
  // Null before and after: the refused calls must not load level 2, although it is in the table.
  EXPECT_EQ(gm().mCurrentLevelData, nullptr);
  EXPECT_EQ(pd().CurrentLevel, 3);
  EXPECT_EQ(panel()->bottleControllers, tubes);
  d->TestWinLevel();
  EXPECT_TRUE(gm().isWin);
  // The win is recorded for day 123, where 1 means won.
  EXPECT_EQ(*pd().ChallengeInfo.get(123), 1);
}

// Generated boards of every shape at 540 x 960: the developer strip covers no tube (nor a lifted
// ball's room above it); screenshots go to build/dev-shots/ for a look by eye.
TEST_F(DevTestPanelTest, StripStaysClearOfGeneratedBoards) {
  app_->SetWindowSize(540, 960);
  // A shared scale derived from the window size; it has to match the new size before the first
  // board is built.
  GameStart::screenScale = GameStart::ComputeScreenScale(540, 960);
  pd().OpenSpTip = true;
  const fs::path dir = fs::path(PRISMORA_BINARY_DIR) / "dev-shots";
  fs::create_directories(dir);
  struct Case {
    const char* tubes;
    const char* height;
  };
  for (const Case& c : {Case{"6", ""}, Case{"9", ""}, Case{"14", ""}, Case{"8", "8"}, Case{"11", "6"}}) {
    const std::string name = std::string("gen_") + c.tubes + "_h" + (*c.height ? c.height : "4");
    SCOPED_TRACE(name);
    Open(3, true, 20);
    PlainGenerator(c.tubes, c.height);
    dev()->TestLevel();
    app_->Advance(2.0f);  // past the start banner
    // Makes sure the generator accepted the shape; otherwise the overlap check would run on the
    // table's level 3.
    ASSERT_EQ(gm().mCurrentLevelData->Id, 0);
    for (const auto& child : dev()->JumpLevel->children()) {
      eng::Rect r = child->WorldRect();
      for (BottleController* t : panel()->bottleControllers) {
        eng::Rect b = t->WorldRect();
        // Extends the box upward by the room a lifted ball needs. The room is in the tube's own
        // units, so it is scaled along with the tube.
        b.h += BoardLayout::kHeadRoom * t->scale.y;
        const bool overlap = r.x < b.x + b.w && b.x < r.x + r.w && r.y < b.y + b.h && b.y < r.y + r.h;
        EXPECT_FALSE(overlap) << child->name() << " covers tube " << t->name();
      }
    }
    std::string err;
    EXPECT_TRUE(app_->Screenshot((dir / (name + ".png")).string(), &err)) << err;
    // The form looks the same for each board, so one picture of it is enough.
    if (std::string(c.tubes) == "6") {
      TapBtn("JumpLevel/GenBtn");
      EXPECT_TRUE(app_->Screenshot((dir / "generator_form.png").string(), &err)) << err;
    }
    // The same reset as between generated layouts above: the next round opens level 3 again and
    // needs its original record.
    app_->panels().CloseAll();
    app_->Advance(0.05f);
    GameManager::ResetForTests();
    LoadTable::ResetForTests();
    LoadTable::Instance().abTestValue = [](const std::string&, int) { return 0; };
    LoadTable::Instance().LoadData();
  }
}

TEST(DevTestPanelParse, WholeNumbersOnly) {
  // Outer spaces and a single leading sign are accepted, but the rest must be digits to the end.
  // 2147483647 is the largest int32_t and passes; one more gives no value instead of wrapping.
  // Comparing optionals keeps a parsed 0 distinct from a refusal.
  const std::pair<const char*, std::optional<int32_t>> cases[] = {
      {"12", 12},      {" 7 ", 7},     {"+5", 5},          {"-3", -3},         {"0", 0},
      {"2147483647", 2147483647},      {"", std::nullopt}, {" ", std::nullopt}, {"1.5", std::nullopt},
      {"12a", std::nullopt},           {"abc", std::nullopt}, {"+-1", std::nullopt}, {"+", std::nullopt},
      {"2147483648", std::nullopt},    {"1 2", std::nullopt},
  };
  for (auto& [text, want] : cases) EXPECT_EQ(DevTestPanel::ParseInt(text), want) << '"' << text << '"';
}

}  // namespace
}  // namespace prismora::testing

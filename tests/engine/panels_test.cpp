/*
 * Drives the panel stack, the script runner and the canvas sizing through a real App, with no
 * window input: taps, frames and scripts are sent by the tests themselves. The panel tests open
 * small panels built in code, run a frame where layout is needed, then tap by position or path and
 * read counters or the JSON dump. The script tests first turn text into commands with ParseScript,
 * then hand them to RunScript, which steps the same App frame by frame. The last test resizes the
 * window and checks how pixels map to canvas units.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>

#include <nlohmann/json.hpp>

#include "engine/app.h"
#include "engine/log.h"
#include "engine/panels.h"
#include "engine/script.h"
#include "engine/template.h"
#include "engine/timer.h"
#include "engine/widgets.h"
#include "engine/widgets_extra.h"

using namespace eng;

namespace {
// Carries a text through Open to Board::OnOpen, which finds it again with a dynamic_cast.
struct Note : PanelData {
  std::string text;
  explicit Note(std::string t) : text(std::move(t)) {}
};

// A panel built in code (no template) with one full-screen button.
class Board : public Panel {
 public:
  // The name Board is registered under, and also the first part of its node paths, as in
  // "Board/Btn".
  static constexpr const char* kType = "Board";
  // opens counts the OnOpen calls and taps the button's clicks, so a test can tell a panel shown
  // again from a new one.
  int opens = 0, taps = 0;
  std::string last;
  std::string TemplateName() const override { return ""; }
  void OnOpen(std::shared_ptr<PanelData> d) override {
    ++opens;
    // Opening with no data passes a null pointer; the cast then gives null and last keeps its old
    // text.
    if (auto* n = dynamic_cast<Note*>(d.get())) last = n->text;
    // OnOpen runs again each time the same instance is reopened. Without this check every
    // reopening would add another full-screen button.
    if (!Find("Btn")) {
      auto* b = Add<Button>("Btn");
      b->Stretch();
      // The listener captures the panel by raw pointer; the button is the panel's own child.
      b->AddListener([this] { ++taps; });
    }
  }
};

// Adds no widget of its own, so when it blocks a tap that comes from being an open popup, not from
// a button lying in the way.
class Dialog : public Panel {
 public:
  static constexpr const char* kType = "Dialog";
  std::string TemplateName() const override { return ""; }
};

// Googletest builds a new fixture for each test, so every test starts with its own App and no open
// panels. Both types must be registered before a test opens them.
struct PanelsTest : ::testing::Test {
  App app;
  void SetUp() override {
    app.panels().Register<Board>(Board::kType);
    app.panels().Register<Dialog>(Dialog::kType);
  }
};
}  // namespace

// The second Open returns the first instance and runs OnOpen on it with the new data, hence opens
// is 2 and last is "two". Passing true as the third argument makes a separate instance, so two are
// open; a single Close by type name then leaves none of that type open. A name that was not
// registered gives null.
TEST_F(PanelsTest, ReopenShowsAgainUnlessAnotherInstanceIsAsked) {
  auto* b1 = app.panels().Open<Board>(std::make_shared<Note>("one"));
  auto* b2 = app.panels().Open<Board>(std::make_shared<Note>("two"));
  EXPECT_EQ(b1, b2);
  EXPECT_EQ(b1->opens, 2);
  EXPECT_EQ(b1->last, "two");
  auto* b3 = app.panels().Open<Board>(nullptr, PanelLayer::Base, true);
  EXPECT_NE(b3, b1);
  EXPECT_EQ(app.panels().OpenPanels().size(), 2u);
  app.panels().Close(Board::kType);
  EXPECT_FALSE(app.panels().IsOpen(Board::kType));
  EXPECT_EQ(app.panels().Open("Nope"), nullptr);
}

// A frame runs before the first tap so that the stretched button has its layout. The tap after
// opening the popup is sent without another frame, so the blocking has to work at once. The
// counter stays at 1 while the popup is up and reaches 2 when it has closed.
TEST_F(PanelsTest, OpenPopupSwallowsTapsBeneathIt) {
  auto* board = app.panels().Open<Board>();
  app.Frame(1.f / 60);
  Vec2 mid = app.canvas().WorldRect().Center();
  app.Tap(mid);
  EXPECT_EQ(board->taps, 1);
  auto* dlg = app.panels().Open<Dialog>(nullptr, PanelLayer::Popup);
  app.Tap(mid);
  EXPECT_EQ(board->taps, 1);
  dlg->Close();
  app.Frame(1.f / 60);
  app.Tap(mid);
  EXPECT_EQ(board->taps, 2);
}

// The delay is tied to the panel's token and due after 0.5 s. Closing the panel expires the token,
// so advancing a full second passes the due time without the call.
TEST_F(PanelsTest, DelayedActionNeverFiresIntoAClosedPanel) {
  auto* board = app.panels().Open<Board>();
  bool fired = false;
  Scheduler::Current()->Delay(board->token(), 0.5f, [&] { fired = true; });
  board->Close();
  app.Advance(1.0f);
  EXPECT_FALSE(fired);
}

// TapPath reports failure through its return value and names the path it could not find. The dump
// is a flat array with one entry per node, and a full-screen button must show as x 0, y 0, width
// 1080.
TEST_F(PanelsTest, TapByPathAndDumpUseTopLeftReferenceUnits) {
  app.panels().Open<Board>();
  app.Frame(1.f / 60);
  std::string err;
  EXPECT_TRUE(app.TapPath("Board/Btn", &err)) << err;
  EXPECT_FALSE(app.TapPath("Board/Missing", &err));
  EXPECT_NE(err.find("Board/Missing"), std::string::npos);

  auto dump = nlohmann::json::parse(app.DumpTree());
  ASSERT_TRUE(dump.is_array());
  bool found = false;
  for (auto& n : dump) {
    if (n["path"] == "Board/Btn") {
      found = true;
      EXPECT_EQ(n["active"], true);
      EXPECT_EQ(n["x"], 0);
      EXPECT_EQ(n["y"], 0);
      EXPECT_EQ(n["w"], 1080);
    }
  }
  // Without this check the test would pass even if the dump left the button out, because the loop
  // would compare nothing.
  EXPECT_TRUE(found);
}

// The tree is built from JSON, handed over to the board and then read back from the dump. Entries
// are keyed by path, so the checks do not depend on the dump's order.
TEST_F(PanelsTest, DumpNamesTheSpriteOfEveryNodeThatDrawsOne) {
  auto* board = app.panels().Open<Board>();
  ResourceLoader res;
  std::string err;
  auto tree = BuildNode(nlohmann::json::parse(R"({"name": "Skin", "children": [
      {"name": "Coin", "type": "image", "sprite": "UI/coin", "active": false},
      {"name": "Plain", "type": "image", "color": "#FF0000"},
      {"name": "Buy", "type": "button", "sprite": "UI/btn_yellow"},
      {"name": "Stars", "type": "particles", "sprite": "Game/particle_star"}]})"),
                        res, &err);
  ASSERT_TRUE(tree) << err;
  board->AddChild(std::move(tree));
  std::map<std::string, nlohmann::json> byPath;
  for (auto& n : nlohmann::json::parse(app.DumpTree())) byPath[n["path"]] = n;
  // An inactive node still names its picture; a plain rectangle or a container names none.
  EXPECT_EQ(byPath["Board/Skin/Coin"].value("sprite", ""), "UI/coin");
  EXPECT_EQ(byPath["Board/Skin/Buy"].value("sprite", ""), "UI/btn_yellow");
  EXPECT_EQ(byPath["Board/Skin/Stars"].value("sprite", ""), "Game/particle_star");
  EXPECT_FALSE(byPath["Board/Skin/Plain"].contains("sprite"));
  EXPECT_FALSE(byPath["Board/Skin"].contains("sprite"));
  EXPECT_FALSE(byPath["Board/Btn"].contains("sprite"));
}

// Nine lines give eight commands, because the comment line makes none. A tap with one word is a
// path and with two numbers a point, while "type" keeps the rest of its line, spaces included.
TEST(Script, ParsesCommandsAndNamesTheBadLine) {
  std::vector<ScriptCommand> cmds;
  std::string err;
  ASSERT_TRUE(ParseScript("# comment\ntap GamePanel/Center/AreaTop/0\ntap 540 960\nwait 0.5\nshot a.png\n"
                          "dump a.json\nkey escape\ntype 12 34\nquit\n",
                          &cmds, &err))
      << err;
  ASSERT_EQ(cmds.size(), 8u);
  EXPECT_EQ(cmds[6].arg, "12 34");
  EXPECT_EQ(cmds[0].kind, ScriptCommand::Kind::TapPath);
  EXPECT_EQ(cmds[1].kind, ScriptCommand::Kind::TapXY);
  EXPECT_FLOAT_EQ(cmds[2].seconds, 0.5f);

  for (const char* bad : {"tap\n", "wait soon\n", "wait -1\n", "jump 3\n", "shot\n", "tap 1 2 3\n", "key space\n", "type\n",
                          "drag 1 2 3 4\n", "drag 1 2 3 4 -1\n", "drag a 2 3 4 1\n", "frametimes\n"}) {
    cmds.clear();
    err.clear();
    EXPECT_FALSE(ParseScript(std::string("wait 1\n") + bad, &cmds, &err)) << bad;
    EXPECT_NE(err.find("line 2"), std::string::npos) << err;
  }
}

TEST(Script, ScriptTapOnMissingNodeFails) {
  App app;
  std::vector<ScriptCommand> cmds;
  std::string err;
  ASSERT_TRUE(ParseScript("wait 0.1\ntap Nowhere/Button\n", &cmds, &err));
  EXPECT_FALSE(RunScript(app, cmds, &err));
  EXPECT_NE(err.find("line 2"), std::string::npos);
  // Exactly 1/60 s per frame: 0.1 s is 6 frames (+ the first layout frame).
  EXPECT_EQ(app.frame_count(), 7);
}

// Each frametimes command writes the frames since the one before: 7 for the first, then 3, since
// 0.05 s at 60 frames a second is 3 frames. The times themselves vary from run to run, so only
// their order is checked.
TEST(Script, FrameTimesReportTheFramesSinceTheLastReportAndPageScriptsKeepTheAppRunning) {
  App app;
  // The process id keeps test runs going on at the same time out of each other's folder.
  auto dir = std::filesystem::temp_directory_path() / ("prismora-frametimes-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  std::string a = (dir / "a.json").string(), b = (dir / "b.json").string();
  std::vector<ScriptCommand> cmds;
  std::string err;
  ASSERT_TRUE(ParseScript("wait 0.1\nframetimes " + a + "\nwait 0.05\nframetimes " + b + "\n", &cmds, &err)) << err;
  EXPECT_EQ(cmds[1].kind, ScriptCommand::Kind::FrameTimes);
  ASSERT_TRUE(RunScript(app, cmds, &err, /*quit_at_end=*/false)) << err;
  EXPECT_FALSE(app.quitting());
  auto read = [](const std::string& f) { return nlohmann::json::parse(std::ifstream(f)); };
  nlohmann::json first = read(a), second = read(b);
  EXPECT_EQ(first["frames"], 7);  // the layout frame and 6 frames of waiting
  EXPECT_EQ(second["frames"], 3);
  for (const auto& j : {first, second}) {
    EXPECT_GE(j["median_ms"].get<double>(), 0.0);
    EXPECT_LE(j["median_ms"].get<double>(), j["p95_ms"].get<double>());
    EXPECT_LE(j["p95_ms"].get<double>(), j["max_ms"].get<double>());
  }
  EXPECT_EQ(FrameTimesJson({}), R"({"frames": 0, "median_ms": 0.000, "p95_ms": 0.000, "max_ms": 0.000})");
  // The input is deliberately out of order: sorted it is 1, 2, 3, so the median is 2 and the 95th
  // percentile falls on the largest value.
  EXPECT_EQ(FrameTimesJson({3, 1, 2}), R"({"frames": 3, "median_ms": 2.000, "p95_ms": 3.000, "max_ms": 3.000})");

  // A failing page script does not stop the app either; a --script run does.
  cmds.clear();
  ASSERT_TRUE(ParseScript("tap Nowhere\n", &cmds, &err));
  EXPECT_FALSE(RunScript(app, cmds, &err, false));
  EXPECT_FALSE(app.quitting());
  EXPECT_FALSE(RunScript(app, cmds, &err));
  EXPECT_TRUE(app.quitting());
  std::filesystem::remove_all(dir);
}

// The swipe covers 600 units in 12 frames, 50 to the left in each. It must end once and leave the
// pager on page 1, which is one canvas width of 1080 along. The one second wait gives the page
// time to settle before the offset is read.
TEST(Script, DragMovesThePointerEveryFrameAndReleasesAtTheEnd) {
  App app;
  auto* pager = app.canvas().Add<ScrollView>("Pager");
  pager->Stretch();
  pager->horizontal = true;
  pager->vertical = false;
  pager->paging = true;
  pager->item_count = 4;
  std::vector<float> xs;
  pager->on_drag.Add([&](const PointerEvent& e) { xs.push_back(e.world.x); });
  int ends = 0;
  pager->on_end_drag.Add([&](const PointerEvent&) { ++ends; });
  std::vector<ScriptCommand> cmds;
  std::string err;
  // A quick swipe to the left flicks one page on.
  ASSERT_TRUE(ParseScript("drag 900 960 300 960 0.2\nwait 1\n", &cmds, &err)) << err;
  EXPECT_EQ(cmds[0].kind, ScriptCommand::Kind::Drag);
  EXPECT_FLOAT_EQ(cmds[0].x2, 300);
  ASSERT_TRUE(RunScript(app, cmds, &err)) << err;
  EXPECT_EQ(ends, 1);
  EXPECT_EQ(pager->current_index(), 1);
  EXPECT_NEAR(pager->content_offset().x, 1080, 0.5);
  // One move per frame along the line: 12 frames for 0.2 s, steps of 50 units.
  ASSERT_GE(xs.size(), 10u);
  EXPECT_NEAR(xs[1] - xs[0], -50, 0.01);
}

// The canvas is 1080 units wide, and its height follows the window's shape but never drops below
// 1440. A 540 x 960 window gives 1080 * 960 / 540 = 1920. At 1024 x 768 the canvas is 768 * 3 / 4
// = 576 px wide, so each side bar is 224 px and one pixel is 1.875 units.
TEST(Canvas, MatchedOnWidthButNeverWiderThanThreeByFour) {
  App app;
  app.SetWindowSize(540, 960);
  EXPECT_FLOAT_EQ(app.canvas_size().y, 1920);
  app.SetWindowSize(1080, 2400);  // a long phone gets a taller canvas
  EXPECT_FLOAT_EQ(app.canvas_size().y, 2400);
  app.SetWindowSize(1536, 2048);  // 3:4 exactly
  EXPECT_FLOAT_EQ(app.canvas_size().y, 1440);
  app.SetWindowSize(1024, 768);   // landscape: a 3:4 canvas between side bars
  EXPECT_FLOAT_EQ(app.canvas_size().x, 1080);
  EXPECT_FLOAT_EQ(app.canvas_size().y, 1440);
  Vec2 centre = app.PixelToWorld({512, 384});
  EXPECT_NEAR(centre.x, 540, 0.5);
  EXPECT_NEAR(centre.y, 720, 0.5);
  // The canvas is 576 px wide in the middle of the 1024 px window: the left bar is outside it.
  EXPECT_LT(app.PixelToWorld({100, 384}).x, 0);
  // Pixel rows count down from the top while world y counts up, so the top-left pixel of the
  // canvas, just past the 224 px bar, is (0, 1440).
  Vec2 corner = app.PixelToWorld({224, 0});
  EXPECT_NEAR(corner.x, 0, 0.5);
  EXPECT_NEAR(corner.y, 1440, 0.5);
}

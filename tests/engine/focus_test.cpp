// The focus ring: arrows move it to the nearest reachable button, Enter taps, a popup keeps it,
// the pointer hides it; the key names of scripts and the gamepad's mapping.
#include <gtest/gtest.h>

#include "engine/app.h"
#include "engine/input_field.h"
#include "engine/resources.h"
#include "engine/panels.h"
#include "engine/script.h"
#include "engine/scroll_view.h"
#include "engine/widgets.h"

using namespace eng;

namespace {

// A screen with a 3 x 2 grid of buttons "B<row><col>" 300 apart around the canvas centre, and
// three that cannot take the focus: "Off" (not interactable), "Gone" (inactive), "Faded"
// (alpha 0).
class Screen : public Panel {
 public:
  // Reading a missing name with operator[] would add an entry with count 0, so a test that checks
  // presses.empty() must not index the map first.
  std::map<std::string, int> presses;
  std::string TemplateName() const override { return ""; }
  void OnOpen(std::shared_ptr<PanelData>) override {
    Stretch();
    // y grows upward: row 0 gives (0.5 - 0) * 300 = 150, the upper row, and row 1 gives -150.
    // Columns 0, 1, 2 give x = -300, 0, 300, so "B12" sits at {300, -150}.
    for (int r = 0; r < 2; ++r)
      for (int c = 0; c < 3; ++c) Make("B" + std::to_string(r) + std::to_string(c), {(c - 1) * 300.f, (0.5f - r) * 300.f});
    // These three lie straight above or below grid columns, where an arrow leaving the grid would
    // land if their state did not rule them out.
    Make("Off", {0, 600})->interactable = false;
    Make("Gone", {0, -600})->SetActive(false);
    Make("Faded", {300, 600})->group_alpha = 0;
  }
  // The listener copies the name, since it runs long after the reference passed in here has ended,
  // and counts under that name in presses.
  Button* Make(const std::string& name, Vec2 at) {
    auto* b = Add<Button>(name);
    b->size = {200, 120};
    b->position = at;
    b->AddListener([this, name] { ++presses[name]; });
    return b;
  }
};

// A popup (full-screen blocker) with "Yes" and "No" side by side; either closes it.
class Ask : public Panel {
 public:
  std::string TemplateName() const override { return ""; }
  void OnOpen(std::shared_ptr<PanelData>) override {
    // Both buttons lie at y = -300, lower than the whole grid, and span x from -320 to -80 and
    // from 80 to 320. The screen's buttons are therefore above them, within reach of Up if the
    // popup did not block it.
    for (auto [name, x] : {std::pair{"Yes", -200.f}, std::pair{"No", 200.f}}) {
      auto* b = Add<Button>(name);
      b->size = {240, 120};
      b->position = {x, -300};
      b->AddListener([this] { Close(); });
    }
  }
};

// Each test gets a fresh App with "Screen" open and a tenth of a second already run. The cast in
// SetUp holds because the factory registered under that name makes a Screen.
struct FocusTest : ::testing::Test {
  App app;
  Screen* screen = nullptr;
  void SetUp() override {
    app.panels().Register("Screen", [] { return std::make_unique<Screen>(); });
    app.panels().Register("Ask", [] { return std::make_unique<Ask>(); });
    screen = static_cast<Screen*>(app.panels().Open("Screen"));
    app.Advance(0.1f);
  }
  // Gives "" both when no button has the focus and when the ring is hidden because the pointer was
  // used last, so a name means a ring that is showing.
  std::string Focused() {
    Node* b = app.focus().focused();
    return b && app.keys_in_use() ? b->name() : "";
  }
  // Runs one frame first so the draw list reflects the latest input, then picks the ring out by
  // its yellow colour alone. Any other rectangle in that colour would be counted too, so the test
  // screens must not draw one.
  size_t RingItems() {
    app.Advance(1.f / 60);
    size_t n = 0;
    for (const DrawItem& it : app.draw_list().items)
      if (it.kind == DrawItem::Kind::Rect && it.color.r == 1.f && it.color.g > 0.8f && it.color.b < 0.2f) ++n;
    return n;
  }
};

// Keys pressed twice in the same direction check the edges: the second Right on "B02" must neither
// wrap round nor jump to another row.
TEST_F(FocusTest, ArrowsWalkTheGridAndStopAtItsEdges) {
  EXPECT_EQ(Focused(), "");
  EXPECT_EQ(RingItems(), 0u);
  app.KeyPressed(Key::Right);  // the first key only shows the ring, on the button nearest the centre
  EXPECT_EQ(Focused(), "B01");
  EXPECT_EQ(RingItems(), 4u);
  // Each step and where it lands; the unfocusable buttons above and below are passed over.
  const std::pair<Key, const char*> walk[] = {
      {Key::Right, "B02"}, {Key::Right, "B02"}, {Key::Down, "B12"}, {Key::Down, "B12"}, {Key::Left, "B11"},
      {Key::Left, "B10"},  {Key::Left, "B10"},  {Key::Up, "B00"},   {Key::Up, "B00"},   {Key::Right, "B01"}};
  for (auto [k, want] : walk) {
    app.KeyPressed(k);
    EXPECT_EQ(Focused(), want);
  }
  // The walk ended on "B01", so Enter must tap that button exactly once; the frame that follows
  // lets the tap take effect before it is counted.
  app.KeyPressed(Key::Enter);
  app.Advance(1.f / 60);
  EXPECT_EQ(screen->presses["B01"], 1);
  EXPECT_TRUE(app.keys_in_use()) << "a tap made by a key keeps the ring";
  // The pointer hides the ring; the next key shows it again where it was, without moving it.
  app.Tap({10, 10});
  EXPECT_EQ(RingItems(), 0u);
  // Left would reach "B00" if this key also moved the ring, so staying on "B01" proves that it
  // only brought the ring back.
  app.KeyPressed(Key::Left);
  EXPECT_EQ(Focused(), "B01");
}

// The ring's starting place is provisional until the player moves it. The test makes the preferred
// button appear twice, once before and once after such a move, and only the first appearance may
// draw the ring.
TEST_F(FocusTest, TheLayoutsFirstButtonStartsTheRingEvenWhenItAppearsLate) {
  auto* first = static_cast<Button*>(screen->Find("B12"));
  ResourceLoader res;
  std::string error;
  first->LoadProperties(nlohmann::json::parse(R"({"focusFirst": true})"), res, &error);
  EXPECT_TRUE(first->focus_first) << error;
  first->group_alpha = 0;  // still on its way in
  // With "B12" faded out the ring falls back to the centre rule. "B01" and "B11" are both 150 away
  // from the centre, and the upper one is expected.
  app.KeyPressed(Key::Down);
  EXPECT_EQ(Focused(), "B01");
  first->group_alpha = 1;
  app.Advance(1.f / 60);
  EXPECT_EQ(Focused(), "B12") << "a start the navigator picked gives way to the first button";
  // Up goes from "B12" to "B02" and counts as the player's own choice. Fading "B12" out and in
  // again then repeats what pulled the ring over before.
  app.KeyPressed(Key::Up);
  first->group_alpha = 0;
  app.Advance(1.f / 60);
  first->group_alpha = 1;
  app.Advance(1.f / 60);
  EXPECT_EQ(Focused(), "B02") << "... but not a place the player moved to";
}

TEST_F(FocusTest, TabGoesInReadingOrderAndWraps) {
  app.KeyPressed(Key::Tab);  // shows the ring
  // Places the focus directly on the last button in reading order, so that the next Tab has to
  // wrap to "B00".
  app.focus().Focus(static_cast<Button*>(screen->Find("B12")));
  app.KeyPressed(Key::Tab);
  EXPECT_EQ(Focused(), "B00");
  app.KeyPressed(Key::Tab);
  EXPECT_EQ(Focused(), "B01");
  // From "B01" the first step back reaches "B00" and the second wraps to "B12".
  app.KeyPressed(Key::BackTab);
  app.KeyPressed(Key::BackTab);
  EXPECT_EQ(Focused(), "B12");
  std::vector<std::string> names;
  // The candidates come in the order Tab follows, and "Off", "Gone" and "Faded" must be missing
  // from them.
  for (Node* b : app.focus().Candidates()) names.push_back(b->name());
  EXPECT_EQ(names, (std::vector<std::string>{"B00", "B01", "B02", "B10", "B11", "B12"}));
}

TEST_F(FocusTest, APopupKeepsTheFocusAndGivesItBackWhenClosed) {
  // The second Down moves from "B01" to "B11" and Left goes on to "B10", a place that differs from
  // the start, so a later return there can't be mistaken for a fresh start.
  for (Key k : {Key::Down /* shows the ring on B01 */, Key::Down, Key::Left}) app.KeyPressed(k);
  EXPECT_EQ(Focused(), "B10");
  app.panels().Open("Ask", nullptr, PanelLayer::Popup);
  app.Advance(0.5f);
  EXPECT_EQ(Focused(), "Yes") << "the ring moves onto the popup at once";
  for (Key k : {Key::Up, Key::Down, Key::Left}) {
    app.KeyPressed(k);
    EXPECT_EQ(Focused(), "Yes") << "nothing of the screen under the popup can be reached";
  }
  app.KeyPressed(Key::Right);
  EXPECT_EQ(Focused(), "No");
  // Enter taps "No", whose listener closes the popup from inside its own tap.
  app.KeyPressed(Key::Enter);
  app.Advance(0.5f);
  EXPECT_FALSE(app.panels().IsOpen("Ask"));
  EXPECT_EQ(Focused(), "B10") << "back to where the focus was on the screen";
  EXPECT_TRUE(screen->presses.empty()) << "the popup's button took the tap, not the screen";
}

TEST_F(FocusTest, AScreenOpenedOverAnotherCoversItsButtonsForTapsAndKeys) {
  app.panels().Register("Cover", [] { return std::make_unique<Ask>(); });
  app.panels().Open("Cover");  // a screen with two buttons low down; B01 lies under its empty part
  app.Advance(0.1f);
  // The tap aims at the real centre of "B01", at y = 150, where the covering panel has no button
  // of its own.
  app.Tap(static_cast<Button*>(screen->Find("B01"))->WorldRect().Center());
  EXPECT_TRUE(screen->presses.empty()) << "the tap went through the screen on top";
  app.KeyPressed(Key::Up);
  for (Key k : {Key::Up, Key::Up, Key::Left, Key::Right, Key::Right}) app.KeyPressed(k);
  // Which of the two buttons holds the ring doesn't matter here; a grid button or a hidden ring,
  // which reads as "", would fail.
  EXPECT_TRUE(Focused() == "Yes" || Focused() == "No") << Focused();
}

TEST_F(FocusTest, AFieldTakesTheFocusEnterEditsItAndItsKeysAreText) {
  auto* field = screen->Add<InputField>("Name");
  field->size = {400, 100};
  field->position = {0, -450};  // under the grid's bottom row
  app.Advance(0.1f);
  // The three presses show the ring on "B01", move it to "B11" and then to the field, passing the
  // inactive "Gone" further down.
  for (Key k : {Key::Down, Key::Down, Key::Down}) app.KeyPressed(k);
  EXPECT_EQ(Focused(), "Name");
  app.KeyPressed(Key::Enter);
  EXPECT_EQ(InputField::Focused(), field) << "Enter edits the field as a tap would";
  // If these keys still steered the ring, Up would leave the field and Enter could tap a button;
  // the two checks below rule out both.
  for (Key k : {Key::Up, DigitKey(1), Key::Enter}) app.KeyPressed(k);  // the field's keys now
  EXPECT_EQ(Focused(), "Name");
  EXPECT_TRUE(screen->presses.empty());
  app.panels().Open("Ask", nullptr, PanelLayer::Popup);
  app.Advance(0.5f);
  // Puts the field back into editing under the open popup, so that one Escape has two possible
  // uses and must serve only the first.
  field->Focus();
  app.KeyPressed(Key::Escape);
  EXPECT_EQ(InputField::Focused(), nullptr) << "Escape ends the editing";
  EXPECT_TRUE(app.panels().IsOpen("Ask")) << "... and is not back at the same time";
}

TEST_F(FocusTest, ADownPastTheLastVisibleRowScrollsTheList) {
  screen->Close();
  app.Advance(0.1f);
  auto* panel = static_cast<Screen*>(app.panels().Open("Screen", nullptr, PanelLayer::Base, true));
  // Hides the grid so that the list's rows are the only buttons the ring can reach.
  for (auto& c : panel->children()) c->SetActive(false);
  auto* view = panel->Add<ScrollView>("List");
  view->size = {400, 400};
  view->movement = ScrollView::Movement::Clamped;
  Node* content = view->content();
  // The content hangs from the view's top edge and row i is centred 80 + 160 * i below it. "Row5"
  // spans 820 to 940 of the 1000 height, far outside the 400 the view shows at first.
  content->anchor_min = {0, 1};
  content->anchor_max = {1, 1};
  content->pivot = {0.5f, 1};
  content->size = {0, 1000};
  for (int i = 0; i < 6; ++i) {
    auto* b = content->Add<Button>("Row" + std::to_string(i));
    b->anchor_min = b->anchor_max = {0.5f, 1};
    b->size = {300, 120};
    b->position = {0, -80.f - 160.f * i};
  }
  app.Advance(0.1f);
  app.KeyPressed(Key::Down);
  app.focus().Focus(static_cast<Button*>(content->Find("Row0")));
  // Five presses are enough to get from "Row0" to "Row5"; the other three check that the ring
  // stays on the last row. A frame after each press lets the scrolling keep up.
  for (int i = 0; i < 8; ++i) app.KeyPressed(Key::Down), app.Advance(1.f / 60);
  EXPECT_EQ(Focused(), "Row5") << "rows below the view came into sight and took the focus";
  EXPECT_GT(view->content_offset().y, 0);
}

TEST(FocusKeys, NumberKeysScriptNamesAndPadButtons) {
  // Digits 1 to 9 pick 0 to 8 and 0 picks 9; shift adds ten, so shift+0 picks 19. Other keys give
  // -1.
  const std::pair<Key, int> picks[] = {{DigitKey(1), 0},       {DigitKey(9), 8},        {DigitKey(0), 9},
                                       {DigitKey(1, true), 10}, {DigitKey(0, true), 19}, {Key::Enter, -1}};
  for (auto [k, index] : picks) EXPECT_EQ(KeyPickIndex(k), index);
  const std::pair<const char*, Key> names[] = {{"left", Key::Left}, {"backtab", Key::BackTab},
                                               {"7", DigitKey(7)},  {"shift+0", DigitKey(0, true)}};
  for (auto [name, want] : names) {
    Key k = Key::Other;
    EXPECT_TRUE(ScriptKey(name, &k)) << name;
    EXPECT_EQ(k, want) << name;
  }
  // Names are lower case and a number is a single digit, so "LEFT" and "10" are refused.
  for (const char* bad : {"", "10", "shift+", "shift+x", "ctrl+1", "LEFT"}) EXPECT_FALSE(ScriptKey(bad, nullptr)) << bad;
  const std::pair<const char*, Key> pads[] = {
      {"a", Key::Enter}, {"b", Key::Escape}, {"lb", Key::Undo}, {"rb", Key::Undo}, {"up", Key::Up}, {"x", Key::Other}};
  // Both shoulder buttons give Undo, while "x" is a known pad button without a key of its own and
  // gives Key::Other. The ASSERT matters because b has no value if the name is refused.
  for (auto [name, want] : pads) {
    PadButton b;
    ASSERT_TRUE(ScriptPadButton(name, &b)) << name;
    EXPECT_EQ(KeyOfPadButton(b), want) << name;
  }
  std::vector<ScriptCommand> cmds;
  std::string error;
  EXPECT_TRUE(ParseScript("key shift+3\npad a\nkey tab\n", &cmds, &error)) << error;
  EXPECT_FALSE(ParseScript("pad z\n", &cmds, &error));
  EXPECT_NE(error.find("pad needs"), std::string::npos) << error;
}

}  // namespace

// Back (Escape) goes to the topmost popup first, and popups fade in and out without getting in
// the way of taps.
#include <gtest/gtest.h>

#include "engine/app.h"
#include "engine/panels.h"
#include "engine/tween.h"
#include "engine/widgets.h"

using namespace eng;

namespace {

// A popup with one button of a given name at a given place; the button closes the popup.
class Dialog : public Panel {
 public:
  std::string buttonName = "CloseBtn";
  bool refuse = false;     // back is refused (a close blocked mid-action)
  bool dialog = true;      // false: an overlay that back passes over
  int presses = 0;
  Vec2 buttonPos{0, 0};
  std::string TemplateName() const override { return ""; }
  bool TakesBack() const override { return dialog; }
  bool OnBack() override { return refuse ? true : Panel::OnBack(); }
  void OnOpen(std::shared_ptr<PanelData>) override {
    auto* card = Add<Image>("Card");
    card->size = {800, 900};
    auto* b = card->Add<Button>(buttonName);
    b->size = {200, 100};
    b->position = buttonPos;
    b->AddListener([this] {
      ++presses;
      Close();
    });
  }
};

struct BackTest : ::testing::Test {
  App app;
  int screenBacks = 0;
  void SetUp() override {
    for (const char* t : {"A", "B", "C", "Overlay"})
      app.panels().Register(t, [] { return std::make_unique<Dialog>(); });
    app.AddKeyListener([this](Key k) {
      if (k != Key::Escape) return false;
      ++screenBacks;
      return true;
    });
  }
  Dialog* Open(const char* type) { return static_cast<Dialog*>(app.panels().Open(type, nullptr, PanelLayer::Popup)); }
};

TEST_F(BackTest, ClosesTopmostPopupFirstAndReachesTheScreenOnlyWithNoneOpen) {
  Dialog* a = Open("A");
  Dialog* b = Open("B");
  Dialog* overlay = static_cast<Dialog*>(app.panels().Open("Overlay", nullptr, PanelLayer::Popup));
  overlay->dialog = false;

  app.KeyPressed(Key::Escape);  // passes over the overlay, closes B as its button would
  EXPECT_EQ(b->presses, 1);
  EXPECT_FALSE(app.panels().IsOpen("B"));
  EXPECT_TRUE(app.panels().IsOpen("A"));
  EXPECT_EQ(screenBacks, 0);

  // A is on top now; refusing keeps it open and keeps the key.
  a->refuse = true;
  app.KeyPressed(Key::Escape);
  EXPECT_TRUE(app.panels().IsOpen("A"));
  EXPECT_EQ(a->presses, 0);
  EXPECT_EQ(screenBacks, 0);
  a->refuse = false;
  app.KeyPressed(Key::Escape);
  EXPECT_FALSE(app.panels().IsOpen("A"));
  EXPECT_EQ(screenBacks, 0);

  app.KeyPressed(Key::Escape);  // only the overlay is left, and it does not take back
  EXPECT_EQ(screenBacks, 1);
}

TEST_F(BackTest, PopupWithoutCloseButtonKeepsTheKey) {
  app.panels().Register("NoClose", [] {
    auto d = std::make_unique<Dialog>();
    d->buttonName = "Continue";
    return d;
  });
  Dialog* d = static_cast<Dialog*>(app.panels().Open("NoClose", nullptr, PanelLayer::Popup));
  app.KeyPressed(Key::Escape);
  EXPECT_TRUE(app.panels().IsOpen("NoClose"));
  EXPECT_EQ(d->presses, 0);
  EXPECT_EQ(screenBacks, 0);
}

TEST_F(BackTest, EntryAndExitTransitionsLeaveTapsAndLookupsAlone) {
  // A button far from the centre: during the entry it is drawn smaller, but a tap where it
  // stands in the layout (and a dump) finds it at once.
  app.panels().Register("Far", [] {
    auto d = std::make_unique<Dialog>();
    d->buttonPos = {300, 400};
    return d;
  });
  auto* far = static_cast<Dialog*>(app.panels().Open("Far", nullptr, PanelLayer::Popup));
  Node* button = far->FindDeep("CloseBtn");
  ASSERT_NE(button, nullptr);
  EXPECT_LT(far->group_alpha, 0.01f);
  app.Frame(1.f / 60);
  EXPECT_GT(app.tweens().RunningCount(), 0);
  app.Tap(button->WorldRect().Center());
  EXPECT_EQ(far->presses, 1);

  // Closed: no longer open nor found by path, and the taps beneath are not swallowed while it
  // fades out; gone for good after the transition.
  EXPECT_FALSE(app.panels().IsOpen("Far"));
  EXPECT_EQ(app.FindByPath("Far"), nullptr);
  EXPECT_EQ(app.FindByPath("Far/Card/CloseBtn"), nullptr);
  Node* popups = app.panels().layer_node(PanelLayer::Popup);
  EXPECT_EQ(popups->children().size(), 1u) << "its picture lingers for the fade";
  auto* under = app.canvas().Add<Button>("Under");
  under->Stretch();
  int underTaps = 0;
  under->AddListener([&] { ++underTaps; });
  under->SetAsFirstSibling();
  app.Frame(1.f / 60);
  app.Tap(app.canvas().WorldRect().Center());
  EXPECT_EQ(underTaps, 1);
  app.Advance(PanelManager::kTransitionTime + 0.1f);
  EXPECT_TRUE(popups->children().empty());
}

}  // namespace

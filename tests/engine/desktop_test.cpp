// Desktop conventions that need no window: the pointer cursor over what can be tapped.
#include <gtest/gtest.h>

#include "engine/app.h"
#include "engine/widgets.h"
#include "engine/widgets_extra.h"

using namespace eng;

namespace {

TEST(PointerCursor, ShowsOverTappableNodesOnly) {
  App app;
  auto* picture = app.canvas().Add<Image>("Picture");
  picture->size = {300, 300};
  picture->position = {200, 200};
  picture->raycast_target = true;
  auto* button = app.canvas().Add<Button>("Button");
  button->size = {200, 100};
  button->position = {700, 200};
  auto* label = button->Add<Text>("Label");  // a label on a button is part of the button
  label->size = {200, 100};
  label->raycast_target = true;
  auto* field = app.canvas().Add<InputField>("Field");
  field->size = {300, 100};
  field->position = {500, 800};
  app.Frame(1.f / 60);

  struct Case {
    const char* what;
    Vec2 at;
    bool pointer;
  };
  const Case cases[] = {
      {"over the button's label", button->WorldRect().Center(), true},
      {"over a picture", picture->WorldRect().Center(), false},
      {"over nothing", {1000, 1700}, false},
      {"over an input field", field->WorldRect().Center(), true},
  };
  for (const Case& c : cases) {
    app.PointerMove(c.at);  // hovering, no button held
    EXPECT_EQ(app.pointer_cursor(), c.pointer) << c.what;
  }
  button->interactable = false;
  app.PointerMove(picture->WorldRect().Center());
  app.PointerMove(button->WorldRect().Center());
  EXPECT_FALSE(app.pointer_cursor()) << "a button that takes no taps";
}

}  // namespace

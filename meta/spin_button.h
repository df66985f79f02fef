// The home page's lucky-spin button: its red point, its idle animation, the daily pop-up of the
// spin panel and the tap that opens it. The home page calls these from its InitSpin,
// OnPageCreated and SpinButtonClick.
#pragma once

namespace eng {
class Button;
class Node;
}  // namespace eng

namespace prismora {

struct SpinButton {
  // Name of the idle clip the button plays while turns are left.
  static constexpr const char* kIdleClip = "spinIdle";

  // Below level 10: no red point, no animation. Otherwise the red point shows while no turn of
  // the day has been used (3 left) and the button moves while any turn is left.
  static void Refresh(eng::Button* spinBtn, eng::Node* spinPoint);
  // When the home page is made: from level 11, once per calendar day, reports "spin_pop" and
  // opens the spin panel. True when it opened.
  static bool DailyPopUp();
  // The tap: refreshes the day's turns, stops the animation, reports "spin_icon_click" and opens
  // the panel (at any level; below level 10 it shows its locked view).
  static void Clicked(eng::Button* spinBtn);
};

}  // namespace prismora

// Playing without a pointer: the focus ring that arrow keys, Tab and a gamepad move over the
// buttons of whatever the player sees, and Enter (gamepad A) taps.
//
// What can take the focus is worked out again for every move: every active, interactable,
// visible (not faded out) Button or InputField that a tap could reach - a tap at its centre, or at a point a
// little inside one of its corners, lands on it or on something inside it. An open popup's
// full-screen blocker so leaves only the popup's own buttons; the tutorial's overlay only the
// tube in its hole; a scroll view only what is scrolled into sight. No panel has to list its
// buttons.
//
// Moves: an arrow goes to the nearest focusable button whose centre lies in that direction: the
// gap between the facing edges counts once, the gap across the direction twice (none when the
// two overlap across it, so a wide button straight above is "straight above"), the offset of
// the centres across it a tenth; one whose gap across is more than twice its centre's distance
// along the direction does not count as lying that way. With none there, the scroll view the focused button sits in
// scrolls a step that way (a pager turns a page). Tab and Shift+Tab go through the buttons in reading
// order (rows top to bottom, left to right) and wrap around.
//
// The ring shows only while keys are in use: the first key press shows it where the focus is
// (or on the top panel's button its layout marks "focusFirst", else its biggest button, its
// main action as a rule; of two about as big the one
// nearer the screen's centre), and the next pointer press hides it again. When the focused
// button goes away (a popup opened over it, the popup closed) the focus returns to the button
// last focused on that panel, else to its biggest one.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "engine/math.h"
#include "engine/node.h"

namespace eng {

class Button;
class Panel;
enum class Key;

class FocusNavigator {
 public:
  enum class Direction { Left, Right, Up, Down };

  explicit FocusNavigator(Node& canvas) : canvas_(canvas) {}

  // Keys are in use: the ring shows (App turns it on for any key, off for a pointer press).
  bool keys_in_use() const { return keys_in_use_; }
  void SetKeysInUse(bool on);

  // Arrows, Tab and Enter; true when the key was used (Enter with a focused button taps it
  // through `tap`, which the app gives as a tap that leaves the keys in use).
  bool HandleKey(Key k);

  // The focused button or field (null when none or gone).
  Node* focused() const;
  // Focuses a button (no check that it is focusable).
  void Focus(Node* b);
  // Whether a tap could reach the button now; *at: the point such a tap would use.
  bool Focusable(const Node& b, Vec2* at = nullptr) const;
  // Every focusable button, in tree order.
  std::vector<Node*> Candidates() const;
  // Moves the focus one step; false when nothing lies that way (and nothing scrolled).
  bool Move(Direction d);
  // Next (or previous) button in reading order, wrapping around.
  bool Cycle(bool forward);
  // Called every frame: while keys are in use, a focus that went away comes back (see above).
  void Refresh();
  // The ring's rectangle in world units (the focused button's, grown a little); false when no
  // ring shows.
  bool RingRect(Rect* out) const;

  // What a tap does (App::Tap without leaving keys mode); set by the app.
  std::function<void(Vec2)> tap;

  static constexpr float kRingGap = 10;       // between the button and the ring
  static constexpr float kRingWidth = 10;     // the bright band
  static constexpr float kRingEdge = 4;       // the dark edge on both sides of it

 private:
  void PickDefault();
  void Remember(Node* b);
  // chosen: the player's move (remembered for its panel), not a start the navigator picked.
  void SetFocus(Node* b, bool chosen);
  bool picked_ = false;  // the focus is a start the navigator picked
  int idle_frames_ = 0;  // frames Refresh waits before looking for a start again
  Node& canvas_;
  bool keys_in_use_ = false;
  OwnerToken focus_token_;
  Node* focus_ = nullptr;
  // The button last focused on each panel, to come back to when that panel is on top again.
  struct Memory {
    OwnerToken panel_token, button_token;
    Node* button;
  };
  std::map<const Panel*, Memory> memory_;
};

// Draws the focus ring of the app's navigator; the last child of the canvas, taking no taps.
class FocusRingNode : public Node {
 public:
  explicit FocusRingNode(const FocusNavigator& nav) : Node("#FocusRing"), nav_(nav) {}
  const char* type_name() const override { return "focusring"; }
  void Draw(DrawList& list, const DrawContext& ctx) const override;

 private:
  const FocusNavigator& nav_;
};

}  // namespace eng

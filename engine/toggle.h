// Toggle: an on/off button, optionally one of a ToggleGroup; ToggleGroup keeps at most (or, by
// default, exactly) one of its toggles on.
//
// Template members (besides the common rect members of engine/template.h):
//   "toggle"      Button members + "isOn": bool, "group": "NAME" (nearest ToggleGroup of that
//                 name among the ancestors' subtrees, resolved when first needed)
//   "togglegroup" "allowSwitchOff": bool
// A member of the wrong type is reported as "member: what is wrong" and leaves the default.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/draw.h"
#include "engine/node.h"
#include "engine/resources.h"
#include "engine/widgets.h"
#include "engine/listeners.h"

namespace eng {

class ToggleGroup;

// A button that flips between on and off when clicked. In a group that does not allow switching
// off, clicking the toggle that is on changes nothing. A descendant named "Checkmark" is shown
// exactly while the toggle is on.
class Toggle : public Button {
 public:
  explicit Toggle(std::string name = "");
  ~Toggle() override;
  const char* type_name() const override { return "toggle"; }

  bool is_on() const { return is_on_; }
  // Changes the state and runs on_value_changed. Switching on inside a group first switches the
  // toggle that was on off (its listeners run first). Switching off the only toggle that is on
  // in a group that does not allow it is refused.
  void SetIsOn(bool on);
  // The same state change without running any listener (the group's other toggles included).
  void SetIsOnWithoutNotify(bool on);
  Listeners<bool> on_value_changed;

  // Joins a group (null leaves it). The group keeps a pointer; both sides unlink on destruction.
  void SetGroup(ToggleGroup* group);
  ToggleGroup* group();
  // Name of a ToggleGroup to join when first needed (template member "group").
  std::string group_name;

  void Update(float dt) override;
  void LoadProperties(const nlohmann::json& j, ResourceLoader& res, std::string* error) override;

 protected:
  void OnClicked() override;
  void OnChildrenChanged() override { ApplyCheckmark(); }

 private:
  friend class ToggleGroup;
  void Set(bool on, bool notify);
  void ApplyCheckmark();
  void ResolveGroupByName();
  bool is_on_ = false;
  ToggleGroup* group_ = nullptr;
  int resolve_attempts_ = 0;
};

// Keeps its toggles exclusive: switching one on switches the others off. Unless
// allow_switch_off, exactly one stays on (EnsureValidState runs every frame).
class ToggleGroup : public Node {
 public:
  using Node::Node;
  ~ToggleGroup() override;
  const char* type_name() const override { return "togglegroup"; }

  bool allow_switch_off = false;
  const std::vector<Toggle*>& toggles() const { return toggles_; }
  // The toggle that is on (null when none).
  Toggle* ActiveToggle() const;
  bool AnyTogglesOn() const { return ActiveToggle() != nullptr; }
  // Switches every toggle off (only when allow_switch_off).
  void SetAllTogglesOff(bool notify = true);
  // When switching off is not allowed and none is on, switches the first active toggle on
  // without notifying; when several are on, keeps only the first.
  void EnsureValidState();

  void Update(float dt) override { EnsureValidState(); }
  void LoadProperties(const nlohmann::json& j, ResourceLoader& res, std::string* error) override;

 private:
  friend class Toggle;
  void Register(Toggle* t);
  void Unregister(Toggle* t);
  void TurnOthersOff(Toggle* keep, bool notify);
  std::vector<Toggle*> toggles_;
};

}  // namespace eng

/*
 * An on/off button and the group that keeps such buttons exclusive. Clicks and SetIsOn both go
 * through Toggle::Set, which consults the group before changing its own state; the group switches
 * the others off, and its per-frame EnsureValidState restores the rule where a change went around
 * Set. The two sides hold raw pointers to each other, which their destructors clear. A group given
 * by name is looked up lazily and joined once found.
 */
#include "engine/toggle.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/log.h"
#include "engine/template.h"
#include "engine/widget_util.h"

namespace eng {

using namespace widget_util;

// ---------------------------------------------------------------- Toggle

Toggle::Toggle(std::string name) : Button(std::move(name)) {}

Toggle::~Toggle() {
  if (group_) group_->Unregister(this);
}

void Toggle::SetIsOn(bool on) { Set(on, true); }
void Toggle::SetIsOnWithoutNotify(bool on) { Set(on, false); }

void Toggle::Set(bool on, bool notify) {
  // Joining may switch this toggle off, so it must come before the comparison with is_on_.
  ResolveGroupByName();
  if (on == is_on_) return;
  if (group_) {
    if (on) {
      // Runs while this toggle is still off, so for a moment none in the group is on.
      group_->TurnOthersOff(this, notify);
    } else if (!group_->allow_switch_off) {
      bool other_on = false;
      for (Toggle* t : group_->toggles_) other_on |= t != this && t->is_on_;
      if (!other_on) return;  // the group keeps one on
    }
  }
  is_on_ = on;
  ApplyCheckmark();
  if (notify) on_value_changed.Emit(on);
}

void Toggle::OnClicked() {
  ResolveGroupByName();
  if (is_on_ && group_ && !group_->allow_switch_off) return;
  Set(!is_on_, true);
}

void Toggle::SetGroup(ToggleGroup* group) {
  if (group == group_) return;
  if (group_) group_->Unregister(this);
  group_ = group;
  if (group_) group_->Register(this);
}

ToggleGroup* Toggle::group() {
  ResolveGroupByName();
  return group_;
}

void Toggle::ApplyCheckmark() {
  if (Node* c = FindDeep("Checkmark")) c->SetActive(is_on_);
}

namespace {
// Depth first, the node itself before its children. A node with the right name but another type
// does not stop the search.
ToggleGroup* FindGroupIn(Node& n, const std::string& name) {
  if (n.name() == name)
    if (auto* g = dynamic_cast<ToggleGroup*>(&n)) return g;
  for (auto& c : n.children())
    if (ToggleGroup* g = FindGroupIn(*c, name)) return g;
  return nullptr;
}
}  // namespace

void Toggle::ResolveGroupByName() {
  constexpr int kMaxAttempts = 30;
  // Gives up after 30 failed searches; calls made before the toggle has a parent do not count.
  if (group_ || group_name.empty() || resolve_attempts_ >= kMaxAttempts || !parent()) return;
  ++resolve_attempts_;
  for (Node* a = parent(); a; a = a->parent()) {
    if (ToggleGroup* g = FindGroupIn(*a, group_name)) {
      SetGroup(g);
      return;
    }
  }
  if (resolve_attempts_ == kMaxAttempts)
    LogWarning("toggle " + Path() + ": no toggle group named \"" + group_name + "\"");
}

void Toggle::Update(float dt) {
  Button::Update(dt);
  ResolveGroupByName();
}

void Toggle::LoadProperties(const nlohmann::json& j, ResourceLoader& res, std::string* error) {
  Button::LoadProperties(j, res, error);
  bool on = is_on_;
  // Written directly: no listener runs and no group is asked. Register settles a clash when the
  // toggle joins.
  if (ReadBool(j, "isOn", &on, error)) is_on_ = on;
  ReadString(j, "group", &group_name, error);
}

// ---------------------------------------------------------------- ToggleGroup

ToggleGroup::~ToggleGroup() {
  for (Toggle* t : toggles_) t->group_ = nullptr;
}

Toggle* ToggleGroup::ActiveToggle() const {
  for (Toggle* t : toggles_)
    if (t->is_on_) return t;
  return nullptr;
}

void ToggleGroup::Register(Toggle* t) {
  if (std::find(toggles_.begin(), toggles_.end(), t) != toggles_.end()) return;
  // A newcomer that is on while another one is already on gives way.
  if (t->is_on_ && AnyTogglesOn()) {
    // Silent: on_value_changed does not run for this change.
    t->is_on_ = false;
    t->ApplyCheckmark();
  }
  toggles_.push_back(t);
}

void ToggleGroup::Unregister(Toggle* t) {
  toggles_.erase(std::remove(toggles_.begin(), toggles_.end(), t), toggles_.end());
}

void ToggleGroup::TurnOthersOff(Toggle* keep, bool notify) {
  // Listeners may add or remove toggles, which would invalidate iterators into toggles_.
  auto copy = toggles_;
  for (Toggle* t : copy) {
    if (t == keep || !t->is_on_) continue;
    // The toggle may have left the group in an earlier listener.
    if (std::find(toggles_.begin(), toggles_.end(), t) == toggles_.end()) continue;
    t->is_on_ = false;
    t->ApplyCheckmark();
    if (notify) t->on_value_changed.Emit(false);
  }
}

void ToggleGroup::SetAllTogglesOff(bool notify) {
  if (!allow_switch_off) return;
  TurnOthersOff(nullptr, notify);
}

// With [off, on, on] the second stays on and the third goes off. With none on, the first toggle
// active in the hierarchy is chosen; if all are inactive, nothing changes until a later call finds
// one.
void ToggleGroup::EnsureValidState() {
  if (allow_switch_off || toggles_.empty()) return;
  Toggle* first_on = nullptr;
  for (Toggle* t : toggles_) {
    if (!t->is_on_) continue;
    if (!first_on) {
      first_on = t;
    } else {
      t->is_on_ = false;
      t->ApplyCheckmark();
    }
  }
  if (first_on) return;
  for (Toggle* t : toggles_) {
    if (t->active_in_hierarchy()) {
      t->is_on_ = true;
      t->ApplyCheckmark();
      return;
    }
  }
}

void ToggleGroup::LoadProperties(const nlohmann::json& j, ResourceLoader&, std::string* error) {
  ReadBool(j, "allowSwitchOff", &allow_switch_off, error);
}

}  // namespace eng

/*
 * Builds, shows, raises and closes screen panels, and passes the back action to the one on top.
 * Open makes a panel with its registered factory, fills it from its template, hangs it on a layer
 * node, lists it in open_ and only then calls OnOpen. Close works in reverse: the flag goes down,
 * OnClose runs, Forget unlists the panel, and the node is destroyed at once or after a fade. A
 * panel's manager_ pointer and the manager's open_ list refer to each other, so each destructor
 * clears the other side.
 */
#include "engine/panels.h"

#include <algorithm>

#include "engine/log.h"
#include "engine/template.h"
#include "engine/timer.h"
#include "engine/tween.h"
#include "engine/widgets.h"

namespace eng {

namespace {
PanelManager* g_panels = nullptr;
}

PanelManager* PanelManager::Current() { return g_panels; }
void PanelManager::SetCurrent(PanelManager* m) { g_panels = m; }

Panel::Panel() { Stretch(); }

Panel::~Panel() {
  if (manager_) manager_->Forget(this);
}

namespace {

// A child that fills the panel (a dim, a full backdrop) only fades; the rest also scales.
bool FillsParent(const Node& n) {
  // The comparison is exact: a left inset of 10 alone makes size.x -10, and such a child is scaled
  // as well as faded.
  return n.anchor_min.x == 0 && n.anchor_min.y == 0 && n.anchor_max.x == 1 && n.anchor_max.y == 1 &&
         n.size.x == 0 && n.size.y == 0;
}

// Stops every timer, routine and tween of a subtree (what destroying it would stop).
void StopOwnedTime(Node& n) {
  // Both calls take a single node, so the walk repeats them for each child.
  CancelTimers(&n);
  if (TweenManager* tm = TweenManager::Current()) tm->KillAll(n.token());
  for (auto& c : n.children()) StopOwnedTime(*c);
}

void IgnoreInput(Node& n) {
  n.raycast_target = false;
  for (auto& c : n.children()) IgnoreInput(*c);
}

}  // namespace

void Panel::Close() {
  // The flag drops before OnClose runs, so a second Close, even one made from inside OnClose, does
  // nothing.
  if (!open_) return;
  open_ = false;
  OnClose();
  // Decided after OnClose, so a panel that hid or destroyed itself there gets no fade. The
  // scheduler is required because the delayed callback below is what destroys the node.
  const bool animate = manager_ && !manager_->immediate_ && layer_ == PanelLayer::Popup && UsesPopupTransition() &&
                       active_in_hierarchy() && !destroyed() && TweenManager::Current() && Scheduler::Current();
  if (manager_) manager_->Forget(this);
  if (!animate) {
    loader_.Release();
    Destroy();
    return;
  }
  // Closed for everything but its picture, which fades and shrinks away.
  manager_ = nullptr;
  // Must come before the fade and the delay below, which this same node owns and which would be
  // stopped too. It also ends entry tweens still writing the alpha and scale.
  StopOwnedTime(*this);
  IgnoreInput(*this);
  set_name(panel_type_ + " (closing)");
  const float t = PanelManager::kTransitionTime;
  FadeGroup(this, 0, t).SetEase(Ease::InQuad);
  for (auto& c : children()) {
    Node* n = c.get();
    // Starts from the current draw_scale, so a popup closed halfway through its entry, say at 0.9,
    // shrinks from there without a jump.
    if (!FillsParent(*n)) Float(n, n->draw_scale, PanelManager::kTransitionScale, t, [n](float v) { n->draw_scale = v; })
                              .SetEase(Ease::InQuad);
  }
  // The loader keeps its resources until the fade ends, because the panel is still drawn with
  // them.
  Delay(this, t, [this] {
    loader_.Release();
    Destroy();
  }, /*real_time=*/true);
}

// The order of names is the order of preference. Each name is tried on its first match only; if
// that is not a usable button, the next name follows.
bool Panel::PressButton(std::initializer_list<std::string_view> names) {
  for (std::string_view name : names) {
    auto* b = dynamic_cast<Button*>(FindDeep(name));
    if (b && b->interactable && b->active_in_hierarchy()) {
      b->Click();
      return true;
    }
  }
  return false;
}

bool Panel::OnBack() {
  if (layer_ != PanelLayer::Popup) return false;
  PressButton({"CloseButton", "CloseBtn", "BtnClose", "Close"});
  return true;
}

// The popup layer is added after the base layer and so comes later in tree order. The root owns
// both nodes; the manager keeps plain pointers to them.
PanelManager::PanelManager(Node* root) {
  auto base = std::make_unique<Node>("#Base");
  base->Stretch();
  base_ = root->AddChild(std::move(base));
  auto popup = std::make_unique<Node>("#Popup");
  popup->Stretch();
  popup_ = root->AddChild(std::move(popup));
}

PanelManager::~PanelManager() {
  // Another manager may have been made current since, and it must stay so.
  if (g_panels == this) g_panels = nullptr;
  for (Panel* p : open_) p->manager_ = nullptr;
}

void PanelManager::SetSideRoom(float room) {
  side_room_ = room;
  // Negative insets push the edges outwards: a room of 50 makes each layer 100 units wider than
  // the root.
  for (Node* layer : {base_, popup_}) layer->Stretch(-room, 0, -room, 0);
}

void PanelManager::Register(const std::string& type, Factory f) { factories_[type] = std::move(f); }

// Unlisting an absent panel is harmless. A panel closed without a fade comes here twice, from
// Close and again from its destructor.
void PanelManager::Forget(Panel* p) { open_.erase(std::remove(open_.begin(), open_.end(), p), open_.end()); }

Panel* PanelManager::Open(const std::string& type, std::shared_ptr<PanelData> data, PanelLayer layer,
                          bool additional) {
  if (!additional) {
    // A panel shown again stays on the layer it was opened on; the layer argument counts for new
    // panels only.
    if (Panel* p = Get(type)) {
      p->SetActive(true);
      p->SetAsLastSibling();
      p->OnShowAgain(std::move(data));
      return p;
    }
  }
  auto f = factories_.find(type);
  if (f == factories_.end()) {
    LogError("panel type not registered: " + type);
    return nullptr;
  }
  // Until AddChild below takes it, this pointer owns the panel, so the early returns delete it.
  std::unique_ptr<Panel> panel = f->second();
  panel->panel_type_ = type;
  panel->set_name(type);
  panel->layer_ = layer;
  panel->manager_ = this;
  // Swallow taps beneath: a popup's for everything under it, a screen's for the screens it was
  // opened over (they may stay open, paused, but a tap on an empty part of the screen on top
  // must not press their buttons).
  panel->raycast_target = true;
  std::string tmpl = panel->TemplateName();
  if (!tmpl.empty()) {
    auto t = panel->loader_.LoadTemplate(tmpl);
    if (!t) {
      LogError("panel " + type + ": layout " + tmpl + " missing");
      return nullptr;
    }
    std::string error;
    ApplyRectMembers(*panel, *t, &error);
    panel->LoadProperties(*t, panel->loader_, &error);
    if (auto it = t->find("children"); it != t->end() && it->is_array()) {
      for (auto& c : *it) {
        auto child = BuildNode(c, panel->loader_, &error);
        // A child that cannot be built abandons the whole panel, whereas other template problems
        // are gathered and logged as one warning.
        if (!child) {
          LogError("panel " + type + ": layout " + tmpl + ": " + error);
          return nullptr;
        }
        panel->AddChild(std::move(child));
      }
    }
    if (!error.empty()) LogWarning("panel " + type + ": layout " + tmpl + ": " + error);
    panel->set_name(type);
  }
  Panel* raw = static_cast<Panel*>(layer_node(layer)->AddChild(std::move(panel)));
  // Flagged and listed before OnOpen, so that code run from there can already find or close the
  // panel.
  raw->open_ = true;
  open_.push_back(raw);
  OwnerToken alive = raw->token();
  raw->OnOpen(std::move(data));
  // OnOpen may have closed the panel; the caller then gets null and no entry transition starts.
  if (alive.expired() || !raw->open_) return raw->open_ ? raw : nullptr;
  if (layer == PanelLayer::Popup && raw->UsesPopupTransition() && TweenManager::Current()) {
    const float t = kTransitionTime;
    raw->group_alpha = 0;
    FadeGroup(raw, 1, t).SetEase(Ease::OutQuad);
    for (auto& c : raw->children()) {
      Node* n = c.get();
      if (FillsParent(*n)) continue;
      // Set right away so the child does not show at full size before the tween's first step.
      // OutBack runs slightly past 1 before settling.
      n->draw_scale = kTransitionScale;
      Float(n, kTransitionScale, 1, t, [n](float v) { n->draw_scale = v; }).SetEase(Ease::OutBack);
    }
  }
  return raw;
}

bool PanelManager::HandleBack() {
  auto& popups = popup_->children();
  // The last sibling is on top, so the walk goes backwards. Popups that are fading out are still
  // children here, and their lowered open_ flag makes the walk pass them.
  for (auto it = popups.rbegin(); it != popups.rend(); ++it) {
    auto* p = dynamic_cast<Panel*>(it->get());
    if (!p || !p->open_ || !p->active_self() || !p->TakesBack()) continue;
    // The first popup that qualifies decides the result: if it refuses, no other popup or screen
    // is asked.
    return p->OnBack();
  }
  auto& screens = base_->children();
  for (auto it = screens.rbegin(); it != screens.rend(); ++it) {
    auto* p = dynamic_cast<Panel*>(it->get());
    if (!p || !p->open_ || !p->active_self()) continue;
    return p->OnBack();
  }
  return false;
}

void PanelManager::Close(const std::string& type) {
  // Closing a panel erases it from open_, so the loop needs a copy. The pointers stay valid
  // because destroyed nodes are deleted only at the end of the frame.
  auto copy = open_;
  for (Panel* p : copy)
    if (p->panel_type_ == type) p->Close();
}

void PanelManager::CloseAll() {
  // Close reads this flag and skips the fade while it is set.
  immediate_ = true;
  auto copy = open_;
  for (Panel* p : copy) p->Close();
  immediate_ = false;
}

bool PanelManager::IsOpen(const std::string& type) const { return Get(type) != nullptr; }

Panel* PanelManager::Get(const std::string& type) const {
  // The flag is checked as well as the type because a panel is still listed while its OnClose
  // runs. Opening the same type from there therefore builds a new panel.
  for (auto it = open_.rbegin(); it != open_.rend(); ++it)
    if ((*it)->panel_type_ == type && (*it)->open_) return *it;
  return nullptr;
}

std::vector<Panel*> PanelManager::OpenPanels() const { return open_; }

}  // namespace eng

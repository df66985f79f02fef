#include "engine/panels.h"

#include <algorithm>

#include "engine/log.h"
#include "engine/template.h"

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

void Panel::Close() {
  if (!open_) return;
  open_ = false;
  OnClose();
  if (manager_) manager_->Forget(this);
  loader_.Release();
  Destroy();
}

PanelManager::PanelManager(Node* root) {
  auto base = std::make_unique<Node>("#Base");
  base->Stretch();
  base_ = root->AddChild(std::move(base));
  auto popup = std::make_unique<Node>("#Popup");
  popup->Stretch();
  popup_ = root->AddChild(std::move(popup));
}

PanelManager::~PanelManager() {
  if (g_panels == this) g_panels = nullptr;
  for (Panel* p : open_) p->manager_ = nullptr;
}

void PanelManager::Register(const std::string& type, Factory f) { factories_[type] = std::move(f); }

void PanelManager::Forget(Panel* p) { open_.erase(std::remove(open_.begin(), open_.end(), p), open_.end()); }

Panel* PanelManager::Open(const std::string& type, std::shared_ptr<PanelData> data, PanelLayer layer,
                          bool additional) {
  if (!additional) {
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
  std::unique_ptr<Panel> panel = f->second();
  panel->panel_type_ = type;
  panel->set_name(type);
  panel->layer_ = layer;
  panel->manager_ = this;
  if (layer == PanelLayer::Popup) panel->raycast_target = true;  // swallow taps beneath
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
  raw->open_ = true;
  open_.push_back(raw);
  raw->OnOpen(std::move(data));
  return raw;
}

void PanelManager::Close(const std::string& type) {
  auto copy = open_;
  for (Panel* p : copy)
    if (p->panel_type_ == type) p->Close();
}

void PanelManager::CloseAll() {
  auto copy = open_;
  for (Panel* p : copy) p->Close();
}

bool PanelManager::IsOpen(const std::string& type) const { return Get(type) != nullptr; }

Panel* PanelManager::Get(const std::string& type) const {
  for (auto it = open_.rbegin(); it != open_.rend(); ++it)
    if ((*it)->panel_type_ == type && (*it)->open_) return *it;
  return nullptr;
}

std::vector<Panel*> PanelManager::OpenPanels() const { return open_; }

}  // namespace eng

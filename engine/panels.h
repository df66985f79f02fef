// Screens as panels, opened by type on a layer.
//
// A panel type that is already open is shown again with the new record (OnShowAgain) instead of
// being created twice, unless the caller asks for an additional instance. Panels on the Popup
// layer sit above every Base panel, and an open popup swallows the taps meant for what lies
// beneath it (its root is a full-screen blocker); so does a screen opened over another screen. Closing a panel destroys its node, which cancels
// every tween, timer and routine owned by it or its children.
//
// Popups fade and scale in over kTransitionTime when opened and out when closed (unless the panel
// says it animates itself). A closing popup is closed at once for everything else: OnClose runs,
// it is no longer open or found by type or path, its timers and tweens stop and it takes no
// input; only its picture lingers while it fades out. Taps during the entry reach its buttons.
//
// Back (Escape, the Android back key) goes to the topmost open popup first (HandleBack), which by
// default acts as its close button; only with no popup open does it reach the screen beneath.
#pragma once

#include <functional>
#include <initializer_list>
#include <map>
#include <string_view>
#include <memory>
#include <string>
#include <vector>

#include "engine/node.h"
#include "engine/resources.h"

namespace eng {

enum class PanelLayer { Base, Popup };

// Base of the optional data record a panel is opened with.
struct PanelData {
  virtual ~PanelData() = default;
};

class PanelManager;

class Panel : public Node {
 public:
  Panel();
  ~Panel() override;
  const char* type_name() const override { return "panel"; }
  // The panel type ("WinPanel"); also the root node's name and, by default, its layout template.
  const std::string& panel_type() const { return panel_type_; }
  PanelLayer layer() const { return layer_; }
  bool is_open() const { return open_; }
  // Closes this panel (deferred delete of the node; owned time dies at once).
  void Close();

  // Back while this panel is the topmost popup (or, with no popup open, the topmost screen);
  // true when it took the key. Default for a popup: press its close button (a visible,
  // interactable button named CloseButton, CloseBtn, BtnClose or Close); a popup without one
  // keeps the key (back never reaches what lies under a dialog). A panel whose close is blocked
  // (mid-action) overrides this to refuse. Default for a Base screen: false, so the key goes on
  // to the key listeners.
  virtual bool OnBack();
  // False for popups that are not dialogs (coin flights, overlays): back passes over them.
  virtual bool TakesBack() const { return true; }
  // False when the panel appears and goes at once (it animates itself, or it is an overlay).
  virtual bool UsesPopupTransition() const { return true; }
  // Presses the first active, interactable button of one of these names under this panel
  // (as a tap would); false when there is none.
  bool PressButton(std::initializer_list<std::string_view> names);
  // The loader this panel's resources come from; released when the panel goes.
  ResourceLoader& loader() { return loader_; }

 protected:
  // Called once after creation and template load, with the record (may be null).
  virtual void OnOpen(std::shared_ptr<PanelData> data) {}
  // Called when the panel type is opened again while open.
  virtual void OnShowAgain(std::shared_ptr<PanelData> data) { OnOpen(std::move(data)); }
  // Called just before the panel is closed.
  virtual void OnClose() {}
  // Template to build the panel from; empty: none (the panel builds its own nodes).
  virtual std::string TemplateName() const { return panel_type_; }

 private:
  friend class PanelManager;
  std::string panel_type_;
  PanelLayer layer_ = PanelLayer::Base;
  bool open_ = false;
  PanelManager* manager_ = nullptr;
  ResourceLoader loader_;
};

class PanelManager {
 public:
  using Factory = std::function<std::unique_ptr<Panel>()>;

  // root: the canvas node the two layer nodes are created under.
  explicit PanelManager(Node* root);
  ~PanelManager();

  void Register(const std::string& type, Factory f);
  template <class T>
  void Register(const std::string& type) {
    Register(type, [] { return std::make_unique<T>(); });
  }

  // Opens a registered panel type; returns the panel (the existing one when already open and
  // no additional instance is asked for). Null (with an error log) for an unknown type or when
  // its template fails to load.
  Panel* Open(const std::string& type, std::shared_ptr<PanelData> data = nullptr,
              PanelLayer layer = PanelLayer::Base, bool additional = false);
  template <class T>
  T* Open(std::shared_ptr<PanelData> data = nullptr, PanelLayer layer = PanelLayer::Base,
          bool additional = false) {
    return dynamic_cast<T*>(Open(T::kType, std::move(data), layer, additional));
  }
  // Closes every open instance of the type.
  void Close(const std::string& type);
  // Closes every panel at once (no closing transitions).
  void CloseAll();
  // Back: to the topmost open popup that takes it; with none, to the topmost open Base panel.
  // True when a panel took it.
  bool HandleBack();
  static constexpr float kTransitionTime = 0.2f;
  static constexpr float kTransitionScale = 0.8f;
  bool IsOpen(const std::string& type) const;
  // The most recently opened open instance, or null.
  Panel* Get(const std::string& type) const;
  template <class T>
  T* Get() const { return dynamic_cast<T*>(Get(T::kType)); }
  std::vector<Panel*> OpenPanels() const;
  Node* layer_node(PanelLayer l) const { return l == PanelLayer::Base ? base_ : popup_; }
  // Both layers reach `room` reference units past the canvas on the left and right, so every
  // panel fills a window wider than the canvas (App::side_room).
  void SetSideRoom(float room);
  float side_room() const { return side_room_; }

  static PanelManager* Current();
  static void SetCurrent(PanelManager* m);

 private:
  friend class Panel;
  void Forget(Panel* p);
  Node* base_ = nullptr;
  Node* popup_ = nullptr;
  std::map<std::string, Factory> factories_;
  std::vector<Panel*> open_;
  bool immediate_ = false;  // inside CloseAll
  float side_room_ = 0;
};

}  // namespace eng

#include "engine/app.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "engine/audio.h"
#include "engine/backend.h"
#include "engine/log.h"
#include "engine/render.h"
#include "engine/resources.h"
#include "engine/timer.h"
#include "engine/tween.h"
#include "engine/widgets_extra.h"

namespace eng {

namespace {
App* g_app = nullptr;
// Pointer travel (reference units) after which a press becomes a drag and no longer clicks.
constexpr float kDragThreshold = 24;
}  // namespace

App* App::Current() { return g_app; }

App::App(AppOptions opts) : opts_(std::move(opts)) {
  g_app = this;
  EventBus::SetInstance(&events_);
  tweens_ = std::make_unique<TweenManager>();
  TweenManager::SetCurrent(tweens_.get());
  scheduler_ = std::make_unique<Scheduler>();
  Scheduler::SetCurrent(scheduler_.get());
  canvas_ = std::make_unique<Node>("#Canvas");
  canvas_->anchor_min = canvas_->anchor_max = {0, 0};
  canvas_->pivot = {0, 0};
  canvas_->position = {0, 0};
  panels_ = std::make_unique<PanelManager>(canvas_.get());
  panels_->SetSideRoom(side_room_);
  PanelManager::SetCurrent(panels_.get());
  // The focus ring draws over every panel: the canvas's last child.
  focus_ = std::make_unique<FocusNavigator>(*canvas_);
  focus_->tap = [this](Vec2 at) { KeyTap(at); };
  canvas_->AddChild(std::make_unique<FocusRingNode>(*focus_));
  audio_ = std::make_unique<AudioPlayer>();

  if (!opts_.headless) {
    std::string error;
    backend_ = MakeSdlBackend(opts_.title, opts_.window_width, opts_.window_height, &error, opts_.vsync);
    if (!backend_) {
      LogError("window: " + error + "; running without a window");
      opts_.headless = true;
    }
  }
  if (!backend_) backend_ = MakeHeadlessBackend(opts_.window_width, opts_.window_height);
  // The device opens with the first cue played (a game with sound off never opens it).
  audio_->SetDeviceAllowed(!opts_.headless && opts_.audio);
  Vec2 px = backend_->WindowPixels();
  SetWindowSize(static_cast<int>(px.x), static_cast<int>(px.y));
  windowed_px_ = window_px_;
}

App::~App() {
  // Panels first (their OnClose may touch the bus), then the tree, then time.
  panels_->CloseAll();
  FlushDestroyedNodes();
  panels_.reset();
  canvas_.reset();
  FlushDestroyedNodes();
  backend_.reset();
  if (PanelManager::Current() == nullptr) {
  }
  if (TweenManager::Current() == tweens_.get()) TweenManager::SetCurrent(nullptr);
  if (Scheduler::Current() == scheduler_.get()) Scheduler::SetCurrent(nullptr);
  EventBus::SetInstance(nullptr);
  if (g_app == this) g_app = nullptr;
}

Vec2 App::window_size() const { return window_px_; }

void App::SetWindowSize(int w, int h) {
  w = std::max(w, 1);
  h = std::max(h, 1);
  window_px_ = {static_cast<float>(w), static_cast<float>(h)};
  // Matched on width: the canvas is always 1080 wide; its height follows the aspect ratio.
  float aspect = std::max(static_cast<float>(h) / static_cast<float>(w), kWidestAspect);
  canvas_->size = {kReferenceWidth, kReferenceWidth * aspect};
  side_room_ = SideRoomFor(static_cast<float>(w), static_cast<float>(h));
  if (panels_) panels_->SetSideRoom(side_room_);
  canvas_->MarkLayoutDirty();
}

float App::SideRoomFor(float w, float h) {
  if (w <= 0 || h <= 0 || h / w >= kWidestAspect) return 0;
  const float canvasH = kReferenceWidth * kWidestAspect;
  return (w * canvasH / h - kReferenceWidth) / 2;
}

bool App::fullscreen() const { return backend_->IsFullscreen(); }

void App::SetFullscreen(bool on) {
  if (on == fullscreen()) return;
  if (!backend_->SetFullscreen(on)) return;
  // The new size arrives as a resize event; the state is worth remembering already.
  if (on_window_state) on_window_state();
}

void App::OnWindowResized(int w, int h) {
  SetWindowSize(w, h);
  if (!fullscreen()) windowed_px_ = window_px_;
  if (on_window_state) on_window_state();
}

void App::FitCanvas(Vec2 pixels, Vec2 canvas, float* scale, Vec2* offset) {
  float s = std::min(pixels.x / canvas.x, pixels.y / canvas.y);
  *scale = s;
  *offset = {(pixels.x - canvas.x * s) / 2, (pixels.y - canvas.y * s) / 2};
}

Vec2 App::PixelToWorld(Vec2 px) const {
  float s;
  Vec2 off;
  FitCanvas(window_px_, canvas_->size, &s, &off);
  return {(px.x - off.x) / s, canvas_->size.y - (px.y - off.y) / s};
}

void App::Frame(float dt) {
  if (!backend_->PollEvents(*this)) {
    if (on_quit) on_quit();
    quit_ = true;
  }
  dt = std::max(0.f, dt);
  float game_dt = dt * time_scale;
  real_time_ += dt;
  game_time_ += game_dt;
  next_animation_change_ = UpdateTree(*canvas_, game_dt);
  scheduler_->Update(game_dt, dt);
  tweens_->Update(game_dt, dt);
  auto hooks = frame_hooks_;
  for (auto& h : hooks) h.fn();
  focus_->Refresh();
  Render();
  FlushDestroyedNodes();
  ++frame_count_;
}

namespace {
// FNV-1a over what a frame shows: two equal hashes mean the same picture.
struct PictureHash {
  uint64_t h = 1469598103934665603ull;
  void Bytes(const void* p, size_t n) {
    auto* b = static_cast<const unsigned char*>(p);
    for (size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 1099511628211ull;
  }
  template <class T>
  void Add(const T& v) { Bytes(&v, sizeof v); }
  void AddRect(const Rect& r) { Add(r.x), Add(r.y), Add(r.w), Add(r.h); }
};

// One item's part of the picture.
void HashItem(PictureHash& ph, const DrawItem& it) {
  ph.Add(static_cast<int>(it.kind));
  const Affine& m = it.world;
  ph.Add(m.a), ph.Add(m.b), ph.Add(m.c), ph.Add(m.d), ph.Add(m.tx), ph.Add(m.ty);
  ph.AddRect(it.local);
  ph.Add(it.color.r), ph.Add(it.color.g), ph.Add(it.color.b), ph.Add(it.color.a);
  ph.Add(it.clipped);
  if (it.clipped) ph.AddRect(it.clip);
  ph.Add(it.sprite);
  ph.Add(it.fill);
  if (it.text) ph.Bytes(it.text->data(), it.text->size());
  ph.Add(it.font_size), ph.Add(it.bold), ph.Add(static_cast<int>(it.align)), ph.Add(it.wrap);
  ph.Add(it.hole_circle);
  ph.AddRect(it.hole);
  ph.Add(it.feather);
}

// The whole picture, and the picture without what decorative nodes draw (*plain).
void HashPicture(const DrawList& list, Vec2 canvas, Vec2 window, uint64_t* all, uint64_t* plain) {
  PictureHash whole, rest;
  for (PictureHash* h : {&whole, &rest}) h->Add(canvas.x), h->Add(canvas.y), h->Add(window.x), h->Add(window.y);
  for (const DrawItem& it : list.items) {
    HashItem(whole, it);
    if (!it.decorative) HashItem(rest, it);
  }
  *all = whole.h;
  *plain = rest.h;
}
}  // namespace

void App::Render() {
  RebuildLayouts(*canvas_);
  draw_list_.Clear();
  BuildDrawList(*canvas_, draw_list_);
  uint64_t picture = 0, plain = 0;
  HashPicture(draw_list_, canvas_->size, window_px_, &picture, &plain);
  picture_changed_ = picture != last_picture_;
  plain_changed_ = plain != last_plain_picture_;
  last_picture_ = picture;
  last_plain_picture_ = plain;
  if (picture_changed_ || present_requested_) {
    present_requested_ = false;
    if (!opts_.headless && present_frames) {
      backend_->Present(draw_list_, canvas_->size);
      ++presented_frames_;
    }
  }
}

bool App::HooksBusy() const {
  for (const FrameHook& h : frame_hooks_)
    if (h.busy && h.busy()) return true;
  return false;
}

double App::RestSeconds() const {
  bool decoration = false;
  if (plain_changed_ || present_requested_ || tweens_->FrameChangingCount(*canvas_, &decoration) > 0) return 0;
  if (HooksBusy()) return 0;
  double rest = std::min(scheduler_->NextDue(time_scale), kMaxRestWait);
  // A keyframe animation in a still stretch (an idle shake's pause) moves again on time. One that
  // moves shows in the picture's hash like any other change.
  if (time_scale > 0 && next_animation_change_ > 0) rest = std::min(rest, next_animation_change_ / time_scale);
  // Only decoration changes: its next frame comes at the decorative rate.
  if (picture_changed_ || decoration) rest = decorative_rate > 0 ? std::min(rest, 1.0 / decorative_rate) : 0;
  return rest;
}

void App::Run() { RunFor(-1); }

void App::RunFor(double seconds) {
  Uint64 last = SDL_GetPerformanceCounter();
  const Uint64 start = last;
  double freq = static_cast<double>(SDL_GetPerformanceFrequency());
  auto elapsed = [&] { return (SDL_GetPerformanceCounter() - start) / freq; };
  bool rested = false;
  while (!quit_ && (seconds < 0 || elapsed() < seconds)) {
    Uint64 now = SDL_GetPerformanceCounter();
    float dt = static_cast<float>((now - last) / freq);
    last = now;
    // A long stall (debugger, dragged window) must not fling animations: cap the step. After a
    // rest the step is the time slept, which timers need to fire on time.
    Frame(std::min(dt, rested ? static_cast<float>(kMaxRestWait) + 0.1f : 0.1f));
    double rest = RestSeconds();
    if (seconds >= 0) rest = std::min(rest, seconds - elapsed());
    rested = rest > 0;
    if (rested) {
      backend_->WaitEvents(*this, rest);
      continue;
    }
    // Without a window nothing paces the loop; with one, vsync does unless a lower rate is set.
    int fps = target_fps_ > 0 ? target_fps_ : (opts_.headless ? 60 : 0);
    if (fps > 0) {
      double spent = (SDL_GetPerformanceCounter() - now) / freq;
      double wait = 1.0 / fps - spent;
      if (wait > 0.001) SDL_Delay(static_cast<Uint32>(wait * 1000));
    }
  }
}

void App::Advance(float seconds, float dt) {
  int frames = static_cast<int>(std::lround(seconds / dt));
  for (int i = 0; i < frames && !quit_; ++i) Frame(dt);
}

// ---------------------------------------------------------------- input

void App::PointerDown(Vec2 world) {
  if (!key_tap_) focus_->SetKeysInUse(false);
  pointer_down_ = true;
  dragging_ = false;
  press_pos_ = last_pos_ = world;
  press_target_ = HitTestTree(*canvas_, world);
  press_token_ = press_target_ ? press_target_->token() : OwnerToken();
  drag_target_ = nullptr;
  for (Node* n = press_target_; n; n = n->parent())
    if (n->WantsDrag()) {
      drag_target_ = n;
      break;
    }
  drag_token_ = drag_target_ ? drag_target_->token() : OwnerToken();
  // A press anywhere but the field being edited ends the editing.
  InputField::DispatchPointerDown(press_target_);
  PointerEvent e{world, world, {0, 0}, real_time_};
  if (press_target_) press_target_->OnPointerDown(e);
}

void App::UpdateCursor(Vec2 world) {
  bool tappable = false;
  for (Node* n = HitTestTree(*canvas_, world); n; n = n->parent()) {
    if (auto* b = dynamic_cast<Button*>(n)) {
      tappable = b->interactable;
      break;
    }
    if (auto* s = dynamic_cast<Slider*>(n)) {
      tappable = s->interactable;
      break;
    }
    if (dynamic_cast<InputField*>(n)) {
      tappable = true;
      break;
    }
  }
  if (tappable == pointer_cursor_) return;
  pointer_cursor_ = tappable;
  backend_->SetPointerCursor(tappable);
}

void App::PointerMove(Vec2 world) {
  UpdateCursor(world);
  if (!pointer_down_) return;
  PointerEvent e{world, press_pos_, world - last_pos_, real_time_};
  last_pos_ = world;
  bool drag_alive = drag_target_ && !drag_token_.expired();
  if (!dragging_ && drag_alive && (world - press_pos_).Length() > kDragThreshold) {
    dragging_ = true;
    if (press_target_ && !press_token_.expired()) press_target_->OnPointerUp(e);
    drag_target_->OnBeginDrag(e);
  }
  if (dragging_ && drag_alive) drag_target_->OnDrag(e);
}

void App::PointerUp(Vec2 world) {
  if (!pointer_down_) return;
  pointer_down_ = false;
  PointerEvent e{world, press_pos_, world - last_pos_, real_time_};
  if (dragging_) {
    if (drag_target_ && !drag_token_.expired()) drag_target_->OnEndDrag(e);
    dragging_ = false;
    return;
  }
  if (!press_target_ || press_token_.expired()) return;
  Node* target = press_target_;
  target->OnPointerUp(e);
  // A click needs the release over the same node (and nothing new on top of it).
  if (!press_token_.expired() && HitTestTree(*canvas_, world) == target) target->OnClick(e);
}

void App::PostPointerMotion(Vec2 pixels) {
  SDL_Event e{};
  e.type = SDL_MOUSEMOTION;
  e.motion.x = static_cast<int>(pixels.x);
  e.motion.y = static_cast<int>(pixels.y);
  SDL_PushEvent(&e);
}

void App::Tap(Vec2 world) {
  PointerDown(world);
  PointerUp(world);
}

void App::KeyTap(Vec2 world) {
  bool was = key_tap_;
  key_tap_ = true;
  Tap(world);
  key_tap_ = was;
}

bool App::MouseWheel(Vec2 world, float notches) {
  for (Node* n = HitTestTree(*canvas_, world); n; n = n->parent())
    if (auto* view = dynamic_cast<ScrollView*>(n); view && view->ScrollWheel(notches)) return true;
  return false;
}

namespace {
// Depth-first search where '#'-named nodes are transparent; the last (topmost) match wins.
Node* FindPathRec(Node& from, std::string_view path) {
  size_t slash = path.find('/');
  std::string_view head = path.substr(0, slash);
  std::string_view rest = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
  auto& kids = from.children();
  for (auto it = kids.rbegin(); it != kids.rend(); ++it) {
    Node& c = **it;
    if (!c.name().empty() && c.name()[0] == '#') {
      if (Node* n = FindPathRec(c, path)) return n;
      continue;
    }
    if (c.name() != head) continue;
    if (rest.empty()) return &c;
    if (Node* n = FindPathRec(c, rest)) return n;
  }
  return nullptr;
}
}  // namespace

Node* App::FindByPath(std::string_view path) const {
  while (!path.empty() && path.front() == '/') path.remove_prefix(1);
  if (path.empty()) return nullptr;
  return FindPathRec(*canvas_, path);
}

bool App::TapPath(std::string_view path, std::string* error) {
  Node* n = FindByPath(path);
  if (!n) {
    if (error) *error = "no node at " + std::string(path);
    return false;
  }
  if (!n->active_in_hierarchy()) {
    if (error) *error = "node is not active: " + std::string(path);
    return false;
  }
  Tap(n->WorldRect().Center());
  return true;
}

int App::AddKeyListener(std::function<bool(Key)> fn, OwnerToken owner) {
  bool has_owner = owner.owner_before(OwnerToken{}) || OwnerToken{}.owner_before(owner);
  key_listeners_.push_back({next_hook_, std::move(fn), owner, has_owner});
  return next_hook_++;
}

void App::RemoveKeyListener(int id) {
  key_listeners_.erase(std::remove_if(key_listeners_.begin(), key_listeners_.end(),
                                      [id](const KeyListener& k) { return k.id == id; }),
                       key_listeners_.end());
}

Key DigitKey(int digit, bool shift) {
  if (digit < 0 || digit > 9) return Key::Other;
  return static_cast<Key>(static_cast<int>(shift ? Key::ShiftDigit0 : Key::Digit0) + digit);
}

int KeyPickIndex(Key k) {
  int v = static_cast<int>(k);
  auto index = [](int digit) { return digit == 0 ? 9 : digit - 1; };
  if (v >= static_cast<int>(Key::Digit0) && v <= static_cast<int>(Key::Digit9))
    return index(v - static_cast<int>(Key::Digit0));
  if (v >= static_cast<int>(Key::ShiftDigit0) && v <= static_cast<int>(Key::ShiftDigit9))
    return 10 + index(v - static_cast<int>(Key::ShiftDigit0));
  return -1;
}

Key KeyOfPadButton(PadButton b) {
  switch (b) {
    case PadButton::A:
    case PadButton::Start: return Key::Enter;
    case PadButton::B: return Key::Escape;
    case PadButton::LeftShoulder:
    case PadButton::RightShoulder: return Key::Undo;
    case PadButton::Up: return Key::Up;
    case PadButton::Down: return Key::Down;
    case PadButton::Left: return Key::Left;
    case PadButton::Right: return Key::Right;
    default: return Key::Other;
  }
}

void App::PadPressed(PadButton b) { KeyPressed(KeyOfPadButton(b)); }

void App::KeyPressed(Key k) {
  if (k == Key::Other) return;
  // While a field is edited its keys are text (a digit, a space): Escape ends the editing, Tab
  // ends it and moves on, Ctrl+Z still undoes; the rest stay with the field.
  if (InputField* field = InputField::Focused()) {
    if (k == Key::Escape) {
      field->Unfocus();
      focus_->SetKeysInUse(true);
      return;
    }
    if (k == Key::Tab || k == Key::BackTab) field->Unfocus();
    else if (k != Key::Undo) return;
  }
  // A key shows the ring; the first arrow (or Enter) with none showing only shows it.
  bool was_in_use = focus_->keys_in_use();
  focus_->SetKeysInUse(true);
  bool nav = k == Key::Left || k == Key::Right || k == Key::Up || k == Key::Down || k == Key::Enter ||
             k == Key::Tab || k == Key::BackTab;
  if (nav && !was_in_use && focus_->focused()) return;
  // Back goes to the topmost popup first; the screens' listeners hear it only with none open.
  if (k == Key::Escape && panels_->HandleBack()) return;
  key_listeners_.erase(std::remove_if(key_listeners_.begin(), key_listeners_.end(),
                                      [](const KeyListener& l) { return l.has_owner && l.owner.expired(); }),
                       key_listeners_.end());
  auto copy = key_listeners_;
  for (auto it = copy.rbegin(); it != copy.rend(); ++it) {
    if (it->has_owner && it->owner.expired()) continue;
    if (it->fn(k)) return;
  }
  focus_->HandleKey(k);
}

int App::AddFrameHook(std::function<void()> fn, std::function<bool()> busy) {
  frame_hooks_.push_back({next_hook_, std::move(fn), std::move(busy)});
  return next_hook_++;
}

void App::RemoveFrameHook(int id) {
  frame_hooks_.erase(std::remove_if(frame_hooks_.begin(), frame_hooks_.end(),
                                    [id](const FrameHook& h) { return h.id == id; }),
                     frame_hooks_.end());
}

// ---------------------------------------------------------------- output

bool App::Screenshot(const std::string& png_path, std::string* error) {
  // Draw the tree as it stands now (layouts rebuilt) so the picture matches a dump taken now.
  RebuildLayouts(*canvas_);
  draw_list_.Clear();
  BuildDrawList(*canvas_, draw_list_);
  return backend_->SaveFrame(draw_list_, canvas_->size, png_path, error);
}

namespace {
void DumpRec(const Node& n, bool parent_active, float canvas_h, const Node* ring, nlohmann::ordered_json& out) {
  bool active = parent_active && n.active_self();
  bool hidden_name = !n.name().empty() && n.name()[0] == '#';
  if (!hidden_name) {
    nlohmann::ordered_json o;
    o["path"] = n.Path();
    o["name"] = n.name();
    o["type"] = n.type_name();
    o["active"] = active;
    if (const std::string* t = n.DumpText()) o["text"] = *t;
    if (const Sprite* s = n.DumpSprite()) o["sprite"] = s->group + "/" + s->name;
    Rect r = n.WorldRect();
    auto round1 = [](float v) { return std::round(v * 10.f) / 10.f; };
    o["x"] = round1(r.x);
    o["y"] = round1(canvas_h - (r.y + r.h));
    o["w"] = round1(r.w);
    o["h"] = round1(r.h);
    if (&n == ring) o["focused"] = true;
    out.push_back(std::move(o));
  }
  for (auto& c : n.children()) DumpRec(*c, active, canvas_h, ring, out);
}
}  // namespace

std::string App::DumpTree() const {
  RebuildLayouts(*canvas_);
  nlohmann::ordered_json out = nlohmann::ordered_json::array();
  // The button the focus ring shows on (while keys are in use) says so: "focused": true.
  const Node* ring = focus_->keys_in_use() ? focus_->focused() : nullptr;
  DumpRec(*canvas_, true, canvas_->size.y, ring, out);
  return out.dump(1);
}

}  // namespace eng

#include "engine/widgets_extra.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/log.h"
#include "engine/template.h"

namespace eng {

// ---------------------------------------------------------------- shared helpers

namespace detail {
void LogListenerFailure(const char* what) {
  LogError(std::string("widget listener failed: ") + what);
}
}  // namespace detail

namespace {

float Get(Vec2 v, int a) { return a == 0 ? v.x : v.y; }
void Put(Vec2& v, int a, float x) { (a == 0 ? v.x : v.y) = x; }

// Where n's rect begins on axis a, measured from its parent's rect min edge (left or bottom).
float MinEdge(const Node& n, int a, bool scaled) {
  float rs = Get(n.RectSize(), a) * (scaled ? Get(n.scale, a) : 1.f);
  float pmin = 0;
  if (n.parent()) pmin = -Get(n.parent()->pivot, a) * Get(n.parent()->RectSize(), a);
  return Get(n.LocalPosition(), a) - Get(n.pivot, a) * rs - pmin;
}

// Puts n's rect (unscaled) at [start, start + len] on axis a of its parent's rect; the anchors on
// that axis become a point at the parent's min edge.
void PlaceOnAxis(Node& n, int a, float start, float len) {
  Put(n.anchor_min, a, 0);
  Put(n.anchor_max, a, 0);
  Put(n.size, a, len);
  Put(n.position, a, start + Get(n.pivot, a) * len);
}

// Sets n's length on axis a keeping its left edge (x) or its top edge (y).
void ResizeKeepStart(Node& n, int a, float len) {
  if (!n.parent()) {
    Put(n.size, a, len);
    return;
  }
  float min = MinEdge(n, a, false);
  float old = Get(n.RectSize(), a);
  if (std::abs(old - len) < 1e-4f) return;
  PlaceOnAxis(n, a, a == 0 ? min : min + old - len, len);
}

// Critically damped spring towards target (the classic "smooth damp" of game programming).
float SmoothDamp(float current, float target, float& vel, float smooth_time, float dt) {
  if (dt <= 0) return current;
  smooth_time = std::max(0.0001f, smooth_time);
  float omega = 2.f / smooth_time;
  float x = omega * dt;
  float e = 1.f / (1.f + x + 0.48f * x * x + 0.235f * x * x * x);
  float change = current - target;
  float temp = (vel + omega * change) * dt;
  vel = (vel - omega * temp) * e;
  float out = target + (change + temp) * e;
  // Never overshoot.
  if ((target - current > 0) == (out > target)) {
    out = target;
    vel = 0;
  }
  return out;
}

// Resistance when dragging past an end: the further out, the less the content follows.
float RubberDelta(float over, float view) {
  if (view <= 0) return 0;
  float s = over < 0 ? -1.f : 1.f;
  return (1.f - 1.f / (std::abs(over) * 0.55f / view + 1.f)) * view * s;
}

// ---- template member readers: a wrong type is reported and the default kept ----

void AddErr(std::string* error, const std::string& member, const std::string& what) {
  if (!error) return;
  if (!error->empty()) *error += "; ";
  *error += member + ": " + what;
}

bool ReadBool(const nlohmann::json& j, const char* key, bool* out, std::string* error) {
  auto it = j.find(key);
  if (it == j.end()) return false;
  if (!it->is_boolean()) {
    AddErr(error, key, "must be true or false");
    return false;
  }
  *out = it->get<bool>();
  return true;
}

bool ReadFloat(const nlohmann::json& j, const char* key, float* out, std::string* error) {
  auto it = j.find(key);
  if (it == j.end()) return false;
  if (!it->is_number() || !std::isfinite(it->get<double>())) {
    AddErr(error, key, "must be a number");
    return false;
  }
  *out = it->get<float>();
  return true;
}

bool ReadInt(const nlohmann::json& j, const char* key, int* out, std::string* error) {
  auto it = j.find(key);
  if (it == j.end()) return false;
  if (!it->is_number_integer()) {
    AddErr(error, key, "must be a whole number");
    return false;
  }
  *out = it->get<int>();
  return true;
}

bool ReadString(const nlohmann::json& j, const char* key, std::string* out, std::string* error) {
  auto it = j.find(key);
  if (it == j.end()) return false;
  if (!it->is_string()) {
    AddErr(error, key, "must be a string");
    return false;
  }
  *out = it->get<std::string>();
  return true;
}

bool ReadVec(const nlohmann::json& j, const char* key, Vec2* out, std::string* error) {
  auto it = j.find(key);
  if (it == j.end()) return false;
  if (it->is_number()) {
    *out = {it->get<float>(), it->get<float>()};
    return true;
  }
  if (!it->is_array() || it->size() != 2 || !(*it)[0].is_number() || !(*it)[1].is_number()) {
    AddErr(error, key, "must be [x, y] or a number");
    return false;
  }
  *out = {(*it)[0].get<float>(), (*it)[1].get<float>()};
  return true;
}

bool ReadColor(const nlohmann::json& j, const char* key, Color* out, std::string* error) {
  auto it = j.find(key);
  if (it == j.end()) return false;
  Color c;
  if (!it->is_string() || !Color::Parse(it->get<std::string>(), &c)) {
    AddErr(error, key, "must be \"#RRGGBB\" or \"#RRGGBBAA\"");
    return false;
  }
  *out = c;
  return true;
}

bool ReadPadding(const nlohmann::json& j, LayoutGroup::Padding* out, std::string* error) {
  auto it = j.find("padding");
  if (it == j.end()) return false;
  if (it->is_number()) {
    float v = it->get<float>();
    *out = {v, v, v, v};
    return true;
  }
  if (!it->is_array() || it->size() != 4 ||
      !std::all_of(it->begin(), it->end(), [](const nlohmann::json& v) { return v.is_number(); })) {
    AddErr(error, "padding", "must be [left, right, top, bottom] or a number");
    return false;
  }
  *out = {(*it)[0].get<float>(), (*it)[1].get<float>(), (*it)[2].get<float>(),
          (*it)[3].get<float>()};
  return true;
}

template <class T>
NodeFactory Factory() {
  return [](const std::string& name) { return std::make_unique<T>(name); };
}

}  // namespace

void RegisterExtraWidgetTypes() {
  RegisterNodeType("toggle", Factory<Toggle>());
  RegisterNodeType("togglegroup", Factory<ToggleGroup>());
  RegisterNodeType("slider", Factory<Slider>());
  RegisterNodeType("input", Factory<InputField>());
  RegisterNodeType("hlayout", Factory<HLayout>());
  RegisterNodeType("vlayout", Factory<VLayout>());
  RegisterNodeType("scroll", Factory<ScrollView>());
  RegisterNodeType("grid", Factory<GridView>());
  RegisterNodeType("particles", Factory<ParticleEffect>());
}

// ---------------------------------------------------------------- Toggle

Toggle::Toggle(std::string name) : Button(std::move(name)) {}

Toggle::~Toggle() {
  if (group_) group_->Unregister(this);
}

void Toggle::SetIsOn(bool on) { Set(on, true); }
void Toggle::SetIsOnWithoutNotify(bool on) { Set(on, false); }

void Toggle::Set(bool on, bool notify) {
  ResolveGroupByName();
  if (on == is_on_) return;
  if (group_) {
    if (on) {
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
    t->is_on_ = false;
    t->ApplyCheckmark();
  }
  toggles_.push_back(t);
}

void ToggleGroup::Unregister(Toggle* t) {
  toggles_.erase(std::remove(toggles_.begin(), toggles_.end(), t), toggles_.end());
}

void ToggleGroup::TurnOthersOff(Toggle* keep, bool notify) {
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

// ---------------------------------------------------------------- Slider

Slider::Slider(std::string name) : Node(std::move(name)) { raycast_target = true; }

float Slider::Clean(float v) const {
  if (!std::isfinite(v)) v = min_;
  v = std::clamp(v, min_, max_);
  if (whole_) v = std::round(v);
  return std::clamp(v, min_, max_);
}

void Slider::Set(float v, bool notify) {
  v = Clean(v);
  if (v == value_) {
    ApplyVisuals();
    return;
  }
  value_ = v;
  ApplyVisuals();
  if (notify) on_value_changed.Emit(value_);
}

void Slider::SetRange(float min_value, float max_value) {
  if (!std::isfinite(min_value)) min_value = 0;
  if (!std::isfinite(max_value)) max_value = min_value;
  min_ = min_value;
  max_ = std::max(min_value, max_value);  // an empty range pins the value at min
  Set(value_, true);
}

void Slider::SetWholeNumbers(bool on) {
  whole_ = on;
  Set(value_, true);
}

void Slider::SetValue(float v) { Set(v, true); }
void Slider::SetValueWithoutNotify(float v) { Set(v, false); }

float Slider::normalized_value() const {
  return max_ > min_ ? (value_ - min_) / (max_ - min_) : 0.f;
}

void Slider::SetNormalizedValue(float t) {
  if (!std::isfinite(t)) return;
  Set(min_ + (max_ - min_) * std::clamp(t, 0.f, 1.f), true);
}

void Slider::OnPointerDown(const PointerEvent& e) { OnDrag(e); }

void Slider::OnDrag(const PointerEvent& e) {
  if (!interactable) return;
  Rect r = LocalRect();
  if (r.w <= 0) return;
  Vec2 local = WorldToLocal(e.world);
  SetNormalizedValue((local.x - r.x) / r.w);
}

void Slider::ApplyVisuals() {
  float t = normalized_value();
  if (Node* fill = FindDeep("Fill")) {
    auto* img = dynamic_cast<Image*>(fill);
    if (fill_mode == FillMode::Amount && img) {
      img->fill_amount = t;
    } else {
      fill->anchor_min.x = 0;
      fill->anchor_max.x = t;
      fill->size.x = 0;
      fill->position.x = 0;
    }
  }
  if (Node* handle = FindDeep("Handle")) {
    handle->anchor_min.x = handle->anchor_max.x = t;
    handle->position.x = 0;
  }
}

void Slider::Draw(DrawList& list, const DrawContext& ctx) const {
  if (FindDeep("Fill")) return;  // the children show it
  Rect r = LocalRect();
  if (r.Empty()) return;
  auto add = [&](Rect local, Color c) {
    c.a *= ctx.alpha;
    if (c.a <= 0.001f || local.Empty()) return;
    DrawItem it;
    it.kind = DrawItem::Kind::Rect;
    it.world = ctx.world;
    it.local = local;
    it.color = c;
    it.clipped = ctx.clipped;
    it.clip = ctx.clip;
    list.items.push_back(it);
  };
  add(r, track_color);
  Rect f = r;
  f.w *= normalized_value();
  add(f, color);
}

void Slider::LoadProperties(const nlohmann::json& j, ResourceLoader&, std::string* error) {
  float mn = min_, mx = max_, v = value_;
  ReadFloat(j, "min", &mn, error);
  ReadFloat(j, "max", &mx, error);
  ReadFloat(j, "value", &v, error);
  ReadBool(j, "wholeNumbers", &whole_, error);
  if (ReadBool(j, "interactable", &interactable, error)) raycast_target = interactable;
  std::string mode;
  if (ReadString(j, "fillMode", &mode, error)) {
    if (mode == "amount") fill_mode = FillMode::Amount;
    else if (mode == "width") fill_mode = FillMode::Width;
    else AddErr(error, "fillMode", "must be \"amount\" or \"width\"");
  }
  min_ = mn;
  max_ = std::max(mn, mx);
  value_ = Clean(v);
}

// ---------------------------------------------------------------- UTF-8

namespace utf8 {
namespace {
// Length of the valid sequence starting at s[i] and its code point; 0 when broken.
size_t Decode(std::string_view s, size_t i, uint32_t* cp) {
  auto b = static_cast<unsigned char>(s[i]);
  size_t n;
  uint32_t c;
  if (b < 0x80) {
    *cp = b;
    return 1;
  } else if ((b & 0xE0) == 0xC0) {
    n = 2;
    c = b & 0x1F;
  } else if ((b & 0xF0) == 0xE0) {
    n = 3;
    c = b & 0x0F;
  } else if ((b & 0xF8) == 0xF0) {
    n = 4;
    c = b & 0x07;
  } else {
    return 0;
  }
  if (i + n > s.size()) return 0;
  for (size_t k = 1; k < n; ++k) {
    auto cb = static_cast<unsigned char>(s[i + k]);
    if ((cb & 0xC0) != 0x80) return 0;
    c = (c << 6) | (cb & 0x3F);
  }
  // Overlong forms, surrogates and values past U+10FFFF are broken too.
  static const uint32_t kMin[5] = {0, 0, 0x80, 0x800, 0x10000};
  if (c < kMin[n] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return 0;
  *cp = c;
  return n;
}
}  // namespace

size_t Length(std::string_view s) {
  size_t n = 0;
  for (char ch : s) n += (static_cast<unsigned char>(ch) & 0xC0) != 0x80;
  return n;
}

std::string Truncate(std::string_view s, size_t n) {
  size_t count = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) {
      if (count == n) return std::string(s.substr(0, i));
      ++count;
    }
  }
  return std::string(s);
}

void PopBack(std::string& s) {
  while (!s.empty()) {
    bool lead = (static_cast<unsigned char>(s.back()) & 0xC0) != 0x80;
    s.pop_back();
    if (lead) break;
  }
}

std::string Sanitize(std::string_view s) {
  std::string out;
  size_t i = 0;
  while (i < s.size()) {
    uint32_t cp = 0;
    size_t n = Decode(s, i, &cp);
    if (n == 0) {
      ++i;  // skip one broken byte
      continue;
    }
    bool control = cp < 0x20 || cp == 0x7F || (cp >= 0x80 && cp < 0xA0);
    if (!control) out.append(s.substr(i, n));
    i += n;
  }
  return out;
}
}  // namespace utf8

// ---------------------------------------------------------------- InputField

namespace {
InputField* g_focused = nullptr;
OwnerToken g_focused_token;
std::function<void(InputField*)>& FocusHook() {
  static std::function<void(InputField*)> hook;
  return hook;
}
void CallFocusHook(InputField* f) {
  if (!FocusHook()) return;
  try {
    FocusHook()(f);
  } catch (const std::exception& e) {
    detail::LogListenerFailure(e.what());
  }
}
constexpr float kInputInset = 16;
}  // namespace

InputField::InputField(std::string name) : Image(std::move(name)) { raycast_target = true; }

InputField::~InputField() {
  if (g_focused == this) {
    g_focused = nullptr;
    g_focused_token.reset();
    CallFocusHook(nullptr);
  }
}

InputField* InputField::Focused() {
  if (!g_focused || g_focused_token.expired() || g_focused->destroyed() ||
      !g_focused->active_in_hierarchy())
    return nullptr;
  return g_focused;
}

void InputField::SetFocusHook(std::function<void(InputField*)> hook) { FocusHook() = std::move(hook); }

void InputField::Focus() {
  if (!interactable || !active_in_hierarchy()) return;
  InputField* cur = Focused();
  if (cur == this) return;
  if (cur) cur->Unfocus();
  g_focused = this;
  g_focused_token = token();
  caret_time_ = 0;
  CallFocusHook(this);
}

void InputField::Unfocus() {
  if (Focused() != this) return;
  g_focused = nullptr;
  g_focused_token.reset();
  CallFocusHook(nullptr);
  on_end_edit.Emit(text_);
}

void InputField::OnActiveChanged(bool now_active) {
  if (!now_active) Unfocus();
}

void InputField::SetTextWithoutNotify(std::string text) {
  if (character_limit > 0) text = utf8::Truncate(text, static_cast<size_t>(character_limit));
  text_ = std::move(text);
  SyncChildren();
}

void InputField::SetText(std::string text) {
  if (character_limit > 0) text = utf8::Truncate(text, static_cast<size_t>(character_limit));
  if (text == text_) return;
  Edit(std::move(text));
}

void InputField::Edit(std::string text) {
  text_ = std::move(text);
  caret_time_ = 0;
  SyncChildren();
  on_value_changed.Emit(text_);
}

std::string InputField::placeholder() const {
  if (auto* t = dynamic_cast<Text*>(FindDeep("Placeholder"))) return t->text();
  return placeholder_;
}

void InputField::SetPlaceholder(std::string text) {
  placeholder_ = std::move(text);
  SyncChildren();
}

void InputField::SyncChildren() {
  if (auto* t = dynamic_cast<Text*>(FindDeep("Text"))) t->SetText(text_);
  if (Node* p = FindDeep("Placeholder")) {
    p->SetActive(text_.empty());
    if (auto* pt = dynamic_cast<Text*>(p); pt && !placeholder_.empty()) pt->SetText(placeholder_);
  }
}

void InputField::DispatchTextInput(std::string_view text) {
  InputField* f = Focused();
  if (!f) return;
  std::string add = utf8::Sanitize(text);
  if (add.empty()) return;
  std::string next = f->text_ + add;
  if (f->character_limit > 0) next = utf8::Truncate(next, static_cast<size_t>(f->character_limit));
  if (next != f->text_) f->Edit(std::move(next));
}

void InputField::DispatchBackspace() {
  InputField* f = Focused();
  if (!f || f->text_.empty()) return;
  std::string next = f->text_;
  utf8::PopBack(next);
  f->Edit(std::move(next));
}

void InputField::DispatchSubmit() {
  if (InputField* f = Focused()) f->Unfocus();
}

void InputField::DispatchPointerDown(const Node* hit) {
  InputField* f = Focused();
  if (!f) return;
  for (const Node* n = hit; n; n = n->parent())
    if (n == f) return;
  f->Unfocus();
}

void InputField::Update(float dt) {
  if (focused()) caret_time_ += dt;
}

void InputField::Draw(DrawList& list, const DrawContext& ctx) const {
  Image::Draw(list, ctx);
  auto* text_child = dynamic_cast<const Text*>(FindDeep("Text"));
  const Node* placeholder_child = FindDeep("Placeholder");
  Rect r = LocalRect();
  Rect inner{r.x + kInputInset, r.y, std::max(0.f, r.w - 2 * kInputInset), r.h};
  if (!text_child) {
    const std::string* shown = nullptr;
    Color c = text_color;
    if (!text_.empty()) {
      shown = &text_;
    } else if (!placeholder_child && !placeholder_.empty()) {
      shown = &placeholder_;
      c = placeholder_color;
    }
    c.a *= ctx.alpha;
    if (shown && c.a > 0.001f) {
      DrawItem it;
      it.kind = DrawItem::Kind::Text;
      it.world = ctx.world;
      it.local = inner;
      it.color = c;
      it.clipped = ctx.clipped;
      it.clip = ctx.clip;
      it.text = shown;
      it.font_size = font_size;
      it.align = align;
      list.items.push_back(it);
    }
  }
  // Blinking caret after the text while editing.
  if (!focused() || std::fmod(caret_time_, 1.f) >= 0.5f) return;
  Affine world = ctx.world;
  Rect box = inner;
  int size = font_size;
  bool bold = false;
  TextAlign al = align;
  Color cc = text_color;
  if (text_child) {
    world = ctx.world * (WorldTransform().Inverse() * text_child->WorldTransform());
    box = text_child->LocalRect();
    size = text_child->font_size;
    bold = text_child->bold;
    al = text_child->align;
    cc = text_child->color;
  }
  float w = text_.empty() ? 0.f : fonts::MeasureLine(text_, size, bold).x;
  float x = al == TextAlign::Left    ? box.x + w
            : al == TextAlign::Right ? box.x + box.w
                                     : box.x + box.w / 2 + w / 2;
  float h = size * 1.1f;
  DrawItem it;
  it.kind = DrawItem::Kind::Rect;
  it.world = world;
  it.local = {x + 2, box.y + (box.h - h) / 2, 3, h};
  it.color = cc;
  it.color.a *= ctx.alpha;
  it.clipped = ctx.clipped;
  it.clip = ctx.clip;
  if (it.color.a > 0.001f) list.items.push_back(it);
}

void InputField::LoadProperties(const nlohmann::json& j, ResourceLoader& res, std::string* error) {
  Image::LoadProperties(j, res, error);
  ReadInt(j, "characterLimit", &character_limit, error);
  std::string s;
  if (ReadString(j, "text", &s, error)) SetTextWithoutNotify(s);
  if (ReadString(j, "placeholder", &s, error)) placeholder_ = s;
  ReadInt(j, "fontSize", &font_size, error);
  ReadColor(j, "textColor", &text_color, error);
  ReadColor(j, "placeholderColor", &placeholder_color, error);
  ReadBool(j, "interactable", &interactable, error);
  if (ReadString(j, "align", &s, error)) {
    if (s == "left") align = TextAlign::Left;
    else if (s == "center") align = TextAlign::Center;
    else if (s == "right") align = TextAlign::Right;
    else AddErr(error, "align", "must be \"left\", \"center\" or \"right\"");
  }
}

// ---------------------------------------------------------------- LayoutGroup

LayoutGroup::LayoutGroup(std::string name, bool horizontal)
    : Node(std::move(name)), horizontal_(horizontal) {
  MarkLayoutDirty();
}

namespace {
// Horizontal share (0 left .. 1 right) and vertical share from the top (0 top .. 1 bottom).
float HShare(ChildAlign a) {
  switch (a) {
    case ChildAlign::TopLeft: case ChildAlign::Left: case ChildAlign::BottomLeft: return 0;
    case ChildAlign::Top: case ChildAlign::Center: case ChildAlign::Bottom: return 0.5f;
    default: return 1;
  }
}
float VShare(ChildAlign a) {
  switch (a) {
    case ChildAlign::TopLeft: case ChildAlign::Top: case ChildAlign::TopRight: return 0;
    case ChildAlign::Left: case ChildAlign::Center: case ChildAlign::Right: return 0.5f;
    default: return 1;
  }
}

struct Hasher {
  uint64_t h = 1469598103934665603ull;
  void Add(uint64_t v) {
    for (int i = 0; i < 8; ++i) {
      h ^= (v >> (i * 8)) & 0xFF;
      h *= 1099511628211ull;
    }
  }
  void Add(float f) {
    uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    Add(static_cast<uint64_t>(bits));
  }
};
}  // namespace

uint64_t LayoutGroup::Signature() const {
  Hasher h;
  Vec2 own = RectSize();
  h.Add(own.x);
  h.Add(own.y);
  for (float f : {padding.left, padding.right, padding.top, padding.bottom, spacing}) h.Add(f);
  h.Add(static_cast<uint64_t>(child_alignment) | (uint64_t(control_child_width) << 8) |
        (uint64_t(control_child_height) << 9) | (uint64_t(reverse) << 10) |
        (uint64_t(fit_to_children) << 11));
  for (auto& c : children()) {
    h.Add(reinterpret_cast<uint64_t>(c.get()));
    h.Add(static_cast<uint64_t>(c->active_self()));
    Vec2 s = c->RectSize();
    h.Add(s.x);
    h.Add(s.y);
    Vec2 p = c->position;
    h.Add(p.x);
    h.Add(p.y);
  }
  return h.h;
}

void LayoutGroup::Update(float) {
  if (Signature() != signature_) MarkLayoutDirty();
}

void LayoutGroup::RebuildLayout() {
  ClearLayoutDirty();
  std::vector<Node*> kids;
  for (auto& c : children())
    if (c->active_self() && !c->destroyed() && !ignore_layout.count(c->name())) kids.push_back(c.get());
  if (reverse) std::reverse(kids.begin(), kids.end());

  const int m = horizontal_ ? 0 : 1, x = 1 - m;
  const float main_start = horizontal_ ? padding.left : padding.top;
  const float main_end = horizontal_ ? padding.right : padding.bottom;
  const float cross_lo = horizontal_ ? padding.bottom : padding.left;
  const float cross_hi = horizontal_ ? padding.top : padding.right;
  const bool ctrl_main = horizontal_ ? control_child_width : control_child_height;
  const bool ctrl_cross = horizontal_ ? control_child_height : control_child_width;
  Vec2 own = RectSize();
  float avail_main = Get(own, m) - main_start - main_end;
  float avail_cross = Get(own, x) - cross_lo - cross_hi;
  const size_t n = kids.size();
  const float gaps = n > 1 ? spacing * static_cast<float>(n - 1) : 0.f;

  std::vector<Vec2> sizes;
  float total = gaps;
  for (Node* k : kids) {
    Vec2 s = k->RectSize();
    if (ctrl_main) Put(s, m, std::max(0.f, (avail_main - gaps) / static_cast<float>(n)));
    if (ctrl_cross) Put(s, x, std::max(0.f, avail_cross));
    total += Get(s, m);
    sizes.push_back(s);
  }
  if (fit_to_children && !ctrl_main) {
    ResizeKeepStart(*this, m, total + main_start + main_end);
    own = RectSize();
    avail_main = total;
  }
  // Main axis measured from the start edge (left for rows, top for columns).
  const float main_share = horizontal_ ? HShare(child_alignment) : VShare(child_alignment);
  float pos = main_start + (avail_main - total) * main_share;
  for (size_t i = 0; i < n; ++i) {
    Node* k = kids[i];
    float lm = Get(sizes[i], m), lx = Get(sizes[i], x);
    if (horizontal_) {
      float y = cross_lo + (avail_cross - lx) * (1 - VShare(child_alignment));
      PlaceOnAxis(*k, 0, pos, lm);
      PlaceOnAxis(*k, 1, y, lx);
    } else {
      float xx = cross_lo + (avail_cross - lx) * HShare(child_alignment);
      PlaceOnAxis(*k, 0, xx, lx);
      PlaceOnAxis(*k, 1, own.y - pos - lm, lm);
    }
    pos += lm + spacing;
  }
  signature_ = Signature();
}

void LayoutGroup::LoadProperties(const nlohmann::json& j, ResourceLoader&, std::string* error) {
  ReadPadding(j, &padding, error);
  ReadFloat(j, "spacing", &spacing, error);
  std::string a;
  if (ReadString(j, "childAlign", &a, error)) {
    static const std::pair<const char*, ChildAlign> kNames[] = {
        {"topLeft", ChildAlign::TopLeft},       {"top", ChildAlign::Top},
        {"topRight", ChildAlign::TopRight},     {"left", ChildAlign::Left},
        {"center", ChildAlign::Center},         {"right", ChildAlign::Right},
        {"bottomLeft", ChildAlign::BottomLeft}, {"bottom", ChildAlign::Bottom},
        {"bottomRight", ChildAlign::BottomRight}};
    bool found = false;
    for (auto& [name, v] : kNames)
      if (a == name) child_alignment = v, found = true;
    if (!found) AddErr(error, "childAlign", "unknown alignment \"" + a + "\"");
  }
  ReadBool(j, "controlWidth", &control_child_width, error);
  ReadBool(j, "controlHeight", &control_child_height, error);
  ReadBool(j, "reverse", &reverse, error);
  ReadBool(j, "fit", &fit_to_children, error);
  if (auto it = j.find("ignore"); it != j.end()) {
    if (!it->is_array()) {
      AddErr(error, "ignore", "must be an array of child names");
    } else {
      for (auto& v : *it) {
        if (v.is_string()) ignore_layout.insert(v.get<std::string>());
        else AddErr(error, "ignore", "must be an array of child names");
      }
    }
  }
  MarkLayoutDirty();
}

// ---------------------------------------------------------------- ScrollView

ScrollView::ScrollView(std::string name) : Node(std::move(name)) {
  clip_children = true;
  raycast_target = true;  // drags on empty parts of the viewport scroll too
}

Node* ScrollView::content() {
  if (content_ && !content_token_.expired() && content_->parent() == this) return content_;
  content_ = Find("Content");
  if (!content_) {
    auto c = std::make_unique<Node>("Content");
    c->anchor_min = {0, 0};
    c->anchor_max = {1, 1};
    c->size = {0, 0};
    c->pivot = {0, 1};
    content_ = AddChild(std::move(c));
  }
  content_token_ = content_->token();
  return content_;
}

float ScrollView::OffsetAxis(int a) const {
  const Node* c = (content_ && !content_token_.expired() && content_->parent() == this)
                      ? content_
                      : Find("Content");
  if (!c) return 0;
  float min = MinEdge(*c, a, true);
  if (a == 0) return -min;
  return min + Get(c->RectSize(), 1) * c->scale.y - ViewLength(1);
}

void ScrollView::SetOffsetAxis(int a, float offset) {
  Node* c = content();
  float len = Get(c->RectSize(), a) * Get(c->scale, a);
  float want = a == 0 ? -offset : ViewLength(1) + offset - len;
  float now = MinEdge(*c, a, true);
  Put(c->position, a, Get(c->position, a) + (want - now));
}

void ScrollView::SetContentLength(int a, float length) {
  Node* c = content();
  if (std::abs(Get(c->RectSize(), a) - length) < 1e-4f) return;
  ResizeKeepStart(*c, a, length);
}

Vec2 ScrollView::content_offset() const { return {OffsetAxis(0), OffsetAxis(1)}; }

Vec2 ScrollView::max_offset() const {
  const Node* c = Find("Content");
  if (!c) return {0, 0};
  Vec2 s = c->RectSize().Mul(c->scale);
  return {std::max(0.f, s.x - ViewLength(0)), std::max(0.f, s.y - ViewLength(1))};
}

Vec2 ScrollView::normalized_position() const {
  Vec2 o = content_offset(), m = max_offset();
  return {m.x > 0 ? o.x / m.x : 0.f, m.y > 0 ? o.y / m.y : 0.f};
}

void ScrollView::SetNormalizedPosition(Vec2 p, bool animate) {
  Vec2 m = max_offset();
  SetContentOffset({p.x * m.x, p.y * m.y}, animate);
}

void ScrollView::SetContentOffset(Vec2 offset, bool animate) {
  Vec2 m = max_offset();
  if (movement != Movement::Unrestricted) {
    offset.x = std::clamp(offset.x, 0.f, m.x);
    offset.y = std::clamp(offset.y, 0.f, m.y);
  }
  if (animate) {
    target_ = offset;
    has_target_ = true;
    return;
  }
  has_target_ = false;
  offset_vel_ = {0, 0};
  for (int a = 0; a < 2; ++a)
    if (AxisOn(a)) SetOffsetAxis(a, Get(offset, a));
  ContentMoved();
}

Vec2 ScrollView::velocity() const { return {-offset_vel_.x, offset_vel_.y}; }

void ScrollView::StopMovement() {
  has_target_ = false;
  offset_vel_ = {0, 0};
}

void ScrollView::ContentMoved() {
  Vec2 n = normalized_position();
  if (std::abs(n.x - last_normalized_.x) > 1e-6f || std::abs(n.y - last_normalized_.y) > 1e-6f) {
    last_normalized_ = n;
    on_value_changed.Emit(n);
  }
  OnScrolled();
  MakeVisibleItems();
}

// ---- paging ----

int ScrollView::PageCountRaw() const {
  if (item_count >= 0) return item_count;
  const Node* c = Find("Content");
  if (!c) return 0;
  int n = 0;
  for (auto& ch : c->children()) n += ch->active_self() ? 1 : 0;
  return n;
}

float ScrollView::PageLength() const {
  float s = Get(item_size, PageAxis());
  return s > 0 ? s : ViewLength(PageAxis());
}

int ScrollView::page_count() const { return PageCountRaw(); }

int ScrollView::NearestIndex() const {
  int n = page_count();
  if (n <= 0) return -1;
  float stride = PageStride();
  if (stride <= 0) return 0;
  float frac = (OffsetAxis(PageAxis()) - PageStart()) / stride;
  return std::clamp(static_cast<int>(std::lround(frac)), 0, n - 1);
}

int ScrollView::current_index() const {
  if (dragging_) return NearestIndex();
  return std::clamp(index_, 0, std::max(0, page_count() - 1));
}

float ScrollView::SnapOffset(int index) const {
  int ax = PageAxis();
  float off = PageStart() + static_cast<float>(index) * PageStride();
  if (movement != Movement::Unrestricted) off = std::clamp(off, 0.f, Get(max_offset(), ax));
  return off;
}

float ScrollView::ItemEdgeOffset(int index) const {
  return PageStart() + static_cast<float>(index) * PageStride() - OffsetAxis(PageAxis());
}

int ScrollView::PageTarget() const {
  int n = page_count();
  if (n <= 0) return 0;
  float stride = PageStride();
  if (stride <= 0) return 0;
  int ax = PageAxis();
  float frac = (OffsetAxis(ax) - PageStart()) / stride;
  float v = Get(offset_vel_, ax);  // > 0: towards later pages
  int target;
  constexpr float kEps = 1e-3f;
  if (std::abs(v) < flick_velocity) target = static_cast<int>(std::lround(frac));
  else if (v > 0) target = static_cast<int>(std::floor(frac + kEps)) + 1;
  else target = static_cast<int>(std::ceil(frac - kEps)) - 1;
  return std::clamp(target, 0, n - 1);
}

void ScrollView::SizePagingContent() {
  if (!paging || item_count < 0) return;
  int n = item_count;
  SetContentLength(PageAxis(), n > 0 ? n * PageLength() + (n - 1) * spacing : 0.f);
}

void ScrollView::SnapTo(int index, bool animate) {
  SizePagingContent();
  int n = page_count();
  if (n <= 0) return;
  index_ = std::clamp(index, 0, n - 1);
  Vec2 off = has_target_ ? target_ : content_offset();
  Put(off, PageAxis(), SnapOffset(index_));
  SetContentOffset(off, animate);
}

void ScrollView::SetItemFactory(std::function<NodePtr(int)> factory) {
  item_factory_ = std::move(factory);
  items_tried_.clear();
  MakeVisibleItems();
}

Node* ScrollView::ItemAt(int index) const {
  auto it = items_.find(index);
  if (it == items_.end() || it->second.second.expired()) return nullptr;
  return it->second.first;
}

void ScrollView::MakeVisibleItems() {
  if (!item_factory_) return;
  int n = page_count();
  int ax = PageAxis();
  float off = OffsetAxis(ax), view = ViewLength(ax), len = PageLength(), stride = PageStride();
  for (int i = 0; i < n; ++i) {
    float s = PageStart() + static_cast<float>(i) * stride;
    if (s + len <= off + 0.5f || s >= off + view - 0.5f) continue;
    if (!items_tried_.insert(i).second) continue;
    NodePtr node;
    try {
      node = item_factory_(i);
    } catch (const std::exception& e) {
      LogError("scroll view " + Path() + ": item " + std::to_string(i) + " failed: " + e.what());
    }
    if (!node) continue;
    Node* c = content();
    Node* raw = c->AddChild(std::move(node));
    int x = 1 - ax;
    // The slot along the paging axis; across it the page fills the content.
    if (ax == 0) PlaceOnAxis(*raw, 0, s, len);
    else PlaceOnAxis(*raw, 1, c->RectSize().y - s - len, len);
    Put(raw->anchor_min, x, 0);
    Put(raw->anchor_max, x, 1);
    Put(raw->size, x, 0);
    Put(raw->position, x, 0);
    items_[i] = {raw, raw->token()};
  }
}

// ---- drags ----

void ScrollView::OnPointerDown(const PointerEvent&) {
  // A touch on a gliding list stops it (pages still finish their snap).
  if (!paging && !has_target_) offset_vel_ = {0, 0};
}

void ScrollView::OnBeginDrag(const PointerEvent& e) {
  // First the listeners: a nested list's hand-over decides here whether this view scrolls.
  on_begin_drag.Emit(e);
  SizePagingContent();
  if (scroll_enabled) {
    dragging_ = true;
    has_target_ = false;
    offset_vel_ = {0, 0};
    drag_start_local_ = WorldToLocal(e.world);
    drag_start_offset_ = content_offset();
    samples_.clear();
    samples_.push_back({e.time, drag_start_offset_});
  }
}

void ScrollView::DragTo(const PointerEvent& e) {
  Vec2 d = WorldToLocal(e.world) - drag_start_local_;
  Vec2 m = max_offset();
  for (int a = 0; a < 2; ++a) {
    if (!AxisOn(a)) continue;
    float off = Get(drag_start_offset_, a) + (a == 0 ? -d.x : d.y);
    float hi = Get(m, a);
    if (movement == Movement::Elastic) {
      if (off < 0) off = RubberDelta(off, ViewLength(a));
      else if (off > hi) off = hi + RubberDelta(off - hi, ViewLength(a));
    } else if (movement == Movement::Clamped) {
      off = std::clamp(off, 0.f, hi);
    }
    SetOffsetAxis(a, off);
  }
  samples_.push_back({e.time, content_offset()});
  if (samples_.size() > 32) samples_.erase(samples_.begin(), samples_.begin() + 16);
  ContentMoved();
}

void ScrollView::OnDrag(const PointerEvent& e) {
  if (dragging_ && scroll_enabled) DragTo(e);
  on_drag.Emit(e);
}

void ScrollView::ReleaseVelocity(double now) {
  offset_vel_ = {0, 0};
  if (samples_.size() < 2) return;
  // Movement over the last tenth of a second; a pointer held still before release gives 0.
  constexpr double kWindow = 0.1;
  const Sample& last = samples_.back();
  size_t first = samples_.size() - 1;
  while (first > 0 && samples_[first - 1].time >= last.time - kWindow) --first;
  if (first == samples_.size() - 1) --first;  // the sample just before the window
  const Sample& s0 = samples_[first];
  double span = std::max(last.time, now) - s0.time;
  if (span <= 1e-6) return;
  offset_vel_ = (last.offset - s0.offset) / static_cast<float>(span);
}

void ScrollView::OnEndDrag(const PointerEvent& e) {
  if (dragging_) {
    if (scroll_enabled) DragTo(e);
    ReleaseVelocity(e.time);
    dragging_ = false;
    if (paging) {
      index_ = PageTarget();
      target_ = content_offset();
      Put(target_, PageAxis(), SnapOffset(index_));
      has_target_ = true;
    } else if (!inertia) {
      offset_vel_ = {0, 0};
    }
  }
  on_end_drag.Emit(e);
}

// ---- per frame ----

void ScrollView::Update(float dt) {
  SizePagingContent();
  if (!dragging_ && dt > 0) {
    bool moved = false;
    Vec2 m = max_offset();
    if (has_target_) {
      bool done = true;
      for (int a = 0; a < 2; ++a) {
        if (!AxisOn(a)) continue;
        float cur = OffsetAxis(a), tgt = Get(target_, a);
        float v = Get(offset_vel_, a);
        float next = SmoothDamp(cur, tgt, v, snap_smooth_time, dt);
        if (std::abs(next - tgt) < 0.25f) {
          next = tgt;
          v = 0;
        } else {
          done = false;
        }
        Put(offset_vel_, a, v);
        if (next != cur) {
          SetOffsetAxis(a, next);
          moved = true;
        }
      }
      if (done) {
        has_target_ = false;
        offset_vel_ = {0, 0};
      }
    } else {
      for (int a = 0; a < 2; ++a) {
        if (!AxisOn(a)) continue;
        float cur = OffsetAxis(a), hi = Get(m, a), v = Get(offset_vel_, a);
        float next = cur;
        bool out = movement != Movement::Unrestricted && (cur < -0.01f || cur > hi + 0.01f);
        if (out && movement == Movement::Elastic) {
          float bound = cur < 0 ? 0.f : hi;
          next = SmoothDamp(cur, bound, v, elasticity, dt);
          if (std::abs(next - bound) < 0.5f) next = bound, v = 0;
        } else if (out) {
          next = std::clamp(cur, 0.f, hi);
          v = 0;
        } else if (inertia && v != 0) {
          v *= std::pow(deceleration_rate, dt);
          if (std::abs(v) < 1) v = 0;
          next = cur + v * dt;
          if (movement == Movement::Clamped && (next < 0 || next > hi)) {
            next = std::clamp(next, 0.f, hi);
            v = 0;
          }
        } else {
          v = 0;
        }
        Put(offset_vel_, a, v);
        if (next != cur) {
          SetOffsetAxis(a, next);
          moved = true;
        }
      }
    }
    if (moved) ContentMoved();
  }
  MakeVisibleItems();
  if (paging) {
    int n = NearestIndex();
    if (n != notified_index_) {
      notified_index_ = n;
      if (n >= 0) on_page_changed.Emit(n);
    }
  }
}

void ScrollView::LoadProperties(const nlohmann::json& j, ResourceLoader&, std::string* error) {
  bool h = horizontal;
  if (ReadBool(j, "horizontal", &h, error)) {
    horizontal = h;
    if (h && !j.contains("vertical")) vertical = false;
  }
  ReadBool(j, "vertical", &vertical, error);
  std::string mv;
  if (ReadString(j, "movement", &mv, error)) {
    if (mv == "elastic") movement = Movement::Elastic;
    else if (mv == "clamped") movement = Movement::Clamped;
    else if (mv == "unrestricted") movement = Movement::Unrestricted;
    else AddErr(error, "movement", "must be \"elastic\", \"clamped\" or \"unrestricted\"");
  }
  ReadFloat(j, "elasticity", &elasticity, error);
  ReadFloat(j, "deceleration", &deceleration_rate, error);
  deceleration_rate = std::clamp(deceleration_rate, 0.f, 1.f);
  ReadBool(j, "inertia", &inertia, error);
  ReadBool(j, "paging", &paging, error);
  ReadVec(j, "itemSize", &item_size, error);
  // A grid reads "spacing" itself (it may be [x, y]).
  if (!dynamic_cast<GridView*>(this)) ReadFloat(j, "spacing", &spacing, error);
  ReadInt(j, "itemCount", &item_count, error);
  ReadFloat(j, "flickVelocity", &flick_velocity, error);
  ReadFloat(j, "smoothTime", &snap_smooth_time, error);
}

// ---------------------------------------------------------------- GridView

GridView::GridView(std::string name) : ScrollView(std::move(name)) {
  vertical = true;
  horizontal = false;
}

GridView::~GridView() = default;

void GridView::SetCellProvider(CellProvider provider) { provider_ = std::move(provider); }
void GridView::SetCellFactory(CellFactory factory) { factory_ = std::move(factory); }
void GridView::SetCellTemplate(std::string layout_name) { template_name_ = std::move(layout_name); }
void GridView::SetCellJson(nlohmann::json node_object) { cell_json_ = std::move(node_object); }

float GridView::PageStart() const { return vertical_grid() ? padding.top : padding.left; }
float GridView::PageLength() const { return vertical_grid() ? cell_size.y : cell_size.x; }

void GridView::Layout() {
  needs_layout_ = false;
  const int ax = vertical_grid() ? 1 : 0;
  spacing = Get(cell_spacing, ax);
  int lines = Lines();
  float pads = vertical_grid() ? padding.top + padding.bottom : padding.left + padding.right;
  float len = lines > 0 ? pads + lines * Get(cell_size, ax) + (lines - 1) * spacing : 0.f;
  SetContentLength(ax, len);
}

NodePtr GridView::MakeCell() {
  NodePtr n;
  std::string why;
  try {
    if (factory_) {
      n = factory_();
    } else if (!template_name_.empty()) {
      n = loader_.Instantiate(template_name_);
      why = "template \"" + template_name_ + "\"";
    } else if (!cell_json_.is_null()) {
      std::string err;
      n = BuildNode(cell_json_, loader_, &err);
      why = err;
    } else {
      n = std::make_unique<Node>("Cell");
    }
  } catch (const std::exception& e) {
    why = e.what();
  }
  if (!n) {
    if (!factory_failed_logged_) LogError("grid " + Path() + ": no cell could be made " + why);
    factory_failed_logged_ = true;
    return nullptr;
  }
  ++created_;
  return n;
}

void GridView::PlaceCell(Node& cell, int index) {
  int line = index / columns, k = index % columns;
  float content_h = content()->RectSize().y;
  float x, top;
  if (vertical_grid()) {
    x = padding.left + k * (cell_size.x + cell_spacing.x);
    top = padding.top + line * (cell_size.y + cell_spacing.y);
  } else {
    x = padding.left + line * (cell_size.x + cell_spacing.x);
    top = padding.top + k * (cell_size.y + cell_spacing.y);
  }
  PlaceOnAxis(cell, 0, x, cell_size.x);
  PlaceOnAxis(cell, 1, content_h - top - cell_size.y, cell_size.y);
}

void GridView::Provide(Node& cell, int index) {
  if (!provider_) return;
  try {
    provider_(cell, index);
  } catch (const std::exception& e) {
    LogError("grid " + Path() + ": cell provider failed for index " + std::to_string(index) + ": " +
             e.what());
  }
}

void GridView::UpdateCells(bool reprovide_all) {
  if (updating_) {
    again_ = true;
    again_all_ |= reprovide_all;
    return;
  }
  updating_ = true;
  do {
    again_ = false;
    bool all = reprovide_all || again_all_;
    again_all_ = false;
    if (needs_layout_) Layout();
    if (columns < 1) columns = 1;
    Node* c = content();
    const int ax = vertical_grid() ? 1 : 0;
    int lines = Lines();
    float stride = Get(cell_size, ax) + Get(cell_spacing, ax);
    int lo = 0, hi = 0;  // shown indexes [lo, hi)
    if (lines > 0 && stride > 0) {
      float off = OffsetAxis(ax), view = ViewLength(ax), start = PageStart();
      int first = static_cast<int>(std::floor((off - start) / stride)) - 1;
      // The last line starting above the viewport's end, plus one.
      int last = static_cast<int>(std::ceil((off + view - start) / stride - 1e-4f));
      first = std::clamp(first, 0, lines - 1);
      last = std::clamp(last, 0, lines - 1);
      lo = first * columns;
      hi = std::min(count_, (last + 1) * columns);
    }
    for (auto it = shown_.begin(); it != shown_.end();) {
      if (it->second.token.expired()) {
        it = shown_.erase(it);
      } else if (it->first < lo || it->first >= hi) {
        it->second.node->SetActive(false);
        pool_.push_back(it->second);
        it = shown_.erase(it);
      } else {
        ++it;
      }
    }
    for (int i = lo; i < hi; ++i) {
      auto it = shown_.find(i);
      if (it != shown_.end()) {
        PlaceCell(*it->second.node, i);
        if (all) Provide(*it->second.node, i);
        continue;
      }
      Node* cell = nullptr;
      while (!pool_.empty() && !cell) {
        Cell p = pool_.back();
        pool_.pop_back();
        if (!p.token.expired() && p.node->parent() == c) cell = p.node;
      }
      if (!cell) {
        NodePtr made = MakeCell();
        if (!made) break;
        cell = c->AddChild(std::move(made));
      }
      shown_[i] = {cell, cell->token()};
      PlaceCell(*cell, i);
      cell->SetActive(true);
      Provide(*cell, i);
    }
  } while (again_);
  updating_ = false;
}

void GridView::SetCount(int n) {
  count_ = std::max(0, n);
  StopMovement();
  Layout();
  suppress_scroll_ = true;
  SetContentOffset({0, 0}, false);
  suppress_scroll_ = false;
  UpdateCells(true);
}

void GridView::Refresh() {
  needs_layout_ = true;
  UpdateCells(true);
}

void GridView::ScrollToIndex(int index, bool animate) {
  if (count_ <= 0) return;
  if (needs_layout_) Layout();
  index = std::clamp(index, 0, count_ - 1);
  int line = index / std::max(1, columns);
  Vec2 off = content_offset();
  Put(off, vertical_grid() ? 1 : 0, static_cast<float>(line) * PageStride());
  SetContentOffset(off, animate);
}

Node* GridView::CellAt(int index) const {
  auto it = shown_.find(index);
  if (it == shown_.end() || it->second.token.expired()) return nullptr;
  return it->second.node;
}

std::vector<int> GridView::ShownIndices() const {
  std::vector<int> out;
  for (auto& [i, cell] : shown_)
    if (!cell.token.expired()) out.push_back(i);
  return out;
}

void GridView::Update(float dt) {
  ScrollView::Update(dt);
  UpdateCells(false);  // also follows viewport resizes
}

void GridView::LoadProperties(const nlohmann::json& j, ResourceLoader& res, std::string* error) {
  ScrollView::LoadProperties(j, res, error);
  ReadInt(j, "columns", &columns, error);
  if (columns < 1) {
    AddErr(error, "columns", "must be at least 1");
    columns = 1;
  }
  ReadVec(j, "cellSize", &cell_size, error);
  ReadVec(j, "spacing", &cell_spacing, error);
  ReadPadding(j, &padding, error);
  int n = 0;
  if (ReadInt(j, "count", &n, error)) count_ = std::max(0, n);
  ReadString(j, "cellTemplate", &template_name_, error);
  if (auto it = j.find("cell"); it != j.end()) {
    if (it->is_object()) cell_json_ = *it;
    else AddErr(error, "cell", "must be a node object");
  }
  needs_layout_ = true;
}

// ---------------------------------------------------------------- ParticleEffect

namespace {
uint32_t NextDefaultSeed() {
  static uint32_t counter = 0;
  uint32_t s = ++counter * 0x9E3779B1u + 0x7F4A7C15u;
  return s ? s : 1;
}
constexpr size_t kMaxParticles = 5000;
}  // namespace

ParticleEffect::ParticleEffect(std::string name) : Node(std::move(name)), rng_(NextDefaultSeed()) {}

float ParticleEffect::Random01() {
  // xorshift32
  rng_ ^= rng_ << 13;
  rng_ ^= rng_ >> 17;
  rng_ ^= rng_ << 5;
  return static_cast<float>(rng_ >> 8) * (1.f / 16777216.f);
}

void ParticleEffect::Emit(int n) {
  if (n <= 0) return;
  Affine w = WorldTransform();
  Vec2 origin = world_space ? w.Apply({0, 0}) : Vec2{0, 0};
  Vec2 sf = w.ScaleFactors();
  float s = world_space ? (std::abs(sf.x) + std::abs(sf.y)) / 2 : 1.f;
  constexpr float kDeg = 3.14159265f / 180.f;
  for (int i = 0; i < n && particles_.size() < kMaxParticles; ++i) {
    Particle p;
    float a = (angle + (Random01() - 0.5f) * spread) * kDeg;
    Vec2 dir{std::cos(a), std::sin(a)};
    float speed = Lerp(speed_min, speed_max, Random01());
    float ra = Random01() * 2 * 3.14159265f, rr = radius * std::sqrt(Random01());
    Vec2 off{std::cos(ra) * rr, std::sin(ra) * rr};
    if (world_space) {
      Vec2 wd = w.ApplyVector(dir);
      float len = wd.Length();
      dir = len > 0 ? wd / len : dir;
      off = w.ApplyVector(off);
    }
    p.pos = origin + off;
    p.vel = dir * (speed * s);
    p.life = std::max(0.01f, lifetime + (Random01() * 2 - 1) * lifetime_random);
    p.scale = s;
    particles_.push_back(p);
  }
}

void ParticleEffect::Play() {
  emitting_ = rate > 0 && (duration > 0 || loop);
  emit_time_ = 0;
  emit_accum_ = 0;
  Emit(burst_count);
}

void ParticleEffect::Stop(bool clear) {
  emitting_ = false;
  if (clear) particles_.clear();
}

void ParticleEffect::OnActiveChanged(bool now_active) {
  if (now_active) {
    awake_pending_ = true;
  } else {
    Stop(true);
  }
}

void ParticleEffect::Update(float dt) {
  if (awake_pending_) {
    awake_pending_ = false;
    if (play_on_awake) Play();
  }
  if (dt <= 0) return;
  if (emitting_) {
    emit_time_ += dt;
    emit_accum_ += rate * dt;
    int k = static_cast<int>(emit_accum_);
    emit_accum_ -= static_cast<float>(k);
    Emit(k);
    if (duration > 0 && emit_time_ >= duration) {
      if (loop) {
        emit_time_ -= duration;
        Emit(burst_count);
      } else {
        emitting_ = false;
      }
    }
  }
  for (auto& p : particles_) {
    p.age += dt;
    p.vel.y -= gravity * p.scale * dt;
    p.pos += p.vel * dt;
  }
  particles_.erase(std::remove_if(particles_.begin(), particles_.end(),
                                  [](const Particle& p) { return p.age >= p.life; }),
                   particles_.end());
}

void ParticleEffect::Draw(DrawList& list, const DrawContext& ctx) const {
  for (auto& p : particles_) {
    float t = std::clamp(p.age / p.life, 0.f, 1.f);
    float sz = Lerp(start_size, end_size, t) * p.scale;
    Color c = Lerp(start_color, end_color, t);
    c = {c.r * color.r, c.g * color.g, c.b * color.b, c.a * color.a * ctx.alpha};
    if (sz <= 0 || c.a <= 0.001f) continue;
    DrawItem it;
    it.kind = sprite ? DrawItem::Kind::Sprite : DrawItem::Kind::Rect;
    Affine at = Affine::Compose(p.pos, 0, {1, 1});
    it.world = world_space ? at : ctx.world * at;
    it.local = {-sz / 2, -sz / 2, sz, sz};
    it.color = c;
    it.clipped = ctx.clipped;
    it.clip = ctx.clip;
    it.sprite = sprite.get();
    list.items.push_back(it);
  }
}

void ParticleEffect::LoadProperties(const nlohmann::json& j, ResourceLoader& res, std::string* error) {
  ReadInt(j, "burst", &burst_count, error);
  ReadFloat(j, "lifetime", &lifetime, error);
  ReadFloat(j, "lifetimeRandom", &lifetime_random, error);
  Vec2 sp{speed_min, speed_max};
  if (ReadVec(j, "speed", &sp, error)) speed_min = sp.x, speed_max = sp.y;
  ReadFloat(j, "angle", &angle, error);
  ReadFloat(j, "spread", &spread, error);
  ReadFloat(j, "gravity", &gravity, error);
  ReadFloat(j, "radius", &radius, error);
  ReadFloat(j, "startSize", &start_size, error);
  ReadFloat(j, "endSize", &end_size, error);
  ReadColor(j, "startColor", &start_color, error);
  ReadColor(j, "endColor", &end_color, error);
  std::string s;
  if (ReadString(j, "sprite", &s, error)) {
    sprite = res.LoadSprite(s);
    if (!sprite) AddErr(error, "sprite", s + " missing");
  }
  ReadBool(j, "playOnAwake", &play_on_awake, error);
  ReadBool(j, "worldSpace", &world_space, error);
  ReadFloat(j, "rate", &rate, error);
  ReadFloat(j, "duration", &duration, error);
  ReadBool(j, "loop", &loop, error);
  int seed = 0;
  if (ReadInt(j, "seed", &seed, error)) SetSeed(static_cast<uint32_t>(seed));
}

}  // namespace eng

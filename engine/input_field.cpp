/*
 * Edits one line of text at its end and draws it with a blinking caret. File-level state names the
 * one field being edited, and the static Dispatch calls go through Focused() to reach it. Typing
 * and backspace build a new string and pass it to Edit, which stores it, updates the child nodes
 * and then tells the listeners. Loading and SetTextWithoutNotify skip that last step. Moving focus
 * ends the old field's editing before the new one starts.
 */
#include "engine/input_field.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/log.h"
#include "engine/template.h"
#include "engine/widget_util.h"

namespace eng {

using namespace widget_util;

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
    // Each continuation byte adds six bits: E2 82 AC starts as 0x2, becomes 0x82, then 0x20AC.
    c = (c << 6) | (cb & 0x3F);
  }
  // Overlong forms, surrogates and values past U+10FFFF are broken too.
  static const uint32_t kMin[5] = {0, 0, 0x80, 0x800, 0x10000};
  // For example, C0 80 decodes to 0, below the two-byte minimum 0x80, so it is refused.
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
      // Stops at the lead byte of the first character too many, so no sequence is split: "aéb"
      // with n = 2 is cut at byte 3 and keeps "aé".
      if (count == n) return std::string(s.substr(0, i));
      ++count;
    }
  }
  return std::string(s);
}

void PopBack(std::string& s) {
  while (!s.empty()) {
    // Continuation bytes are popped until the lead byte goes too, which removes one whole
    // character.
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
    // Covers both control ranges and DEL, so pasted tabs and line breaks vanish and the field
    // stays one line.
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
// Exceptions are logged here because the destructor also calls this, and one escaping a destructor
// would end the program.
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
  // Compares the raw pointer, since Focused() also answers null for a hidden field and would leave
  // g_focused dangling. on_end_edit does not run on this path.
  if (g_focused == this) {
    g_focused = nullptr;
    g_focused_token.reset();
    CallFocusHook(nullptr);
  }
}

InputField* InputField::Focused() {
  // The token is tested before g_focused is dereferenced; keep that order.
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
  // The old field's hook call and on_end_edit run before this field is recorded as focused.
  if (cur) cur->Unfocus();
  g_focused = this;
  g_focused_token = token();
  caret_time_ = 0;
  CallFocusHook(this);
}

void InputField::Unfocus() {
  if (Focused() != this) return;
  // Cleared before the callbacks, so a handler that calls Unfocus again returns at once instead of
  // ending the edit twice.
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
  // Compared after the cut: with a limit of 3 and text "abc", setting "abcd" changes nothing and
  // notifies nobody.
  if (text == text_) return;
  Edit(std::move(text));
}

void InputField::Edit(std::string text) {
  text_ = std::move(text);
  // Restarts the blink so the caret is visible right after a change.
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
    // An empty placeholder_ leaves the child's own text in place.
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
  // When the field is full, the cut gives back the old text and no change is reported.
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
  // Climbs from the hit node to the root, so a press on a child keeps the focus; a null hit ends
  // editing.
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
      // The item points at the member string, so the text must stay unchanged until the list has
      // been drawn.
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
    // Takes the child's transform relative to this field and applies it to ctx.world, so the caret
    // follows the context being drawn.
    world = ctx.world * (WorldTransform().Inverse() * text_child->WorldTransform());
    box = text_child->LocalRect();
    size = text_child->font_size;
    bold = text_child->bold;
    al = text_child->align;
    cc = text_child->color;
  }
  float w = text_.empty() ? 0.f : fonts::MeasureLine(text_, size, bold).x;
  // Centred text 60 wide in a box at 0 of width 200 ends at 100 + 30 = 130. Right-aligned text
  // always ends at the box edge.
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
  // Read before "text", because SetTextWithoutNotify cuts to this limit.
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

}  // namespace eng

/*
 * Opens and caches fonts through SDL_ttf, measures and wraps text with them, and turns the state
 * of images, texts and buttons into draw items. LoadProperties fills a widget from its template;
 * Draw then appends at most one item to the list, with the alpha of the context multiplied in. A
 * button reuses the image's loading and drawing. Its pointer events only record a press or
 * release, and Update turns that into feedback_scale over time. A click must arrive after its
 * pointer-up and before the next Update for the quick-tap dip to be seen.
 */
#include "engine/widgets.h"

#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <map>

#include "engine/ease.h"
#include "engine/log.h"

namespace eng {

// ---------------------------------------------------------------- fonts

namespace fonts {
namespace {
TTF_Font* Font(int size, bool bold) {
  static bool init = TTF_Init() == 0;
  // Open for the whole process; never destroyed, so the fonts stay reachable to the end (a leak
  // checker would otherwise report every cached font once the map's destructor has run).
  static auto& cache = *new std::map<std::pair<int, bool>, TTF_Font*>;
  static bool reported = false;
  if (!init) return nullptr;
  // Clamped before the key is built, so sizes 1 and 4 share one cache entry.
  size = std::clamp(size, 4, 400);
  auto key = std::make_pair(size, bold);
  if (auto it = cache.find(key); it != cache.end()) return it->second;
  TTF_Font* f = TTF_OpenFont(FontPath(bold).c_str(), size);
  if (!f && !reported) {
    reported = true;
    LogError("font missing: " + FontPath(bold));
  }
  // A failed open is cached as null too, so a missing file is not opened again on every
  // measurement.
  cache[key] = f;
  return f;
}
}  // namespace

std::string FontPath(bool bold) {
  return AssetsDir() + (bold ? "/fonts/DejaVuSans-Bold.ttf" : "/fonts/DejaVuSans.ttf");
}

Vec2 MeasureLine(const std::string& text, int size, bool bold) {
  TTF_Font* f = Font(size, bold);
  // Without a font the width is estimated per byte: 10 ASCII characters at size 40 give 220 by 40.
  // A multi-byte UTF-8 character counts once for each of its bytes.
  if (!f) return {0.55f * size * static_cast<float>(text.size()), static_cast<float>(size)};
  int w = 0, h = 0;
  if (TTF_SizeUTF8(f, text.c_str(), &w, &h) != 0) return {0, 0};
  return {static_cast<float>(w), static_cast<float>(TTF_FontHeight(f))};
}

int LineHeight(int size, bool bold) {
  TTF_Font* f = Font(size, bold);
  return f ? TTF_FontLineSkip(f) : size;
}

// Breaks at newlines first, then at spaces. There is always at least one line, even for empty
// text, and a word wider than max_width is kept whole on its own line.
std::vector<std::string> WrapLines(const std::string& text, int size, bool bold, float max_width) {
  std::vector<std::string> lines;
  size_t start = 0;
  // The test is <= so that a trailing newline yields a last empty line: "a\n" gives "a" and "".
  while (start <= text.size()) {
    size_t nl = text.find('\n', start);
    std::string para = text.substr(start, nl == std::string::npos ? std::string::npos : nl - start);
    // Greedy word wrap inside the paragraph.
    std::string line;
    size_t i = 0;
    while (i < para.size()) {
      size_t sp = para.find(' ', i);
      std::string word = para.substr(i, sp == std::string::npos ? std::string::npos : sp - i);
      std::string candidate = line.empty() ? word : line + " " + word;
      // An empty line takes the word unmeasured; otherwise an overlong first word would push an
      // empty line before itself.
      if (!line.empty() && MeasureLine(candidate, size, bold).x > max_width) {
        lines.push_back(line);
        line = word;
      } else {
        line = candidate;
      }
      if (sp == std::string::npos) break;
      i = sp + 1;
    }
    lines.push_back(line);
    if (nl == std::string::npos) break;
    start = nl + 1;
  }
  return lines;
}
}  // namespace fonts

// ---------------------------------------------------------------- Image

void Image::SetSprite(SpriteRef s, bool native_size) {
  sprite_ = std::move(s);
  if (native_size) SetNativeSize();
}

void Image::SetNativeSize() {
  if (sprite_) size = {static_cast<float>(sprite_->width), static_cast<float>(sprite_->height)};
}

void Image::Draw(DrawList& list, const DrawContext& ctx) const {
  if (!sprite_ && !draw_plain_rect) return;
  DrawItem it;
  it.kind = sprite_ ? DrawItem::Kind::Sprite : DrawItem::Kind::Rect;
  it.world = ctx.world;
  it.local = LocalRect();
  // Only the width shrinks, so the left edge stays put: a 200 wide image at 0.25 draws 50.
  // Negative amounts count as 0, and amounts above 1 draw the full width.
  if (fill_amount < 1) {
    it.fill = std::max(0.f, fill_amount);
    it.local.w *= it.fill;
  }
  it.color = color;
  it.color.a *= ctx.alpha;
  if (it.color.a <= 0.001f || it.local.Empty()) return;
  it.clipped = ctx.clipped;
  it.clip = ctx.clip;
  // The item borrows the sprite without holding a reference, so the image must keep it until the
  // list has been consumed.
  it.sprite = sprite_.get();
  list.items.push_back(it);
}

void Image::LoadProperties(const nlohmann::json& j, ResourceLoader& res, std::string* error) {
  if (auto it = j.find("sprite"); it != j.end()) {
    if (it->is_string()) {
      sprite_ = res.LoadSprite(it->get<std::string>());
      if (!sprite_ && error) *error += "sprite " + it->get<std::string>() + " missing";
    } else if (error) {
      *error += "sprite must be \"GROUP/NAME\"";
    }
  }
  // Has to follow the sprite member, because the size is taken from the sprite just loaded.
  if (j.value("nativeSize", false)) SetNativeSize();
  if (auto it = j.find("fill"); it != j.end() && it->is_number()) fill_amount = it->get<float>();
  if (auto it = j.find("plain"); it != j.end() && it->is_boolean()) draw_plain_rect = it->get<bool>();
  // An image without a sprite and without a colour member is a pure container.
  if (!sprite_ && !j.contains("color") && !j.contains("plain")) draw_plain_rect = false;
}

// ---------------------------------------------------------------- Text

int Text::EffectiveFontSize() const {
  if (!fit || wrap || text_.empty()) return font_size;
  float width = RectSize().x;
  // The previous result is reused while text, requested size and rect width are unchanged; the
  // fields are mutable because drawing is const.
  if (fit_text_ == text_ && fit_for_size_ == font_size && fit_for_width_ == width) return fit_size_;
  int size = font_size;
  float w = fonts::MeasureLine(text_, size, bold).x;
  if (w > width && w > 0) {
    // First guess by proportion: size 40 measuring 400 in a width of 300 starts at 30. Shrinking
    // stops at 8, where very long text may still be too wide.
    size = std::max(8, static_cast<int>(font_size * width / w));
    // Glyph widths do not scale exactly with the size: step down until it fits.
    while (size > 8 && fonts::MeasureLine(text_, size, bold).x > width) --size;
  }
  fit_text_ = text_;
  fit_for_size_ = font_size;
  fit_for_width_ = width;
  fit_size_ = size;
  return size;
}

Vec2 Text::PreferredSize() const {
  if (!wrap) return fonts::MeasureLine(text_, EffectiveFontSize(), bold);
  // Wrapped text is measured at font_size itself, since fitting applies to single lines only.
  // Three lines with a line height of 47 give a height of 141.
  auto lines = fonts::WrapLines(text_, font_size, bold, RectSize().x);
  float w = 0;
  for (auto& l : lines) w = std::max(w, fonts::MeasureLine(l, font_size, bold).x);
  return {w, static_cast<float>(lines.size() * fonts::LineHeight(font_size, bold))};
}

void Text::Draw(DrawList& list, const DrawContext& ctx) const {
  if (text_.empty()) return;
  DrawItem it;
  it.kind = DrawItem::Kind::Text;
  it.world = ctx.world;
  it.local = LocalRect();
  it.color = color;
  it.color.a *= ctx.alpha;
  if (it.color.a <= 0.001f) return;
  it.clipped = ctx.clipped;
  it.clip = ctx.clip;
  // Points into this widget, so the text must neither change nor be destroyed while the list is in
  // use.
  it.text = &text_;
  it.font_size = EffectiveFontSize();
  it.bold = bold;
  it.align = align;
  it.wrap = wrap;
  list.items.push_back(it);
}

void Text::LoadProperties(const nlohmann::json& j, ResourceLoader&, std::string* error) {
  if (auto it = j.find("text"); it != j.end()) {
    if (it->is_string()) text_ = it->get<std::string>();
    else if (error) *error += "text must be a string";
  }
  if (auto it = j.find("fontSize"); it != j.end() && it->is_number()) font_size = it->get<int>();
  if (auto it = j.find("font"); it != j.end() && it->is_string()) bold = it->get<std::string>() == "bold";
  if (auto it = j.find("align"); it != j.end() && it->is_string()) {
    std::string a = it->get<std::string>();
    // Any string other than "left" or "right" selects centre; without the member the current
    // alignment stays.
    align = a == "left" ? TextAlign::Left : a == "right" ? TextAlign::Right : TextAlign::Center;
  }
  if (auto it = j.find("wrap"); it != j.end() && it->is_boolean()) wrap = it->get<bool>();
  if (auto it = j.find("fit"); it != j.end() && it->is_boolean()) fit = it->get<bool>();
}

// ---------------------------------------------------------------- Button

namespace {
std::function<void(Button&)>& ClickHook() {
  static std::function<void(Button&)> h;
  return h;
}
}  // namespace

// A button without a sprite draws nothing by default but remains a raycast target, so it can serve
// as an invisible tap area.
Button::Button(std::string name) : Image(std::move(name)) {
  raycast_target = true;
  draw_plain_rect = false;
}

void Button::SetGlobalClickHook(std::function<void(Button&)> hook) { ClickHook() = std::move(hook); }

// Ids count up from 1 and are not reused after removal, so a stale id cannot remove a later
// listener.
int Button::AddListener(Listener fn) {
  listeners_.emplace_back(next_id_, std::move(fn));
  return next_id_++;
}

void Button::RemoveListener(int id) {
  listeners_.erase(std::remove_if(listeners_.begin(), listeners_.end(),
                                  [id](auto& p) { return p.first == id; }),
                   listeners_.end());
}

void Button::RemoveAllListeners() { listeners_.clear(); }

void Button::Click() {
  if (!interactable || !active_in_hierarchy()) return;
  OwnerToken alive = token();
  if (ClickHook()) ClickHook()(*this);
  OnClicked();
  // Copy: a listener may remove listeners or destroy the button.
  auto copy = listeners_;
  // The token is tested before each call, so the rest are skipped once the button is gone. Because
  // this walks the copy, a listener removed during the click still runs, and one added waits for
  // the next click.
  for (auto& [id, fn] : copy) {
    if (alive.expired()) break;
    fn();
  }
}

void Button::OnPointerDown(const PointerEvent&) {
  if (!interactable) return;
  pressed_ = true;
  // Cancels a spring still running but leaves feedback_scale alone, so a new press continues from
  // the current scale without a jump.
  release_t_ = -1;
}

void Button::OnPointerUp(const PointerEvent&) {
  if (!pressed_) return;
  pressed_ = false;
  if (!press_feedback) return;
  release_from_ = feedback_scale;
  release_t_ = 0;
  dip_ = false;
}

// A release_t_ of exactly 0 means no Update has run since the release. The threshold is half the
// press depth, 0.96: a press that got no lower than that is replayed as a dip. Click comes last
// because a listener may destroy the button.
void Button::OnClick(const PointerEvent&) {
  // A tap released in the frame it was pressed never showed the press: dip, then spring back.
  if (press_feedback && interactable && release_t_ == 0 && release_from_ > 1 - (1 - kPressScale) / 2) dip_ = true;
  Click();
}

void Button::EndFeedback() {
  pressed_ = false;
  release_t_ = -1;
  dip_ = false;
  feedback_scale = 1;
}

// Without this reset, a button hidden in mid-press would come back shrunk and darkened.
void Button::OnActiveChanged(bool now_active) {
  if (!now_active) EndFeedback();
}

void Button::Update(float dt) {
  if (!press_feedback) {
    // Feedback may be switched off in mid-animation; the scale must then return to 1.
    if (feedback_scale != 1 || release_t_ >= 0) EndFeedback();
    return;
  }
  if (dt <= 0) return;
  if (pressed_) {
    // Ease towards the pressed scale; it gets there in about kPressTime.
    const float k = std::min(1.f, dt / kPressTime * 2.5f);
    // Each step closes a share of the remaining gap, capped at all of it so a long frame cannot
    // overshoot. At 60 frames a second the share is about 0.69, taking the scale from 1 to 0.944,
    // then 0.928.
    feedback_scale += (kPressScale - feedback_scale) * k;
    // The easing alone only approaches the target, so the last 0.002 is snapped.
    if (std::abs(feedback_scale - kPressScale) < 0.002f) feedback_scale = kPressScale;
    return;
  }
  if (release_t_ < 0) return;
  release_t_ += dt;
  float t = release_t_;
  float from = release_from_;
  if (dip_) {
    if (t < kPressTime) {
      feedback_scale = from + (kPressScale - from) * Evaluate(Ease::OutQuad, t / kPressTime);
      return;
    }
    // The spring's clock starts after the dip, so a quick tap plays for 0.06 + 0.22 = 0.28
    // seconds. At 0.10 seconds the spring is 0.04 in, starting from kPressScale.
    t -= kPressTime;
    from = kPressScale;
  }
  if (t >= kReleaseTime) {
    EndFeedback();
    return;
  }
  feedback_scale = from + (1 - from) * Evaluate(Ease::OutBack, t / kReleaseTime);
}

void Button::LoadProperties(const nlohmann::json& j, ResourceLoader& res, std::string* error) {
  Image::LoadProperties(j, res, error);
  if (auto it = j.find("press"); it != j.end() && it->is_boolean()) press_feedback = it->get<bool>();
  if (auto it = j.find("clickSound"); it != j.end() && it->is_boolean()) click_sound = it->get<bool>();
  if (auto it = j.find("focusFirst"); it != j.end()) {
    if (it->is_boolean()) focus_first = it->get<bool>();
    else if (error) *error += "focusFirst must be true or false";
  }
}

void Button::Draw(DrawList& list, const DrawContext& ctx) const {
  // Image::Draw may add nothing, and darkening the last item unchecked would then tint another
  // widget's.
  size_t before = list.items.size();
  Image::Draw(list, ctx);
  // Pressed feedback: a slightly darker face while held, on top of the press scale.
  if (pressed_ && list.items.size() > before) {
    Color& c = list.items.back().color;
    c = {c.r * 0.82f, c.g * 0.82f, c.b * 0.82f, c.a};
  }
}

}  // namespace eng

// SDL2 backends: the window backend and the headless one (software renderer for screenshots).
// Everything is drawn with SDL_RenderGeometry so rotation, scale and nine-slices share one path.
#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <list>
#include <map>
#include <unordered_map>
#include <unordered_set>

#include "engine/app.h"
#include "engine/backend.h"
#include "engine/log.h"
#include "engine/resources.h"
#include "engine/widgets.h"
#include "engine/widgets_extra.h"

namespace eng {

void ReleaseSpriteTexture(void* texture, void* owner);

namespace {

class ListRenderer;
std::unordered_set<ListRenderer*>& LiveRenderers() {
  static std::unordered_set<ListRenderer*> s;
  return s;
}

// Draws a draw list on one SDL renderer; owns the textures it makes for that renderer.
class ListRenderer {
 public:
  explicit ListRenderer(SDL_Renderer* r) : r_(r) { LiveRenderers().insert(this); }
  ~ListRenderer() {
    Clear();
    LiveRenderers().erase(this);
  }

  void Clear() {
    for (auto& [tex, sprite] : owned_) {
      SDL_DestroyTexture(tex);
      sprite->texture = nullptr;
      sprite->texture_owner = nullptr;
    }
    owned_.clear();
    for (auto& [k, t] : text_tex_) SDL_DestroyTexture(t.tex);
    text_tex_.clear();
  }

  void Draw(const DrawList& list, Vec2 canvas, int px_w, int px_h) {
    // Sprites meet their pixels when first drawn: decode this frame's new ones together.
    undecoded_.clear();
    for (const DrawItem& it : list.items)
      if (it.sprite && !it.sprite->pixels_decoded()) undecoded_.push_back(it.sprite);
    if (!undecoded_.empty()) DecodeSprites(undecoded_);
    App::FitCanvas({static_cast<float>(px_w), static_cast<float>(px_h)}, canvas, &scale_, &offset_);
    canvas_h_ = canvas.y;
    px_w_ = px_w;
    px_h_ = px_h;
    ++frame_;
    SDL_SetRenderDrawBlendMode(r_, SDL_BLENDMODE_BLEND);
    SDL_SetRenderDrawColor(r_, 24, 26, 38, 255);
    SDL_RenderSetClipRect(r_, nullptr);
    SDL_RenderClear(r_);
    // The panels reach past the canvas into the side room of a wide window: the whole window is drawn.
    canvas_clip_ = {0, 0, px_w, px_h};
    SDL_RenderSetClipRect(r_, &canvas_clip_);
    bool clip_on = false;
    for (const DrawItem& it : list.items) {
      if (it.clipped) {
        SDL_Rect c = ToPixelRect(it.clip);
        SDL_Rect both;
        if (!SDL_IntersectRect(&c, &canvas_clip_, &both)) both = {0, 0, 0, 0};
        SDL_RenderSetClipRect(r_, &both);
        clip_on = true;
      } else if (clip_on) {
        SDL_RenderSetClipRect(r_, &canvas_clip_);
        clip_on = false;
      }
      switch (it.kind) {
        case DrawItem::Kind::Rect: Quad(it.world, it.local, it.color, nullptr, {0, 0, 1, 1}); break;
        case DrawItem::Kind::Sprite: DrawSprite(it); break;
        case DrawItem::Kind::Text: DrawText(it); break;
        case DrawItem::Kind::Overlay: DrawOverlay(it); break;
      }
    }
    SDL_RenderSetClipRect(r_, nullptr);
    Sweep();
  }

 private:
  struct TextTex {
    SDL_Texture* tex;
    int w, h;
    int last_frame;
  };

  SDL_FPoint ToPx(Vec2 w) const { return {w.x * scale_ + offset_.x, (canvas_h_ - w.y) * scale_ + offset_.y}; }

  SDL_Rect ToPixelRect(const Rect& r) const {
    SDL_FPoint a = ToPx({r.x, r.y + r.h});
    return {static_cast<int>(std::floor(a.x)), static_cast<int>(std::floor(a.y)),
            static_cast<int>(std::ceil(r.w * scale_)), static_cast<int>(std::ceil(r.h * scale_))};
  }

  static SDL_Color ToSdl(const Color& c) {
    auto b = [](float f) { return static_cast<Uint8>(std::clamp(f, 0.f, 1.f) * 255.f + 0.5f); };
    return {b(c.r), b(c.g), b(c.b), b(c.a)};
  }

  // One textured (or plain) quad: local rect -> world -> pixels, with uv rect (u0, v0, u1, v1).
  void Quad(const Affine& m, const Rect& l, const Color& c, SDL_Texture* tex, SDL_FRect uv) {
    SDL_Color col = ToSdl(c);
    SDL_Vertex v[4];
    Vec2 p[4] = {{l.x, l.y + l.h}, {l.x + l.w, l.y + l.h}, {l.x + l.w, l.y}, {l.x, l.y}};
    float us[4] = {uv.x, uv.w, uv.w, uv.x};
    float vs[4] = {uv.y, uv.y, uv.h, uv.h};
    for (int i = 0; i < 4; ++i) {
      v[i].position = ToPx(m.Apply(p[i]));
      v[i].color = col;
      v[i].tex_coord = {us[i], vs[i]};
    }
    static const int idx[6] = {0, 1, 2, 0, 2, 3};
    SDL_RenderGeometry(r_, tex, v, 4, idx, 6);
  }

  SDL_Texture* TextureFor(const Sprite* s) {
    if (s->texture && s->texture_owner == this) return static_cast<SDL_Texture*>(s->texture);
    auto* pixels = static_cast<SDL_Surface*>(s->Pixels());
    if (!pixels) return nullptr;
    SDL_Texture* t = SDL_CreateTextureFromSurface(r_, pixels);
    if (!t) return nullptr;
    SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
    if (s->texture && s->texture_owner) ReleaseSpriteTexture(s->texture, s->texture_owner);
    s->texture = t;
    s->texture_owner = this;
    owned_.insert({t, s});
    return t;
  }

 public:
  // A sprite is going away (or moving to another renderer): free its texture here.
  void Forget(void* tex) {
    if (owned_.erase(static_cast<SDL_Texture*>(tex))) SDL_DestroyTexture(static_cast<SDL_Texture*>(tex));
  }

 private:
  void DrawSprite(const DrawItem& it) {
    SDL_Texture* t = TextureFor(it.sprite);
    if (!t) {
      Quad(it.world, it.local, Color(1, 0, 1, it.color.a), nullptr, {0, 0, 1, 1});
      return;
    }
    const Sprite& s = *it.sprite;
    Rect l = it.local;
    if (!s.sliced()) {
      Quad(it.world, l, it.color, t, {0, 0, it.fill, 1});
      return;
    }
    // Nine-slice: borders keep their pixel size (in reference units), the middle stretches.
    float L = static_cast<float>(s.slice[0]), T = static_cast<float>(s.slice[1]);
    float R = static_cast<float>(s.slice[2]), B = static_cast<float>(s.slice[3]);
    float sw = static_cast<float>(s.width), sh = static_cast<float>(s.height);
    // Shrink borders proportionally when the rect is smaller than them.
    float kx = std::min(1.f, l.w / std::max(1.f, L + R));
    float ky = std::min(1.f, l.h / std::max(1.f, T + B));
    float xs[4] = {l.x, l.x + L * kx, l.x + l.w - R * kx, l.x + l.w};
    float ys[4] = {l.y + l.h, l.y + l.h - T * ky, l.y + B * ky, l.y};  // top to bottom
    float us[4] = {0, L / sw, 1 - R / sw, 1};
    float vs[4] = {0, T / sh, 1 - B / sh, 1};
    // One mesh of 4 x 4 shared vertices: separately drawn quads leave hairline seams between
    // the slices at fractional pixel positions (seen with the software renderer).
    // Unrotated, the grid lines also sit on whole pixels: the software renderer still leaves a
    // one-pixel gap along a shared edge that falls between pixels (seen at fractional scales).
    SDL_Vertex v[16];
    const SDL_Color col = ToSdl(it.color);
    const bool snap = it.world.b == 0 && it.world.c == 0;
    for (int row = 0; row < 4; ++row)
      for (int c = 0; c < 4; ++c) {
        SDL_Vertex& x = v[row * 4 + c];
        x.position = ToPx(it.world.Apply({xs[c], ys[row]}));
        if (snap) x.position = {std::round(x.position.x), std::round(x.position.y)};
        x.color = col;
        x.tex_coord = {us[c], vs[row]};
      }
    int idx[54];
    int n = 0;
    for (int row = 0; row < 3; ++row)
      for (int c = 0; c < 3; ++c) {
        if (xs[c + 1] - xs[c] <= 0 || ys[row] - ys[row + 1] <= 0) continue;
        const int a = row * 4 + c, b = a + 1, d = a + 4, e = d + 1;
        for (int k : {a, b, e, a, e, d}) idx[n++] = k;
      }
    if (n) SDL_RenderGeometry(r_, t, v, 16, idx, n);
  }

  const TextTex* TextTexture(const std::string& text, int px_size, bool bold, int wrap_px, TextAlign align) {
    std::string key = std::to_string(px_size) + (bold ? "b" : "r") + std::to_string(wrap_px) +
                      std::to_string(static_cast<int>(align)) + "|" + text;
    auto it = text_tex_.find(key);
    if (it != text_tex_.end()) {
      it->second.last_frame = frame_;
      return &it->second;
    }
    static bool ttf = TTF_WasInit() || TTF_Init() == 0;
    if (!ttf) return nullptr;
    // Kept for the whole process (never destroyed: the fonts stay reachable to the end).
    static auto& fonts_regular = *new std::unordered_map<int, TTF_Font*>;
    static auto& fonts_bold = *new std::unordered_map<int, TTF_Font*>;
    auto& cache = bold ? fonts_bold : fonts_regular;
    TTF_Font*& f = cache[px_size];
    if (!f) f = TTF_OpenFont(fonts::FontPath(bold).c_str(), px_size);
    if (!f) return nullptr;
    SDL_Color white{255, 255, 255, 255};
    if (wrap_px > 0)
      TTF_SetFontWrappedAlign(f, align == TextAlign::Left    ? TTF_WRAPPED_ALIGN_LEFT
                                 : align == TextAlign::Right ? TTF_WRAPPED_ALIGN_RIGHT
                                                             : TTF_WRAPPED_ALIGN_CENTER);
    SDL_Surface* surf = wrap_px > 0 ? TTF_RenderUTF8_Blended_Wrapped(f, text.c_str(), white, wrap_px)
                                    : TTF_RenderUTF8_Blended(f, text.c_str(), white);
    if (!surf) return nullptr;
    SDL_Texture* t = SDL_CreateTextureFromSurface(r_, surf);
    TextTex tt{t, surf->w, surf->h, frame_};
    SDL_FreeSurface(surf);
    if (!t) return nullptr;
    SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
    return &(text_tex_[key] = tt);
  }

  void DrawText(const DrawItem& it) {
    Vec2 sc = it.world.ScaleFactors();
    float k = scale_ * std::max(0.01f, sc.y);
    int px = std::max(4, static_cast<int>(std::lround(it.font_size * k)));
    int wrap_px = it.wrap ? std::max(1, static_cast<int>(it.local.w * scale_ * sc.x)) : 0;
    const TextTex* t = TextTexture(*it.text, px, it.bold, wrap_px, it.align);
    if (!t) return;
    // Texture size back in local units.
    float w = t->w / (scale_ * std::max(0.01f, sc.x));
    float h = t->h / k;
    float x;
    switch (it.align) {
      case TextAlign::Left: x = it.local.x; break;
      case TextAlign::Right: x = it.local.x + it.local.w - w; break;
      default: x = it.local.x + (it.local.w - w) / 2; break;
    }
    float y = it.local.y + (it.local.h - h) / 2;
    Quad(it.world, {x, y, w, h}, it.color, t->tex, {0, 0, 1, 1});
  }

  void DrawOverlay(const DrawItem& it) {
    // Dark layer over the item's rect with a rectangular or elliptic hole (world units).
    SDL_Color col = ToSdl(it.color);
    Rect outer = it.local;
    Vec2 o0 = it.world.Apply({outer.x, outer.y}), o1 = it.world.Apply({outer.x + outer.w, outer.y + outer.h});
    Rect ow{std::min(o0.x, o1.x), std::min(o0.y, o1.y), std::abs(o1.x - o0.x), std::abs(o1.y - o0.y)};
    const Rect& h = it.hole;
    if (h.Empty()) {
      Quad(Affine(), ow, it.color, nullptr, {0, 0, 1, 1});
      return;
    }
    if (!it.hole_circle && it.feather > 0) {
      // Soft edge: full dark outside the grown hole, fading to clear at the hole's edge.
      const float f = it.feather;
      Rect g{h.x - f, h.y - f, h.w + 2 * f, h.h + 2 * f};
      Rect parts[4] = {
          {ow.x, g.y + g.h, ow.w, ow.y + ow.h - (g.y + g.h)},
          {ow.x, ow.y, ow.w, g.y - ow.y},
          {ow.x, g.y, g.x - ow.x, g.h},
          {g.x + g.w, g.y, ow.x + ow.w - (g.x + g.w), g.h},
      };
      for (auto& p : parts)
        if (p.w > 0 && p.h > 0) Quad(Affine(), p, it.color, nullptr, {0, 0, 1, 1});
      SDL_Color clear = col;
      clear.a = 0;
      // Corners of the hole (inner, clear) and of the grown hole (outer, dark), counter-clockwise.
      Vec2 in[4] = {{h.x, h.y}, {h.x + h.w, h.y}, {h.x + h.w, h.y + h.h}, {h.x, h.y + h.h}};
      Vec2 out[4] = {{g.x, g.y}, {g.x + g.w, g.y}, {g.x + g.w, g.y + g.h}, {g.x, g.y + g.h}};
      SDL_Vertex v[8];
      for (int i = 0; i < 4; ++i) {
        v[i] = {ToPx(in[i]), clear, {0, 0}};
        v[4 + i] = {ToPx(out[i]), col, {0, 0}};
      }
      int idx[24];
      for (int i = 0, k = 0; i < 4; ++i) {
        int j = (i + 1) % 4;
        int quad[6] = {i, j, 4 + j, i, 4 + j, 4 + i};
        for (int q : quad) idx[k++] = q;
      }
      SDL_RenderGeometry(r_, nullptr, v, 8, idx, 24);
      return;
    }
    if (!it.hole_circle) {
      Rect parts[4] = {
          {ow.x, h.y + h.h, ow.w, ow.y + ow.h - (h.y + h.h)},  // above
          {ow.x, ow.y, ow.w, h.y - ow.y},                       // below
          {ow.x, h.y, h.x - ow.x, h.h},                         // left
          {h.x + h.w, h.y, ow.x + ow.w - (h.x + h.w), h.h},     // right
      };
      for (auto& p : parts)
        if (p.w > 0 && p.h > 0) Quad(Affine(), p, it.color, nullptr, {0, 0, 1, 1});
      return;
    }
    // Ellipse hole: a ring of quads from the ellipse out to the outer rectangle.
    const int N = 96;
    Vec2 c = h.Center();
    float rx = h.w / 2, ry = h.h / 2;
    std::vector<SDL_Vertex> v;
    std::vector<int> idx;
    for (int i = 0; i <= N; ++i) {
      float a = 2 * 3.14159265f * i / N;
      Vec2 dir{std::cos(a), std::sin(a)};
      Vec2 inner = c + Vec2(dir.x * rx, dir.y * ry);
      // Ray from the centre to the outer rect.
      float tx = dir.x > 0 ? (ow.x + ow.w - c.x) / dir.x : dir.x < 0 ? (ow.x - c.x) / dir.x : 1e9f;
      float ty = dir.y > 0 ? (ow.y + ow.h - c.y) / dir.y : dir.y < 0 ? (ow.y - c.y) / dir.y : 1e9f;
      float t = std::max(std::min(tx, ty), 0.f);
      // Far enough that the corners are covered: extend past the rect, clipping keeps it in.
      Vec2 outer_pt = c + dir * (t * 2.5f);
      v.push_back({ToPx(inner), col, {0, 0}});
      v.push_back({ToPx(outer_pt), col, {0, 0}});
    }
    for (int i = 0; i < N; ++i) {
      int a = 2 * i, b = 2 * i + 1, c2 = 2 * i + 2, d = 2 * i + 3;
      idx.insert(idx.end(), {a, b, d, a, d, c2});
    }
    SDL_Rect clip = ToPixelRect(ow), both;
    if (!SDL_IntersectRect(&clip, &canvas_clip_, &both)) return;
    SDL_RenderSetClipRect(r_, &both);
    SDL_RenderGeometry(r_, nullptr, v.data(), static_cast<int>(v.size()), idx.data(), static_cast<int>(idx.size()));
    SDL_RenderSetClipRect(r_, &canvas_clip_);
  }

  // Drops textures unused for a while (texts change often; sprites may have been released).
  void Sweep() {
    if (frame_ % 120 != 0) return;
    for (auto it = text_tex_.begin(); it != text_tex_.end();) {
      if (frame_ - it->second.last_frame > 120) {
        SDL_DestroyTexture(it->second.tex);
        it = text_tex_.erase(it);
      } else {
        ++it;
      }
    }
  }

  SDL_Renderer* r_;
  float scale_ = 1, canvas_h_ = 1920;
  std::vector<const Sprite*> undecoded_;  // scratch: this frame's sprites without pixels yet
  Vec2 offset_;
  SDL_Rect canvas_clip_{0, 0, 0, 0};
  int px_w_ = 0, px_h_ = 0;
  int frame_ = 0;
  std::unordered_map<SDL_Texture*, const Sprite*> owned_;
  std::unordered_map<std::string, TextTex> text_tex_;
};

}  // namespace

void ReleaseSpriteTexture(void* texture, void* owner) {
  auto* lr = static_cast<ListRenderer*>(owner);
  if (LiveRenderers().count(lr)) lr->Forget(texture);
}

namespace {

// Writes the surface as a PNG; a write that fails on the way (a full disk, /dev/full) or when
// the file is closed is a failure, not a truncated picture reported as saved.
bool SavePng(SDL_Surface* surf, const std::string& path, std::string* error) {
  SDL_RWops* out = SDL_RWFromFile(path.c_str(), "wb");
  bool ok = out && IMG_SavePNG_RW(surf, out, 0) == 0;
  std::string why = ok ? std::string() : std::string(IMG_GetError());
  if (out && SDL_RWclose(out) != 0 && ok) {
    ok = false;
    why = SDL_GetError();
  }
  if (!ok && error) *error = "cannot write " + path + ": " + why;
  return ok;
}

bool SaveListToPng(const DrawList& list, Vec2 canvas, int w, int h, const std::string& path,
                   std::string* error) {
  SDL_Surface* surf = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
  if (!surf) {
    if (error) *error = SDL_GetError();
    return false;
  }
  SDL_Renderer* r = SDL_CreateSoftwareRenderer(surf);
  if (!r) {
    if (error) *error = SDL_GetError();
    SDL_FreeSurface(surf);
    return false;
  }
  {
    ListRenderer lr(r);
    lr.Draw(list, canvas, w, h);
    SDL_RenderPresent(r);
  }
  SDL_DestroyRenderer(r);
  bool ok = SavePng(surf, path, error);
  SDL_FreeSurface(surf);
  return ok;
}

class HeadlessBackend : public Backend {
 public:
  HeadlessBackend(int w, int h) : w_(w), h_(h) {}
  void Present(const DrawList&, Vec2) override {}
  bool SaveFrame(const DrawList& list, Vec2 canvas, const std::string& path, std::string* error) override {
    return SaveListToPng(list, canvas, w_, h_, path, error);
  }
  Vec2 WindowPixels() const override { return {static_cast<float>(w_), static_cast<float>(h_)}; }
  const char* renderer_name() const override { return "headless"; }

 private:
  int w_, h_;
};

// Times a second a resting loop looks at mouse motion (it then sleeps the rest of the interval).
constexpr int kHoverRate = 30;

Key MapKey(const SDL_KeyboardEvent& k) {
  const bool shift = (k.keysym.mod & KMOD_SHIFT) != 0;
  const SDL_Keycode sym = k.keysym.sym;
  // Digits by their key, whatever the layout puts on it with Shift.
  if (sym >= SDLK_0 && sym <= SDLK_9) return DigitKey(static_cast<int>(sym - SDLK_0), shift);
  if (sym >= SDLK_KP_1 && sym <= SDLK_KP_9) return DigitKey(static_cast<int>(sym - SDLK_KP_1) + 1, shift);
  switch (sym) {
    case SDLK_KP_0: return DigitKey(0, shift);
    case SDLK_ESCAPE:
    case SDLK_AC_BACK: return Key::Escape;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
    case SDLK_SPACE: return Key::Enter;
    case SDLK_BACKSPACE: return Key::Backspace;
    case SDLK_LEFT: return Key::Left;
    case SDLK_RIGHT: return Key::Right;
    case SDLK_UP: return Key::Up;
    case SDLK_DOWN: return Key::Down;
    case SDLK_TAB: return shift ? Key::BackTab : Key::Tab;
    case SDLK_z:
      if (k.keysym.mod & KMOD_CTRL) return Key::Undo;
      return Key::Other;
    default: return Key::Other;
  }
}

// Held keys repeat only where a repeat means something: moving the focus on.
bool Repeats(Key k) { return k == Key::Left || k == Key::Right || k == Key::Up || k == Key::Down; }

bool MapPadButton(Uint8 button, PadButton* out) {
  switch (button) {
    case SDL_CONTROLLER_BUTTON_A: *out = PadButton::A; return true;
    case SDL_CONTROLLER_BUTTON_B: *out = PadButton::B; return true;
    case SDL_CONTROLLER_BUTTON_X: *out = PadButton::X; return true;
    case SDL_CONTROLLER_BUTTON_Y: *out = PadButton::Y; return true;
    case SDL_CONTROLLER_BUTTON_BACK: *out = PadButton::Back; return true;
    case SDL_CONTROLLER_BUTTON_START: *out = PadButton::Start; return true;
    case SDL_CONTROLLER_BUTTON_LEFTSHOULDER: *out = PadButton::LeftShoulder; return true;
    case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER: *out = PadButton::RightShoulder; return true;
    case SDL_CONTROLLER_BUTTON_DPAD_UP: *out = PadButton::Up; return true;
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN: *out = PadButton::Down; return true;
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT: *out = PadButton::Left; return true;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: *out = PadButton::Right; return true;
    default: return false;
  }
}

// A stick counts as pushed past kStickOn of its travel and as back once under kStickOff, so a
// stick resting near the threshold does not flicker between the two.
constexpr int kStickOn = 20000, kStickOff = 12000;

}  // namespace

class SdlBackend : public Backend {
 public:
  SdlBackend(SDL_Window* w, SDL_Renderer* r) : window_(w), renderer_(r), lr_(r) {
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(r, &info) == 0) name_ = info.name;
    // The platform keyboard (on-screen where there is one) follows the edited field.
    SDL_StopTextInput();
    InputField::SetFocusHook([](InputField* field) {
      if (!field) {
        SDL_StopTextInput();
        return;
      }
      if (App* app = App::Current()) {
        Rect r = field->WorldRect();
        float s;
        Vec2 off;
        App::FitCanvas(app->window_size(), app->canvas_size(), &s, &off);
        SDL_Rect px{static_cast<int>(r.x * s + off.x), static_cast<int>((app->canvas_size().y - r.y - r.h) * s + off.y),
                    static_cast<int>(r.w * s), static_cast<int>(r.h * s)};
        SDL_SetTextInputRect(&px);
      }
      SDL_StartTextInput();
    });
  }
  ~SdlBackend() override {
    for (auto& [id, pad] : pads_) SDL_GameControllerClose(pad.controller);
    InputField::SetFocusHook(nullptr);
    if (hand_) SDL_FreeCursor(hand_);
    if (arrow_) SDL_FreeCursor(arrow_);
    lr_.Clear();
    SDL_DestroyRenderer(renderer_);
    SDL_DestroyWindow(window_);
  }

  bool PollEvents(App& app) override {
    SDL_Event e;
    bool keep = true;
    while (SDL_PollEvent(&e)) {
      switch (e.type) {
        case SDL_QUIT: keep = false; break;
        case SDL_WINDOWEVENT:
          switch (e.window.event) {
            case SDL_WINDOWEVENT_SIZE_CHANGED: app.OnWindowResized(e.window.data1, e.window.data2); break;
            case SDL_WINDOWEVENT_MINIMIZED:
            case SDL_WINDOWEVENT_HIDDEN:
              if (!background_) {
                background_ = true;
                if (app.on_background) app.on_background(true);
              }
              break;
            case SDL_WINDOWEVENT_RESTORED:
            case SDL_WINDOWEVENT_SHOWN:
            case SDL_WINDOWEVENT_EXPOSED:
              app.RequestPresent();  // what the window showed may be gone
              if (background_) {
                background_ = false;
                if (app.on_background) app.on_background(false);
              }
              break;
            default: break;
          }
          break;
        case SDL_MOUSEBUTTONDOWN:
          if (e.button.button == SDL_BUTTON_LEFT && e.button.which != SDL_TOUCH_MOUSEID)
            app.PointerDown(app.PixelToWorld({static_cast<float>(e.button.x), static_cast<float>(e.button.y)}));
          break;
        case SDL_MOUSEMOTION:
          if (e.motion.which != SDL_TOUCH_MOUSEID)
            app.PointerMove(app.PixelToWorld({static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)}));
          break;
        case SDL_MOUSEBUTTONUP:
          if (e.button.button == SDL_BUTTON_LEFT && e.button.which != SDL_TOUCH_MOUSEID)
            app.PointerUp(app.PixelToWorld({static_cast<float>(e.button.x), static_cast<float>(e.button.y)}));
          break;
        case SDL_MOUSEWHEEL: {
          if (e.wheel.which == SDL_TOUCH_MOUSEID) break;
          float notches = static_cast<float>(e.wheel.y);
          if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) notches = -notches;
          int mx = 0, my = 0;
          SDL_GetMouseState(&mx, &my);
          app.MouseWheel(app.PixelToWorld({static_cast<float>(mx), static_cast<float>(my)}), notches);
          break;
        }
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
          Vec2 win = app.window_size();
          Vec2 w = app.PixelToWorld({e.tfinger.x * win.x, e.tfinger.y * win.y});
          if (e.type == SDL_FINGERDOWN) app.PointerDown(w);
          else if (e.type == SDL_FINGERMOTION) app.PointerMove(w);
          else app.PointerUp(w);
          break;
        }
        case SDL_KEYDOWN:
          // F11 and Alt+Enter: the desktop convention for fullscreen, whatever has the focus.
          if (!e.key.repeat && (e.key.keysym.sym == SDLK_F11 ||
                                ((e.key.keysym.sym == SDLK_RETURN || e.key.keysym.sym == SDLK_KP_ENTER) &&
                                 (e.key.keysym.mod & KMOD_ALT)))) {
            app.SetFullscreen(!IsFullscreen());
            break;
          }
          if (InputField::Focused()) {
            if (e.key.keysym.sym == SDLK_BACKSPACE) {
              InputField::DispatchBackspace();
              break;
            }
            if (e.key.keysym.sym == SDLK_RETURN || e.key.keysym.sym == SDLK_KP_ENTER) {
              InputField::DispatchSubmit();
              break;
            }
          }
          if (Key k = MapKey(e.key); !e.key.repeat || Repeats(k)) app.KeyPressed(k);
          break;
        // Gamepads come and go while the game runs (also the ones present at start arrive so).
        case SDL_CONTROLLERDEVICEADDED:
          if (SDL_GameController* c = SDL_GameControllerOpen(e.cdevice.which)) {
            SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(c));
            if (pads_.count(id)) {
              SDL_GameControllerClose(c);  // the same pad again
            } else {
              pads_[id] = Pad{c};
              const char* name = SDL_GameControllerName(c);
              LogInfo(std::string("gamepad connected: ") + (name ? name : "unnamed"));
            }
          } else {
            LogWarning(std::string("gamepad: cannot open it: ") + SDL_GetError());
          }
          break;
        case SDL_CONTROLLERDEVICEREMOVED:
          if (auto it = pads_.find(e.cdevice.which); it != pads_.end()) {
            SDL_GameControllerClose(it->second.controller);
            pads_.erase(it);
            LogInfo("gamepad disconnected");
          }
          break;
        case SDL_CONTROLLERBUTTONDOWN: {
          PadButton b;
          if (MapPadButton(e.cbutton.button, &b)) app.PadPressed(b);
          break;
        }
        case SDL_CONTROLLERAXISMOTION: {
          auto it = pads_.find(e.caxis.which);
          if (it == pads_.end()) break;
          int axis = e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX ? 0 : e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTY ? 1 : -1;
          if (axis < 0) break;
          int v = e.caxis.value;
          int& held = it->second.stick[axis];  // -1, 0, 1
          if (held != 0 && std::abs(v) < kStickOff) held = 0;
          if (held == 0 && std::abs(v) > kStickOn) {
            held = v > 0 ? 1 : -1;
            // The stick's y grows downwards.
            app.PadPressed(axis == 0 ? (held > 0 ? PadButton::Right : PadButton::Left)
                                     : (held > 0 ? PadButton::Down : PadButton::Up));
          }
          break;
        }
        case SDL_TEXTINPUT:
          if (InputField::Focused()) InputField::DispatchTextInput(e.text.text);
          break;
        default: break;
      }
    }
    return keep;
  }

  void WaitEvents(App& app, double seconds) override {
    // Rounded up so a due timer has passed when the loop wakes.
    const Uint64 freq = SDL_GetPerformanceFrequency();
    const Uint64 end = SDL_GetPerformanceCounter() + static_cast<Uint64>(std::ceil(seconds * 1000)) * freq / 1000;
    auto ms_left = [&] {
      Uint64 now = SDL_GetPerformanceCounter();
      return now >= end ? 0 : static_cast<int>(((end - now) * 1000 + freq - 1) / freq);
    };
    for (int ms = ms_left(); ms > 0; ms = ms_left()) {
      if (!SDL_WaitEventTimeout(nullptr, ms)) return;
      // Motion over the window with no button held changes at most the cursor: it is taken here
      // (all of it that is queued, the last position counting) and the loop sleeps on. Anything
      // else ends the rest. Hover is looked at no more than kHoverRate times a second: a mouse
      // sends its motion far more often, and the cursor need not follow every one of them.
      SDL_Event e;
      bool hovered = false;
      Vec2 at;
      while (SDL_PeepEvents(&e, 1, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1 && e.type == SDL_MOUSEMOTION &&
             e.motion.which != SDL_TOUCH_MOUSEID && e.motion.state == 0 && !app.pointer_held()) {
        SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_MOUSEMOTION, SDL_MOUSEMOTION);
        at = {static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)};
        hovered = true;
      }
      if (!hovered) return;
      app.PointerMove(app.PixelToWorld(at));
      int pause = std::min(ms_left(), 1000 / kHoverRate);
      if (pause > 0) SDL_Delay(static_cast<Uint32>(pause));
    }
  }

  void Present(const DrawList& list, Vec2 canvas) override {
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(renderer_, &w, &h);
    lr_.Draw(list, canvas, w, h);
    SDL_RenderPresent(renderer_);
  }

  bool SaveFrame(const DrawList& list, Vec2 canvas, const std::string& path, std::string* error) override {
    // Read back what the window shows for this frame.
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(renderer_, &w, &h);
    lr_.Draw(list, canvas, w, h);
    SDL_Surface* surf = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
    if (!surf) {
      if (error) *error = SDL_GetError();
      return false;
    }
    bool ok = SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_RGBA32, surf->pixels, surf->pitch) == 0;
    if (ok) {
      ok = SavePng(surf, path, error);
    } else if (error) {
      *error = SDL_GetError();
    }
    SDL_FreeSurface(surf);
    SDL_RenderPresent(renderer_);
    return ok;
  }

  bool SetFullscreen(bool on) override {
    if (on) SDL_GetWindowSize(window_, &windowed_w_, &windowed_h_);
    if (SDL_SetWindowFullscreen(window_, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) return false;
    // Back in a window at the size it had (not every window manager restores it).
    if (!on && windowed_w_ > 0) SDL_SetWindowSize(window_, windowed_w_, windowed_h_);
    return true;
  }
  bool IsFullscreen() const override {
    return (SDL_GetWindowFlags(window_) & (SDL_WINDOW_FULLSCREEN | SDL_WINDOW_FULLSCREEN_DESKTOP)) != 0;
  }
  void SetPointerCursor(bool pointer) override {
    if (pointer && !hand_) hand_ = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_HAND);
    if (!arrow_) arrow_ = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_ARROW);
    SDL_Cursor* c = pointer ? hand_ : arrow_;
    if (c) SDL_SetCursor(c);
  }

  Vec2 WindowPixels() const override {
    int w = 0, h = 0;
    SDL_GetWindowSize(window_, &w, &h);
    return {static_cast<float>(w), static_cast<float>(h)};
  }
  const char* renderer_name() const override { return name_.c_str(); }

 private:
  SDL_Window* window_;
  SDL_Renderer* renderer_;
  ListRenderer lr_;
  bool background_ = false;
  std::string name_ = "sdl";
  int windowed_w_ = 0, windowed_h_ = 0;
  SDL_Cursor* hand_ = nullptr;
  SDL_Cursor* arrow_ = nullptr;
  struct Pad {
    SDL_GameController* controller = nullptr;
    int stick[2] = {0, 0};  // the left stick's x and y: -1, 0 or 1 (pushed that way)
  };
  std::map<SDL_JoystickID, Pad> pads_;
};

void Backend::WaitEvents(App&, double seconds) {
  int ms = static_cast<int>(std::ceil(seconds * 1000));
  if (ms > 0) SDL_Delay(static_cast<Uint32>(ms));
}

std::unique_ptr<Backend> MakeHeadlessBackend(int width, int height) {
  return std::make_unique<HeadlessBackend>(width, height);
}

std::unique_ptr<Backend> MakeSdlBackend(const std::string& title, int width, int height, std::string* error,
                                        bool vsync) {
  if (!SDL_WasInit(SDL_INIT_VIDEO) && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    if (error) *error = std::string("no display: ") + SDL_GetError();
    return nullptr;
  }
  // SDL falls back to drivers that show nothing when there is no display; unless one of them
  // was asked for by name, that is no window at all.
  const char* driver = SDL_GetCurrentVideoDriver();
  const char* asked = SDL_getenv("SDL_VIDEODRIVER");
  if (driver && (!asked || !*asked) && (SDL_strcmp(driver, "offscreen") == 0 || SDL_strcmp(driver, "dummy") == 0)) {
    if (error) *error = std::string("no display (only the ") + driver + " video driver is available)";
    return nullptr;
  }
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "1");
  // Gamepads are a bonus: without the subsystem the game plays on with keys and pointer.
  if (!SDL_WasInit(SDL_INIT_GAMECONTROLLER) && SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0)
    LogWarning(std::string("gamepad support unavailable: ") + SDL_GetError());
  SDL_Window* w = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                                   SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (!w) {
    if (error) *error = std::string("cannot open a window: ") + SDL_GetError();
    return nullptr;
  }
  SDL_Renderer* r = SDL_CreateRenderer(w, -1, SDL_RENDERER_ACCELERATED | (vsync ? SDL_RENDERER_PRESENTVSYNC : 0));
  if (!r) r = SDL_CreateRenderer(w, -1, SDL_RENDERER_SOFTWARE);
  if (!r) {
    if (error) *error = std::string("cannot create a renderer: ") + SDL_GetError();
    SDL_DestroyWindow(w);
    return nullptr;
  }
  auto backend = std::make_unique<SdlBackend>(w, r);
  LogInfo(std::string("window: video driver ") + (driver ? driver : "?") + ", renderer " + backend->renderer_name());
  return backend;
}

}  // namespace eng

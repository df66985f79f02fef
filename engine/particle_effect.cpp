/*
 * Simulates short-lived particles and adds them to the frame's draw list. Play and the timed
 * emission in Update both go through Emit, which appends to particles_; Update then moves and ages
 * the particles and drops the expired ones, and Draw turns the rest into draw items. Emit takes
 * its random numbers from rng_ in a fixed sequence, so adding or reordering a draw changes what a
 * given seed produces. Activation only sets awake_pending_, and the next Update acts on it.
 */
#include "engine/particle_effect.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/log.h"
#include "engine/template.h"
#include "engine/widget_util.h"

namespace eng {

using namespace widget_util;

// ---------------------------------------------------------------- ParticleEffect

namespace {
// Seeds follow the order of creation, so effects differ from each other yet repeat from run to
// run. Zero is replaced because xorshift would never leave it.
uint32_t NextDefaultSeed() {
  static uint32_t counter = 0;
  uint32_t s = ++counter * 0x9E3779B1u + 0x7F4A7C15u;
  return s ? s : 1;
}
// Limit on live particles per effect; Emit drops whatever exceeds it.
constexpr size_t kMaxParticles = 5000;
}  // namespace

ParticleEffect::ParticleEffect(std::string name) : Node(std::move(name)), rng_(NextDefaultSeed()) {}

float ParticleEffect::Random01() {
  // xorshift32
  rng_ ^= rng_ << 13;
  rng_ ^= rng_ >> 17;
  rng_ ^= rng_ << 5;
  // The top 24 bits divided by 2^24 fit a float exactly and give a value from 0 up to, but not
  // including, 1.
  return static_cast<float>(rng_ >> 8) * (1.f / 16777216.f);
}

void ParticleEffect::Emit(int n) {
  if (n <= 0) return;
  Affine w = WorldTransform();
  Vec2 origin = world_space ? w.Apply({0, 0}) : Vec2{0, 0};
  Vec2 sf = w.ScaleFactors();
  // Speed, size and gravity need one factor, so the two axis scales are averaged: 2 and 4 give 3.
  // Local particles use 1 because the node's transform is applied when they are drawn.
  float s = world_space ? (std::abs(sf.x) + std::abs(sf.y)) / 2 : 1.f;
  constexpr float kDeg = 3.14159265f / 180.f;
  for (int i = 0; i < n && particles_.size() < kMaxParticles; ++i) {
    Particle p;
    // Half the spread lies on either side: angle 90 with spread 60 gives directions from 60 to 120
    // degrees.
    float a = (angle + (Random01() - 0.5f) * spread) * kDeg;
    Vec2 dir{std::cos(a), std::sin(a)};
    float speed = Lerp(speed_min, speed_max, Random01());
    Vec2 off;
    if (box.x > 0 || box.y > 0) {
      off = {(Random01() - 0.5f) * box.x, (Random01() - 0.5f) * box.y};
    } else {
      // The square root spreads particles evenly over the disc: a draw of 0.25 lands at half the
      // radius, which encloses a quarter of the area. Without it they would crowd the centre.
      float ra = Random01() * 2 * 3.14159265f, rr = radius * std::sqrt(Random01());
      off = {std::cos(ra) * rr, std::sin(ra) * rr};
    }
    if (world_space) {
      Vec2 wd = w.ApplyVector(dir);
      float len = wd.Length();
      // Brought back to unit length because the node's scale already enters the speed through s.
      // The offset below keeps the scale, so the emission area grows with the node.
      dir = len > 0 ? wd / len : dir;
      off = w.ApplyVector(off);
    }
    p.pos = origin + off;
    p.vel = dir * (speed * s);
    // The floor keeps the life positive when lifetime_random exceeds lifetime; Draw divides by it.
    p.life = std::max(0.01f, lifetime + (Random01() * 2 - 1) * lifetime_random);
    p.scale = s;
    // Only effects that use them draw the extra numbers, so older effects repeat exactly.
    if (!colors.empty()) p.tint = colors[std::min(colors.size() - 1, static_cast<size_t>(Random01() * colors.size()))];
    // spin_max is the switch: at zero the particle also gets no random starting angle.
    if (spin_max > 0) {
      p.rotation = Random01() * 360;
      p.spin = Lerp(spin_min, spin_max, Random01()) * (Random01() < 0.5f ? -1.f : 1.f);
    }
    if (flip_max > 0) {
      p.flip = Random01();
      p.flip_rate = Lerp(flip_min, flip_max, Random01());
    }
    particles_.push_back(p);
  }
}

void ParticleEffect::Play() {
  // A loop without a duration emits until stopped and never repeats its burst. The burst below
  // does not depend on this flag, so a rate of zero still gives one.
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
    // Hiding the node discards its particles, so nothing stale shows when it becomes active again.
    Stop(true);
  }
}

void ParticleEffect::Update(float dt) {
  // The flag starts out true, so play_on_awake is first read here, not in the constructor, and
  // members set before the first update count. It is handled even when dt is zero.
  if (awake_pending_) {
    awake_pending_ = false;
    if (play_on_awake) Play();
  }
  if (dt <= 0) return;
  if (emitting_) {
    emit_time_ += dt;
    // The fraction carries over between frames: rate 10 with dt 0.25 gives 2.5, so 2 are emitted
    // and 0.5 is kept, and the next frame emits 3.
    emit_accum_ += rate * dt;
    int k = static_cast<int>(emit_accum_);
    emit_accum_ -= static_cast<float>(k);
    Emit(k);
    if (duration > 0 && emit_time_ >= duration) {
      if (loop) {
        // Subtracting instead of resetting keeps the overshoot: with duration 1, a time of 1.25
        // continues from 0.25, so cycles do not drift.
        emit_time_ -= duration;
        Emit(burst_count);
      } else {
        emitting_ = false;
      }
    }
  }
  // Exponential decay does not depend on the frame rate: with drag 1, two steps of 0.5 s leave the
  // same 37% of the speed as one step of 1 s.
  const float keep = drag > 0 ? std::exp(-drag * dt) : 1.f;
  for (auto& p : particles_) {
    p.age += dt;
    // Gravity takes the scale stored at emission, so a fall keeps its proportions on a scaled
    // node.
    p.vel.y -= gravity * p.scale * dt;
    p.vel = p.vel * keep;
    p.pos += p.vel * dt;
    p.rotation += p.spin * dt;
    p.flip += p.flip_rate * dt;
  }
  // The survivors keep their order, so older particles stay ahead of newer ones in the draw list.
  particles_.erase(std::remove_if(particles_.begin(), particles_.end(),
                                  [](const Particle& p) { return p.age >= p.life; }),
                   particles_.end());
}

void ParticleEffect::Draw(DrawList& list, const DrawContext& ctx) const {
  for (auto& p : particles_) {
    float t = std::clamp(p.age / p.life, 0.f, 1.f);
    float sz = Lerp(start_size, end_size, t) * p.scale;
    Color c = Lerp(start_color, end_color, t);
    c = {c.r * color.r * p.tint.r, c.g * color.g * p.tint.g, c.b * color.b * p.tint.b,
         c.a * color.a * p.tint.a * ctx.alpha};
    if (sz <= 0 || c.a <= 0.001f) continue;
    DrawItem it;
    it.kind = sprite ? DrawItem::Kind::Sprite : DrawItem::Kind::Rect;
    // Tumbling: the width swings through cos of the turn (never quite edge-on, so it stays seen).
    float turn = p.flip_rate != 0 ? std::cos(p.flip * 2 * 3.14159265f) : 1.f;
    // The sign is kept so the mirrored side still shows: at 0.24 turns the cosine is about 0.06
    // and the width is drawn at 0.12.
    if (std::abs(turn) < 0.12f) turn = turn < 0 ? -0.12f : 0.12f;
    Affine at = Affine::Compose(p.pos, p.rotation, {turn, 1});
    // World-space particles already hold world positions; applying the node's transform again
    // would shift them twice.
    it.world = world_space ? at : ctx.world * at;
    const float w = sz * aspect;
    it.local = {-w / 2, -sz / 2, w, sz};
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
  // The pair starts from the current values and is copied back only when the read succeeds.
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
  // Negative seeds wrap to large unsigned values, and SetSeed swaps zero for a fixed non-zero one.
  if (ReadInt(j, "seed", &seed, error)) SetSeed(static_cast<uint32_t>(seed));
  if (auto it = j.find("colors"); it != j.end()) {
    if (!it->is_array()) {
      AddErr(error, "colors", "must be a list of \"#RRGGBB[AA]\"");
    } else {
      // Bad entries are reported and skipped while the good ones are kept. If none is left, the
      // list is empty and particles keep their white tint.
      std::vector<Color> list;
      for (const auto& c : *it) {
        Color col;
        if (c.is_string() && Color::Parse(c.get<std::string>(), &col)) list.push_back(col);
        else AddErr(error, "colors", "an entry is not \"#RRGGBB[AA]\"");
      }
      colors = std::move(list);
    }
  }
  ReadVec(j, "box", &box, error);
  ReadFloat(j, "drag", &drag, error);
  ReadFloat(j, "aspect", &aspect, error);
  Vec2 spin{spin_min, spin_max};
  if (ReadVec(j, "spin", &spin, error)) spin_min = spin.x, spin_max = spin.y;
  Vec2 flip{flip_min, flip_max};
  if (ReadVec(j, "flip", &flip, error)) flip_min = flip.x, flip_max = flip.y;
}

}  // namespace eng

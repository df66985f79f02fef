// ParticleEffect: a deterministic burst of squares or sprites.
//
// Template members (besides the common rect members of engine/template.h):
//   "particles"   "burst": int, "lifetime", "lifetimeRandom": numbers, "speed": [min, max] |
//                 number, "angle" (direction, degrees CCW, 90 = up), "spread" (cone, degrees),
//                 "gravity" (units/s^2 downward), "radius" (emission disc), "startSize",
//                 "endSize": numbers, "startColor", "endColor": "#RRGGBB[AA]", "sprite":
//                 "GROUP/NAME", "playOnAwake": bool, "worldSpace": bool, "rate", "duration":
//                 numbers, "loop": bool, "seed": int, "colors": ["#RRGGBB[AA]", ...], "drag",
//                 "aspect": numbers, "spin", "flip": [min, max] | number, "box": [w, h]
// A member of the wrong type is reported as "member: what is wrong" and leaves the default.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/draw.h"
#include "engine/node.h"
#include "engine/resources.h"
#include "engine/widgets.h"

namespace eng {

// A burst of particles from the node's pivot: each flies at a random speed in
// [speed_min, speed_max] in a direction within `spread` degrees around `angle`, falls with
// `gravity`, and over its lifetime goes from start_size/start_color to end_size/end_color
// (fade with the alpha). Drawn as the sprite, or plain squares without one, tinted by the
// node's colour. Randomness comes from the effect's own generator (seed), so runs repeat.
// world_space (default): particles keep their world position when the node moves later;
// otherwise they move with the node. Emission: burst_count at Play(), plus `rate` per second for
// `duration` seconds (again and again with loop). Update advances the simulation.
//
// `box` (when not zero) emits from a w x h rectangle centred on the pivot instead of the disc.
// Confetti and the like: `colors` gives each particle one colour of the list (multiplied by the
// start/end gradient); `drag` slows every particle by that fraction per second (falling pieces
// reach gravity / drag); `aspect` draws width = aspect * height; `spin` turns each particle at a
// random rate in [min, max] degrees a second, either way, from a random angle; `flip` turns it
// over [min, max] times a second (its width swings through cos, as a flat piece tumbling).
class ParticleEffect : public Node {
 public:
  explicit ParticleEffect(std::string name = "");
  const char* type_name() const override { return "particles"; }

  int burst_count = 20;
  float lifetime = 1, lifetime_random = 0;  // seconds; each particle gets lifetime +- random
  float speed_min = 200, speed_max = 400;
  float angle = 90, spread = 360;
  float gravity = 0;
  float radius = 0;
  float start_size = 24, end_size = 0;
  Color start_color{1, 1, 1, 1}, end_color{1, 1, 1, 0};
  SpriteRef sprite;
  bool play_on_awake = false;
  bool world_space = true;
  float rate = 0, duration = 0;
  bool loop = false;
  Vec2 box{0, 0};
  std::vector<Color> colors;
  float drag = 0;
  float aspect = 1;
  float spin_min = 0, spin_max = 0;  // degrees per second
  float flip_min = 0, flip_max = 0;  // turns per second

  // Emits a burst (adding to particles still alive) and starts the timed emission.
  void Play();
  // Stops emitting; live particles finish unless clear.
  void Stop(bool clear = false);
  void Clear() { particles_.clear(); }
  // Emitting, or particles still alive.
  bool IsPlaying() const { return emitting_ || !particles_.empty(); }
  int alive_count() const { return static_cast<int>(particles_.size()); }
  void SetSeed(uint32_t seed) { rng_ = seed ? seed : 0x9E3779B9u; }

  struct Particle {
    Vec2 pos, vel;  // world or local units (see world_space)
    float age = 0, life = 1, scale = 1;
    float rotation = 0, spin = 0;  // degrees, degrees per second
    float flip = 0, flip_rate = 0;  // turns, turns per second
    Color tint{1, 1, 1, 1};        // the particle's colour of `colors`
  };
  const std::vector<Particle>& particles() const { return particles_; }

  void Update(float dt) override;
  void Draw(DrawList& list, const DrawContext& ctx) const override;
  const Sprite* DumpSprite() const override { return sprite.get(); }
  void LoadProperties(const nlohmann::json& j, ResourceLoader& res, std::string* error) override;

 protected:
  void OnActiveChanged(bool now_active) override;

 private:
  float Random01();
  void Emit(int n);
  std::vector<Particle> particles_;
  uint32_t rng_;
  bool emitting_ = false;
  bool awake_pending_ = true;
  float emit_time_ = 0, emit_accum_ = 0;
};

}  // namespace eng

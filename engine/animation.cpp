/*
 * Plays keyframe clips by sampling their tracks and writing the values straight into a node's
 * transform and alpha. Clips arrive through AddClip or LoadFromJson; Play only selects one, and
 * the next Step captures the node's rest values, advances the time, wraps it and applies the pose.
 * The rest values are the shared base: Apply adds relative offsets to them and Restore puts them
 * back, finding the properties to reset through the current clip's tracks. SecondsUntilChange
 * looks ahead in the same tracks so that a caller can sleep through still stretches.
 */
#include "engine/animation.h"

#include <limits>

#include <algorithm>
#include <cmath>
#include <optional>
#include <nlohmann/json.hpp>

#include "engine/log.h"
#include "engine/node.h"

namespace eng {

namespace {

// The result is a list because "scale" stands for two properties; the loader makes one track for
// each entry.
bool ParseProperty(const std::string& s, std::vector<AnimProperty>* out) {
  if (s == "x") *out = {AnimProperty::X};
  else if (s == "y") *out = {AnimProperty::Y};
  else if (s == "scaleX") *out = {AnimProperty::ScaleX};
  else if (s == "scaleY") *out = {AnimProperty::ScaleY};
  else if (s == "scale") *out = {AnimProperty::ScaleX, AnimProperty::ScaleY};
  else if (s == "rotation") *out = {AnimProperty::Rotation};
  else if (s == "alpha") *out = {AnimProperty::Alpha};
  else return false;
  return true;
}

bool ParseInterp(const nlohmann::json& j, AnimInterp* out) {
  if (!j.is_string()) return false;
  const std::string s = j.get<std::string>();
  if (s == "linear") *out = AnimInterp::Linear;
  else if (s == "smooth") *out = AnimInterp::Smooth;
  else return false;
  return true;
}

// The constant false lets the loader report an error and leave in a single return statement.
bool Fail(std::string* error, const std::string& text) {
  if (error) *error = text;
  return false;
}

}  // namespace

// ---- tracks and clips ----

float AnimTrack::Sample(float t) const {
  if (keys.empty()) return 0;
  if (t <= keys.front().time) return keys.front().value;
  if (t >= keys.back().time) return keys.back().value;
  // Finds the first key later than t; the two clamps above guarantee that it exists and has a key
  // before it. Of several inner keys at the same time the last becomes the left end, so the value
  // jumps there: with (0, 0), (0.5, 0), (0.5, 10), (1, 10) the sample at 0.5 is 10.
  auto it = std::upper_bound(keys.begin(), keys.end(), t,
                             [](float v, const AnimKey& k) { return v < k.time; });
  const AnimKey& b = *it;
  const AnimKey& a = *(it - 1);
  const float span = b.time - a.time;
  float f = span > 0 ? (t - a.time) / span : 1.f;
  // Smoothstep flattens the curve at both keys. Between (0, 0) and (0.6, 12), t = 0.15 gives f =
  // 0.25: linear yields 3, smooth turns f into 0.15625 and yields 1.875.
  if (interp == AnimInterp::Smooth) f = f * f * (3 - 2 * f);
  return a.value + (b.value - a.value) * f;
}

float AnimClip::Length() const {
  // An explicit length may outlast the keys to add a pause: keys ending at 0.6 with length 2 hold
  // their last value for 1.4 s.
  if (length > 0) return length;
  float len = 0;
  for (const auto& t : tracks)
    if (!t.keys.empty()) len = std::max(len, t.keys.back().time);
  return len;
}

// ---- Animation ----

void Animation::AddClip(const std::string& name, AnimClip clip) {
  // Sample's binary search needs sorted keys. The sort is stable because the order of keys sharing
  // a time decides which way the value jumps.
  for (auto& t : clip.tracks)
    std::stable_sort(t.keys.begin(), t.keys.end(),
                     [](const AnimKey& a, const AnimKey& b) { return a.time < b.time; });
  // When the playing clip is replaced, its properties must be reset while the old tracks are still
  // stored; the new clip may not animate the same ones.
  if (name == current_ && owner_ && have_rest_) Restore(*owner_);
  clips_[name] = std::move(clip);
  if (name == current_) pending_start_ = true;
}

bool Animation::Play(const std::string& name) {
  if (!HasClip(name)) {
    LogWarning("animation: no clip named \"" + name + "\"");
    return false;
  }
  // Back to rest first, so the new clip captures the rest values and not a pose of the old one.
  if (!current_.empty() && owner_ && have_rest_) Restore(*owner_);
  current_ = name;
  time_ = 0;
  pending_start_ = true;
  return true;
}

void Animation::Stop(bool reset) {
  // Must come before current_ is cleared, since Restore finds the tracks by that name.
  if (reset && owner_ && have_rest_) Restore(*owner_);
  current_.clear();
  pending_start_ = false;
  // Makes the next start capture the node's values afresh.
  have_rest_ = false;
  time_ = 0;
}

// Touches only properties the current clip animates, so changes made elsewhere to the node's other
// fields survive.
void Animation::Restore(Node& n) {
  auto it = clips_.find(current_);
  if (it == clips_.end()) return;
  for (const auto& t : it->second.tracks) {
    switch (t.property) {
      case AnimProperty::X: n.position.x = rest_.x; break;
      case AnimProperty::Y: n.position.y = rest_.y; break;
      case AnimProperty::ScaleX: n.scale.x = rest_.sx; break;
      case AnimProperty::ScaleY: n.scale.y = rest_.sy; break;
      case AnimProperty::Rotation: n.rotation = rest_.rot; break;
      case AnimProperty::Alpha: n.group_alpha = rest_.alpha; break;
    }
  }
}

void Animation::Apply(Node& n, const AnimClip& clip, float t) {
  for (const auto& track : clip.tracks) {
    const float v = track.Sample(t);
    switch (track.property) {
      // A relative key moves with the layout: at rest x = 100 a key of 12 places the node at 112.
      case AnimProperty::X: n.position.x = track.relative ? rest_.x + v : v; break;
      case AnimProperty::Y: n.position.y = track.relative ? rest_.y + v : v; break;
      case AnimProperty::ScaleX: n.scale.x = v; break;
      case AnimProperty::ScaleY: n.scale.y = v; break;
      case AnimProperty::Rotation: n.rotation = v; break;
      case AnimProperty::Alpha: n.group_alpha = v; break;
    }
  }
}

double Animation::SecondsUntilChange() const {
  constexpr double kNever = std::numeric_limits<double>::infinity();
  if (current_.empty()) return kNever;
  if (pending_start_) return 0;
  auto it = clips_.find(current_);
  // At speed 0 the time stands still, and Step ignores a speed that is not finite, so no value
  // will change.
  if (it == clips_.end() || !(speed > 0) || !std::isfinite(speed)) return kNever;
  const AnimClip& clip = it->second;
  const float len = clip.Length();
  if (clip.wrap == AnimWrap::PingPong || !(len > 0)) return 0;
  // A time past the end is clamped to the pose that is on show.
  const float t = std::min(time_, len);
  // Still from t on: every key after t holds the value shown now.
  for (const AnimTrack& track : clip.tracks) {
    const float now = track.Sample(t);
    for (const AnimKey& k : track.keys)
      if (k.time > t && std::abs(k.value - now) > 1e-6f) return 0;
  }
  if (clip.wrap == AnimWrap::Once) return kNever;
  // Game seconds, hence the division: with length 2 and t = 1 in a still stretch, speed 1 gives 1
  // s and speed 2 gives 0.5 s.
  return (len - t) / speed;
}

void Animation::Step(Node& owner, float dt) {
  // Stored even when nothing plays, so that a later Play or Stop has a node to restore.
  owner_ = &owner;
  if (current_.empty()) return;
  auto it = clips_.find(current_);
  if (it == clips_.end()) {
    current_.clear();
    return;
  }
  const AnimClip& clip = it->second;
  if (pending_start_) {
    // Captured once and kept until Stop, so restarting a clip midway does not take an animated
    // pose as its new base and drift.
    if (!have_rest_) {
      rest_ = {owner.position.x, owner.position.y, owner.scale.x, owner.scale.y, owner.rotation,
               owner.group_alpha};
      have_rest_ = true;
    }
    pending_start_ = false;
    time_ = 0;
  }
  // A NaN or infinite step would leave time_ as NaN after fmod, and no later step could repair it.
  if (std::isfinite(dt) && std::isfinite(speed)) time_ += dt * speed;
  const float len = clip.Length();
  float t = 0;
  switch (clip.wrap) {
    case AnimWrap::Once:
      time_ = std::max(time_, 0.f);
      t = std::min(time_, len);
      break;
    case AnimWrap::Loop:
      if (len > 0) {
        time_ = std::fmod(time_, len);
        // fmod keeps the sign of its input, so time running backwards needs lifting into range:
        // with length 2, -0.5 becomes 1.5.
        if (time_ < 0) time_ += len;
        t = time_;
      }
      break;
    case AnimWrap::PingPong:
      if (len > 0) {
        // One period runs there and back: with length 0.6, time 0.9 lies in the second half and
        // samples 1.2 - 0.9 = 0.3.
        time_ = std::fmod(time_, 2 * len);
        if (time_ < 0) time_ += 2 * len;
        t = time_ <= len ? time_ : 2 * len - time_;
      }
      break;
  }
  Apply(owner, clip, t);
  if (clip.wrap == AnimWrap::Once && time_ >= len) {
    // The name is copied and current_ cleared before the callback, so on_finished may call Play
    // and its choice is not wiped afterwards.
    std::string name = current_;
    current_.clear();  // the final pose stays; Stop(true) still restores the rest values
    if (on_finished) on_finished(name);
  }
}

// ---- JSON ----

bool Animation::LoadFromJson(const nlohmann::json& j, std::string* error) {
  if (!j.is_object()) return Fail(error, "animation must be an object");
  // Everything is parsed into locals and committed only after the last check, so a failed load
  // leaves clips, speed and playback as they were.
  std::map<std::string, AnimClip> loaded;
  if (auto cit = j.find("clips"); cit != j.end()) {
    if (!cit->is_object()) return Fail(error, "clips must be an object");
    for (auto it = cit->begin(); it != cit->end(); ++it) {
      const std::string path = "clips." + it.key();
      const nlohmann::json& cj = it.value();
      if (!cj.is_object()) return Fail(error, path + " must be an object");
      AnimClip clip;
      if (auto l = cj.find("loop"); l != cj.end()) {
        const std::string s = l->is_string() ? l->get<std::string>() : "";
        if (s == "once") clip.wrap = AnimWrap::Once;
        else if (s == "loop") clip.wrap = AnimWrap::Loop;
        else if (s == "pingpong") clip.wrap = AnimWrap::PingPong;
        else return Fail(error, path + ".loop must be \"once\", \"loop\" or \"pingpong\"");
      }
      AnimInterp clip_interp = AnimInterp::Linear;
      if (auto in = cj.find("interp"); in != cj.end() && !ParseInterp(*in, &clip_interp))
        return Fail(error, path + ".interp must be \"linear\" or \"smooth\"");
      if (auto ln = cj.find("length"); ln != cj.end()) {
        if (!ln->is_number() || !(ln->get<double>() >= 0))
          return Fail(error, path + ".length must be a number of seconds");
        clip.length = ln->get<float>();
      }
      auto tj = cj.find("tracks");
      if (tj == cj.end() || !tj->is_array() || tj->empty())
        return Fail(error, path + ".tracks must be a non-empty array");
      for (size_t ti = 0; ti < tj->size(); ++ti) {
        const std::string tpath = path + ".tracks[" + std::to_string(ti) + "]";
        const nlohmann::json& trj = (*tj)[ti];
        if (!trj.is_object()) return Fail(error, tpath + " must be an object");
        std::vector<AnimProperty> props;
        auto pj = trj.find("property");
        if (pj == trj.end() || !pj->is_string() || !ParseProperty(pj->get<std::string>(), &props))
          return Fail(error, tpath + ".property must be one of x, y, scale, scaleX, scaleY, rotation, alpha");
        AnimInterp interp = clip_interp;
        if (auto in = trj.find("interp"); in != trj.end() && !ParseInterp(*in, &interp))
          return Fail(error, tpath + ".interp must be \"linear\" or \"smooth\"");
        std::vector<AnimKey> keys;
        auto kj = trj.find("keys");
        if (kj == trj.end() || !kj->is_array() || kj->empty())
          return Fail(error, tpath + ".keys must be a non-empty array of [time, value]");
        for (size_t ki = 0; ki < kj->size(); ++ki) {
          const nlohmann::json& k = (*kj)[ki];
          const std::string kpath = tpath + ".keys[" + std::to_string(ki) + "]";
          if (!k.is_array() || k.size() != 2 || !k[0].is_number() || !k[1].is_number())
            return Fail(error, kpath + " must be [time, value]");
          const double time = k[0].get<double>(), value = k[1].get<double>();
          if (!std::isfinite(time) || !std::isfinite(value) || time < 0)
            return Fail(error, kpath + " has a negative or non-finite number");
          if (!keys.empty() && time < keys.back().time)
            return Fail(error, kpath + " goes back in time");
          keys.push_back({static_cast<float>(time), static_cast<float>(value)});
        }
        // Unset differs from false here: without the field, the track keeps its constructor's
        // default, relative for x and y only.
        std::optional<bool> relative;
        if (auto rj = trj.find("relative"); rj != trj.end()) {
          if (!rj->is_boolean()) return Fail(error, tpath + ".relative must be true or false");
          relative = rj->get<bool>();
        }
        for (AnimProperty p : props) {
          AnimTrack track(p, keys, interp);
          if (relative) track.relative = *relative;
          clip.tracks.push_back(std::move(track));
        }
      }
      loaded[it.key()] = std::move(clip);
    }
  }
  std::string autoplay;
  if (auto a = j.find("autoplay"); a != j.end()) {
    if (!a->is_string()) return Fail(error, "autoplay must be a clip name");
    autoplay = a->get<std::string>();
    // Autoplay may also name a clip added earlier, not just one from this JSON.
    if (!autoplay.empty() && !loaded.count(autoplay) && !HasClip(autoplay))
      return Fail(error, "autoplay names no clip: \"" + autoplay + "\"");
  }
  float new_speed = speed;
  if (auto s = j.find("speed"); s != j.end()) {
    if (!s->is_number() || !std::isfinite(s->get<double>())) return Fail(error, "speed must be a number");
    new_speed = s->get<float>();
  }
  // Clips go in before Play, which refuses a name it cannot find.
  for (auto& [name, clip] : loaded) AddClip(name, std::move(clip));
  speed = new_speed;
  if (!autoplay.empty()) Play(autoplay);
  return true;
}

}  // namespace eng

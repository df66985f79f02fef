// Named keyframe animations on a node (node.animation()): an idle bob, a pointer sweep, ...
//
// Sections
//   Clip       tracks of (time, value) keys for properties of the owner node
//   Animation  the clips of one node; Play / Stop / speed; loading from layout JSON
//
// Values:
//   x, y         the node's `position` field (its anchored position). By default the keys are
//                offsets from the rest value captured when the clip starts playing (a bob of
//                [[0, 0], [0.6, 12]] moves 12 units up from wherever the layout put the node);
//                a track with relative = false uses the keys as absolute values.
//   scaleX, scaleY, rotation (degrees), alpha (the node's group_alpha): absolute values.
// Stepped once per frame by the scene (UpdateTree) for active nodes, in game time * speed.
//
// JSON (layout templates):
//   {"clips": {"idle": {"loop": "pingpong", "interp": "smooth",
//                       "tracks": [{"property": "y", "keys": [[0, 0], [0.6, 12]]}]}},
//    "autoplay": "idle", "speed": 1}
//   loop: "once" | "loop" | "pingpong" (default "loop"); interp (clip or track): "linear" |
//   "smooth" (default "linear"); track "relative": bool; clip "length": seconds (default: the
//   last key time); property "scale" sets scaleX and scaleY together.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace eng {

class Node;

enum class AnimProperty { X, Y, ScaleX, ScaleY, Rotation, Alpha };
enum class AnimInterp { Linear, Smooth };  // Smooth: ease in and out between keys
enum class AnimWrap { Once, Loop, PingPong };

struct AnimKey {
  float time = 0;
  float value = 0;
};

struct AnimTrack {
  AnimProperty property = AnimProperty::Y;
  std::vector<AnimKey> keys;  // sorted by time
  AnimInterp interp = AnimInterp::Linear;
  bool relative = true;  // only used by X and Y

  AnimTrack() = default;
  AnimTrack(AnimProperty p, std::vector<AnimKey> k, AnimInterp i = AnimInterp::Linear)
      : property(p), keys(std::move(k)), interp(i), relative(p == AnimProperty::X || p == AnimProperty::Y) {}
  // Value at time t (clamped to the first and last key); 0 without keys.
  float Sample(float t) const;
};

struct AnimClip {
  std::vector<AnimTrack> tracks;
  AnimWrap wrap = AnimWrap::Loop;
  float length = 0;  // 0: the time of the last key

  AnimClip& Add(AnimTrack track) {
    tracks.push_back(std::move(track));
    return *this;
  }
  float Length() const;
};

class Animation {
 public:
  Animation() = default;

  void AddClip(const std::string& name, AnimClip clip);
  bool HasClip(const std::string& name) const { return clips_.count(name) != 0; }
  // Starts the clip from its beginning at the next Step (the rest values are captured then).
  // A clip that is already playing is restarted from the same rest values. False (and a
  // warning) when there is no such clip.
  bool Play(const std::string& name);
  // Stops; with reset the animated properties go back to their rest values.
  void Stop(bool reset = true);
  // A playing clip, including one at speed 0; a Once clip stops playing at its end.
  bool IsPlaying() const { return !current_.empty(); }
  // Name of the clip playing (empty when none).
  const std::string& current() const { return current_; }
  // Seconds into the current clip (before wrapping).
  float time() const { return time_; }
  // Game seconds until the clip changes a value again after the last Step: 0 while it moves;
  // inside a still stretch that lasts to the end of a looping clip (an idle shake's pause), the
  // time to the end of the loop; infinity when nothing plays or a Once clip stays still to its
  // end. Ping-pong clips report 0 while playing.
  double SecondsUntilChange() const;

  // Time multiplier (0 freezes the clip where it is).
  float speed = 1;
  // Called with the clip's name when a Once clip reaches its end.
  std::function<void(const std::string&)> on_finished;

  // Replaces nothing on failure: *error says what is wrong (path and reason).
  // On success the clips are added (same names replaced) and autoplay is started.
  bool LoadFromJson(const nlohmann::json& j, std::string* error);

  // Advances and applies the current clip to owner (the scene calls it once per frame).
  void Step(Node& owner, float dt);

 private:
  struct Rest {
    float x = 0, y = 0, sx = 1, sy = 1, rot = 0, alpha = 1;
  };
  void Apply(Node& owner, const AnimClip& clip, float t);
  void Restore(Node& owner);

  std::map<std::string, AnimClip> clips_;
  std::string current_;
  float time_ = 0;
  bool pending_start_ = false;
  bool have_rest_ = false;
  Rest rest_;
  Node* owner_ = nullptr;  // the node this animation belongs to (learnt at the first Step)
};

}  // namespace eng

// Tweens: owner-bound animations of node properties and plain values.
//
// Sections
//   Handles       TweenHandle / SequenceHandle: fluent setters, Kill, queries
//   Factories     Move, LocalMove, AnchorPos, MovePath, Rotate, Scale, Size, ColorTo, Fade,
//                 PunchPosition, PunchScale, Float, FloatTo, Sequence
//   TweenManager  the object that steps every tween once per frame
//
// Model: every tween is a function of its position p in 0..1 within a loop (after the ease).
// Start values are read when the tween actually starts, that is at the first update after its
// delay, so tweens chained in a sequence start where the previous one ended. Updates jump to the
// time reached: a long frame that passes the end of a tween (or of a sequence's child) still
// renders its end values and fires its callbacks, in order. Inside, a tween's time passes
// through small pieces (delay, repeat, ease, then what it animates); engine/tween_internal.h
// describes them.
//
// Defaults: ease OutQuad (Linear for sequences and punches), 1 loop, no delay, game time.
// Configure a tween (ease, delay, loops, callbacks) right after creating it, in the same
// expression; a tween that is appended to a sequence is configured before it is appended.
//
// Ownership: a tween belongs to an owner (the tweened node, or the owner passed to Float /
// Sequence). When the owner's token expires the tween disappears at once, without callbacks.
// Factories use TweenManager::Current(); with none, an error is logged and an inactive handle
// is returned. Callbacks that throw are logged and skipped.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "engine/ease.h"
#include "engine/math.h"
#include "engine/node.h"
#include "engine/timer.h"  // Owner

namespace eng {

class Tween;  // internal

enum class LoopType {
  Restart,      // every loop replays start -> end
  Yoyo,         // odd loops play end -> start
  Incremental,  // every loop continues from where the previous one ended
};

enum class PathType { Linear, CatmullRom };

// ---- Handles ------------------------------------------------------------------------------

// Refers to a tween kept alive by its manager; all calls are no-ops once it is gone.
template <class Self>
class TweenHandleBase {
 public:
  TweenHandleBase() = default;
  explicit TweenHandleBase(std::weak_ptr<Tween> t) : t_(std::move(t)) {}

  Self& SetEase(Ease ease);
  // Seconds to wait before starting (start values are read when it ends).
  Self& SetDelay(float seconds);
  // count: number of loops, -1 endless. Endless loops inside a sequence play once.
  Self& SetLoops(int count, LoopType type = LoopType::Restart);
  // The target is an offset from the start value (for paths: every waypoint is).
  Self& SetRelative(bool relative = true);
  // real_time: advance with real time, ignoring the time scale. Ignored inside a sequence.
  Self& SetUpdate(bool real_time);
  // Called once when the tween reaches its end (not when killed without completion).
  Self& OnComplete(std::function<void()> fn);
  // Called after every update that moved the tween.
  Self& OnUpdate(std::function<void()> fn);
  // Called at the end of every loop.
  Self& OnStepComplete(std::function<void()> fn);

  // Removes the tween; with complete=true it first jumps to its end values and fires
  // OnComplete (an endless tween ends its current loop). No effect on a sequence's child.
  void Kill(bool complete = false) const;
  void Pause() const;
  void Play() const;
  // Still in its manager: not finished, not killed, owner alive (a sequence child: while its
  // sequence is).
  bool IsActive() const;
  // Active and not paused.
  bool IsPlaying() const;
  // Delay + duration * loops (infinite for endless loops).
  double TotalDuration() const;
  // Seconds played so far, delay included.
  double Elapsed() const;

  const std::weak_ptr<Tween>& ptr() const { return t_; }

 protected:
  std::weak_ptr<Tween> t_;
};

class TweenHandle : public TweenHandleBase<TweenHandle> {
 public:
  using TweenHandleBase::TweenHandleBase;
};

// A tween made of other tweens placed on a timeline. Children become controlled by the
// sequence: they no longer run on their own, their delays count as part of their place on the
// timeline, and Kill on a child's handle does nothing. Add children before the sequence starts.
// Children that start or end in the same update are handled in timeline order. Callbacks (the
// children's and AppendCallback's) fire while the sequence plays forward, once per loop; the
// backward half of a Yoyo loop only moves values.
class SequenceHandle : public TweenHandleBase<SequenceHandle> {
 public:
  using TweenHandleBase::TweenHandleBase;
  // At the end of the timeline.
  SequenceHandle& Append(const TweenHandle& t);
  SequenceHandle& Append(const SequenceHandle& s);
  // In parallel with the previously added tween, interval or callback.
  SequenceHandle& Join(const TweenHandle& t);
  SequenceHandle& Join(const SequenceHandle& s);
  // At an absolute time of the timeline (it grows as needed).
  SequenceHandle& Insert(float at, const TweenHandle& t);
  SequenceHandle& Insert(float at, const SequenceHandle& s);
  SequenceHandle& AppendInterval(float seconds);
  SequenceHandle& AppendCallback(std::function<void()> fn);
  SequenceHandle& InsertCallback(float at, std::function<void()> fn);

  operator TweenHandle() const { return TweenHandle(t_); }  // NOLINT

 private:
  SequenceHandle& Place(float at, std::shared_ptr<Tween> t, bool join);
};

// ---- Factories ----------------------------------------------------------------------------
// Node tweens belong to the node. Positions: world = WorldPosition() of the pivot; local =
// LocalPosition(); anchored = the `position` field. A null node gives an inactive handle.

TweenHandle Move(Node* node, Vec2 world, float duration);
TweenHandle MoveX(Node* node, float world_x, float duration);
TweenHandle MoveY(Node* node, float world_y, float duration);
TweenHandle LocalMove(Node* node, Vec2 local, float duration);
TweenHandle LocalMoveX(Node* node, float local_x, float duration);
TweenHandle LocalMoveY(Node* node, float local_y, float duration);
TweenHandle AnchorPos(Node* node, Vec2 position, float duration);
TweenHandle AnchorPosX(Node* node, float x, float duration);
TweenHandle AnchorPosY(Node* node, float y, float duration);
// From the node's position at start through every waypoint, at constant speed along the path.
// CatmullRom passes through every waypoint; resolution = samples per segment used to measure it.
TweenHandle MovePath(Node* node, std::vector<Vec2> world_waypoints, float duration,
                     PathType type = PathType::Linear, int resolution = 10);
TweenHandle LocalMovePath(Node* node, std::vector<Vec2> local_waypoints, float duration,
                          PathType type = PathType::Linear, int resolution = 10);
// To an absolute angle in degrees (counter-clockwise), through the whole difference
// (from 0 to -1440 turns four times). SetRelative() makes it a turn by that many degrees.
TweenHandle Rotate(Node* node, float degrees, float duration);
TweenHandle Scale(Node* node, float uniform, float duration);
TweenHandle Scale(Node* node, Vec2 scale, float duration);
TweenHandle Size(Node* node, Vec2 size, float duration);
// The node's `color` (tint, alpha included).
TweenHandle ColorTo(Node* node, Color color, float duration);
// Alpha of the node's `color`.
TweenHandle Fade(Node* node, float alpha, float duration);
// The node's `group_alpha` (fades its whole subtree).
TweenHandle FadeGroup(Node* node, float alpha, float duration);
// Oscillates the local position around its start value and ends exactly on it: first out by
// `punch`, then back and forth with shrinking swings. vibrato: swings per second; elasticity
// 0..1: how far a swing goes past the start value.
TweenHandle PunchPosition(Node* node, Vec2 punch, float duration, int vibrato = 10,
                          float elasticity = 1);
// The same on the scale: the punch is added to the start scale.
TweenHandle PunchScale(Node* node, Vec2 punch, float duration, int vibrato = 10,
                       float elasticity = 1);
TweenHandle PunchRotation(Node* node, float degrees, float duration, int vibrato = 10,
                          float elasticity = 1);
// A plain value from -> to: setter(value) on every update (slider values, count-ups).
TweenHandle Float(Owner owner, float from, float to, float duration,
                  std::function<void(float)> setter);
// Like Float, but the start value is read with getter when the tween starts.
TweenHandle FloatTo(Owner owner, std::function<float()> getter, float to, float duration,
                    std::function<void(float)> setter);
// An empty sequence owned by owner.
SequenceHandle Sequence(Owner owner);

// Kills every tween of the owner (in the current manager).
void KillTweens(const Node* node, bool complete = false);
void KillTweens(const OwnerToken& owner, bool complete = false);

// ---- TweenManager -------------------------------------------------------------------------

class TweenManager {
 public:
  TweenManager();
  ~TweenManager();  // drops every tween silently; clears Current() if it was this one
  TweenManager(const TweenManager&) = delete;
  TweenManager& operator=(const TweenManager&) = delete;

  // The manager the factories use (the app sets it; tests set their own). May be null.
  static TweenManager* Current();
  static void SetCurrent(TweenManager* m);

  // Advances every playing tween by dt_game (or dt_real for real-time tweens).
  // Tweens created during an update start advancing in the next one.
  void Update(float dt_game, float dt_real);

  void KillAll(const OwnerToken& owner, bool complete = false);
  // Kills everything, without callbacks.
  void Clear();
  // Top-level tweens and sequences still running (a sequence counts once).
  int RunningCount() const;
  // Running, unpaused tweens whose work can show in a frame drawn from root: a tween without
  // callbacks on a node that root does not draw (hidden, under a hidden or fully transparent
  // parent, or outside root's tree) does not count, nor one on a decorative node (then
  // *decoration, when given, is set). What a resting loop waits for.
  int FrameChangingCount(const Node& root, bool* decoration = nullptr) const;
  // Running tweens that belong to owner.
  int CountFor(const OwnerToken& owner) const;

  // Used by the factories.
  std::weak_ptr<Tween> Add(std::shared_ptr<Tween> t);

 private:
  std::vector<std::shared_ptr<Tween>> tweens_;
  bool updating_ = false;
};

}  // namespace eng

// Tween internals shared by the tween_*.cpp files (not for game code).
//
// Sections
//   Helpers     boundary tolerance, duration clean-up
//   Tween       configuration, state and callbacks of one tween; its timing chain
//   Wrappers    RepeatWrap and EaseWrap: the timing chain's pieces, one update each
//   Sequence    CallbackTween, SequenceTween
//   Kill        KillTween and ManagerFor, shared by handles, factories and the manager
//
// Timing chain: the manager steps a top-level tween by seconds (Tween::Goto); a sequence
// drives its children with Tween::Update(t), t in 0..1 of the child's whole time. Either way
// the tween's time passes through the same pieces, outermost first:
//   delay      a leading interval: nothing plays; start values are read when it ends
//   RepeatWrap Update(t), t in 0..1 over all loops (Step(seconds) when endless, as there is no
//              end to measure t against): ends every loop passed on the way with its update(1)
//              and step callback, then plays the loop reached, backwards for odd Yoyo loops
//   EaseWrap   Update(loop, t), t in 0..1 of one loop: maps t through the ease
//   body       Apply(loop, k): renders eased progress k (a value, a path, a punch, a timeline)
// The wrappers are views over the tween's own fields, so a setting changed through a handle
// takes effect at the next update.
#pragma once

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "engine/log.h"
#include "engine/tween.h"

namespace eng {

// ---- Helpers ------------------------------------------------------------------------------

// Positions within this of a boundary count as on it: 12 frames of 1/60 s finish a 0.2 s tween.
inline constexpr double kTweenEps = 1e-6;

inline float SafeDuration(float d) { return std::isfinite(d) && d > 0 ? d : 0.f; }

class SequenceTween;

// ---- Tween --------------------------------------------------------------------------------

class Tween {
 public:
  virtual ~Tween() = default;

  // Configuration (set right after creation).
  OwnerToken owner;
  // The node whose properties it animates (it is also the owner, so it lives as long as the
  // tween); null for plain values and sequences, whose callbacks may change anything.
  const Node* target = nullptr;
  Ease ease = Ease::OutQuad;
  float delay = 0;
  float duration = 0;  // of one loop
  int loops = 1;       // -1 endless
  LoopType loop_type = LoopType::Restart;
  bool relative = false;
  bool real_time = false;
  bool paused = false;
  std::function<void()> on_complete, on_update, on_step;

  // State.
  SequenceTween* parent = nullptr;  // set when a sequence controls this tween
  bool started = false;             // start values captured (kept across loops)
  bool completed = false;
  bool killed = false;
  bool busy = false;              // inside its own update
  bool pending_complete = false;  // Kill(true) asked for while busy
  double elapsed = 0;             // top level: time played, delay included
  double pos = 0;                 // last position rendered in seconds, delay included
  int loop_done = 0;              // loops finished so far

  // Delay + duration * loops; infinite when endless.
  double Total() const {
    return loops < 0 ? std::numeric_limits<double>::infinity()
                     : static_cast<double>(delay) + static_cast<double>(duration) * loops;
  }
  bool Gone() const { return killed || owner.expired(); }
  // Running on its own (not finished, killed, paused or inside a sequence).
  bool Running() const { return !killed && !completed && !parent && !paused && !owner.expired(); }
  // What it does to a frame drawn from `root`: nothing for a tween without callbacks on a node
  // that is not drawn (hidden, under a hidden or transparent parent, or outside the tree);
  // decoration for one on a drawn node inside a decorative subtree; otherwise it may change
  // anything.
  enum class FrameEffect { None, Decoration, Picture };
  FrameEffect EffectOn(const Node& root) const;
  virtual bool IsSequence() const { return false; }

  // Renders position p (seconds since the tween was played, delay included). Forward moves
  // fire callbacks; silent moves (a sequence playing backwards) do not.
  void Goto(double p, bool silent = false);
  // The same at t in 0..1 of Total() (a finite tween: a sequence's child).
  void Update(double t, bool silent = false);
  // Back to the state before it started (start values rendered if they were captured).
  void ResetToStart();
  // Jumps to the end and fires the completion callbacks (an endless tween ends its loop).
  void CompleteNow();

  // Reads the start values; false when the target is unusable.
  virtual bool Capture() { return true; }
  // Renders loop `loop` at eased progress k (0..1, beyond for overshooting eases).
  virtual void Apply(int loop, double k) = 0;
  // Restart / Incremental loop boundary (sequences rewind their children).
  virtual void OnLoopRestart() {}

  // Calls fn unless the tween is gone; false when it is gone afterwards.
  bool Fire(const std::function<void()>& fn, const char* what);
  // The end's callbacks: the last step, then completion.
  void Complete();

 private:
  bool StartOnce();  // captures the start values; false when unusable
};

// ---- Wrappers -----------------------------------------------------------------------------

// The ease: maps progress t in 0..1 of one loop through the curve, then renders the body.
class EaseWrap {
 public:
  explicit EaseWrap(Tween& tw) : tw_(tw) {}
  void Update(int loop, double t) const;

 private:
  Tween& tw_;
};

// The repeat: `loops` loops of `duration` each, restarting, yoyo or incremental.
class RepeatWrap {
 public:
  explicit RepeatWrap(Tween& tw) : tw_(tw) {}
  // A finite count: t in 0..1 over all loops. False when the tween went away.
  bool Update(double t, bool silent) { return Play(At(t), silent); }
  // Endless: seconds since the first loop began.
  bool Step(double seconds, bool silent) { return Play(AtSeconds(seconds), silent); }
  // Renders loop `loop` at progress t, in the loop's direction.
  void Show(int loop, double t) const;

 private:
  struct LoopPoint {
    int loop;
    double t;  // progress within the loop, 0..1
  };
  LoopPoint At(double t) const;
  LoopPoint AtSeconds(double seconds) const;
  // Ends the loops passed on the way (update(1) and step callback each), then shows the loop
  // reached. False when the tween went away.
  bool Play(LoopPoint at, bool silent);

  Tween& tw_;
};

// ---- Sequence -----------------------------------------------------------------------------

// A zero-length piece whose on_complete is the callback.
class CallbackTween : public Tween {
 public:
  void Apply(int, double) override {}
};

// A timeline of child tweens; its body renders eased progress k as time k * duration.
class SequenceTween : public Tween {
 public:
  struct Child {
    double at;
    std::shared_ptr<Tween> tween;
  };
  std::vector<Child> children;
  double last_start = 0;

  bool IsSequence() const override { return true; }
  bool Contains(const Tween* t) const;
  bool ActiveChain() const {
    return !killed && !completed && !owner.expired() && (!parent || parent->ActiveChain());
  }
  bool PausedChain() const { return paused || (parent && parent->PausedChain()); }

  bool Capture() override;
  void Apply(int loop, double k) override;
  void OnLoopRestart() override;

 private:
  double cur_ = 0;  // timeline time last rendered
};

// ---- Kill ---------------------------------------------------------------------------------

// Kills t; with complete it first jumps to its end (deferred while t is inside its update).
void KillTween(Tween& t, bool complete);
// TweenManager::Current(), logging an error naming `what` when there is none.
TweenManager* ManagerFor(const char* what);

}  // namespace eng

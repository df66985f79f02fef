// Owner-bound time: delayed actions, repeats, fixed-rate ticks and routines (C++20 coroutines).
//
// Sections
//   Owner        what a timer, routine or tween belongs to (a node, or any weak/shared pointer)
//   TimerHandle  cancel / query one scheduled item
//   Routine      coroutine return type and its awaitables (WaitSeconds, WaitRealSeconds,
//                NextFrame, WaitUntil, and co_await of another Routine)
//   Scheduler    the object that steps all of them once per frame
//
// Contract:
//   - Everything belongs to an owner. Once the owner's token expires nothing of it runs again:
//     timers are dropped without firing, routines are destroyed without being resumed (their
//     frames, with every local, are freed at the next Update).
//   - Callbacks and routines run inside Scheduler::Update, on the main thread. They may schedule
//     or cancel anything, themselves included. Items added during an Update first run in the next
//     one (a routine's body runs at once, up to its first suspension, inside Start).
//   - Game time is dt_game (scaled, stops when the game pauses); real time is dt_real.
//   - A callback that throws is logged and skipped; a routine that throws is logged and ended.
#pragma once

#include <coroutine>
#include <functional>
#include <memory>
#include <vector>

#include "engine/node.h"

namespace eng {

// ---- Owner --------------------------------------------------------------------------------

// Converts from a node pointer (its token), an OwnerToken, or any shared/weak pointer.
// A null node or an empty pointer gives an owner that is already gone.
struct Owner {
  OwnerToken token;
  Owner(const Node* node);  // NOLINT: implicit on purpose, so `this` works in widgets and panels
  Owner(OwnerToken t) : token(std::move(t)) {}  // NOLINT
  template <class T>
  Owner(const std::shared_ptr<T>& p) : token(p) {}  // NOLINT
  template <class T>
  Owner(const std::weak_ptr<T>& p) : token(p) {}  // NOLINT
  bool expired() const { return token.expired(); }
};

// True when both tokens name the same owner (also after it expired).
inline bool SameOwner(const OwnerToken& a, const OwnerToken& b) {
  return !a.owner_before(b) && !b.owner_before(a);
}

// ---- TimerHandle --------------------------------------------------------------------------

namespace detail {
struct TimerEntry;
}

// Refers to one delay, repeat, tick or routine. Copyable; empty handles are inactive.
class TimerHandle {
 public:
  TimerHandle() = default;
  explicit TimerHandle(std::weak_ptr<detail::TimerEntry> e) : e_(std::move(e)) {}
  // Stops it for good (no further callback, routine frame freed). Safe on any handle, any time.
  void Cancel();
  // Still scheduled: not fired (for a delay), not cancelled, owner alive.
  bool IsActive() const;

 private:
  std::weak_ptr<detail::TimerEntry> e_;
};

// ---- Routine ------------------------------------------------------------------------------

// Return type of a coroutine stepped by the Scheduler:
//   Routine Blink(Node* n) { for (int i = 0; i < 3; ++i) { ...; co_await WaitSeconds(0.2f); } }
//   scheduler.Start(node, Blink(node));
// A Routine that is never started frees its frame when it is destroyed.
class Routine {
 public:
  struct promise_type;
  using Handle = std::coroutine_handle<promise_type>;

  enum class Wait { None, Frame, GameSeconds, RealSeconds, Until, Child };
  struct promise_type {
    Wait wait = Wait::None;
    double remaining = 0;
    std::function<bool()> until;
    Handle child;  // a nested routine handed over by co_await, until the scheduler takes it
    ~promise_type() {
      if (child) child.destroy();
    }
    Routine get_return_object() { return Routine(Handle::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception();  // logs and ends the routine
  };

  Routine() = default;
  explicit Routine(Handle h) : h_(h) {}
  Routine(Routine&& o) noexcept : h_(o.h_) { o.h_ = {}; }
  Routine& operator=(Routine&& o) noexcept {
    if (this != &o) {
      if (h_) h_.destroy();
      h_ = o.h_;
      o.h_ = {};
    }
    return *this;
  }
  Routine(const Routine&) = delete;
  Routine& operator=(const Routine&) = delete;
  ~Routine() {
    if (h_) h_.destroy();
  }
  bool valid() const { return static_cast<bool>(h_); }
  Handle Release() {
    Handle h = h_;
    h_ = {};
    return h;
  }

  // co_await another routine: it runs to its end as part of this one, then this one resumes
  // in the same frame.
  bool await_ready() const noexcept { return !h_; }
  void await_suspend(Handle parent) noexcept {
    parent.promise().wait = Wait::Child;
    parent.promise().child = Release();
  }
  void await_resume() const noexcept {}

 private:
  Handle h_;
};

// Resumes after `seconds` of game time (at the first frame where they have passed).
struct WaitSeconds {
  float seconds;
  explicit WaitSeconds(float s) : seconds(s) {}
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const noexcept {
    h.promise().wait = Routine::Wait::GameSeconds;
    h.promise().remaining = seconds;
  }
  void await_resume() const noexcept {}
};

// Resumes after `seconds` of real time (unaffected by the time scale and pauses).
struct WaitRealSeconds {
  float seconds;
  explicit WaitRealSeconds(float s) : seconds(s) {}
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const noexcept {
    h.promise().wait = Routine::Wait::RealSeconds;
    h.promise().remaining = seconds;
  }
  void await_resume() const noexcept {}
};

// Resumes in the next frame.
struct NextFrame {
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const noexcept { h.promise().wait = Routine::Wait::Frame; }
  void await_resume() const noexcept {}
};

// Checks pred once per frame, starting with the next one; resumes when it returns true.
// GCC 12 may destroy temporaries of a co_await expression twice: build the awaiter in a named
// local first when its predicate captures anything with a destructor (a shared_ptr, a string):
//   WaitUntil answered([pending] { return pending->done; });
//   co_await answered;
struct WaitUntil {
  std::function<bool()> pred;
  explicit WaitUntil(std::function<bool()> p) : pred(std::move(p)) {}
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) noexcept {
    h.promise().wait = Routine::Wait::Until;
    h.promise().until = std::move(pred);
  }
  void await_resume() const noexcept {}
};

// ---- Scheduler ----------------------------------------------------------------------------

class Scheduler {
 public:
  // At most this many fixed ticks run in one frame; after a longer stall the rest is dropped.
  static constexpr int kMaxFixedStepsPerFrame = 100;

  Scheduler();
  ~Scheduler();  // frees every routine frame; clears Current() if it was this one
  Scheduler(const Scheduler&) = delete;
  Scheduler& operator=(const Scheduler&) = delete;

  // The scheduler game code uses (the app sets it; tests set their own). May be null.
  static Scheduler* Current();
  static void SetCurrent(Scheduler* s);

  // Steps every item once. dt_game: scaled game time; dt_real: real time.
  void Update(float dt_game, float dt_real);

  // Calls fn once after `seconds` (game time, or real time when real_time).
  TimerHandle Delay(Owner owner, float seconds, std::function<void()> fn, bool real_time = false);
  // Calls fn `count` times (-1: until cancelled), first after first_delay (negative: one
  // interval), then every interval. A long frame fires every call it covered, in order.
  // interval <= 0 fires once per frame.
  TimerHandle Repeat(Owner owner, float interval, int count, std::function<void()> fn,
                     float first_delay = -1, bool real_time = false);
  // Calls fn(1 / rate_hz) a whole number of times per frame: as many fixed steps as the game
  // time accumulated so far covers (at most kMaxFixedStepsPerFrame).
  TimerHandle FixedTick(Owner owner, float rate_hz, std::function<void(float fixed_dt)> fn);
  // Runs the routine now up to its first suspension, then once per frame as its waits allow.
  TimerHandle Start(Owner owner, Routine routine);

  // Cancels everything that belongs to owner.
  void CancelAll(Owner owner);
  // Cancels everything.
  void Clear();
  // Items still scheduled (for tests and diagnostics).
  int ActiveCount() const;
  // Real seconds until the next item is due: 0 when one is due now or runs every frame (a
  // routine waiting for the next frame or a condition, a fixed tick, a once-per-frame repeat),
  // infinity when nothing is scheduled. Game-time items count at time_scale (never, at 0).
  double NextDue(float time_scale = 1) const;

 private:
  void Drive(detail::TimerEntry& e, double dt_game, double dt_real, bool fresh);
  TimerHandle Add(std::shared_ptr<detail::TimerEntry> e);
  // One entry's share of an update.
  void Step(detail::TimerEntry& e, double dt_game, double dt_real);

  std::vector<std::shared_ptr<detail::TimerEntry>> entries_;
  bool updating_ = false;
};

// Shorthands on Scheduler::Current() (an error is logged and nothing scheduled when none).
TimerHandle Delay(Owner owner, float seconds, std::function<void()> fn, bool real_time = false);
TimerHandle Repeat(Owner owner, float interval, int count, std::function<void()> fn,
                   float first_delay = -1, bool real_time = false);
TimerHandle StartRoutine(Owner owner, Routine routine);
void CancelTimers(Owner owner);

}  // namespace eng

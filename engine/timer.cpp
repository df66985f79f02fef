/*
 * Keeps delays, repeats, fixed ticks and coroutines in one list of shared entries and advances
 * them each frame. The scheduling calls fill a TimerEntry and add it to entries_; Update hands
 * entries to Step, which moves the clock on and runs the callback, or passes a routine to Drive.
 * Handles hold weak pointers, so they neither extend an entry's life nor dangle. An entry ends
 * when it is marked dead or its owner expires, and either can happen inside its own callback. The
 * free functions at the end forward to the scheduler set with SetCurrent.
 */
#include "engine/timer.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>
#include <string>

#include "engine/log.h"
#include "engine/update_pass.h"

namespace eng {

// Time comparisons allow for float round-off: 12 frames of 1/60 s cover a 0.2 s wait.
static constexpr double kTimeEpsilon = 1e-6;

Owner::Owner(const Node* node) {
  if (node) token = node->token();
}

namespace detail {

struct TimerEntry {
  enum class Kind { Delay, Repeat, Tick, Routine };
  Kind kind = Kind::Delay;
  OwnerToken owner;
  bool real_time = false;
  bool dead = false;
  bool running = false;  // a routine of this entry is executing right now

  // Delay / Repeat
  std::function<void()> fn;
  double elapsed = 0;
  double next_at = 0;
  double interval = 0;
  int count = 1;  // -1 endless
  int fired = 0;
  // Tick
  std::function<void(float)> tick;
  double step = 0;
  double acc = 0;
  // Routine: innermost routine last
  std::vector<Routine::Handle> stack;

  // A child frame goes before the parent that awaits it. The frames must be suspended, because
  // destroying a running coroutine is undefined behaviour.
  void DestroyFrames() {
    while (!stack.empty()) {
      stack.back().destroy();
      stack.pop_back();
    }
  }
  bool Alive() const { return !dead && !owner.expired(); }
  ~TimerEntry() { DestroyFrames(); }
};

}  // namespace detail

using detail::TimerEntry;

namespace {

Scheduler* g_current = nullptr;


template <class Fn>
void SafeCall(const char* what, Fn&& fn) {
  try {
    fn();
  } catch (...) {
    LogError(std::string("timer: ") + what + " callback threw: " + CurrentExceptionText());
  }
}

}  // namespace

// After this returns the coroutine still reaches its final suspension, so Drive sees it as done
// and a waiting parent resumes as after a normal end.
void Routine::promise_type::unhandled_exception() {
  LogError("timer: a routine threw and was ended: " + CurrentExceptionText());
}

// ---- TimerHandle ----

void TimerHandle::Cancel() {
  auto e = e_.lock();
  if (!e || e->dead) return;
  // Set before any frame is destroyed: a destructor of a routine's local that cancels the same
  // entry then returns at the check above.
  e->dead = true;
  e->fn = nullptr;  // never called again; safe even from inside it (the caller holds a copy)
  // A routine cancelling itself is not suspended yet; Drive frees its frames once resume returns.
  if (!e->running) e->DestroyFrames();
}

bool TimerHandle::IsActive() const {
  auto e = e_.lock();
  return e && e->Alive();
}

// ---- Scheduler ----

Scheduler::Scheduler() = default;

Scheduler::~Scheduler() {
  if (g_current == this) g_current = nullptr;
  for (auto& e : entries_) {
    e->dead = true;
    e->DestroyFrames();
  }
}

Scheduler* Scheduler::Current() { return g_current; }
void Scheduler::SetCurrent(Scheduler* s) { g_current = s; }

TimerHandle Scheduler::Add(std::shared_ptr<TimerEntry> e) {
  if (e->owner.expired()) return {};
  TimerHandle h{std::weak_ptr<TimerEntry>(e)};
  entries_.push_back(std::move(e));
  return h;
}

TimerHandle Scheduler::Delay(Owner owner, float seconds, std::function<void()> fn, bool real_time) {
  if (!fn) {
    LogWarning("timer: Delay without a callback ignored");
    return {};
  }
  auto e = std::make_shared<TimerEntry>();
  e->kind = TimerEntry::Kind::Delay;
  e->owner = std::move(owner.token);
  e->real_time = real_time;
  e->fn = std::move(fn);
  // Negative, NaN and infinite waits become 0, which fires at the next step.
  e->next_at = std::isfinite(seconds) ? std::max(0.f, seconds) : 0.f;
  return Add(std::move(e));
}

TimerHandle Scheduler::Repeat(Owner owner, float interval, int count, std::function<void()> fn,
                              float first_delay, bool real_time) {
  if (!fn || count == 0) {
    if (!fn) LogWarning("timer: Repeat without a callback ignored");
    return {};
  }
  if (!std::isfinite(interval)) interval = 0;
  auto e = std::make_shared<TimerEntry>();
  e->kind = TimerEntry::Kind::Repeat;
  e->owner = std::move(owner.token);
  e->real_time = real_time;
  e->fn = std::move(fn);
  e->interval = std::max(0.f, interval);
  e->count = count < 0 ? -1 : count;
  e->next_at = (first_delay < 0 || !std::isfinite(first_delay)) ? e->interval : first_delay;
  return Add(std::move(e));
}

TimerHandle Scheduler::FixedTick(Owner owner, float rate_hz, std::function<void(float)> fn) {
  if (!fn || !(rate_hz > 0) || !std::isfinite(rate_hz)) {
    LogError("timer: FixedTick needs a callback and a positive rate, got " + std::to_string(rate_hz));
    return {};
  }
  auto e = std::make_shared<TimerEntry>();
  e->kind = TimerEntry::Kind::Tick;
  e->owner = std::move(owner.token);
  e->tick = std::move(fn);
  e->step = 1.0 / rate_hz;
  return Add(std::move(e));
}

TimerHandle Scheduler::Start(Owner owner, Routine routine) {
  if (!routine.valid()) return {};
  auto e = std::make_shared<TimerEntry>();
  e->kind = TimerEntry::Kind::Routine;
  e->owner = std::move(owner.token);
  e->stack.push_back(routine.Release());
  if (e->owner.expired()) return {};  // the frame is freed with the entry, never resumed
  TimerHandle h{std::weak_ptr<TimerEntry>(e)};
  // Listed before the body runs, so a CancelAll from inside the body finds it. The local e keeps
  // the entry alive through Drive even if the list changes.
  entries_.push_back(e);
  Drive(*e, 0, 0, /*fresh=*/true);
  return h;
}

// An empty owner matches nothing here, because entries are only added with a live owner.
void Scheduler::CancelAll(Owner owner) {
  for (auto& e : entries_) {
    if (!e->dead && SameOwner(e->owner, owner.token)) TimerHandle(e).Cancel();
  }
}

void Scheduler::Clear() {
  for (auto& e : entries_) TimerHandle(e).Cancel();
}

int Scheduler::ActiveCount() const {
  int n = 0;
  for (const auto& e : entries_) n += e->Alive() ? 1 : 0;
  return n;
}

// Decides whether the innermost routine's wait is over, then resumes until a routine suspends on
// something other than a child. When A awaits B, one call can run A, push B, run B to its end, pop
// it and go on with A. fresh skips the wait check for the first run.
void Scheduler::Drive(TimerEntry& e, double dt_game, double dt_real, bool fresh) {
  if (e.stack.empty()) {
    e.dead = true;
    return;
  }
  if (!fresh) {
    auto& p = e.stack.back().promise();
    switch (p.wait) {
      case Routine::Wait::None:
      case Routine::Wait::Frame:
      case Routine::Wait::Child:
        break;
      case Routine::Wait::GameSeconds:
      case Routine::Wait::RealSeconds:
        // A 0.05 s wait with 0.02 s frames goes 0.03, 0.01, -0.01 and resumes on the third. The
        // overshoot is dropped, since the next wait sets remaining anew.
        p.remaining -= (p.wait == Routine::Wait::GameSeconds) ? dt_game : dt_real;
        if (p.remaining > kTimeEpsilon) return;
        break;
      case Routine::Wait::Until: {
        bool ready = false;
        try {
          ready = !p.until || p.until();
        } catch (...) {
          LogError("timer: a routine's WaitUntil condition threw; the routine was ended: " +
                   CurrentExceptionText());
          e.dead = true;
          e.DestroyFrames();
          return;
        }
        if (!ready) return;
        break;
      }
    }
  }
  // Resume, following nested routines in and out, until the innermost one waits again.
  for (;;) {
    Routine::Handle h = e.stack.back();
    auto& p = h.promise();
    p.wait = Routine::Wait::None;
    p.until = nullptr;
    e.running = true;
    h.resume();
    e.running = false;
    // The body may have cancelled the entry or destroyed its owner. It is suspended again here, so
    // its frame can be freed.
    if (e.dead || e.owner.expired()) {
      e.dead = true;
      e.DestroyFrames();
      return;
    }
    // p lives in the frame, so it must not be used once h is destroyed.
    if (h.done()) {
      h.destroy();
      e.stack.pop_back();
      if (e.stack.empty()) {
        e.dead = true;
        return;
      }
      continue;  // the parent resumes in this frame
    }
    if (p.wait == Routine::Wait::Child) {
      Routine::Handle c = p.child;
      // Ownership moves to the stack; leaving the handle here would make the promise's destructor
      // free the child a second time.
      p.child = {};
      if (c) e.stack.push_back(c);
      continue;
    }
    return;
  }
}

double Scheduler::NextDue(float time_scale) const {
  constexpr double kNever = std::numeric_limits<double>::infinity();
  // Turns remaining time into real seconds: 3 game seconds at time_scale 2 are 1.5. A zero,
  // negative or NaN scale means game time never gets there.
  auto in_real = [time_scale](double game_or_real, bool real_time) {
    if (real_time) return std::max(0.0, game_or_real);
    if (!(time_scale > 0)) return kNever;
    return std::max(0.0, game_or_real / time_scale);
  };
  double due = kNever;
  for (const auto& e : entries_) {
    if (!e->Alive()) continue;
    switch (e->kind) {
      case TimerEntry::Kind::Delay:
        due = std::min(due, in_real(e->next_at - e->elapsed, e->real_time));
        break;
      case TimerEntry::Kind::Repeat:
        due = std::min(due, e->interval <= 0 ? 0.0 : in_real(e->next_at - e->elapsed, e->real_time));
        break;
      case TimerEntry::Kind::Tick:
        // With step 0.02 and 0.015 accumulated, the tick is 0.005 game seconds away.
        due = std::min(due, in_real(e->step - e->acc, false));
        break;
      case TimerEntry::Kind::Routine: {
        if (e->stack.empty()) break;
        const auto& p = e->stack.back().promise();
        if (p.wait == Routine::Wait::GameSeconds || p.wait == Routine::Wait::RealSeconds)
          due = std::min(due, in_real(p.remaining, p.wait == Routine::Wait::RealSeconds));
        else
          due = 0;
        break;
      }
    }
    if (due <= 0) return 0;
  }
  return due;
}

void Scheduler::Update(float dt_game_f, float dt_real_f) {
  const double dt_game = FrameStep(dt_game_f);
  const double dt_real = FrameStep(dt_real_f);
  // The entry is taken by value: a callback may cancel it or add entries (which may reallocate
  // entries_).
  UpdatePass(
      entries_, updating_,
      [&](std::shared_ptr<TimerEntry> e) { Step(*e, dt_game, dt_real); },
      [](const std::shared_ptr<TimerEntry>& e) { return !e->Alive(); });
}

void Scheduler::Step(TimerEntry& entry, double dt_game, double dt_real) {
  TimerEntry* e = &entry;
  if (e->dead) return;
  if (e->owner.expired()) {
    e->dead = true;
    e->DestroyFrames();
    return;
  }
  const double dt = e->real_time ? dt_real : dt_game;
  switch (e->kind) {
    case TimerEntry::Kind::Delay: {
      e->elapsed += dt;
      if (e->elapsed + kTimeEpsilon >= e->next_at) {
        // Dead before the call, so the handle is already inactive inside the callback.
        e->dead = true;
        auto fn = std::move(e->fn);
        SafeCall("delay", fn);
      }
      break;
    }
    case TimerEntry::Kind::Repeat: {
      e->elapsed += dt;
      const bool once_per_frame = e->interval <= 0;
      // A 1 s frame with interval 0.25 makes four calls. Alive is tested each time because a
      // callback may cancel the entry or destroy its owner.
      while (e->Alive() && e->elapsed + kTimeEpsilon >= e->next_at) {
        ++e->fired;
        if (e->count >= 0 && e->fired >= e->count) e->dead = true;
        auto fn = e->fn;  // a copy: the callback may cancel (and clear) the entry
        if (fn) SafeCall("repeat", fn);
        // Counted from the previous due time, not from now, so late frames do not shift the
        // rhythm.
        e->next_at += e->interval;
        // With interval 0 next_at would never pass elapsed and the loop would not end.
        if (once_per_frame) break;
      }
      break;
    }
    case TimerEntry::Kind::Tick: {
      e->acc += dt_game;
      // With step 0.02 and acc 0.05 this gives 2 steps and leaves 0.01 for the next frame.
      int steps = static_cast<int>(std::floor((e->acc + kTimeEpsilon) / e->step));
      if (steps > kMaxFixedStepsPerFrame) {
        e->acc = e->step * kMaxFixedStepsPerFrame;  // drop the rest of a long stall
        steps = kMaxFixedStepsPerFrame;
      }
      if (steps > 0) {
        auto fn = e->tick;  // a copy: the callback may cancel the entry
        for (int k = 0; k < steps && e->Alive(); ++k) {
          e->acc -= e->step;
          SafeCall("fixed tick", [&] { fn(static_cast<float>(e->step)); });
        }
      }
      // The epsilon can grant a step slightly early and leave acc just below zero.
      if (e->acc < 0) e->acc = 0;
      break;
    }
    case TimerEntry::Kind::Routine:
      Drive(*e, dt_game, dt_real, false);
      break;
  }
}

// ---- shorthands ----

namespace {
Scheduler* CurrentOrLog(const char* what) {
  Scheduler* s = Scheduler::Current();
  if (!s) LogError(std::string("timer: ") + what + " called with no current Scheduler");
  return s;
}
}  // namespace

TimerHandle Delay(Owner owner, float seconds, std::function<void()> fn, bool real_time) {
  Scheduler* s = CurrentOrLog("Delay");
  return s ? s->Delay(std::move(owner), seconds, std::move(fn), real_time) : TimerHandle();
}

TimerHandle Repeat(Owner owner, float interval, int count, std::function<void()> fn,
                   float first_delay, bool real_time) {
  Scheduler* s = CurrentOrLog("Repeat");
  return s ? s->Repeat(std::move(owner), interval, count, std::move(fn), first_delay, real_time)
           : TimerHandle();
}

TimerHandle StartRoutine(Owner owner, Routine routine) {
  // Without a scheduler the by-value routine frees its frame on return.
  Scheduler* s = CurrentOrLog("StartRoutine");
  return s ? s->Start(std::move(owner), std::move(routine)) : TimerHandle();
}

void CancelTimers(Owner owner) {
  if (Scheduler* s = Scheduler::Current()) s->CancelAll(std::move(owner));
}

}  // namespace eng

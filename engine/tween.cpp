// Tween timing: a tween's time through its chain of pieces (delay, RepeatWrap, EaseWrap, body; see
// engine/tween_internal.h). Sections: Tween (Goto, Update, start, end, callbacks), RepeatWrap,
// EaseWrap. The bodies live in tween_targets.cpp, sequences in tween_sequence.cpp, handles and
// the manager in tween_manager.cpp.
#include <algorithm>
#include <cmath>
#include <exception>
#include <string>

#include "engine/log.h"
#include "engine/tween_internal.h"

namespace eng {

// ---- Tween --------------------------------------------------------------------------------

// Seconds in: the delay is a leading interval, the rest goes to the repeat as t over all its
// loops (as seconds when endless). Then OnUpdate, and the end when the position reached it.
void Tween::Goto(double p, bool silent) {
  if (Gone()) {
    killed = true;
    return;
  }
  const double total = Total();
  if (p >= total - kTweenEps) p = total;
  if (p < 0) p = 0;
  if (p < delay && p >= delay - kTweenEps) p = delay;
  const double prev = pos;
  pos = p;
  if (p < delay) {
    // Played back into the delay: the start values show again.
    if (started && p < prev) {
      RepeatWrap(*this).Show(0, 0);
      loop_done = 0;
    }
    completed = false;
    return;
  }
  if (!StartOnce()) return;
  const double local = p - delay;
  bool alive;
  if (loops < 0) {
    alive = RepeatWrap(*this).Step(local, silent);
  } else {
    const double span = static_cast<double>(duration) * loops;
    alive = RepeatWrap(*this).Update(span > 0 && local < span ? local / span : 1.0, silent);
  }
  if (!alive) return;
  if (!silent && !Fire(on_update, "OnUpdate")) return;
  if (loops >= 0 && p >= total) {
    if (!completed && !silent) Complete();
  } else {
    completed = false;
  }
}

void Tween::Update(double t, bool silent) { Goto(t >= 1 ? Total() : t * Total(), silent); }

bool Tween::StartOnce() {
  if (started) return true;
  started = true;
  if (Capture()) return true;
  killed = true;
  return false;
}

void Tween::Complete() {
  completed = true;
  if (!Fire(on_step, "OnStepComplete")) return;
  Fire(on_complete, "OnComplete");
}

void Tween::ResetToStart() {
  if (started && !Gone()) RepeatWrap(*this).Show(0, 0);
  pos = 0;
  loop_done = 0;
  completed = false;
}

void Tween::CompleteNow() {
  if (completed || Gone()) return;
  if (loops >= 0) {
    Goto(Total());
    return;
  }
  if (!StartOnce()) return;
  RepeatWrap(*this).Show(loop_done, 1.0);
  Complete();
}

bool Tween::Fire(const std::function<void()>& fn, const char* what) {
  if (Gone()) return false;
  if (!fn) return true;
  auto copy = fn;  // the callback may replace or clear its own slot
  try {
    copy();
  } catch (...) {
    LogError(std::string("tween: ") + what + " callback threw: " + CurrentExceptionText());
  }
  return !Gone();
}

// ---- RepeatWrap ----------------------------------------------------------------------------

namespace {
// Loop index and progress from a count of loops n (near-integers count as the boundary).
double SnapToBoundary(double n) {
  const double nearest = std::round(n);
  return std::fabs(n - nearest) < kTweenEps ? nearest : n;
}
}  // namespace

RepeatWrap::LoopPoint RepeatWrap::At(double t) const {
  if (tw_.duration <= 0) return {std::max(tw_.loops - 1, 0), 1};
  if (t >= 1) return {tw_.loops - 1, 1};
  const double n = SnapToBoundary(t * tw_.loops);
  const double fl = std::floor(n);
  return {static_cast<int>(fl), n - fl};
}

RepeatWrap::LoopPoint RepeatWrap::AtSeconds(double seconds) const {
  if (tw_.duration <= 0) return {0, 1};
  const double n = SnapToBoundary(seconds / tw_.duration);
  const double fl = std::floor(n);
  return {fl > 1e9 ? 1000000000 : static_cast<int>(fl), n - fl};
}

void RepeatWrap::Show(int loop, double t) const {
  const bool backwards = tw_.loop_type == LoopType::Yoyo && (loop & 1);
  EaseWrap(tw_).Update(loop, backwards ? 1 - t : t);
}

bool RepeatWrap::Play(LoopPoint at, bool silent) {
  if (at.loop < tw_.loop_done) {
    tw_.loop_done = at.loop;  // played backwards into an earlier loop
  } else {
    // After an enormous stall an endless tween skips straight to the loop it reached.
    if (at.loop - tw_.loop_done > 1000) tw_.loop_done = at.loop - 1;
    while (tw_.loop_done < at.loop) {
      Show(tw_.loop_done, 1.0);
      if (!silent && !tw_.Fire(tw_.on_step, "OnStepComplete")) return false;
      ++tw_.loop_done;
      if (tw_.loop_type != LoopType::Yoyo) tw_.OnLoopRestart();
      if (tw_.Gone()) return false;
    }
  }
  Show(at.loop, at.t);
  return !tw_.Gone();
}

// ---- EaseWrap ------------------------------------------------------------------------------

// Linear passes t on untouched, so a sequence's timeline keeps full precision.
void EaseWrap::Update(int loop, double t) const {
  const double k = tw_.ease == Ease::Linear ? t : Evaluate(tw_.ease, static_cast<float>(t));
  tw_.Apply(loop, k);
}

}  // namespace eng

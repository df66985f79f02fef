// The update pass the Scheduler and the TweenManager share.
#pragma once

#include <algorithm>
#include <cmath>
#include <vector>

namespace eng {

// A frame's time step as the managers take it: negative or not finite counts as no time.
inline double FrameStep(float dt) { return std::isfinite(dt) ? std::max(0.f, dt) : 0.0; }

// Runs step(entries[i]) on each entry present when the pass began (entries a callback adds wait
// for the next pass), then, unless this pass runs inside another (an update called from a
// callback), drops the entries done() says are finished. `updating` marks a pass in progress.
// A callback may add entries and so move the vector: step takes its entry by value, or reads what
// it needs from the reference before it runs a callback.
template <class Entry, class Step, class Done>
void UpdatePass(std::vector<Entry>& entries, bool& updating, Step&& step, Done&& done) {
  const bool outer = !updating;
  updating = true;
  const size_t n = entries.size();
  for (size_t i = 0; i < n; ++i) step(entries[i]);
  if (!outer) return;
  updating = false;
  std::erase_if(entries, done);
}

}  // namespace eng

// What callers hold and what steps the tweens. Sections: killing and the current manager
// (shared with the factories), Handles (TweenHandleBase's setters and queries, KillTweens),
// TweenManager (the per-frame update).
#include <algorithm>
#include <cmath>
#include <string>

#include "engine/log.h"
#include "engine/tween_internal.h"
#include "engine/update_pass.h"

namespace eng {

// Killing only sets a flag: the entry stays in the manager's list until the removal test at the
// end of an update pass drops it. A plain kill takes effect at once, even from the tween's own
// callback, while a completing kill requested there is left to TweenManager::Update, which
// performs it once Goto has returned.
void KillTween(Tween& t, bool complete) {
  if (t.killed) return;
  if (complete) {
    if (t.busy) {
      t.pending_complete = true;
      return;
    }
    // Completion callbacks run in here, so a Kill(true) from one of them on this same tween only
    // sets pending_complete instead of starting CompleteNow again.
    t.busy = true;
    t.CompleteNow();
    t.busy = false;
  }
  t.killed = true;
}

TweenManager* ManagerFor(const char* what) {
  TweenManager* m = TweenManager::Current();
  if (!m) LogError(std::string("tween: ") + what + " called with no current TweenManager");
  return m;
}

// ---- Handles ------------------------------------------------------------------------------

template <class S>
S& TweenHandleBase<S>::SetEase(Ease e) {
  if (auto t = t_.lock()) t->ease = e;
  return static_cast<S&>(*this);
}
template <class S>
S& TweenHandleBase<S>::SetDelay(float seconds) {
  // SafeDuration turns a negative, infinite or NaN delay into 0.
  if (auto t = t_.lock()) t->delay = SafeDuration(seconds);
  return static_cast<S&>(*this);
}
template <class S>
S& TweenHandleBase<S>::SetLoops(int count, LoopType type) {
  if (auto t = t_.lock()) {
    // Every negative count becomes -1 and 0 becomes 1, so -5 means endless and Total() never
    // multiplies by zero loops.
    t->loops = count < 0 ? -1 : std::max(count, 1);
    t->loop_type = type;
    // An endless child would have an infinite Total(), so ChildT's local / total would stay at 0
    // and the child would never advance.
    if (t->loops < 0 && t->parent) {
      LogWarning("tween: an endless tween inside a sequence plays once");
      t->loops = 1;
    }
  }
  return static_cast<S&>(*this);
}
template <class S>
S& TweenHandleBase<S>::SetRelative(bool relative) {
  if (auto t = t_.lock()) t->relative = relative;
  return static_cast<S&>(*this);
}
template <class S>
S& TweenHandleBase<S>::SetUpdate(bool real_time) {
  if (auto t = t_.lock()) t->real_time = real_time;
  return static_cast<S&>(*this);
}
template <class S>
S& TweenHandleBase<S>::OnComplete(std::function<void()> fn) {
  if (auto t = t_.lock()) t->on_complete = std::move(fn);
  return static_cast<S&>(*this);
}
template <class S>
S& TweenHandleBase<S>::OnUpdate(std::function<void()> fn) {
  if (auto t = t_.lock()) t->on_update = std::move(fn);
  return static_cast<S&>(*this);
}
template <class S>
S& TweenHandleBase<S>::OnStepComplete(std::function<void()> fn) {
  if (auto t = t_.lock()) t->on_step = std::move(fn);
  return static_cast<S&>(*this);
}


template <class S>
void TweenHandleBase<S>::Kill(bool complete) const {
  auto t = t_.lock();
  if (!t) return;
  if (t->parent) {
    LogWarning("tween: Kill on a tween inside a sequence is ignored (kill the sequence)");
    return;
  }
  KillTween(*t, complete);
}
template <class S>
void TweenHandleBase<S>::Pause() const {
  if (auto t = t_.lock()) t->paused = true;
}
template <class S>
void TweenHandleBase<S>::Play() const {
  if (auto t = t_.lock()) t->paused = false;
}
template <class S>
bool TweenHandleBase<S>::IsActive() const {
  auto t = t_.lock();
  if (!t || t->killed || t->completed || t->owner.expired()) return false;
  // A child also needs every enclosing sequence to be active, which ActiveChain checks up to the
  // outermost one.
  return !t->parent || t->parent->ActiveChain();
}
template <class S>
bool TweenHandleBase<S>::IsPlaying() const {
  if (!IsActive()) return false;
  auto t = t_.lock();
  // Pausing any enclosing sequence stops the child too, though the child's own flag stays clear.
  return !t->paused && !(t->parent && t->parent->PausedChain());
}
template <class S>
double TweenHandleBase<S>::TotalDuration() const {
  auto t = t_.lock();
  return t ? t->Total() : 0.0;
}
template <class S>
double TweenHandleBase<S>::Elapsed() const {
  auto t = t_.lock();
  // The manager advances elapsed for top-level tweens only; a child is driven by its sequence, so
  // its last rendered position is the time played.
  return t ? (t->parent ? t->pos : t->elapsed) : 0.0;
}

// The member templates are defined in this file alone, so both handle types must be instantiated
// here for other files to link.
template class TweenHandleBase<TweenHandle>;
template class TweenHandleBase<SequenceHandle>;

void KillTweens(const Node* node, bool complete) {
  if (node) KillTweens(node->token(), complete);
}

void KillTweens(const OwnerToken& owner, bool complete) {
  // Having no current manager is silently accepted here, unlike in the factories, which go through
  // ManagerFor.
  if (TweenManager* m = TweenManager::Current()) m->KillAll(owner, complete);
}

// ---- TweenManager -------------------------------------------------------------------------

namespace {
TweenManager* g_current = nullptr;
}

TweenManager::TweenManager() = default;

TweenManager::~TweenManager() {
  // Destroying a manager that is no longer current must leave its successor in place.
  if (g_current == this) g_current = nullptr;
}

TweenManager* TweenManager::Current() { return g_current; }
void TweenManager::SetCurrent(TweenManager* m) { g_current = m; }

// The list takes over the caller's reference and handles get only a weak one, so dropping the
// entry empties them unless a sequence also holds the tween.
std::weak_ptr<Tween> TweenManager::Add(std::shared_ptr<Tween> t) {
  if (!t || t->owner.expired()) return {};
  std::weak_ptr<Tween> w = t;
  tweens_.push_back(std::move(t));
  return w;
}

void TweenManager::Update(float dt_game, float dt_real) {
  const double g = FrameStep(dt_game);
  const double r = FrameStep(dt_real);
  UpdatePass(
      tweens_, updating_,
      [g, r](const std::shared_ptr<Tween>& entry) {
        // Entries are only removed after the pass, so the tween outlives its own callbacks.
        Tween* t = entry.get();
        // A tween placed in a sequence is still listed here until the pass drops it; stepping it
        // as well would advance it twice.
        if (t->killed || t->completed || t->parent) return;
        if (t->owner.expired()) {
          t->killed = true;
          return;
        }
        if (t->paused) return;
        // Goto takes the total time played, not a step, so a long frame lands directly on the time
        // reached.
        t->elapsed += t->real_time ? r : g;
        t->busy = true;
        t->Goto(t->elapsed);
        t->busy = false;
        if (t->pending_complete) {
          t->pending_complete = false;
          KillTween(*t, true);
        }
      },
      [](const std::shared_ptr<Tween>& t) { return t->killed || t->completed || t->parent || t->owner.expired(); });
}

void TweenManager::KillAll(const OwnerToken& owner, bool complete) {
  // The count is read once, so tweens that completion callbacks add during the loop are not
  // killed.
  const size_t n = tweens_.size();
  for (size_t i = 0; i < n; ++i) {
    // This copy keeps the tween alive and reachable even if a callback adds tweens and the vector
    // reallocates.
    std::shared_ptr<Tween> t = tweens_[i];
    if (!t->parent && !t->killed && SameOwner(t->owner, owner)) KillTween(*t, complete);
  }
}

void TweenManager::Clear() {
  for (auto& t : tweens_) t->killed = true;
  // During a pass the list must not be emptied under the iteration; the killed flags make the pass
  // skip the entries and then remove them.
  if (!updating_) tweens_.clear();
}

// Paused tweens count here, whereas FrameChangingCount leaves them out through Running().
int TweenManager::RunningCount() const {
  int c = 0;
  for (const auto& t : tweens_)
    c += (!t->killed && !t->completed && !t->parent && !t->owner.expired()) ? 1 : 0;
  return c;
}

Tween::FrameEffect Tween::EffectOn(const Node& root) const {
  if (!target || on_complete || on_update || on_step) return FrameEffect::Picture;
  if (!target->active_self()) return FrameEffect::None;
  const Node* top = target;
  bool decorative = target->decorative;
  float alpha = 1;
  // Multiplies group_alpha over the ancestors only, so a node whose own group_alpha is 0 still
  // counts while it fades in. Ancestors at 0.02 and 0.04 give 0.0008, below the limit, hence None.
  // When the loop ends, top is the node without a parent.
  for (const Node* p = top->parent(); p; top = p, p = p->parent()) {
    alpha *= p->group_alpha;
    if (!p->active_self() || alpha <= 0.001f) return FrameEffect::None;
    decorative = decorative || p->decorative;
  }
  // The root passed in must be the very top of the tree: for a node inside a larger tree, top ends
  // above it and the result is None.
  if (top != &root) return FrameEffect::None;
  return decorative ? FrameEffect::Decoration : FrameEffect::Picture;
}

int TweenManager::FrameChangingCount(const Node& root, bool* decoration) const {
  int c = 0;
  for (const auto& t : tweens_) {
    if (!t->Running()) continue;
    Tween::FrameEffect e = t->EffectOn(root);
    c += e == Tween::FrameEffect::Picture ? 1 : 0;
    // The flag is only ever raised, so the caller has to clear it beforehand.
    if (decoration && e == Tween::FrameEffect::Decoration) *decoration = true;
  }
  return c;
}

int TweenManager::CountFor(const OwnerToken& owner) const {
  int c = 0;
  for (const auto& t : tweens_)
    c += (!t->killed && !t->completed && !t->parent && SameOwner(t->owner, owner)) ? 1 : 0;
  return c;
}

}  // namespace eng

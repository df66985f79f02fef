// Sequences: a timeline of child tweens (SequenceTween's body) and SequenceHandle's placing of
// children on it. The sequence's own delay, loops and ease come from the shared timing chain
// (tween.cpp); its body turns eased progress into timeline time and updates each child at t in
// 0..1 of the child's own time, so a child that a long frame skips past still gets update(1).
// Sections: SequenceTween (the timeline body), SequenceHandle (placing children; the factory).
#include <algorithm>
#include <cmath>
#include <string>

#include "engine/log.h"
#include "engine/tween_internal.h"

namespace eng {

// ---- SequenceTween ------------------------------------------------------------------------

bool SequenceTween::Contains(const Tween* t) const {
  for (const auto& c : children) {
    if (c.tween.get() == t) return true;
    if (c.tween->IsSequence() && static_cast<const SequenceTween*>(c.tween.get())->Contains(t))
      return true;
  }
  return false;
}

bool SequenceTween::Capture() {
  std::stable_sort(children.begin(), children.end(),
                   [](const Child& a, const Child& b) { return a.at < b.at; });
  return true;
}

namespace {
// A child's place on the timeline as t in 0..1 of its own time (a zero-length child is at 1).
double ChildT(double local, const Tween& child) {
  const double total = child.Total();
  return total > 0 && local < total ? local / total : 1.0;
}
}  // namespace

// Forward: children in timeline order, each up to where the timeline now is (update(1) for
// those it passed). Backward (a Yoyo loop's second half): in reverse order and silently;
// children not reached yet go back to their start.
void SequenceTween::Apply(int, double k) {
  const double target = std::clamp(k, 0.0, 1.0) * duration;
  if (target >= cur_) {
    cur_ = target;
    for (auto& c : children) {
      double local = target - c.at;
      if (local < -kTweenEps) break;
      local = std::max(local, 0.0);
      Tween& t = *c.tween;
      if (t.killed || (t.completed && local >= t.Total())) continue;
      t.Update(ChildT(local, t));
      if (Gone()) return;
    }
  } else {
    cur_ = target;
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
      Tween& t = *it->tween;
      if (t.killed) continue;
      const double local = target - it->at;
      if (local < 0)
        t.ResetToStart();
      else
        t.Update(ChildT(local, t), /*silent=*/true);
      if (Gone()) return;
    }
  }
}

void SequenceTween::OnLoopRestart() {
  for (auto it = children.rbegin(); it != children.rend(); ++it)
    if (!it->tween->killed) it->tween->ResetToStart();
  cur_ = 0;
}

// ---- SequenceHandle -----------------------------------------------------------------------

SequenceHandle& SequenceHandle::Place(float at, std::shared_ptr<Tween> c, bool join) {
  auto s_base = t_.lock();
  if (!s_base) return *this;
  auto* s = static_cast<SequenceTween*>(s_base.get());
  if (!c) {
    LogWarning("tween: a tween that is already gone was not added to the sequence");
    return *this;
  }
  if (s->started) {
    LogWarning("tween: a sequence cannot take new tweens after it started");
    return *this;
  }
  if (c.get() == s || c->parent || c->started ||
      (c->IsSequence() && static_cast<SequenceTween*>(c.get())->Contains(s))) {
    LogWarning("tween: this tween cannot be added to the sequence (already placed or started)");
    return *this;
  }
  if (c->loops < 0) {
    LogWarning("tween: an endless tween inside a sequence plays once");
    c->loops = 1;
  }
  if (join) at = static_cast<float>(s->last_start);
  if (!std::isfinite(at) || at < 0) at = 0;
  c->parent = s;
  s->children.push_back({at, c});
  s->last_start = at;
  s->duration = static_cast<float>(std::max<double>(s->duration, at + c->Total()));
  return *this;
}

SequenceHandle& SequenceHandle::Append(const TweenHandle& t) {
  auto s = t_.lock();
  return Place(s ? s->duration : 0.f, t.ptr().lock(), false);
}
SequenceHandle& SequenceHandle::Append(const SequenceHandle& s) { return Append(TweenHandle(s)); }
SequenceHandle& SequenceHandle::Join(const TweenHandle& t) { return Place(0, t.ptr().lock(), true); }
SequenceHandle& SequenceHandle::Join(const SequenceHandle& s) { return Join(TweenHandle(s)); }
SequenceHandle& SequenceHandle::Insert(float at, const TweenHandle& t) { return Place(at, t.ptr().lock(), false); }
SequenceHandle& SequenceHandle::Insert(float at, const SequenceHandle& s) {
  return Insert(at, TweenHandle(s));
}

SequenceHandle& SequenceHandle::AppendInterval(float seconds) {
  auto s = t_.lock();
  if (!s) return *this;
  if (s->started) {
    LogWarning("tween: a sequence cannot change after it started");
    return *this;
  }
  static_cast<SequenceTween*>(s.get())->last_start = s->duration;
  s->duration += SafeDuration(seconds);
  return *this;
}

SequenceHandle& SequenceHandle::InsertCallback(float at, std::function<void()> fn) {
  auto s = t_.lock();
  if (!s) return *this;
  auto cb = std::make_shared<CallbackTween>();
  cb->owner = s->owner;
  cb->on_complete = std::move(fn);
  cb->ease = Ease::Linear;
  return Place(at, std::move(cb), false);
}

SequenceHandle& SequenceHandle::AppendCallback(std::function<void()> fn) {
  auto s = t_.lock();
  return InsertCallback(s ? s->duration : 0.f, std::move(fn));
}

SequenceHandle Sequence(Owner owner) {
  TweenManager* m = ManagerFor("Sequence");
  if (!m) return {};
  auto s = std::make_shared<SequenceTween>();
  s->owner = std::move(owner.token);
  s->ease = Ease::Linear;
  return SequenceHandle(m->Add(std::move(s)));
}

}  // namespace eng

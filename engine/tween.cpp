// Tween internals. Sections: Tween base (loops, delay, callbacks), value / path / punch tweens,
// sequences, handles, factories, manager.
#include "engine/tween.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>
#include <string>

#include "engine/log.h"

namespace eng {

namespace {


// Positions within this of a boundary count as on it: 12 frames of 1/60 s finish a 0.2 s tween.
constexpr double kEps = 1e-6;

float SafeDuration(float d) { return std::isfinite(d) && d > 0 ? d : 0.f; }

// Arithmetic on the value types tweens interpolate.
inline float Add(float a, float b) { return a + b; }
inline float Sub(float a, float b) { return a - b; }
inline float Mul(float a, float s) { return a * s; }
inline Vec2 Add(Vec2 a, Vec2 b) { return a + b; }
inline Vec2 Sub(Vec2 a, Vec2 b) { return a - b; }
inline Vec2 Mul(Vec2 a, float s) { return a * s; }
inline Color Add(Color a, Color b) { return {a.r + b.r, a.g + b.g, a.b + b.b, a.a + b.a}; }
inline Color Sub(Color a, Color b) { return {a.r - b.r, a.g - b.g, a.b - b.b, a.a - b.a}; }
inline Color Mul(Color a, float s) { return {a.r * s, a.g * s, a.b * s, a.a * s}; }
inline float Magnitude(float v) { return std::fabs(v); }
inline float Magnitude(Vec2 v) { return v.Length(); }
template <class T>
T ClampMagnitude(T v, float max_len) {
  float len = Magnitude(v);
  return len > max_len && len > 0 ? Mul(v, max_len / len) : v;
}

}  // namespace

class SequenceTween;

// ---- Tween base ---------------------------------------------------------------------------

class Tween {
 public:
  virtual ~Tween() = default;

  // Configuration (set right after creation).
  OwnerToken owner;
  Ease ease = Ease::OutQuad;
  float delay = 0;
  float duration = 0;
  int loops = 1;  // -1 endless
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
  double pos = 0;                 // last position rendered, delay included
  int loop_done = 0;              // loops finished so far

  double Total() const {
    return loops < 0 ? std::numeric_limits<double>::infinity()
                     : static_cast<double>(delay) + static_cast<double>(duration) * loops;
  }
  bool Gone() const { return killed || owner.expired(); }
  virtual bool IsSequence() const { return false; }

  // Renders position p (seconds since the tween was played, delay included). Forward moves
  // fire callbacks; silent moves (a sequence playing backwards) do not.
  void Goto(double p, bool silent = false);
  // Back to the state before it started (start values rendered if they were captured).
  void ResetToStart();
  // Jumps to the end and fires the completion callbacks (an endless tween ends its loop).
  void CompleteNow();

 private:
  // The steps of Goto, one layer each.
  struct LoopPoint {
    int loop;
    double t;  // progress within the loop, 0..1
  };
  double ClampPosition(double p) const;  // onto the ends and the delay's edge
  void WaitInDelay(bool rewound);        // the delay: nothing plays yet
  bool StartOnce();                      // captures the start values; false when unusable
  LoopPoint LoopAt(double local) const;  // the repeat: which loop a time after the delay is in
  bool PassLoops(int loop, bool silent); // ends the loops passed on the way; false when gone
  void Complete();                       // the end's callbacks

 protected:
  // Reads the start values; false when the target is unusable.
  virtual bool Capture() { return true; }
  // Renders loop `loop` at directed progress u in 0..1 (before the ease).
  virtual void Render(int loop, double u) = 0;
  // Restart / Incremental loop boundary (sequences rewind their children).
  virtual void OnLoopRestart() {}
  float Eased(double u) const { return Evaluate(ease, static_cast<float>(u)); }
  void RenderLoop(int loop, double t) {
    double u = (loop_type == LoopType::Yoyo && (loop & 1)) ? 1 - t : t;
    Render(loop, u);
  }
  // Calls fn unless the tween is gone; false when it is gone afterwards.
  bool Fire(const std::function<void()>& fn, const char* what) {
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
};

// Goto plays the layers of a tween one after the other, each in its own step: the delay, the
// first start, the repeats (which loop a position falls in, and the loops passed on the way),
// the loop's direction and ease (RenderLoop), then the end.
void Tween::Goto(double p, bool silent) {
  if (Gone()) {
    killed = true;
    return;
  }
  p = ClampPosition(p);
  const double prev = pos;
  pos = p;
  if (p < delay) {
    WaitInDelay(p < prev);
    return;
  }
  if (!StartOnce()) return;
  const LoopPoint at = LoopAt(p - delay);
  if (!PassLoops(at.loop, silent)) return;
  RenderLoop(at.loop, at.t);
  if (Gone()) return;
  if (!silent && !Fire(on_update, "OnUpdate")) return;
  if (loops >= 0 && p >= Total()) {
    if (!completed && !silent) Complete();
  } else {
    completed = false;
  }
}

double Tween::ClampPosition(double p) const {
  const double total = Total();
  if (p >= total - kEps) p = total;
  if (p < 0) p = 0;
  if (p < delay && p >= delay - kEps) p = delay;
  return p;
}

void Tween::WaitInDelay(bool rewound) {
  // Played back into the delay: the start values show again.
  if (started && rewound) {
    RenderLoop(0, 0);
    loop_done = 0;
  }
  completed = false;
}

bool Tween::StartOnce() {
  if (started) return true;
  started = true;
  if (Capture()) return true;
  killed = true;
  return false;
}

Tween::LoopPoint Tween::LoopAt(double local) const {
  if (duration <= 0) return {loops < 0 ? 0 : std::max(loops - 1, 0), 1};
  if (loops >= 0 && local >= static_cast<double>(duration) * loops) return {loops - 1, 1};
  double n = local / duration;
  const double nearest = std::round(n);
  if (std::fabs(n - nearest) < kEps) n = nearest;
  const double fl = std::floor(n);
  return {fl > 1e9 ? 1000000000 : static_cast<int>(fl), n - fl};
}

bool Tween::PassLoops(int loop, bool silent) {
  if (loop < loop_done) {
    loop_done = loop;
    return true;
  }
  // After an enormous stall an endless tween skips straight to the loop it reached.
  if (loop - loop_done > 1000) loop_done = loop - 1;
  while (loop_done < loop) {
    RenderLoop(loop_done, 1.0);
    if (!silent && !Fire(on_step, "OnStepComplete")) return false;
    ++loop_done;
    if (loop_type != LoopType::Yoyo) OnLoopRestart();
    if (Gone()) return false;
  }
  return true;
}

void Tween::Complete() {
  completed = true;
  if (!Fire(on_step, "OnStepComplete")) return;
  Fire(on_complete, "OnComplete");
}

void Tween::ResetToStart() {
  if (started && !Gone()) RenderLoop(0, 0);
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
  RenderLoop(loop_done, 1.0);
  Complete();
}

// ---- Value tweens -------------------------------------------------------------------------

template <class T>
class ValueTween : public Tween {
 public:
  std::function<T()> get;  // null: the start value is `from`
  std::function<void(const T&)> set;
  T from{}, to{};

 protected:
  bool Capture() override {
    start_ = get ? get() : from;
    end_ = relative ? Add(start_, to) : to;
    return static_cast<bool>(set);
  }
  void Render(int loop, double u) override {
    T d = Sub(end_, start_);
    float k = Eased(u);
    if (loop_type == LoopType::Incremental) k += static_cast<float>(loop);
    set(Add(start_, Mul(d, k)));
  }

 private:
  T start_{}, end_{};
};

// ---- Path tween ---------------------------------------------------------------------------

class PathTween : public Tween {
 public:
  Node* node = nullptr;
  bool local = false;
  std::vector<Vec2> waypoints;
  PathType type = PathType::Linear;
  int resolution = 10;

 protected:
  bool Capture() override {
    Vec2 s = local ? node->LocalPosition() : node->WorldPosition();
    pts_.assign(1, s);
    for (Vec2 w : waypoints) pts_.push_back(relative ? s + w : w);
    BuildTable();
    return true;
  }
  void Render(int loop, double u) override {
    float e = std::clamp(Eased(u), 0.f, 1.f);
    Vec2 p = PointAt(e);
    if (loop_type == LoopType::Incremental) p += (pts_.back() - pts_.front()) * static_cast<float>(loop);
    if (local)
      node->SetLocalPosition(p);
    else
      node->SetWorldPosition(p);
  }

 private:
  struct Sample {
    float len;  // path length from the start up to here
    int seg;
    float u;
  };

  Vec2 Eval(int i, float u) const {
    const int n = static_cast<int>(pts_.size());
    const Vec2 p1 = pts_[i], p2 = pts_[i + 1];
    if (u <= 0) return p1;
    if (u >= 1) return p2;
    if (type == PathType::Linear) return Lerp(p1, p2, u);
    const Vec2 p0 = pts_[std::max(i - 1, 0)];
    const Vec2 p3 = pts_[std::min(i + 2, n - 1)];
    const float u2 = u * u, u3 = u2 * u;
    return (p1 * 2 + (p2 - p0) * u + (p0 * 2 - p1 * 5 + p2 * 4 - p3) * u2 +
            (p1 * 3 - p0 - p2 * 3 + p3) * u3) *
           0.5f;
  }

  void BuildTable() {
    table_.clear();
    table_.push_back({0, 0, 0});
    const int steps = type == PathType::Linear ? 1 : std::max(1, resolution);
    float len = 0;
    for (int i = 0; i + 1 < static_cast<int>(pts_.size()); ++i) {
      Vec2 prev = pts_[i];
      for (int k = 1; k <= steps; ++k) {
        float u = static_cast<float>(k) / steps;
        Vec2 q = Eval(i, u);
        len += (q - prev).Length();
        table_.push_back({len, i, u});
        prev = q;
      }
    }
    total_len_ = len;
  }

  Vec2 PointAt(float e) const {
    if (pts_.size() < 2 || total_len_ <= 0 || e >= 1) return pts_.back();
    if (e <= 0) return pts_.front();
    const float d = e * total_len_;
    auto it = std::lower_bound(table_.begin() + 1, table_.end(), d,
                               [](const Sample& s, float v) { return s.len < v; });
    if (it == table_.end()) return pts_.back();
    const Sample& b = *it;
    const Sample& a = *(it - 1);
    const float span = b.len - a.len;
    const float f = span > 0 ? (d - a.len) / span : 1.f;
    const float ua = (a.seg == b.seg) ? a.u : 0.f;
    return Eval(b.seg, ua + (b.u - ua) * f);
  }

  std::vector<Vec2> pts_;
  std::vector<Sample> table_;
  float total_len_ = 0;
};

// ---- Punch tween --------------------------------------------------------------------------

template <class T>
class PunchTween : public Tween {
 public:
  std::function<T()> get;
  std::function<void(const T&)> set;
  T punch{};
  int vibrato = 10;
  float elasticity = 1;

 protected:
  bool Capture() override {
    start_ = get();
    // Swings: out by the punch, then alternately back (scaled by elasticity) and out, each
    // smaller than the last, and finally onto the start value. Later swings last longer.
    int count = static_cast<int>(static_cast<float>(vibrato) * duration);
    if (count < 2) count = 2;
    float power = Magnitude(punch);
    const float decay = power / count;
    double sum = 0;
    ends_.assign(count, 0);
    for (int i = 0; i < count; ++i) {
      sum += static_cast<double>(i + 1) / count;
      ends_[i] = sum;
    }
    for (auto& e : ends_) e /= sum;
    ends_.back() = 1;
    tos_.assign(count, T{});
    const float el = std::clamp(elasticity, 0.f, 1.f);
    for (int i = 0; i < count - 1; ++i) {
      if (i == 0)
        tos_[i] = punch;
      else if (i % 2 != 0)
        tos_[i] = Mul(ClampMagnitude(punch, power * el), -1.f);
      else
        tos_[i] = ClampMagnitude(punch, power);
      power -= decay;
    }
    return static_cast<bool>(set);
  }
  void Render(int, double u) override {
    const double e = std::clamp(static_cast<double>(Eased(u)), 0.0, 1.0);
    if (e >= 1) {
      set(start_);
      return;
    }
    size_t k = 0;
    while (k + 1 < ends_.size() && ends_[k] < e) ++k;
    const double a = k ? ends_[k - 1] : 0.0;
    const double span = ends_[k] - a;
    float f = span > 0 ? static_cast<float>((e - a) / span) : 1.f;
    f = 1 - (1 - f) * (1 - f);  // each swing eases out
    const T from = k ? tos_[k - 1] : T{};
    set(Add(start_, Add(from, Mul(Sub(tos_[k], from), f))));
  }

 private:
  T start_{};
  std::vector<T> tos_;
  std::vector<double> ends_;  // cumulative end of each swing, 0..1
};

// ---- Callback and sequence ----------------------------------------------------------------

class CallbackTween : public Tween {
 protected:
  void Render(int, double) override {}
};

class SequenceTween : public Tween {
 public:
  struct Child {
    double at;
    std::shared_ptr<Tween> tween;
  };
  std::vector<Child> children;
  double last_start = 0;

  bool IsSequence() const override { return true; }
  bool Contains(const Tween* t) const {
    for (const auto& c : children) {
      if (c.tween.get() == t) return true;
      if (c.tween->IsSequence() && static_cast<const SequenceTween*>(c.tween.get())->Contains(t))
        return true;
    }
    return false;
  }
  bool ActiveChain() const {
    return !killed && !completed && !owner.expired() && (!parent || parent->ActiveChain());
  }
  bool PausedChain() const { return paused || (parent && parent->PausedChain()); }

 protected:
  bool Capture() override {
    std::stable_sort(children.begin(), children.end(),
                     [](const Child& a, const Child& b) { return a.at < b.at; });
    return true;
  }
  void Render(int, double u) override {
    double k = ease == Ease::Linear ? u : std::clamp(static_cast<double>(Eased(u)), 0.0, 1.0);
    const double target = k * duration;
    if (target >= cur_) {
      cur_ = target;
      for (auto& c : children) {
        double local = target - c.at;
        if (local < -kEps) break;
        local = std::max(local, 0.0);
        Tween& t = *c.tween;
        if (t.killed || (t.completed && local >= t.Total())) continue;
        t.Goto(local);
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
          t.Goto(local, /*silent=*/true);
        if (Gone()) return;
      }
    }
  }
  void OnLoopRestart() override {
    for (auto it = children.rbegin(); it != children.rend(); ++it)
      if (!it->tween->killed) it->tween->ResetToStart();
    cur_ = 0;
  }

 private:
  double cur_ = 0;
};

// ---- Handles ------------------------------------------------------------------------------

template <class S>
S& TweenHandleBase<S>::SetEase(Ease e) {
  if (auto t = t_.lock()) t->ease = e;
  return static_cast<S&>(*this);
}
template <class S>
S& TweenHandleBase<S>::SetDelay(float seconds) {
  if (auto t = t_.lock()) t->delay = SafeDuration(seconds);
  return static_cast<S&>(*this);
}
template <class S>
S& TweenHandleBase<S>::SetLoops(int count, LoopType type) {
  if (auto t = t_.lock()) {
    t->loops = count < 0 ? -1 : std::max(count, 1);
    t->loop_type = type;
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

namespace {
void KillTween(Tween& t, bool complete) {
  if (t.killed) return;
  if (complete) {
    if (t.busy) {
      t.pending_complete = true;
      return;
    }
    t.busy = true;
    t.CompleteNow();
    t.busy = false;
  }
  t.killed = true;
}
}  // namespace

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
  return !t->parent || t->parent->ActiveChain();
}
template <class S>
bool TweenHandleBase<S>::IsPlaying() const {
  if (!IsActive()) return false;
  auto t = t_.lock();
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
  return t ? (t->parent ? t->pos : t->elapsed) : 0.0;
}

template class TweenHandleBase<TweenHandle>;
template class TweenHandleBase<SequenceHandle>;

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

// ---- Factories ----------------------------------------------------------------------------

namespace {

TweenManager* ManagerFor(const char* what) {
  TweenManager* m = TweenManager::Current();
  if (!m) LogError(std::string("tween: ") + what + " called with no current TweenManager");
  return m;
}

bool CheckNode(const Node* node, const char* what) {
  if (node) return true;
  LogWarning(std::string("tween: ") + what + " on a null node ignored");
  return false;
}

template <class T>
TweenHandle MakeValue(const char* what, Node* node, T to, float duration, std::function<T()> get,
                      std::function<void(const T&)> set) {
  if (!CheckNode(node, what)) return {};
  TweenManager* m = ManagerFor(what);
  if (!m) return {};
  auto t = std::make_shared<ValueTween<T>>();
  t->owner = node->token();
  t->to = to;
  t->duration = SafeDuration(duration);
  t->get = std::move(get);
  t->set = std::move(set);
  return TweenHandle(m->Add(std::move(t)));
}

template <class T>
TweenHandle MakePunch(const char* what, Node* node, T punch, float duration, int vibrato,
                      float elasticity, std::function<T()> get, std::function<void(const T&)> set) {
  if (!CheckNode(node, what)) return {};
  TweenManager* m = ManagerFor(what);
  if (!m) return {};
  auto t = std::make_shared<PunchTween<T>>();
  t->owner = node->token();
  t->punch = punch;
  t->vibrato = std::max(vibrato, 0);
  t->elasticity = elasticity;
  t->duration = SafeDuration(duration);
  t->ease = Ease::Linear;
  t->get = std::move(get);
  t->set = std::move(set);
  return TweenHandle(m->Add(std::move(t)));
}

TweenHandle MakePath(const char* what, Node* node, bool local, std::vector<Vec2> waypoints,
                     float duration, PathType type, int resolution) {
  if (!CheckNode(node, what)) return {};
  TweenManager* m = ManagerFor(what);
  if (!m) return {};
  auto t = std::make_shared<PathTween>();
  t->owner = node->token();
  t->node = node;
  t->local = local;
  t->waypoints = std::move(waypoints);
  t->type = type;
  t->resolution = std::clamp(resolution, 1, 1000);
  t->duration = SafeDuration(duration);
  return TweenHandle(m->Add(std::move(t)));
}

}  // namespace

TweenHandle Move(Node* n, Vec2 world, float d) {
  return MakeValue<Vec2>("Move", n, world, d, [n] { return n->WorldPosition(); },
                         [n](const Vec2& v) { n->SetWorldPosition(v); });
}
TweenHandle MoveX(Node* n, float x, float d) {
  return MakeValue<float>("MoveX", n, x, d, [n] { return n->WorldPosition().x; }, [n](const float& v) {
    Vec2 p = n->WorldPosition();
    p.x = v;
    n->SetWorldPosition(p);
  });
}
TweenHandle MoveY(Node* n, float y, float d) {
  return MakeValue<float>("MoveY", n, y, d, [n] { return n->WorldPosition().y; }, [n](const float& v) {
    Vec2 p = n->WorldPosition();
    p.y = v;
    n->SetWorldPosition(p);
  });
}
TweenHandle LocalMove(Node* n, Vec2 local, float d) {
  return MakeValue<Vec2>("LocalMove", n, local, d, [n] { return n->LocalPosition(); },
                         [n](const Vec2& v) { n->SetLocalPosition(v); });
}
TweenHandle LocalMoveX(Node* n, float x, float d) {
  return MakeValue<float>("LocalMoveX", n, x, d, [n] { return n->LocalPosition().x; },
                          [n](const float& v) {
                            Vec2 p = n->LocalPosition();
                            p.x = v;
                            n->SetLocalPosition(p);
                          });
}
TweenHandle LocalMoveY(Node* n, float y, float d) {
  return MakeValue<float>("LocalMoveY", n, y, d, [n] { return n->LocalPosition().y; },
                          [n](const float& v) {
                            Vec2 p = n->LocalPosition();
                            p.y = v;
                            n->SetLocalPosition(p);
                          });
}
TweenHandle AnchorPos(Node* n, Vec2 position, float d) {
  return MakeValue<Vec2>("AnchorPos", n, position, d, [n] { return n->position; },
                         [n](const Vec2& v) { n->position = v; });
}
TweenHandle AnchorPosX(Node* n, float x, float d) {
  return MakeValue<float>("AnchorPosX", n, x, d, [n] { return n->position.x; },
                          [n](const float& v) { n->position.x = v; });
}
TweenHandle AnchorPosY(Node* n, float y, float d) {
  return MakeValue<float>("AnchorPosY", n, y, d, [n] { return n->position.y; },
                          [n](const float& v) { n->position.y = v; });
}
TweenHandle MovePath(Node* n, std::vector<Vec2> w, float d, PathType type, int resolution) {
  return MakePath("MovePath", n, false, std::move(w), d, type, resolution);
}
TweenHandle LocalMovePath(Node* n, std::vector<Vec2> w, float d, PathType type, int resolution) {
  return MakePath("LocalMovePath", n, true, std::move(w), d, type, resolution);
}
TweenHandle Rotate(Node* n, float degrees, float d) {
  return MakeValue<float>("Rotate", n, degrees, d, [n] { return n->rotation; },
                          [n](const float& v) { n->rotation = v; });
}
TweenHandle Scale(Node* n, float uniform, float d) { return Scale(n, Vec2(uniform, uniform), d); }
TweenHandle Scale(Node* n, Vec2 s, float d) {
  return MakeValue<Vec2>("Scale", n, s, d, [n] { return n->scale; },
                         [n](const Vec2& v) { n->scale = v; });
}
TweenHandle Size(Node* n, Vec2 s, float d) {
  return MakeValue<Vec2>("Size", n, s, d, [n] { return n->size; }, [n](const Vec2& v) {
    n->size = v;
    n->MarkLayoutDirty();
  });
}
TweenHandle ColorTo(Node* n, Color c, float d) {
  return MakeValue<Color>("ColorTo", n, c, d, [n] { return n->color; },
                          [n](const Color& v) { n->color = v; });
}
TweenHandle Fade(Node* n, float alpha, float d) {
  return MakeValue<float>("Fade", n, alpha, d, [n] { return n->color.a; },
                          [n](const float& v) { n->color.a = v; });
}
TweenHandle FadeGroup(Node* n, float alpha, float d) {
  return MakeValue<float>("FadeGroup", n, alpha, d, [n] { return n->group_alpha; },
                          [n](const float& v) { n->group_alpha = v; });
}
TweenHandle PunchPosition(Node* n, Vec2 punch, float d, int vibrato, float elasticity) {
  return MakePunch<Vec2>("PunchPosition", n, punch, d, vibrato, elasticity,
                         [n] { return n->LocalPosition(); },
                         [n](const Vec2& v) { n->SetLocalPosition(v); });
}
TweenHandle PunchScale(Node* n, Vec2 punch, float d, int vibrato, float elasticity) {
  return MakePunch<Vec2>("PunchScale", n, punch, d, vibrato, elasticity, [n] { return n->scale; },
                         [n](const Vec2& v) { n->scale = v; });
}
TweenHandle PunchRotation(Node* n, float degrees, float d, int vibrato, float elasticity) {
  return MakePunch<float>("PunchRotation", n, degrees, d, vibrato, elasticity,
                          [n] { return n->rotation; }, [n](const float& v) { n->rotation = v; });
}

namespace {
std::function<void(const float&)> GuardSetter(std::function<void(float)> fn) {
  return [fn = std::move(fn)](const float& v) {
    try {
      fn(v);
    } catch (...) {
      LogError("tween: Float setter threw: " + CurrentExceptionText());
    }
  };
}

TweenHandle MakeFloat(const char* what, Owner owner, std::function<float()> get, float from,
                      float to, float duration, std::function<void(float)> setter) {
  if (!setter) {
    LogWarning(std::string("tween: ") + what + " without a setter ignored");
    return {};
  }
  TweenManager* m = ManagerFor(what);
  if (!m) return {};
  auto t = std::make_shared<ValueTween<float>>();
  t->owner = std::move(owner.token);
  t->from = from;
  t->to = to;
  t->duration = SafeDuration(duration);
  if (get) {
    t->get = [get = std::move(get)]() -> float {
      try {
        return get();
      } catch (...) {
        LogError("tween: FloatTo getter threw: " + CurrentExceptionText());
        return 0.f;
      }
    };
  }
  t->set = GuardSetter(std::move(setter));
  return TweenHandle(m->Add(std::move(t)));
}
}  // namespace

TweenHandle Float(Owner owner, float from, float to, float duration, std::function<void(float)> setter) {
  return MakeFloat("Float", std::move(owner), nullptr, from, to, duration, std::move(setter));
}

TweenHandle FloatTo(Owner owner, std::function<float()> getter, float to, float duration,
                    std::function<void(float)> setter) {
  if (!getter) {
    LogWarning("tween: FloatTo without a getter ignored");
    return {};
  }
  return MakeFloat("FloatTo", std::move(owner), std::move(getter), 0, to, duration, std::move(setter));
}

SequenceHandle Sequence(Owner owner) {
  TweenManager* m = ManagerFor("Sequence");
  if (!m) return {};
  auto s = std::make_shared<SequenceTween>();
  s->owner = std::move(owner.token);
  s->ease = Ease::Linear;
  return SequenceHandle(m->Add(std::move(s)));
}

void KillTweens(const Node* node, bool complete) {
  if (node) KillTweens(node->token(), complete);
}

void KillTweens(const OwnerToken& owner, bool complete) {
  if (TweenManager* m = TweenManager::Current()) m->KillAll(owner, complete);
}

// ---- TweenManager -------------------------------------------------------------------------

namespace {
TweenManager* g_current = nullptr;
}

TweenManager::TweenManager() = default;

TweenManager::~TweenManager() {
  if (g_current == this) g_current = nullptr;
}

TweenManager* TweenManager::Current() { return g_current; }
void TweenManager::SetCurrent(TweenManager* m) { g_current = m; }

std::weak_ptr<Tween> TweenManager::Add(std::shared_ptr<Tween> t) {
  if (!t || t->owner.expired()) return {};
  std::weak_ptr<Tween> w = t;
  tweens_.push_back(std::move(t));
  return w;
}

void TweenManager::Update(float dt_game, float dt_real) {
  const double g = std::isfinite(dt_game) ? std::max(0.f, dt_game) : 0.0;
  const double r = std::isfinite(dt_real) ? std::max(0.f, dt_real) : 0.0;
  const bool outer = !updating_;
  updating_ = true;
  const size_t n = tweens_.size();
  for (size_t i = 0; i < n; ++i) {
    // Entries are only removed below, so the tween outlives its own callbacks.
    Tween* t = tweens_[i].get();
    if (t->killed || t->completed || t->parent) continue;
    if (t->owner.expired()) {
      t->killed = true;
      continue;
    }
    if (t->paused) continue;
    t->elapsed += t->real_time ? r : g;
    t->busy = true;
    t->Goto(t->elapsed);
    t->busy = false;
    if (t->pending_complete) {
      t->pending_complete = false;
      KillTween(*t, true);
    }
  }
  if (outer) {
    updating_ = false;
    tweens_.erase(std::remove_if(tweens_.begin(), tweens_.end(),
                                 [](const std::shared_ptr<Tween>& t) {
                                   return t->killed || t->completed || t->parent ||
                                          t->owner.expired();
                                 }),
                  tweens_.end());
  }
}

void TweenManager::KillAll(const OwnerToken& owner, bool complete) {
  const size_t n = tweens_.size();
  for (size_t i = 0; i < n; ++i) {
    std::shared_ptr<Tween> t = tweens_[i];
    if (!t->parent && !t->killed && SameOwner(t->owner, owner)) KillTween(*t, complete);
  }
}

void TweenManager::Clear() {
  for (auto& t : tweens_) t->killed = true;
  if (!updating_) tweens_.clear();
}

int TweenManager::RunningCount() const {
  int c = 0;
  for (const auto& t : tweens_)
    c += (!t->killed && !t->completed && !t->parent && !t->owner.expired()) ? 1 : 0;
  return c;
}

int TweenManager::CountFor(const OwnerToken& owner) const {
  int c = 0;
  for (const auto& t : tweens_)
    c += (!t->killed && !t->completed && !t->parent && SameOwner(t->owner, owner)) ? 1 : 0;
  return c;
}

}  // namespace eng

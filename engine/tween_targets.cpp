// What tweens animate: the bodies (a value from start to end, a path, a punch) and the
// factories that make them. Sections: value arithmetic, Value tweens, Path tween, Punch tween,
// Factories (node tweens, Float / FloatTo). Each body renders eased progress k; the timing in front of it
// (delay, loops, ease) is tween.cpp's.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/log.h"
#include "engine/tween_internal.h"

namespace eng {

namespace {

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
  // Shortens v to max_len and keeps its direction: (3, 4) held to 2.5 becomes (1.5, 2). A shorter
  // v passes unchanged, and the len > 0 test keeps a zero v from being divided by its own length.
  float len = Magnitude(v);
  return len > max_len && len > 0 ? Mul(v, max_len / len) : v;
}

}  // namespace

// ---- Value tweens -------------------------------------------------------------------------

template <class T>
class ValueTween : public Tween {
 public:
  std::function<T()> get;  // null: the start value is `from`
  std::function<void(const T&)> set;
  // With `relative` set, `to` is an offset from the start value, not the value to end on.
  T from{}, to{};

 protected:
  // Fixes both ends before Apply uses them. The getter is read here, not in the factory, so the
  // tween starts from the value found when Capture runs. An empty setter makes it return false,
  // because Apply calls `set` unchecked.
  bool Capture() override {
    start_ = get ? get() : from;
    end_ = relative ? Add(start_, to) : to;
    return static_cast<bool>(set);
  }
  void Apply(int loop, double eased) override {
    T d = Sub(end_, start_);
    // The progress is not clamped here, so an ease that overshoots 1 carries the value past its
    // end.
    float k = static_cast<float>(eased);
    // Each finished loop adds one whole distance. From 10 to 15 in loop 2 at half progress, k is
    // 2.5 and the value is 22.5.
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
  // With `relative` set, each waypoint is an offset from the node's start position, not from the
  // waypoint before it.
  std::vector<Vec2> waypoints;
  PathType type = PathType::Linear;
  // Table samples per segment on a curved path; BuildTable ignores it for a Linear one.
  int resolution = 10;

 protected:
  bool Capture() override {
    Vec2 s = local ? node->LocalPosition() : node->WorldPosition();
    // The node's own position is the first point, so pts_ is never empty after Capture, and n
    // waypoints make n segments.
    pts_.assign(1, s);
    for (Vec2 w : waypoints) pts_.push_back(relative ? s + w : w);
    // Must come after pts_ is filled, since the table is measured along those points.
    BuildTable();
    return true;
  }
  void Apply(int loop, double eased) override {
    // Unlike a value tween, a path has nothing beyond its ends, so overshoot is cut off here.
    float e = std::clamp(static_cast<float>(eased), 0.f, 1.f);
    Vec2 p = PointAt(e);
    // Each loop shifts the path by the step from its first point to its last. A path from (0, 0)
    // to (30, 0) runs from (60, 0) to (90, 0) in loop 2; a closed path stays where it is.
    if (loop_type == LoopType::Incremental) p += (pts_.back() - pts_.front()) * static_cast<float>(loop);
    if (local)
      node->SetLocalPosition(p);
    else
      node->SetWorldPosition(p);
  }

 private:
  // One measured point of the path: at distance `len` the path is in segment `seg` (from pts_[seg]
  // to pts_[seg + 1]) at parameter `u`.
  struct Sample {
    float len;  // path length from the start up to here
    int seg;
    float u;
  };

  // Point at parameter u of segment i; i + 1 must be a valid index into pts_. The ends return the
  // stored points themselves, so segments join without rounding error.
  Vec2 Eval(int i, float u) const {
    const int n = static_cast<int>(pts_.size());
    const Vec2 p1 = pts_[i], p2 = pts_[i + 1];
    if (u <= 0) return p1;
    if (u >= 1) return p2;
    if (type == PathType::Linear) return Lerp(p1, p2, u);
    // The curve needs a neighbour on each side. The first and last segments lack one, so their own
    // end point is used twice.
    const Vec2 p0 = pts_[std::max(i - 1, 0)];
    const Vec2 p3 = pts_[std::min(i + 2, n - 1)];
    const float u2 = u * u, u3 = u2 * u;
    // Uniform Catmull-Rom spline, which passes through p1 and p2. With evenly spaced points 0, 10,
    // 20, 30 and u = 0.5 it gives (20 + 10 + 0 + 0) * 0.5 = 15, halfway between the middle two.
    return (p1 * 2 + (p2 - p0) * u + (p0 * 2 - p1 * 5 + p2 * 4 - p3) * u2 +
            (p1 * 3 - p0 - p2 * 3 + p3) * u3) *
           0.5f;
  }

  // Walks the path and records the running length at each sample, so `len` never decreases and
  // PointAt can search it. Curves are measured by straight chords, so a higher resolution brings
  // the length closer to the true one.
  void BuildTable() {
    table_.clear();
    // The zero sample gives each later entry a predecessor, which PointAt relies on.
    table_.push_back({0, 0, 0});
    // One step is enough for a straight segment, whose chord is its exact length.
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

  // Turns progress into distance along the path, so that long and short segments are travelled at
  // the same speed. For points at x = 0, 10, 40 and e = 0.5, d is 20; the sample found is the end
  // of segment 1, f is (20 - 10) / 30, and the result is x = 20.
  Vec2 PointAt(float e) const {
    // A path with a single point or no length has no distance to divide by, so it rests on its
    // last point.
    if (pts_.size() < 2 || total_len_ <= 0 || e >= 1) return pts_.back();
    if (e <= 0) return pts_.front();
    const float d = e * total_len_;
    // The search skips the zero sample, so `it - 1` below is valid.
    auto it = std::lower_bound(table_.begin() + 1, table_.end(), d,
                               [](const Sample& s, float v) { return s.len < v; });
    if (it == table_.end()) return pts_.back();
    const Sample& b = *it;
    const Sample& a = *(it - 1);
    const float span = b.len - a.len;
    const float f = span > 0 ? (d - a.len) / span : 1.f;
    // When `a` closes the previous segment its u is 1, but that same point is u = 0 in b's
    // segment.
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
  // Swings per unit of duration: 10 with a duration of 0.5 makes 5 swings.
  int vibrato = 10;
  // Share of the strength kept by the backward swings, clamped to 0..1 in Capture. At 0 they only
  // return to the start value.
  float elasticity = 1;

 protected:
  bool Capture() override {
    start_ = get();
    // Swings: out by the punch, then alternately back (scaled by elasticity) and out, each
    // smaller than the last, and finally onto the start value. Later swings last longer.
    int count = static_cast<int>(static_cast<float>(vibrato) * duration);
    // The least that works is one swing out and one back.
    if (count < 2) count = 2;
    float power = Magnitude(punch);
    const float decay = power / count;
    double sum = 0;
    ends_.assign(count, 0);
    for (int i = 0; i < count; ++i) {
      // Swing i gets a share of the time proportional to i + 1. Four swings weigh 0.25, 0.5, 0.75
      // and 1, a sum of 2.5, so after the division they end at 0.1, 0.3, 0.6 and 1.
      sum += static_cast<double>(i + 1) / count;
      ends_[i] = sum;
    }
    for (auto& e : ends_) e /= sum;
    // Removes any rounding left by the division, so the last swing ends at exactly 1.
    ends_.back() = 1;
    tos_.assign(count, T{});
    const float el = std::clamp(elasticity, 0.f, 1.f);
    // The last entry is left at zero, which brings the final swing back to the start. A punch of
    // 10 with four swings and elasticity 0.5 gives the offsets 10, -3.75, 5 and 0.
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
  // The loop number is ignored: every loop repeats the same swings around start_.
  void Apply(int, double eased) override {
    const double e = std::clamp(static_cast<double>(static_cast<float>(eased)), 0.0, 1.0);
    // Writes the captured value itself, so no rounding from the offsets remains at the end.
    if (e >= 1) {
      set(start_);
      return;
    }
    // Finds the first swing that ends at or after e; the size test keeps k on the last one. With
    // the ends 0.1, 0.3, 0.6, 1 and e = 0.2, k is 1 and f is 0.5, eased to 0.75, so the offset
    // going from 10 to -3.75 is -0.3125.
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
  // Offsets from start_, not absolute values; entry i is where swing i of ends_ arrives.
  std::vector<T> tos_;
  std::vector<double> ends_;  // cumulative end of each swing, 0..1
};

// ---- Factories ----------------------------------------------------------------------------

namespace {

bool CheckNode(const Node* node, const char* what) {
  if (node) return true;
  LogWarning(std::string("tween: ") + what + " on a null node ignored");
  return false;
}

template <class T>
TweenHandle MakeValue(const char* what, Node* node, T to, float duration, std::function<T()> get,
                      std::function<void(const T&)> set) {
  // Has to come first, because node->token() below dereferences the node. Either early return
  // gives the caller an empty handle.
  if (!CheckNode(node, what)) return {};
  TweenManager* m = ManagerFor(what);
  if (!m) return {};
  auto t = std::make_shared<ValueTween<T>>();
  t->owner = node->token();
  t->target = node;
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
  t->target = node;
  t->punch = punch;
  // A negative count becomes 0, which Capture then raises to two swings.
  t->vibrato = std::max(vibrato, 0);
  t->elasticity = elasticity;
  t->duration = SafeDuration(duration);
  // PunchTween eases each swing itself, so the progress it receives should run evenly.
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
  t->target = node;
  t->node = node;
  t->local = local;
  t->waypoints = std::move(waypoints);
  t->type = type;
  // Keeps the table bounded: it holds one entry plus at most 1000 for each segment.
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
  // The setter reads the position afresh and replaces only x, so y keeps whatever another tween or
  // the game has given it meanwhile. MoveY and the local versions work the same way.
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
  // Reads and writes the `position` field directly, without the world or local position accessors.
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
  // Degrees are interpolated as plain numbers with no wrapping: 350 to 10 turns back through 340
  // degrees, not forward through 20.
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
    // Writing the field alone does not tell the layout that the size changed, so each step marks
    // it.
    n->MarkLayoutDirty();
  });
}
TweenHandle ColorTo(Node* n, Color c, float d) {
  // Covers all four channels, alpha included, so it writes the same color.a as a Fade on that
  // node.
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
// Wraps the caller's function so that an exception is logged and does not escape into the tween's
// Apply. The tween is not told of it, and the next Apply calls the function again.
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
  // Tested before the setter is wrapped: GuardSetter's result is never empty, so Capture could not
  // notice that the setter is missing.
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
  // An empty getter must stay unwrapped, because ValueTween starts at `from` only when `get` is
  // null.
  if (get) {
    t->get = [get = std::move(get)]() -> float {
      try {
        return get();
      } catch (...) {
        LogError("tween: FloatTo getter threw: " + CurrentExceptionText());
        // A getter that throws makes the tween start from 0.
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
  // Caught here because MakeFloat accepts an empty getter and would start from the 0 passed as
  // `from`.
  if (!getter) {
    LogWarning("tween: FloatTo without a getter ignored");
    return {};
  }
  return MakeFloat("FloatTo", std::move(owner), std::move(getter), 0, to, duration, std::move(setter));
}


}  // namespace eng

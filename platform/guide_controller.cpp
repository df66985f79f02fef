/*
 * Draws a dimming overlay with a hole around a target node and decides which touches the overlay
 * takes. GuideController::Guide records the target and has the rectangle or circle guide measure
 * it relative to the canvas; Update advances any running zoom, and Draw emits the overlay with its
 * hole. An owner token beside the target pointer tells whether the node still exists, and it is
 * tested before the pointer is used. The guides also place the "Finger" node beside the overlay.
 */
#include "platform/guide_controller.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#include "engine/log.h"
#include "engine/template.h"

namespace prismora {

// ---- GuideBase -------------------------------------------------------------------------------

eng::Vec2 GuideBase::WorldToScreenPoint(eng::Node* canvas, eng::Vec2 world) {
  // The canvas spans the reference layout with its origin at the bottom-left corner, so its
  // local units are world units measured from that corner.
  if (!canvas) return world;
  eng::Rect r = canvas->WorldRect();
  return {world.x - r.x, world.y - r.y};
}

void GuideBase::Guide(eng::Node* canvas, eng::Node* tgt) {
  target = tgt;
  // Without a target the corners and centre keep their earlier values; the derived guides test
  // target again for this reason.
  if (!target) return;
  eng::Rect r = target->WorldRect();
  // The order is bottom left, top left, top right, bottom right; the width and height sums here
  // and in both guides rely on it.
  targetCorners = {eng::Vec2{r.x, r.y}, eng::Vec2{r.x, r.y + r.h}, eng::Vec2{r.x + r.w, r.y + r.h},
                   eng::Vec2{r.x + r.w, r.y}};
  for (auto& c : targetCorners) c = WorldToScreenPoint(canvas, c);
  center.x = targetCorners[0].x + (targetCorners[3].x - targetCorners[0].x) / 2;
  center.y = targetCorners[0].y + (targetCorners[1].y - targetCorners[0].y) / 2;
}

void GuideBase::Guide(eng::Node* canvas, eng::Node* tgt, float, float) { Guide(canvas, tgt); }

void GuideBase::PlaceFinger() {
  // The finger is looked up among the nodes under the overlay's parent and then cached; a failed
  // search is repeated on the next call.
  if (!mFinger && owner && owner->parent()) mFinger = owner->parent()->Find("Finger");
  if (!mFinger) return;
  // The finger's pivot is its fingertip; it points at a spot 50 units right of the centre.
  eng::Node* canvas = owner ? owner->parent() : nullptr;
  // The centre was measured from the canvas given to Guide, but is added here to the corner of the
  // overlay's parent, so the two must share that corner.
  eng::Rect cr = canvas ? canvas->WorldRect() : eng::Rect{};
  mFinger->SetWorldPosition({cr.x + center.x + 50, cr.y + center.y});
  mFinger->SetActive(true);
}

// ---- RectGuide -------------------------------------------------------------------------------

void RectGuide::Guide(eng::Node* canvas, eng::Node* tgt) {
  GuideBase::Guide(canvas, tgt);
  if (!target) return;
  // Half sizes, because the hole is built outwards from the centre. A 200 x 80 target gives 100
  // and 40, and SliderX becomes 150, a hole 300 wide and 80 high.
  width = (targetCorners[3].x - targetCorners[0].x) / 2;
  height = (targetCorners[1].y - targetCorners[0].y) / 2;
  SliderX = width + 50;
  SliderY = height;
  isScaling = false;
  PlaceFinger();
}

void RectGuide::Guide(eng::Node* canvas, eng::Node* tgt, float scale, float t) {
  // Must come first: it measures the target and sets the half sizes that are scaled below. It also
  // clears isScaling, which is why that is set last.
  Guide(canvas, tgt);
  if (!target) return;
  scaleW = width * scale;
  scaleH = height * scale;
  SliderX = scaleW;
  SliderY = scaleH;
  timer = 0;
  time = t;
  isScaling = true;
}

void RectGuide::Step(float dt) {
  if (!isScaling) return;
  // A time of 0 or less finishes in a single step. With width 100, scale 3 and time 0.5, a step of
  // 0.1 moves timer to 0.2 and SliderX from 300 to 260.
  timer = std::clamp(timer + (time > 0 ? dt / time : 1.f), 0.f, 1.f);
  SliderX = eng::Lerp(scaleW, width, timer);
  SliderY = eng::Lerp(scaleH, height, timer);
  if (timer >= 1) {
    isScaling = false;
    // The finger is placed again at the end, which also makes it active again if it was hidden
    // during the zoom.
    PlaceFinger();
  }
}

// ---- CircleGuide -----------------------------------------------------------------------------

void CircleGuide::Guide(eng::Node* canvas, eng::Node* tgt) {
  GuideBase::Guide(canvas, tgt);
  if (!target) return;
  float a = (targetCorners[3].x - targetCorners[0].x) / 2;
  float b = (targetCorners[1].y - targetCorners[0].y) / 2;
  // Half the diagonal, so the circle passes through the target's corners: half sizes 30 and 40
  // give a radius of 50.
  r = std::sqrt(a * a + b * b);
  Slider = r;
  isScaling = false;
  PlaceFinger();
}

void CircleGuide::Guide(eng::Node* canvas, eng::Node* tgt, float scale, float t) {
  Guide(canvas, tgt);
  if (!target) return;
  scaleR = r * scale;
  Slider = scaleR;
  timer = 0;
  time = t;
  isScaling = true;
}

void CircleGuide::Step(float dt) {
  if (!isScaling) return;
  timer = std::clamp(timer + (time > 0 ? dt / time : 1.f), 0.f, 1.f);
  // Interpolates from the fixed start radius rather than from the current Slider, so the path
  // depends on timer alone and ends exactly at r.
  Slider = eng::Lerp(scaleR, r, timer);
  if (timer >= 1) {
    isScaling = false;
    PlaceFinger();
  }
}

// ---- GuideController -------------------------------------------------------------------------

GuideController::GuideController(std::string name) : eng::Node(std::move(name)) {
  raycast_target = true;
  color = {0, 0, 0, 0.7f};
  rectGuide.owner = this;
  circleGuide.owner = this;
}

void GuideController::RegisterType() {
  static std::once_flag once;
  // RegisterType can be called repeatedly and from several threads; the type is registered once.
  std::call_once(once, [] {
    eng::RegisterNodeType("guidemask", [](const std::string& n) { return std::make_unique<GuideController>(n); });
  });
}

void GuideController::LoadProperties(const nlohmann::json& j, eng::ResourceLoader&, std::string* error) {
  for (auto [key, out] : {std::pair{"rectMat", &rectMat}, std::pair{"circleMat", &circleMat}}) {
    auto it = j.find(key);
    // A missing key or a value of the wrong type keeps the earlier text; only the wrong type adds
    // to error, joined with "; ".
    if (it == j.end()) continue;
    if (it->is_string()) *out = it->get<std::string>();
    else if (error) *error += std::string(error->empty() ? "" : "; ") + key + ": expected a text";
  }
}

bool GuideController::Init() {
  if (rectMat.empty() || circleMat.empty()) {
    eng::LogError("GuideController: the overlay materials are not set");
    return false;
  }
  return true;
}

void GuideController::Guide(eng::Node* canvas, eng::Node* tgt, GuideType guideType) {
  // The canvas that holds the target is the one that counts (the whole screen here).
  eng::Node* c = tgt ? tgt->Root() : canvas;
  cameraCanvas = c;
  target = tgt;
  // Kept apart from the token so that "no target was given" differs from "the target has since
  // been destroyed".
  hasTarget_ = tgt != nullptr;
  targetTok_ = tgt ? tgt->token() : eng::OwnerToken{};
  type = guideType;
  if (guideType == GuideType::Rect) rectGuide.Guide(c, tgt);
  else if (guideType == GuideType::Circle) circleGuide.Guide(c, tgt);
}

eng::Rect GuideController::HoleRect() const {
  if (!hasTarget_ || targetTok_.expired()) return {};
  // The guides store canvas units, so the canvas corner is added back to get world units. Centre
  // and size date from the last measurement: this hole does not follow a target that moves later.
  eng::Rect cr = cameraCanvas ? cameraCanvas->WorldRect() : eng::Rect{};
  if (type == GuideType::Circle) {
    eng::Vec2 c = circleGuide.center;
    float r = circleGuide.Slider;
    return {cr.x + c.x - r, cr.y + c.y - r, 2 * r, 2 * r};
  }
  eng::Vec2 c = rectGuide.center;
  return {cr.x + c.x - rectGuide.SliderX, cr.y + c.y - rectGuide.SliderY, 2 * rectGuide.SliderX,
          2 * rectGuide.SliderY};
}

eng::Rect GuideController::SpotlightRect() const {
  if (!hasTarget_ || targetTok_.expired() || !target) return {};
  // The target as drawn, a little margin around it, and the room above it where a lifted ball
  // sits (in the target's own units, scaled as the target is).
  const eng::Rect r = target->WorldRect();
  const eng::Vec2 local = target->RectSize();
  // The ratio of drawn to own height: a target 100 units high drawn at 50 gives 0.5 and halves the
  // margin and head room. A height of 0 falls back to 1.
  const float k = local.y > 0 ? r.h / local.y : 1.f;
  const float m = kSpotlightMargin * k;
  eng::Rect lit{r.x - m, r.y - m, r.w + 2 * m, r.h + 2 * m + kSpotlightHeadRoom * k};
  if (alsoLight_ && !alsoLightTok_.expired()) {
    const eng::Rect a = alsoLight_->WorldRect();
    // Widens the area sideways and upwards to take in the second node; the bottom edge stays that
    // of the target.
    const float x0 = std::min(lit.x, a.x - m), x1 = std::max(lit.x + lit.w, a.x + a.w + m);
    const float y1 = std::max(lit.y + lit.h, a.y + a.h + m + kSpotlightHeadRoom * k);
    lit = {x0, lit.y, x1 - x0, y1 - lit.y};
  }
  return lit;
}

bool GuideController::IsRaycastLocationValid(eng::Vec2 sp) const {
  if (!hasTarget_) return true;
  if (targetTok_.expired() || !target) return true;
  // Tests the target's own rectangle as it is now, not the hole drawn, so a touch in the lit
  // margin counts as outside. Without a living target the answer is true everywhere.
  bool inside = target->WorldRect().Contains(sp);
  eng::LogInfo("guide: inside " + std::string(inside ? "true" : "false") + " at " + std::to_string(sp.x) + "," +
               std::to_string(sp.y));
  return !inside;
}

void GuideController::Update(float dt) {
  rectGuide.Step(dt);
  circleGuide.Step(dt);
}

void GuideController::Draw(eng::DrawList& list, const eng::DrawContext& ctx) const {
  eng::DrawItem it;
  it.kind = eng::DrawItem::Kind::Overlay;
  it.world = ctx.world;
  it.local = LocalRect();
  it.color = color;
  it.color.a *= ctx.alpha;
  it.clipped = ctx.clipped;
  it.clip = ctx.clip;
  it.hole_circle = type == GuideType::Circle;
  // A circle uses the measured hole, a rectangle the live spotlight, so RectGuide's sliders do not
  // shape what is drawn. With no living target the hole is empty, and a rectangle then gets no
  // feather.
  it.hole = it.hole_circle ? HoleRect() : SpotlightRect();
  if (!it.hole_circle && !it.hole.Empty()) it.feather = kSpotlightFeather;
  list.items.push_back(it);
}

}  // namespace prismora

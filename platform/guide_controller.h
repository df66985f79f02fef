// The tutorial's mask: a dark layer over the whole screen with a hole around the target widget.
//
//   GuideBase    the hole's centre (world units, reference layout) from the target's corners
//   RectGuide    a rectangular hole 50 units wider than the target on each side, as high as it
//   CircleGuide  a round hole with the radius of half the target's diagonal
//   GuideController  the mask node (template type "guidemask"): draws the dark layer with the hole
//                (a DrawItem of kind Overlay) and takes every tap except those inside the target,
//                which fall through to the widget underneath.
//
// Layout members of "guidemask": "rectMat" and "circleMat" (names of the two overlay styles; both
// must be set), "color" (the dark layer's tint).
#pragma once

#include <array>
#include <string>

#include "engine/draw.h"
#include "engine/node.h"

namespace prismora {

enum class GuideType { Rect = 0, Circle = 1 };

class GuideBase {
 public:
  virtual ~GuideBase() = default;
  // Reads the target's corners and the centre; shows and places the finger.
  virtual void Guide(eng::Node* canvas, eng::Node* target);
  // Animated form: the hole starts at `scale` times its size and shrinks to it over `time`.
  virtual void Guide(eng::Node* canvas, eng::Node* target, float scale, float time);
  // A world point in the canvas's local units (the canvas spans the reference layout).
  static eng::Vec2 WorldToScreenPoint(eng::Node* canvas, eng::Vec2 world);
  // Steps the animated form.
  virtual void Step(float dt) {}
  bool isScaling = false;

  eng::Vec2 center;                        // hole centre, canvas local units
  eng::Node* mFinger = nullptr;            // the "Finger" sibling of the mask
  eng::Node* target = nullptr;
  std::array<eng::Vec2, 4> targetCorners;  // bottom-left, top-left, top-right, bottom-right
  eng::Node* owner = nullptr;              // the mask node

 protected:
  void PlaceFinger();
};

class RectGuide : public GuideBase {
 public:
  using GuideBase::Guide;
  void Guide(eng::Node* canvas, eng::Node* target) override;
  void Guide(eng::Node* canvas, eng::Node* target, float scale, float time) override;
  void Step(float dt) override;
  float width = 0, height = 0;  // half-extents of the target
  float scaleW = 0, scaleH = 0, timer = 0, time = 0;
  // What the overlay uses: "_SliderX" / "_SliderY".
  float SliderX = 0, SliderY = 0;
};

class CircleGuide : public GuideBase {
 public:
  using GuideBase::Guide;
  void Guide(eng::Node* canvas, eng::Node* target) override;
  void Guide(eng::Node* canvas, eng::Node* target, float scale, float time) override;
  void Step(float dt) override;
  float r = 0, scaleR = 0, timer = 0, time = 0;
  float Slider = 0;  // "_Slider"
};

class GuideController : public eng::Node {
 public:
  explicit GuideController(std::string name = "");
  const char* type_name() const override { return "guidemask"; }
  static void RegisterType();

  std::string rectMat, circleMat;  // overlay styles; both required
  RectGuide rectGuide;
  CircleGuide circleGuide;
  GuideType type = GuideType::Rect;
  eng::Node* target = nullptr;
  eng::Node* cameraCanvas = nullptr;

  // Checks the materials (logs an error when one is missing); false then.
  bool Init();
  void Guide(eng::Node* canvas, eng::Node* target, GuideType guideType);
  // True: the overlay takes the touch (everywhere but inside the target).
  bool IsRaycastLocationValid(eng::Vec2 sp) const;
  // The hole in world units (empty without a target).
  eng::Rect HoleRect() const;
  // What the rectangular overlay leaves clear: the target (a tube's tap area) with a small
  // margin and the room above it for a lifted ball, with a soft edge of kSpotlightFeather.
  eng::Rect SpotlightRect() const;
  // Also lights the room above this node (where its lifted ball is); null: none.
  void SetAlsoLight(eng::Node* n) {
    alsoLight_ = n;
    alsoLightTok_ = n ? n->token() : eng::OwnerToken{};
  }
  static constexpr float kSpotlightMargin = 12;
  static constexpr float kSpotlightHeadRoom = 150;  // lift point 90 above the tube + ball radius
  static constexpr float kSpotlightFeather = 36;

  bool HitTest(eng::Vec2 world) const override { return IsRaycastLocationValid(world); }
  void Update(float dt) override;
  void Draw(eng::DrawList& list, const eng::DrawContext& ctx) const override;
  void LoadProperties(const nlohmann::json& j, eng::ResourceLoader& res, std::string* error) override;

 private:
  bool hasTarget_ = false;
  eng::OwnerToken targetTok_;
  eng::Node* alsoLight_ = nullptr;
  eng::OwnerToken alsoLightTok_;
};

}  // namespace prismora

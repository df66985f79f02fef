/*
 * Scales and moves a popup's content so that its design extent fits the free part of the parent.
 * LoadProperties reads the extent, and each Update calls Fit again, so a banner that comes or goes
 * is followed without a message.
 */
#include "profile/fit_box.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "engine/template.h"
#include "platform/android_units.h"

namespace prismora {

FitBox::FitBox(std::string name) : eng::Node(std::move(name)) {}

void FitBox::LoadProperties(const nlohmann::json& j, eng::ResourceLoader&, std::string* error) {
  if (auto it = j.find("extent"); it != j.end()) {
    if (it->is_array() && it->size() == 2 && (*it)[0].is_number() && (*it)[1].is_number() &&
        (*it)[0].get<float>() > (*it)[1].get<float>()) {
      extentTop = (*it)[0].get<float>();
      extentBottom = (*it)[1].get<float>();
    } else if (error) {
      *error += "fitbox " + name() + ": extent needs [top, bottom] with top above bottom; ";
    }
  }
  if (auto it = j.find("keepTop"); it != j.end() && it->is_number()) keepTop = std::max(0.f, it->get<float>());
}

void FitBox::Fit(float parentHeight) {
  // The default extent of 0 and 0 leaves nothing to fit and would divide by zero below.
  if (!(extentTop > extentBottom)) return;
  const float keepBottom = AndroidUnits::BannerShown() ? AndroidUnits::kBannerHeight : kEdgeMargin;
  const float room = std::max(1.f, parentHeight - keepTop - keepBottom);
  const float s = std::min(1.f, room / (extentTop - extentBottom));
  // The room's centre, from the parent's centre; the extent's centre goes there.
  const float roomCentre = (keepBottom - keepTop) / 2;
  // With a parent 1920 high, extent 815 to -770, keepTop 340 and 40 kept below, room is 1540, s
  // about 0.97 and y about -172; the top then lands at 620, which is 340 under the edge at 960.
  const float y = roomCentre - s * (extentTop + extentBottom) / 2;
  // Unchanged values skip the dirty mark, so a settled popup does not ask for a new layout on each
  // update.
  if (scale.x != s || scale.y != s || position.y != y) {
    scale = {s, s};
    position.y = y;
    MarkLayoutDirty();
  }
}

void FitBox::Update(float) {
  if (eng::Node* p = parent()) Fit(p->RectSize().y);
}

void RegisterFitBoxNodeType() {
  eng::RegisterNodeType("fitbox", [](const std::string& name) { return std::make_unique<FitBox>(name); });
}

namespace {
[[maybe_unused]] const bool kFitBoxRegistered = (RegisterFitBoxNodeType(), true);
}

}  // namespace prismora

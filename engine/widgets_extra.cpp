/*
 * Connects template type names to the extra widget classes, handing the node registry one factory
 * for each name.
 */
#include "engine/widgets_extra.h"

#include <memory>
#include <string>

#include "engine/template.h"

namespace eng {

namespace {

// The lambda captures nothing; the widget class is fixed by T, and each call returns a new node
// owned by the caller.
template <class T>
NodeFactory Factory() {
  return [](const std::string& name) { return std::make_unique<T>(name); };
}

}  // namespace

void RegisterExtraWidgetTypes() {
  RegisterNodeType("toggle", Factory<Toggle>());
  RegisterNodeType("togglegroup", Factory<ToggleGroup>());
  RegisterNodeType("slider", Factory<Slider>());
  RegisterNodeType("input", Factory<InputField>());
  RegisterNodeType("hlayout", Factory<HLayout>());
  RegisterNodeType("vlayout", Factory<VLayout>());
  RegisterNodeType("scroll", Factory<ScrollView>());
  RegisterNodeType("grid", Factory<GridView>());
  RegisterNodeType("particles", Factory<ParticleEffect>());
}

}  // namespace eng

/*
 * Sorts a screen into a device type, first by its shape and then by its diagonal in inches.
 */
#include "platform/device_type.h"

#include <cmath>
#include <sstream>

#include "engine/log.h"

namespace prismora {

GEnumDeviceType CheckDeviceType(int w, int h, float dpi) {
  float ratio = h != 0 ? static_cast<float>(w) / static_cast<float>(h) : 0.f;
  std::ostringstream line;
  line << "Resolution????????" << w << " * " << h << "  Crown Proportion:" << ratio;
  eng::LogInfo(line.str());
  // A height of 0 leaves ratio at 0, so it is excluded here.
  if (h != 0 && ratio <= 0.5f) return GEnumDeviceType::LongPhone;
  // An unknown density (0 or less) cannot make a small screen: such devices count as tablets.
  if (!(dpi > 0.f)) return GEnumDeviceType::Pad;
  int64_t sum = static_cast<int64_t>(w) * w + static_cast<int64_t>(h) * h;
  float diagonal = std::sqrt(static_cast<float>(sum)) / dpi;
  // For example, 1080 x 1920 at 420 dpi has ratio 0.5625 and a diagonal of about 5.2 inches:
  // Phone.
  return diagonal < 7.0f ? GEnumDeviceType::Phone : GEnumDeviceType::Pad;
}

const char* DeviceTypeName(GEnumDeviceType t) {
  switch (t) {
    case GEnumDeviceType::None: return "None";
    case GEnumDeviceType::LongPhone: return "LongPhone";
    case GEnumDeviceType::Phone: return "Phone";
    case GEnumDeviceType::Pad: return "Pad";
  }
  return "None";
}

}  // namespace prismora

// Device classification by screen shape and size.
#pragma once

#include <cstdint>

namespace prismora {

// None is the value before start-up has classified the device; the classification never yields it.
enum class GEnumDeviceType : int32_t { None = 0, LongPhone = 1, Phone = 4, Pad = 8 };

// Classifies a screen of w x h pixels (as currently oriented) at dpi dots per inch:
// w/h <= 0.5 -> LongPhone; else diagonal (inches) below 7.0 -> Phone; else Pad. A density of 0
// (unknown) gives Pad. Logs the resolution line at info level.
GEnumDeviceType CheckDeviceType(int w, int h, float dpi);

const char* DeviceTypeName(GEnumDeviceType t);

}  // namespace prismora

// Shared bits of the fuzz targets: the input as text, the first byte as a choice, quiet logs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/log.h"

namespace prismora::fuzz {

inline std::string Text(const uint8_t* data, size_t size) {
  return std::string(reinterpret_cast<const char*>(data), size);
}

// Splits off the first byte as a selector in [0, n); the rest is the text.
inline size_t Pick(const uint8_t*& data, size_t& size, size_t n) {
  if (size == 0) return 0;
  size_t choice = data[0] % n;
  ++data;
  --size;
  return choice;
}

// Lines are still formatted and captured-ready, but nothing is written to stderr.
inline void QuietLogs() {
  static bool done = [] {
    eng::SetLogEnabled(true);
    eng::SetLogStderr(false);
    return true;
  }();
  (void)done;
}

// A property that must hold whatever the input: a broken one is a crash the fuzzer reports.
#define FUZZ_CHECK(cond)                                                            \
  do {                                                                              \
    if (!(cond)) {                                                                  \
      __builtin_printf("fuzz check failed: %s (%s:%d)\n", #cond, __FILE__, __LINE__); \
      __builtin_trap();                                                             \
    }                                                                               \
  } while (0)

}  // namespace prismora::fuzz

/*
 * Logs a listener's failure as one error line, so listeners.h needs no log.h.
 */
#include "engine/listeners.h"

#include <string>

#include "engine/log.h"

namespace eng {

namespace detail {
void LogListenerFailure(const char* what) {
  LogError(std::string("widget listener failed: ") + what);
}
}  // namespace detail

}  // namespace eng

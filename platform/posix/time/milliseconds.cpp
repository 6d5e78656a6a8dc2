/*
 * Defines the replaceable clock pointer, initially set to the system's monotonic clock.
 */
#include "platform/posix/time/milliseconds.h"

namespace posix {

int64_t (*monotonic_ms)() = system_monotonic_ms;

}  // namespace posix

// The rules of a DOS launch on POSIX, kept apart from the process handling.
// Nothing outside platform/posix and its tests includes this.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/machine.h"

namespace posix {

// DOS's error code for a launch of path that failed with this errno.
uint16_t dos_error_from_errno(int error, const char* path);

// The result of a launch that failed with this errno (host::failed_launch).
machine::ExecResult exec_failure(int error, const char* path);

}  // namespace posix

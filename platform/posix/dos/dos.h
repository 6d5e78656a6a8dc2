// The rules of a DOS launch on POSIX, kept apart from the process handling.
// Nothing outside platform/posix and its tests includes this.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/machine.h"

namespace posix {

// The argv of a launch: the path as given, then, unless the command tail is
// empty, "/C" and the text after the tail's "/C ".  The tail is in DOS's
// layout (count byte, bytes, 0Dh).
std::vector<std::string> exec_arguments(const char* path, const uint8_t* command_tail);

// DOS's error code for a launch of path that failed with this errno.
uint16_t dos_error_from_errno(int error, const char* path);

// The result of a launch that failed for this DOS reason, or for this
// errno.  A general failure is a device error: the critical-error hook
// hears of it first.
machine::ExecResult failed_launch(uint16_t dos_error);
machine::ExecResult exec_failure(int error, const char* path);

}  // namespace posix

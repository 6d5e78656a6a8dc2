// DOS's services as every real machine keeps them: the version, memory, the
// critical-error hook and how a failed launch reaches it, and the command
// tail read back into a program's arguments.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/machine.h"

namespace host {

// The arguments of a launch: the path as given, then, unless the command
// tail is empty, "/C" and the text after the tail's "/C ".  The tail is in
// DOS's layout (count byte, bytes, 0Dh).
std::vector<std::string> exec_arguments(const char* path, const uint8_t* command_tail);

// The result of a launch that failed for this DOS reason.  A general
// failure is a device error: the critical-error hook hears of it first.
machine::ExecResult failed_launch(uint16_t dos_error);

}  // namespace host

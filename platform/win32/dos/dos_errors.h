// Windows's reasons a program could not be started, as DOS's error codes:
// the one table for the machine's launches.
#pragma once

#include <windows.h>

#include <cstdint>

namespace win32 {

uint16_t dos_error_from_win32(DWORD error);

}  // namespace win32

// The printer ports' own rules.  Nothing outside platform/posix and its
// tests includes this.
#pragma once

#include <cstdint>

namespace posix {

// A Linux lp or usblp status (LPGETSTATUS: the port's status lines) as the
// PC BIOS reports it: paper out 20h, error (active low) 08h, not selected as
// a time-out 01h.  90h when none of them.
uint8_t printer_status_from_lp(int lp_status);

// The status for a failed write: no room is out of paper, the rest an I/O error.
uint8_t printer_status_from_errno(int error);

}  // namespace posix

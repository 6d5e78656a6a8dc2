// The monotonic clock in milliseconds, for the bounded waits of the POSIX
// machine (a stuck output, a lone Escape, the cursor report, a print command
// at the end).  The PC's timer itself runs on nanoseconds in timer.cpp.
#pragma once

#include <time.h>

#include <cstdint>

namespace posix {

inline int64_t system_monotonic_ms() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return int64_t(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

// What every bounded wait reads: the system's clock, or the clock a test of
// the machine's pieces puts in its place, to see a wait decided at its very
// millisecond without waiting for it.  A wait still sleeps in poll(2) on
// the system's time, for as long as this clock said was left.
extern int64_t (*monotonic_ms)();

}  // namespace posix

// Figures that every real machine's keyboard and halt share.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/machine.h"

namespace host {

// A clock tick in whole milliseconds (65536 counts of the timer's input
// clock, 54.9 ms): how long a halt sleeps when nothing else can wake it.
constexpr int clock_tick_ms =
    int((uint64_t(machine::clock_tick_counts) * 1000 + machine::timer_hz / 2) / machine::timer_hz);
static_assert(clock_tick_ms == 55);

// Keys decoded and not yet taken that the machine holds, first in first
// out; input is read only while it has room.
constexpr size_t key_capacity = 4096;

}  // namespace host

#include "platform/tone/sound_schedule.h"

#include "platform/machine.h"

namespace tone {

namespace {
using u128 = unsigned __int128;
constexpr u128 ns_per_s = 1000000000;
}  // namespace

// 128-bit intermediates: n x counts x 10^9 passes 2^64 after a few days.
uint64_t ticks_passed(uint64_t ns, uint32_t counts) {
    return static_cast<uint64_t>(u128(ns) * machine::timer_hz / (u128(counts) * ns_per_s));
}

uint64_t tick_start_ns(uint64_t n, uint32_t counts) {
    u128 scaled = u128(n) * counts * ns_per_s;
    return static_cast<uint64_t>((scaled + machine::timer_hz - 1) / machine::timer_hz);
}

uint64_t tick_first_sample(uint64_t j) {
    return static_cast<uint64_t>(u128(j) * machine::fast_tick_counts * sample_rate / machine::timer_hz);
}

}  // namespace tone

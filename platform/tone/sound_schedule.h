// Where the timer's ticks and the sound samples fall in time.  Everything is
// counted from one epoch in whole nanoseconds, timer counts and samples, in
// integers, so a tick or a sample boundary never drifts however long a
// session runs.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tone {

constexpr uint32_t sample_rate = 48000;

// Boundaries passed by `ns` after the epoch, for a tick of `counts` timer
// counts (65536 for the clock tick, 2048 for the fast tick).
uint64_t ticks_passed(uint64_t ns, uint32_t counts);

// The instant tick `n` begins: the first nanosecond at which ticks_passed
// has reached n.
uint64_t tick_start_ns(uint64_t n, uint32_t counts);

// First sample of fast tick j at the sample rate; tick j has the samples
// [tick_first_sample(j), tick_first_sample(j + 1)).
uint64_t tick_first_sample(uint64_t j);

// The most samples one fast tick can have (82 or 83).
constexpr size_t max_tick_samples = 83;

}  // namespace tone

// The speaker's square wave, sample by sample, on the fast-tick schedule.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tone {

constexpr int16_t square_amplitude = 8000;  // about -12 dB: a square wave is loud

// One sink's own timeline: the fast tick it renders next and the tone that
// is sounding.  The phase is kept in 1/48000ths of a timer count, so the
// wave of a long tone stays exact across ticks.
struct SquareWave {
    uint64_t tick = 0;
    uint32_t divisor = 0;  // 0: silent
    uint64_t phase = 0;
};

// Render fast tick wave.tick with the speaker at `divisor` (0: off) into
// out (room for max_tick_samples) and move on one tick; returns the number
// of samples.  A new divisor starts its wave afresh at the high half.
size_t square_render_tick(SquareWave& wave, uint32_t divisor, int16_t* out);

}  // namespace tone

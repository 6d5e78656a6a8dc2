#include "platform/tone/sound_square.h"

#include "platform/machine.h"
#include "platform/tone/sound_schedule.h"

namespace tone {

size_t square_render_tick(SquareWave& wave, uint32_t divisor, int16_t* out) {
    size_t count = static_cast<size_t>(tick_first_sample(wave.tick + 1) - tick_first_sample(wave.tick));
    wave.tick++;
    if (divisor != wave.divisor) {
        wave.divisor = divisor;
        wave.phase = 0;
    }
    if (divisor == 0) {
        for (size_t i = 0; i < count; i++) out[i] = 0;
        return count;
    }
    // One sample is timer_hz / sample_rate timer counts; scaling both by
    // sample_rate keeps the step an integer.
    uint64_t period = uint64_t(divisor) * sample_rate;
    uint64_t half = period / 2;
    for (size_t i = 0; i < count; i++) {
        out[i] = wave.phase < half ? square_amplitude : -square_amplitude;
        wave.phase = (wave.phase + machine::timer_hz) % period;
    }
    return count;
}

}  // namespace tone

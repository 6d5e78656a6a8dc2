#include "console/sound_clock.h"

#include <cmath>

#include "console/error_numbers.h"
#include "console/tone_queue.h"
#include "platform/machine.h"

namespace {

constexpr extended max_duration = 67108864;  // 2^26 clock ticks
constexpr extended max_pause_seconds = 86400;
constexpr int16_t min_frequency = 37;  // the lowest the timer's 16-bit divisor reaches
constexpr extended clock_ticks_per_second = 18.20648193359375L;  // 1193180 / 65536

uint32_t pause_count;

}  // namespace

void play_tone(int16_t frequency, extended duration, CallSite site) {
    enter_service(site);
    if (duration < 0 || duration > max_duration) raise_error(run_error::illegal_function_call);
    if (duration == 0) {
        tones_halt();
        return;
    }
    if (frequency < min_frequency) raise_error(run_error::illegal_function_call);
    uint16_t divisor = static_cast<uint16_t>(machine::timer_hz / static_cast<uint32_t>(frequency));
    // Rounded to nearest, ties to even; a length past the 32-bit range is an
    // overflow that the next numeric check reports.
    extended ticks = std::nearbyint(duration * 32);
    if (ticks > INT32_MAX) {
        record_numeric_error(run_error::overflow);
        return;
    }
    queue_tone(divisor, static_cast<int32_t>(ticks));
}

void pause_begin(extended seconds, CallSite site) {
    enter_service(site);
    if (seconds < 0 || seconds > max_pause_seconds) raise_error(run_error::illegal_function_call);
    pause_count = static_cast<uint32_t>(std::nearbyint(seconds * clock_ticks_per_second));
}

bool pause_poll() {
    if (pause_count == 0) return true;
    // The wait looks for a change, not a rise, so the count may wrap to 0 meanwhile.
    uint16_t start = static_cast<uint16_t>(machine::clock_ticks());
    while (static_cast<uint16_t>(machine::clock_ticks()) == start) machine::clock_wait_tick();
    return --pause_count == 0;
}

std::string date_text() {
    machine::DosDate d = machine::dos_date();
    auto two = [](int n) { return std::string{static_cast<char>('0' + n / 10), static_cast<char>('0' + n % 10)}; };
    return two(d.month) + "-" + two(d.day) + "-" + two(d.year < 2000 ? 19 : 20) + two(d.year % 100);
}

uint32_t pause_ticks_left() { return pause_count; }

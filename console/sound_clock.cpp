#include "console/sound_clock.h"

#include <cmath>

#include "platform/machine.h"

namespace {

struct ToneEntry {
    uint16_t divisor;
    int32_t length;  // fast ticks
    uint16_t gap;    // fast ticks of silence after it
};

constexpr int queue_slots = 32;
constexpr uint16_t lowest_divisor = 36;
constexpr extended max_duration = 67108864;  // 2^26 clock ticks
constexpr extended max_pause_seconds = 86400;
constexpr extended clock_ticks_per_second = 18.20648193359375L;  // 1193180 / 65536
constexpr ToneEntry bell_tone{1492, 144, 0};

// Shared with the player, which runs on the fast tick: the foreground
// touches them only with the timer held off.
ToneEntry queue[queue_slots];
uint16_t waiting_count, head, tail;
bool playing;
int32_t remaining_length;
uint16_t remaining_gap;

uint32_t pause_count;

void halt_tones() {
    machine::speaker_off();
    machine::fast_tick_stop();
    playing = false;
}

bool take_next_entry() {
    if (waiting_count == 0) {
        halt_tones();
        return true;
    }
    const ToneEntry& e = queue[head];
    head = (head + 1) % queue_slots;
    --waiting_count;
    remaining_length = e.length;
    remaining_gap = e.gap;
    machine::speaker_on(e.divisor < lowest_divisor ? lowest_divisor : e.divisor);
    return true;
}

// The tone player, once per fast tick.  True when it took an entry or
// stopped: what a waiting foreground looks for.
bool player_fast_tick() {
    if (!playing) return false;
    if (remaining_length > 0) {
        if (--remaining_length > 0) return false;
        if (remaining_gap > 0) {
            machine::speaker_off();
            return false;
        }
    } else if (remaining_gap > 0 && --remaining_gap > 0) {
        return false;
    }
    return take_next_entry();
}

// What a halted tone had left is dropped; the oldest waiting entry starts
// on the first fast tick.
void start_player() {
    playing = true;
    remaining_length = 1;
    remaining_gap = 0;
    machine::fast_tick_start(player_fast_tick);
}

void append_entry(const ToneEntry& e) {
    machine::timer_hold();
    while (waiting_count == queue_slots) {
        // A full queue that a zero-length tone halted would never free a
        // slot: start it again rather than wait for ever.
        if (!playing) start_player();
        machine::timer_release();
        machine::cpu_halt();  // until the player takes an entry
        machine::timer_hold();
    }
    ++waiting_count;
    queue[tail] = e;
    tail = (tail + 1) % queue_slots;
    if (!playing) start_player();
    machine::timer_release();
}

bool player_idle() {
    machine::timer_hold();
    bool idle = !playing;
    machine::timer_release();
    return idle;
}

}  // namespace

void play_tone(int16_t frequency, extended duration, CallSite site) {
    enter_service(site);
    if (duration < 0 || duration > max_duration) raise_error(5);
    if (duration == 0) {
        tones_halt();
        return;
    }
    if (frequency < 37) raise_error(5);
    uint16_t divisor = static_cast<uint16_t>(machine::timer_hz / static_cast<uint32_t>(frequency));
    // Rounded to nearest, ties to even; a length past the 32-bit range is an
    // overflow that the next numeric check reports.
    extended ticks = std::nearbyint(duration * 32);
    if (ticks > INT32_MAX) {
        record_numeric_error(6);
        return;
    }
    int32_t length = static_cast<int32_t>(ticks);
    append_entry({divisor, length == 0 ? 1 : length, 0});
}

void queue_bell_tone() { append_entry(bell_tone); }

void tones_halt() {
    machine::timer_hold();
    if (playing) halt_tones();
    machine::timer_release();
}

void wait_tones_done() {
    while (!player_idle()) machine::cpu_halt();
}

void tones_shutdown() {
    wait_tones_done();
    machine::timer_hold();
    machine::speaker_off();
    machine::fast_tick_stop();
    machine::timer_release();
}

void tones_reset() {
    machine::timer_hold();
    machine::speaker_off();
    machine::fast_tick_stop();
    waiting_count = head = tail = 0;
    playing = false;
    remaining_length = 0;
    remaining_gap = 0;
    machine::timer_release();
}

void pause_begin(extended seconds, CallSite site) {
    enter_service(site);
    if (seconds < 0 || seconds > max_pause_seconds) raise_error(5);
    pause_count = static_cast<uint32_t>(std::nearbyint(seconds * clock_ticks_per_second));
}

bool pause_poll(CallSite site) {
    enter_service(site);
    if (pause_count == 0) return true;
    uint16_t start = static_cast<uint16_t>(machine::clock_ticks());
    while (static_cast<uint16_t>(machine::clock_ticks()) == start) machine::clock_wait_tick();
    return --pause_count == 0;
}

std::string date_text(CallSite site) {
    enter_service(site);
    machine::DosDate d = machine::dos_date();
    auto two = [](int n) { return std::string{static_cast<char>('0' + n / 10), static_cast<char>('0' + n % 10)}; };
    return two(d.month) + "-" + two(d.day) + "-" + two(d.year < 2000 ? 19 : 20) + two(d.year % 100);
}

uint16_t tones_waiting() { return waiting_count; }
bool tones_playing() { return playing; }
uint32_t pause_ticks_left() { return pause_count; }

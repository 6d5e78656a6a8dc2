#include "console/tone_queue.h"

#include "platform/machine.h"

namespace {

struct ToneEntry {
    uint16_t divisor;
    int32_t length;  // fast ticks
    uint16_t gap;    // fast ticks of silence after it
};

constexpr uint16_t lowest_divisor = 36;
constexpr ToneEntry bell_tone{1492, 144, 0};

// Shared with the player, which runs on the fast tick: the foreground
// touches them only with the timer held off.
ToneEntry queue[tone_queue_slots];
uint16_t waiting_count, head, tail;
bool playing;
int32_t remaining_length;
uint16_t remaining_gap;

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
    head = (head + 1) % tone_queue_slots;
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
    while (waiting_count == tone_queue_slots) {
        // A full queue that a zero-length tone halted would never free a
        // slot: start it again rather than wait for ever.
        if (!playing) start_player();
        machine::timer_release();
        machine::cpu_halt();  // until the player takes an entry
        machine::timer_hold();
    }
    ++waiting_count;
    queue[tail] = e;
    tail = (tail + 1) % tone_queue_slots;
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

void queue_tone(uint16_t divisor, int32_t length) { append_entry({divisor, length == 0 ? 1 : length, 0}); }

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

uint16_t tones_waiting() { return waiting_count; }
bool tones_playing() { return playing; }

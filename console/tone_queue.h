// The tones sounded in the background: a queue of 32 entries that a player
// on the fast tick takes one by one.  The lowest layer of the run-time: it
// calls nothing but the machine, and cannot fail.
#pragma once

#include <cstdint>

constexpr uint16_t tone_queue_slots = 32;

// Queues a tone of timer_hz / divisor Hz for `length` fast ticks (at least
// one), waiting while the queue is full, and starts the player.
void queue_tone(uint16_t divisor, int32_t length);
void queue_bell_tone();

void tones_halt();  // stop the player if it plays; waiting entries stay queued
void wait_tones_done();
void tones_shutdown();
void tones_reset();

// Inspection, for tests.
uint16_t tones_waiting();
bool tones_playing();

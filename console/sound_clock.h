// Tones sounded in the background, timed pauses, and the date text.
#pragma once

#include <cstdint>
#include <string>

#include "console/extended.h"
#include "console/runtime.h"

// Queues a tone of `frequency` Hz for `duration` clock ticks and returns.
void play_tone(int16_t frequency, extended duration, CallSite site = CallSite::current());

// A pause: pause_begin, then pause_poll until it reports done.  Each poll
// waits for one clock tick boundary.
void pause_begin(extended seconds, CallSite site = CallSite::current());
bool pause_poll(CallSite site = CallSite::current());

// Today as MM-DD-YYYY.
std::string date_text(CallSite site = CallSite::current());

// ---- for the other services ------------------------------------------------

void queue_bell_tone();
void tones_halt();  // stop the player if it plays; waiting entries stay queued
void wait_tones_done();
void tones_shutdown();
void tones_reset();

// Inspection, for tests.
uint16_t tones_waiting();
bool tones_playing();
uint32_t pause_ticks_left();

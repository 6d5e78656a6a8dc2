// The tone, pause and date services: tones go to the tone queue and sound
// in the background.
#pragma once

#include <cstdint>
#include <string>

#include "console/extended.h"
#include "console/program_end.h"
#include "console/tone_queue.h"

// Queues a tone of `frequency` Hz for `duration` clock ticks and returns.
void play_tone(int16_t frequency, extended duration, CallSite site);

// A pause: pause_begin, then pause_poll until it reports done.  Each poll
// waits for one clock tick boundary.
void pause_begin(extended seconds, CallSite site);
bool pause_poll();

// Today as MM-DD-YYYY.
std::string date_text();

// Inspection, for tests.
uint32_t pause_ticks_left();

// The half that every real machine shares: the PC's timer with its fast-tick
// thread and the speaker's state, the sound sink chooser and the WAV sink,
// the numeric unit from the C library's flags, the trouble told after exit.
// What it needs of the operating system is this list, which each real
// machine (posix/, win32/) provides.  Nothing but the real machines and
// their tests includes this.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace host {

struct SoundSink;

// ---- from the machine ------------------------------------------------------

uint64_t clock_ns();                // a monotonic clock, from any fixed instant
void sleep_until_ns(uint64_t ns);   // on that clock; never wakes early
// The main thread's wait for a clock tick (a pause): as sleep_until_ns, and
// meanwhile the machine may take in what its keyboard gives, so that a
// break that comes as a key is asked for at once.
void pause_until_ns(uint64_t ns);
// A thread that runs body(a, b) on its own; false with why when none can be
// made.  It gets none of the process's signals.
bool start_thread(void (*body)(uint64_t, uint64_t), uint64_t a, uint64_t b, std::string& why);
void wake_main();      // safe from any thread: end the main thread's cpu_halt
void display_flush();  // show the display's changes now

// The machine's sound sinks: every sink KAVORN_SOUND can name, the order in
// which "auto" tries them, and the text naming the choices.
struct SoundSinks {
    const SoundSink* const* named;
    size_t named_count;
    const SoundSink* const* automatic;
    size_t automatic_count;
    const char* choices;  // "auto, alsa[:DEVICE], ..., off"
};
const SoundSinks& sound_sinks();

// ---- to the machine ------------------------------------------------------

void sound_start();   // read KAVORN_SOUND; the sink is opened at the first tone
void sound_finish();  // stop the fast ticks, close the sink; its trouble is told after exit

}  // namespace host

// Between the timer and the sound sinks.  The fast-tick thread renders the
// speaker state into the sink chosen at the first tone, one fast tick at a time.
// Every call into a sink comes with the timer mutex held, so no sink needs a
// lock of its own.  Sound is never worth a crash or a hang: a sink that fails
// records why (sound_trouble) and is replaced by silence.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace host {

struct SoundSink {
    const char* name;
    // arg: what followed "name:" in KAVORN_SOUND, maybe empty.  On failure
    // fills why; the chooser decides whether that is worth telling.
    bool (*open)(std::string_view arg, std::string& why);
    // Fast ticks start; the first comes at grid index `tick`.
    bool (*run_begin)(uint64_t tick);
    // One fast tick with the speaker at `divisor` (0: off).
    bool (*render)(uint64_t tick, uint32_t divisor);
    // The fast ticks have stopped after the last rendered tick.
    bool (*run_end)();
    void (*close)();
};

// The exact samples into a WAV file: wav:PATH on every machine.
extern const SoundSink wav_sink;

// Choose and open a sink from a KAVORN_SOUND value: auto (also empty or
// unset), off, or NAME[:ARG] of one of the machine's sinks (host.h).
// "auto" takes the first of the machine's automatic sinks that opens; when
// none does, the last one's reason is told.  Closes the one open before and
// forgets earlier trouble.
void sound_choose(const char* choice);
void sound_use(const SoundSink& sink, std::string_view arg);  // tests bring their own sinks
const char* sound_sink_name();                                // "off" when silent
void sound_close();

// The first trouble is kept and told on stderr when the process exits
// (trouble.h).
void sound_trouble(std::string reason);
const std::string& sound_trouble_text();

// KAVORN_SOUND read at start (sound_start), and the sink it names chosen
// when the first tone plays (the timer's fast_tick_start); later calls do
// nothing.
void sound_setting_read();
void sound_choose_at_first_tone();

// The timer's side, called with the timer mutex held.
void sound_run_begin(uint64_t tick);
void sound_render(uint64_t tick, uint32_t divisor);
void sound_run_end();

}  // namespace host

/*
 * Keeps at most one sound sink open and passes the player's runs to it. sound_choose or sound_use
 * opens the sink, and begin, render and end calls then go to it. A sink that returns false from
 * one of these is closed and dropped, so later calls do nothing until another is chosen. The sink
 * is replaced only between timer_hold and timer_release.
 */
#include "platform/posix/sound/sound_sink.h"

#include "platform/machine.h"
#include "platform/posix/process/trouble.h"

namespace posix {

namespace {

const SoundSink* sink = nullptr;  // nullptr: silent

void fail() {
    if (sink) sink->close();
    sink = nullptr;
}

// A candidate becomes the sink only once open, so fail() never closes one that refused: its open
// must clean up after itself.
bool open_sink(const SoundSink& candidate, std::string_view arg, std::string& why) {
    if (!candidate.open(arg, why)) return false;
    sink = &candidate;
    return true;
}

// Where the process has a Linux virtual console the real speaker wins, then
// a sound device, then the terminal's bell; none of the misses is told.
void choose_auto() {
    std::string why;
    if (open_sink(console_sink, "", why)) return;
    if (open_sink(alsa_sink, "", why)) return;
    open_sink(bell_sink, "", why);
}

}  // namespace

// The first reason kept stands until forget_trouble, so each new choice clears it first.
void sound_trouble(std::string reason) { keep_trouble(Trouble::sound, std::move(reason)); }

const std::string& sound_trouble_text() { return trouble_text(Trouble::sound); }

const char* sound_sink_name() { return sink ? sink->name : "off"; }

void sound_close() {
    machine::timer_hold();
    fail();
    machine::timer_release();
}

void sound_use(const SoundSink& chosen, std::string_view arg) {
    machine::timer_hold();
    fail();
    forget_trouble(Trouble::sound);
    std::string why;
    if (!open_sink(chosen, arg, why)) sound_trouble(why);
    machine::timer_release();
}

void sound_choose(const char* choice) {
    std::string_view text = choice ? choice : "";
    std::string_view name = text.substr(0, text.find(':'));
    // Only the first colon splits: "wav:a:b" gives the name "wav" and the argument "a:b".
    std::string_view arg = name.size() < text.size() ? text.substr(name.size() + 1) : "";
    machine::timer_hold();
    fail();
    forget_trouble(Trouble::sound);
    // The whole text is compared, so "auto:x" is refused as an unknown name.
    if (text.empty() || text == "auto") {
        choose_auto();
    } else if (text != "off") {
        const SoundSink* named = nullptr;
        for (const SoundSink* known : {&alsa_sink, &bell_sink, &console_sink, &wav_sink})
            if (name == known->name) named = known;
        std::string why;
        if (!named)
            sound_trouble("KAVORN_SOUND=" + std::string(text) +
                          " is none of auto, alsa[:DEVICE], bell, console, wav:PATH, off");
        else if (!open_sink(*named, arg, why))
            sound_trouble(why);
    }
    machine::timer_release();
}

void sound_run_begin(uint64_t tick) {
    if (sink && !sink->run_begin(tick)) fail();
}

void sound_render(uint64_t tick, uint32_t divisor) {
    if (sink && !sink->render(tick, divisor)) fail();
}

void sound_run_end() {
    if (sink && !sink->run_end()) fail();
}

}  // namespace posix

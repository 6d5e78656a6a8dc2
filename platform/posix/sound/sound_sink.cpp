#include "platform/posix/sound/sound_sink.h"

#include <errno.h>
#include <stdlib.h>
#include <unistd.h>

#include "platform/machine.h"

namespace posix {

namespace {

const SoundSink* sink = nullptr;  // nullptr: silent
std::string trouble;

void tell_trouble() {
    if (trouble.empty()) return;
    // On a line of its own: the cursor may stand after the program's last words.
    std::string line = "\n" + std::string(program_invocation_short_name) + ": no sound: " + trouble + "\n";
    ssize_t ignored = write(STDERR_FILENO, line.data(), line.size());
    (void)ignored;
}

// Registered before main, so it runs after every exit handler the program
// installs later, the terminal's restore among them.
[[maybe_unused]] const int tell_trouble_registered = atexit(tell_trouble);

void fail() {
    if (sink) sink->close();
    sink = nullptr;
}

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

void sound_trouble(std::string reason) {
    if (trouble.empty()) trouble = std::move(reason);
}

const std::string& sound_trouble_text() { return trouble; }

const char* sound_sink_name() { return sink ? sink->name : "off"; }

void sound_close() {
    machine::timer_hold();
    fail();
    machine::timer_release();
}

void sound_use(const SoundSink& chosen, std::string_view arg) {
    machine::timer_hold();
    fail();
    trouble.clear();
    std::string why;
    if (!open_sink(chosen, arg, why)) sound_trouble(why);
    machine::timer_release();
}

void sound_choose(const char* choice) {
    std::string_view text = choice ? choice : "";
    std::string_view name = text.substr(0, text.find(':'));
    std::string_view arg = name.size() < text.size() ? text.substr(name.size() + 1) : "";
    machine::timer_hold();
    fail();
    trouble.clear();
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

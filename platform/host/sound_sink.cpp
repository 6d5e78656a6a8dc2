/*
 * Keeps at most one sound sink open and passes the timer's calls on to it. Choosing a sink closes
 * the old one, forgets its trouble and opens the new one, all in one hold of the timer mutex. The
 * run and render calls take no lock themselves, and once one of them returns false the rest do
 * nothing until another sink is chosen.
 */
#include "platform/host/sound_sink.h"

#include "platform/host/host.h"
#include "platform/host/trouble.h"
#include "platform/machine.h"

namespace host {

namespace {

const SoundSink* sink = nullptr;  // nullptr: silent

void fail() {
    if (sink) sink->close();
    sink = nullptr;
}

bool open_sink(const SoundSink& candidate, std::string_view arg, std::string& why) {
    if (!candidate.open(arg, why)) return false;
    // Only the address is kept, so the sink must outlive its use.
    sink = &candidate;
    return true;
}

// The misses are not told while another sink takes over; the last one is,
// since the program then stays silent.
void choose_auto() {
    const SoundSinks& sinks = sound_sinks();
    std::string why;
    for (size_t i = 0; i < sinks.automatic_count; ++i) {
        why.clear();
        if (open_sink(*sinks.automatic[i], "", why)) return;
    }
    if (!why.empty()) sound_trouble(why);
}

}  // namespace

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
    // Closed before forgetting, since a sink's close may itself record trouble.
    fail();
    forget_trouble(Trouble::sound);
    std::string why;
    if (!open_sink(chosen, arg, why)) sound_trouble(why);
    machine::timer_release();
}

void sound_choose(const char* choice) {
    std::string_view text = choice ? choice : "";
    // Only the first colon splits: wav:a:b gives name wav and arg a:b. Without a colon, find gives
    // npos and the name is the whole text.
    std::string_view name = text.substr(0, text.find(':'));
    std::string_view arg = name.size() < text.size() ? text.substr(name.size() + 1) : "";
    // fast_tick_start already holds this mutex when it calls here, which works because it is
    // recursive.
    machine::timer_hold();
    fail();
    forget_trouble(Trouble::sound);
    if (text.empty() || text == "auto") {
        choose_auto();
    } else if (text != "off") {
        const SoundSinks& sinks = sound_sinks();
        const SoundSink* named = nullptr;
        for (size_t i = 0; i < sinks.named_count; ++i)
            if (name == sinks.named[i]->name) named = sinks.named[i];
        std::string why;
        if (!named)
            sound_trouble("KAVORN_SOUND=" + std::string(text) + " is none of " + sinks.choices);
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

}  // namespace host

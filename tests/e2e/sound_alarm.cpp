// Plays the wrong-choice alarm on the POSIX machine's timer and speaker,
// through the sink KAVORN_SOUND names, for the end-to-end tests and the
// sound bench.  With "pause SECONDS" it also waits out a pause alongside
// the tones, the way the run-time's pause does, and tells how long it took
// and how often the main thread woke.  "analyse FILE" reads a recording of
// the alarm back: each tone's pitch, length and start against the schedule.
//
//     sound_alarm                 the alarm, then exit
//     sound_alarm pause 3         the alarm and a 3 s pause
//     sound_alarm pause 3 0.5     ... begun half way into a clock tick
//     sound_alarm analyse a.wav   what the recording holds
#include <sys/resource.h>
#include <time.h>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <mutex>
#include <vector>

#include "platform/machine.h"
#include "platform/host/host.h"
#include "platform/posix/posix.h"
#include "sound_analysis.h"

namespace {

using sound_analysis::alarm_divisors;
using sound_analysis::alarm_tone_ticks;
constexpr int alarm_tones = sizeof alarm_divisors / sizeof alarm_divisors[0];

std::mutex done_mutex;
std::condition_variable done_changed;
bool done;
uint64_t ticks;

// A tone player for one fixed schedule: a new tone every 64 fast ticks,
// back to back, then silence and the end of the fast ticks.
bool alarm_tick() {
    uint64_t tick = ticks++;
    if (tick < alarm_tones * alarm_tone_ticks) {
        if (tick % alarm_tone_ticks == 0) machine::speaker_on(uint16_t(alarm_divisors[tick / alarm_tone_ticks]));
        return false;
    }
    machine::speaker_off();
    machine::fast_tick_stop();
    std::lock_guard lock(done_mutex);
    done = true;
    done_changed.notify_all();
    return true;
}

long main_thread_switches() {
    rusage usage;
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_nvcsw + usage.ru_nivcsw;
}

// Where in its clock tick a pause begins decides how much of the first
// tick it waits: between N-1 and N ticks in all.
void wait_for_phase(double phase) {
    machine::clock_wait_tick();
    timespec offset{0, long(phase * 65536.0 / 1193182.0 * 1e9)};
    nanosleep(&offset, nullptr);
}

// As the run-time's pause: one clock tick boundary per poll.
void pause(double seconds) {
    uint32_t count = uint32_t(std::nearbyint(seconds * 1193180.0 / 65536.0));
    long switches = main_thread_switches();
    int waits = 0;
    auto start = std::chrono::steady_clock::now();
    for (uint32_t left = count; left > 0; left--) {
        uint16_t from = uint16_t(machine::clock_ticks());
        while (uint16_t(machine::clock_ticks()) == from) {
            machine::clock_wait_tick();
            waits++;
        }
    }
    std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    std::printf("pause %.3f s: %u clock ticks, %.4f s, %d waits, %ld wakeups of the main thread\n", seconds, count,
                took.count(), waits, main_thread_switches() - switches);
}

int analyse(const char* path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    sound_analysis::Wav w = sound_analysis::parse_wav(bytes);
    if (!w.valid || w.rate != sound_analysis::sample_rate || w.channels != 1) {
        std::fprintf(stderr, "%s: not a 48 kHz mono 16-bit WAV file\n", path);
        return 1;
    }
    std::vector<uint32_t> divisors(std::begin(alarm_divisors), std::end(alarm_divisors));
    sound_analysis::Analysis a = sound_analysis::analyse(w.samples, divisors, alarm_tone_ticks);
    if (!a.found) {
        std::fprintf(stderr, "%s: silent\n", path);
        return 1;
    }
    std::printf("%s: %zu samples, sound from sample %llu\n", path, w.samples.size(),
                static_cast<unsigned long long>(a.first));
    std::printf("  tone divisor    exact Hz  measured Hz  length ms (exact)    start error\n");
    for (size_t k = 0; k < a.tones.size(); k++) {
        const sound_analysis::Tone& t = a.tones[k];
        double exact_ms = double(sound_analysis::tick_sample((k + 1) * alarm_tone_ticks) -
                                 sound_analysis::tick_sample(k * alarm_tone_ticks)) *
                          1000 / sound_analysis::sample_rate;
        std::printf("  %4zu %7u  %10.2f  %11.2f  %9.3f (%7.3f)  %+5lld samples\n", k + 1, t.divisor, t.exact_hertz,
                    t.hertz, double(t.length) * 1000 / sound_analysis::sample_rate, exact_ms,
                    static_cast<long long>(t.start - t.expected_start));
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "analyse") == 0) return analyse(argv[2]);
    bool with_pause = (argc == 3 || argc == 4) && std::strcmp(argv[1], "pause") == 0;
    if (argc != 1 && !with_pause) {
        std::fprintf(stderr, "usage: %s [pause SECONDS [PHASE] | analyse FILE]\n", argv[0]);
        return 2;
    }
    host::sound_start();
    if (argc == 4) wait_for_phase(std::atof(argv[3]));
    machine::timer_hold();
    machine::fast_tick_start(alarm_tick);
    machine::timer_release();
    if (with_pause) pause(std::atof(argv[2]));
    {
        std::unique_lock lock(done_mutex);
        done_changed.wait(lock, [] { return done; });
    }
    host::sound_finish();
    std::printf("alarm: %d tones of %d fast ticks, %llu fast ticks run\n", alarm_tones, int(alarm_tone_ticks),
                static_cast<unsigned long long>(ticks));
    return 0;
}

// The PC's timer on the machine's monotonic clock: the clock tick count, the
// wait for the next clock tick, and the fast tick as a thread that lives for
// one run of the tone player.  "Timer interrupt held off" is one recursive
// mutex: the handler runs under it, and the foreground may start or stop the
// fast ticks while it holds it.
#include <condition_variable>
#include <mutex>
#include <string>

#include "platform/host/host.h"
#include "platform/host/sound_sink.h"
#include "platform/machine.h"
#include "platform/tone/sound_schedule.h"

namespace {

using machine::clock_tick_counts;
using machine::fast_tick_counts;

// Further behind than this (a suspended machine, a starved process), the
// fast ticks skip what was missed rather than play it back in a burst.
constexpr uint64_t most_ticks_behind = 32;

// The timer and the speaker, guarded by `mutex`.  Every start and stop
// moves the generation on: a thread whose generation is gone ends without
// touching anything.
struct Timer {
    std::recursive_mutex mutex;
    uint64_t generation;
    bool running;
    bool in_handler;
    uint64_t handler_generation;  // the run whose handler is being called
    machine::FastTickHandler handler;
    uint32_t speaker_divisor;  // 0: off
} timer;

// Fast-tick threads not yet ended, so that the sink is closed only after
// the last of them has let go of it.
struct Threads {
    std::mutex mutex;
    std::condition_variable ended;
    int live;
} threads;

uint64_t epoch() {
    static const uint64_t start = host::clock_ns();
    return start;
}

uint64_t now_ns() {
    uint64_t e = epoch();  // first: the epoch may be taken right now
    return host::clock_ns() - e;
}

// Absolute, so a late wake-up never shifts the grid.
void sleep_until(uint64_t ns) { host::sleep_until_ns(epoch() + ns); }

uint64_t ticks_now(uint32_t counts) { return tone::ticks_passed(now_ns(), counts); }

void thread_ended() {
    std::lock_guard lock(threads.mutex);
    threads.live--;
    threads.ended.notify_all();
}

// A run's own thread: one fast tick per grid boundary, from `tick` on, for
// as long as its run lasts.
void run_fast_ticks(uint64_t run, uint64_t tick) {
    for (;;) {
        sleep_until(tone::tick_start_ns(tick, fast_tick_counts));
        std::unique_lock lock(timer.mutex);
        if (timer.generation != run) break;
        timer.in_handler = true;
        timer.handler_generation = run;
        bool woke = timer.handler();
        timer.in_handler = false;
        host::sound_render(tick, timer.speaker_divisor);
        bool over = timer.generation != run;
        if (over) host::sound_run_end();
        lock.unlock();
        if (woke) host::wake_main();
        if (over) break;
        uint64_t now = ticks_now(fast_tick_counts);
        tick = now > tick + most_ticks_behind ? now + 1 : tick + 1;
    }
    thread_ended();
}

bool spawn_fast_ticks(uint64_t run, uint64_t tick, std::string& why) {
    {
        std::lock_guard lock(threads.mutex);
        threads.live++;
    }
    bool ok = host::start_thread(run_fast_ticks, run, tick, why);
    if (!ok) thread_ended();
    return ok;
}

// Without a thread the tones cannot keep time; let them run out at once, in
// silence, so that nothing waits for them for ever.
void run_out_without_thread(uint64_t run) {
    host::sound_close();
    while (timer.generation == run) {
        timer.in_handler = true;
        timer.handler_generation = run;
        timer.handler();
        timer.in_handler = false;
    }
}

}  // namespace

namespace machine {

uint32_t clock_ticks() { return static_cast<uint32_t>(ticks_now(clock_tick_counts)); }

void clock_wait_tick() {
    host::display_flush();
    host::pause_until_ns(epoch() + tone::tick_start_ns(ticks_now(clock_tick_counts) + 1, clock_tick_counts));
}

void fast_tick_start(FastTickHandler h) {
    std::lock_guard lock(timer.mutex);
    timer.handler = h;
    if (timer.in_handler) {
        // Stopped and started again within one tick: the run goes on.
        timer.generation = timer.handler_generation;
        timer.running = true;
        return;
    }
    if (timer.running) return;
    host::sound_choose_at_first_tone();
    timer.running = true;
    uint64_t run = ++timer.generation;
    uint64_t tick = ticks_now(fast_tick_counts) + 1;
    host::sound_run_begin(tick);
    std::string why;
    if (!spawn_fast_ticks(run, tick, why)) {
        host::sound_trouble(why);
        run_out_without_thread(run);
    }
}

// Never joins: the caller may hold the timer, which the thread needs to see
// that its run is over.  Inside the handler the thread renders this tick
// and then ends the run itself.
void fast_tick_stop() {
    std::lock_guard lock(timer.mutex);
    if (!timer.running) return;
    timer.running = false;
    timer.generation++;
    if (!timer.in_handler) host::sound_run_end();
}

void timer_hold() { timer.mutex.lock(); }
void timer_release() { timer.mutex.unlock(); }

void speaker_on(uint16_t divisor) {
    std::lock_guard lock(timer.mutex);
    timer.speaker_divisor = divisor == 0 ? 65536 : divisor;  // the timer counts 0 as 65536
}

void speaker_off() {
    std::lock_guard lock(timer.mutex);
    timer.speaker_divisor = 0;
}

}  // namespace machine

namespace host {

void sound_start() {
    epoch();
    sound_setting_read();
}

// A thread still sleeping towards its next tick ends at that tick; the wait
// is bounded in case the caller holds the timer and so keeps it from ending.
void sound_finish() {
    {
        std::lock_guard lock(timer.mutex);
        timer.speaker_divisor = 0;
        machine::fast_tick_stop();
    }
    {
        std::unique_lock lock(threads.mutex);
        threads.ended.wait_for(lock, std::chrono::seconds(1), [] { return threads.live == 0; });
    }
    sound_close();
}

}  // namespace host

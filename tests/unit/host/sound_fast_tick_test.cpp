// The fast-tick thread and the clock, in real time: the tests look at
// counts and order, never at how long anything took.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "platform/machine.h"
#include "platform/host/host.h"
#include "platform/host/sound_sink.h"

namespace {

// What the timer hands the sink, recorded with the clock tick count at the
// moment (all under the timer, like every sink call).
struct Event {
    char kind;  // 'b' run begins, 'r' a rendered tick, 'e' run ends
    uint64_t tick;
    uint32_t divisor;
    uint32_t clock;
};
std::vector<Event> events;

bool recorder_open(std::string_view, std::string&) {
    events.clear();
    return true;
}
bool recorder_begin(uint64_t tick) {
    events.push_back({'b', tick, 0, machine::clock_ticks()});
    return true;
}
bool recorder_render(uint64_t tick, uint32_t divisor) {
    events.push_back({'r', tick, divisor, machine::clock_ticks()});
    return true;
}
bool recorder_end() {
    events.push_back({'e', 0, 0, machine::clock_ticks()});
    return true;
}
void recorder_close() {}
const host::SoundSink recorder{"recorder", recorder_open, recorder_begin, recorder_render, recorder_end,
                                recorder_close};

// The handlers signal the test through this; the wait's limit only keeps a
// broken thread from hanging the test.
std::mutex done_mutex;
std::condition_variable done_changed;
int calls_a, calls_b;
bool done;

void signal_done() {
    std::lock_guard lock(done_mutex);
    done = true;
    done_changed.notify_all();
}

bool wait_done() {
    std::unique_lock lock(done_mutex);
    return done_changed.wait_for(lock, std::chrono::seconds(30), [] { return done; });
}

std::vector<Event> recorded() {
    machine::timer_hold();
    std::vector<Event> copy = events;
    machine::timer_release();
    return copy;
}

class FastTicks : public testing::Test {
protected:
    void SetUp() override {
        host::sound_use(recorder, "");
        calls_a = calls_b = 0;
        done = false;
    }
    void TearDown() override { host::sound_finish(); }
};

// A little tune that ends itself: six tones of three ticks, then off.
constexpr uint16_t tune[] = {5965, 15909, 5965, 23863, 4772, 23863};
constexpr int tune_ticks = 3 * 6;

bool play_tune() {
    int call = calls_a++;
    if (call < tune_ticks) {
        if (call % 3 == 0) machine::speaker_on(tune[call / 3]);
        return call % 3 == 0;
    }
    machine::speaker_off();
    machine::fast_tick_stop();
    signal_done();
    return true;
}

TEST_F(FastTicks, HandlerRunsOncePerTickAndTheThreadEndsWhenItStops) {
    machine::timer_hold();
    machine::fast_tick_start(play_tune);
    machine::timer_release();
    ASSERT_TRUE(wait_done());
    host::sound_finish();  // waits for the thread to have ended
    std::vector<Event> e = recorded();
    EXPECT_EQ(calls_a, tune_ticks + 1);
    ASSERT_EQ(e.size(), size_t(tune_ticks + 3));
    EXPECT_EQ(e.front().kind, 'b');
    EXPECT_EQ(e.back().kind, 'e');
    EXPECT_EQ(e[1].tick, e[0].tick);  // the first tick is the one announced
    for (int i = 0; i <= tune_ticks; i++) {
        const Event& r = e[1 + i];
        ASSERT_EQ(r.kind, 'r') << i;
        // The speaker state the handler left on that very tick.
        EXPECT_EQ(r.divisor, i < tune_ticks ? tune[i / 3] : 0u) << i;
        if (i > 0) {
            EXPECT_GT(r.tick, e[i].tick) << i;
        }
        // Fast tick j comes no sooner than clock tick j / 32: one grid.
        EXPECT_GE(r.clock, r.tick / 32) << i;
    }
}

bool count_forever() {
    machine::timer_hold();  // the handler may take the timer again
    int call = ++calls_a;
    machine::timer_release();
    if (call == 3) signal_done();
    return false;
}

bool count_to_five() {
    if (++calls_b == 5) {
        machine::fast_tick_stop();
        signal_done();
    }
    return false;
}

TEST_F(FastTicks, StopThenStartAtOnceNeverRunsTheOldHandlerAgain) {
    machine::fast_tick_start(count_forever);
    ASSERT_TRUE(wait_done());
    machine::timer_hold();
    machine::fast_tick_stop();
    int calls_at_stop = calls_a;
    {
        std::lock_guard lock(done_mutex);
        done = false;
    }
    machine::fast_tick_start(count_to_five);
    machine::timer_release();
    ASSERT_TRUE(wait_done());
    host::sound_finish();
    EXPECT_EQ(calls_a, calls_at_stop);
    EXPECT_EQ(calls_b, 5);
    std::vector<char> kinds;
    for (const Event& ev : recorded())
        if (kinds.empty() || ev.kind != 'r' || kinds.back() != 'r') kinds.push_back(ev.kind);
    EXPECT_EQ(kinds, (std::vector<char>{'b', 'r', 'e', 'b', 'r', 'e'}));
}

TEST_F(FastTicks, StartWhilePlayingKeepsTheRunAndStopWhileIdleDoesNothing) {
    machine::fast_tick_stop();
    machine::timer_hold();
    machine::fast_tick_start(count_to_five);
    machine::fast_tick_start(count_to_five);
    machine::timer_release();
    ASSERT_TRUE(wait_done());
    host::sound_finish();
    EXPECT_EQ(calls_b, 5);
    std::vector<Event> e = recorded();
    ASSERT_EQ(e.size(), 7u);
    EXPECT_EQ(e.front().kind, 'b');
    EXPECT_EQ(e.back().kind, 'e');
}

TEST(ClockTicks, WaitReturnsOnlyOnceTheNextTickHasBegun) {
    for (int i = 0; i < 3; i++) {
        uint32_t before = machine::clock_ticks();
        machine::clock_wait_tick();
        EXPECT_GT(machine::clock_ticks(), before) << i;
    }
}

}  // namespace

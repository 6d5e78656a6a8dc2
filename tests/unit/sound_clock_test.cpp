/*
 * Plays tones and runs pauses as a program on the simulated machine, then compares the recorded
 * speaker changes, launches and screen rows with worked-out times. Times are counts of the
 * hardware timer, so dividing by machine::timer_hz gives seconds, and one clock tick is 32 fast
 * ticks. A body given to run_program can copy what it sees into captured locals for checks made
 * after the program has ended. The machine must be reset before each run, by the fixture's SetUp
 * or by the test itself.
 */
#include "console/sound_clock.h"

#include <gtest/gtest.h>

#include "console/command.h"
#include "console/screen.h"
#include "sim_program.h"

namespace {

using sim::clock_tick;
using sim::fast_tick;

class SoundClock : public ::testing::Test {
protected:
    void SetUp() override { sim::reset(); }
};

// The alarm of a wrong choice: six tones of 2 clock ticks, then 2 seconds.
TEST_F(SoundClock, AlarmSoundsBackToBackWithinItsPause) {
    const int16_t pitches[] = {200, 75, 200, 50, 250, 50};
    uint64_t queued_at = 0, pause_start = 0, pause_end = 0;
    int polls = 0;
    run_program([&] {
        uint64_t t0 = sim::now();
        for (int16_t f : pitches) play_tone(f, 2, here());
        queued_at = sim::now();
        EXPECT_EQ(queued_at, t0);  // every call returned at once
        pause_start = sim::now();
        pause_begin(2, here());
        // About 18.2 clock ticks make a second, so 2 s is 36.4 ticks, rounded to 36.
        EXPECT_EQ(pause_ticks_left(), 36u);
        do ++polls;
        while (!pause_poll());
        pause_end = sim::now();
    });
    const auto& s = sim::speaker();
    // Six tones make seven changes: a tone that follows another directly only changes the divisor,
    // and the last change is the closing silence.
    ASSERT_EQ(s.size(), 7u);
    const uint16_t divisors[] = {5965, 15909, 5965, 23863, 4772, 23863};
    EXPECT_EQ(s[0].time, fast_tick);  // the first fast tick after the call
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(s[i].divisor, divisors[i]) << i;
        EXPECT_EQ(s[i + 1].time - s[i].time, 64 * fast_tick) << i;
    }
    EXPECT_EQ(s[6].divisor, 0);
    EXPECT_EQ(polls, 36);
    double pause_seconds = double(pause_end - pause_start) / machine::timer_hz;
    EXPECT_GE(pause_seconds, 1.92);
    EXPECT_LE(pause_seconds, 1.98);
    // The pause runs alongside the tones, not after them. The last tone ends at fast tick 385, or
    // 0.66 s, and the 36 clock ticks end at 1.98 s, which leaves about 1.32 s of quiet.
    double after_last_tone = double(pause_end - s[6].time) / machine::timer_hz;
    EXPECT_NEAR(after_last_tone, 1.3, 0.05);
    EXPECT_FALSE(sim::fast_tick_running());
}

struct PitchCase {
    int16_t frequency;
    uint16_t divisor;
};

class Pitch : public ::testing::TestWithParam<PitchCase> {};

// The fraction is cut off, not rounded: 1193182 / 50 = 23863.64 gives 23863, and 1193182 / 200 =
// 5965.91 gives 5965.
TEST_P(Pitch, DivisorIsTheTimerClockOverTheFrequency) {
    sim::reset();
    run_program([&] { play_tone(GetParam().frequency, 1, here()); });
    ASSERT_FALSE(sim::speaker().empty());
    EXPECT_EQ(sim::speaker()[0].divisor, GetParam().divisor);
}

INSTANTIATE_TEST_SUITE_P(Cases, Pitch,
                         ::testing::Values(PitchCase{200, 5965}, PitchCase{75, 15909}, PitchCase{50, 23863},
                                           PitchCase{250, 4772}, PitchCase{37, 32248}, PitchCase{32767, 36}));

struct LengthCase {
    extended duration;
    uint64_t fast_ticks;
};

class ToneLength : public ::testing::TestWithParam<LengthCase> {};

TEST_P(ToneLength, RoundsHalfToEvenAndAtLeastOne) {
    sim::reset();
    run_program([&] { play_tone(1000, GetParam().duration, here()); });
    const auto& s = sim::speaker();
    ASSERT_EQ(s.size(), 2u);
    EXPECT_EQ((s[1].time - s[0].time) / fast_tick, GetParam().fast_ticks);
}

// Each duration is multiplied by 32: 0.01 gives 0.32, lifted to 1; 5/64 gives 2.5, down to the
// even 2; 7/64 gives 3.5, up to the even 4. The last case, 2049 * 32 + 1 = 65569, needs more than
// 16 bits.
INSTANTIATE_TEST_SUITE_P(Cases, ToneLength,
                         ::testing::Values(LengthCase{0.01L, 1}, LengthCase{5.0L / 64, 2}, LengthCase{7.0L / 64, 4},
                                           LengthCase{2, 64}, LengthCase{4.5L, 144},
                                           LengthCase{2049.0L + 1.0L / 32, 65569}));

struct BadTone {
    int16_t frequency;
    extended duration;
    int error;  // 0: accepted
};

class ToneArguments : public ::testing::TestWithParam<BadTone> {};

TEST_P(ToneArguments, RangesAndErrors) {
    sim::reset();
    int line = 0;
    uint16_t waiting = 99;
    run_program([&] {
        clear_screen();
        // here() takes the line it is written on, so this assignment must stay directly above the
        // play_tone call.
        line = __LINE__ + 1;
        play_tone(GetParam().frequency, GetParam().duration, here());
        waiting = tones_waiting();
        // An overflow in play_tone does not end the program there; this check reports it, after
        // waiting has been read.
        check_numeric_error(here());
        tones_reset();  // the long ones are not waited out
    });
    if (GetParam().error == 0) {
        EXPECT_EQ(report_row(), 0);
        return;
    }
    ASSERT_NE(report_row(), 0);
    std::string row = sim::row_text(report_row());
    // Error 5 comes from the step itself; error 6 from the check after it.
    EXPECT_EQ(row.substr(0, 8), report_text(GetParam().error, 0).substr(0, 8));
    if (GetParam().error == 5) {
        EXPECT_EQ(row.substr(0, report_text(5, line).size()), report_text(5, line));
    } else {
        EXPECT_EQ(waiting, 0u);  // nothing queued
    }
}

// The length in fast ticks must fit a signed 32-bit number: 67108863 * 32 = 2147483616 fits,
// 67108864 * 32 = 2147483648 is one too many, and 67108863.984375 * 32 = 2147483647.5 rounds to
// that same even number. 67108864.5 and negative lengths are refused earlier, with error 5. A
// frequency of 36 is an error only when the length is not zero.
INSTANTIATE_TEST_SUITE_P(Cases, ToneArguments,
                         ::testing::Values(BadTone{1000, 67108863, 0}, BadTone{1000, 67108864, 6},
                                           BadTone{1000, 67108863.984375L, 6}, BadTone{1000, 67108864.5L, 5},
                                           BadTone{1000, -0.001L, 5}, BadTone{36, 1, 5}, BadTone{-5, 1, 5},
                                           BadTone{36, 0, 0}, BadTone{0, 0, 0}, BadTone{-1, 0, 0},
                                           BadTone{37, 1, 0}));

// A zero duration cuts off the sounding tone and stops the player, but keeps the queue for the
// next play_tone. The 100 Hz tone is not resumed: 200, 300, 400 Hz and silence follow, six changes
// with the two before.
TEST_F(SoundClock, ZeroDurationHaltsAndTheWaitingTonesSoundFirstLater) {
    std::vector<sim::SpeakerChange> at_halt;
    uint16_t waiting_after_halt = 0;
    run_program([&] {
        play_tone(100, 1, here());  // 11931
        play_tone(200, 1, here());  // 5965
        play_tone(300, 1, here());  // 3977
        sim::run_until(10 * fast_tick);  // the first tone sounds
        play_tone(0, 0, here());
        at_halt = sim::speaker();
        waiting_after_halt = tones_waiting();
        play_tone(400, 1, here());  // 2982
    });
    ASSERT_EQ(at_halt.size(), 2u);
    EXPECT_EQ(at_halt[1].divisor, 0);  // silenced at once
    EXPECT_EQ(at_halt[1].time, 10 * fast_tick);
    EXPECT_EQ(waiting_after_halt, 2u);
    const auto& s = sim::speaker();
    ASSERT_EQ(s.size(), 6u);
    EXPECT_EQ(s[2].divisor, 5965);
    EXPECT_EQ(s[3].divisor, 3977);
    EXPECT_EQ(s[4].divisor, 2982);
    EXPECT_EQ(s[5].divisor, 0);
}

// The queue holds 32 tones besides the one sounding. One more call blocks until the long tone ends
// at fast tick 1 + 320 and the player takes an entry; the new tone fills that place, so 32 wait
// again.
TEST_F(SoundClock, FullQueueMakesTheCallerWaitForThePlayerToTakeAnEntry) {
    uint64_t returned_at = 0;
    run_program([&] {
        play_tone(1000, 10, here());  // taken at the first fast tick, 320 fast ticks long
        // Lets time pass to the first fast tick; until then the long tone would itself count as
        // waiting.
        machine::cpu_halt();
        for (int i = 0; i < 32; ++i) play_tone(1000, 1, here());
        EXPECT_EQ(tones_waiting(), 32u);
        EXPECT_EQ(sim::now(), fast_tick);
        play_tone(1000, 1, here());
        returned_at = sim::now();
        EXPECT_EQ(tones_waiting(), 32u);
        tones_reset();
    });
    EXPECT_EQ(returned_at, fast_tick + 320 * fast_tick);
}

// A halted player takes nothing, so a full queue would stay full. The last play_tone must restart
// the player before it waits for room.
TEST_F(SoundClock, FullQueueLeftHaltedStartsAgainInsteadOfWaitingForEver) {
    Outcome o = run_program([] {
        for (int i = 0; i < 32; ++i) play_tone(1000, 1, here());
        play_tone(1000, 0, here());
        play_tone(1000, 1, here());
        EXPECT_EQ(tones_waiting(), 32u);
    });
    EXPECT_EQ(o.ending, Ending::ended);
}

struct PauseCase {
    extended seconds;
    uint32_t ticks;
};

class Pause : public ::testing::TestWithParam<PauseCase> {};

TEST_P(Pause, CountsClockTickBoundaries) {
    sim::reset();
    uint32_t set = 0;
    int polls = 0;
    uint64_t start = 0, end = 0;
    run_program([&] {
        sim::type_at(sim::seconds(0.5), "12345");  // keys don't shorten it
        // Starting a third into a tick tells counted boundaries from a measured length: a pause of
        // 1 tick ends two thirds of a tick later.
        start = clock_tick / 3;
        sim::run_until(start);
        pause_begin(GetParam().seconds, here());
        set = pause_ticks_left();
        do ++polls;
        while (!pause_poll());
        end = sim::now();
    });
    EXPECT_EQ(set, GetParam().ticks);
    EXPECT_EQ(polls, GetParam().ticks == 0 ? 1 : static_cast<int>(GetParam().ticks));
    if (GetParam().ticks == 0) {
        EXPECT_EQ(end, start);
    } else {
        // Ends at the N-th boundary after the first poll.
        EXPECT_EQ(end, (start / clock_tick + GetParam().ticks) * clock_tick);
    }
}

// Ticks are rounded to the nearest: 3 s is 54.6 and gives 55, 0.02 s is 0.36 and gives 0, 0.03 s
// is 0.55 and gives 1. The 3700 s case needs a count wider than 16 bits.
INSTANTIATE_TEST_SUITE_P(Cases, Pause,
                         ::testing::Values(PauseCase{3, 55}, PauseCase{2, 36}, PauseCase{0, 0},
                                           PauseCase{0.02L, 0}, PauseCase{0.03L, 1}, PauseCase{3700, 67364}));

// N ticks end at the N-th boundary after the first poll: between N - 1 and
// N clock ticks, wherever in a tick the pause began.
TEST_F(SoundClock, ThreeSecondPauseLastsFiftyFourToFiftyFiveTicks) {
    // With T for clock_tick, offset 0 runs from T to 56T, the full 55 ticks, and offset T - 1 runs
    // from 2T - 1 to 56T, one count over 54 ticks. Hence the strict lower and inclusive upper
    // bound.
    for (uint64_t offset : {uint64_t{0}, clock_tick / 2, clock_tick - 1}) {
        sim::reset();
        uint64_t start = 0, end = 0;
        run_program([&] {
            sim::run_until(offset + clock_tick);
            start = sim::now();
            pause_begin(3, here());
            while (!pause_poll()) {
            }
            end = sim::now();
        });
        EXPECT_GT(end - start, 54 * clock_tick) << offset;
        EXPECT_LE(end - start, 55 * clock_tick) << offset;
    }
}

class PauseOutOfRange : public ::testing::TestWithParam<extended> {};

TEST_P(PauseOutOfRange, IsError5AndLeavesTheCount) {
    sim::reset();
    uint32_t before = 0;
    run_program([&] {
        clear_screen();
        // Leaves a count that is not zero, so the test can tell a kept count from a cleared one.
        pause_begin(1, here());
        before = pause_ticks_left();
        pause_begin(GetParam(), here());
    });
    EXPECT_EQ(pause_ticks_left(), before);
    EXPECT_EQ(sim::row_text(report_row()).substr(0, 8), "Error 5 ");
}

INSTANTIATE_TEST_SUITE_P(Cases, PauseOutOfRange, ::testing::Values(-1.0L, 86400.5L, -0.0001L));

// A whole day is accepted, while half a second more is error 5 in PauseOutOfRange. The count is
// 1573040 although 86400 * 1193182 / 65536 is about 1573042.7, so the conversion cannot be swapped
// for the timer's exact rate.
TEST_F(SoundClock, LongestPauseIsAccepted) {
    run_program([] {
        pause_begin(86400, here());
        EXPECT_EQ(pause_ticks_left(), 1573040u);
    });
}

struct DateCase {
    uint16_t year;
    uint8_t month, day;
    const char* text;
};

class Date : public ::testing::TestWithParam<DateCase> {};

TEST_P(Date, MonthDayYear) {
    sim::reset();
    sim::set_date(GetParam().year, GetParam().month, GetParam().day);
    std::string got;
    run_program([&] { got = date_text(); });
    EXPECT_EQ(got, GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(Cases, Date,
                         ::testing::Values(DateCase{1999, 3, 5, "03-05-1999"}, DateCase{2005, 12, 31, "12-31-2005"},
                                           DateCase{1980, 1, 1, "01-01-1980"}, DateCase{2099, 10, 9, "10-09-2099"}));

// What was queued sounds in full before the end, a launch or an error report.
TEST_F(SoundClock, QueuedTonesFinishBeforeTheEnd) {
    run_program([] {
        play_tone(200, 2, here());
        play_tone(300, 2, here());
    });
    ASSERT_EQ(sim::speaker().size(), 3u);
    EXPECT_EQ(sim::speaker()[2].time, fast_tick + 128 * fast_tick);
    EXPECT_FALSE(sim::fast_tick_running());
}

TEST_F(SoundClock, QueuedTonesFinishBeforeALaunch) {
    sim::set_environment({"COMSPEC=/bin/cmd"});
    run_program([] {
        play_tone(200, 2, here());
        run_command("x.bat", here());
    });
    ASSERT_EQ(sim::launches().size(), 1u);
    // The launch goes out at the very count where the tone's 64 fast ticks end, not at the next
    // clock tick.
    EXPECT_EQ(sim::launches()[0].time, fast_tick + 64 * fast_tick);
    EXPECT_FALSE(sim::launches()[0].fast_tick_running);
}

TEST_F(SoundClock, QueuedTonesFinishBeforeTheErrorReport) {
    uint64_t reported_at = 0;
    sim::on_launch([&](const sim::Launch&) { return machine::ExecResult{true, 0}; });
    run_program([&] {
        clear_screen();
        play_tone(200, 2, here());
        move_cursor(0, 0, here());
    });
    reported_at = sim::now();
    ASSERT_EQ(sim::speaker().size(), 2u);
    EXPECT_GE(reported_at, sim::speaker()[1].time);
    EXPECT_NE(report_row(), 0);
}

}  // namespace

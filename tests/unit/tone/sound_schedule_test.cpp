/*
 * Checks the whole-number arithmetic that places timer ticks on a nanosecond clock and audio
 * samples within fast ticks. Tick starts are rounded up and sample positions down, each computed
 * from the tick's index and not by adding lengths, so the error stays below one unit however long
 * a session runs.
 */
#include "platform/tone/sound_schedule.h"

#include <gtest/gtest.h>

#include "platform/machine.h"

namespace {

using machine::clock_tick_counts;
using machine::fast_tick_counts;
using tone::tick_first_sample;
using tone::tick_start_ns;
using tone::ticks_passed;

struct Boundary {
    uint64_t n;
    uint32_t counts;
};

class TickBoundary : public testing::TestWithParam<Boundary> {};

// tick_start_ns(n) is the very first nanosecond at which n ticks have passed.
TEST_P(TickBoundary, StartIsTheFirstNanosecondOfTheTick) {
    auto [n, counts] = GetParam();
    uint64_t start = tick_start_ns(n, counts);
    EXPECT_EQ(ticks_passed(start, counts), n);
    // Needs n of at least 1: tick 0 starts at 0, and start - 1 would wrap round.
    EXPECT_EQ(ticks_passed(start - 1, counts), n - 1);
}

// The large cases need a product wider than 64 bits: already for a day, 1573040 * 65536 *
// 1000000000 is about 1.03e20, past the 1.8e19 that uint64_t holds.
INSTANTIATE_TEST_SUITE_P(Grid, TickBoundary,
                         testing::Values(Boundary{1, clock_tick_counts}, Boundary{55, clock_tick_counts},
                                         Boundary{1573040, clock_tick_counts},         // a day
                                         Boundary{uint64_t(1) << 32, clock_tick_counts},  // past 32 bits
                                         Boundary{1, fast_tick_counts}, Boundary{582, fast_tick_counts},
                                         Boundary{uint64_t(1) << 40, fast_tick_counts}));

TEST(TickGrid, WholeSecondsFallExactlyOnTheirTicks) {
    // 1193182 clock ticks are 65536 s, 1193182 fast ticks 2048 s, to the nanosecond.
    EXPECT_EQ(tick_start_ns(1193182, clock_tick_counts), 65536ull * 1000000000);
    EXPECT_EQ(tick_start_ns(1193182, fast_tick_counts), 2048ull * 1000000000);
    EXPECT_EQ(tick_start_ns(1193182ull * 1000, clock_tick_counts), 65536000ull * 1000000000);
}

// 32 * 2048 = 65536 counts, so both sides round the same fraction and must agree to the
// nanosecond.
TEST(TickGrid, ThirtyTwoFastTicksMakeOneClockTick) {
    for (uint64_t n : {1ull, 2ull, 55ull, 1000ull, 1573040ull, 123456789ull})
        EXPECT_EQ(tick_start_ns(32 * n, fast_tick_counts), tick_start_ns(n, clock_tick_counts)) << n;
}

TEST(TickGrid, ClockTicksNeverDrift) {
    // Each tick lasts 54925401.15... ns, so 54925401 or 54925402 ns rounded;
    // and after a million of them the start is still within a nanosecond.
    uint64_t previous = tick_start_ns(0, clock_tick_counts);
    EXPECT_EQ(previous, 0u);
    for (uint64_t n = 1; n <= 1000000; n++) {
        uint64_t start = tick_start_ns(n, clock_tick_counts);
        uint64_t length = start - previous;
        ASSERT_TRUE(length == 54925401 || length == 54925402) << n;
        previous = start;
    }
    long double exact = 1000000.0L * 65536 * 1000000000 / 1193182;
    EXPECT_LT(static_cast<long double>(previous) - exact, 1.0L);
    EXPECT_GE(static_cast<long double>(previous) - exact, 0.0L);
}

TEST(SampleSchedule, EachFastTickHas82Or83SamplesAndNothingDrifts) {
    for (uint64_t j = 0; j < 1000000; j++) {
        uint64_t count = tick_first_sample(j + 1) - tick_first_sample(j);
        ASSERT_TRUE(count == 82 || count == 83) << j;
        // Callers size their sample buffers for one tick by max_tick_samples, so a longer tick
        // would write past the end.
        ASSERT_LE(count, tone::max_tick_samples);
    }
    for (uint64_t j : {1000000ull, 999999999ull, 1000000000000ull}) {
        long double exact = static_cast<long double>(j) * 2048 * tone::sample_rate / 1193182;
        long double error = exact - static_cast<long double>(tick_first_sample(j));
        EXPECT_GE(error, 0.0L) << j;
        EXPECT_LT(error, 1.0L) << j;
    }
}

// Adding 1193182 to the index adds the whole number 2048 * sample_rate before rounding, so the
// difference is exact from any starting tick.
TEST(SampleSchedule, A1193182TickStretchHoldsExactly2048SecondsOfSamples) {
    for (uint64_t from : {0ull, 1ull, 777ull, 5000000ull})
        EXPECT_EQ(tick_first_sample(from + 1193182) - tick_first_sample(from), 2048ull * tone::sample_rate) << from;
}

}  // namespace

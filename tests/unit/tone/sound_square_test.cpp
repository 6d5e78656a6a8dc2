#include "platform/tone/sound_square.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/machine.h"
#include "platform/tone/sound_schedule.h"

namespace {

using tone::square_amplitude;
using tone::SquareWave;

std::vector<int16_t> render(SquareWave& wave, uint32_t divisor, int ticks) {
    std::vector<int16_t> out;
    for (int i = 0; i < ticks; i++) {
        int16_t part[tone::max_tick_samples];
        size_t count = tone::square_render_tick(wave, divisor, part);
        out.insert(out.end(), part, part + count);
    }
    return out;
}

// Sample i of a tone, counted from its start: the timer output is high for
// the first half of each period of divisor counts.
int16_t expected_sample(uint64_t i, uint32_t divisor) {
    uint64_t half_periods = i * machine::timer_hz / (uint64_t(divisor) * tone::sample_rate / 2);
    return half_periods % 2 == 0 ? square_amplitude : -square_amplitude;
}

int sign_changes(const std::vector<int16_t>& s) {
    int changes = 0;
    for (size_t i = 1; i < s.size(); i++) changes += (s[i] > 0) != (s[i - 1] > 0);
    return changes;
}

class SquareTone : public testing::TestWithParam<uint32_t> {};

TEST_P(SquareTone, EverySampleFollowsTheTimerAcrossTickBoundaries) {
    uint32_t divisor = GetParam();
    SquareWave wave;
    wave.tick = 12345;  // mid-session: ticks of 82 and 83 samples
    std::vector<int16_t> s = render(wave, divisor, 600);
    ASSERT_EQ(s.size(), tone::tick_first_sample(12945) - tone::tick_first_sample(12345));
    for (size_t i = 0; i < s.size(); i++) ASSERT_EQ(s[i], expected_sample(i, divisor)) << "sample " << i;
}

TEST_P(SquareTone, PitchIsTheTimerRateOverTheDivisor) {
    uint32_t divisor = GetParam();
    SquareWave wave;
    std::vector<int16_t> s = render(wave, divisor, 600);  // about 1.03 s
    double seconds = double(s.size()) / tone::sample_rate;
    double measured = sign_changes(s) / 2.0 / seconds;
    double exact = double(machine::timer_hz) / divisor;
    // Counting changes is off by at most one half period over the whole run,
    // except where the tone is above half the sample rate and folds back.
    if (exact < tone::sample_rate / 2)
        EXPECT_NEAR(measured, exact, 1.0 / seconds) << divisor;
    else
        EXPECT_GT(sign_changes(s), 0);
}

INSTANTIATE_TEST_SUITE_P(Divisors, SquareTone, testing::Values(5965u, 15909u, 23863u, 4772u, 1492u, 32248u, 36u));

TEST(SquareWave, SilenceIsZeroAndKeepsTheSchedule) {
    SquareWave wave;
    std::vector<int16_t> s = render(wave, 0, 100);
    EXPECT_EQ(s.size(), tone::tick_first_sample(100));
    for (int16_t v : s) ASSERT_EQ(v, 0);
    EXPECT_EQ(wave.tick, 100u);
}

TEST(SquareWave, EachNewToneStartsAtTheHighHalf) {
    SquareWave wave;
    std::vector<int16_t> first = render(wave, 5965, 3);
    std::vector<int16_t> second = render(wave, 15909, 3);  // a new divisor
    std::vector<int16_t> quiet = render(wave, 0, 1);
    std::vector<int16_t> again = render(wave, 15909, 2);  // on again after silence
    for (const auto* tone : {&second, &again})
        for (size_t i = 0; i < tone->size(); i++) ASSERT_EQ((*tone)[i], expected_sample(i, 15909)) << i;
    EXPECT_EQ(first.front(), square_amplitude);
    EXPECT_EQ(wave.tick, 9u);
}

}  // namespace

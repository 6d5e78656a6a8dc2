#include <gtest/gtest.h>

#include <vector>

#include "platform/machine.h"
#include "platform/tone/sound_schedule.h"
#include "platform/host/sound_sink.h"
#include "platform/tone/sound_square.h"
#include "tests/unit/host/sound_test_files.h"

namespace {

using sound_test::parse_wav;
using sound_test::read_file;

struct Tick {
    uint64_t tick;
    uint32_t divisor;
};

// Runs of the player as the timer hands them to the sink.
void play(const std::vector<std::vector<Tick>>& runs) {
    machine::timer_hold();
    for (const auto& run : runs) {
        host::sound_run_begin(run.front().tick);
        for (Tick t : run) host::sound_render(t.tick, t.divisor);
        host::sound_run_end();
    }
    machine::timer_release();
}

class WavSink : public testing::Test {
protected:
    void SetUp() override {
        path = sound_test::make_folder() + "/tones.wav";
        host::sound_choose(("wav:" + path).c_str());
        ASSERT_STREQ(host::sound_sink_name(), "wav") << host::sound_trouble_text();
    }
    void TearDown() override { host::sound_choose("off"); }
    std::string path;
};

TEST_F(WavSink, HeaderIsCanonicalPcm48kMono16) {
    std::vector<uint8_t> bytes = read_file(path);
    ASSERT_EQ(bytes.size(), 44u);  // valid and empty before any tone
    sound_test::Wav w = parse_wav(bytes);
    ASSERT_TRUE(w.valid);
    EXPECT_EQ(w.rate, 48000u);
    EXPECT_EQ(w.channels, 1u);
    EXPECT_EQ(w.bits, 16u);
    EXPECT_EQ(sound_test::le32(bytes, 28), 96000u);  // bytes per second
    EXPECT_EQ(sound_test::le16(bytes, 32), 2u);      // bytes per frame
    EXPECT_TRUE(w.samples.empty());
}

TEST_F(WavSink, RunsAreWrittenWithTheirGapsAndLongGapsCutToASecond) {
    play({{{1000, 5965}, {1001, 5965}, {1002, 5965}, {1003, 1492}, {1004, 1492}, {1005, 0}},
          {{1010, 4772}, {1011, 4772}, {1012, 0}},           // 4 ticks after the last
          {{1000000, 36}, {1001000, 15909}, {1001001, 0}}}); // far later; ticks skipped within a run
    host::sound_close();
    std::vector<uint32_t> expected = {5965, 5965, 5965, 1492, 1492, 0, 0, 0, 0, 0, 4772, 4772, 0};
    expected.insert(expected.end(), 582, 0);  // 582 fast ticks: 0.9989 s
    for (uint32_t d : {36u, 15909u, 0u}) expected.push_back(d);
    sound_test::Wav w = parse_wav(read_file(path));
    ASSERT_TRUE(w.valid);
    std::vector<int16_t> want = sound_test::samples_of(expected);
    ASSERT_EQ(w.samples.size(), want.size());
    EXPECT_EQ(w.samples, want);
}

TEST_F(WavSink, FileIsValidAfterEveryRunWithoutBeingClosed) {
    for (int run = 0; run < 3; run++) {
        play({{{uint64_t(100 * run), 5965}, {uint64_t(100 * run + 1), 0}}});
        std::vector<uint8_t> bytes = read_file(path);
        sound_test::Wav w = parse_wav(bytes);
        ASSERT_TRUE(w.valid) << run;
        // Nothing past what the header declares: a killed process loses nothing.
        EXPECT_EQ(bytes.size(), 44 + 2 * w.samples.size()) << run;
        EXPECT_EQ(sound_test::le32(bytes, 4), bytes.size() - 8) << run;
    }
}

TEST_F(WavSink, LongRunIsWrittenAsItPlays) {
    // A tone of several seconds reaches the file while it sounds, with a
    // header that covers what is there.
    std::vector<Tick> run;
    for (uint64_t j = 0; j < 2000; j++) run.push_back({j, 4772});
    machine::timer_hold();
    host::sound_run_begin(0);
    for (Tick t : run) host::sound_render(t.tick, t.divisor);
    std::vector<uint8_t> bytes = read_file(path);
    machine::timer_release();
    sound_test::Wav w = parse_wav(bytes);
    ASSERT_TRUE(w.valid);
    EXPECT_GT(w.samples.size(), tone::tick_first_sample(1900));
    EXPECT_LE(w.samples.size(), tone::tick_first_sample(2000));
    EXPECT_EQ(bytes.size(), 44 + 2 * w.samples.size());
}

}  // namespace

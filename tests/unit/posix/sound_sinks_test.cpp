// The ALSA, bell and events sinks, driven as the timer drives them.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/machine.h"
#include "platform/tone/sound_schedule.h"
#include "platform/host/sound_sink.h"
#include "platform/tone/sound_square.h"
#include "tests/unit/host/sound_test_files.h"

namespace {

// Each test chooses a sink, feeds it runs of consecutive fast ticks through play(), and compares
// what came out of a captured WAV, a pipe or a file with what the divisors call for. A run starts
// at an absolute tick, and its divisor i belongs to tick first_tick + i, with 0 for silence.
// Choosing "off" ends the sink, and the tests that read a file do so only after that.
struct PlayerRun {
    uint64_t first_tick;
    std::vector<uint32_t> divisors;  // one a fast tick
};

// Hold and release bracket the whole list, so the gap between two runs exists only in their tick
// numbers and no time is spent on it.
void play(const std::vector<PlayerRun>& runs) {
    machine::timer_hold();
    for (const PlayerRun& run : runs) {
        host::sound_run_begin(run.first_tick);
        for (size_t i = 0; i < run.divisors.size(); i++) host::sound_render(run.first_tick + i, run.divisors[i]);
        host::sound_run_end();
    }
    machine::timer_release();
}

TEST(AlsaSink, EachRunReachesTheDeviceExactlyAfterAShortLeadOfSilence) {
    std::string folder = sound_test::make_folder();
    sound_test::write_file(folder + "/alsa.conf", R"(pcm.!default {
    type file
    slave.pcm { type null }
    file { @func getenv vars [ KAVORN_TEST_CAPTURE ] default "capture.wav" }
    format "wav"
})");
    // Both variables must be set before the choice below, which opens the device and with it the
    // capture file.
    setenv("ALSA_CONFIG_PATH", (folder + "/alsa.conf").c_str(), 1);
    setenv("KAVORN_TEST_CAPTURE", (folder + "/capture.wav").c_str(), 1);
    host::sound_choose("alsa");
    ASSERT_STREQ(host::sound_sink_name(), "alsa") << host::sound_trouble_text();
    PlayerRun first{5000, {5965, 5965, 5965, 15909, 15909, 0}};
    PlayerRun second{5200, {23863, 23863, 4772, 0}};
    play({first, second});
    host::sound_choose("off");  // closes the device: ALSA completes the file
    EXPECT_EQ(host::sound_trouble_text(), "");

    sound_test::Wav w = sound_test::parse_wav(sound_test::read_file(folder + "/capture.wav"));
    ASSERT_TRUE(w.valid);
    EXPECT_EQ(w.rate, 48000u);
    EXPECT_EQ(w.channels, 1u);
    // The lead's length is measured, not prescribed, but the same length is then expected before
    // the second run too.
    size_t lead = 0;
    while (lead < w.samples.size() && w.samples[lead] == 0) lead++;
    ASSERT_GT(lead, 0u);
    // 4800 samples at 48000 a second.
    ASSERT_LT(lead, 4800u);  // under 100 ms
    // The device's timeline is the fast-tick grid from the first run on.
    std::vector<int16_t> want;
    // The 194 ticks between the runs (5006 to 5199) are not in the capture, yet they count for the
    // second run's samples: these are computed from tick offset 200, not from 0 or 6.
    for (const PlayerRun& run : {first, second}) {
        want.insert(want.end(), lead, 0);
        std::vector<int16_t> s = sound_test::samples_of(run.divisors, run.first_tick - first.first_tick);
        want.insert(want.end(), s.begin(), s.end());
    }
    EXPECT_EQ(w.samples, want);
}

TEST(BellSink, RingsOnceAtTheStartOfEachTone) {
    int pipe_fds[2];
    ASSERT_EQ(pipe(pipe_fds), 0);
    int saved_stdout = dup(STDOUT_FILENO);
    host::sound_choose("bell");
    // Standard output is the pipe only while the runs play, so the test's own output stays out of
    // it.
    dup2(pipe_fds[1], STDOUT_FILENO);
    // On, same tone, new pitch, off, on again; a new run rings afresh.
    play({{10, {5965, 5965, 1492, 1492, 0, 0, 1492, 0}}, {40, {1492, 1492, 0}}, {90, {0, 0}}});
    dup2(saved_stdout, STDOUT_FILENO);
    close(saved_stdout);
    // With standard output restored, this is the last write end: a bell that never rang gives the
    // read an end of file instead of a wait without end.
    close(pipe_fds[1]);
    host::sound_choose("off");
    char got[16];
    ssize_t n = read(pipe_fds[0], got, sizeof got);
    close(pipe_fds[0]);
    EXPECT_EQ(std::string(got, n > 0 ? size_t(n) : 0), "\a\a\a\a");
}

std::string tick_line(uint64_t tick, uint32_t divisor) {
    return std::to_string(tone::tick_start_ns(tick, machine::fast_tick_counts)) + " " + std::to_string(divisor) + "\n";
}

TEST(EventsSink, TellsEachChangeOfTheSpeakerAtTheTickItFallsOn) {
    std::string file = sound_test::make_folder() + "/events";
    host::sound_choose(("events:" + file).c_str());
    ASSERT_STREQ(host::sound_sink_name(), "events") << host::sound_trouble_text();
    // A new pitch, silence inside a run, a run that ends sounding, a silent run.
    play({{10, {5965, 5965, 1492, 0, 0, 1492}}, {40, {1492, 1492}}, {90, {0, 0}}});
    host::sound_choose("off");
    EXPECT_EQ(host::sound_trouble_text(), "");
    std::vector<uint8_t> got = sound_test::read_file(file);
    // Ticks 11, 14 and 41 repeat the divisor before them and get no line. The first run ends still
    // sounding at tick 15, so its silence is told at tick 16, the first one after it; likewise 42
    // for the second.
    EXPECT_EQ(std::string(got.begin(), got.end()), tick_line(10, 5965) + tick_line(12, 1492) + tick_line(13, 0) +
                                                       tick_line(15, 1492) + tick_line(16, 0) + tick_line(40, 1492) +
                                                       tick_line(42, 0));
}

TEST(EventsSink, AFifoWithoutItsReaderIsRefusedAndOneThatFillsUpIsLetGo) {
    std::string fifo = sound_test::make_folder() + "/events";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    host::sound_choose(("events:" + fifo).c_str());
    EXPECT_STREQ(host::sound_sink_name(), "off");
    EXPECT_NE(host::sound_trouble_text().find("events: " + fifo + ": "), std::string::npos);

    // Without O_NONBLOCK this open would itself wait for a writer.
    int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    host::sound_choose(("events:" + fifo).c_str());
    ASSERT_STREQ(host::sound_sink_name(), "events") << host::sound_trouble_text();
    // Nobody reads: the pipe fills, and the timer is never held up.
    std::vector<uint32_t> changes;
    // Every tick is a change, so each asks for a line of at least 4 bytes: 80000 bytes or more,
    // beyond the 65536 a Linux pipe holds by default.
    for (int i = 0; i < 20000; i++) changes.push_back(i % 2 ? 0 : 1492);
    play({{10, changes}});
    // No choice was made since the runs began: the sink went off by itself while they played.
    EXPECT_STREQ(host::sound_sink_name(), "off");
    EXPECT_EQ(host::sound_trouble_text(), "events: " + fifo + ": the listener is not keeping up");
    close(reader);
    host::sound_choose("off");
}

TEST(EventsSink, WantsAPath) {
    host::sound_choose("events");
    EXPECT_STREQ(host::sound_sink_name(), "off");
    EXPECT_EQ(host::sound_trouble_text(), "events: name the FIFO or file, as events:PATH");
    host::sound_choose("off");
}

}  // namespace

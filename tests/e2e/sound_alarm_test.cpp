// The real sound path end to end: the alarm played by the POSIX machine's
// fast-tick thread, through the WAV file sink and through ALSA (its file
// plugin over a null device, sealed off from the machine's own sound
// configuration), read back from the samples.
#include <gtest/gtest.h>

#include <vector>

#include "harness.h"
#include "sound_analysis.h"

namespace {

namespace sa = sound_analysis;

const std::vector<uint32_t> alarm(std::begin(sa::alarm_divisors), std::end(sa::alarm_divisors));

e2e::Launch alarm_launch(const e2e::TempDir& dir, std::string_view sound) {
    e2e::Launch l;
    l.argv = {e2e::helper_path("sound_alarm")};
    l.environment = e2e::standard_environment();
    e2e::set_variable(l.environment, "KAVORN_SOUND", sound);
    l.directory = dir.path();
    return l;
}

sa::Wav read_wav(const std::string& path) {
    std::string bytes = e2e::read_file(path);
    return sa::parse_wav(std::vector<uint8_t>(bytes.begin(), bytes.end()));
}

// Every tone on the very sample the schedule gives, for exactly its 64 fast
// ticks, at its pitch; silence after the last.
void expect_alarm(const sa::Wav& w) {
    ASSERT_TRUE(w.valid);
    EXPECT_EQ(w.rate, 48000u);
    EXPECT_EQ(w.channels, 1u);
    sa::Analysis a = sa::analyse(w.samples, alarm, sa::alarm_tone_ticks);
    ASSERT_TRUE(a.found) << "no sound in " << w.samples.size() << " samples";
    ASSERT_EQ(a.tones.size(), alarm.size());
    for (size_t k = 0; k < a.tones.size(); k++) {
        const sa::Tone& t = a.tones[k];
        uint64_t length = sa::tick_sample((k + 1) * sa::alarm_tone_ticks) - sa::tick_sample(k * sa::alarm_tone_ticks);
        EXPECT_EQ(t.start, t.expected_start) << "tone " << k;
        EXPECT_EQ(t.length, length) << "tone " << k;
        // Zero crossings over 110 ms pin the pitch to within half a period.
        double expected_crossings = 2 * t.exact_hertz * double(length) / sa::sample_rate;
        EXPECT_NEAR(t.crossings, expected_crossings, 1.5) << "tone " << k;
        EXPECT_NEAR(t.hertz, t.exact_hertz, t.exact_hertz / 100) << "tone " << k;
        for (uint64_t i = 0; i < t.length; i++)
            ASSERT_EQ(w.samples[t.start + i] > 0, sa::ideal_high(i, t.divisor)) << "tone " << k << " sample " << i;
    }
    const sa::Tone& last = a.tones.back();
    for (uint64_t i = last.start + last.length; i < w.samples.size(); i++) ASSERT_EQ(w.samples[i], 0) << i;
}

TEST(SoundAlarm, WavSinkHoldsTheAlarmSampleExact) {
    e2e::TempDir dir;
    e2e::Session s(alarm_launch(dir, "wav:" + dir.file("alarm.wav")));
    ASSERT_TRUE(s.exits_with(0));
    sa::Wav w = read_wav(dir.file("alarm.wav"));
    expect_alarm(w);
    // The file starts with the first tone and ends with the silent tick that
    // stopped the player.
    sa::Analysis a = sa::analyse(w.samples, alarm, sa::alarm_tone_ticks);
    EXPECT_EQ(a.first, 0u);
    EXPECT_EQ(w.samples.size(), sa::tick_sample(alarm.size() * sa::alarm_tone_ticks + 1));
}

TEST(SoundAlarm, AlsaDeviceGetsTheAlarmSampleExact) {
    e2e::TempDir dir;
    e2e::write_file(dir.file("alsa.conf"), R"(pcm.!default {
    type file
    slave.pcm { type null }
    file { @func getenv vars [ ALSA_CAPTURE_FILE ] default "alsa-capture.wav" }
    format "wav"
}
)");
    e2e::Launch l = alarm_launch(dir, "alsa");
    e2e::set_variable(l.environment, "ALSA_CONFIG_PATH", dir.file("alsa.conf"));
    e2e::set_variable(l.environment, "ALSA_CAPTURE_FILE", dir.file("capture.wav"));
    e2e::Session s(l);
    ASSERT_TRUE(s.exits_with(0));
    EXPECT_EQ(s.screen_dump().find("no sound"), std::string::npos) << s.screen_dump();
    expect_alarm(read_wav(dir.file("capture.wav")));
}

TEST(SoundAlarm, BellSinkRingsOncePerTone) {
    e2e::TempDir dir;
    e2e::Session s(alarm_launch(dir, "bell"));
    ASSERT_TRUE(s.exits_with(0));
    EXPECT_EQ(s.bells(), int(alarm.size()));
}

struct Trouble {
    const char* sound;
    const char* told;
};

class SoundTrouble : public testing::TestWithParam<Trouble> {};

// A sink that cannot work costs nothing but the sound: the program runs to
// its end and says why once, at exit.
TEST_P(SoundTrouble, IsToldOnceAtExit) {
    e2e::TempDir dir;
    e2e::Launch l = alarm_launch(dir, GetParam().sound);
    e2e::write_file(dir.file("none.conf"), "");
    e2e::set_variable(l.environment, "ALSA_CONFIG_PATH", dir.file("none.conf"));
    e2e::Session s(l);
    ASSERT_TRUE(s.exits_with(0));
    std::string screen = s.screen_dump();
    std::string told = std::string("sound_alarm: no sound: ") + GetParam().told;
    size_t at = screen.find(told);
    EXPECT_NE(at, std::string::npos) << screen;
    EXPECT_EQ(screen.find("no sound", at + told.size()), std::string::npos) << screen;
    EXPECT_EQ(s.bells(), 0);
}

INSTANTIATE_TEST_SUITE_P(Sinks, SoundTrouble,
                         testing::Values(Trouble{"wav:/kavorn-no-such-folder/a.wav", "wav: /kavorn-no-such-folder/a.wav"},
                                         Trouble{"alsa", "alsa: device \"default\""},
                                         Trouble{"beep", "KAVORN_SOUND=beep"}));

}  // namespace

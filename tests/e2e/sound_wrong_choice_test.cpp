// The alarm of a wrong menu choice, from the keys to the speaker, through
// the whole program.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <vector>

#include "harness.h"
#include "sound_analysis.h"

namespace {

namespace sa = sound_analysis;

// Enter at the intro, a choice off the menu, then 53 to leave.
void choose_wrongly_then_leave(e2e::Session& s) {
    ASSERT_TRUE(s.wait_row_contains(24, "PRESS ENTER TO START"));
    s.press("Enter");
    ASSERT_TRUE(s.wait_cursor(23, 46));
    s.type("99\r");
    ASSERT_TRUE(s.wait_text("W R O N G !"));
    ASSERT_TRUE(s.wait_cursor(23, 46, std::chrono::seconds(20)));  // the menu again, after the pause
    s.type("53\r");
    ASSERT_TRUE(s.exits_with(0, std::chrono::seconds(20)));
}

e2e::Launch kavorn_launch(const e2e::TempDir& dir, std::string_view sound) {
    e2e::Launch l = e2e::program_launch("kavorn", dir.path());
    e2e::set_variable(l.environment, "KAVORN_SOUND", sound);
    return l;
}

TEST(SoundWrongChoice, AlarmReachesTheWavFileSampleExact) {
    e2e::TempDir dir;
    e2e::Session s(kavorn_launch(dir, "wav:" + dir.file("alarm.wav")));
    choose_wrongly_then_leave(s);
    std::string bytes = e2e::read_file(dir.file("alarm.wav"));
    sa::Wav w = sa::parse_wav(std::vector<uint8_t>(bytes.begin(), bytes.end()));
    ASSERT_TRUE(w.valid);
    const std::vector<uint32_t> alarm(std::begin(sa::alarm_divisors), std::end(sa::alarm_divisors));
    sa::Analysis a = sa::analyse(w.samples, alarm, sa::alarm_tone_ticks);
    ASSERT_TRUE(a.found);
    EXPECT_EQ(a.first, 0u);
    for (size_t k = 0; k < a.tones.size(); k++) {
        const sa::Tone& t = a.tones[k];
        EXPECT_EQ(t.start, t.expected_start) << "tone " << k;
        EXPECT_EQ(t.length, sa::tick_sample((k + 1) * 64) - sa::tick_sample(k * 64)) << "tone " << k;
        EXPECT_NEAR(t.hertz, t.exact_hertz, t.exact_hertz / 100) << "tone " << k;
        for (uint64_t i = 0; i < t.length; i++)
            ASSERT_EQ(w.samples[t.start + i] > 0, sa::ideal_high(i, t.divisor)) << "tone " << k << " sample " << i;
    }
    // One run of the player: the six tones back to back and its silent last tick.
    EXPECT_EQ(w.samples.size(), sa::tick_sample(6 * 64 + 1));
}

// A fifo that nobody reads as the WAV file: refused at once rather than
// waited on in open(2), where no key and no signal could reach the program.
// The alarm is silent, the menu goes on, and the refusal is told at exit.
TEST(SoundWrongChoice, AFifoForTheWavIsRefusedNotWaitedOn) {
    e2e::TempDir dir;
    std::string fifo = dir.file("alarm.wav");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    e2e::Session s(kavorn_launch(dir, "wav:" + fifo));
    choose_wrongly_then_leave(s);
    std::string screen = s.screen_dump();
    EXPECT_NE(screen.find("kavorn: no sound: wav: " + fifo + ": not a file or a device"), std::string::npos) << screen;
}

TEST(SoundWrongChoice, BellSinkRingsForEachToneOfTheAlarm) {
    e2e::TempDir dir;
    e2e::Session s(kavorn_launch(dir, "bell"));
    choose_wrongly_then_leave(s);
    EXPECT_EQ(s.bells(), 6);
}

}  // namespace

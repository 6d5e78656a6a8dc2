// Choosing the sink from KAVORN_SOUND, with ALSA sealed off from the
// machine's own configuration.
#include <gtest/gtest.h>
#include <stdlib.h>

#include "platform/posix/sound/sound_sink.h"
#include "tests/unit/posix/sound_test_files.h"

namespace {

// Each test points ALSA at a configuration in its own folder, makes a choice, then reads back the
// name of the sink in force and the trouble text. The configuration here gives a "default" device
// that opens on a machine without sound hardware. Its null slave discards the samples, while the
// file plugin writes them as WAV to the path in ALSA_CAPTURE_FILE, or to alsa-capture.wav in the
// working directory when that is unset.
const char* null_device_config = R"(pcm.!default {
    type file
    slave.pcm { type null }
    file { @func getenv vars [ ALSA_CAPTURE_FILE ] default "alsa-capture.wav" }
    format "wav"
}
)";

class SoundChoice : public testing::Test {
protected:
    // none.conf is empty and so defines no "default" device: opening one fails until a test seals
    // null.conf instead. Setting the capture path keeps the WAV inside the test's own folder.
    void SetUp() override {
        folder = sound_test::make_folder();
        sound_test::write_file(folder + "/none.conf", "");
        sound_test::write_file(folder + "/null.conf", null_device_config);
        setenv("ALSA_CAPTURE_FILE", (folder + "/capture.wav").c_str(), 1);
        seal_alsa("none.conf");
    }
    void TearDown() override { posix::sound_choose("off"); }
    void seal_alsa(const char* config) { setenv("ALSA_CONFIG_PATH", (folder + "/" + config).c_str(), 1); }
    // Leaves the console choice in force; the test of the console outside a virtual console goes
    // on to check the sink and trouble text it left.
    bool on_virtual_console() {
        posix::sound_choose("console");
        return std::string(posix::sound_sink_name()) == "console";
    }
    std::string folder;
};

struct Case {
    const char* choice;
    const char* sink;
    const char* told;  // part of the trouble told at exit; "" when none
};

class SoundChoiceTable : public SoundChoice, public testing::WithParamInterface<Case> {};

TEST_P(SoundChoiceTable, PicksTheSinkOrTellsWhy) {
    Case c = GetParam();
    posix::sound_choose(c.choice);
    EXPECT_STREQ(posix::sound_sink_name(), c.sink);
    // find("") matches whatever the text is, so a case without trouble needs its own check that
    // the text is empty.
    if (*c.told)
        EXPECT_NE(posix::sound_trouble_text().find(c.told), std::string::npos) << posix::sound_trouble_text();
    else
        EXPECT_EQ(posix::sound_trouble_text(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Choices, SoundChoiceTable,
    testing::Values(Case{"off", "off", ""}, Case{"bell", "bell", ""},
                    Case{"loud", "off", "KAVORN_SOUND=loud is none of"}, Case{"wav", "off", "wav:PATH"},
                    Case{"wav:", "off", "wav:PATH"},
                    Case{"wav:/kavorn-no-such-folder/a.wav", "off", "/kavorn-no-such-folder/a.wav"},
                    Case{"alsa", "off", "alsa: device \"default\""},
                    Case{"alsa:kavorn-no-such-device", "off", "alsa: device \"kavorn-no-such-device\""}));

TEST_F(SoundChoice, AlsaOpensTheDeviceItIsGiven) {
    seal_alsa("null.conf");
    posix::sound_choose("alsa");
    EXPECT_STREQ(posix::sound_sink_name(), "alsa") << posix::sound_trouble_text();
    posix::sound_choose("alsa:default");
    EXPECT_STREQ(posix::sound_sink_name(), "alsa") << posix::sound_trouble_text();
}

TEST_F(SoundChoice, AutoTakesADeviceWhereOneOpensElseTheBellAndSaysNothing) {
    bool console = on_virtual_console();
    for (const char* automatic : {"auto", ""}) {
        seal_alsa("null.conf");
        posix::sound_choose(automatic);
        EXPECT_STREQ(posix::sound_sink_name(), console ? "console" : "alsa");
        // Taking the device away while the last choice still stands shows that each choice looks
        // again: alsa gives way to the bell.
        seal_alsa("none.conf");
        posix::sound_choose(automatic);
        EXPECT_STREQ(posix::sound_sink_name(), console ? "console" : "bell");
        EXPECT_EQ(posix::sound_trouble_text(), "");
    }
    // none.conf is still sealed from the loop's last pass, so an unset variable also ends at the
    // bell.
    posix::sound_choose(nullptr);  // KAVORN_SOUND unset
    EXPECT_STREQ(posix::sound_sink_name(), console ? "console" : "bell");
}

TEST_F(SoundChoice, ConsoleOutsideAVirtualConsoleIsSilentAndTold) {
    if (on_virtual_console()) GTEST_SKIP() << "running on a Linux virtual console";
    EXPECT_STREQ(posix::sound_sink_name(), "off");
    EXPECT_EQ(posix::sound_trouble_text().rfind("console: ", 0), 0u) << posix::sound_trouble_text();
}

TEST_F(SoundChoice, OnlyTheFirstTroubleIsKeptUntilTheNextChoice) {
    posix::sound_choose("wav:");
    std::string first = posix::sound_trouble_text();
    posix::sound_trouble("later trouble");
    EXPECT_EQ(posix::sound_trouble_text(), first);
    posix::sound_choose("off");
    EXPECT_EQ(posix::sound_trouble_text(), "");
}

}  // namespace

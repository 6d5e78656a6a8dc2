// Choosing the sink from KAVORN_SOUND, with ALSA sealed off from the
// machine's own configuration.
#include <gtest/gtest.h>
#include <stdlib.h>

#include "platform/host/sound_sink.h"
#include "tests/unit/host/sound_test_files.h"

namespace {

// Redefines ALSA's default device as a file writer in front of the null device, so opening it
// needs no sound card. The capture path comes from ALSA_CAPTURE_FILE, which SetUp points into the
// test's folder.
const char* null_device_config = R"(pcm.!default {
    type file
    slave.pcm { type null }
    file { @func getenv vars [ ALSA_CAPTURE_FILE ] default "alsa-capture.wav" }
    format "wav"
}
)";

class SoundChoice : public testing::Test {
protected:
    void SetUp() override {
        folder = sound_test::make_folder();
        // An empty configuration defines no device at all, so opening one through ALSA fails.
        sound_test::write_file(folder + "/none.conf", "");
        sound_test::write_file(folder + "/null.conf", null_device_config);
        setenv("ALSA_CAPTURE_FILE", (folder + "/capture.wav").c_str(), 1);
        // Tests start with no device; one that needs a device seals again with null.conf before it
        // chooses.
        seal_alsa("none.conf");
    }
    // Choosing "off" also clears the kept trouble, so none of it reaches the next test.
    void TearDown() override { host::sound_choose("off"); }
    void seal_alsa(const char* config) { setenv("ALSA_CONFIG_PATH", (folder + "/" + config).c_str(), 1); }
    // Finds out by choosing the console sink, and leaves that choice and its trouble in force.
    // Callers either choose again or, as in the console test, examine what it left.
    bool on_virtual_console() {
        host::sound_choose("console");
        return std::string(host::sound_sink_name()) == "console";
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
    host::sound_choose(c.choice);
    EXPECT_STREQ(host::sound_sink_name(), c.sink);
    // An empty `told` demands that no trouble at all was kept, not merely that some text is
    // absent.
    if (*c.told)
        EXPECT_NE(host::sound_trouble_text().find(c.told), std::string::npos) << host::sound_trouble_text();
    else
        EXPECT_EQ(host::sound_trouble_text(), "");
}

// Anything that cannot be opened falls back to "off" with a reason. "wav" and "wav:" both lack a
// path and get the same hint.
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
    host::sound_choose("alsa");
    EXPECT_STREQ(host::sound_sink_name(), "alsa") << host::sound_trouble_text();
    host::sound_choose("alsa:default");
    EXPECT_STREQ(host::sound_sink_name(), "alsa") << host::sound_trouble_text();
}

TEST_F(SoundChoice, AutoTakesADeviceWhereOneOpensElseTheBellAndSaysNothing) {
    bool console = on_virtual_console();
    // An empty value counts as "auto". Each pass swaps the configuration between choices, so the
    // second choice must look for a device afresh.
    for (const char* automatic : {"auto", ""}) {
        seal_alsa("null.conf");
        host::sound_choose(automatic);
        EXPECT_STREQ(host::sound_sink_name(), console ? "console" : "alsa");
        seal_alsa("none.conf");
        host::sound_choose(automatic);
        EXPECT_STREQ(host::sound_sink_name(), console ? "console" : "bell");
        EXPECT_EQ(host::sound_trouble_text(), "");
    }
    // none.conf is still in force from the loop's last pass, hence the bell and not alsa.
    host::sound_choose(nullptr);  // KAVORN_SOUND unset
    EXPECT_STREQ(host::sound_sink_name(), console ? "console" : "bell");
}

TEST_F(SoundChoice, ConsoleOutsideAVirtualConsoleIsSilentAndTold) {
    if (on_virtual_console()) GTEST_SKIP() << "running on a Linux virtual console";
    EXPECT_STREQ(host::sound_sink_name(), "off");
    // rfind with position 0 matches only at the start, so this is a prefix test.
    EXPECT_EQ(host::sound_trouble_text().rfind("console: ", 0), 0u) << host::sound_trouble_text();
}

TEST_F(SoundChoice, OnlyTheFirstTroubleIsKeptUntilTheNextChoice) {
    host::sound_choose("wav:");
    std::string first = host::sound_trouble_text();
    host::sound_trouble("later trouble");
    EXPECT_EQ(host::sound_trouble_text(), first);
    host::sound_choose("off");
    EXPECT_EQ(host::sound_trouble_text(), "");
}

}  // namespace

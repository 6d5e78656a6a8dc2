#include "platform/host/trouble.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

namespace {

// Told once each as the process ends, the printer's first, on lines of their
// own; only the first trouble of a kind, and none that was forgotten.  Run
// in a fresh process: what is told is what the whole process kept.
TEST(Trouble, FirstOfEachKindToldAtTheEndOnLinesOfTheirOwn) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            host::keep_trouble(host::Trouble::sound, "forgotten");
            host::forget_trouble(host::Trouble::sound);
            host::keep_trouble(host::Trouble::sound, "alsa: device \"x\" cannot be opened");
            host::keep_trouble(host::Trouble::printer, "the print command \"lp\" ended with status 1");
            host::keep_trouble(host::Trouble::printer, "a later one");
            host::keep_trouble(host::Trouble::sound, "a later one");
            std::fprintf(stderr, "[last words]");
            std::exit(0);
        },
        testing::ExitedWithCode(0),
        "^\\[last words\\]\n[^:\n]+: the print command \"lp\" ended with status 1\n"
        "\n[^:\n]+: no sound: alsa: device \"x\" cannot be opened\n$");
}

TEST(Trouble, NoneKeptNothingTold) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            std::fprintf(stderr, "[last words]");
            std::exit(0);
        },
        testing::ExitedWithCode(0), "^\\[last words\\]$");
}

}  // namespace

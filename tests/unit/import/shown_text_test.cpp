// Values on their way to a terminal: control characters found and escaped,
// long values cut.
#include <gtest/gtest.h>

#include <string>

#include "tools/import/shown_text.h"

namespace {

struct Shown {
    // Becomes part of the test's name, so it must be unique and hold only letters, digits and
    // underscores.
    const char* name;
    std::string value;
    std::string quoted;
    size_t control;  // where find_control finds one
};

class ShownText : public testing::TestWithParam<Shown> {};

TEST_P(ShownText, QuotedAndFound)
{
    EXPECT_EQ(import::quoted(GetParam().value), GetParam().quoted);
    EXPECT_EQ(import::find_control(GetParam().value), GetParam().control);
}

const size_t none = std::string::npos;
const std::string forty(40, 'W');

// Literals are split after some escapes because \x takes every hex digit that follows, and
// "\x9B2J" would read the 2 as well. The cut counts characters, not bytes: 39 letters and a
// two-byte one make forty, so that letter stays whole and the next goes. Bytes that are not UTF-8
// are escaped by quoted, yet find_control passes over FFh and a lone C3h while reporting a lone
// 9Bh.
INSTANTIATE_TEST_SUITE_P(
    Cases, ShownText,
    testing::Values(
        Shown{"plain", "WBRC", "\"WBRC\"", none},
        Shown{"empty", "", "\"\"", none},
        Shown{"clear_screen", "\x1B[2J", "\"\\x1B[2J\"", 0},
        Shown{"set_title", "A\x1B]0;x\x07", "\"A\\x1B]0;x\\x07\"", 1},
        Shown{"delete", "A\x7F", "\"A\\x7F\"", 1},
        Shown{"c1_as_utf8", "AB\xC2\x9B" "2J", "\"AB\\xC2\\x9B2J\"", 2},
        Shown{"c1_alone", "\x9B" "2J", "\"\\x9B2J\"", 0},
        Shown{"utf8_letters_kept", "QU\xC3\x89" "BEC \xE2\x82\xAC", "\"QU\xC3\x89" "BEC \xE2\x82\xAC\"", none},
        Shown{"not_utf8", "A\xFF\xC3", "\"A\\xFF\\xC3\"", none},
        Shown{"forty_whole", forty, "\"" + forty + "\"", none},
        Shown{"cut_after_forty", forty + "XYZ", "\"" + forty + "...\"", none},
        Shown{"cut_between_characters", std::string(39, 'W') + "\xC3\x89\xC3\x89",
              "\"" + std::string(39, 'W') + "\xC3\x89...\"", none},
        Shown{"megabytes_cut", std::string(10 << 20, '1'), "\"" + std::string(40, '1') + "...\"", none}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

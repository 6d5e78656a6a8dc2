/*
 * Checks the code page 437 conversions: a code to UTF-8, to a Unicode character and to an ASCII
 * look-alike, and a character back to its code. A table pins chosen codes to their glyph and
 * look-alike; loops over the code range then check what holds for the whole page: the way back,
 * the UTF-8 form and the printable look-alike. No state passes between the tests.
 */
#include "platform/vt/cp437.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

struct Glyph {
    int code;
    const char* utf8;
    char ascii;
};

class Cp437Glyph : public testing::TestWithParam<Glyph> {};

TEST_P(Cp437Glyph, HasItsPcLook) {
    EXPECT_EQ(vt::cp437_utf8(uint8_t(GetParam().code)), GetParam().utf8);
    EXPECT_EQ(vt::cp437_ascii(uint8_t(GetParam().code)), GetParam().ascii);
}

INSTANTIATE_TEST_SUITE_P(Table, Cp437Glyph,
                         testing::Values(Glyph{0x00, " ", ' '}, Glyph{0x01, "☺", 'o'}, Glyph{0x03, "♥", '*'},
                                         Glyph{0x07, "•", '*'}, Glyph{0x0D, "♪", '*'}, Glyph{0x10, "►", '>'},
                                         Glyph{0x18, "↑", '^'}, Glyph{0x1B, "←", '<'}, Glyph{0x1F, "▼", 'v'},
                                         Glyph{0x20, " ", ' '}, Glyph{0x41, "A", 'A'}, Glyph{0x7E, "~", '~'},
                                         Glyph{0x7F, "⌂", '^'}, Glyph{0x80, "Ç", 'C'}, Glyph{0x82, "é", 'e'},
                                         Glyph{0x9C, "£", 'L'}, Glyph{0x9E, "₧", 'P'}, Glyph{0xA8, "¿", '?'},
                                         Glyph{0xB0, "░", '#'}, Glyph{0xB3, "│", '|'}, Glyph{0xBA, "║", '|'},
                                         Glyph{0xC4, "─", '-'}, Glyph{0xCD, "═", '='}, Glyph{0xC9, "╔", '+'},
                                         Glyph{0xDA, "┌", '+'}, Glyph{0xDB, "█", '#'}, Glyph{0xDF, "▀", '#'},
                                         Glyph{0xE1, "ß", 'B'}, Glyph{0xE3, "π", 'p'}, Glyph{0xEC, "∞", '8'},
                                         Glyph{0xF1, "±", '+'}, Glyph{0xF8, "°", 'o'}, Glyph{0xFB, "√", 'v'},
                                         Glyph{0xFE, "■", '#'}, Glyph{0xFF, "\u00A0", ' '}));

TEST(Cp437, EveryCodeHasItsOwnCharacterAndComesBackFromIt) {
    std::set<uint32_t> characters;
    // Starts at 1 because code 0 shows as a space, just as 20h does, so the way back from it gives
    // 20h and the set holds 255 characters, not 256. FFh still counts as one of its own, being the
    // no-break space U+00A0.
    for (int code = 1; code < 256; ++code) {
        uint32_t c = vt::cp437_unicode(uint8_t(code));
        characters.insert(c);
        EXPECT_EQ(vt::cp437_from_unicode(c), code) << "code " << code;
    }
    EXPECT_EQ(characters.size(), 255u);
    EXPECT_EQ(vt::cp437_unicode(0), uint32_t(' '));
}

TEST(Cp437, Utf8IsWellFormedAndMatchesTheCharacter) {
    for (int code = 0; code < 256; ++code) {
        std::string_view s = vt::cp437_utf8(uint8_t(code));
        uint32_t c = vt::cp437_unicode(uint8_t(code));
        ASSERT_FALSE(s.empty());
        uint32_t decoded = 0;
        auto b = [&](size_t i) { return uint32_t(uint8_t(s[i])); };
        // Decodes by hand, so that the check does not rest on the table itself: E2 98 BA gives 2
        // << 12 | 18h << 6 | 3Ah = 263Ah. A length of four or more leaves 0, which matches no
        // character here.
        if (s.size() == 1) decoded = b(0);
        if (s.size() == 2) decoded = (b(0) & 0x1F) << 6 | (b(1) & 0x3F);
        if (s.size() == 3) decoded = (b(0) & 0x0F) << 12 | (b(1) & 0x3F) << 6 | (b(2) & 0x3F);
        EXPECT_EQ(decoded, c) << "code " << code;
        EXPECT_EQ(s.size(), c < 0x80 ? 1u : c < 0x800 ? 2u : 3u) << "code " << code;
    }
}

TEST(Cp437, AsciiLookAlikesArePrintable) {
    for (int code = 0; code < 256; ++code) {
        char c = vt::cp437_ascii(uint8_t(code));
        EXPECT_TRUE(c >= 0x20 && c < 0x7F) << "code " << code;
        if (code >= 0x20 && code < 0x7F) {
            EXPECT_EQ(c, char(code));
        }
    }
}

TEST(Cp437, CharactersWithoutAGlyphHaveNoCode) {
    // A number that is also a code must not slip through: 1Bh is the left arrow's code, but the
    // arrow's character is U+2190, and U+0080 is a control although code 80h has a glyph.
    for (uint32_t c : {0x20ACu, 0x1F600u, 0x00C0u, 0x0080u, 0x0000u, 0x001Bu, 0xFFFDu})
        EXPECT_EQ(vt::cp437_from_unicode(c), -1) << std::hex << c;
    EXPECT_EQ(vt::cp437_from_unicode(' '), ' ');
    EXPECT_EQ(vt::cp437_from_unicode(0x03BC), 0xE6);  // micro in Greek
}

}  // namespace

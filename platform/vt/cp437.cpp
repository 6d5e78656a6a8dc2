/*
 * Converts between the PC's 256 character codes and Unicode, UTF-8 or plain ASCII. The glyph
 * tables feed both directions: the UTF-8 table is encoded from them at compile time, and
 * by_character holds the same pairs, plus a few look-alikes, sorted for the search back. The ASCII
 * look-alikes are separate strings split by code in the same way.
 */
#include "platform/vt/cp437.h"

#include <algorithm>
#include <array>
#include <utility>

namespace {

// Code page 437 below 32 and from 127 up; 32-126 are ASCII.
constexpr uint16_t low_glyphs[32] = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
};
constexpr uint16_t house = 0x2302;
constexpr uint16_t high_glyphs[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

// Look-alikes for a terminal without UTF-8: letters lose their accents,
// lines and corners become - | +, shades and blocks #.
constexpr char low_ascii[] = " oO*****#o#mf***><|!PS-|^v><L-^v";
constexpr char high_ascii[] =
    "CueaaaaceeeiiiAA" "EaAooouuyOUcLYPf" "aiounNao?--%%!<>" "###|++++++|+++++"
    "++++-++++++++=++" "+++++++++++#####" "aBGpSsutFOOd8fen" "=+><||/~o..vn2# ";
// Both strings are indexed by code, so a character lost or added would shift the look-alikes after
// it; the + 1 is the terminating zero.
static_assert(sizeof low_ascii == 32 + 1 && sizeof high_ascii == 128 + 1);

constexpr uint32_t unicode_of(uint8_t code) {
    if (code < 32) return low_glyphs[code];
    if (code < 127) return code;
    if (code == 127) return house;
    return high_glyphs[code - 128];
}

struct Utf8 {
    char bytes[4];
    uint8_t size;
};

// Three bytes are enough because no glyph in the tables lies above FFFFh. 2592h gives E2h 96h 92h:
// its top 4 bits, middle 6 and low 6.
constexpr Utf8 encode(uint32_t c) {
    if (c < 0x80) return {{char(c)}, 1};
    if (c < 0x800) return {{char(0xC0 | c >> 6), char(0x80 | (c & 0x3F))}, 2};
    return {{char(0xE0 | c >> 12), char(0x80 | (c >> 6 & 0x3F)), char(0x80 | (c & 0x3F))}, 3};
}

constexpr std::array<Utf8, 256> utf8_table = [] {
    std::array<Utf8, 256> table{};
    for (int code = 0; code < 256; ++code) table[code] = encode(unicode_of(uint8_t(code)));
    return table;
}();

// (character, code) sorted by character, for the way back.
using Entry = std::pair<uint32_t, uint8_t>;
constexpr Entry alike[] = {{0x03B2, 0xE1}, {0x03BC, 0xE6}, {0x2211, 0xE4}, {0x2205, 0xED}};
// The 32 is codes 1 to 31 plus the house at 127. Code 0 stays out because it shares the space's
// character, and a space must come back as 20h.
const std::array<Entry, 128 + 32 + std::size(alike)> by_character = [] {
    std::array<Entry, 128 + 32 + std::size(alike)> table{};
    size_t n = 0;
    for (int code = 1; code < 32; ++code) table[n++] = {low_glyphs[code], uint8_t(code)};
    table[n++] = {house, 0x7F};
    for (int code = 128; code < 256; ++code) table[n++] = {high_glyphs[code - 128], uint8_t(code)};
    for (const Entry& e : alike) table[n++] = e;
    std::sort(table.begin(), table.end());
    return table;
}();

}  // namespace

namespace vt {

uint32_t cp437_unicode(uint8_t code) { return unicode_of(code); }

std::string_view cp437_utf8(uint8_t code) { return {utf8_table[code].bytes, utf8_table[code].size}; }

char cp437_ascii(uint8_t code) {
    if (code < 32) return low_ascii[code];
    if (code < 127) return char(code);
    if (code == 127) return '^';
    return high_ascii[code - 128];
}

int cp437_from_unicode(uint32_t character) {
    if (character >= 0x20 && character < 0x7F) return int(character);
    // Code 0 in the key is below the real codes, so the search lands on the character's first
    // entry, if it has one. 03B2h finds E1h, as 00DFh does; control characters and 7Fh find
    // nothing and give -1.
    auto it = std::lower_bound(by_character.begin(), by_character.end(), Entry{character, 0});
    return it != by_character.end() && it->first == character ? it->second : -1;
}

}  // namespace vt

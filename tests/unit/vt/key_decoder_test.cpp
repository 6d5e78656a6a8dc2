/*
 * Plays terminal input into the key decoder and compares what its callbacks report, in order, with
 * a list of expected events. The decoder keeps its state between calls, so a run goes start(), any
 * request for a mouse or cursor report, one feed() per read, and mostly a pause that settles what
 * is still open. Case tables send their bytes both whole and one at a time; ReadsCase tables
 * choose the cuts, because an Esc and a letter mean different things together and apart.
 */
#include "platform/vt/key_decoder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace {

// One thing the decoder said: a key, a break request or a cursor report.
struct Event {
    char kind;  // 'k', 'b', 'r'
    int a, b;   // code and scan, or row and column

    bool operator==(const Event&) const = default;
};

// Keys follow the PC's pair of character and scan code. A key without a character has code 0 and
// is told by its scan code alone, as 48h for the up arrow.
Event key(int code, int scan) { return {'k', code, scan}; }
Event special(int scan) { return {'k', 0, scan}; }
const Event brk{'b', 0, 0};
Event report(int row, int column) { return {'r', row, column}; }

void PrintTo(const Event& e, std::ostream* os) {
    char text[48];
    snprintf(text, sizeof text, "%c(%02Xh,%02Xh)", e.kind, e.a, e.b);
    *os << text;
}

// Shared because the callbacks in start() capture nothing. They append here in the order they are
// called, which is how a test sees that a break keeps its place among the keys.
std::vector<Event> events;

// Clears the events and restarts the decoder. That also drops an earlier request to expect mouse
// reports, so requests must come after this call.
void start(bool utf8 = true) {
    events.clear();
    vt::key_decoder_start({[](machine::KeyEvent k) { events.push_back(key(k.code, k.scan)); },
                              [] { events.push_back(brk); },
                              [](int row, int column) { events.push_back(report(row, column)); }},
                             utf8);
}

void feed(const std::string& bytes) {
    vt::key_decoder_feed(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

// The whole input at once, or one byte per read: the same events.
std::vector<Event> decode(const std::string& bytes, bool byte_by_byte = false) {
    start();
    if (byte_by_byte)
        for (char c : bytes) feed(std::string(1, c));
    else
        feed(bytes);
    // Without the pause a lone Esc would still be held and missing from the events. An unfinished
    // sequence or UTF-8 character ends here without a key.
    vt::key_decoder_pause();
    return events;
}

struct Case {
    const char* name;
    std::string bytes;
    std::vector<Event> want;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class KeyDecoderCase : public testing::TestWithParam<Case> {};

TEST_P(KeyDecoderCase, GivesTheKeyEvents) {
    EXPECT_EQ(decode(GetParam().bytes), GetParam().want);
    EXPECT_EQ(decode(GetParam().bytes, true), GetParam().want) << "fed one byte at a time";
}

const std::string esc = "\x1b";
const std::string csi = "\x1b[";
const std::string ss3 = "\x1bO";

// Scan codes belong to the physical key, so '!' and '1' are both 02h. The string with the zero
// byte is built with its length, 4, as it would otherwise end at the zero. In "escape_escape" the
// second Esc settles the first as a key, and the pause settles the second.
INSTANTIATE_TEST_SUITE_P(
    Plain, KeyDecoderCase,
    testing::Values(
        Case{"letters", "aZ", {key('a', 0x1E), key('Z', 0x2C)}},
        Case{"digits_and_signs", "1 0.-", {key('1', 0x02), key(' ', 0x39), key('0', 0x0B), key('.', 0x34), key('-', 0x0C)}},
        Case{"shifted_signs", "!@~|", {key('!', 0x02), key('@', 0x03), key('~', 0x29), key('|', 0x2B)}},
        Case{"enter", "\r", {key(13, 0x1C)}},
        Case{"line_feed_is_ctrl_enter", "\n", {key(10, 0x1C)}},
        Case{"delete_and_backspace_erase", "\x7f\b", {key(8, 0x0E), key(8, 0x0E)}},
        Case{"tab", "\t", {key(9, 0x0F)}},
        Case{"ctrl_letters", "\x01\x03\x1a", {key(1, 0x1E), key(3, 0x2E), key(26, 0x2C)}},
        Case{"ctrl_at_and_signs", std::string("\0\x1d\x1e\x1f", 4), {key(0, 0x03), key(29, 0x1B), key(30, 0x07), key(31, 0x0C)}},
        Case{"lone_escape_after_pause", esc, {key(27, 0x01)}},
        Case{"escape_escape", esc + esc, {key(27, 0x01), key(27, 0x01)}},
        Case{"escape_then_enter", esc + "\r", {key(27, 0x01), key(13, 0x1C)}}));

// Modifiers are dropped here: CSI 1;5D gives the same 4Bh as CSI D. The tilde numbers have holes
// at 16 and 22, so F5 is 15 but F6 is 17. Application keypad keys keep their own scan codes, '1'
// with 4Fh where the top row has 02h.
INSTANTIATE_TEST_SUITE_P(
    CursorAndFunctionKeys, KeyDecoderCase,
    testing::Values(
        Case{"csi_arrows", csi + "A" + csi + "B" + csi + "D" + csi + "C",
             {special(0x48), special(0x50), special(0x4B), special(0x4D)}},
        Case{"ss3_arrows", ss3 + "A" + ss3 + "D", {special(0x48), special(0x4B)}},
        Case{"home_end", csi + "H" + csi + "F" + ss3 + "H" + ss3 + "F",
             {special(0x47), special(0x4F), special(0x47), special(0x4F)}},
        Case{"tilde_keys", csi + "1~" + csi + "2~" + csi + "3~" + csi + "4~" + csi + "5~" + csi + "6~" + csi + "7~" + csi + "8~",
             {special(0x47), special(0x52), special(0x53), special(0x4F), special(0x49), special(0x51), special(0x47), special(0x4F)}},
        Case{"modified_arrows", csi + "1;5D" + csi + "1;2A" + csi + "3;5~", {special(0x4B), special(0x48), special(0x53)}},
        Case{"f1_to_f4_ss3", ss3 + "P" + ss3 + "Q" + ss3 + "R" + ss3 + "S",
             {special(0x3B), special(0x3C), special(0x3D), special(0x3E)}},
        Case{"f1_to_f4_modified", csi + "1;2P" + csi + "1;5R" + csi + "1;3S", {special(0x3B), special(0x3D), special(0x3E)}},
        Case{"f1_to_f12_tilde",
             csi + "11~" + csi + "12~" + csi + "13~" + csi + "14~" + csi + "15~" + csi + "17~" + csi + "18~" +
                 csi + "19~" + csi + "20~" + csi + "21~" + csi + "23~" + csi + "24~",
             {special(0x3B), special(0x3C), special(0x3D), special(0x3E), special(0x3F), special(0x40),
              special(0x41), special(0x42), special(0x43), special(0x44), special(0x85), special(0x86)}},
        Case{"linux_console_f1_f5", csi + "[A" + csi + "[E", {special(0x3B), special(0x3F)}},
        Case{"shift_tab", csi + "Z", {special(0x0F)}},
        Case{"keypad_application_mode", ss3 + "M" + ss3 + "q" + ss3 + "k", {key(13, 0x1C), key('1', 0x4F), key('+', 0x4E)}}));

// The modifier parameter is 1 plus a sum of bits: Shift 1, Alt 2, Ctrl 4, Caps Lock 64. So 99;5 is
// Ctrl+C and gives code 3, and 97;66 is 1 + 64 + 1, where Shift and Caps Lock cancel out to a
// small 'a'. After a colon there comes the event type: 3, a release, gives nothing, while 2, a
// repeat, gives the key again.
INSTANTIATE_TEST_SUITE_P(
    ModifiedKeyProtocols, KeyDecoderCase,
    testing::Values(
        Case{"kitty_ctrl_c", csi + "99;5u", {key(3, 0x2E)}},
        Case{"modify_other_keys_ctrl_c", csi + "27;5;99~", {key(3, 0x2E)}},
        Case{"kitty_ctrl_enter", csi + "13;5u", {key(10, 0x1C)}},
        Case{"modify_other_keys_ctrl_enter", csi + "27;5;13~", {key(10, 0x1C)}},
        Case{"kitty_plain_keys", csi + "97u" + csi + "13u" + csi + "27u" + csi + "127u" + csi + "9u",
             {key('a', 0x1E), key(13, 0x1C), key(27, 0x01), key(8, 0x0E), key(9, 0x0F)}},
        Case{"kitty_shift", csi + "97;2u" + csi + "49;2u" + csi + "49:33;2u" + csi + "9;2u",
             {key('A', 0x1E), key('!', 0x02), key('!', 0x02), special(0x0F)}},
        Case{"kitty_caps_lock", csi + "97;65u" + csi + "97;66u", {key('A', 0x1E), key('a', 0x1E)}},
        Case{"modify_other_keys_shifted_code", csi + "27;2;65~", {key('A', 0x1E)}},
        Case{"ctrl_signs", csi + "91;5u" + csi + "93;5u" + csi + "64;5u" + csi + "45;5u",
             {key(27, 0x1A), key(29, 0x1B), key(0, 0x03), key(31, 0x0C)}},
        Case{"alt_gives_the_alt_key", csi + "120;3u" + csi + "27;3;120~" + csi + "49;4u", {special(0x2D), special(0x2D), special(0x78)}},
        Case{"kitty_release_is_dropped", csi + "97;1:3u" + csi + "97;1:2u", {key('a', 0x1E)}},
        Case{"kitty_keypad", csi + "57400u" + csi + "57414;5u" + csi + "57419u",
             {key('1', 0x4F), key(10, 0x1C), special(0x48)}},
        Case{"kitty_lone_modifiers_and_f13", csi + "57441;2u" + csi + "57376u", {}},
        Case{"kitty_unicode_key", csi + "233u", {key(0x82, 0)}}));

// A break arrives through its own callback rather than as a key, and needs Ctrl: 92;5u breaks,
// while 92u is a plain backslash and 57362u gives nothing.
INSTANTIATE_TEST_SUITE_P(
    Breaks, KeyDecoderCase,
    testing::Values(Case{"kitty_ctrl_pause", csi + "57362;5u", {brk}},
                    Case{"kitty_ctrl_backslash", csi + "92;5u", {brk}},
                    Case{"modify_other_keys_ctrl_backslash", csi + "27;5;92~", {brk}},
                    Case{"pause_without_ctrl", csi + "57362u", {}},
                    Case{"backslash_without_ctrl", csi + "92u", {key('\\', 0x2B)}},
                    Case{"keys_around_a_break", "1" + csi + "92;5u" + "2", {key('1', 0x02), brk, key('2', 0x03)}}));

// A character beyond ASCII comes as its code page 437 code with scan code 0. A broken one, or one
// without a glyph, gives nothing, and the byte that cuts it short is still read for itself: C3
// followed by 'x' gives 'x', and C3 followed by CSI A gives the arrow.
INSTANTIATE_TEST_SUITE_P(
    Utf8, KeyDecoderCase,
    testing::Values(Case{"accented_and_signs", "\xC3\xA9\xC2\xA3\xC3\x91", {key(0x82, 0), key(0x9C, 0), key(0xA5, 0)}},
                    Case{"pc_glyphs", "\xE2\x98\xBA\xE2\x96\x88\xE2\x8C\x82", {key(0x01, 0), key(0xDB, 0), key(0x7F, 0)}},
                    Case{"greek_and_look_alikes", "\xCE\xA9\xCE\xB2", {key(0xEA, 0), key(0xE1, 0)}},
                    Case{"no_break_space", "\xC2\xA0", {key(0xFF, 0)}},
                    Case{"without_a_glyph_dropped", "\xE2\x82\xAC\xF0\x9F\x98\x80x", {key('x', 0x2D)}},
                    Case{"stray_continuation", "\x80\xBFx", {key('x', 0x2D)}},
                    Case{"overlong_and_surrogate", "\xC0\x80\xE0\x80\xAF\xED\xA0\x80x", {key('x', 0x2D)}},
                    Case{"beyond_unicode", "\xF4\x90\x80\x80\xF5x", {key('x', 0x2D)}},
                    Case{"cut_by_ascii", "\xC3x\xE2\x98y", {key('x', 0x2D), key('y', 0x15)}},
                    Case{"cut_by_escape", "\xC3" + csi + "A", {special(0x48)}},
                    Case{"cut_at_the_end", "x\xE2\x98", {key('x', 0x2D)}}));

const Event wheel_up = special(machine::scan_wheel_up), wheel_down = special(machine::scan_wheel_down);

// In the SGR form the first number holds the button: 64 is wheel up and 65 wheel down, with 4
// added for Shift and 16 for Ctrl. So 80 = 64 + 16 is still up and 69 = 64 + 1 + 4 still down,
// while 66 and 67 are sideways.
INSTANTIATE_TEST_SUITE_P(
    MouseWheel, KeyDecoderCase,
    testing::Values(Case{"sgr_notches", csi + "<64;10;5M" + csi + "<65;1;1M" + "a", {wheel_up, wheel_down, key('a', 0x1E)}},
                    Case{"sgr_with_modifiers", csi + "<80;3;4M" + csi + "<69;200;300M", {wheel_up, wheel_down}},
                    Case{"sgr_sideways_dropped", csi + "<66;3;4M" + csi + "<67;3;4M", {}},
                    Case{"sgr_buttons_dropped", csi + "<0;10;5M" + csi + "<0;10;5m" + csi + "<32;11;5M" + csi + "<2;1;1M" + csi + "<128;1;1M", {}},
                    Case{"sgr_without_a_position_dropped", csi + "<64M", {}}),
    [](const auto& info) { return std::string(info.param.name); });

// The old form only while the terminal is asked to report: three raw bytes
// after CSI M (button, column and row, each plus 32).
TEST(KeyDecoder, ReadsTheOldMouseFormOnlyWhenAsked) {
    // Button bytes less 32: '`' is 96, so 64, wheel up; 'a' is 97, so 65, wheel down; the space
    // gives 0, a button, and 'b' gives 66, sideways, both dropped. The last 'a' is a key, which
    // shows that the reports took exactly their three bytes.
    const std::string reports = csi + "M`!!" + csi + "Ma\xff\xff" + csi + "M #!" + csi + "Mb!!" + "a";
    start();
    vt::key_decoder_expect_mouse(true);
    feed(reports);
    EXPECT_EQ(events, (std::vector<Event>{wheel_up, wheel_down, key('a', 0x1E)}));

    start();
    vt::key_decoder_expect_mouse(true);
    for (char c : reports) feed(std::string(1, c));
    EXPECT_EQ(events, (std::vector<Event>{wheel_up, wheel_down, key('a', 0x1E)})) << "fed one byte at a time";

    start();
    vt::key_decoder_expect_mouse(true);
    // The pause must drop the half report; otherwise 'q' would be taken as its column byte.
    feed(csi + "M`");
    vt::key_decoder_pause();
    EXPECT_FALSE(vt::key_decoder_holding());
    feed("q");
    EXPECT_EQ(events, std::vector<Event>{key('q', 0x10)}) << "a report cut off by a pause";

    start();
    // Unasked, CSI M is a whole sequence with no key, and the three bytes after it are typed
    // characters.
    feed(csi + "M`!!");
    EXPECT_EQ(events, (std::vector<Event>{key('`', 0x29), key('!', 0x02), key('!', 0x02)})) << "not asked";
}

// An unknown sequence is swallowed up to its final byte, so that the 'a' behind it comes out
// alone. Enter or Esc inside a sequence ends it and is still read for itself: CSI 1; and Enter
// gives Enter.
INSTANTIATE_TEST_SUITE_P(
    Dropped, KeyDecoderCase,
    testing::Values(Case{"unknown_final", csi + "5X" + "a", {key('a', 0x1E)}},
                    Case{"unknown_tilde", csi + "99~" + csi + "200~" + "a", {key('a', 0x1E)}},
                    Case{"mouse_report", csi + "<0;10;5M" + csi + "M" + "a", {key('a', 0x1E)}},
                    Case{"device_attributes_reply", csi + "?62;22c" + "a", {key('a', 0x1E)}},
                    Case{"intermediate_byte", csi + "1 q" + "a", {key('a', 0x1E)}},
                    Case{"too_many_parameters", csi + "1;2;3;4;5;6A" + "a", {key('a', 0x1E)}},
                    Case{"overlong_sequence", csi + std::string(200, '1') + "A" + "a", {key('a', 0x1E)}},
                    Case{"huge_number", csi + "99999999999999999999~" + "a", {key('a', 0x1E)}},
                    Case{"cut_by_enter", csi + "1;\r", {key(13, 0x1C)}},
                    Case{"cut_by_escape", csi + "1" + csi + "A", {special(0x48)}},
                    Case{"cut_at_the_end", "a" + csi + "1;5", {key('a', 0x1E)}},
                    Case{"cut_ss3", ss3, {}},
                    Case{"cut_linux_form", csi + "[", {}},
                    Case{"report_when_not_asked", csi + "12;40R" + "a", {key('a', 0x1E)}}));

// Input as the terminal's reads cut it, then a pause.
struct ReadsCase {
    const char* name;
    std::vector<std::string> reads;
    std::vector<Event> want;
};

void PrintTo(const ReadsCase& c, std::ostream* os) { *os << c.name; }

class KeyDecoderReads : public testing::TestWithParam<ReadsCase> {};

// The pause comes only after the last read, so an arrow cut after its Esc is still joined. Esc and
// 'x' in one read are Alt+X; in two reads they are Esc and then 'x'. Esc with '[' begins a
// sequence, so Alt+[ gives no key, which is why "alt_signs" has three reads but two events.
TEST_P(KeyDecoderReads, GivesTheKeyEvents) {
    start();
    for (const std::string& read : GetParam().reads) feed(read);
    vt::key_decoder_pause();
    EXPECT_EQ(events, GetParam().want);
}

// A terminal sends Alt+key as Esc and the key in one write.
INSTANTIATE_TEST_SUITE_P(
    AltKeys, KeyDecoderReads,
    testing::Values(
        ReadsCase{"alt_letters", {esc + "x", esc + "X"}, {special(0x2D), special(0x2D)}},
        ReadsCase{"alt_top_row", {esc + "1", esc + "5", esc + "0", esc + "-", esc + "=", esc + "%"},
                  {special(0x78), special(0x7C), special(0x81), special(0x82), special(0x83), special(0x7C)}},
        ReadsCase{"alt_signs", {esc + "/", esc + ",", esc + "["}, {special(0x35), special(0x33)}},
        ReadsCase{"alt_space_keeps_its_character", {esc + " "}, {key(' ', 0x39)}},
        ReadsCase{"nine_alt_five_enter", {"9", esc + "5", "\r"}, {key('9', 0x0A), special(0x7C), key(13, 0x1C)}},
        ReadsCase{"escape_escape_letter", {esc + esc + "x"}, {key(27, 0x01), special(0x2D)}},
        ReadsCase{"escape_then_letter_in_the_next_read", {esc, "x"}, {key(27, 0x01), key('x', 0x2D)}},
        ReadsCase{"escape_then_enter", {esc + "\r"}, {key(27, 0x01), key(13, 0x1C)}},
        ReadsCase{"arrow_cut_after_the_escape", {esc, "[A"}, {special(0x48)}},
        ReadsCase{"arrow_cut_in_the_middle", {esc + "[", "A"}, {special(0x48)}},
        ReadsCase{"escape_cut_from_ss3", {esc, "OA"}, {special(0x48)}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(KeyDecoder, HoldsALoneEscapeUntilThePause) {
    start();
    feed(esc);
    EXPECT_TRUE(vt::key_decoder_holding());
    EXPECT_TRUE(events.empty());
    feed("[");
    EXPECT_TRUE(vt::key_decoder_holding());
    feed("A");
    EXPECT_FALSE(vt::key_decoder_holding());
    EXPECT_EQ(events, std::vector<Event>{special(0x48)});
    feed(esc);
    vt::key_decoder_pause();
    EXPECT_FALSE(vt::key_decoder_holding());
    EXPECT_EQ(events.back(), key(27, 0x01));
}

TEST(KeyDecoder, CompleteKeysAreNotHeld) {
    for (const std::string& bytes : {std::string("a"), csi + "A", csi + "99;5u", std::string("\xC3\xA9")}) {
        start();
        feed(bytes);
        EXPECT_FALSE(vt::key_decoder_holding()) << bytes;
        EXPECT_EQ(events.size(), 1u) << bytes;
    }
}

TEST(KeyDecoder, TakesTheCursorReportOnceAsked) {
    start();
    // CSI 1;5R can be the cursor at row 1, column 5, or Ctrl+F3. One request covers one report, so
    // the second copy is F3 (3Dh); keys that come before the report do not use the request up.
    vt::key_decoder_expect_report();
    feed("a" + csi + "1;5R" + "b" + csi + "1;5R");
    EXPECT_EQ(events, (std::vector<Event>{key('a', 0x1E), report(1, 5), key('b', 0x30), special(0x3D)}));

    start();
    vt::key_decoder_expect_report();
    feed(csi + "3~" + csi + "25;80R");
    EXPECT_EQ(events, (std::vector<Event>{special(0x53), report(25, 80)}));
}

TEST(KeyDecoder, ReadsLatin1WhereTheLocaleIsNotUtf8) {
    start(false);
    // 85h is a control in Latin-1 and gives nothing. The literal is split before "a" because a hex
    // escape takes in all hex digits that follow it.
    feed("\xE9\xA3\x85\xA0" "a");
    EXPECT_EQ(events, (std::vector<Event>{key(0x82, 0), key(0x9C, 0), key(0xFF, 0), key('a', 0x1E)}));
}

// Random bytes, in random pieces: whatever came before, the decoder holds
// nothing after a pause and the next key comes out as itself.
TEST(KeyDecoder, RecoversFromAnyBytes) {
    std::mt19937 random(437);
    // Mostly bytes that begin, extend or end sequences, so that random input gets deep into the
    // decoder; each fifth round draws from all 256 values instead.
    const std::string alphabet = std::string("\x1b[O;:0123456789~uABCDHFPQRSZM<?\r\x7f\xC3\xA9\xE2\x98\xBA\x80\xFF", 40);
    for (int round = 0; round < 2000; ++round) {
        start(round % 2 == 0);
        if (round % 3 == 0) vt::key_decoder_expect_report();
        std::string bytes;
        int size = int(random() % 40);
        for (int i = 0; i < size; ++i)
            bytes += round % 5 == 0 ? char(random() % 256) : alphabet[random() % alphabet.size()];
        for (size_t at = 0; at < bytes.size();) {
            size_t piece = 1 + random() % 7;
            feed(bytes.substr(at, piece));
            at += piece;
        }
        // Must come before the 'q', which an open sequence could otherwise swallow or a held Esc
        // turn into Alt+Q.
        vt::key_decoder_pause();
        ASSERT_FALSE(vt::key_decoder_holding()) << testing::PrintToString(bytes);
        feed("q");
        ASSERT_FALSE(events.empty());
        ASSERT_EQ(events.back(), key('q', 0x10)) << testing::PrintToString(bytes);
    }
}

}  // namespace

/*
 * Feeds made-up console key records to the translator and checks the meaning, character code and
 * scan code it gives back. Each row of the table holds the fields of one record and the expected
 * answer; event turns the first part into a KEY_EVENT_RECORD, and the parameterized test compares
 * the rest. A separate test pins the constant key that stands for Ctrl+C.
 */
#include <gtest/gtest.h>

#include "platform/pc_keys.h"
#include "platform/win32/console/key_table.h"

namespace {

struct Case {
    // Becomes part of the test's name, so it must be unique and hold only letters, digits and
    // underscores.
    const char* name;
    bool down;
    WORD vk, scan;
    wchar_t ch;
    // These bits can change the answer for the same key: VK_TAB with character 9 expects key_tab
    // when they are 0, but code 0 with SHIFT_PRESSED.
    DWORD state;
    win32::KeyMeaning meaning;
    // Compared only where meaning is key; the zeros in other rows are filler. Code 0 in a key row
    // is a key reported without a character, told apart by its scan code: Alt with '1' expects 0
    // and 0x78, not the 0x02 that came in.
    uint8_t code, want_scan;
};

KEY_EVENT_RECORD event(const Case& c) {
    KEY_EVENT_RECORD e{};
    e.bKeyDown = c.down;
    e.wRepeatCount = 1;
    e.wVirtualKeyCode = c.vk;
    e.wVirtualScanCode = c.scan;
    e.uChar.UnicodeChar = c.ch;
    e.dwControlKeyState = c.state;
    return e;
}

using win32::KeyMeaning;
constexpr KeyMeaning key = KeyMeaning::key, none = KeyMeaning::none;

// What the console gives (Wine's and Windows's), and the PC's codes.
const Case cases[] = {
    {"letter", true, 'A', 0x1E, L'a', 0, key, 'a', 0x1E},
    {"capital", true, 'A', 0x1E, L'A', SHIFT_PRESSED, key, 'A', 0x1E},
    {"digit", true, '9', 0x0A, L'9', 0, key, '9', 0x0A},
    {"enter", true, VK_RETURN, 0x1C, L'\r', 0, key, pc::key_enter, pc::scan_enter},
    {"keypad_enter", true, VK_RETURN, 0x1C, L'\r', ENHANCED_KEY, key, pc::key_enter, pc::scan_enter},
    {"ctrl_enter", true, VK_RETURN, 0x1C, L'\n', LEFT_CTRL_PRESSED, key, pc::key_line_feed, pc::scan_enter},
    {"backspace", true, VK_BACK, 0x0E, 8, 0, key, pc::key_backspace, pc::scan_backspace},
    {"escape_windows", true, VK_ESCAPE, 0x01, 27, 0, key, pc::key_escape, pc::scan_escape},
    {"escape_wine", true, VK_ESCAPE, 0x01, 0, 0, key, pc::key_escape, pc::scan_escape},
    {"tab", true, VK_TAB, 0x0F, 9, 0, key, pc::key_tab, pc::scan_tab},
    {"shift_tab", true, VK_TAB, 0x0F, 9, SHIFT_PRESSED, key, 0, pc::scan_tab},
    {"up", true, VK_UP, 0x48, 0, ENHANCED_KEY, key, 0, pc::scan_up},
    {"left", true, VK_LEFT, 0x4B, 0, ENHANCED_KEY, key, 0, pc::scan_left},
    {"keypad_left", true, VK_LEFT, 0x4B, 0, 0, key, 0, pc::scan_left},
    {"page_down", true, VK_NEXT, 0x51, 0, ENHANCED_KEY, key, 0, pc::scan_page_down},
    {"home", true, VK_HOME, 0x47, 0, ENHANCED_KEY, key, 0, pc::scan_home},
    {"f1", true, VK_F1, 0x3B, 0, 0, key, 0, pc::scan_f1},
    {"f12", true, VK_F12, 0x58, 0, 0, key, 0, pc::scan_f12},
    {"ctrl_c", true, 'C', 0x2E, 3, LEFT_CTRL_PRESSED, key, 3, 0x2E},
    {"ctrl_a", true, 'A', 0x1E, 1, RIGHT_CTRL_PRESSED, key, 1, 0x1E},
    {"keypad_digit", true, VK_NUMPAD7, 0x47, L'7', NUMLOCK_ON, key, '7', 0x47},
    {"box_character", true, 'X', 0x2D, L'\u2554', 0, key, 0xC9, 0x2D},
    {"altgr_character", true, 'Q', 0x10, L'@', RIGHT_ALT_PRESSED | LEFT_CTRL_PRESSED, key, '@', 0x10},
    {"alt_letter", true, 'X', 0x2D, L'x', LEFT_ALT_PRESSED, key, 0, 0x2D},
    {"alt_top_row", true, '1', 0x02, L'1', LEFT_ALT_PRESSED, key, 0, 0x78},
    {"no_glyph", true, 'X', 0x2D, L'\u4E2D', 0, none, 0, 0},
    {"shift_alone", true, VK_SHIFT, 0x2A, 0, SHIFT_PRESSED, none, 0, 0},
    {"ctrl_alone", true, VK_CONTROL, 0x1D, 0, LEFT_CTRL_PRESSED, none, 0, 0},
    {"release", false, 'A', 0x1E, L'a', 0, none, 0, 0},
    {"alt_keypad_digit", true, VK_NUMPAD2, 0x50, 0, LEFT_ALT_PRESSED | NUMLOCK_ON, none, 0, 0},
    {"alt_keypad_without_num_lock", true, VK_DOWN, 0x50, 0, LEFT_ALT_PRESSED, none, 0, 0},
    {"alt_keypad_result", false, VK_MENU, 0x38, L'\u00E9', 0, key, 0x82, 0},
    {"ctrl_break", true, VK_CANCEL, 0x46, 0, LEFT_CTRL_PRESSED | ENHANCED_KEY, KeyMeaning::break_request, 0, 0},
};

class KeyTable : public testing::TestWithParam<Case> {};

TEST_P(KeyTable, GivesThePcsCodes) {
    const Case& c = GetParam();
    win32::KeyTranslation t = win32::translate_key(event(c));
    // Compared as int so that a failure prints numbers. ASSERT stops the test here, since the
    // codes say nothing once the meaning is wrong.
    ASSERT_EQ(int(t.meaning), int(c.meaning));
    if (c.meaning != key) return;
    EXPECT_EQ(t.key.code, c.code);
    EXPECT_EQ(t.key.scan, c.want_scan);
}

// Names each instance after its row, so a failure reads Keys/KeyTable.GivesThePcsCodes/shift_tab
// instead of showing an index.
INSTANTIATE_TEST_SUITE_P(Keys, KeyTable, testing::ValuesIn(cases),
                         [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

TEST(KeyTable, CtrlCAsAnEventIsTheCharacter) {
    // The same pair the ctrl_c row expects, so the key is the same whichever way it arrives.
    EXPECT_EQ(win32::ctrl_c_key.code, 3);
    EXPECT_EQ(win32::ctrl_c_key.scan, 0x2E);
}

}  // namespace

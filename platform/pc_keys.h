// The PC keyboard's codes as the keyboard service gives them: the character
// code of the keys whose code has a rule of its own, and the scan codes of
// the keys (US layout).  A key without a character comes with code 0 and
// its scan code.  Every machine's key table and every reader of keys names
// them from here.
#pragma once

#include <cstdint>

namespace pc {

// ---- character codes -------------------------------------------------------
constexpr uint8_t key_backspace = 8;
constexpr uint8_t key_tab = 9;
constexpr uint8_t key_line_feed = 10;  // Ctrl+Enter
constexpr uint8_t key_enter = 13;
constexpr uint8_t key_escape = 27;
constexpr uint8_t key_extended = 0xE0;  // the cursor block's keys on an enhanced keyboard

// ---- scan codes --------------------------------------------------------------
constexpr uint8_t scan_escape = 0x01;
constexpr uint8_t scan_backspace = 0x0E;
constexpr uint8_t scan_tab = 0x0F;
constexpr uint8_t scan_enter = 0x1C;
constexpr uint8_t scan_f1 = 0x3B;  // F1-F10 follow one another
constexpr uint8_t scan_f2 = 0x3C;
constexpr uint8_t scan_f3 = 0x3D;
constexpr uint8_t scan_f4 = 0x3E;
constexpr uint8_t scan_f5 = 0x3F;
constexpr uint8_t scan_f6 = 0x40;
constexpr uint8_t scan_f7 = 0x41;
constexpr uint8_t scan_f8 = 0x42;
constexpr uint8_t scan_f9 = 0x43;
constexpr uint8_t scan_f10 = 0x44;
constexpr uint8_t scan_f11 = 0x85;
constexpr uint8_t scan_f12 = 0x86;

// The cursor and editing keys; on the keypad they are also 7, 8, 9, 4, 6, 1,
// 2, 3, 0 and the point.
constexpr uint8_t scan_home = 0x47;
constexpr uint8_t scan_up = 0x48;
constexpr uint8_t scan_page_up = 0x49;
constexpr uint8_t scan_left = 0x4B;
constexpr uint8_t scan_right = 0x4D;
constexpr uint8_t scan_end = 0x4F;
constexpr uint8_t scan_down = 0x50;
constexpr uint8_t scan_page_down = 0x51;
constexpr uint8_t scan_insert = 0x52;
constexpr uint8_t scan_delete = 0x53;

// The keypad's other keys.
constexpr uint8_t scan_keypad_5 = 0x4C;
constexpr uint8_t scan_keypad_star = 0x37;
constexpr uint8_t scan_keypad_minus = 0x4A;
constexpr uint8_t scan_keypad_plus = 0x4E;
constexpr uint8_t scan_keypad_slash = 0x35;  // the main block's '/' key
constexpr uint8_t scan_comma = 0x33;
constexpr uint8_t scan_equals = 0x0D;

// The key of each printable ASCII character, 20h-7Eh, on the US layout.
constexpr uint8_t ascii_scans[95] = {
    0x39, 0x02, 0x28, 0x04, 0x05, 0x06, 0x08, 0x28, 0x0A, 0x0B, 0x09, 0x0D, 0x33, 0x0C, 0x34, 0x35,
    0x0B, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x27, 0x27, 0x33, 0x0D, 0x34, 0x35,
    0x03, 0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32, 0x31, 0x18,
    0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C, 0x1A, 0x2B, 0x1B, 0x07, 0x0C,
    0x29, 0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32, 0x31, 0x18,
    0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C, 0x1A, 0x2B, 0x1B, 0x29,
};
constexpr uint8_t ascii_scan(char c) { return c >= 0x20 && c <= 0x7E ? ascii_scans[c - 0x20] : 0; }

// The scan code of a key pressed with Alt, whose code is then 0: the keys of
// the top row, 1 to =, give scan codes of their own (78h-83h); every other
// key its own.
constexpr uint8_t alt_scan(uint8_t scan) {
    constexpr uint8_t top_row_first = 0x02, top_row_last = 0x0D, alt_top_row_first = 0x78;
    return scan >= top_row_first && scan <= top_row_last ? uint8_t(alt_top_row_first + scan - top_row_first) : scan;
}

}  // namespace pc

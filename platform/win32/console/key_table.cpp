#include "platform/win32/console/key_table.h"

#include "platform/pc_keys.h"
#include "platform/vt/cp437.h"

namespace {

using machine::KeyEvent;

// The keys without a character, by virtual key.
struct SpecialKey {
    WORD vk;
    uint8_t scan;
};
constexpr SpecialKey special_keys[] = {
    {VK_UP, pc::scan_up},         {VK_DOWN, pc::scan_down},     {VK_LEFT, pc::scan_left},
    {VK_RIGHT, pc::scan_right},   {VK_HOME, pc::scan_home},     {VK_END, pc::scan_end},
    {VK_PRIOR, pc::scan_page_up}, {VK_NEXT, pc::scan_page_down}, {VK_INSERT, pc::scan_insert},
    {VK_DELETE, pc::scan_delete}, {VK_F1, pc::scan_f1},         {VK_F2, pc::scan_f2},
    {VK_F3, pc::scan_f3},         {VK_F4, pc::scan_f4},         {VK_F5, pc::scan_f5},
    {VK_F6, pc::scan_f6},         {VK_F7, pc::scan_f7},         {VK_F8, pc::scan_f8},
    {VK_F9, pc::scan_f9},         {VK_F10, pc::scan_f10},       {VK_F11, pc::scan_f11},
    {VK_F12, pc::scan_f12},
};

constexpr DWORD alt_keys = LEFT_ALT_PRESSED | RIGHT_ALT_PRESSED;
constexpr DWORD ctrl_keys = LEFT_CTRL_PRESSED | RIGHT_CTRL_PRESSED;

win32::KeyTranslation key(uint8_t code, uint8_t scan) { return {win32::KeyMeaning::key, KeyEvent{code, scan}}; }

// A character in code page 437, or -1.
int code_of(wchar_t c) { return c < 0x80 ? int(c) : vt::cp437_from_unicode(uint32_t(c)); }

}  // namespace

namespace win32 {

KeyTranslation translate_key(const KEY_EVENT_RECORD& e) {
    uint8_t scan = uint8_t(e.wVirtualScanCode);
    wchar_t c = e.uChar.UnicodeChar;
    if (!e.bKeyDown) {
        // A character typed as Alt and keypad digits comes with Alt's release.
        if (e.wVirtualKeyCode == VK_MENU && c != 0 && code_of(c) >= 0) return key(uint8_t(code_of(c)), 0);
        return {};
    }
    bool ctrl = e.dwControlKeyState & ctrl_keys;
    bool alt_alone = (e.dwControlKeyState & alt_keys) && !ctrl;  // Ctrl with Alt is AltGr: characters
    switch (e.wVirtualKeyCode) {
    case VK_CANCEL: return {KeyMeaning::break_request, {}};  // Ctrl+Break, where it comes as a key
    case VK_ESCAPE: return key(pc::key_escape, pc::scan_escape);  // Wine gives no character
    case VK_BACK: return key(pc::key_backspace, pc::scan_backspace);
    case VK_TAB: return (e.dwControlKeyState & SHIFT_PRESSED) ? key(0, pc::scan_tab) : key(pc::key_tab, pc::scan_tab);
    case VK_RETURN: return key(ctrl ? pc::key_line_feed : pc::key_enter, pc::scan_enter);
    }
    // Alt and the keypad's digits (Num Lock off or on) compose a character,
    // which comes at Alt's release.
    bool keypad = !(e.dwControlKeyState & ENHANCED_KEY) && scan >= pc::scan_home && scan <= pc::scan_delete;
    if ((e.dwControlKeyState & LEFT_ALT_PRESSED) && keypad) return {};
    for (const SpecialKey& k : special_keys)
        if (e.wVirtualKeyCode == k.vk) return key(0, k.scan);
    if (c == 0) return {};  // Shift, Ctrl, Alt, Caps Lock and the like; dead keys
    if (alt_alone) return key(0, pc::alt_scan(scan));  // the PC's Alt+key: no character
    int code = code_of(c);
    if (code < 0) return {};  // no glyph in code page 437
    return key(uint8_t(code), scan);
}

}  // namespace win32

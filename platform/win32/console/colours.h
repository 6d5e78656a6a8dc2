// The PC's text attribute as a console cell's.  The PC keeps blue, green,
// red and intensity in bits 0-3 (foreground) and 4-6 (background); the
// console's FOREGROUND_* and BACKGROUND_* bits are named apart from them, so
// each is taken over by name.  Bit 7 is the PC's blink, which a console
// cannot show (its own bit 7 is a bright background): it is left out.
#pragma once

#include <windows.h>

#include <cstdint>

namespace win32 {

constexpr WORD console_attribute(uint8_t pc) {
    constexpr WORD foreground[4] = {FOREGROUND_BLUE, FOREGROUND_GREEN, FOREGROUND_RED, FOREGROUND_INTENSITY};
    constexpr WORD background[3] = {BACKGROUND_BLUE, BACKGROUND_GREEN, BACKGROUND_RED};
    WORD attribute = 0;
    for (int bit = 0; bit < 4; ++bit)
        if (pc & 1 << bit) attribute |= foreground[bit];
    for (int bit = 0; bit < 3; ++bit)
        if (pc & 1 << (4 + bit)) attribute |= background[bit];
    return attribute;
}

}  // namespace win32

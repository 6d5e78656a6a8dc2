#include "platform/win32/console/colours.h"

#include <gtest/gtest.h>

namespace {

struct Case {
    uint8_t pc;
    WORD console;
};

// The PC's colour numbers (0 black, 1 blue, 2 green, 4 red, 8 bright) by the
// console's names; the PC's blink bit has no console counterpart.
const Case cases[] = {
    {0x07, FOREGROUND_RED | FOREGROUND_GREEN | FOREGROUND_BLUE},
    {0x70, BACKGROUND_RED | BACKGROUND_GREEN | BACKGROUND_BLUE},
    {0x01, FOREGROUND_BLUE},
    {0x04, FOREGROUND_RED},
    {0x0E, FOREGROUND_RED | FOREGROUND_GREEN | FOREGROUND_INTENSITY},
    {0x1F, BACKGROUND_BLUE | FOREGROUND_RED | FOREGROUND_GREEN | FOREGROUND_BLUE | FOREGROUND_INTENSITY},
    {0x42, BACKGROUND_RED | FOREGROUND_GREEN},
    {0x8C, FOREGROUND_RED | FOREGROUND_INTENSITY},
    {0xF0, BACKGROUND_RED | BACKGROUND_GREEN | BACKGROUND_BLUE},
};

TEST(ConsoleColours, ThePcsAttributeByTheConsolesBits) {
    for (const Case& c : cases) EXPECT_EQ(win32::console_attribute(c.pc), c.console) << std::hex << int(c.pc);
}

}  // namespace

// A console key event as the PC's keyboard service gives it.  The console
// reports the key's scan code, which is the PC's (set 1); the keys without a
// character come as code 0 and their scan code, as on the terminal machine.
#pragma once

#include <windows.h>

#include "platform/machine.h"
#include "platform/pc_keys.h"

namespace win32 {

enum class KeyMeaning { none, key, break_request };

struct KeyTranslation {
    KeyMeaning meaning = KeyMeaning::none;
    machine::KeyEvent key{};  // when meaning is key: once per repeat
};

KeyTranslation translate_key(const KEY_EVENT_RECORD& event);

// Ctrl+C as a key: a console that turns it into an event (Wine's, from a
// terminal) still gives the program the character.
constexpr machine::KeyEvent ctrl_c_key{3, pc::ascii_scan('c')};

}  // namespace win32

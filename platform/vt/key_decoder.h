// Terminal input bytes to PC key events.  No I/O and no clock: the caller
// feeds what it read and says when a pause has passed, so a lone Esc can be
// told from the start of a sequence.  Whatever the bytes, it never fails and
// never holds more than one unfinished sequence.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/machine.h"

namespace vt {

struct KeyDecoderOutput {
    void (*key)(machine::KeyEvent key);
    void (*break_request)();                  // Ctrl+Pause, Ctrl+\ as a sequence
    void (*cursor_report)(int row, int column);  // the answer to DSR, 1-based
};

// Forget any unfinished sequence and send what comes to `output`.  `utf8`:
// bytes from 80h up are UTF-8, else each is one Latin-1 character.
void key_decoder_start(const KeyDecoderOutput& output, bool utf8);
// One read's bytes: Esc followed in the same read by a printable character
// is that character's Alt key (code 0 and its scan code, as on the PC).
void key_decoder_feed(const uint8_t* bytes, size_t size);

// Something is held that the next bytes decide: a lone Esc, a cut sequence.
bool key_decoder_holding();
// Nothing followed for a while: a held Esc is the Esc key, the rest dropped.
void key_decoder_pause();

// Take the next cursor position report (CSI row;column R) as one, even where
// it reads like Ctrl+F3 (CSI 1;5R).  Stays armed until one arrives, so that
// a late answer never turns into a key.
void key_decoder_expect_report();

// The terminal has been asked to report the mouse (SGR form, 1006): a notch
// of the wheel is the key scan_wheel_up or scan_wheel_down, in that form
// always, and in the old one (CSI M and three bytes) while this is on.
// Buttons and movements give nothing.
void key_decoder_expect_mouse(bool on);

}  // namespace vt

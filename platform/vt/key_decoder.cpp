#include "platform/vt/key_decoder.h"

#include "platform/pc_keys.h"
#include "platform/vt/cp437.h"

namespace {

using machine::KeyEvent;
using namespace pc;  // the scan codes

constexpr char unshifted[] = "`1234567890-=[]\\;',./";
constexpr char shifted[] = "~!@#$%^&*()_+{}|:\"<>?";

// The keypad of the kitty protocol, from KP_0 (57399) to KP_DELETE (57426):
// a character with the keypad's scan code, or code 0 for its cursor keys.
constexpr uint32_t kitty_keypad_first = 57399;
constexpr KeyEvent kitty_keypad[] = {
    {'0', scan_insert}, {'1', scan_end}, {'2', scan_down}, {'3', scan_page_down}, {'4', scan_left},
    {'5', scan_keypad_5}, {'6', scan_right}, {'7', scan_home}, {'8', scan_up}, {'9', scan_page_up},
    {'.', scan_delete}, {'/', scan_keypad_slash}, {'*', scan_keypad_star}, {'-', scan_keypad_minus},
    {'+', scan_keypad_plus}, {13, scan_enter}, {'=', scan_equals}, {',', scan_comma}, {0, scan_left}, {0, scan_right},
    {0, scan_up}, {0, scan_down}, {0, scan_page_up}, {0, scan_page_down}, {0, scan_home},
    {0, scan_end}, {0, scan_insert}, {0, scan_delete},
};
constexpr uint32_t kitty_pause = 57362;
constexpr uint32_t private_use_first = 57344, private_use_last = 63743;

constexpr int modifier_shift = 1, modifier_alt = 2, modifier_ctrl = 4, modifier_caps_lock = 64;

enum class State { ground, escape, csi, ss3, linux_function_key, utf8, mouse_x10 };

constexpr int max_params = 4, max_sub_params = 3;
constexpr int max_sequence = 64;
constexpr int number_limit = 1000000;

// What the caller asked for.
struct Setup {
    vt::KeyDecoderOutput out;
    bool utf8_input;
    bool report_armed;
    bool mouse_armed;  // the terminal reports the mouse: CSI M is a report in the old form
} setup;

// Where the bytes have got to.
struct Progress {
    State state;
    bool escape_in_read;  // the Esc being held came in the read being decoded
} progress;

// The sequence being read: parameters with their sub-parameters (0 when
// missing), a private marker, and whether it has gone beyond what we read.
struct Sequence {
    int params[max_params][max_sub_params];
    int param, sub_param;
    char marker;
    bool unusable;
    int length;
} seq;

// The old form of a mouse report being read: three bytes after CSI M.
struct OldMouseReport {
    int bytes_left, code;
} old_mouse;

// The UTF-8 character being read.
struct Utf8Character {
    uint32_t code_point, least;
    int continuations;
} utf8_char;

void emit(uint8_t code, uint8_t scan) { setup.out.key({code, scan}); }
void emit_special(uint8_t scan) { emit(0, scan); }
void emit_escape() { emit(27, scan_escape); }

uint8_t letter_scan(char lower) { return ascii_scan(lower); }

// Alt with a printable character: code 0 and the key's scan code, as the PC
// gives it (Alt+Space alone keeps its character).
void alt_key(uint32_t c) {
    if (c == ' ') return emit(' ', ascii_scan(' '));
    emit_special(alt_scan(ascii_scan(char(c))));
}

bool is_printable(uint32_t c) { return c >= 0x20 && c < 0x7F; }

// One byte that is a key by itself.
void control_or_ascii(uint8_t b) {
    switch (b) {
    case 0: return emit(0, ascii_scan('2'));  // Ctrl+2, Ctrl+@
    case 8:
    case 127: return emit(8, scan_backspace);
    case 9: return emit(9, scan_tab);
    case 10: return emit(10, scan_enter);  // Ctrl+Enter, as most terminals send it
    case 13: return emit(13, scan_enter);
    case 27: return emit_escape();
    case 28: return emit(28, ascii_scan('\\'));
    case 29: return emit(29, ascii_scan(']'));
    case 30: return emit(30, ascii_scan('6'));  // Ctrl+6, Ctrl+^
    case 31: return emit(31, ascii_scan('-'));  // Ctrl+-, Ctrl+_
    }
    if (b < 27) return emit(b, letter_scan(char('a' + b - 1)));
    emit(b, ascii_scan(char(b)));
}

void character(uint32_t c) {
    if (c < 0x80) return control_or_ascii(uint8_t(c));
    int code = vt::cp437_from_unicode(c);
    if (code >= 0) emit(uint8_t(code), 0);
}

uint32_t with_shift(uint32_t c) {
    if (c >= 'a' && c <= 'z') return c - 32;
    for (int i = 0; unshifted[i] != 0; ++i)
        if (c == uint32_t(unshifted[i])) return uint32_t(shifted[i]);
    return c;
}

bool is_letter(uint32_t c) { return (c | 0x20) >= 'a' && (c | 0x20) <= 'z'; }

// What the legacy encoding gives for Ctrl with this character; false for
// characters Ctrl leaves alone.
bool control_code(uint32_t c) {
    if (is_letter(c)) {
        emit(uint8_t(c & 0x1F), letter_scan(char(c | 0x20)));
        return true;
    }
    switch (c) {
    case ' ':
    case '@':
    case '2': control_or_ascii(0); return true;
    case '[':
    case '3': emit(27, ascii_scan('[')); return true;
    case ']':
    case '5': control_or_ascii(29); return true;
    case '^':
    case '6': control_or_ascii(30); return true;
    case '_':
    case '-':
    case '/':
    case '7': control_or_ascii(31); return true;
    }
    return false;
}

// A key of the kitty protocol (CSI code;mods u) or of modifyOtherKeys (CSI
// 27;mods;code ~).  Only kitty reports the unshifted key.
void modified_key(uint32_t c, uint32_t shifted_c, int modifiers, bool kitty) {
    bool ctrl = modifiers & modifier_ctrl;
    if (ctrl && c == '\\') return setup.out.break_request();
    switch (c) {
    case 13: return emit(ctrl ? 10 : 13, scan_enter);
    case 9: return (modifiers & modifier_shift) ? emit_special(scan_tab) : emit(9, scan_tab);
    case 27: return emit_escape();
    case 8:
    case 127: return emit(8, scan_backspace);
    }
    if (kitty) {
        if (c == kitty_pause) {
            if (ctrl) setup.out.break_request();
            return;
        }
        if (c >= kitty_keypad_first && c < kitty_keypad_first + std::size(kitty_keypad)) {
            KeyEvent k = kitty_keypad[c - kitty_keypad_first];
            return emit(k.code == 13 && ctrl ? 10 : k.code, k.scan);
        }
        if (c >= private_use_first && c <= private_use_last) return;  // F13 up, lone modifiers, media keys
        if (modifiers & modifier_shift) c = shifted_c != 0 ? shifted_c : with_shift(c);
        if ((modifiers & modifier_caps_lock) && is_letter(c)) c ^= 0x20;
    }
    if (ctrl && control_code(c)) return;
    if ((modifiers & modifier_alt) && is_printable(c)) return alt_key(c);
    character(c);
}

int param_value(int p, int s = 0) { return p <= seq.param ? seq.params[p][s] : 0; }
int param_count() { return seq.param + 1; }
int modifier_bits(int p) { return param_value(p) > 1 ? param_value(p) - 1 : 0; }

void tilde_key(int number) {
    switch (number) {
    case 1:
    case 7: return emit_special(scan_home);
    case 2: return emit_special(scan_insert);
    case 3: return emit_special(scan_delete);
    case 4:
    case 8: return emit_special(scan_end);
    case 5: return emit_special(scan_page_up);
    case 6: return emit_special(scan_page_down);
    case 11: case 12: case 13: case 14: case 15: return emit_special(uint8_t(scan_f1 + number - 11));
    case 17: case 18: case 19: case 20: case 21: return emit_special(uint8_t(scan_f6 + number - 17));
    case 23: return emit_special(scan_f11);
    case 24: return emit_special(scan_f12);
    case 27: return modified_key(uint32_t(param_value(2)), 0, modifier_bits(1), false);
    }
}

// Finals shared by CSI and SS3: cursor keys, Home, End, F1-F4.
bool common_final(char f) {
    switch (f) {
    case 'A': emit_special(scan_up); return true;
    case 'B': emit_special(scan_down); return true;
    case 'C': emit_special(scan_right); return true;
    case 'D': emit_special(scan_left); return true;
    case 'H': emit_special(scan_home); return true;
    case 'F': emit_special(scan_end); return true;
    case 'P': emit_special(scan_f1); return true;
    case 'Q': emit_special(scan_f2); return true;
    case 'S': emit_special(scan_f4); return true;
    }
    return false;
}

// A mouse report's button code: the wheel's notches are keys, the
// buttons and the movements nothing.
constexpr int mouse_wheel = 64, mouse_more_buttons = 128, mouse_button = 3;

void mouse_report(int code) {
    if ((code & (mouse_wheel | mouse_more_buttons)) != mouse_wheel) return;
    if ((code & mouse_button) == 0) emit_special(machine::scan_wheel_up);
    if ((code & mouse_button) == 1) emit_special(machine::scan_wheel_down);
}

void csi_final(char f) {
    if (!seq.unusable && seq.marker == '<' && f == 'M' && param_count() == 3) return mouse_report(param_value(0));
    if (seq.unusable || seq.marker != 0) return;  // a button let go, replies we never asked for
    if (f == 'R') {
        if (setup.report_armed && param_count() == 2) {
            setup.report_armed = false;
            return setup.out.cursor_report(param_value(0), param_value(1));
        }
        if (param_value(0) <= 1) emit_special(scan_f3);
        return;
    }
    if (common_final(f)) return;
    switch (f) {
    case 'Z': return emit_special(scan_tab);  // Shift+Tab
    case '~': return tilde_key(param_value(0));
    case 'u':
        if (param_value(1, 1) == 3) return;  // a key's release
        return modified_key(uint32_t(param_value(0)), uint32_t(param_value(0, 1)), modifier_bits(1), true);
    }
}

void ss3_final(char f) {
    if (f == 'R') return emit_special(scan_f3);
    if (common_final(f)) return;
    // The keypad in application mode.
    if (f == 'M') return emit(13, scan_enter);
    if (f == 'X') return emit('=', scan_equals);
    constexpr char keypad[] = "*+,-./0123456789";
    constexpr uint8_t keypad_scan[] = {scan_keypad_star, scan_keypad_plus, scan_comma, scan_keypad_minus,
                                       scan_delete, scan_keypad_slash, scan_insert, scan_end,
                                       scan_down, scan_page_down, scan_left, scan_keypad_5,
                                       scan_right, scan_home, scan_up, scan_page_up};
    if (f >= 'j' && f <= 'y') emit(uint8_t(keypad[f - 'j']), keypad_scan[f - 'j']);
}

void begin_sequence(State s) {
    progress.state = s;
    for (auto& p : seq.params)
        for (int& v : p) v = 0;
    seq.param = seq.sub_param = 0;
    seq.marker = 0;
    seq.unusable = false;
    seq.length = 0;
}

void ground(uint8_t b);

// A byte that cannot be part of the sequence: the sequence is dropped and
// the byte counts by itself.
void interrupt_sequence(uint8_t b) {
    progress.state = State::ground;
    ground(b);
}

void digit(uint8_t b) {
    int& v = seq.params[seq.param][seq.sub_param];
    v = v * 10 + (b - '0');
    if (v > number_limit) v = number_limit;
}

void csi(uint8_t b) {
    if (++seq.length > max_sequence) seq.unusable = true;
    if (b >= '0' && b <= '9') return digit(b);
    if (b == ';') {
        if (++seq.param == max_params) seq.unusable = true, seq.param = max_params - 1;
        seq.sub_param = 0;
        return;
    }
    if (b == ':') {
        if (++seq.sub_param == max_sub_params) seq.unusable = true, seq.sub_param = max_sub_params - 1;
        return;
    }
    if (b >= '<' && b <= '?') {
        if (seq.length == 1) seq.marker = char(b);
        else seq.unusable = true;
        return;
    }
    if (b >= 0x20 && b <= 0x2F) {
        seq.unusable = true;  // intermediates: nothing a key sends
        return;
    }
    if (b >= 0x40 && b <= 0x7E) {
        if (b == '[' && seq.length == 1) {
            progress.state = State::linux_function_key;
            return;
        }
        if (b == 'M' && seq.length == 1 && setup.mouse_armed) {
            progress.state = State::mouse_x10;
            old_mouse.bytes_left = 3;
            return;
        }
        progress.state = State::ground;
        return csi_final(char(b));
    }
    interrupt_sequence(b);
}

void ss3(uint8_t b) {
    if (b >= '0' && b <= '9' && ++seq.length < max_sequence) return;  // an old modifier form
    if (b >= 0x40 && b <= 0x7E) {
        progress.state = State::ground;
        return ss3_final(char(b));
    }
    interrupt_sequence(b);
}

void linux_function_key(uint8_t b) {
    progress.state = State::ground;
    if (b >= 'A' && b <= 'E') return emit_special(uint8_t(scan_f1 + b - 'A'));
    if (b < 0x20 || b >= 0x7F) ground(b);
}

// Button, column and row, each a byte plus 32, whatever the byte.
void mouse_x10(uint8_t b) {
    if (old_mouse.bytes_left == 3) old_mouse.code = b - 32;
    if (--old_mouse.bytes_left > 0) return;
    progress.state = State::ground;
    mouse_report(old_mouse.code);
}

// A terminal sends Alt+key as Esc and the key in one write; an Esc that a
// read ends with is the Esc key, whatever comes in the next.
void escape(uint8_t b) {
    if (b == '[') return begin_sequence(State::csi);
    if (b == 'O') return begin_sequence(State::ss3);
    if (progress.escape_in_read && is_printable(b)) {
        progress.state = State::ground;
        return alt_key(b);
    }
    emit_escape();
    if (b == 27) {
        progress.escape_in_read = true;  // this one waits in its turn
        return;
    }
    progress.state = State::ground;
    ground(b);
}

void utf8_continuation(uint8_t b) {
    if ((b & 0xC0) != 0x80) return interrupt_sequence(b);
    utf8_char.code_point = utf8_char.code_point << 6 | (b & 0x3F);
    if (--utf8_char.continuations > 0) return;
    progress.state = State::ground;
    bool surrogate = utf8_char.code_point >= 0xD800 && utf8_char.code_point <= 0xDFFF;
    if (utf8_char.code_point >= utf8_char.least && utf8_char.code_point <= 0x10FFFF && !surrogate)
        character(utf8_char.code_point);
}

void utf8_lead(uint8_t b) {
    if (b >= 0xC2 && b <= 0xDF) utf8_char = {uint32_t(b & 0x1F), 0x80, 1};
    else if (b >= 0xE0 && b <= 0xEF) utf8_char = {uint32_t(b & 0x0F), 0x800, 2};
    else if (b >= 0xF0 && b <= 0xF4) utf8_char = {uint32_t(b & 0x07), 0x10000, 3};
    else return;  // a stray continuation or a byte UTF-8 never uses
    progress.state = State::utf8;
}

void ground(uint8_t b) {
    if (b == 27) {
        progress.state = State::escape;
        progress.escape_in_read = true;
        return;
    }
    if (b < 0x80) return control_or_ascii(b);
    if (setup.utf8_input) return utf8_lead(b);
    if (b >= 0xA0) character(b);  // Latin-1; 80h-9Fh are controls
}

void feed(uint8_t b) {
    switch (progress.state) {
    case State::ground: return ground(b);
    case State::escape: return escape(b);
    case State::csi: return csi(b);
    case State::ss3: return ss3(b);
    case State::linux_function_key: return linux_function_key(b);
    case State::utf8: return utf8_continuation(b);
    case State::mouse_x10: return mouse_x10(b);
    }
}

}  // namespace

namespace vt {

void key_decoder_start(const KeyDecoderOutput& output, bool utf8) {
    setup.out = output;
    setup.utf8_input = utf8;
    setup.report_armed = false;
    setup.mouse_armed = false;
    progress.state = State::ground;
}

void key_decoder_feed(const uint8_t* bytes, size_t size) {
    progress.escape_in_read = false;
    for (size_t i = 0; i < size; ++i) feed(bytes[i]);
}

bool key_decoder_holding() { return progress.state != State::ground; }

void key_decoder_pause() {
    if (progress.state == State::escape) emit_escape();
    progress.state = State::ground;
}

void key_decoder_expect_report() { setup.report_armed = true; }

void key_decoder_expect_mouse(bool on) { setup.mouse_armed = on; }

}  // namespace vt

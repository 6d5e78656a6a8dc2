/*
 * Reads keys into one static line buffer, echoing and erasing as they come, then converts numbers
 * from it. read_input_line must run first: it fills the buffer and sets the read position that
 * next_input_number moves forward on each call. input_number joins the two and turns
 * floating-point faults from conversion into a program error.
 */
#include "console/line_input.h"

#include "console/number_conversion.h"
#include "console/screen_model.h"
#include "platform/pc_keys.h"

namespace {

// One byte beyond the capacity, for the 0 stored after a full line.
uint8_t line[input_line_capacity + 1];
uint16_t typed;       // characters in the line
uint16_t read_pos;    // next character to convert
uint16_t chars_left;  // from read_pos to the end of the line

// Back one place, blank it, back again: whatever the echo of the removed
// character did to the cursor.
void erase_one() { write_screen_text("\x1d \x1d"); }

bool is_blank(uint8_t c) { return c == ' ' || c == '\t' || c == '\n'; }

void skip_blanks() {
    while (chars_left > 0 && is_blank(line[read_pos])) {
        ++read_pos;
        --chars_left;
    }
}

// The caller keeps n within chars_left; a larger n would wrap the unsigned count and let reads run
// past the line.
void advance(size_t n) {
    read_pos += static_cast<uint16_t>(n);
    chars_left -= static_cast<uint16_t>(n);
}

}  // namespace

machine::KeyEvent wait_for_key() {
    for (;;) {
        // Looked at on each turn of the wait, so a pending break ends the program even if no key
        // arrives.
        check_break();
        if (machine::key_waiting()) return machine::key_read();
        machine::cpu_halt();
    }
}

void read_input_line(std::string_view prompt, bool show_question_mark, bool keep_cursor_on_line) {
    write_screen_text(prompt);
    if (show_question_mark) write_screen_text("? ");
    bool was_shown = screen_show_cursor();
    typed = 0;
    for (;;) {
        machine::KeyEvent k = wait_for_key();
        // Cursor-left deletes like backspace, since editing happens only at the end of the line.
        if (k.code == pc::key_backspace || (k.code == 0 && k.scan == pc::scan_left)) {
            if (typed > 0) {
                --typed;
                erase_one();
            }
        } else if (k.code == pc::key_escape) {
            for (; typed > 0; --typed) erase_one();
        } else if (k.code == pc::key_enter) {
            break;
        } else if (typed < input_line_capacity) {
            line[typed++] = k.code;
            write_screen_text(std::string_view(reinterpret_cast<const char*>(&k.code), 1));
        }
    }
    line[typed] = 0;
    read_pos = 0;
    chars_left = typed;
    screen_put_cursor_back(was_shown);
    if (!keep_cursor_on_line) write_screen_text("\r");
}

extended next_input_number() {
    skip_blanks();
    Conversion c = convert_number_text(line + read_pos, chars_left);
    advance(c.used);
    // One comma with blanks around it is consumed as a separator: from "12 , 34" the first call
    // returns 12 and leaves "34" for the next.
    skip_blanks();
    if (chars_left > 0 && line[read_pos] == ',') {
        advance(1);
        skip_blanks();
    }
    return c.value;
}

float input_number(std::string_view prompt, CallSite site) {
    enter_service(site);
    read_input_line(prompt, false, false);
    extended value = next_input_number();
    // volatile: the store must happen before its faults are looked at.
    volatile float stored = static_cast<float>(value);
    record_numeric_faults(NumericStep::load_store);
    check_numeric_error_here();
    return stored;
}

std::string_view input_line() { return {reinterpret_cast<const char*>(line), typed}; }

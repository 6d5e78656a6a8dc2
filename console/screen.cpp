#include "console/screen.h"

#include "console/error_numbers.h"
#include "platform/machine.h"

namespace {

constexpr uint16_t printer_width = 80;

uint16_t printer_columns[3];

void test_printer_status(uint8_t status) {
    switch (machine::printer_failure(status)) {
    case machine::printer_out_of_paper: raise_error(run_error::out_of_paper);
    case machine::printer_io_error: raise_error(run_error::device_io_error);
    case machine::printer_timeout: raise_error(run_error::device_timeout);
    }
}

// One byte to the first printer, its status tested.
void printer_byte(uint8_t b) { test_printer_status(machine::printer_send(0, b)); }

// The bytes the port holds back are written before the step returns, so a
// failure among them is this step's.
void printer_step_done() { test_printer_status(machine::printer_flush(0)); }

void printer_break() {
    printer_byte(13);
    printer_byte(10);
    printer_columns[0] = 0;
}

}  // namespace

void clear_screen() { screen_clear(); }

void move_cursor(int16_t row, int16_t column, CallSite site) {
    enter_service(site);
    if (row != keep_current && (row < 1 || row > machine::display_rows)) raise_error(run_error::illegal_function_call);
    if (column != keep_current && (column < 1 || column > screen_columns()))
        raise_error(run_error::illegal_function_call);
    screen_set_cursor(row, column);
}

void screen_print_string(std::string_view text) {
    check_break();
    long length = static_cast<long>(text.size());
    int width = screen_columns();
    if (screen_cursor_column() + length - 1 > width && length <= width) write_screen_text("\r");
    write_screen_text(text);
}

void screen_new_line() { write_screen_text("\r"); }

void printer_print_string(std::string_view text, CallSite site) {
    enter_service(site);
    check_break();
    size_t length = text.size();
    if (printer_columns[0] + length > printer_width && length <= printer_width) {
        // This break's status is not looked at: the text's first byte will
        // meet the same trouble and report it.
        machine::printer_send(0, 13);
        machine::printer_send(0, 10);
        printer_columns[0] = 0;
    }
    for (char b : text) {
        printer_byte(static_cast<uint8_t>(b));
        if (++printer_columns[0] == printer_width) printer_break();
    }
    printer_step_done();
}

void printer_new_line(CallSite site) {
    enter_service(site);
    printer_break();
    printer_step_done();
}

void printer_channel_reset() {
    for (uint16_t& p : printer_columns) p = 0;
}

uint16_t printer_column(int printer) { return printer_columns[printer]; }

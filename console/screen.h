// The text screen model and the printer channel: every character reaches the
// screen through write_screen_text, every printer byte through the printer
// service, one byte at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "console/runtime.h"

constexpr int16_t keep_current = -32768;  // move_cursor: leave this coordinate

void clear_screen(CallSite site = CallSite::current());
void move_cursor(int16_t row, int16_t column, CallSite site = CallSite::current());
void screen_print_string(std::string_view text, CallSite site = CallSite::current());
void screen_new_line(CallSite site = CallSite::current());
void printer_print_string(std::string_view text, CallSite site = CallSite::current());
void printer_new_line(CallSite site = CallSite::current());

// ---- for the other services ------------------------------------------------

void write_screen_text(std::string_view text);
void check_break();
void raise_break_pending();  // the keyboard hook's whole work
void clear_break_pending();

void screen_startup();
void screen_set_attribute(uint8_t attribute);

// The display's cursor: off while the services write, on while a line is
// typed, in the start-up shape for a launched command and at the end.
bool screen_show_cursor();  // returns whether it was shown before
void screen_put_cursor_back(bool shown);
void screen_cursor_for_launch();
void screen_cursor_after_launch();
void screen_cursor_for_end();

// The model, for tests and for the report: rows and columns from 1, the
// column 0 while a scroll is pending.
int screen_columns();
int screen_cursor_row();
int screen_cursor_column();
uint16_t printer_column(int printer);

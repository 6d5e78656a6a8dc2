// The screen and printer services: text to the screen model, and the
// printer channel, where every byte goes through the printer service one at
// a time with its status tested.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "console/program_end.h"
#include "console/screen_model.h"

void clear_screen();
void move_cursor(int16_t row, int16_t column, CallSite site);  // or keep_current
void screen_print_string(std::string_view text);
void screen_new_line();
void printer_print_string(std::string_view text, CallSite site);
void printer_new_line(CallSite site);

void printer_channel_reset();  // at start-up: every printer at column 0
uint16_t printer_column(int printer);

// The text screen model: the page of display memory as the program's text
// fills it, the window of rows 1-24 that scrolls, the cursor.  Every
// character reaches the screen through write_screen_text.  Below the error
// report, which it writes: it cannot fail, and calls only the tone queue
// (for the bell) and the machine.
#pragma once

#include <cstdint>
#include <string_view>

void write_screen_text(std::string_view text);

void screen_startup();
void screen_set_attribute(uint8_t attribute);
void screen_clear();

// Rows and columns from 1, in range; a coordinate of keep_current stays.
constexpr int16_t keep_current = -32768;
void screen_set_cursor(int row, int column);

// The display's cursor: off while the services write, on while a line is
// typed, in the start-up shape for a launched command and at the end.
bool screen_show_cursor();  // returns whether it was shown before
void screen_put_cursor_back(bool shown);
void screen_cursor_for_launch();
void screen_cursor_after_launch();
void screen_cursor_for_end();

// The model, for the services, for tests and for the report: rows and
// columns from 1, the column 0 while a scroll is pending.
int screen_columns();
int screen_cursor_row();
int screen_cursor_column();

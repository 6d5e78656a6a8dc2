#include "console/screen_model.h"

#include "console/tone_queue.h"
#include "platform/machine.h"

namespace {

constexpr int window_rows = 24;  // rows 1-24 scroll; row 25 never does

int width;
machine::Cell* cells;
int cursor_row, cursor_column;  // column 0: a scroll is pending on row 24
bool cursor_as_found;            // still the display's from start-up, not yet read
uint8_t attribute;
bool cursor_shown;
bool shown_before_launch;
uint16_t startup_shape;
int startup_mode;

machine::Cell& cell(int row, int column) { return cells[(row - 1) * width + (column - 1)]; }

// The display's cursor becomes the model's when the model first needs it
// rather than at start-up: a terminal takes a round trip to tell where it
// is, and the first screen usually clears before anything looks.
void take_found_cursor() {
    if (!cursor_as_found) return;
    cursor_as_found = false;
    int row, column;
    machine::display_cursor(row, column);
    cursor_row = row < 0 ? 1 : row >= machine::display_rows ? machine::display_rows : row + 1;
    cursor_column = column < 0 ? 1 : column >= width ? width : column + 1;
}

void show_hardware_cursor() {
    take_found_cursor();
    if (!cursor_shown) return;
    int column = cursor_column == 0 ? width : cursor_column;
    machine::display_set_cursor(cursor_row - 1, column - 1);
}

void fill_row(int row) {
    for (int c = 1; c <= width; ++c) cell(row, c) = {' ', attribute};
}

void scroll_window() {
    for (int r = 1; r < window_rows; ++r)
        for (int c = 1; c <= width; ++c) cell(r, c) = cell(r + 1, c);
    fill_row(window_rows);
}

void new_line() {
    cursor_column = 1;
    if (++cursor_row > window_rows) {
        cursor_row = window_rows;
        scroll_window();
    }
}

// After a cell has been stored in the last column.
void wrap() {
    cursor_column = 1;
    if (++cursor_row > window_rows) {
        cursor_row = window_rows;
        cursor_column = 0;  // the scroll waits for the next byte written
    }
}

void store(uint8_t ch) {
    cell(cursor_row, cursor_column) = {ch, attribute};
    if (++cursor_column == width + 1) wrap();
}

void clear_model() {
    cursor_as_found = false;
    cursor_row = cursor_column = 1;
    for (int r = 1; r <= machine::display_rows; ++r) fill_row(r);
    cursor_row = cursor_column = 1;
}

void write_byte(uint8_t b) {
    if (cursor_column == 0) {
        scroll_window();
        cursor_row = window_rows;
        cursor_column = 1;
    }
    switch (b) {
    case 7:
        queue_bell_tone();
        break;
    case 9:
        for (int n = 8 - (cursor_column - 1) % 8; n > 0; --n) store(' ');
        break;
    case 10:
    case 13:
        new_line();
        break;
    case 11:
        cursor_row = cursor_column = 1;
        break;
    case 12:
        clear_model();
        break;
    case 28:
        if (cursor_column < width)
            ++cursor_column;
        else if (cursor_row < window_rows) {
            ++cursor_row;
            cursor_column = 1;
        }
        break;
    case 29:
        if (cursor_column > 1)
            --cursor_column;
        else if (cursor_row > 1) {
            --cursor_row;
            cursor_column = width;
        }
        break;
    case 30:
        if (cursor_row > 1) --cursor_row;
        break;
    case 31:
        if (cursor_row < window_rows) ++cursor_row;
        break;
    default:
        store(b);
    }
}

}  // namespace

void write_screen_text(std::string_view text) {
    if (text.empty()) return;  // a pending scroll stays pending
    take_found_cursor();
    for (char b : text) write_byte(static_cast<uint8_t>(b));
    show_hardware_cursor();
}

void screen_clear() {
    clear_model();
    show_hardware_cursor();
}

void screen_set_cursor(int row, int column) {
    if (row == keep_current || column == keep_current) take_found_cursor();
    cursor_as_found = false;
    if (row != keep_current) cursor_row = row;
    if (column != keep_current) cursor_column = column;
    show_hardware_cursor();
}

void screen_startup() {
    attribute = machine::attr_normal;
    startup_mode = machine::display_mode();
    width = machine::display_columns(startup_mode);
    cells = machine::display_cells();
    cursor_as_found = true;
    startup_shape = machine::display_cursor_shape() & ~machine::cursor_hidden;
    machine::display_set_cursor_shape(startup_shape | machine::cursor_hidden);
    cursor_shown = false;
}

void screen_set_attribute(uint8_t a) { attribute = a; }

bool screen_show_cursor() {
    bool before = cursor_shown;
    if (!cursor_shown) {
        cursor_shown = true;
        machine::display_set_cursor_shape(startup_shape);
        show_hardware_cursor();
    }
    return before;
}

void screen_put_cursor_back(bool shown) {
    if (shown == cursor_shown) return;
    cursor_shown = shown;
    if (shown) {
        machine::display_set_cursor_shape(startup_shape);
        show_hardware_cursor();
    } else {
        machine::display_set_cursor_shape(startup_shape | machine::cursor_hidden);
    }
}

void screen_cursor_for_launch() {
    shown_before_launch = cursor_shown;
    cursor_shown = true;
    machine::display_set_cursor_shape(startup_shape);
    show_hardware_cursor();
}

void screen_cursor_after_launch() {
    cursor_shown = shown_before_launch;
    machine::display_set_cursor_shape(cursor_shown ? startup_shape : startup_shape | machine::cursor_hidden);
    show_hardware_cursor();
}

void screen_cursor_for_end() {
    take_found_cursor();  // before a mode set moves the display's
    if (machine::display_mode() != startup_mode) machine::display_set_mode(startup_mode);
    cursor_shown = true;
    machine::display_set_cursor_shape(startup_shape);
    show_hardware_cursor();
}

int screen_columns() { return width; }
int screen_cursor_row() {
    take_found_cursor();
    return cursor_row;
}
int screen_cursor_column() {
    take_found_cursor();
    return cursor_column;
}

#include "console/screen_model.h"

#include "console/tone_queue.h"
#include "platform/machine.h"

namespace {

constexpr int window_rows = 24;  // rows 1-24 scroll; row 25 never does

// The page the text fills, and the attribute it is written in.
struct Page {
    int width;
    machine::Cell* cells;
    uint8_t attribute;
} page;

// Where the next character goes, rows and columns from 1.
struct Cursor {
    int row, column;  // column 0: a scroll is pending on row 24
    bool as_found;    // still the display's from start-up, not yet read
} cursor;

// The display's own cursor, and what start-up found of the display.
struct Display {
    bool cursor_shown;
    bool shown_before_launch;
    uint16_t startup_shape;
    int startup_mode;
} display;

machine::Cell& cell(int row, int column) { return page.cells[(row - 1) * page.width + (column - 1)]; }

// The display's cursor becomes the model's when the model first needs it
// rather than at start-up: a terminal takes a round trip to tell where it
// is, and the first screen usually clears before anything looks.
void take_found_cursor() {
    if (!cursor.as_found) return;
    cursor.as_found = false;
    int row, column;
    machine::display_cursor(row, column);
    cursor.row = row < 0 ? 1 : row >= machine::display_rows ? machine::display_rows : row + 1;
    cursor.column = column < 0 ? 1 : column >= page.width ? page.width : column + 1;
}

void show_hardware_cursor() {
    take_found_cursor();
    if (!display.cursor_shown) return;
    int column = cursor.column == 0 ? page.width : cursor.column;
    machine::display_set_cursor(cursor.row - 1, column - 1);
}

void fill_row(int row) {
    for (int c = 1; c <= page.width; ++c) cell(row, c) = {' ', page.attribute};
}

void scroll_window() {
    for (int r = 1; r < window_rows; ++r)
        for (int c = 1; c <= page.width; ++c) cell(r, c) = cell(r + 1, c);
    fill_row(window_rows);
}

void new_line() {
    cursor.column = 1;
    if (++cursor.row > window_rows) {
        cursor.row = window_rows;
        scroll_window();
    }
}

// After a cell has been stored in the last column.
void wrap() {
    cursor.column = 1;
    if (++cursor.row > window_rows) {
        cursor.row = window_rows;
        cursor.column = 0;  // the scroll waits for the next byte written
    }
}

void store(uint8_t ch) {
    cell(cursor.row, cursor.column) = {ch, page.attribute};
    if (++cursor.column == page.width + 1) wrap();
}

void clear_model() {
    cursor.as_found = false;
    cursor.row = cursor.column = 1;
    for (int r = 1; r <= machine::display_rows; ++r) fill_row(r);
    cursor.row = cursor.column = 1;
}

void write_byte(uint8_t b) {
    if (cursor.column == 0) {
        scroll_window();
        cursor.row = window_rows;
        cursor.column = 1;
    }
    switch (b) {
    case 7:
        queue_bell_tone();
        break;
    case 9:
        for (int n = 8 - (cursor.column - 1) % 8; n > 0; --n) store(' ');
        break;
    case 10:
    case 13:
        new_line();
        break;
    case 11:
        cursor.row = cursor.column = 1;
        break;
    case 12:
        clear_model();
        break;
    case 28:
        if (cursor.column < page.width)
            ++cursor.column;
        else if (cursor.row < window_rows) {
            ++cursor.row;
            cursor.column = 1;
        }
        break;
    case 29:
        if (cursor.column > 1)
            --cursor.column;
        else if (cursor.row > 1) {
            --cursor.row;
            cursor.column = page.width;
        }
        break;
    case 30:
        if (cursor.row > 1) --cursor.row;
        break;
    case 31:
        if (cursor.row < window_rows) ++cursor.row;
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
    cursor.as_found = false;
    if (row != keep_current) cursor.row = row;
    if (column != keep_current) cursor.column = column;
    show_hardware_cursor();
}

void screen_startup() {
    page.attribute = machine::attr_normal;
    display.startup_mode = machine::display_mode();
    page.width = machine::display_columns(display.startup_mode);
    page.cells = machine::display_cells();
    cursor.as_found = true;
    display.startup_shape = machine::display_cursor_shape() & ~machine::cursor_hidden;
    machine::display_set_cursor_shape(display.startup_shape | machine::cursor_hidden);
    display.cursor_shown = false;
}

void screen_set_attribute(uint8_t a) { page.attribute = a; }

bool screen_show_cursor() {
    bool before = display.cursor_shown;
    if (!display.cursor_shown) {
        display.cursor_shown = true;
        machine::display_set_cursor_shape(display.startup_shape);
        show_hardware_cursor();
    }
    return before;
}

void screen_put_cursor_back(bool shown) {
    if (shown == display.cursor_shown) return;
    display.cursor_shown = shown;
    if (shown) {
        machine::display_set_cursor_shape(display.startup_shape);
        show_hardware_cursor();
    } else {
        machine::display_set_cursor_shape(display.startup_shape | machine::cursor_hidden);
    }
}

void screen_cursor_for_launch() {
    display.shown_before_launch = display.cursor_shown;
    display.cursor_shown = true;
    machine::display_set_cursor_shape(display.startup_shape);
    show_hardware_cursor();
}

void screen_cursor_after_launch() {
    display.cursor_shown = display.shown_before_launch;
    uint16_t shape = display.startup_shape;
    machine::display_set_cursor_shape(display.cursor_shown ? shape : shape | machine::cursor_hidden);
    show_hardware_cursor();
}

void screen_cursor_for_end() {
    take_found_cursor();  // before a mode set moves the display's
    if (machine::display_mode() != display.startup_mode) machine::display_set_mode(display.startup_mode);
    display.cursor_shown = true;
    machine::display_set_cursor_shape(display.startup_shape);
    show_hardware_cursor();
}

int screen_columns() { return page.width; }
int screen_cursor_row() {
    take_found_cursor();
    return cursor.row;
}
int screen_cursor_column() {
    take_found_cursor();
    return cursor.column;
}

#include "platform/vt/display.h"

#include <algorithm>
#include <vector>

#include "platform/machine.h"
#include "platform/vt/renderer.h"

namespace {

using machine::Cell;

constexpr int pc_cell_count = machine::display_rows * machine::display_max_columns;

int mode = 3;
int height = machine::display_rows;
int width = 80;
std::vector<Cell> cells(pc_cell_count);
int cursor_row, cursor_column;
uint16_t cursor_shape = vt::cursor_shape_default;
vt::CursorQuestion cursor_question;  // not yet asked where the terminal has the cursor
int terminal_rows = machine::display_rows, terminal_columns = machine::display_max_columns;

// What a stop blanked of a tool's display, for the paint on continuing.
struct {
    bool held = false;
    int height = 0, width = 0, cursor_row = 0, cursor_column = 0;
    std::vector<Cell> last_row;
} before_stop;

// Display memory holds this where the terminal shows what someone else left:
// nothing this system writes, so the first store of the run-time tells that
// it has drawn.
constexpr Cell not_ours = {0, 0};
bool untouched = true;

bool still_untouched() {
    if (!untouched) return false;
    for (const Cell& c : cells)
        if (c.ch != not_ours.ch || c.attr != not_ours.attr) return untouched = false;
    return true;
}

int clamp(int value, int limit) { return value < 0 ? 0 : value >= limit ? limit - 1 : value; }

// Display memory for the mode in force, every cell `fill`.
void size_memory(Cell fill) {
    if (mode == machine::display_mode_terminal) {
        height = std::clamp(terminal_rows, 1, machine::display_terminal_most_rows);
        width = std::clamp(terminal_columns, 1, machine::display_terminal_most_columns);
    } else {
        height = machine::display_rows;
        width = machine::display_columns(mode);
    }
    cells.assign(std::max(size_t(height) * size_t(width), size_t(pc_cell_count)), fill);
}

void clear() {
    size_memory({' ', machine::attr_normal});
    cursor_row = cursor_column = 0;
}

}  // namespace

namespace vt {

void display_start(int terminal_columns, int row, int column) {
    mode = terminal_columns >= machine::display_max_columns ? 3 : 1;
    size_memory(not_ours);
    untouched = true;
    cursor_row = clamp(row, height);
    cursor_column = clamp(column, width);
    cursor_question = nullptr;
}

void display_cursor_asked_later(CursorQuestion ask) { cursor_question = ask; }

bool display_needs_charset() {
    if (still_untouched()) return false;
    for (int i = 0; i < height * width; ++i)
        if (cells[i].ch != 0 && (cells[i].ch < 0x20 || cells[i].ch > 0x7E)) return true;
    return false;
}

bool display_terminal_size(int rows, int columns) {
    terminal_rows = rows;
    terminal_columns = columns;
    if (mode != machine::display_mode_terminal) return false;
    clear();
    return true;
}

std::string display_draw(bool handing_over) {
    if (still_untouched()) return {};
    uint16_t shape = handing_over ? cursor_shape_default : cursor_shape;
    std::string bytes = renderer_draw({cells.data(), width, cursor_row, cursor_column, shape, height});
    if (handing_over) bytes += renderer_release();
    return bytes;
}

void display_given_away() {
    std::fill(cells.begin(), cells.end(), not_ours);
    untouched = true;
    renderer_forget();
}

void display_end() {
    if (mode != machine::display_mode_terminal || still_untouched()) return;
    int last = height - 1;
    std::fill(cells.begin() + last * width, cells.begin() + (last + 1) * width, Cell{' ', machine::attr_normal});
    cursor_row = last;
    cursor_column = 0;
}

void display_stop() {
    before_stop.held = mode == machine::display_mode_terminal && !still_untouched();
    if (!before_stop.held) return;
    int last = height - 1;
    before_stop.last_row.assign(cells.begin() + last * width, cells.begin() + (last + 1) * width);
    before_stop.height = height;
    before_stop.width = width;
    before_stop.cursor_row = cursor_row;
    before_stop.cursor_column = cursor_column;
    display_end();
}

void display_resume() {
    if (!before_stop.held) return;
    before_stop.held = false;
    // A size taken meanwhile has blanked the memory for the tool to draw anew.
    if (mode != machine::display_mode_terminal || height != before_stop.height || width != before_stop.width) return;
    std::copy(before_stop.last_row.begin(), before_stop.last_row.end(), cells.begin() + (height - 1) * width);
    cursor_row = before_stop.cursor_row;
    cursor_column = before_stop.cursor_column;
}

bool display_ends_mid_line() {
    if (mode == machine::display_mode_terminal || still_untouched()) return false;
    if (cursor_column != 0) return true;
    for (int c = 0; c < width; ++c)
        if (Cell cell = cells[cursor_row * width + c]; cell.ch != ' ' && cell.ch != 0) return true;
    return false;
}

}  // namespace vt

namespace machine {

int display_mode() { return mode; }

void display_set_mode(int new_mode) {
    mode = new_mode;
    clear();
    cursor_question = nullptr;
    cursor_shape = vt::cursor_shape_default;
}

Cell* display_cells() { return cells.data(); }

void display_size(int& rows, int& columns) {
    rows = height;
    columns = width;
}

void display_cursor(int& row, int& column) {
    if (vt::CursorQuestion ask = cursor_question) {
        cursor_question = nullptr;
        int found_row = cursor_row, found_column = cursor_column;
        ask(found_row, found_column);
        cursor_row = clamp(found_row, height);
        cursor_column = clamp(found_column, width);
    }
    row = cursor_row;
    column = cursor_column;
}

void display_set_cursor(int row, int column) {
    cursor_row = clamp(row, height);
    cursor_column = clamp(column, width);
    cursor_question = nullptr;
}

uint16_t display_cursor_shape() { return cursor_shape; }
void display_set_cursor_shape(uint16_t shape) { cursor_shape = shape; }

}  // namespace machine

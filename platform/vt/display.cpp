/*
 * Keeps one display in file-wide state: cells, cursor, terminal size and the row a stop blanked.
 * The program stores cells directly through the pointer from display_cells, so no call announces a
 * write; the functions that draw or end a display first scan for a cell that is no longer the
 * not_ours marker. Pictures for drawing point into the same cells. Setting a mode, or resizing the
 * terminal under a tool's display, sizes the memory anew and blanks it.
 */
#include "platform/vt/display.h"

#include <algorithm>
#include <vector>

#include "platform/machine.h"
#include "platform/vt/renderer.h"

namespace {

using machine::Cell;

constexpr int pc_cell_count = machine::display_rows * machine::display_max_columns;

// Display memory in the mode in force: height rows of width cells.
struct Memory {
    int mode = 3;
    int height = machine::display_rows;
    int width = machine::display_max_columns;
    std::vector<Cell> cells = std::vector<Cell>(pc_cell_count);
    bool untouched = true;  // it holds only not_ours (below)
} memory;

// The hardware cursor, 0-based.
struct Cursor {
    int row, column;
    uint16_t shape = vt::cursor_shape_default;
    vt::CursorQuestion question;  // not yet asked where the terminal has the cursor
} cursor;

// The terminal's size as last told: what a tool's display takes.
struct TerminalSize {
    int rows = machine::display_rows, columns = machine::display_max_columns;
} terminal;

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

// Scans only while the flag is set. The first differing cell clears it, and later calls return at
// once until display_start or display_given_away sets it again. The blanks of clear() differ from
// the marker too, so setting a mode counts as having drawn.
bool still_untouched() {
    if (!memory.untouched) return false;
    for (const Cell& c : memory.cells)
        if (c.ch != not_ours.ch || c.attr != not_ours.attr) return memory.untouched = false;
    return true;
}

// Keeps a position within 0 to limit - 1: with a limit of 80, 80 becomes 79 and -1 becomes 0.
int clamp(int value, int limit) { return value < 0 ? 0 : value >= limit ? limit - 1 : value; }

// Display memory for the mode in force, every cell `fill`.
void size_memory(Cell fill) {
    if (memory.mode == machine::display_mode_terminal) {
        memory.height = std::clamp(terminal.rows, 1, machine::display_terminal_most_rows);
        memory.width = std::clamp(terminal.columns, 1, machine::display_terminal_most_columns);
    } else {
        memory.height = machine::display_rows;
        memory.width = machine::display_columns(memory.mode);
    }
    // Never fewer cells than the largest PC mode has, even when height times width is smaller. The
    // assignment may move the buffer, so pointers taken earlier must be fetched again.
    memory.cells.assign(std::max(size_t(memory.height) * size_t(memory.width), size_t(pc_cell_count)), fill);
}

void clear() {
    size_memory({' ', machine::attr_normal});
    cursor.row = cursor.column = 0;
}

}  // namespace

namespace vt {

void display_start(int terminal_columns, int row, int column) {
    memory.mode = terminal_columns >= machine::display_max_columns ? 3 : 1;
    // Needs the mode set above, and the clamps below need the size it computes.
    size_memory(not_ours);
    memory.untouched = true;
    cursor.row = clamp(row, memory.height);
    cursor.column = clamp(column, memory.width);
    // Drops any pending question, so display_cursor_asked_later has to come after this call.
    cursor.question = nullptr;
}

void display_cursor_asked_later(CursorQuestion ask) { cursor.question = ask; }

bool display_needs_charset() {
    if (still_untouched()) return false;
    // Looks at the cells in view, not the spare ones behind them; code 0 is skipped because it
    // shows as a blank.
    for (int i = 0; i < memory.height * memory.width; ++i)
        if (memory.cells[i].ch != 0 && (memory.cells[i].ch < 0x20 || memory.cells[i].ch > 0x7E)) return true;
    return false;
}

bool display_terminal_size(int rows, int columns) {
    // Kept in a PC mode too, where a later switch to the terminal mode takes its size from here.
    terminal.rows = rows;
    terminal.columns = columns;
    if (memory.mode != machine::display_mode_terminal) return false;
    clear();
    return true;
}

bool display_picture(bool handing_over, Picture& picture) {
    if (still_untouched()) return false;
    uint16_t shape = handing_over ? cursor_shape_default : cursor.shape;
    picture = {memory.cells.data(), memory.width, cursor.row, cursor.column, shape, memory.height};
    return true;
}

std::string display_draw(bool handing_over) {
    Picture picture{};
    if (!display_picture(handing_over, picture)) return {};
    std::string bytes = renderer_draw(picture);
    if (handing_over) bytes += renderer_release();
    return bytes;
}

// Mode, size and cursor stay; the cells return to the marker, so nothing is drawn until the
// program stores again.
void display_given_away() {
    std::fill(memory.cells.begin(), memory.cells.end(), not_ours);
    memory.untouched = true;
    renderer_forget();
}

void display_end() {
    if (memory.mode != machine::display_mode_terminal || still_untouched()) return;
    int last = memory.height - 1;
    // With 24 rows of 80 columns, the last row is cells 1840 to 1919.
    std::fill(memory.cells.begin() + last * memory.width, memory.cells.begin() + (last + 1) * memory.width,
              Cell{' ', machine::attr_normal});
    cursor.row = last;
    cursor.column = 0;
}

void display_stop() {
    // Also turns false for a PC mode or an undrawn display, which makes the matching
    // display_resume do nothing.
    before_stop.held = memory.mode == machine::display_mode_terminal && !still_untouched();
    if (!before_stop.held) return;
    int last = memory.height - 1;
    // The row and cursor must be saved before display_end overwrites both.
    before_stop.last_row.assign(memory.cells.begin() + last * memory.width,
                                memory.cells.begin() + (last + 1) * memory.width);
    before_stop.height = memory.height;
    before_stop.width = memory.width;
    before_stop.cursor_row = cursor.row;
    before_stop.cursor_column = cursor.column;
    display_end();
}

void display_resume() {
    if (!before_stop.held) return;
    // Cleared first, so one stop is restored at most once, even when the size check below gives
    // up.
    before_stop.held = false;
    // A size taken meanwhile has blanked the memory for the tool to draw anew.
    if (memory.mode != machine::display_mode_terminal || memory.height != before_stop.height ||
        memory.width != before_stop.width)
        return;
    std::copy(before_stop.last_row.begin(), before_stop.last_row.end(),
              memory.cells.begin() + (memory.height - 1) * memory.width);
    cursor.row = before_stop.cursor_row;
    cursor.column = before_stop.cursor_column;
}

bool display_ends_mid_line() {
    if (memory.mode == machine::display_mode_terminal || still_untouched()) return false;
    // At column 0 the row may still hold text that a prompt would overwrite, hence the scan below.
    if (cursor.column != 0) return true;
    for (int c = 0; c < memory.width; ++c)
        if (Cell cell = memory.cells[cursor.row * memory.width + c]; cell.ch != ' ' && cell.ch != 0) return true;
    return false;
}

}  // namespace vt

namespace machine {

int display_mode() { return memory.mode; }

void display_set_mode(int new_mode) {
    memory.mode = new_mode;
    // Follows the mode change because the new size is computed from it.
    clear();
    cursor.question = nullptr;
    cursor.shape = vt::cursor_shape_default;
}

Cell* display_cells() { return memory.cells.data(); }

void display_size(int& rows, int& columns) {
    rows = memory.height;
    columns = memory.width;
}

void display_cursor(int& row, int& column) {
    if (vt::CursorQuestion ask = cursor.question) {
        // Cleared before the call, so the terminal is asked at most once.
        cursor.question = nullptr;
        // Starts from the present position, which therefore stands if `ask` leaves the values
        // alone.
        int found_row = cursor.row, found_column = cursor.column;
        ask(found_row, found_column);
        cursor.row = clamp(found_row, memory.height);
        cursor.column = clamp(found_column, memory.width);
    }
    row = cursor.row;
    column = cursor.column;
}

void display_set_cursor(int row, int column) {
    cursor.row = clamp(row, memory.height);
    cursor.column = clamp(column, memory.width);
    // A position the program set wins over the terminal's, so the pending question is dropped.
    cursor.question = nullptr;
}

uint16_t display_cursor_shape() { return cursor.shape; }
void display_set_cursor_shape(uint16_t shape) { cursor.shape = shape; }

}  // namespace machine

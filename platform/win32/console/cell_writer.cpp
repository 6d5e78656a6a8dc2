/*
 * Keeps a console window's cells and cursor in step with a picture of display memory. Each draw
 * asks the cell grid which runs of cells to write, turns them into console cells row by row, and
 * then places the cursor. One file-wide state holds the output handle, the window's rectangle and
 * the cursor as last set, so that cursor calls which would change nothing are skipped.
 * cell_writer_start comes first, as it supplies the handle.
 */
#include "platform/win32/console/cell_writer.h"

#include <algorithm>
#include <vector>

#include "platform/machine.h"
#include "platform/vt/cell_grid.h"
#include "platform/vt/cp437.h"
#include "platform/vt/display.h"
#include "platform/win32/console/colours.h"

namespace {

struct Writer {
    HANDLE output = INVALID_HANDLE_VALUE;
    CONSOLE_CURSOR_INFO user_cursor{};
    SMALL_RECT window{};  // in the console's buffer
    int rows = machine::display_rows, columns = machine::display_max_columns;
    // Scratch for write_run, kept between calls so that its storage is reused.
    std::vector<CHAR_INFO> run;
    // The cursor's look as last set; dwSize 0 when not known.
    CONSOLE_CURSOR_INFO cursor{};
    // {-1, -1} when not known: no cell matches it, so the next visible cursor is positioned
    // afresh.
    COORD cursor_at{-1, -1};
} writer;

void take_window() {
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (GetConsoleScreenBufferInfo(writer.output, &info)) writer.window = info.srWindow;
    // srWindow's edges are inclusive: Top 5 and Bottom 29 make 25 rows.
    writer.rows = writer.window.Bottom - writer.window.Top + 1;
    writer.columns = writer.window.Right - writer.window.Left + 1;
    if (writer.rows < 1 || writer.columns < 1) {  // no window to speak of: the PC's screen
        writer.window = {0, 0, machine::display_max_columns - 1, machine::display_rows - 1};
        writer.rows = machine::display_rows;
        writer.columns = machine::display_max_columns;
    }
    vt::cell_grid_reset(writer.rows, writer.columns);
    writer.cursor.dwSize = 0;
    writer.cursor_at = {-1, -1};
}

// Light grey on black, the whole window, before a painting from scratch.
bool blank_window() {
    WORD attribute = win32::console_attribute(7);
    // Row by row, since a fill runs on into the next buffer row and the buffer may be wider than
    // the window.
    for (SHORT row = writer.window.Top; row <= writer.window.Bottom; ++row) {
        COORD at{writer.window.Left, row};
        DWORD done = 0;
        if (!FillConsoleOutputCharacterW(writer.output, L' ', DWORD(writer.columns), at, &done)) return false;
        if (!FillConsoleOutputAttribute(writer.output, attribute, DWORD(writer.columns), at, &done)) return false;
    }
    return true;
}

bool write_run(const vt::Picture& p, int top, const vt::CellRun& r) {
    writer.run.resize(size_t(r.count));
    // The run's row counts from the window's first row, the picture's from its own: top 5, row 2,
    // first 10 at 80 columns is cell 7 * 80 + 10 = 570.
    const machine::Cell* cells = p.cells + size_t(top + r.row) * size_t(p.columns) + size_t(r.first);
    for (int i = 0; i < r.count; ++i) {
        writer.run[size_t(i)].Char.UnicodeChar = WCHAR(vt::cp437_unicode(cells[i].ch));
        writer.run[size_t(i)].Attributes = win32::console_attribute(cells[i].attr);
    }
    SHORT row = SHORT(writer.window.Top + r.row), left = SHORT(writer.window.Left + r.first);
    SMALL_RECT area{left, row, SHORT(left + r.count - 1), row};
    return WriteConsoleOutputW(writer.output, writer.run.data(), COORD{SHORT(r.count), 1}, COORD{0, 0}, &area);
}

// The share of the cell a PC cursor shape covers, of its eight scan lines.
DWORD cursor_size(uint16_t shape) {
    if ((shape & ~machine::cursor_hidden) == vt::cursor_shape_default) return writer.user_cursor.dwSize;
    int start = shape >> 8 & 0x1F, end = shape & 0x1F;
    int lines = end >= start ? std::min(end - start + 1, 8) : 8;
    return DWORD(lines * 100 / 8);
}

CONSOLE_CURSOR_INFO cursor_look(const vt::Picture& p) {
    CONSOLE_CURSOR_INFO look{cursor_size(p.cursor_shape), (p.cursor_shape & machine::cursor_hidden) == 0};
    // Size 0 marks an unknown look in the writer's state and is outside the 1 to 100 the console
    // accepts.
    if (look.dwSize == 0) look.dwSize = 25;
    return look;
}

void set_cursor_look(const CONSOLE_CURSOR_INFO& look) {
    if (look.dwSize != writer.cursor.dwSize || look.bVisible != writer.cursor.bVisible)
        SetConsoleCursorInfo(writer.output, &look);
    writer.cursor = look;
}

void place_cursor(const vt::Picture& p, int top) {
    CONSOLE_CURSOR_INFO look = cursor_look(p);
    if (look.bVisible) {
        // A cursor outside the part shown stands at its nearest edge.
        int row = std::clamp(p.cursor_row - top, 0, std::min(writer.rows, p.rows) - 1);
        int column = std::clamp(p.cursor_column, 0, std::min(writer.columns, p.columns) - 1);
        COORD at{SHORT(writer.window.Left + column), SHORT(writer.window.Top + row)};
        // Moving the cursor scrolls the window to it, so an unchanged position is left alone.
        if (at.X != writer.cursor_at.X || at.Y != writer.cursor_at.Y) SetConsoleCursorPosition(writer.output, at);
        writer.cursor_at = at;
    }
    // The look comes last, so a cursor shown again appears in its new cell.
    set_cursor_look(look);
}

}  // namespace

namespace win32 {

void cell_writer_start(HANDLE output, const CONSOLE_CURSOR_INFO& user_cursor) {
    writer.output = output;
    writer.user_cursor = user_cursor;
    take_window();
}

void cell_writer_window(int& rows, int& columns) {
    rows = writer.rows;
    columns = writer.columns;
}

void cell_writer_take_window() { take_window(); }

// The window's rectangle stays as last taken.
void cell_writer_forget() {
    vt::cell_grid_forget();
    writer.cursor.dwSize = 0;
    writer.cursor_at = {-1, -1};
}

bool cell_writer_draw(bool handing_over) {
    vt::Picture p{};
    // Having no picture to draw is no failure of the console.
    if (!vt::display_picture(handing_over, p)) return true;
    // A cursor to be hidden goes before the cells change, as a screen
    // that hides it for a pause shows it nowhere at all.
    if (CONSOLE_CURSOR_INFO look = cursor_look(p); !look.bVisible) set_cursor_look(look);
    const vt::CellChanges& changes = vt::cell_grid_changes(p);
    // Blanking precedes the runs, or it would wipe them.
    if (changes.clear && !blank_window()) return false;
    for (const vt::CellRun& r : changes.runs)
        if (!write_run(p, changes.top, r)) return false;
    place_cursor(p, changes.top);
    return true;
}

void cell_writer_fresh_line() {
    DWORD wrote = 0;
    WriteConsoleW(writer.output, L"\r\n", 2, &wrote, nullptr);
    // The text moved the cursor.
    writer.cursor_at = {-1, -1};
}

}  // namespace win32

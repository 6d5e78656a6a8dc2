/*
 * Writes character and attribute straight into the display's cell array, and asks for the
 * display's size at each call instead of keeping it, so bounds follow a resize.
 */
#include "tools/view/screen_rows.h"

#include <algorithm>

#include "platform/machine.h"

namespace view {

void take_tool_display()
{
    machine::display_set_mode(machine::display_mode_terminal);
    machine::display_set_cursor_shape(machine::display_cursor_shape() | machine::cursor_hidden);
}

int screen_rows()
{
    int rows, columns;
    machine::display_size(rows, columns);
    return rows;
}

int screen_columns()
{
    int rows, columns;
    machine::display_size(rows, columns);
    return columns;
}

void put_row(int row, std::string_view text, uint8_t attr)
{
    if (row < 0 || row >= screen_rows())
        return;
    int columns = screen_columns();
    // Cells lie row after row: with 80 columns, row 2 starts at cell 160.
    machine::Cell* cells = machine::display_cells() + row * columns;
    for (int c = 0; c < columns; ++c)
        cells[c] = {c < int(text.size()) ? static_cast<uint8_t>(text[c]) : uint8_t(' '), attr};
}

void mark_cells(int row, int from, int count, uint8_t attr)
{
    if (row < 0 || row >= screen_rows())
        return;
    int columns = screen_columns();
    machine::Cell* cells = machine::display_cells() + row * columns;
    // Clipped at both ends: from -2 with count 5 marks columns 0 to 2.
    for (int c = std::max(from, 0); c < std::min(from + count, columns); ++c)
        cells[c].attr = attr;
}

}  // namespace view

#include "tools/view/unreadable_list.h"

#include <atomic>

#include "platform/machine.h"

namespace view {

static std::atomic<bool> break_requested;

static void on_break() { break_requested = true; }

static void put_line(int row, const std::string& text, int columns, uint8_t attr)
{
    machine::Cell* cells = machine::display_cells() + row * columns;
    for (int c = 0; c < columns; ++c)
        cells[c] = {c < int(text.size()) ? static_cast<uint8_t>(text[c]) : uint8_t(' '), attr};
}

void show_unreadable(const std::string& error)
{
    int columns = machine::display_columns(machine::display_mode());
    for (int row = 0; row < machine::display_rows; ++row)
        put_line(row, "", columns, 0x07);
    put_line(11, " kavorn-view: " + error, columns, 0x07);
    put_line(machine::display_rows - 1, " Press any key to return", columns, 0x70);
    machine::display_set_cursor_shape(machine::display_cursor_shape() | machine::cursor_hidden);

    break_requested = false;
    machine::keyboard_set_break_hook(on_break);
    while (!machine::key_waiting() && !break_requested)
        machine::cpu_halt();
    if (machine::key_waiting())
        machine::key_read();
    machine::keyboard_set_break_hook(nullptr);
}

}  // namespace view

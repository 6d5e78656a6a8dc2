// The viewer's screens on the machine's tool display: as many rows and
// columns as the terminal has, a row written whole at a time.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/machine.h"

namespace view {

constexpr uint8_t text_attr = machine::attr_normal;  // the menu's light grey on black
constexpr uint8_t inverse_attr = machine::attr_inverse;  // the terminal's own colours reversed

// The display of the terminal's size, blank, the cursor hidden.
void take_tool_display();

int screen_rows();
int screen_columns();

// The text from column 0, cut at the last column or filled with blanks.
void put_row(int row, std::string_view text, uint8_t attr);

// Columns [from, from + count) of a row, as far as the row goes, in `attr`.
void mark_cells(int row, int from, int count, uint8_t attr);

}  // namespace view

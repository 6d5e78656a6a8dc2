// Display memory onto a screen whose cells the machine writes itself, as a
// Windows console's cell API does: remembers what the screen's window shows
// and tells, for a new picture, the part of each row that changed.  No I/O:
// the machine writes the runs.
#pragma once

#include <vector>

#include "platform/machine.h"
#include "platform/vt/renderer.h"

namespace vt {

// Cells of one window row that differ from what it shows, leftmost to
// rightmost changed cell.
struct CellRun {
    int row;  // on the window, 0-based
    int first, count;
};

struct CellChanges {
    // What the window showed was not known: all of it is to be blanked
    // (light grey on black) before the runs, as a terminal's erase would.
    bool clear = false;
    int top = 0;  // the display row on the window's first row
    std::vector<CellRun> runs;
};

// The window's size; what it shows is unknown until the next picture.
void cell_grid_reset(int rows, int columns);
void cell_grid_forget();  // others wrote on the window

// What to write for `picture`, whose cells the runs index as
// picture.cells[(top + run.row) * picture.columns + column]; afterwards the
// window is taken to show it.  Only the rows and columns the window has.
const CellChanges& cell_grid_changes(const Picture& picture);

}  // namespace vt

/*
 * Compares each new picture with a remembered copy of the window and reports at most one span per
 * row that differs. A call updates the copy at once, so the caller must write the returned runs or
 * call cell_grid_forget.
 */
#include "platform/vt/cell_grid.h"

#include <algorithm>

namespace {

using machine::Cell;

constexpr Cell blank = {' ', 7};

struct Grid {
    int rows = machine::display_rows, columns = machine::display_max_columns;
    bool known = false;
    int top = 0;
    std::vector<Cell> shown;  // rows x columns of the window, as last written
    vt::CellChanges changes;
} grid;

bool same(Cell a, Cell b) { return a.ch == b.ch && a.attr == b.attr; }

}  // namespace

namespace vt {

void cell_grid_reset(int rows, int columns) {
    grid.rows = std::max(rows, 1);
    grid.columns = std::max(columns, 1);
    cell_grid_forget();
}

void cell_grid_forget() { grid.known = false; }

const CellChanges& cell_grid_changes(const Picture& p) {
    CellChanges& c = grid.changes;
    c.runs.clear();
    c.clear = !grid.known;
    // The copy starts as the blanks that `clear` asks the caller to lay down, so blank rows yield
    // no run.
    if (c.clear) grid.shown.assign(size_t(grid.rows) * size_t(grid.columns), blank);
    grid.known = true;
    int rows = std::min(grid.rows, p.rows), columns = std::min(grid.columns, p.columns);
    c.top = grid.top = picture_top(p, rows, grid.top);
    for (int row = 0; row < rows; ++row) {
        const Cell* want = p.cells + size_t(c.top + row) * size_t(p.columns);
        Cell* shown = grid.shown.data() + size_t(row) * size_t(grid.columns);
        int first = 0, last = columns - 1;
        while (first < columns && same(want[first], shown[first])) ++first;
        // Beyond here cell `first` differs, which also stops the scan from the right without a
        // bounds check.
        if (first == columns) continue;
        while (same(want[last], shown[last])) --last;
        std::copy(want + first, want + last + 1, shown + first);
        c.runs.push_back({row, first, last - first + 1});
    }
    // Shared storage: the next call overwrites this result.
    return c;
}

}  // namespace vt

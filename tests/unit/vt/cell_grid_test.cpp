#include "platform/vt/cell_grid.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using machine::Cell;

struct Display {
    int rows = 25, columns = 80;
    std::vector<Cell> cells = std::vector<Cell>(size_t(rows * columns), Cell{' ', 7});
    int cursor_row = 0;
    void text(int row, int column, std::string_view s, uint8_t attr = 7) {
        for (char c : s) cells[size_t(row * columns + column++)] = {uint8_t(c), attr};
    }
    vt::Picture picture() const { return {cells.data(), columns, cursor_row, 0, vt::cursor_shape_default, rows}; }
};

std::string runs_of(const vt::CellChanges& c) {
    std::string s;
    for (const vt::CellRun& r : c.runs)
        s += std::to_string(r.row) + ":" + std::to_string(r.first) + "+" + std::to_string(r.count) + " ";
    return s;
}

// A window first painted from blank, then only what changed: per row, from
// its first changed cell to its last, colours counting as a change.
TEST(CellGrid, FirstFromBlankThenEachRowsChangedSpan) {
    Display d;
    vt::cell_grid_reset(25, 80);
    d.text(1, 28, "S T A T E");
    const vt::CellChanges& first = vt::cell_grid_changes(d.picture());
    EXPECT_TRUE(first.clear);
    EXPECT_EQ(runs_of(first), "1:28+9 ");  // blanks in light grey on black are the cleared window's

    EXPECT_EQ(runs_of(vt::cell_grid_changes(d.picture())), "");
    EXPECT_FALSE(vt::cell_grid_changes(d.picture()).clear);

    d.text(1, 28, "s");
    d.text(1, 36, "e");
    d.text(5, 0, " ", 0x70);
    d.text(24, 79, "x");
    EXPECT_EQ(runs_of(vt::cell_grid_changes(d.picture())), "1:28+9 5:0+1 24:79+1 ");

    vt::cell_grid_forget();
    const vt::CellChanges& again = vt::cell_grid_changes(d.picture());
    EXPECT_TRUE(again.clear);
    EXPECT_EQ(runs_of(again), "1:28+9 5:0+1 24:79+1 ");
}

// A window smaller than the picture: only its columns, and the rows that
// keep the cursor in view, as the terminal's renderer scrolls them.
TEST(CellGrid, SmallWindowShowsTheRowsAroundTheCursor) {
    Display d;
    vt::cell_grid_reset(10, 40);
    d.text(0, 0, "top");
    d.text(20, 30, "past the window's columns");
    d.cursor_row = 20;
    const vt::CellChanges& c = vt::cell_grid_changes(d.picture());
    EXPECT_EQ(c.top, 11);
    EXPECT_EQ(runs_of(c), "9:30+10 ");
    d.cursor_row = 0;
    const vt::CellChanges& back = vt::cell_grid_changes(d.picture());
    EXPECT_EQ(back.top, 0);
    EXPECT_EQ(runs_of(back), "0:0+3 9:30+10 ");  // row 9 shows display row 9 again: blank
}

}  // namespace

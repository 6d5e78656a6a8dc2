/*
 * Checks how text, control codes and cursor moves act on a 25-row screen, by running small
 * programs with run_program and reading the cursor inside them and the cells mostly afterwards.
 * Rows 1 to 24 form a window that scrolls, while row 25 stays put. Text that fills row 24 to its
 * last column does not scroll at once: the cursor column reads 0 and the scroll waits for the next
 * output, or is dropped by a cursor move. Cursor positions are read within the lambda because the
 * program's end hands the cursor back.
 */
#include "console/screen.h"

#include <gtest/gtest.h>

#include "console/sound_clock.h"
#include "sim_program.h"

namespace {

std::string chars(int n, char c = 'x') { return std::string(static_cast<size_t>(n), c); }

class Screen : public ::testing::Test {
protected:
    void SetUp() override { sim::reset(); }
};

// Starting a program neither clears the screen nor moves the cursor; it hides the cursor. The
// position is copied out while the program still runs.
TEST_F(Screen, StartsAtTheCursorThePreviousProgramLeftWithItHidden) {
    sim::set_cursor(17, 9);
    sim::set_cells(3, "left over");
    int row = 0, column = 0;
    run_program([&] {
        row = screen_cursor_row();
        column = screen_cursor_column();
        EXPECT_FALSE(sim::cursor_shown());
    });
    EXPECT_EQ(row, 17);
    EXPECT_EQ(column, 9);
    EXPECT_EQ(sim::row_trimmed(3), "left over");
}

TEST_F(Screen, ClearLeavesEveryRowBlankInAttribute7AndCursorHome) {
    // Row 25 is filled too, because clearing covers the whole screen and not just the 24 rows that
    // scroll.
    for (int r = 1; r <= 25; ++r) sim::set_cells(r, chars(80, '#'));
    run_program([] {
        move_cursor(10, 10, here());
        clear_screen();
        EXPECT_EQ(screen_cursor_row(), 1);
        EXPECT_EQ(screen_cursor_column(), 1);
    });
    for (int r = 1; r <= 25; ++r) {
        EXPECT_EQ(sim::row_trimmed(r), "") << r;
        // ASSERT stops at the first wrong cell, which avoids up to 2000 failure messages from one
        // fault.
        for (int c = 1; c <= 80; ++c) ASSERT_EQ(sim::attribute_at(r, c), 7);
    }
}

// A print from row 5, where the cursor should stand afterwards, and the row on which the text
// should begin.
struct PrintCase {
    const char* name;
    int start_column;
    int length;
    bool new_line_after;
    int end_row, end_column;  // starting on row 5
    int first_text_row;
};

class PrintFit : public ::testing::TestWithParam<PrintCase> {};

TEST_P(PrintFit, FitTestAndWrap) {
    const PrintCase& c = GetParam();
    sim::reset();
    run_program([&] {
        clear_screen();
        move_cursor(5, static_cast<int16_t>(c.start_column), here());
        screen_print_string(chars(c.length));
        if (c.new_line_after) screen_new_line();
        EXPECT_EQ(screen_cursor_row(), c.end_row);
        EXPECT_EQ(screen_cursor_column(), c.end_column);
    });
    int written = 0;
    // The comparison adds 1 for a match and 0 otherwise. Counting over the whole screen shows that
    // no character was lost or written twice, wherever the text landed.
    for (int r = 1; r <= 25; ++r)
        for (char ch : sim::row_text(r)) written += ch == 'x';
    EXPECT_EQ(written, c.length);
    EXPECT_EQ(sim::row_text(c.first_text_row).find('x') != std::string::npos, true);
}

// A text that does not fit in the rest of the row moves down whole, unless it is longer than a
// row. From column 70 only 11 cells are left, so 20 characters go to row 6 and end at column 21.
// The 81 characters stay instead: 11 on row 5, then 70 on row 6, which leaves the cursor at column
// 71.
INSTANTIATE_TEST_SUITE_P(
    Cases, PrintFit,
    ::testing::Values(
        // 78 characters and a new line: one row, no empty row after.
        PrintCase{"fits", 1, 78, true, 6, 1, 5},
        // 80 characters wrap by themselves; the new line adds an empty row.
        PrintCase{"full_row", 1, 80, true, 7, 1, 5},
        // From column 70 a 20-character text starts on a fresh row.
        PrintCase{"moved_down", 70, 20, false, 6, 21, 6},
        // A text of exactly a row's length still moves to a fresh row.
        PrintCase{"full_row_moved_down", 5, 80, false, 7, 1, 6},
        // An 81-character text is longer than a row: no new line first.
        PrintCase{"too_long_to_move", 70, 81, false, 6, 71, 5}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Screen, TooLongTextFillsTheRowThenGoesOn) {
    run_program([] {
        clear_screen();
        move_cursor(5, 70, here());
        screen_print_string(chars(81));
    });
    // Strings count from 0 and columns from 1, so index 69 is column 70, where the text began. The
    // 11 cells up to column 80 take the first part and the other 70 characters go to the next row.
    EXPECT_EQ(sim::row_text(5).substr(69), chars(11));
    EXPECT_EQ(sim::row_trimmed(6), chars(70));
}

TEST_F(Screen, TextEndingInRow24Column80LeavesTheScrollPending) {
    run_program([] {
        clear_screen();
        sim::set_cells(1, "top");
        move_cursor(24, 1, here());
        screen_print_string(chars(80));
        // Column 0 lies outside the usual range of 1 to 80 and marks the waiting scroll. Row 1
        // still holds its text after the run, so nothing has moved yet.
        EXPECT_EQ(screen_cursor_column(), 0);
    });
    EXPECT_EQ(sim::row_trimmed(1), "top");
    EXPECT_EQ(sim::row_trimmed(24), chars(80));
}

TEST_F(Screen, PendingScrollIsCancelledByClearOrMove) {
    run_program([] {
        clear_screen();
        sim::set_cells(1, "top");
        move_cursor(24, 1, here());
        screen_print_string(chars(80));
        // The move drops the waiting scroll. If it were kept, the next print would push "top" off
        // row 1 and lift the full row from 24 to 23.
        move_cursor(3, 1, here());
        screen_print_string("after");
    });
    EXPECT_EQ(sim::row_trimmed(1), "top");
    EXPECT_EQ(sim::row_trimmed(3), "after");
    EXPECT_EQ(sim::row_trimmed(24), chars(80));
}

TEST_F(Screen, NewLineAfterPendingScrollScrollsTwice) {
    run_program([] {
        clear_screen();
        move_cursor(24, 1, here());
        screen_print_string(chars(80));
        // Two scrolls happen here: the one left waiting by the full row, then the one for the new
        // line itself. That carries the text from row 24 to row 22 and leaves two empty rows below
        // it.
        screen_new_line();
        EXPECT_EQ(screen_cursor_row(), 24);
        EXPECT_EQ(screen_cursor_column(), 1);
    });
    EXPECT_EQ(sim::row_trimmed(22), chars(80));
    EXPECT_EQ(sim::row_trimmed(23), "");
    EXPECT_EQ(sim::row_trimmed(24), "");
}

TEST_F(Screen, EmptyTextKeepsAPendingScrollPending) {
    run_program([] {
        clear_screen();
        move_cursor(24, 1, here());
        screen_print_string(chars(80));
        // Having no character to place, an empty text must not trigger the waiting scroll. The "z"
        // below does: the full row goes to 23, and "z" lands in column 1 of row 24, leaving the
        // cursor at column 2.
        screen_print_string("");
        EXPECT_EQ(screen_cursor_column(), 0);
        screen_print_string("z");
        EXPECT_EQ(screen_cursor_row(), 24);
        EXPECT_EQ(screen_cursor_column(), 2);
    });
    EXPECT_EQ(sim::row_trimmed(23), chars(80));
    EXPECT_EQ(sim::row_trimmed(24), "z");
}

TEST_F(Screen, NewLineOnRow24ScrollsTheWindowButNotRow25) {
    run_program([] {
        clear_screen();
        for (int r = 1; r <= 25; ++r) sim::set_cells(r, "row " + std::to_string(r));
        move_cursor(24, 7, here());
        // Rows 2 to 24 each move up one, the old row 1 is lost and row 24 becomes blank. Row 25
        // keeps its text because it is not part of the window.
        screen_new_line();
        EXPECT_EQ(screen_cursor_row(), 24);
        EXPECT_EQ(screen_cursor_column(), 1);
    });
    EXPECT_EQ(sim::row_trimmed(1), "row 2");
    EXPECT_EQ(sim::row_trimmed(23), "row 24");
    EXPECT_EQ(sim::row_trimmed(24), "");
    EXPECT_EQ(sim::row_trimmed(25), "row 25");
}

TEST_F(Screen, TextFromRow25ScrollsTheWindowAndKeepsRow25) {
    run_program([] {
        clear_screen();
        sim::set_cells(2, "second");
        move_cursor(25, 1, here());
        // The first 80 characters fill row 25. The other 20 cannot go below it, so the window
        // scrolls once, lifting "second" from row 2 to row 1, and they go on row 24 up to column
        // 20.
        screen_print_string(chars(100));
        EXPECT_EQ(screen_cursor_row(), 24);
        EXPECT_EQ(screen_cursor_column(), 21);
    });
    EXPECT_EQ(sim::row_trimmed(25), chars(80));
    EXPECT_EQ(sim::row_trimmed(24), chars(20));
    EXPECT_EQ(sim::row_trimmed(1), "second");
}

TEST_F(Screen, CarriageReturnAndLineFeedEachStartALine) {
    run_program([] {
        clear_screen();
        move_cursor(4, 30, here());
        // The pair is not treated as one line end. The carriage return goes from row 4 to row 5
        // and the line feed on to row 6, where "b" takes column 1.
        screen_print_string("a\r\nb");
        EXPECT_EQ(screen_cursor_row(), 6);
        EXPECT_EQ(screen_cursor_column(), 2);
    });
    EXPECT_EQ(sim::row_trimmed(6), "b");
}

TEST_F(Screen, MoveCursorKeepsAnOmittedCoordinate) {
    run_program([] {
        move_cursor(7, 33, here());
        // keep_current stands for a coordinate left out, and the value already in force is used
        // for it. Row 7 therefore survives this call, and column 5 the next one.
        move_cursor(keep_current, 5, here());
        EXPECT_EQ(screen_cursor_row(), 7);
        EXPECT_EQ(screen_cursor_column(), 5);
        move_cursor(9, keep_current, here());
        EXPECT_EQ(screen_cursor_row(), 9);
        EXPECT_EQ(screen_cursor_column(), 5);
    });
}

class MoveOutside : public ::testing::TestWithParam<std::pair<int, int>> {};

// An error does not return to the caller, so the line after the move is reached only when the
// range check let a bad value through. Since the cursor must not have moved, the report comes on
// row 6, just below row 5.
TEST_P(MoveOutside, IsError5AndTheCursorStays) {
    sim::reset();
    int line = 0;
    Outcome o = run_program([&] {
        clear_screen();
        move_cursor(5, 10, here());
        // Must stay directly above the failing call, whose line number here() puts in the report.
        line = __LINE__ + 1;
        move_cursor(static_cast<int16_t>(GetParam().first), static_cast<int16_t>(GetParam().second), here());
        ADD_FAILURE() << "move_cursor returned";
    });
    EXPECT_EQ(o.exit_code, 0);
    // The report starts on a new line from where the cursor stood.
    EXPECT_EQ(report_row(), 6);
    EXPECT_EQ(sim::row_trimmed(6), report_text(5, line).substr(0, report_text(5, line).size() - 1));
}

// Pairs are row then column. The first four lie one step outside the limits of 1 to 25 and 1 to
// 80; the last two use the lowest int16_t value, alone and beside another bad coordinate.
INSTANTIATE_TEST_SUITE_P(Cases, MoveOutside,
                         ::testing::Values(std::pair{0, 1}, std::pair{26, 1}, std::pair{1, 0}, std::pair{1, 81},
                                           std::pair{-1, -32768}, std::pair{-32768, 100}));

TEST_F(Screen, FortyColumnModeWrapsAt40) {
    // Replaces the fixture's reset to start in mode 1, which has 40 columns. The 41 characters
    // fill row 1 and put one on row 2, so the cursor ends at column 2.
    sim::reset(1);
    run_program([] {
        EXPECT_EQ(screen_columns(), 40);
        clear_screen();
        screen_print_string(chars(41));
        EXPECT_EQ(screen_cursor_row(), 2);
        EXPECT_EQ(screen_cursor_column(), 2);
    });
}

// Control codes: the cursor after writing `text` from row 10, column 40
// (or from the given place).
struct ControlCase {
    const char* name;
    int row, column;
    const char* text;
    int end_row, end_column;
};

class ControlCode : public ::testing::TestWithParam<ControlCase> {};

TEST_P(ControlCode, MovesTheCursor) {
    const ControlCase& c = GetParam();
    sim::reset();
    run_program([&] {
        clear_screen();
        move_cursor(static_cast<int16_t>(c.row), static_cast<int16_t>(c.column), here());
        write_screen_text(c.text);
        EXPECT_EQ(screen_cursor_row(), c.end_row);
        EXPECT_EQ(screen_cursor_column(), c.end_column);
    });
}

// A tab goes to the next column that is one more than a multiple of 8: 1 to 9, 12 to 17, 17 to 25.
// From 73 to 80 there is none left in the row, so it wraps, or on row 24 leaves the scroll waiting
// with column 0. Cursor right and down never scroll; they stop at the edge on rows 24 and 25. The
// last case writes seven glyphs, from column 40 to 47.
INSTANTIATE_TEST_SUITE_P(
    Cases, ControlCode,
    ::testing::Values(ControlCase{"tab_from_1", 10, 1, "\t", 10, 9}, ControlCase{"tab_from_12", 10, 12, "\t", 10, 17},
                      ControlCase{"tab_from_17", 10, 17, "\t", 10, 25},
                      ControlCase{"tab_in_last_eight_wraps", 10, 75, "\t", 11, 1},
                      ControlCase{"tab_on_row_24_pends", 24, 76, "\t", 24, 0},
                      ControlCase{"home", 10, 40, "\x0b", 1, 1},
                      ControlCase{"right", 10, 40, "\x1c", 10, 41},
                      ControlCase{"right_at_edge_next_row", 10, 80, "\x1c", 11, 1},
                      ControlCase{"right_at_edge_row_24_stays", 24, 80, "\x1c", 24, 80},
                      ControlCase{"right_at_edge_row_25_stays", 25, 80, "\x1c", 25, 80},
                      ControlCase{"left", 10, 40, "\x1d", 10, 39},
                      ControlCase{"left_at_column_1_row_above", 10, 1, "\x1d", 9, 80},
                      ControlCase{"left_at_home_stays", 1, 1, "\x1d", 1, 1},
                      ControlCase{"up", 10, 40, "\x1e", 9, 40}, ControlCase{"up_on_row_1_stays", 1, 40, "\x1e", 1, 40},
                      ControlCase{"down", 10, 40, "\x1f", 11, 40},
                      ControlCase{"down_on_row_24_stays", 24, 40, "\x1f", 24, 40},
                      ControlCase{"down_on_row_25_stays", 25, 40, "\x1f", 25, 40},
                      ControlCase{"line_feed_from_25", 25, 40, "\n", 24, 1},
                      ControlCase{"other_codes_are_glyphs", 10, 40, "\x01\x02\x08\x0e\x1b\x7f\xff", 10, 47}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Screen, TabWritesBlanksAndFormFeedClears) {
    run_program([] {
        clear_screen();
        sim::set_cells(3, chars(80, '#'));
        move_cursor(3, 3, here());
        write_screen_text("\t");
        // A tab overwrites what it passes: from column 3 to the stop at 9 it blanks columns 3 to
        // 8, six cells, and leaves the # on both sides.
        EXPECT_EQ(sim::row_text(3).substr(0, 10), "##      ##");
        write_screen_text("\x0c");
        EXPECT_EQ(sim::row_trimmed(3), "");
        EXPECT_EQ(screen_cursor_row(), 1);
    });
}

TEST_F(Screen, GlyphCodesAreStoredAsTheyAre) {
    run_program([] {
        clear_screen();
        // The explicit length is needed because the text begins with a zero byte; built from the
        // literal alone, the string would be empty.
        write_screen_text(std::string("\x00\x01\x08\x1b\xdb", 5));
    });
    EXPECT_EQ(sim::row_text(1).substr(0, 5), std::string("\x00\x01\x08\x1b\xdb", 5));
}

TEST_F(Screen, BellQueuesTheBellToneAndLeavesTheCursor) {
    run_program([] {
        clear_screen();
        move_cursor(3, 3, here());
        write_screen_text("\x07");
        EXPECT_EQ(screen_cursor_column(), 3);
        // Writing the bell code only queues the tone, so the program goes on while it sounds. The
        // speaker log then holds two entries, the start of the tone and the silence after it.
        EXPECT_TRUE(tones_playing());
    });
    // Heard in full before the end: 144 fast ticks at divisor 1492.
    ASSERT_EQ(sim::speaker().size(), 2u);
    EXPECT_EQ(sim::speaker()[0].divisor, 1492);
    EXPECT_EQ(sim::speaker()[1].time - sim::speaker()[0].time, 144 * sim::fast_tick);
}

TEST_F(Screen, BreakEndsTheProgramAtTheNextPrintWithoutAReport) {
    bool printed_after = false;
    Outcome o = run_program([&] {
        clear_screen();
        screen_print_string("first");
        sim::type("123");
        sim::press_break();
        move_cursor(5, 5, here());     // no break check here
        screen_new_line();     // nor here
        // Printing text is where the break is noticed, so this call does not return and "second"
        // is not written. It is an ordinary end with code 0, not an error, hence no report.
        screen_print_string("second");
        printed_after = true;
    });
    EXPECT_EQ(o.ending, Ending::ended);
    EXPECT_EQ(o.exit_code, 0);
    EXPECT_FALSE(printed_after);
    EXPECT_EQ(sim::row_trimmed(1), "first");
    EXPECT_EQ(report_row(), 0);
    // The three keys typed before the break are thrown away, so none of them is left waiting after
    // the program has ended.
    EXPECT_EQ(sim::keys_waiting(), 0u);
}

}  // namespace

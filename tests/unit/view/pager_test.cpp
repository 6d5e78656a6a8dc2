// The pager on the simulated machine: keys in, screen cells and printer
// bytes out.  A pager still waiting for keys ends the run with sim::Idle,
// which leaves its screen to look at.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/pc_keys.h"
#include "platform/sim/sim.h"
#include "tools/view/list_file.h"
#include "tools/view/pager.h"

namespace {

using pc::scan_down, pc::scan_end, pc::scan_home, pc::scan_page_down, pc::scan_page_up, pc::scan_up;

// 50 rows; every tenth is in Springfield.
view::ListFile fifty_rows()
{
    // The top takes screen rows 1 to 3 and the status line row 25, which leaves 21 rows, 4 to 24,
    // for scrolling. The bottom scrolls with the rows, so 52 lines pass through those 21 and the
    // first line shown can be at most the 32nd. The numbers in the cases below follow from these
    // counts.
    view::ListFile list;
    list.top = {"Testland television stations", "CALL  CITY", "----  ----"};
    for (int i = 1; i <= 50; ++i) {
        char row[40];
        // i % 10 is 0 for 10, 20, 30, 40 and 50. Two digits for each number keep the town at
        // column 8, where the find cases expect it.
        std::snprintf(row, sizeof row, "ROW %02d %s", i, i % 10 ? "OAKDALE" : "SPRINGFIELD");
        list.rows.push_back(row);
    }
    list.bottom = {"----  ----", "50 stations"};
    return list;
}

// The named keys below have code 0, while ch and ctrl leave scan 0. A few cases give both, such as
// {0xE0, scan_down}, where the pager must go by the scan.
struct Key {
    uint8_t code, scan;
};
const Key down{0, scan_down}, up{0, scan_up}, page_down{0, scan_page_down},
    page_up{0, scan_page_up}, home{0, scan_home}, end{0, scan_end};
const Key wheel_down{0, machine::scan_wheel_down}, wheel_up{0, machine::scan_wheel_up};
const Key resized{0, machine::scan_display_resized};
Key ch(char c) { return {uint8_t(c), 0}; }
// The low five bits of a letter give its control code: 'F' is 0x46, and 0x46 & 0x1F is 6.
Key ctrl(char c) { return {uint8_t(c & 0x1F), 0}; }

// Typed text as keys: the pager tells keys with a character by their code.
std::vector<Key> typed(std::string_view text)
{
    std::vector<Key> keys;
    for (char c : text)
        keys.push_back(ch(c));
    return keys;
}
std::vector<Key> operator+(std::vector<Key> a, const std::vector<Key>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

void press(const std::vector<Key>& keys)
{
    for (Key k : keys)
        sim::press(k.code, k.scan);
}

// Runs the pager until it waits for a key that never comes.
void run_until_idle(const view::ListFile& list)
{
    try {
        // A return means the pager quit, so it fails the test. The wanted way out is sim::Idle,
        // thrown once no key is left and nothing more is scheduled.
        view::run_pager(list);
        ADD_FAILURE() << "the pager ended";
    } catch (const sim::Idle&) {
    }
}

std::string status() { return sim::row_trimmed(sim::rows()); }

class Pager : public testing::Test {
protected:
    // The sim functions act on one machine common to all tests. Without the reset, a key left over
    // by one test, such as the x of PagerQuit, would reach the next.
    void SetUp() override { sim::reset(); }
};

struct ScrollCase {
    const char* name;
    std::vector<Key> keys;
    const char* first_row;  // screen row 4, the first that scrolls
    const char* position;
};

class PagerScroll : public Pager, public testing::WithParamInterface<ScrollCase> {};

TEST_P(PagerScroll, KeysMoveTheRowsUnderTheFixedTop)
{
    press(GetParam().keys);
    run_until_idle(fifty_rows());
    EXPECT_EQ(sim::row_trimmed(1), "Testland television stations");
    EXPECT_EQ(sim::row_trimmed(2), "CALL  CITY");
    EXPECT_EQ(sim::row_trimmed(3), "----  ----");
    EXPECT_EQ(sim::row_trimmed(4).substr(0, 6), GetParam().first_row);
    // Compares one character more than position has, for the space the status line begins with.
    // What follows, such as the percentage, is left to other tests.
    EXPECT_EQ(status().substr(0, std::string(GetParam().position).size() + 1),
              std::string(" ") + GetParam().position)
        << status();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PagerScroll,
    testing::Values(ScrollCase{"start", {}, "ROW 01", "rows 1-21 of 50"},
                    ScrollCase{"down", {down}, "ROW 02", "rows 2-22 of 50"},
                    ScrollCase{"down_up", {down, down, up}, "ROW 02", "rows 2-22 of 50"},
                    ScrollCase{"up_at_the_top", {up}, "ROW 01", "rows 1-21 of 50"},
                    ScrollCase{"page_down", {page_down}, "ROW 22", "rows 22-42 of 50"},
                    ScrollCase{"space", {ch(' ')}, "ROW 22", "rows 22-42 of 50"},
                    // The last page is a full one: rows 32-50, the ruler and the count.
                    ScrollCase{"page_down_to_the_end", {page_down, page_down, page_down}, "ROW 32",
                               "rows 32-50 of 50"},
                    ScrollCase{"end", {end}, "ROW 32", "rows 32-50 of 50"},
                    ScrollCase{"down_at_the_end", {end, down}, "ROW 32", "rows 32-50 of 50"},
                    ScrollCase{"end_page_up", {end, page_up}, "ROW 11", "rows 11-31 of 50"},
                    ScrollCase{"page_up_at_the_top", {down, page_up}, "ROW 01", "rows 1-21 of 50"},
                    ScrollCase{"home", {end, home}, "ROW 01", "rows 1-21 of 50"},
                    ScrollCase{"extended_key_prefix", {{0xE0, scan_down}}, "ROW 02", "rows 2-22 of 50"},
                    ScrollCase{"other_keys_ignored", {ch('x'), {0, 0x3B}}, "ROW 01", "rows 1-21 of 50"},
                    // less's keys
                    ScrollCase{"j", {ch('j')}, "ROW 02", "rows 2-22 of 50"},
                    ScrollCase{"e_enter_ctrl_n_ctrl_e", {ch('e'), {13, 0x1C}, ctrl('N'), ctrl('E')}, "ROW 05",
                               "rows 5-25 of 50"},
                    ScrollCase{"k", {ch('j'), ch('j'), ch('k')}, "ROW 02", "rows 2-22 of 50"},
                    ScrollCase{"y_ctrl_y_ctrl_p_ctrl_k", {end, ch('y'), ctrl('Y'), ctrl('P'), ctrl('K')}, "ROW 28",
                               "rows 28-48 of 50"},
                    ScrollCase{"f", {ch('f')}, "ROW 22", "rows 22-42 of 50"},
                    ScrollCase{"ctrl_f", {ctrl('F')}, "ROW 22", "rows 22-42 of 50"},
                    ScrollCase{"b", {end, ch('b')}, "ROW 11", "rows 11-31 of 50"},
                    ScrollCase{"ctrl_b", {end, ctrl('B')}, "ROW 11", "rows 11-31 of 50"},
                    ScrollCase{"d_half_a_page", {ch('d')}, "ROW 11", "rows 11-31 of 50"},
                    ScrollCase{"ctrl_d", {ctrl('D'), ctrl('D')}, "ROW 21", "rows 21-41 of 50"},
                    ScrollCase{"u", {end, ch('u')}, "ROW 22", "rows 22-42 of 50"},
                    ScrollCase{"ctrl_u_at_the_top", {ctrl('U')}, "ROW 01", "rows 1-21 of 50"},
                    ScrollCase{"g", {end, ch('g')}, "ROW 01", "rows 1-21 of 50"},
                    ScrollCase{"less_than", {end, ch('<')}, "ROW 01", "rows 1-21 of 50"},
                    ScrollCase{"upper_g", {ch('G')}, "ROW 32", "rows 32-50 of 50"},
                    ScrollCase{"greater_than", {ch('>')}, "ROW 32", "rows 32-50 of 50"},
                    ScrollCase{"wheel_down", {wheel_down}, "ROW 04", "rows 4-24 of 50"},
                    ScrollCase{"wheel_up", {wheel_down, wheel_down, wheel_up}, "ROW 04", "rows 4-24 of 50"},
                    ScrollCase{"wheel_up_at_the_top", {wheel_down, wheel_up, wheel_up}, "ROW 01", "rows 1-21 of 50"},
                    ScrollCase{"wheel_down_at_the_end", {end, wheel_down}, "ROW 32", "rows 32-50 of 50"},
                    ScrollCase{"alt_keys_ignored", {{0, 0x22}, {0, 0x7C}}, "ROW 01", "rows 1-21 of 50"},
                    ScrollCase{"resize_keeps_the_place", {down, resized}, "ROW 02", "rows 2-22 of 50"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Pager, LastPageEndsWithTheCountAndNoHelpIsLost)
{
    // The last page holds rows 32 to 50 on screen rows 4 to 22, then the closing ruler and the
    // count, with no blank line before the status line.
    press({end});
    run_until_idle(fifty_rows());
    EXPECT_EQ(sim::row_trimmed(22), "ROW 50 SPRINGFIELD");
    EXPECT_EQ(sim::row_trimmed(23), "----  ----");
    EXPECT_EQ(sim::row_trimmed(24), "50 stations");
    EXPECT_NE(status().find("P print  Q quit"), std::string::npos) << status();
    for (int column = 1; column <= 80; ++column)
        EXPECT_EQ(sim::attribute_at(25, column), 0x70) << column;
    EXPECT_EQ(sim::attribute_at(4, 1), 0x07);
    EXPECT_FALSE(sim::cursor_shown());
}

// marked_row and marked_column give the first cell of the match on the screen, not in the list:
// row 3 of the list stands at screen row 6. The length of the mark is taken from the text that
// message quotes.
struct FindCase {
    const char* name;
    std::vector<Key> keys;
    const char* first_row;
    int marked_row;  // screen row of the match in inverse, 0 for none
    int marked_column;
    const char* message;
};

class PagerFind : public Pager, public testing::WithParamInterface<FindCase> {};

// Only the match is in inverse, no other cell of the rows that scroll.
TEST_P(PagerFind, FindsAndMarksTheMatchIgnoringCase)
{
    const FindCase& c = GetParam();
    press(c.keys);
    run_until_idle(fifty_rows());
    EXPECT_EQ(sim::row_trimmed(4).substr(0, 6), c.first_row);
    std::string found = c.message;
    size_t quote = found.find('"');
    // In found "row 03" on row 3 the quotes stand at 6 and 13, so the length is 13 - 6 - 1 = 6. A
    // message without quotes gives 0. For "zzz" not found it is 3, but marked_row 0 lies outside
    // the loop, so no cell counts as marked.
    size_t length = quote == std::string::npos ? 0 : found.find('"', quote + 1) - quote - 1;
    for (int row = 4; row <= 24; ++row)
        for (int column = 1; column <= 80; ++column) {
            bool marked = row == c.marked_row && column >= c.marked_column && column < c.marked_column + int(length);
            ASSERT_EQ(sim::attribute_at(row, column), marked ? 0x70 : 0x07) << "row " << row << " column " << column;
        }
    EXPECT_NE(status().find(c.message), std::string::npos) << status();
    EXPECT_FALSE(sim::cursor_shown());
}

// A match on the page leaves the page where it is; one off the page comes to screen row 4 unless
// the list ends first. Row 45 cannot, since the last page starts at 32, so it stands at 4 + 45 -
// 32 = 17. A search for o finds column 2 of row 1 and then column 8, so n goes on within a row.
// Five n after the match on row 10 pass 20, 30, 40 and 50 and come round to 10, which by then is
// above the page and so becomes its first row.
INSTANTIATE_TEST_SUITE_P(
    Cases, PagerFind,
    testing::Values(
        FindCase{"on_the_page", typed("/row 03\r"), "ROW 01", 6, 1, "found \"row 03\" on row 3"},
        FindCase{"below_the_page", typed("/Row 25\r"), "ROW 25", 4, 1, "found \"Row 25\" on row 25"},
        FindCase{"below_near_the_end", typed("/row 45\r"), "ROW 32", 17, 1, "found \"row 45\" on row 45"},
        FindCase{"first", typed("/springfield\r"), "ROW 01", 13, 8, "found \"springfield\" on row 10"},
        FindCase{"next_on_the_page", typed("/springfield\rn"), "ROW 01", 23, 8, "found \"springfield\" on row 20"},
        FindCase{"next_below", typed("/springfield\rnn"), "ROW 30", 4, 8, "found \"springfield\" on row 30"},
        FindCase{"slash_enter_repeats", typed("/springfield\rn/\r"), "ROW 30", 4, 8, "found \"springfield\" on row 30"},
        FindCase{"next_on_the_same_row", typed("/o\rn"), "ROW 01", 4, 8, "found \"o\" on row 1"},
        // Paged on past the match: the next is below the page's top, not the one after the match.
        FindCase{"next_after_paging_past_a_match", typed("/springfield\r") + std::vector<Key>{page_down} + typed("n"),
                 "ROW 22", 12, 8, "found \"springfield\" on row 30"},
        FindCase{"next_wraps_round_to_the_top", typed("/springfield\rnnnnn"), "ROW 10", 4, 8,
                 "found \"springfield\" on row 10 (wrapped to the top)"},
        FindCase{"above_from_the_page_bottom", typed("?row 05\r"), "ROW 01", 8, 1, "found \"row 05\" on row 5"},
        FindCase{"above_from_the_end", typed("G?springfield\r"), "ROW 32", 22, 8, "found \"springfield\" on row 50"},
        FindCase{"n_goes_the_way_of_the_last_find", typed("G?springfield\rn"), "ROW 32", 12, 8,
                 "found \"springfield\" on row 40"},
        FindCase{"upper_n_the_other_way", typed("G?springfield\rN"), "ROW 10", 4, 8,
                 "found \"springfield\" on row 10 (wrapped to the top)"},
        FindCase{"upper_n_wraps_round_to_the_end", typed("/springfield\rN"), "ROW 32", 22, 8,
                 "found \"springfield\" on row 50 (wrapped to the end)"},
        FindCase{"only_match_found_again", typed("/row 07\rn"), "ROW 01", 10, 1,
                 "found \"row 07\" on row 7 (wrapped to the top)"},
        FindCase{"not_found", typed("/zzz\r"), "ROW 01", 0, 0, "\"zzz\" not found"},
        FindCase{"in_the_bottom", typed("/50 STAT\r"), "ROW 32", 24, 1, "found \"50 STAT\""},
        FindCase{"backspace_edits", typed("/rox\bw 25\r"), "ROW 25", 4, 1, "found \"row 25\" on row 25"},
        FindCase{"escape_cancels", typed("/row 25\x1b"), "ROW 01", 0, 0, "Q quit"},
        FindCase{"n_before_any_find", typed("n"), "ROW 01", 0, 0, "nothing to find yet"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Pager, FindTextIsTypedOnTheStatusLine)
{
    sim::type("/spr");
    run_until_idle(fifty_rows());
    EXPECT_EQ(status(), " Find: spr");
    EXPECT_TRUE(sim::cursor_shown());
    EXPECT_EQ(sim::cursor_row(), 25);
    // " Find: spr" has 10 characters, so the cursor waits at column 11.
    EXPECT_EQ(sim::cursor_column(), 11);
}

TEST_F(Pager, MessageGivesWayToTheHelpAtTheNextKey)
{
    sim::type("/zzz\r");
    press({down});
    run_until_idle(fifty_rows());
    EXPECT_EQ(status().find("not found"), std::string::npos) << status();
    EXPECT_NE(status().find("Q quit"), std::string::npos) << status();
}

struct QuitCase {
    const char* name;
    std::string typed;
};

class PagerQuit : public Pager, public testing::WithParamInterface<QuitCase> {};

TEST_P(PagerQuit, ReturnsAndLeavesLaterKeys)
{
    // The extra x must still be waiting afterwards: the pager may take no key past the one that
    // quits. In the last case Esc closes only the prompt, and q quits.
    sim::type(GetParam().typed + "x");
    view::run_pager(fifty_rows());
    EXPECT_EQ(sim::keys_waiting(), 1u);
    EXPECT_FALSE(sim::break_hook_installed());
}

INSTANTIATE_TEST_SUITE_P(Cases, PagerQuit,
                         testing::Values(QuitCase{"q", "q"}, QuitCase{"upper_q", "Q"},
                                         QuitCase{"escape", "\x1b"},
                                         QuitCase{"after_a_cancelled_find", "/ab\x1bq"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Pager, BreakQuitsWhileWaitingAndWhileFinding)
{
    // The empty text leaves the pager waiting in the list, /spr leaves it in the find prompt, and
    // a break a second later must end both.
    for (const char* typed : {"", "/spr"}) {
        sim::reset();
        sim::type(typed);
        sim::break_at(sim::now() + sim::seconds(1));
        view::run_pager(fifty_rows());
        EXPECT_FALSE(sim::break_hook_installed());
    }
}

TEST_F(Pager, PrintsThePageShown)
{
    press({down});
    sim::type("P");
    run_until_idle(fifty_rows());
    // The page as printed: the fixed top, rows 2 to 22 after one step down, then a form feed.
    // Lines end in CR LF, and the status line is not printed.
    std::string expected = "Testland television stations\r\nCALL  CITY\r\n----  ----\r\n";
    for (int i = 2; i <= 22; ++i) {
        char row[40];
        std::snprintf(row, sizeof row, "ROW %02d %s\r\n", i, i % 10 ? "OAKDALE" : "SPRINGFIELD");
        expected += row;
    }
    EXPECT_EQ(sim::printed_text(), expected + "\f");
    EXPECT_NE(status().find("page sent to the printer"), std::string::npos) << status();
}

struct PrinterCase {
    uint8_t status;
    size_t from_byte;
    const char* message;
};

class PagerPrinter : public Pager, public testing::WithParamInterface<PrinterCase> {};

TEST_P(PagerPrinter, SaysWhyThePageWasNotPrinted)
{
    sim::set_printer_status(0, GetParam().status, GetParam().from_byte);
    sim::type("p");
    run_until_idle(fifty_rows());
    EXPECT_NE(status().find(GetParam().message), std::string::npos) << status();
    // Counts the bytes taken and the one refused, 7 + 1 = 8 in the second case. A higher count
    // would mean that bytes were still sent after the failure.
    EXPECT_EQ(sim::printer_offers(), GetParam().from_byte + 1) << "printing went on after a failure";
}

// When several error bits are set, out of paper (0x20) goes before I/O error (0x08), and that
// before time-out (0x01). 0x29 has all three and reports the paper; 0x09 has the last two and
// reports the I/O error.
INSTANTIATE_TEST_SUITE_P(
    Cases, PagerPrinter,
    testing::Values(PrinterCase{0x20 | 0x10, 0, "not printed: printer out of paper"},
                    PrinterCase{0x08 | 0x10, 7, "not printed: printer I/O error"},
                    PrinterCase{0x01, 0, "not printed: printer time-out"},
                    PrinterCase{0x29, 3, "not printed: printer out of paper"},
                    PrinterCase{0x09, 3, "not printed: printer I/O error"}));

TEST_F(Pager, ShortListDoesNotScroll)
{
    view::ListFile list = fifty_rows();
    // Three rows and the two bottom lines make 5, fewer than the 21 that fit, so no key moves the
    // list. It ends on screen row 8, and row 9 must be blank.
    list.rows.resize(3);
    list.bottom.back() = "3 stations";
    press({page_down, end, down});
    run_until_idle(list);
    EXPECT_EQ(sim::row_trimmed(4), "ROW 01 OAKDALE");
    EXPECT_EQ(sim::row_trimmed(8), "3 stations");
    EXPECT_EQ(sim::row_trimmed(9), "");
    EXPECT_TRUE(status().starts_with(" rows 1-3 of 3")) << status();
}

TEST_F(Pager, EmptyListSaysNoStations)
{
    view::ListFile list = fifty_rows();
    // Top and bottom stay. The status line needs words of its own here, since there is no first or
    // last row to number.
    list.rows.clear();
    run_until_idle(list);
    EXPECT_TRUE(status().starts_with(" no stations")) << status();
}

TEST_F(Pager, ListWithoutTopScrollsEveryLine)
{
    view::ListFile list = fifty_rows();
    // With no fixed lines, all 24 rows above the status line scroll.
    list.top.clear();
    press({down});
    run_until_idle(list);
    EXPECT_EQ(sim::row_trimmed(1), "ROW 02 OAKDALE");
    EXPECT_EQ(sim::row_trimmed(24), "ROW 25 OAKDALE");
    EXPECT_TRUE(status().starts_with(" rows 2-25 of 50")) << status();
}

TEST_F(Pager, FortyColumnsCutLinesAndKeepThePosition)
{
    // This reset gives a screen 40 columns wide, so a row of 45 letters loses its last five. The
    // status line has to fit as well, and the position at its start is the part that must survive.
    sim::reset(1);
    view::ListFile list = fifty_rows();
    list.rows[0] = std::string(45, 'A');
    run_until_idle(list);
    EXPECT_EQ(sim::row_text(4), std::string(40, 'A'));
    EXPECT_TRUE(status().starts_with(" rows 1-21 of 50")) << status();
    EXPECT_LE(sim::row_text(25).size(), 40u);
}

TEST_F(Pager, DrawsOverWhatWasOnTheScreen)
{
    // The list below takes only six lines: three of top, one row and two of bottom. Screen rows 7
    // to 24 thus show whether the pager also blanks the lines it has no text for.
    for (int row = 1; row <= 25; ++row)
        sim::set_cells(row, std::string(80, '#'));
    view::ListFile list = fifty_rows();
    list.rows.resize(1);
    run_until_idle(list);
    for (int row = 1; row <= 24; ++row)
        EXPECT_EQ(sim::row_text(row).find('#'), std::string::npos) << row;
}

// The pager takes the terminal's whole height and width.
struct SizeCase {
    const char* name;
    int rows, columns;
    std::vector<Key> keys;
    int row_of_first;  // screen row of the first station row shown
    const char* first_row;
    const char* position;
};

class PagerSize : public Pager, public testing::WithParamInterface<SizeCase> {};

TEST_P(PagerSize, UsesTheWholeTerminal)
{
    const SizeCase& c = GetParam();
    sim::set_terminal_size(c.rows, c.columns);
    press(c.keys);
    run_until_idle(fifty_rows());
    ASSERT_EQ(sim::rows(), c.rows);
    ASSERT_EQ(sim::columns(), c.columns);
    EXPECT_EQ(sim::row_trimmed(c.row_of_first).substr(0, 6), c.first_row) << testing::PrintToString(sim::screen());
    EXPECT_TRUE(status().starts_with(std::string(" ") + c.position)) << status();
    for (int column = 1; column <= c.columns; ++column)
        ASSERT_EQ(sim::attribute_at(c.rows, column), 0x70) << "the status line is the last row, column " << column;
}

// The rows that scroll are the height less 3 for the top and 1 for the status line: 20 of 24, 36
// of 40, 6 of 10. With 20 the last page starts at 52 - 20 + 1 = 33, with 36 at 17. At 40 rows a
// page of 36 and a half page of 18 would both pass 17, so both stop there. At 3 rows the status
// line and the list take one each, which leaves one for the top and puts the list on row 2.
INSTANTIATE_TEST_SUITE_P(
    Cases, PagerSize,
    testing::Values(SizeCase{"80x24", 24, 80, {}, 4, "ROW 01", "rows 1-20 of 50"},
                    SizeCase{"80x24_end", 24, 80, {end}, 4, "ROW 33", "rows 33-50 of 50"},
                    SizeCase{"80x24_page_down", 24, 80, {page_down}, 4, "ROW 21", "rows 21-40 of 50"},
                    SizeCase{"100x40", 40, 100, {}, 4, "ROW 01", "rows 1-36 of 50"},
                    SizeCase{"100x40_page_down", 40, 100, {page_down}, 4, "ROW 17", "rows 17-50 of 50"},
                    SizeCase{"100x40_half", 40, 100, {ch('d')}, 4, "ROW 17", "rows 17-50 of 50"},
                    SizeCase{"40x25", 25, 40, {page_down}, 4, "ROW 22", "rows 22-42 of 50"},
                    SizeCase{"80x10_page_down", 10, 80, {page_down}, 4, "ROW 07", "rows 7-12 of 50"},
                    SizeCase{"80x10_half", 10, 80, {ch('d'), ch('d')}, 4, "ROW 07", "rows 7-12 of 50"},
                    // Too short for the whole top: a row still scrolls above the status line.
                    SizeCase{"80x3", 3, 80, {down}, 2, "ROW 02", "rows 2-2 of 50"}),
    [](const auto& info) { return std::string(info.param.name); });

// Where the page stands, on lists shorter than the screen and on screens
// too short for a row of the list: never a range that ends before it begins.
struct PositionCase {
    const char* name;
    int rows;  // the terminal's, of 80 columns
    int stations;
    std::vector<Key> keys;
    const char* position;
};

class PagerPosition : public Pager, public testing::WithParamInterface<PositionCase> {};

TEST_P(PagerPosition, TellsTheRowsShown)
{
    const PositionCase& c = GetParam();
    sim::set_terminal_size(c.rows, 80);
    view::ListFile list = fifty_rows();
    list.rows.resize(size_t(c.stations));
    for (int i = 50; i < c.stations; ++i)
        list.rows[size_t(i)] = "ROW " + std::to_string(i + 1);
    press(c.keys);
    run_until_idle(list);
    std::string shown = status();
    EXPECT_TRUE(shown.starts_with(std::string(" ") + c.position + "  ")) << shown;
}

std::vector<Key> times(int n, Key key) { return std::vector<Key>(size_t(n), key); }

INSTANTIATE_TEST_SUITE_P(
    Cases, PagerPosition,
    testing::Values(PositionCase{"shorter_than_the_screen", 60, 51, {}, "rows 1-51 of 51"},
                    PositionCase{"shorter_than_the_screen_end", 60, 51, {end, down, page_down}, "rows 1-51 of 51"},
                    PositionCase{"one_row_to_spare", 57, 51, {end}, "rows 1-51 of 51"},
                    PositionCase{"bottom_only_on_the_last_page", 25, 51, {end}, "rows 33-51 of 51"},
                    PositionCase{"one_row_terminal", 1, 100, {}, "row 1 of 100"},
                    PositionCase{"one_row_terminal_down", 1, 100, times(67, down), "row 68 of 100"},
                    PositionCase{"one_row_terminal_page_down", 1, 100, {page_down, ch('d')}, "row 3 of 100"},
                    PositionCase{"one_row_terminal_end", 1, 100, {end}, "after row 100"},
                    PositionCase{"one_row_terminal_past_the_end", 1, 100, times(110, down), "after row 100"},
                    PositionCase{"two_row_terminal_down", 2, 100, times(67, down), "rows 68-68 of 100"},
                    PositionCase{"two_row_terminal_end", 2, 100, {end}, "after row 100"}),
    [](const auto& info) { return std::string(info.param.name); });

// The key hints end at the last column, as many as leave two blanks after
// the position and the list's name; without room for any, the name stays.
struct GapCase {
    int columns;
    const char* hints;  // "" for none
};

class PagerStatusGap : public Pager, public testing::WithParamInterface<GapCase> {};

TEST_P(PagerStatusGap, HintsAreRightAlignedWithRoomToSpare)
{
    sim::set_terminal_size(25, GetParam().columns);
    run_until_idle(fifty_rows());
    const std::string left = " rows 1-21 of 50  40%  Testland";
    std::string hints = GetParam().hints;
    size_t columns = size_t(GetParam().columns);
    std::string expected = left.size() + hints.size() <= columns
                               ? left + std::string(columns - left.size() - hints.size(), ' ') + hints
                               : left.substr(0, columns);
    EXPECT_EQ(sim::row_text(25), expected);
}

INSTANTIATE_TEST_SUITE_P(Widths, PagerStatusGap,
                         testing::Values(GapCase{132, "/ ? find  n N next  h help  P print  Q quit "},
                                         GapCase{80, "/ ? find  n N next  h help  P print  Q quit "},
                                         GapCase{77, "/ ? find  n N next  h help  P print  Q quit "},
                                         GapCase{76, "n N next  h help  P print  Q quit "},
                                         GapCase{60, "h help  P print  Q quit "},
                                         GapCase{48, "h help  Q quit "},
                                         GapCase{47, "Q quit "},
                                         GapCase{40, "Q quit "},
                                         GapCase{39, ""},
                                         GapCase{20, ""}),
                         [](const auto& info) { return std::to_string(info.param.columns); });

TEST_F(Pager, FollowsTheTerminalWhenItIsResized)
{
    press({end});
    // These events come about while the pager waits, in order of time: 40 rows at 1 s, a copy of
    // the screen at 1.5 s, 10 rows at 2 s. The copy is needed because only the last screen is left
    // after the run.
    sim::resize_at(sim::seconds(1), 40, 100);
    std::vector<std::string> at_40;
    sim::call_at(sim::seconds(1.5), [&] { at_40 = sim::screen(); });
    sim::resize_at(sim::seconds(2), 10, 60);
    run_until_idle(fifty_rows());
    ASSERT_EQ(at_40.size(), 40u);
    EXPECT_EQ(at_40[3].substr(0, 6), "ROW 17");  // the end is nearer the top on a taller page
    EXPECT_TRUE(at_40[39].starts_with(" rows 17-50 of 50")) << at_40[39];
    EXPECT_EQ(sim::rows(), 10);
    EXPECT_EQ(sim::columns(), 60);
    // The first row shown stays 17 and does not go back to 32, where it was before the first
    // resize. Six rows fit now, so the page is 17 to 22.
    EXPECT_EQ(sim::row_trimmed(4).substr(0, 6), "ROW 17");
    EXPECT_TRUE(status().starts_with(" rows 17-22 of 50")) << status();
    EXPECT_LE(sim::row_text(10).size(), 60u);
}

TEST_F(Pager, ResizeWhileFindingKeepsThePromptOnTheLastRow)
{
    // The text is typed in two halves around the resize. The message must name spring; had the
    // first half been lost, it would name ing.
    sim::type("/spr");
    sim::resize_at(sim::seconds(1), 30, 80);
    sim::type_at(sim::seconds(2), "ing\r");
    std::vector<std::string> typing;
    sim::call_at(sim::seconds(1.5), [&] { typing = sim::screen(); });
    run_until_idle(fifty_rows());
    ASSERT_EQ(typing.size(), 30u);
    EXPECT_EQ(typing[29], " Find: spr");
    EXPECT_EQ(typing[3], "ROW 01 OAKDALE");
    EXPECT_NE(status().find("found \"spring\" on row 10"), std::string::npos) << status();
}

// Where the page stands in per cent of the list, as less counts it (its
// last line), and the state the list's title names.
TEST_F(Pager, StatusLineNamesTheStateAndThePercent)
{
    run_until_idle(fifty_rows());
    // The percentage is the last line shown over all lines that scroll, bottom included: 21 of 52
    // gives 40, where 21 of the 50 rows would give 42. At the end it is 52 of 52.
    EXPECT_TRUE(status().starts_with(" rows 1-21 of 50  40%  Testland  ")) << status();
    sim::reset();
    press({end});
    run_until_idle(fifty_rows());
    EXPECT_TRUE(status().starts_with(" rows 32-50 of 50  100%  Testland  ")) << status();
}

TEST(ListName, IsTheTitlesStateElseTheFile)
{
    view::ListFile list;
    list.top = {"Dist. of Columbia television stations", "---"};
    // A title made of a state and the words television stations gives the state. With another
    // title, or none, the file's name without its folder is taken, and the title itself stands in
    // when there is no file name.
    EXPECT_EQ(view::list_name(list, "stations/dc-tv.txt"), "Dist. of Columbia");
    list.top[0] = "My own stations";
    EXPECT_EQ(view::list_name(list, "stations/mine.txt"), "mine.txt");
    EXPECT_EQ(view::list_name(list, ""), "My own stations");
    list.top.clear();
    EXPECT_EQ(view::list_name(list, "a.txt"), "a.txt");
}

// h shows every key of the table with what it does; q goes back to the
// list where it was.
TEST_F(Pager, HelpListsTheKeysAndQGoesBack)
{
    press({page_down});
    sim::type("h");
    std::vector<std::string> help;
    // The help is copied at 1 s, before q closes it at 2 s. If q ended the pager instead of going
    // back, run_until_idle would report it.
    sim::call_at(sim::seconds(1), [&] { help = sim::screen(); });
    sim::type_at(sim::seconds(2), "q");
    run_until_idle(fifty_rows());
    ASSERT_EQ(help.size(), 25u);
    EXPECT_EQ(help[0], "kavorn-view: the keys");
    // Finds the help row that begins with exactly these keys; the space after them rules out a row
    // that lists more text directly behind. A missing row gives an empty string, in which no
    // description is found, so the check fails.
    auto row_with = [&](const std::string& keys) {
        for (const std::string& row : help)
            if (row.starts_with(" " + keys + " "))
                return row;
        return std::string();
    };
    EXPECT_NE(row_with("Down  j  e  Enter  Ctrl+N  Ctrl+E").find("one row on"), std::string::npos);
    EXPECT_NE(row_with("Home  g  <").find("to the first rows"), std::string::npos);
    EXPECT_NE(row_with("End  G  >").find("to the last rows"), std::string::npos);
    EXPECT_NE(row_with("d  Ctrl+D").find("half a page on"), std::string::npos);
    EXPECT_NE(row_with("wheel down").find("three rows on"), std::string::npos);
    EXPECT_NE(row_with("/").find("find a text below"), std::string::npos);
    EXPECT_NE(row_with("?").find("find a text above"), std::string::npos);
    EXPECT_NE(row_with("n").find("the next match"), std::string::npos);
    EXPECT_NE(row_with("P  p").find("print the page shown"), std::string::npos);
    EXPECT_NE(row_with("q  Q  Esc").find("quit"), std::string::npos);
    EXPECT_NE(help[24].find("q back"), std::string::npos) << help[24];
    EXPECT_EQ(sim::row_trimmed(1), "Testland television stations");
    EXPECT_EQ(sim::row_trimmed(4).substr(0, 6), "ROW 22");
}

// h in the list of keys does nothing: one q goes back to the stations.
TEST_F(Pager, HelpInTheListOfKeysDoesNotNest)
{
    sim::type("hhH");
    std::vector<std::string> help;
    sim::call_at(sim::seconds(1), [&] { help = sim::screen(); });
    sim::type_at(sim::seconds(2), "q");
    run_until_idle(fifty_rows());
    ASSERT_FALSE(help.empty());
    EXPECT_EQ(help[0], "kavorn-view: the keys");
    EXPECT_EQ(sim::row_trimmed(1), "Testland television stations");
    EXPECT_TRUE(status().starts_with(" rows 1-21 of 50")) << status();
}

// The list of keys is read on the terminal the menu needs, 80 columns: no
// row of it may run past them, whatever room a wider terminal gives.
TEST_F(Pager, EveryRowOfTheHelpFitsEightyColumns)
{
    // The terminal is wide on purpose: at 80 columns a row that is too long could be cut and pass
    // unnoticed.
    sim::set_terminal_size(25, 132);
    sim::type("h");
    std::vector<std::string> help;
    sim::call_at(sim::seconds(1), [&] { help = sim::screen(); });
    run_until_idle(fifty_rows());
    ASSERT_EQ(help.size(), 25u);
    // Makes sure the copy shows the help, since the list's short rows would pass the check below
    // as well.
    ASSERT_EQ(help[0], "kavorn-view: the keys");
    for (size_t r = 0; r + 1 < help.size(); ++r)  // the status line spans the terminal
        EXPECT_LE(help[r].size(), 80u) << help[r];
}

TEST_F(Pager, BreakInTheHelpEndsThePager)
{
    sim::type("h");
    // Break leaves the help and the list behind it at once, unlike q, which goes back to the list.
    // The break hook and the wheel must be given up on this way out too.
    sim::break_at(sim::seconds(1));
    view::run_pager(fifty_rows());
    EXPECT_FALSE(sim::break_hook_installed());
    EXPECT_FALSE(sim::wheel_reported());
}

TEST_F(Pager, TheWheelIsReportedOnlyWhileThePagerRuns)
{
    bool reported = false;
    // The first look is taken from inside the run, at 1 s, the second after q has ended it.
    sim::call_at(sim::seconds(1), [&] { reported = sim::wheel_reported(); });
    sim::type_at(sim::seconds(2), "q");
    view::run_pager(fifty_rows());
    EXPECT_TRUE(reported);
    EXPECT_FALSE(sim::wheel_reported());
}

// ---- a list still being read ------------------------------------------

// A list long enough to come in several pieces: 30,000 rows, every
// thousandth in Springfield.
constexpr int long_rows = 30000;

// Written once for each test process (ctest runs them side by side), and
// removed when it ends.
struct LongListFile {
    std::string path =
        (std::filesystem::path(testing::TempDir()) / ("pager-long-list-" + std::to_string(getpid()) + ".txt")).string();
    ~LongListFile() { std::filesystem::remove(path); }
};

std::string long_list_file()
{
    static const LongListFile file;
    static const std::string path = [] {
        const std::string& p = file.path;
        std::ofstream out(p, std::ios::binary);
        out << "Testland television stations\r\nCALL       CITY\r\n---------  ----\r\n";
        for (int i = 1; i <= long_rows; ++i) {
            char row[40];
            std::snprintf(row, sizeof row, "ROW %05d %s\r\n", i, i % 1000 ? "OAKDALE" : "SPRINGFIELD");
            out << row;
        }
        out << "---------  ----\r\n" << long_rows << " stations\r\n";
        return p;
    }();
    return path;
}

// As kavorn-view does: the file opened and its first piece in, then paged
// until the pager waits for a key that never comes.
void page_long_list(view::ListReading& reading)
{
    std::string error;
    ASSERT_TRUE(view::open_list_file(long_list_file(), reading, error)) << error;
    ASSERT_TRUE(view::read_more(reading, view::first_piece_bytes, error)) << error;
    try {
        view::run_pager(reading, long_list_file());
        ADD_FAILURE() << "the pager ended";
    } catch (const sim::Idle&) {
    }
}

// The first page is drawn and shown while most of the list is still unread;
// the count comes once all of it is in.
TEST_F(Pager, TheFirstPageOfALongListIsShownBeforeTheRestIsRead)
{
    view::ListReading reading;
    std::vector<std::string> first_shown;
    bool ended_then = true;
    sim::on_display_flush([&] {
        if (first_shown.empty()) {
            first_shown = sim::screen();
            ended_then = reading.ended;
        }
    });
    page_long_list(reading);
    ASSERT_EQ(first_shown.size(), 25u);
    EXPECT_FALSE(ended_then);
    EXPECT_EQ(first_shown[0], "Testland television stations");
    EXPECT_EQ(first_shown[3], "ROW 00001 OAKDALE");
    EXPECT_EQ(first_shown[23], "ROW 00021 OAKDALE");
    EXPECT_TRUE(first_shown[24].starts_with(" rows 1-21  Testland  ")) << first_shown[24];
    EXPECT_TRUE(reading.ended);
    EXPECT_TRUE(status().starts_with(" rows 1-21 of 30000  0%  Testland  ")) << status();
}

struct ReadingCase {
    const char* name;
    std::string typed;  // at once, before the rest of the list is read
    const char* first_row;
    const char* position;  // how the status line begins
    const char* message;   // and what it says on the right
};

class PagerReading : public Pager, public testing::WithParamInterface<ReadingCase> {};

TEST_P(PagerReading, KeysBeforeTheRestIsReadSeeTheWholeList)
{
    const ReadingCase& c = GetParam();
    sim::type(c.typed);
    view::ListReading reading;
    page_long_list(reading);
    EXPECT_EQ(sim::row_trimmed(4), c.first_row);
    EXPECT_TRUE(status().starts_with(c.position)) << status();
    EXPECT_NE(status().find(c.message), std::string::npos) << status();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PagerReading,
    testing::Values(
        ReadingCase{"page_on", " ", "ROW 00022 OAKDALE", " rows 22-42 of 30000  0%  Testland", "Q quit"},
        ReadingCase{"last", "G", "ROW 29982 OAKDALE", " rows 29982-30000 of 30000  100%  Testland", "Q quit"},
        ReadingCase{"last_then_up", "Gk", "ROW 29981 OAKDALE", " rows 29981-30000 of 30000  99%", "Q quit"},
        ReadingCase{"find_far_below", "/row 25000\r", "ROW 25000 SPRINGFIELD", " rows 25000-25020 of 30000  83%",
                    "found \"row 25000\" on row 25000"},
        // The message leaves no room for the position.
        ReadingCase{"find_above_wraps_to_the_end", "?springfield\r", "ROW 29982 OAKDALE", " found", "found \"springfield\" on row 30000 (wrapped to the end)"},
        ReadingCase{"find_in_the_bottom", "/30000 stations\r", "ROW 29982 OAKDALE", " rows 29982-30000 of 30000  100%",
                    "found \"30000 stations\""},
        ReadingCase{"help_and_back", "hq", "ROW 00001 OAKDALE", " rows 1-21 of 30000  0%  Testland", "Q quit"}),
    [](const auto& info) { return std::string(info.param.name); });

// The count arriving while a text to find is typed leaves the prompt.
TEST_F(Pager, TheFindPromptStaysWhileTheRestIsRead)
{
    sim::type("/row 2");
    view::ListReading reading;
    page_long_list(reading);
    EXPECT_TRUE(reading.ended);
    EXPECT_EQ(status(), " Find: row 2");
}

TEST_F(Pager, APageOfAListBeingReadIsPrinted)
{
    sim::type("P");
    view::ListReading reading;
    page_long_list(reading);
    std::string expected = "Testland television stations\r\nCALL       CITY\r\n---------  ----\r\n";
    for (int i = 1; i <= 21; ++i) {
        char row[40];
        std::snprintf(row, sizeof row, "ROW %05d OAKDALE\r\n", i);
        expected += row;
    }
    EXPECT_EQ(sim::printed_text(), expected + "\f");
    EXPECT_NE(status().find("page sent to the printer"), std::string::npos) << status();
}

}  // namespace

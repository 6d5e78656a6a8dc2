// The pager on the simulated machine: keys in, screen cells and printer
// bytes out.  A pager still waiting for keys ends the run with sim::Idle,
// which leaves its screen to look at.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/sim/sim.h"
#include "tools/view/list_file.h"
#include "tools/view/pager.h"

namespace {

constexpr uint8_t scan_home = 0x47, scan_up = 0x48, scan_page_up = 0x49;
constexpr uint8_t scan_end = 0x4F, scan_down = 0x50, scan_page_down = 0x51;

// 50 rows; every tenth is in Springfield.
view::ListFile fifty_rows()
{
    view::ListFile list;
    list.top = {"Testland television stations", "CALL  CITY", "----  ----"};
    for (int i = 1; i <= 50; ++i) {
        char row[40];
        std::snprintf(row, sizeof row, "ROW %02d %s", i, i % 10 ? "OAKDALE" : "SPRINGFIELD");
        list.rows.push_back(row);
    }
    list.bottom = {"----  ----", "50 stations"};
    return list;
}

struct Key {
    uint8_t code, scan;
};
const Key down{0, scan_down}, up{0, scan_up}, page_down{0, scan_page_down},
    page_up{0, scan_page_up}, home{0, scan_home}, end{0, scan_end};
Key ch(char c) { return {uint8_t(c), 0}; }

void press(const std::vector<Key>& keys)
{
    for (Key k : keys)
        sim::press(k.code, k.scan);
}

// Runs the pager until it waits for a key that never comes.
void run_until_idle(const view::ListFile& list)
{
    try {
        view::run_pager(list);
        ADD_FAILURE() << "the pager ended";
    } catch (const sim::Idle&) {
    }
}

std::string status() { return sim::row_trimmed(25); }

class Pager : public testing::Test {
protected:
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
                    ScrollCase{"other_keys_ignored", {ch('x'), {0, 0x3B}}, "ROW 01", "rows 1-21 of 50"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Pager, LastPageEndsWithTheCountAndNoHelpIsLost)
{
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

struct FindCase {
    const char* name;
    std::string typed;
    const char* first_row;
    int highlighted;  // screen row in inverse, 0 for none
    const char* message;
};

class PagerFind : public Pager, public testing::WithParamInterface<FindCase> {};

TEST_P(PagerFind, FindsForwardIgnoringCase)
{
    sim::type(GetParam().typed);
    run_until_idle(fifty_rows());
    EXPECT_EQ(sim::row_trimmed(4).substr(0, 6), GetParam().first_row);
    for (int row = 4; row <= 24; ++row)
        EXPECT_EQ(sim::attribute_at(row, 1), row == GetParam().highlighted ? 0x70 : 0x07) << row;
    EXPECT_NE(status().find(GetParam().message), std::string::npos) << status();
    EXPECT_FALSE(sim::cursor_shown());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PagerFind,
    testing::Values(
        FindCase{"on_the_page", "/row 03\r", "ROW 01", 6, "found \"row 03\" on row 3"},
        FindCase{"below_the_page", "/Row 25\r", "ROW 25", 4, "found \"Row 25\" on row 25"},
        FindCase{"below_near_the_end", "/row 45\r", "ROW 32", 17, "on row 45"},
        FindCase{"first", "/springfield\r", "ROW 01", 13, "on row 10"},
        FindCase{"next_on_the_page", "/springfield\rn", "ROW 01", 23, "on row 20"},
        FindCase{"next_below", "/springfield\rnn", "ROW 30", 4, "on row 30"},
        FindCase{"slash_enter_repeats", "/springfield\rn/\r", "ROW 30", 4, "on row 30"},
        FindCase{"none_left", "/springfield\rnnnnn", "ROW 30", 24, "\"springfield\" not found below"},
        FindCase{"not_found", "/zzz\r", "ROW 01", 0, "\"zzz\" not found below"},
        FindCase{"in_the_bottom", "/50 STAT\r", "ROW 32", 24, "found \"50 STAT\""},
        FindCase{"backspace_edits", "/rox\bw 25\r", "ROW 25", 4, "on row 25"},
        FindCase{"escape_cancels", "/row 25\x1b", "ROW 01", 0, "Q quit"},
        FindCase{"n_before_any_find", "n", "ROW 01", 0, "nothing to find yet"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Pager, FindTextIsTypedOnTheStatusLine)
{
    sim::type("/spr");
    run_until_idle(fifty_rows());
    EXPECT_EQ(status(), " Find: spr");
    EXPECT_TRUE(sim::cursor_shown());
    EXPECT_EQ(sim::cursor_row(), 25);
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
    EXPECT_EQ(sim::printer_offers(), GetParam().from_byte + 1) << "printing went on after a failure";
}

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
    list.rows.clear();
    run_until_idle(list);
    EXPECT_TRUE(status().starts_with(" no stations")) << status();
}

TEST_F(Pager, ListWithoutTopScrollsEveryLine)
{
    view::ListFile list = fifty_rows();
    list.top.clear();
    press({down});
    run_until_idle(list);
    EXPECT_EQ(sim::row_trimmed(1), "ROW 02 OAKDALE");
    EXPECT_EQ(sim::row_trimmed(24), "ROW 25 OAKDALE");
    EXPECT_TRUE(status().starts_with(" rows 2-25 of 50")) << status();
}

TEST_F(Pager, FortyColumnsCutLinesAndKeepThePosition)
{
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
    for (int row = 1; row <= 25; ++row)
        sim::set_cells(row, std::string(80, '#'));
    view::ListFile list = fifty_rows();
    list.rows.resize(1);
    run_until_idle(list);
    for (int row = 1; row <= 24; ++row)
        EXPECT_EQ(sim::row_text(row).find('#'), std::string::npos) << row;
}

}  // namespace

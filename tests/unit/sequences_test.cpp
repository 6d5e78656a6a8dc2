// The print-all, farewell and wrong-choice actions of the menu.
#include <gtest/gtest.h>

#include "app/station_menu.h"
#include "sim_program.h"
#include "tests/screen_texts.h"

namespace {

using sim::clock_tick;
using sim::fast_tick;

using screen_texts::print_all_pages;
using screen_texts::print_all_ready;
using screen_texts::print_all_title;

// Cuts the command out of a launch tail: the first byte is a count, three characters stand before
// the command, and one closing byte follows it.
std::string tail_text(const sim::Launch& l) { return std::string(l.tail.begin() + 4, l.tail.end() - 1); }

// A fixed date makes the printed header predictable; its one-digit month and day also show that
// both are padded to two digits.
class Sequences : public ::testing::Test {
protected:
    void SetUp() override {
        sim::reset();
        sim::set_environment({"COMSPEC=/bin/kavorn-cmd"});
        sim::set_date(1999, 3, 5);
    }
};

TEST_F(Sequences, PrintAllAsksThenPrintsTheHeaderAndRunsPrintall) {
    std::vector<std::string> screen_at_launch;
    int launch_row = 0, launch_column = 0;
    // This runs at the moment of the launch. The screen must be copied here, because by the end of
    // the run the menu has been drawn over it.
    sim::on_launch([&](const sim::Launch& l) {
        screen_at_launch = sim::screen();
        launch_row = l.cursor_row;
        launch_column = l.cursor_column;
        return machine::ExecResult{true, 0};
    });
    std::vector<std::string> asking;
    int ask_row = 0, ask_column = 0;
    bool printed_before_enter = true;
    // The first Enter is used up before the menu choice, then 52 is entered. Nothing more is typed
    // yet, so the program waits at the print-all question.
    sim::type("\r52\r");
    // Looks at the screen one clock tick before the confirming Enter arrives, while the question
    // is still open and the printer must not have received anything.
    sim::call_at(clock_tick * 4, [&] {
        asking = sim::screen();
        ask_row = sim::cursor_row();
        ask_column = sim::cursor_column();
        printed_before_enter = !sim::printed().empty();
    });
    sim::type_at(clock_tick * 5, "\r");  // an empty line is enough: there is no way back
    Outcome o = run_program(run_station_menu);
    ASSERT_EQ(o.ending, Ending::idle);
    ASSERT_EQ(asking.size(), 25u);
    // The list counts rows from 0, so index 11 is screen row 12 and index 13 is row 14. The cursor
    // therefore waits on row 15, just below the question.
    EXPECT_EQ(asking[11], print_all_pages);
    EXPECT_EQ(asking[12], "");
    EXPECT_EQ(asking[13], print_all_ready);
    EXPECT_EQ(ask_row, 15);
    EXPECT_EQ(ask_column, 1);
    EXPECT_FALSE(printed_before_enter);
    EXPECT_EQ(sim::printed_text(), print_all_title + "\r\n\r\n" + std::string(37, ' ') + "03-05-1999\r\n\r\n\r\n");
    ASSERT_EQ(sim::launches().size(), 1u);
    EXPECT_EQ(tail_text(sim::launches()[0]), "printall.bat");
    // The count covers the three leading characters and the 12 of "printall.bat", 15 in all, but
    // neither itself nor the closing byte.
    EXPECT_EQ(sim::launches()[0].tail[0], 15);
    for (const std::string& row : screen_at_launch) EXPECT_EQ(row, "");
    EXPECT_EQ(launch_row, 1);
    EXPECT_EQ(launch_column, 1);
    EXPECT_EQ(sim::row_trimmed(2), screen_texts::menu_title);
}

TEST_F(Sequences, PrintAllDateStandsInColumns38To47) {
    sim::set_date(2005, 12, 31);
    sim::type("\r52\r\r");
    run_program(run_station_menu);
    std::string paper = sim::printed_text();
    // The title line and the empty line end in two line breaks, 4 bytes, so the date line starts
    // right after them. Its 49 bytes are 37 spaces, 10 for the date and 2 for the line break.
    size_t third_line = paper.find("\r\n\r\n") + 4;
    EXPECT_EQ(paper.substr(third_line, 49), std::string(37, ' ') + "12-31-2005\r\n");
}

// A printer status byte and the error number it must lead to. In the last case 0x20 comes together
// with another bit and still gives 27.
struct PrinterTrouble {
    uint8_t status;
    int error;
};

class PrintAllPrinter : public ::testing::TestWithParam<PrinterTrouble> {};

TEST_P(PrintAllPrinter, FailsAtTheFirstHeaderByteAndRunsNothing) {
    // This suite does not use the Sequences fixture, so the reset and the environment are set up
    // here.
    sim::reset();
    sim::set_environment({"COMSPEC=/bin/kavorn-cmd"});
    sim::set_printer_status(0, GetParam().status);
    sim::type("\r52\r\r");
    Outcome o = run_program(run_station_menu);
    EXPECT_EQ(o.ending, Ending::ended);
    EXPECT_EQ(o.exit_code, 0);
    EXPECT_TRUE(sim::launches().empty());
    // One byte was offered and refused, with no second try, and the error ended the program before
    // the batch file could be launched.
    EXPECT_EQ(sim::printer_offers(), 1u);
    // The empty screen of the header's time, then the report on row 2.
    EXPECT_EQ(report_row(), 2);
    std::string expected = "Error " + std::to_string(GetParam().error) + " ";
    EXPECT_EQ(sim::row_text(2).substr(0, expected.size()), expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, PrintAllPrinter,
                         ::testing::Values(PrinterTrouble{0x01, 24}, PrinterTrouble{0x20, 27},
                                           PrinterTrouble{0x08, 57}, PrinterTrouble{0x30, 27}));

TEST_F(Sequences, FarewellShowsItsLinesForThreeSecondsThenClears) {
    std::vector<std::string> during;
    uint64_t shown_from = 0;
    sim::type("\r53\r");
    // Keys typed during the pause do not shorten it.
    sim::type_at(clock_tick * 10, "12\r");
    // Tick 20 is well inside the pause and after the keys sent at tick 10, so the lines seen here
    // have outlived those keys.
    sim::call_at(clock_tick * 20, [&] { during = sim::screen(); });
    Outcome o = run_program([&] {
        run_station_menu();
    });
    EXPECT_EQ(o.ending, Ending::ended);
    EXPECT_EQ(o.exit_code, 0);
    ASSERT_EQ(during.size(), 25u);
    EXPECT_EQ(during[10], "                             Thankyou for using");
    EXPECT_EQ(during[14], "                                K A V O R N");
    EXPECT_EQ(during[18], "                             B Y E    Y ' A L L");
    for (int r : {11, 12, 13, 15, 16, 17}) EXPECT_EQ(during[r], "") << r;
    // 55 tick boundaries from the first poll: the run ends 54 to 55 ticks in.
    EXPECT_GT(sim::now() - shown_from, 54 * clock_tick);
    // The first poll may fall anywhere within a tick, so the first boundary can come early. That
    // is why 55 boundaries take more than 54 whole ticks but no more than 55.
    EXPECT_LE(sim::now() - shown_from, 55 * clock_tick);
    for (const std::string& row : sim::screen()) EXPECT_EQ(row, "");
    EXPECT_EQ(sim::cursor_row(), 1);
    EXPECT_EQ(sim::cursor_column(), 1);
    EXPECT_TRUE(sim::cursor_shown());
}

TEST_F(Sequences, WrongChoiceSoundsTheAlarmInsideItsPauseThenTheMenuReturns) {
    std::vector<std::string> during;
    sim::type("\r99\r");
    sim::call_at(clock_tick * 5, [&] { during = sim::screen(); });
    Outcome o = run_program(run_station_menu);
    ASSERT_EQ(o.ending, Ending::idle);  // back at the menu prompt
    EXPECT_EQ(during[11], "                                 W R O N G !");
    EXPECT_EQ(sim::row_text(12).substr(0, 2), "  ");  // the menu is back
    EXPECT_EQ(sim::row_trimmed(2), screen_texts::menu_title);
    const auto& s = sim::speaker();
    // Six tones and the final silence. They cover 384 fast ticks from the first entry, 64 for each
    // tone.
    ASSERT_EQ(s.size(), 7u);
    EXPECT_EQ(s[0].time, fast_tick);
    EXPECT_EQ(s[6].time, fast_tick + 384 * fast_tick);
    // The menu came back at the 36th boundary after the pause's first poll.
    EXPECT_GT(sim::now(), 35 * clock_tick);
    EXPECT_LE(sim::now(), 36 * clock_tick);
}

TEST_F(Sequences, KeysTypedDuringTheAlarmAreTakenByTheNextPrompt) {
    sim::type("\r0\r");
    // Sent while the alarm's pause is running. The pause leaves the keys in the buffer, so the
    // menu's next prompt reads them as choice 5 and launches its batch file.
    sim::type_at(clock_tick * 3, "5\r");
    Outcome o = run_program(run_station_menu);
    ASSERT_EQ(o.ending, Ending::idle);
    ASSERT_EQ(sim::launches().size(), 1u);
    EXPECT_EQ(tail_text(sim::launches()[0]), "ca-tv.bat");
    EXPECT_GE(sim::launches()[0].time, 35 * clock_tick);  // not before the pause ended
}

TEST_F(Sequences, BreakDuringTheAlarmEndsWhenTheMenuIsDrawnAgain) {
    sim::type("\r0\r");
    // The pause does not look for a break, so all seven speaker entries are still made. The break
    // takes effect at a print after the first new line, which makes no break check; this is why
    // the cursor ends on row 2.
    sim::break_at(clock_tick * 3);
    Outcome o = run_program(run_station_menu);
    EXPECT_EQ(o.ending, Ending::ended);
    EXPECT_GT(sim::now(), 35 * clock_tick);  // the pause ran out first
    EXPECT_EQ(sim::speaker().size(), 7u);
    // The screen had been cleared and its first empty line written.
    for (const std::string& row : sim::screen()) EXPECT_EQ(row, "");
    EXPECT_EQ(sim::cursor_row(), 2);
    EXPECT_EQ(report_row(), 0);
}

TEST_F(Sequences, PrintAllRunsAgainAfterTheMenuComesBack) {
    // After the first print-all the menu is back at its prompt, so the second round needs no extra
    // Enter in front: just 52 and the confirming line.
    sim::type("\r52\r\r52\r\r");
    run_program(run_station_menu);
    EXPECT_EQ(sim::launches().size(), 2u);
    // One header is 117 bytes: the 60-character title, 4 for two line breaks, 37 spaces, 10 for
    // the date and 6 for three line breaks. Two rounds give 234.
    EXPECT_EQ(sim::printed_text().size(), 2 * (60 + 4 + 37 + 10 + 6));
}

}  // namespace

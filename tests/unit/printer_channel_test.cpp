#include <gtest/gtest.h>

#include "console/screen.h"
#include "sim_program.h"

namespace {

std::string chars(int n, char c = 'p') { return std::string(static_cast<size_t>(n), c); }

class PrinterChannel : public ::testing::Test {
protected:
    void SetUp() override { sim::reset(); }
};

TEST_F(PrinterChannel, HeaderLinesGoOutByteForByte) {
    std::vector<uint16_t> columns;
    run_program([&] {
        printer_print_string(chars(60, 'T'), here());
        columns.push_back(printer_column(0));
        printer_new_line(here());
        columns.push_back(printer_column(0));
        printer_new_line(here());
        printer_print_string(chars(37, ' '), here());
        columns.push_back(printer_column(0));
        printer_print_string("03-05-1999", here());
        columns.push_back(printer_column(0));
        printer_new_line(here());
        printer_new_line(here());
        printer_new_line(here());
        columns.push_back(printer_column(0));
    });
    EXPECT_EQ(sim::printed_text(), chars(60, 'T') + "\r\n\r\n" + chars(37, ' ') + "03-05-1999\r\n\r\n\r\n");
    EXPECT_EQ(columns, (std::vector<uint16_t>{60, 0, 37, 47, 0}));
}

TEST_F(PrinterChannel, EightyBytesBreakTheLineByThemselves) {
    run_program([] {
        printer_print_string(chars(80), here());
        printer_new_line(here());
    });
    EXPECT_EQ(sim::printed_text(), chars(80) + "\r\n\r\n");
}

// A text at a printer column: a text that fits no more on the line, but would
// on a line of its own, gets CR LF first; a longer one is broken where the
// line ends.
struct FitCase {
    uint16_t column;  // bytes already on the line
    int length;
    std::string printed;  // what the text gives
    uint16_t column_after;
};

class PrinterFit : public ::testing::TestWithParam<FitCase> {};

TEST_P(PrinterFit, BreakBeforeTheTextOrWhereTheLineEnds) {
    const FitCase& c = GetParam();
    sim::reset();
    run_program([&] {
        if (c.column > 0) printer_print_string(chars(c.column, 'a'), here());
        printer_print_string(chars(c.length, 'b'), here());
    });
    EXPECT_EQ(sim::printed_text(), chars(c.column, 'a') + c.printed) << c.column << ", " << c.length;
    EXPECT_EQ(printer_column(0), c.column_after) << c.column << ", " << c.length;
}

std::string b(int n) { return chars(n, 'b'); }
const std::string crlf = "\r\n";

INSTANTIATE_TEST_SUITE_P(
    Cases, PrinterFit,
    ::testing::Values(FitCase{0, 40, b(40), 40}, FitCase{0, 80, b(80) + crlf, 0}, FitCase{40, 50, crlf + b(50), 50},
                      // Longer than a line: no break first.
                      FitCase{50, 81, b(30) + crlf + b(51), 51}, FitCase{40, 40, b(40) + crlf, 0},
                      FitCase{41, 40, crlf + b(40), 40}, FitCase{79, 1, b(1) + crlf, 0},
                      // 80 bytes past column 1: the break comes first, none in the middle.
                      FitCase{1, 80, crlf + b(80) + crlf, 0}, FitCase{79, 80, crlf + b(80) + crlf, 0}));

struct StatusCase {
    uint8_t status;
    int error;  // 0: accepted
};

class PrinterStatus : public ::testing::TestWithParam<StatusCase> {};

TEST_P(PrinterStatus, BitsGiveErrorsInOrderOfPrecedence) {
    sim::reset();
    sim::set_printer_status(0, GetParam().status);
    int line = 0;
    bool returned = false;
    run_program([&] {
        clear_screen();
        line = __LINE__ + 1;
        printer_print_string("header", here());
        returned = true;
    });
    if (GetParam().error == 0) {
        EXPECT_TRUE(returned);
        EXPECT_EQ(sim::printed_text(), "header");
        EXPECT_EQ(report_row(), 0);
    } else {
        EXPECT_FALSE(returned);
        EXPECT_EQ(sim::printer_offers(), 1u);  // nothing after the failing byte
        EXPECT_EQ(sim::row_text(2).substr(0, report_text(GetParam().error, line).size()),
                  report_text(GetParam().error, line));
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, PrinterStatus,
                         ::testing::Values(StatusCase{0x90, 0}, StatusCase{0x10, 0}, StatusCase{0x40, 0},
                                           StatusCase{0x00, 0}, StatusCase{0x20, 27}, StatusCase{0x29, 27},
                                           StatusCase{0x08, 57}, StatusCase{0x09, 57}, StatusCase{0x01, 24},
                                           StatusCase{0xD1, 24}));

TEST_F(PrinterChannel, NewLineFailureIsReported) {
    sim::set_printer_status(0, 0x08, 3, 1);  // the line feed
    int line = 0;
    run_program([&] {
        printer_print_string("ab", here());
        line = __LINE__ + 1;
        printer_new_line(here());
    });
    EXPECT_EQ(sim::printer_offers(), 4u);
    EXPECT_NE(report_row(), 0);
    EXPECT_EQ(sim::row_text(report_row()).substr(0, report_text(57, line).size()), report_text(57, line));
}

// A port that writes a buffer at a time answers each byte ready and meets a
// failure only when it writes them: each step has its bytes written before
// it returns, so the step that sent the failing byte reports it.
TEST_F(PrinterChannel, HeldBytesAreWrittenByTheStepThatSentThem) {
    sim::hold_printer_bytes();
    sim::set_printer_status(0, 0x08, 63);  // the second byte of "date" on
    int line = 0;
    bool returned = false;
    run_program([&] {
        clear_screen();
        printer_print_string(chars(60, 'T'), here());
        printer_new_line(here());
        line = __LINE__ + 1;
        printer_print_string("date", here());
        returned = true;
    });
    EXPECT_FALSE(returned);
    EXPECT_EQ(sim::printed_text(), chars(60, 'T') + "\r\nd");
    EXPECT_EQ(sim::row_text(2).substr(0, report_text(57, line).size()), report_text(57, line));
}

TEST_F(PrinterChannel, FailedFitBreakIsNotActedOn) {
    // The printer times out on the fit-test break only; the text goes on.
    sim::set_printer_status(0, 0x01, 40, 2);
    bool returned = false;
    run_program([&] {
        printer_print_string(chars(40, 'a'), here());
        printer_print_string(chars(50, 'b'), here());
        returned = true;
    });
    EXPECT_TRUE(returned);
    EXPECT_EQ(sim::printed_text(), chars(40, 'a') + chars(50, 'b'));
    EXPECT_EQ(sim::printer_offers(), 92u);
}

TEST_F(PrinterChannel, FailedFitBreakThenFailingTextReportsAtTheFirstByte) {
    sim::set_printer_status(0, 0x20, 40);
    int line = 0;
    run_program([&] {
        clear_screen();
        printer_print_string(chars(40, 'a'), here());
        line = __LINE__ + 1;
        printer_print_string(chars(50, 'b'), here());
    });
    EXPECT_EQ(sim::printer_offers(), 43u);  // CR, LF, the first text byte
    EXPECT_EQ(sim::row_text(2).substr(0, report_text(27, line).size()), report_text(27, line));
}

TEST_F(PrinterChannel, PendingBreakEndsBeforeAnyByte) {
    Outcome o = run_program([] {
        sim::press_break();
        printer_new_line(here());  // does not look at the break
        printer_print_string("never", here());
    });
    EXPECT_EQ(o.exit_code, 0);
    EXPECT_EQ(sim::printed_text(), "\r\n");
    EXPECT_EQ(report_row(), 0);
}

TEST_F(PrinterChannel, OnlyTheFirstPrinterIsUsed) {
    run_program([] { printer_print_string("x", here()); });
    EXPECT_EQ(sim::printed_text(0), "x");
    EXPECT_EQ(sim::printed_text(1), "");
    EXPECT_EQ(sim::printed_text(2), "");
}

}  // namespace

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

TEST_F(PrinterChannel, TextThatDoesNotFitStartsANewLine) {
    run_program([] {
        printer_print_string(chars(40, 'a'), here());
        printer_print_string(chars(50, 'b'), here());
        printer_print_string(chars(81, 'c'), here());  // longer than a line: no break first
    });
    EXPECT_EQ(sim::printed_text(), chars(40, 'a') + "\r\n" + chars(50, 'b') + chars(30, 'c') + "\r\n" + chars(51, 'c'));
    EXPECT_EQ(printer_column(0), 51);
}

TEST_F(PrinterChannel, ControlCodesAreNotInterpreted) {
    run_program([] { printer_print_string("a\r\n\x0c\tb", here()); });
    EXPECT_EQ(sim::printed_text(), "a\r\n\x0c\tb");
    EXPECT_EQ(printer_column(0), 6);  // each byte one column
}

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

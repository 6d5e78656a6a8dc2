// Whole lists to the printer (print-all), and the screen for a list that
// cannot be read, on the simulated machine.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "platform/sim/sim.h"
#include "tools/view/print_lists.h"
#include "tools/view/unreadable_list.h"

namespace fs = std::filesystem;

namespace {

// Runs view::print_lists on files in a temporary folder and compares the bytes that reach the
// simulated printer, the messages on stderr and the value returned. The fixture writes two short
// lists before each test, one with CR LF ends and one with LF, and removes the folder afterwards.
// The printer and its faults are state of the simulated machine, so the machine is reset first. A
// separate group calls view::show_unreadable and checks the screen it draws and what ends its
// wait.
class PrintLists : public testing::Test {
protected:
    fs::path dir;

    void SetUp() override
    {
        sim::reset();
        dir = fs::path(testing::TempDir()) / ("kavorn-view-" + std::to_string(std::random_device()()));
        fs::create_directories(dir);
        write("a.txt", "A list\r\n---\r\nA1\r\n---\r\n1 station\r\n");
        write("b.txt", "B list\n---\nB1\nB2\n---\n2 stations\n");  // edited: LF ends
    }
    void TearDown() override { fs::remove_all(dir); }

    void write(const char* name, const std::string& text)
    {
        // Binary mode keeps the line ends as given on every platform. The stream is a temporary
        // that closes at the end of the statement, so the file is complete before print_lists
        // opens it.
        std::ofstream(dir / name, std::ios::binary) << text;
    }
    std::string path(const char* name) const { return (dir / name).string(); }
};

TEST_F(PrintLists, EachListOnANewPageAsOneStream)
{
    testing::internal::CaptureStderr();
    EXPECT_EQ(view::print_lists({path("a.txt"), path("b.txt"), path("a.txt")}), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    std::string a = "A list\r\n---\r\nA1\r\n---\r\n1 station\r\n";
    // This list was written with LF ends but is printed with CR LF. A form feed follows each list,
    // the last one too.
    std::string b = "B list\r\n---\r\nB1\r\nB2\r\n---\r\n2 stations\r\n";
    EXPECT_EQ(sim::printed_text(), a + "\f" + b + "\f" + a + "\f");
}

TEST_F(PrintLists, OneList)
{
    EXPECT_EQ(view::print_lists({path("b.txt")}), 0);
    EXPECT_EQ(sim::printed_text(), "B list\r\n---\r\nB1\r\nB2\r\n---\r\n2 stations\r\n\f");
}

TEST_F(PrintLists, MissingListPrintsNothing)
{
    testing::internal::CaptureStderr();
    EXPECT_EQ(view::print_lists({path("a.txt"), path("gone.txt")}), 1);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("cannot read " + path("gone.txt") + ": No such file or directory"),
              std::string::npos)
        << err;
    // a.txt can be read and comes first, yet nothing of it is sent: a list that is missing must be
    // noticed before the first byte goes out.
    EXPECT_EQ(sim::printer_offers(), 0u);
}

TEST_F(PrintLists, NoListsIsAnError)
{
    testing::internal::CaptureStderr();
    EXPECT_EQ(view::print_lists({}), 1);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("--print needs"), std::string::npos);
}

struct PrinterCase {
    uint8_t status;
    const char* message;
};

class PrintListsPrinter : public PrintLists, public testing::WithParamInterface<PrinterCase> {};

TEST_P(PrintListsPrinter, StopsAtTheFirstFailedByte)
{
    sim::set_printer_status(0, GetParam().status, 10);
    testing::internal::CaptureStderr();
    EXPECT_EQ(view::print_lists({path("a.txt"), path("b.txt")}), 1);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find(GetParam().message), std::string::npos) << err;
    // Ten bytes are taken and the eleventh is refused; nothing more is offered and b.txt is not
    // begun.
    EXPECT_EQ(sim::printer_offers(), 11u);
}

INSTANTIATE_TEST_SUITE_P(Cases, PrintListsPrinter,
                         testing::Values(PrinterCase{0x30, "printer out of paper"},
                                         PrinterCase{0x18, "printer I/O error"},
                                         PrinterCase{0x01, "printer time-out"}));

TEST(UnreadableList, SaysSoOnTheScreenUntilAKey)
{
    sim::reset();
    try {
        view::show_unreadable("cannot read dc-tv.txt: No such file or directory");
        ADD_FAILURE() << "did not wait for a key";
    } catch (const sim::Idle&) {
    }
    EXPECT_EQ(sim::row_trimmed(12), " kavorn-view: cannot read dc-tv.txt: No such file or directory");
    EXPECT_EQ(sim::row_trimmed(25), " Press any key to return");
    EXPECT_FALSE(sim::cursor_shown());

    sim::reset();
    // x ends the wait, and y must be left for whatever reads keys next.
    sim::type("xy");
    view::show_unreadable("gone");
    EXPECT_EQ(sim::keys_waiting(), 1u);

    sim::reset();
    sim::break_at(sim::now() + sim::seconds(1));
    view::show_unreadable("gone");
    EXPECT_FALSE(sim::break_hook_installed());
}

// On the terminal's whole height; a resize redraws it and is no key.
TEST(UnreadableList, FollowsTheTerminalsSize)
{
    sim::reset();
    sim::set_terminal_size(24, 80);
    sim::resize_at(sim::seconds(1), 30, 100);
    try {
        view::show_unreadable("gone");
        ADD_FAILURE() << "a resize ended the wait";
    } catch (const sim::Idle&) {
    }
    EXPECT_EQ(sim::rows(), 30);
    // The message stands at half the height: row 12 of 25 in the test above, row 15 of 30 here.
    EXPECT_EQ(sim::row_trimmed(15), " kavorn-view: gone");
    EXPECT_EQ(sim::row_trimmed(30), " Press any key to return");
}

}  // namespace

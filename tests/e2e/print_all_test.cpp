// Choice 52 through the real programs: the confirmation screen, the header
// on the printer, printall.bat's lists after it in the same job, and the
// printers that fail.

#include <signal.h>
#include <sys/stat.h>  // mkfifo

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "harness.h"
#include "menu_steps.h"

namespace {

using e2e::Session;
using menu_steps::at_prompt;
using menu_steps::choose;
using menu_steps::print_all_header;
using menu_steps::reach_menu;


using screen_texts::list_stems;

// Today as MM-DD-YYYY in UTC, the zone the program under test is given.
std::string utc_date() {
    std::time_t now = std::time(nullptr);
    std::tm t{};
    gmtime_r(&now, &t);
    char text[16];
    std::strftime(text, sizeof text, "%m-%d-%Y", &t);
    return text;
}

// The menu over a stations folder as shipped: the batch files, and the
// lists imported from the FCC's list.
class PrintAll : public testing::Test {
protected:
    e2e::TempDir dir;
    std::string lists;  // what printall.bat prints: each list, then a form feed
    std::string date_before;

    void SetUp() override {
        e2e::lay_out_stations(dir.path());
        for (const char* stem : list_stems) lists += e2e::read_file(dir.file(std::string(stem) + ".txt")) + "\f";
        date_before = utc_date();
    }

    e2e::Launch menu(const std::string& printer) {
        e2e::Launch launch = e2e::program_launch("kavorn", dir.path());
        e2e::set_variable(launch.environment, "COMSPEC", e2e::program_path("kavorn-cmd"));
        e2e::set_variable(launch.environment, "KAVORN_PRINTER", printer);
        e2e::set_variable(launch.environment, "TZ", "UTC");
        return launch;
    }

    // The header of today (of either day, should midnight pass meanwhile),
    // then every list.
    testing::AssertionResult printed_all(const std::string& printed) {
        for (const std::string& date : {date_before, utc_date()})
            if (printed == print_all_header(date) + lists) return testing::AssertionSuccess();
        return testing::AssertionFailure() << printed.size() << " bytes, expected "
                                           << print_all_header(date_before).size() << " of header and "
                                           << lists.size() << " of lists; they begin \""
                                           << printed.substr(0, 200) << "\"";
    }

    // 52, the confirmation screen checked, "ok" typed and ENTER.
    void confirm(Session& s) {
        ASSERT_TRUE(reach_menu(s));
        ASSERT_TRUE(choose(s, "52"));
        ASSERT_TRUE(s.wait_until([&] { return s.cursor_row() == 15 && s.cursor_column() == 1 && s.cursor_visible(); },
                                 "the confirmation prompt"));
        std::vector<std::string> expected(25);
        expected[11] = screen_texts::print_all_pages;
        expected[13] = screen_texts::print_all_ready;
        EXPECT_TRUE(menu_steps::same_screen(s.screen(), expected)) << s.screen_dump();
        s.type("ok");
        ASSERT_TRUE(s.wait_cursor(15, 3));
        EXPECT_EQ(s.row(15), "ok");
        s.press("Enter");
    }
};

TEST_F(PrintAll, FileGetsTheHeaderThenEveryList) {
    Session s(menu(dir.file("printer.out")));
    ASSERT_NO_FATAL_FAILURE(confirm(s));
    ASSERT_TRUE(at_prompt(s));
    EXPECT_TRUE(printed_all(e2e::read_file(dir.file("printer.out"))));
}

// The header and the lists that the launched programs print are one run
// of the print command, the header first.
TEST_F(PrintAll, PrintCommandGetsItAllAsOneJob) {
    std::string queue = dir.file("queue");
    std::filesystem::create_directory(queue);
    Session s(menu("|" + e2e::helper_path("fake_lp") + " " + queue));
    ASSERT_NO_FATAL_FAILURE(confirm(s));
    ASSERT_TRUE(at_prompt(s));
    // The job ends once the menu waits for the user; the queue then files it.
    ASSERT_TRUE(s.wait_until([&] { return std::filesystem::exists(queue + "/job-1"); }, "the print job"));
    EXPECT_TRUE(printed_all(e2e::read_file(queue + "/job-1")));
    EXPECT_FALSE(std::filesystem::exists(queue + "/job-2"));
}

// A print command that never reads (KAVORN_PRINTER '|sleep 1000', say):
// printall.bat's lists fill the pipe, the printer's deadline passes and the
// lists stop with a time-out; the menu comes back, and when it ends the
// command it started is ended too, however long it meant to run.
TEST_F(PrintAll, CommandThatNeverReadsOutlivesNothing) {
    Session s(menu("|echo $$ >group; sleep 1000"));
    ASSERT_NO_FATAL_FAILURE(confirm(s));
    bool back = s.wait_until([&] { return menu_steps::prompt_shown(s); }, "the menu again", std::chrono::seconds(60));
    int group = std::atoi(e2e::read_file(dir.file("group")).c_str());
    ASSERT_GT(group, 0) << "the command never started";
    if (back && choose(s, "53")) {
        EXPECT_TRUE(s.exits_with(0, std::chrono::seconds(60)));
        EXPECT_NE(s.screen_dump().find("kavorn: the print command \"echo $$ >group; sleep 1000\" was still running"),
                  std::string::npos)
            << s.screen_dump();
    } else {
        ADD_FAILURE() << s.screen_dump();
    }
    EXPECT_TRUE(s.wait_until([&] { return e2e::live_group_members(group).empty(); }, "the command's group to end"));
    if (!e2e::live_group_members(group).empty()) kill(-group, SIGKILL);
}

// ---- printers that fail ------------------------------------------------------

struct FaultCase {
    const char* name;
    const char* printer;  // nullptr: KAVORN_PRINTER unset
    int error;
};

class PrintAllFault : public PrintAll, public testing::WithParamInterface<FaultCase> {};

// The first header byte fails: the report on a cleared screen, exit code
// 0, the terminal as it was, and printall.bat never started.
TEST_P(PrintAllFault, EndsWithTheReportBeforePrintallRuns) {
    const FaultCase& c = GetParam();
    if (!c.printer)
        for (const char* device : {"/dev/usb/lp0", "/dev/lp0"})
            if (std::filesystem::exists(device)) GTEST_SKIP() << device << " exists: an unset printer would be it";
    const std::string report = menu_steps::error_report(c.error, call_site::print_all_title);

    mkfifo(dir.file("fifo").c_str(), 0644);
    e2e::Launch launch = menu(c.printer ? c.printer : "");
    if (!c.printer) e2e::unset_variable(launch.environment, "KAVORN_PRINTER");
    std::string log = dir.file("comspec.log");
    e2e::set_variable(launch.environment, "COMSPEC", e2e::helper_path("fake_comspec"));
    e2e::set_variable(launch.environment, "FAKE_COMSPEC_LOG", log);
    Session s(launch);
    ASSERT_NO_FATAL_FAILURE(confirm(s));
    ASSERT_TRUE(s.exits_with(0));

    std::vector<std::string> expected(25);
    expected[1] = menu_steps::trimmed(report);
    EXPECT_TRUE(menu_steps::same_screen(s.screen(), expected)) << s.screen_dump();
    EXPECT_TRUE(e2e::ended_on_fresh_line_after(s, 2, static_cast<int>(report.size()) + 1));
    EXPECT_TRUE(menu_steps::mode_restored(s));
    EXPECT_TRUE(e2e::read_comspec_log(log).empty()) << "printall.bat was started";
}

INSTANTIATE_TEST_SUITE_P(
    Printers, PrintAllFault,
    testing::Values(FaultCase{"Unset", nullptr, 24}, FaultCase{"Empty", "", 24},
                    FaultCase{"DeviceFull", "/dev/full", 27},
                    FaultCase{"FileInAMissingFolder", "no-such-folder/printer.out", 57},
                    FaultCase{"FifoWithoutReader", "fifo", 57}),
    [](const testing::TestParamInfo<FaultCase>& info) { return std::string(info.param.name); });

// A print command that is gone before it reads: a byte written after it has
// gone fails with the I/O error; bytes that the pipe took before that are
// lost with it, so the program may also go on to the launch.  Either way no
// signal ends it, nothing hangs, and it ends as it should.
struct GoneCase {
    const char* name;
    const char* printer;
};

class PrintCommandGone : public PrintAll, public testing::WithParamInterface<GoneCase> {};

TEST_P(PrintCommandGone, NeitherEndsTheProgramNorHangs) {
    const std::string report = menu_steps::trimmed(menu_steps::error_report(57, call_site::print_all_title));
    Session s(menu(GetParam().printer));
    ASSERT_NO_FATAL_FAILURE(confirm(s));
    ASSERT_TRUE(s.wait_until([&] { return s.ended() || menu_steps::prompt_shown(s); },
                             "the error report or the menu again"));
    if (s.ended()) {
        ASSERT_TRUE(s.exits_with(0));
        EXPECT_EQ(s.row(2), report) << s.screen_dump();
    } else {
        ASSERT_TRUE(choose(s, "53"));
        ASSERT_TRUE(s.wait_row(15, "                                K A V O R N"));
        ASSERT_TRUE(s.exits_with(0));
    }
    EXPECT_TRUE(menu_steps::mode_restored(s));
}

INSTANTIATE_TEST_SUITE_P(
    Commands, PrintCommandGone,
    // The missing command's complaint is sent away: where such words land is
    // the next test's concern, and here they would come at a moment of the
    // shell's choosing.
    testing::Values(GoneCase{"Missing", "|no-such-print-command 2>/dev/null"}, GoneCase{"ExitsAtOnce", "|exit 0"}),
    [](const testing::TestParamInfo<GoneCase>& info) { return std::string(info.param.name); });

// A print command speaks up when its job ends (lp naming a queue that does
// not exist, say), which is when the menu is already back.  Its words must
// not be written over the menu behind the program's back: the menu stays
// whole and typing still echoes at the prompt.
TEST_F(PrintAll, PrintCommandsWordsDoNotLandOnTheMenu) {
    std::string said = dir.file("said");
    e2e::Launch launch = menu("|cat >/dev/null; echo 'lp: no such queue' >&2; : >" + said);
    e2e::set_variable(launch.environment, "COMSPEC", e2e::helper_path("fake_comspec"));
    Session s(launch);
    ASSERT_NO_FATAL_FAILURE(confirm(s));
    ASSERT_TRUE(at_prompt(s));
    ASSERT_TRUE(s.wait_until([&] { return std::filesystem::exists(said); }, "the print command's words"));
    s.type("9");
    EXPECT_TRUE(at_prompt(s, "9"));
}

}  // namespace

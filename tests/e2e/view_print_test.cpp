// kavorn-view --print and printall.bat: whole lists to the printer, each on
// a new page, as one job; and print commands that fail, stop reading or
// take their time.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "harness.h"
#include "tests/screen_texts.h"

namespace {

using screen_texts::list_stems;

const std::string a_list = "A list\r\n---\r\nA1\r\n---\r\n1 station\r\n";
const std::string b_list = "B list\r\n---\r\nB1\r\nB2\r\n---\r\n2 stations\r\n";

e2e::Launch print_launch(const e2e::TempDir& dir, std::vector<std::string> files)
{
    e2e::Launch launch = e2e::program_launch("kavorn-view", dir.path());
    launch.argv.push_back("--print");
    launch.argv.insert(launch.argv.end(), files.begin(), files.end());
    e2e::set_variable(launch.environment, "KAVORN_PRINTER", dir.file("printer.out"));
    return launch;
}

class ViewPrint : public testing::Test {
protected:
    e2e::TempDir dir;
    void SetUp() override
    {
        e2e::write_file(dir.file("a.txt"), a_list);
        e2e::write_file(dir.file("b.txt"), b_list);
    }
};

TEST_F(ViewPrint, ListsOneAfterTheOtherEachOnANewPage)
{
    e2e::Session s(print_launch(dir, {"a.txt", "b.txt"}));
    ASSERT_TRUE(s.exits_with(0));
    EXPECT_EQ(e2e::read_file(dir.file("printer.out")), a_list + "\f" + b_list + "\f");
    EXPECT_TRUE(e2e::mode_restored(s));
}

TEST_F(ViewPrint, IntoAPrintQueueAsOneJob)
{
    e2e::Launch launch = print_launch(dir, {"a.txt", "b.txt", "a.txt"});
    e2e::set_variable(launch.environment, "KAVORN_PRINTER",
                      "|" + e2e::helper_path("fake_lp") + " " + dir.path());
    e2e::Session s(launch);
    ASSERT_TRUE(s.exits_with(0));
    EXPECT_EQ(e2e::read_file(dir.file("job-1")), a_list + "\f" + b_list + "\f" + a_list + "\f");
    EXPECT_EQ(e2e::read_file(dir.file("job-2")), "");
}

struct Fault {
    const char* name;
    std::vector<std::string> files;
    const char* printer;  // nullptr: the file printer
    const char* message;
};

class ViewPrintFault : public ViewPrint, public testing::WithParamInterface<Fault> {};

TEST_P(ViewPrintFault, ExitsOneWithTheReason)
{
    e2e::Launch launch = print_launch(dir, GetParam().files);
    if (GetParam().printer)
        e2e::set_variable(launch.environment, "KAVORN_PRINTER", GetParam().printer);
    e2e::Session s(launch);
    ASSERT_TRUE(s.exits_with(1));
    EXPECT_NE(s.screen_dump().find(GetParam().message), std::string::npos) << s.screen_dump();
    if (!GetParam().printer) {
        EXPECT_EQ(e2e::read_file(dir.file("printer.out")), "") << "printed despite the fault";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ViewPrintFault,
    testing::Values(
        Fault{"missing_list", {"a.txt", "gone.txt"}, nullptr,
              "kavorn-view: cannot read gone.txt: No such file or directory; nothing printed"},
        Fault{"printer_full", {"a.txt"}, "/dev/full", "kavorn-view: printer out of paper; printing stopped"},
        Fault{"no_printer", {"a.txt"}, "", "kavorn-view: printer time-out; printing stopped"}),
    [](const auto& info) { return std::string(info.param.name); });

// How often the screen's text holds `text`; a full row runs on into the next.
size_t times_shown(const e2e::Session& s, const std::string& text)
{
    std::string all;
    for (const std::string& row : s.screen())
        all += int(row.size()) < s.columns() ? row + "\n" : row;
    size_t count = 0;
    for (size_t at = all.find(text); at != std::string::npos; at = all.find(text, at + 1))
        ++count;
    return count;
}

// A print command that fails fails the printing: printall.bat can tell.
TEST_F(ViewPrint, CommandThatFailsExitsOneAndIsToldOnce)
{
    e2e::Launch launch = print_launch(dir, {"a.txt"});
    e2e::set_variable(launch.environment, "KAVORN_PRINTER", "|cat >/dev/null; exit 4");
    e2e::Session s(launch);
    ASSERT_TRUE(s.exits_with(1));
    EXPECT_EQ(times_shown(s, "kavorn-view: the print command \"cat >/dev/null; exit 4\" ended with status 4"), 1u)
        << s.screen_dump();
}

// A command that never reads: once the pipe is full nothing moves, and past
// the printer's deadline printing stops with a time-out and the command's
// whole process group is ended.
TEST_F(ViewPrint, CommandThatStopsReadingTimesOutAndIsEnded)
{
    std::string big = "Big list\r\n---\r\n";
    for (int i = 0; i < 2000; ++i)
        big += "K" + std::to_string(1000 + i) + "-TV    7  A TOWN WITH A LONG NAME FOR A LONG ROW\r\n";
    e2e::write_file(dir.file("big.txt"), big + "---\r\n2000 stations\r\n");
    e2e::Launch launch = print_launch(dir, {"big.txt"});
    e2e::set_variable(launch.environment, "KAVORN_PRINTER", "|echo $$ >group; sleep 1000 & sleep 1000");
    e2e::Session s(launch);
    bool ended = s.exits_with(1, std::chrono::seconds(60));
    int group = std::atoi(e2e::read_file(dir.file("group")).c_str());
    ASSERT_GT(group, 0) << "the command never started";
    EXPECT_TRUE(ended) << s.screen_dump();
    EXPECT_EQ(times_shown(s, "kavorn-view: printer time-out; printing stopped"), 1u) << s.screen_dump();
    EXPECT_EQ(times_shown(s, "kavorn-view: the print command \"echo $$ >group; sleep 1000 & sleep 1000\" took "
                             "nothing for 10 s and was stopped"),
              1u)
        << s.screen_dump();
    EXPECT_TRUE(s.wait_until([&] { return e2e::live_group_members(group).empty(); }, "the command's group to end"));
    if (!e2e::live_group_members(group).empty())
        kill(-group, SIGKILL);
}

// After P the page's command may still be at work when the user quits; the
// end waits for it, and says so meanwhile.  The command here finishes only
// when the test lets it.
TEST_F(ViewPrint, QuitWhileThePageIsPrintedSaysSo)
{
    std::string gate = dir.file("gate");
    ASSERT_EQ(mkfifo(gate.c_str(), 0600), 0);
    e2e::Launch launch = e2e::program_launch("kavorn-view", dir.path());
    launch.argv.push_back("a.txt");
    e2e::set_variable(launch.environment, "KAVORN_PRINTER", "|cat >page.out; read go <gate");
    e2e::Session s(launch);
    ASSERT_TRUE(s.wait_row_contains(25, "P print"));
    s.type("P");
    ASSERT_TRUE(s.wait_row_contains(25, "page sent to the printer"));
    s.type("q");
    EXPECT_TRUE(s.wait_row_contains(25, "the page is being printed"));
    EXPECT_FALSE(s.ended());
    int writer = -1;  // the command opens the gate once its cat has the whole page
    EXPECT_TRUE(s.wait_until([&] { return (writer = open(gate.c_str(), O_WRONLY | O_NONBLOCK)) >= 0 || s.ended(); },
                             "the command at its gate"));
    if (writer >= 0) {
        EXPECT_EQ(write(writer, "\n", 1), 1);
        close(writer);
    }
    ASSERT_TRUE(s.exits_with(0));
    EXPECT_EQ(e2e::read_file(dir.file("page.out")), a_list + "\f");
}

// No list to print is a wrong command line, told as every program tells one.
TEST_F(ViewPrint, NoListsIsAWrongCommandLine)
{
    e2e::Session s(print_launch(dir, {}));
    ASSERT_TRUE(s.exits_with(2));
    EXPECT_NE(s.screen_dump().find("kavorn-view: --print needs at least one list file"), std::string::npos)
        << s.screen_dump();
    EXPECT_NE(s.screen_dump().find("Try 'kavorn-view --help' for more information."), std::string::npos)
        << s.screen_dump();
    EXPECT_EQ(e2e::read_file(dir.file("printer.out")), "");
}

// As choice 52 runs it: printall.bat through the command interpreter, over
// the lists as shipped, into the job the menu has opened.
TEST_F(ViewPrint, PrintAllBatchFilePrintsEveryStateInMenuOrder)
{
    e2e::lay_out_stations(dir.path());
    e2e::Launch launch = e2e::program_launch("kavorn-cmd", dir.path());
    launch.argv.insert(launch.argv.end(), {"/C", "printall.bat"});
    e2e::set_variable(launch.environment, "KAVORN_PRINTER", dir.file("printer.out"));
    e2e::Session s(launch);
    ASSERT_TRUE(s.exits_with(0));

    std::string printed = e2e::read_file(dir.file("printer.out"));
    std::string expected;
    for (const char* stem : list_stems)
        expected += e2e::read_file(dir.file(std::string(stem) + ".txt")) + "\f";
    EXPECT_EQ(printed, expected);
    EXPECT_EQ(std::count(printed.begin(), printed.end(), '\f'), 51);
}

}  // namespace

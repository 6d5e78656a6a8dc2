// kavorn-view --print and printall.bat: whole lists to the printer, each on
// a new page, as one job.
#include <algorithm>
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
        Fault{"no_lists", {}, nullptr, "--print needs at least one list file"},
        Fault{"printer_full", {"a.txt"}, "/dev/full", "kavorn-view: printer out of paper; printing stopped"},
        Fault{"no_printer", {"a.txt"}, "", "kavorn-view: printer time-out; printing stopped"}),
    [](const auto& info) { return std::string(info.param.name); });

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

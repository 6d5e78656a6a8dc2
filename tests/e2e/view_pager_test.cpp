// kavorn-view in a terminal: paging, finding, printing the page shown,
// quitting, and a list that cannot be read.
#include <cstdio>
#include <string>
#include <vector>

#include "harness.h"

namespace {

const std::string title = "Testland television stations";
const std::string headings = "CALL       CH  CITY OF LICENSE";
const std::string ruler = "---------  --  ---------------";

std::string station(int i)
{
    char row[64];
    std::snprintf(row, sizeof row, "K%03d-TV    %2d  %s", i, 2 + i % 50, i % 10 ? "OAKDALE" : "SPRINGFIELD");
    return row;
}

// A made-up list of 60 stations, as the importer lays one out.
std::string list_text()
{
    std::string text = title + "\r\n" + headings + "\r\n" + ruler + "\r\n";
    for (int i = 1; i <= 60; ++i)
        text += station(i) + "\r\n";
    return text + ruler + "\r\n60 stations\r\n";
}

e2e::Launch view_launch(const e2e::TempDir& dir, const std::string& file = "list.txt")
{
    e2e::Launch launch = e2e::program_launch("kavorn-view", dir.path());
    launch.argv.push_back(file);
    e2e::set_variable(launch.environment, "KAVORN_PRINTER", dir.file("printer.out"));
    return launch;
}

class ViewPager : public testing::Test {
protected:
    e2e::TempDir dir;
    void SetUp() override { e2e::write_file(dir.file("list.txt"), list_text()); }
};

TEST_F(ViewPager, TopStaysRowsScrollStatusAtTheBottom)
{
    e2e::Session s(view_launch(dir));
    ASSERT_TRUE(s.wait_row_contains(25, "rows 1-21 of 60"));
    EXPECT_EQ(s.row(1), title);
    EXPECT_EQ(s.row(2), headings);
    EXPECT_EQ(s.row(3), ruler);
    EXPECT_EQ(s.row(4), station(1));
    EXPECT_EQ(s.row(24), station(21));
    EXPECT_NE(s.row(25).find("P print  Q quit"), std::string::npos) << s.screen_dump();
    EXPECT_FALSE(s.cursor_visible());
    EXPECT_NE(s.cell(25, 1).bg, s.cell(4, 1).bg) << "status line not set apart";
}

struct Paging {
    const char* name;
    std::vector<const char*> keys;
    const char* status;
    int first;  // station on row 4
};

class ViewPaging : public ViewPager, public testing::WithParamInterface<Paging> {};

TEST_P(ViewPaging, KeysScroll)
{
    e2e::Session s(view_launch(dir));
    ASSERT_TRUE(s.wait_row_contains(25, "rows 1-21 of 60"));
    for (const char* key : GetParam().keys)
        s.press(key);
    ASSERT_TRUE(s.wait_row_contains(25, GetParam().status));
    EXPECT_EQ(s.row(4), station(GetParam().first)) << s.screen_dump();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ViewPaging,
    testing::Values(Paging{"page_down", {"PgDn"}, "rows 22-42 of 60", 22},
                    Paging{"space", {"Space", "Space"}, "rows 42-60 of 60", 42},
                    Paging{"down_down_up", {"Down", "Down", "Up"}, "rows 2-22 of 60", 2},
                    Paging{"end", {"End"}, "rows 42-60 of 60", 42},
                    Paging{"end_page_up", {"End", "PgUp"}, "rows 21-41 of 60", 21},
                    Paging{"end_home", {"End", "Home"}, "rows 1-21 of 60", 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ViewPager, LastPageShowsTheCount)
{
    e2e::Session s(view_launch(dir));
    ASSERT_TRUE(s.wait_row_contains(25, "rows 1-21 of 60"));
    s.press("End");
    ASSERT_TRUE(s.wait_row(24, "60 stations"));
    EXPECT_EQ(s.row(23), ruler);
    EXPECT_EQ(s.row(22), station(60));
}

TEST_F(ViewPager, FindsForwardAndAgain)
{
    e2e::Session s(view_launch(dir));
    ASSERT_TRUE(s.wait_row_contains(25, "rows 1-21 of 60"));
    s.type("/");
    ASSERT_TRUE(s.wait_row(25, " Find:"));
    EXPECT_TRUE(s.cursor_visible());
    s.type("springfield");
    ASSERT_TRUE(s.wait_row(25, " Find: springfield"));
    EXPECT_EQ(s.cursor_column(), 19);
    s.press("Enter");
    ASSERT_TRUE(s.wait_row_contains(25, "found \"springfield\" on row 10"));
    EXPECT_FALSE(s.cursor_visible());
    EXPECT_EQ(s.cell(13, 1).bg, s.cell(25, 1).bg) << "found row not marked";
    s.type("nn");
    ASSERT_TRUE(s.wait_row_contains(25, "on row 30"));
    EXPECT_EQ(s.row(4), station(30));
    s.type("/zzz");
    s.press("Enter");
    ASSERT_TRUE(s.wait_row_contains(25, "\"zzz\" not found below"));
}

TEST_F(ViewPager, PPrintsThePageShownToThePrinter)
{
    e2e::Session s(view_launch(dir));
    ASSERT_TRUE(s.wait_row_contains(25, "rows 1-21 of 60"));
    s.press("PgDn");
    ASSERT_TRUE(s.wait_row_contains(25, "rows 22-42 of 60"));
    s.type("P");
    ASSERT_TRUE(s.wait_row_contains(25, "page sent to the printer"));
    std::string page = title + "\r\n" + headings + "\r\n" + ruler + "\r\n";
    for (int i = 22; i <= 42; ++i)
        page += station(i) + "\r\n";
    EXPECT_EQ(e2e::read_file(dir.file("printer.out")), page + "\f");
    s.type("q");
    ASSERT_TRUE(s.exits_with(0));
}

TEST_F(ViewPager, PrinterFaultIsToldOnTheStatusLine)
{
    e2e::Launch launch = view_launch(dir);
    e2e::set_variable(launch.environment, "KAVORN_PRINTER", "/dev/full");
    e2e::Session s(launch);
    ASSERT_TRUE(s.wait_row_contains(25, "rows 1-21 of 60"));
    s.type("p");
    ASSERT_TRUE(s.wait_row_contains(25, "not printed: printer out of paper"));
}

struct Quit {
    const char* name;
    const char* bytes;
};

class ViewQuit : public ViewPager, public testing::WithParamInterface<Quit> {};

TEST_P(ViewQuit, EndsWithTheTerminalAsItWas)
{
    e2e::Session s(view_launch(dir));
    ASSERT_TRUE(s.wait_row_contains(25, "rows 1-21 of 60"));
    s.type(GetParam().bytes);
    ASSERT_TRUE(s.exits_with(0));
    EXPECT_TRUE(e2e::mode_restored(s));
    EXPECT_TRUE(s.cursor_visible());
}

INSTANTIATE_TEST_SUITE_P(Cases, ViewQuit,
                         testing::Values(Quit{"q", "Q"}, Quit{"escape", "\x1b"},
                                         Quit{"break_key", "\x1c"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ViewPager, MissingListIsToldUntilAKey)
{
    e2e::Session s(view_launch(dir, "gone.txt"));
    ASSERT_TRUE(s.wait_row(25, " Press any key to return"));
    EXPECT_EQ(s.row(12), " kavorn-view: cannot read gone.txt: No such file or directory");
    s.press("Enter");
    ASSERT_TRUE(s.exits_with(1));
    EXPECT_TRUE(e2e::mode_restored(s));
}

// As the menu starts it: the state's batch file through the command interpreter.
TEST_F(ViewPager, StateBatchFileShowsItsList)
{
    e2e::write_file(dir.file("dc-tv.bat"), e2e::read_file(e2e::source_path("stations/dc-tv.bat")));
    e2e::write_file(dir.file("dc-tv.txt"), list_text());
    e2e::Launch launch = e2e::program_launch("kavorn-cmd", dir.path());
    launch.argv.insert(launch.argv.end(), {"/C", "dc-tv.bat"});
    e2e::Session s(launch);
    ASSERT_TRUE(s.wait_row_contains(25, "rows 1-21 of 60"));
    EXPECT_EQ(s.row(1), title);
    s.type("q");
    ASSERT_TRUE(s.exits_with(0));
}

}  // namespace

namespace {

// The FCC's own list, as the project ships it: imported, then the largest
// state's list paged to its end.
TEST(ViewRealList, TexasFromTheImporterPagesToItsCount)
{
    std::string csv = e2e::fcc_list();
    ASSERT_FALSE(e2e::read_file(csv).empty()) << csv;
    e2e::TempDir dir;
    e2e::Launch import = e2e::program_launch("kavorn-import", dir.path());
    import.argv.insert(import.argv.end(), {"-o", dir.path(), csv});
    {
        e2e::Session s(import);
        ASSERT_TRUE(s.exits_with(0));
    }
    e2e::Launch launch = e2e::program_launch("kavorn-view", dir.path());
    launch.argv.push_back("tex-tv.txt");
    e2e::Session s(launch);
    ASSERT_TRUE(s.wait_row_contains(25, "rows 1-21 of 169"));
    EXPECT_EQ(s.row(1), "Texas television stations");
    EXPECT_EQ(s.row(2).substr(0, 8), "CALL    ");
    s.press("End");
    ASSERT_TRUE(s.wait_row(24, "169 stations"));
    EXPECT_NE(s.row(25).find("rows 151-169 of 169"), std::string::npos) << s.screen_dump();
    s.type("/kvue");
    s.press("Enter");
    ASSERT_TRUE(s.wait_row_contains(25, "\"kvue\" not found below"));
    s.press("Home");
    s.type("/kvue");
    s.press("Enter");
    ASSERT_TRUE(s.wait_row_contains(25, "found \"kvue\" on row"));
    s.type("q");
    ASSERT_TRUE(s.exits_with(0));
}

}  // namespace

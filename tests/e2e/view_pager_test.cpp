// kavorn-view in a terminal: paging, finding, printing the page shown,
// quitting, and a list that cannot be read.
#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include "harness.h"

namespace {

// These three lines stay on rows 1 to 3 while the rest scrolls, so the tests read the first
// station shown from row 4. With the status line on row 25, a 25-row terminal has 21 rows left to
// scroll, hence "rows 1-21".
const std::string title = "Testland television stations";
const std::string headings = "CALL       CH  CITY OF LICENSE";
const std::string ruler = "---------  --  ---------------";

// The number in the call sign makes each row distinct, and every tenth station is in SPRINGFIELD,
// which gives the find tests known hits at 10, 20 and so on to 60. station(10) is "K010-TV    12
// SPRINGFIELD".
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
    // The closing ruler and the count scroll with the stations but are not in the "of 60" of the
    // status line. So 62 lines scroll, and the last page starts at 62 - 21 + 1 = 42.
    return text + ruler + "\r\n60 stations\r\n";
}

// The printer is a file in the test's own folder, so a test that prints can read back what was
// sent. The list's name is passed as given, which is why the error for a missing list shows it
// without a folder.
e2e::Launch view_launch(const e2e::TempDir& dir, const std::string& file = "list.txt")
{
    e2e::Launch launch = e2e::program_launch("kavorn-view", dir.path());
    launch.argv.push_back(file);
    e2e::set_variable(launch.environment, "KAVORN_PRINTER", dir.file("printer.out"));
    return launch;
}

// Tests make their Session as a local, so it is gone before the fixture removes its folder.
// GoogleTest builds a new fixture for each test, so no printer output carries over from one to the
// next.
class ViewPager : public testing::Test {
protected:
    e2e::TempDir dir;
    void SetUp() override { e2e::write_file(dir.file("list.txt"), list_text()); }
};

TEST_F(ViewPager, TopStaysRowsScrollStatusAtTheBottom)
{
    e2e::Session s(view_launch(dir));
    // Waiting for the status line first gives the viewer time to draw; the rows below are then
    // read once, without waiting.
    ASSERT_TRUE(s.wait_row_contains(25, "rows 1-21 of 60"));
    EXPECT_EQ(s.row(1), title);
    EXPECT_EQ(s.row(2), headings);
    EXPECT_EQ(s.row(3), ruler);
    EXPECT_EQ(s.row(4), station(1));
    EXPECT_EQ(s.row(24), station(21));
    EXPECT_NE(s.row(25).find("P print  Q quit"), std::string::npos) << s.screen_dump();
    EXPECT_FALSE(s.cursor_visible());
    EXPECT_TRUE(s.cell(25, 1).reverse && !s.cell(4, 1).reverse) << "status line not set apart";
}

// The name becomes part of the test's name, so it must be unique and made of letters, digits and
// underscores.
struct Paging {
    const char* name;
    std::vector<const char*> keys;
    const char* status;
    int first;  // station on row 4
};

class ViewPaging : public ViewPager, public testing::WithParamInterface<Paging> {};

// The keys go out one after another with no wait between them; what counts is the page they add up
// to.
TEST_P(ViewPaging, KeysScroll)
{
    e2e::Session s(view_launch(dir));
    ASSERT_TRUE(s.wait_row_contains(25, "rows 1-21 of 60"));
    for (const char* key : GetParam().keys)
        s.press(key);
    ASSERT_TRUE(s.wait_row_contains(25, GetParam().status));
    EXPECT_EQ(s.row(4), station(GetParam().first)) << s.screen_dump();
}

// A page is 21 rows, so PgDn goes from 1 to 22. A second one would reach 43 but stops at 42, the
// last full page, and PgUp from there gives 42 - 21 = 21.
INSTANTIATE_TEST_SUITE_P(
    Cases, ViewPaging,
    testing::Values(Paging{"page_down", {"PgDn"}, "rows 22-42 of 60", 22},
                    Paging{"space", {"Space", "Space"}, "rows 42-60 of 60", 42},
                    Paging{"down_down_up", {"Down", "Down", "Up"}, "rows 2-22 of 60", 2},
                    Paging{"end", {"End"}, "rows 42-60 of 60", 42},
                    Paging{"end_page_up", {"End", "PgUp"}, "rows 21-41 of 60", 21},
                    Paging{"end_home", {"End", "Home"}, "rows 1-21 of 60", 1}),
    [](const auto& info) { return std::string(info.param.name); });

// From 42 the page holds 19 stations on rows 4 to 22, then the ruler on 23 and the count on 24,
// with no blank rows after them.
TEST_F(ViewPager, LastPageShowsTheCount)
{
    e2e::Session s(view_launch(dir));
    ASSERT_TRUE(s.wait_row_contains(25, "rows 1-21 of 60"));
    s.press("End");
    ASSERT_TRUE(s.wait_row(24, "60 stations"));
    EXPECT_EQ(s.row(23), ruler);
    EXPECT_EQ(s.row(22), station(60));
}

// less's keys, and the wheel, as the terminal sends them: bytes to the
// station on the first row that scrolls.
struct LessKey {
    const char* name;
    std::vector<std::string> writes;  // each written whole
    const char* status;
    int first;
};

class ViewLessKeys : public ViewPager, public testing::WithParamInterface<LessKey> {};

TEST_P(ViewLessKeys, MoveThePage)
{
    e2e::Session s(view_launch(dir));
    ASSERT_TRUE(s.wait_row_contains(25, "rows 1-21 of 60"));
    // Each string is sent by a call of its own, so a case decides which bytes belong together:
    // "jjj" is three keys in one write, while {"G", "b"} is two writes.
    for (const std::string& bytes : GetParam().writes)
        s.type(bytes);
    ASSERT_TRUE(s.wait_row_contains(25, GetParam().status));
    EXPECT_EQ(s.row(4), station(GetParam().first)) << s.screen_dump();
}

// These are mouse reports in xterm's SGR form: button, column, row, then M for a press or m for a
// release. Buttons 64 and 65 are the wheel.
const std::string wheel_up = "\x1b[<64;20;10M", wheel_down = "\x1b[<65;20;10M";

// Half a page is 10 rows (21 / 2 rounded down), so d goes from 1 to 11 and u from 42 to 32; a
// wheel notch is 3 rows. The cases for ignored input end in j: landing on 2 shows that the bytes
// before it moved nothing. In new cases, mind that a \x escape takes in all hex digits after it,
// so a key such as b or d must stand in a separate literal.
INSTANTIATE_TEST_SUITE_P(
    Cases, ViewLessKeys,
    testing::Values(LessKey{"j", {"j"}, "rows 2-22 of 60", 2},
                    LessKey{"e_enter_ctrl_n_ctrl_e", {"e", "\r", "\x0e", "\x05"}, "rows 5-25 of 60", 5},
                    LessKey{"k", {"jjj", "k"}, "rows 3-23 of 60", 3},
                    LessKey{"y_ctrl_p", {"G", "y", "\x10"}, "rows 40-60 of 60", 40},
                    LessKey{"upper_g", {"G"}, "rows 42-60 of 60", 42},
                    LessKey{"greater_than", {">"}, "rows 42-60 of 60", 42},
                    LessKey{"g", {"G", "g"}, "rows 1-21 of 60", 1},
                    LessKey{"less_than", {"G", "<"}, "rows 1-21 of 60", 1},
                    LessKey{"f", {"f"}, "rows 22-42 of 60", 22},
                    LessKey{"ctrl_f", {"\x06"}, "rows 22-42 of 60", 22},
                    LessKey{"b", {"G", "b"}, "rows 21-41 of 60", 21},
                    LessKey{"ctrl_b", {"G", "\x02"}, "rows 21-41 of 60", 21},
                    LessKey{"d", {"d"}, "rows 11-31 of 60", 11},
                    LessKey{"ctrl_d", {"\x04"}, "rows 11-31 of 60", 11},
                    LessKey{"u", {"G", "u"}, "rows 32-52 of 60", 32},
                    LessKey{"ctrl_u", {"G", "\x15"}, "rows 32-52 of 60", 32},
                    LessKey{"wheel_down", {wheel_down}, "rows 4-24 of 60", 4},
                    LessKey{"wheel_up", {wheel_down, wheel_down, wheel_up}, "rows 4-24 of 60", 4},
                    LessKey{"wheel_in_one_write", {wheel_down + wheel_down + wheel_down}, "rows 10-30 of 60", 10},
                    LessKey{"clicks_do_nothing", {"\x1b[<0;20;10M\x1b[<0;20;10m", "j"}, "rows 2-22 of 60", 2},
                    // Esc and a key in one write are that key's Alt key, not the key.
                    LessKey{"alt_g_is_not_g", {"\x1bG", "j"}, "rows 2-22 of 60", 2}),
    [](const auto& info) { return std::string(info.param.name); });

// The next match after paging past one is below, not above.
TEST_F(ViewPager, NextAfterPagingOnFindsTheMatchBelow)
{
    e2e::Session s(view_launch(dir));
    ASSERT_TRUE(s.wait_row_contains(25, "rows 1-21 of 60"));
    s.type("/springfield\r");
    ASSERT_TRUE(s.wait_row_contains(25, "on row 10"));
    // Row 10 is already on the first page, so the find left the page where it was; the two keys go
    // from 1 to 22 and on to 42.
    s.press("PgDn");
    s.press("PgDn");
    ASSERT_TRUE(s.wait_row_contains(25, "rows 42-60 of 60"));
    // The search goes on from the page shown. From the last match, row 10, it would have stopped
    // at row 20.
    s.type("n");
    ASSERT_TRUE(s.wait_row_contains(25, "found \"springfield\" on row 50"));
    s.type("n");
    ASSERT_TRUE(s.wait_row_contains(25, "on row 60"));
    // Row 60 is the last match, so the next one is row 10 again. It is off the page and therefore
    // becomes the top row.
    s.type("n");
    ASSERT_TRUE(s.wait_row_contains(25, "on row 10 (wrapped to the top)"));
    EXPECT_EQ(s.row(4), station(10));
    s.type("N");
    ASSERT_TRUE(s.wait_row_contains(25, "on row 60 (wrapped to the end)"));
    // A search with ? goes upwards. From row 60, a SPRINGFIELD row, the nearest OAKDALE above is
    // 59.
    s.type("?oakdale\r");
    ASSERT_TRUE(s.wait_row_contains(25, "found \"oakdale\" on row 59"));
}

TEST_F(ViewPager, HelpListsTheKeys)
{
    e2e::Session s(view_launch(dir));
    ASSERT_TRUE(s.wait_row_contains(25, "rows 1-21 of 60"));
    // One step down before the help opens makes the return to "rows 2-22" show that the place was
    // kept, not reset to the top.
    s.type("j");
    s.type("h");
    ASSERT_TRUE(s.wait_row(1, "kavorn-view: the keys"));
    EXPECT_TRUE(s.wait_text("to the first rows"));
    EXPECT_TRUE(s.wait_text("Ctrl+\\ (Ctrl+Break) ends the viewer at once."));
    EXPECT_NE(s.row(25).find("q back"), std::string::npos) << s.screen_dump();
    // Inside the help q leads back to the list; it does not end the viewer.
    s.type("q");
    ASSERT_TRUE(s.wait_row_contains(25, "rows 2-22 of 60"));
    EXPECT_EQ(s.row(1), title);
}

// The whole terminal, whatever its size, and a resize followed at once.
TEST_F(ViewPager, TakesTheWholeTerminalAndFollowsAResize)
{
    e2e::Launch launch = view_launch(dir);
    launch.rows = 24;
    e2e::Session s(launch);
    // With 24 rows, 20 are left to scroll. The 32% is 20 of the 62 lines that scroll; 20 of 60
    // would give 33.
    ASSERT_TRUE(s.wait_row_contains(24, "rows 1-20 of 60  32%  Testland"));
    EXPECT_EQ(s.row(23), station(20));
    s.resize(40, 100);
    ASSERT_TRUE(s.wait_row_contains(40, "rows 1-36 of 60"));
    EXPECT_EQ(s.row(39), station(36));
    EXPECT_TRUE(s.cell(40, 100).reverse) << "the status line spans the new width";
    s.type("G");
    // With 40 rows a page is 36 lines, so the last one starts at 62 - 36 + 1 = 27.
    ASSERT_TRUE(s.wait_row_contains(40, "rows 27-60 of 60  100%"));
    s.resize(12, 60);
    // Shrinking keeps the top row: 12 rows leave 8 for the list, 27 to 34.
    ASSERT_TRUE(s.wait_row_contains(12, "rows 27-34 of 60"));
    EXPECT_EQ(s.row(1), title);
    s.type("q");
    ASSERT_TRUE(s.exits_with(0));
}

// Run on its own, it ends below its last screen: the shell's prompt comes
// on the last row, under the list, not over it.
TEST_F(ViewPager, EndsBelowItsScreen)
{
    e2e::Session s(view_launch(dir));
    ASSERT_TRUE(s.wait_row_contains(25, "rows 1-21 of 60"));
    s.type("q");
    ASSERT_TRUE(s.exits_with(0));
    // Station 21 still on row 24 shows that the screen did not scroll at the end; row 25 is the
    // status line's row, now cleared, with reverse video off.
    EXPECT_EQ(s.row(24), station(21));
    EXPECT_EQ(s.row(25), "");
    EXPECT_EQ(s.cursor_row(), 25);
    EXPECT_EQ(s.cursor_column(), 1);
    EXPECT_FALSE(s.cell(25, 1).reverse);
}

// An arrow key whose bytes come in two reads, as over a slow link, is still
// the arrow while KAVORN_ESCDELAY has not passed: not Esc, which would quit.
TEST_F(ViewPager, ArrowCutInTwoIsStillTheArrow)
{
    e2e::Launch launch = view_launch(dir);
    // The delay is set large so that the pause below does not use it up.
    e2e::set_variable(launch.environment, "KAVORN_ESCDELAY", "5000");
    e2e::Session s(launch);
    ASSERT_TRUE(s.wait_row_contains(25, "rows 1-21 of 60"));
    s.type("\x1b");
    // Without this pause both parts could arrive in one read, and the split arrow would not be
    // tested.
    ASSERT_TRUE(s.wait_quiet(std::chrono::milliseconds(100)));
    s.type("[B");
    ASSERT_TRUE(s.wait_row_contains(25, "rows 2-22 of 60"));
    EXPECT_FALSE(s.ended());
}

// The terminal reports the mouse only while the viewer runs: whichever
// way it ends, reporting is off again.
TEST_F(ViewPager, MouseReportingEndsWithTheViewer)
{
    e2e::Session s(view_launch(dir));
    ASSERT_TRUE(s.wait_row_contains(25, "rows 1-21 of 60"));
    EXPECT_TRUE(s.mouse_reported());
    // SIGTERM is an orderly end for the viewer, with exit code 0, unlike the signals of
    // ViewFatalSignal.
    s.send_signal(SIGTERM);
    ASSERT_TRUE(s.exits_with(0));
    EXPECT_FALSE(s.mouse_reported());
    EXPECT_TRUE(e2e::mode_restored(s));
}

class ViewFatalSignal : public ViewPager, public testing::WithParamInterface<int> {};

TEST_P(ViewFatalSignal, TurnsMouseReportingOffThenEndsByTheSignal)
{
    // The shell turns core files off, then exec puts the viewer in its place, so the signal
    // reaches the viewer itself and the status read below is the viewer's own.
    e2e::Launch launch = e2e::shell_launch("ulimit -c 0; exec '" + e2e::program_path("kavorn-view") + "' list.txt",
                                           dir.path());
    e2e::Session s(launch);
    ASSERT_TRUE(s.wait_row_contains(25, "rows 1-21 of 60"));
    ASSERT_TRUE(s.mouse_reported());
    s.send_signal(GetParam());
    ASSERT_TRUE(s.wait_exit());
    // The viewer must put the terminal back and still die by the signal; an ordinary exit would
    // hide the crash from whoever started it.
    EXPECT_EQ(s.status().signal, GetParam()) << s.status().describe();
    EXPECT_FALSE(s.mouse_reported());
    EXPECT_TRUE(e2e::mode_restored(s));
}

// sigabbrev_np is a GNU extension that gives "ABRT" and "SEGV". It returns null for an unknown
// signal, which std::string cannot take, so list only signals it knows.
INSTANTIATE_TEST_SUITE_P(Signals, ViewFatalSignal, testing::Values(SIGABRT, SIGSEGV),
                         [](const testing::TestParamInfo<int>& info) { return std::string(sigabbrev_np(info.param)); });

TEST_F(ViewPager, FindsForwardAndAgain)
{
    e2e::Session s(view_launch(dir));
    ASSERT_TRUE(s.wait_row_contains(25, "rows 1-21 of 60"));
    s.type("/");
    ASSERT_TRUE(s.wait_row(25, " Find:"));
    EXPECT_TRUE(s.cursor_visible());
    s.type("springfield");
    ASSERT_TRUE(s.wait_row(25, " Find: springfield"));
    // The text " Find: springfield" is 18 characters long, so the cursor waits in column 19.
    EXPECT_EQ(s.cursor_column(), 19);
    s.press("Enter");
    ASSERT_TRUE(s.wait_row_contains(25, "found \"springfield\" on row 10"));
    EXPECT_FALSE(s.cursor_visible());
    // The match itself in reverse video, as the status line; nothing else of its row.
    int at = int(station(10).find("SPRINGFIELD")) + 1;
    // Station 10 is on screen row 13 because the find did not move the page. Its city starts in
    // column 16, so columns 16 to 26 must be reversed and the other columns of the row must not.
    for (int column = 1; column <= 80; ++column)
        EXPECT_EQ(s.cell(13, column).reverse, column >= at && column < at + 11) << "column " << column;
    // The two steps go to rows 20 and 30. Row 30 is below the page, so it moves to the top.
    s.type("nn");
    ASSERT_TRUE(s.wait_row_contains(25, "on row 30"));
    EXPECT_EQ(s.row(4), station(30));
    s.type("/zzz");
    s.press("Enter");
    ASSERT_TRUE(s.wait_row_contains(25, "\"zzz\" not found"));
}

TEST_F(ViewPager, PPrintsThePageShownToThePrinter)
{
    e2e::Session s(view_launch(dir));
    ASSERT_TRUE(s.wait_row_contains(25, "rows 1-21 of 60"));
    s.press("PgDn");
    ASSERT_TRUE(s.wait_row_contains(25, "rows 22-42 of 60"));
    s.type("P");
    // The message comes first, then the file is read, so that the page has been written by then.
    ASSERT_TRUE(s.wait_row_contains(25, "page sent to the printer"));
    std::string page = title + "\r\n" + headings + "\r\n" + ruler + "\r\n";
    for (int i = 22; i <= 42; ++i)
        page += station(i) + "\r\n";
    // The whole file is compared: the three fixed lines, the 21 stations shown and one form feed,
    // without the status line.
    EXPECT_EQ(e2e::read_file(dir.file("printer.out")), page + "\f");
    s.type("q");
    ASSERT_TRUE(s.exits_with(0));
}

TEST_F(ViewPager, PrinterFaultIsToldOnTheStatusLine)
{
    e2e::Launch launch = view_launch(dir);
    // /dev/full is a Linux device on which writes fail as on a full disk; the viewer tells this as
    // a printer out of paper and keeps running.
    e2e::set_variable(launch.environment, "KAVORN_PRINTER", "/dev/full");
    e2e::Session s(launch);
    ASSERT_TRUE(s.wait_row_contains(25, "rows 1-21 of 60"));
    s.type("p");
    ASSERT_TRUE(s.wait_row_contains(25, "not printed: printer out of paper"));
}

// The bytes are sent raw, so a control character can stand for a key.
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
    EXPECT_FALSE(s.mouse_reported());
}

INSTANTIATE_TEST_SUITE_P(Cases, ViewQuit,
                         testing::Values(Quit{"q", "Q"}, Quit{"escape", "\x1b"},
                                         Quit{"break_key", "\x1c"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ViewPager, MissingListIsToldUntilAKey)
{
    e2e::Session s(view_launch(dir, "gone.txt"));
    // The bottom line is awaited before the message on row 12 is read. The viewer stays until a
    // key comes, then exits with 1, where a normal quit gives 0.
    ASSERT_TRUE(s.wait_row(25, " Press any key to return"));
    EXPECT_EQ(s.row(12), " kavorn-view: cannot read gone.txt: No such file or directory");
    s.press("Enter");
    ASSERT_TRUE(s.exits_with(1));
    EXPECT_TRUE(e2e::mode_restored(s));
}

// As the menu starts it: the state's batch file through the command interpreter.
TEST_F(ViewPager, StateBatchFileShowsItsList)
{
    // The batch file is the project's own, but the list under its name is the made-up one, so the
    // title and the 60 stations expected are those of list_text().
    e2e::write_file(dir.file("dc-tv.bat"), e2e::read_file(e2e::source_path("stations/dc-tv.bat")));
    e2e::write_file(dir.file("dc-tv.txt"), list_text());
    e2e::Launch launch = e2e::program_launch("kavorn-cmd", dir.path());
    launch.argv.insert(launch.argv.end(), {"/C", "dc-tv.bat"});
    e2e::Session s(launch);
    ASSERT_TRUE(s.wait_row_contains(25, "rows 1-21 of 60"));
    EXPECT_EQ(s.row(1), title);
    s.type("q");
    // This is the exit code of the command interpreter, which must end too once the viewer is
    // left.
    ASSERT_TRUE(s.exits_with(0));
}

// A list of 100,000 stations (8 MB), read on between keys after its first
// page: the count comes once all is in; the last rows, a find far down and
// the page print work at once, whether or not all is in yet.
TEST_F(ViewPager, ALongListPagesWhileItIsRead)
{
    constexpr int stations = 100000;
    std::string text = title + "\r\n" + headings + "\r\n" + ruler + "\r\n";
    // The six-digit numbers keep the call signs distinct, so "k099000" can match just one row.
    auto row = [](int i) {
        char line[64];
        std::snprintf(line, sizeof line, "K%06d   %2d  %s", i, 2 + i % 50, i % 1000 ? "OAKDALE" : "SPRINGFIELD");
        return std::string(line);
    };
    for (int i = 1; i <= stations; ++i)
        text += row(i) + "\r\n";
    e2e::write_file(dir.file("long.txt"), text + ruler + "\r\n100000 stations\r\n");
    e2e::Session s(view_launch(dir, "long.txt"));
    // No total is expected here, since the count may not be known while the rest of the list is
    // being read.
    ASSERT_TRUE(s.wait_row_contains(25, "rows 1-21"));
    EXPECT_EQ(s.row(4), row(1));
    s.press("End");
    ASSERT_TRUE(s.wait_row(24, "100000 stations"));
    EXPECT_EQ(s.row(22), row(stations));
    // The same sum as for the short list: 100002 lines scroll, so the last page starts at 100002 -
    // 21 + 1 = 99982.
    EXPECT_NE(s.row(25).find("rows 99982-100000 of 100000  100%"), std::string::npos) << s.screen_dump();
    // Going back to the top makes the find run down through nearly the whole list.
    s.press("Home");
    s.type("/k099000");
    s.press("Enter");
    ASSERT_TRUE(s.wait_row_contains(25, "found \"k099000\" on row 99000"));
    EXPECT_EQ(s.row(4), row(99000));
    s.type("P");
    ASSERT_TRUE(s.wait_row_contains(25, "page sent to the printer"));
    std::string printed = e2e::read_file(dir.file("printer.out"));
    // Two neighbouring rows are enough to show that the page printed is the one around the match.
    EXPECT_NE(printed.find(row(99000) + "\r\n" + row(99001) + "\r\n"), std::string::npos);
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
    // fcc_list() gives a path. An empty or unreadable list stops the test here, with that path in
    // the message, rather than later as a puzzling viewer failure.
    ASSERT_FALSE(e2e::read_file(csv).empty()) << csv;
    e2e::TempDir dir;
    e2e::Launch import = e2e::program_launch("kavorn-import", dir.path());
    import.argv.insert(import.argv.end(), {"-o", dir.path(), csv});
    {
        // The importer must have ended before the viewer opens the list it writes; the inner block
        // also closes its session first.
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
    // 169 stations make 171 scrolling lines, and 171 - 21 + 1 = 151.
    EXPECT_NE(s.row(25).find("rows 151-169 of 169"), std::string::npos) << s.screen_dump();
    s.type("/kvue");
    s.press("Enter");
    // The search starts on the last page and the station is listed above it, so it is found only
    // by wrapping.
    ASSERT_TRUE(s.wait_row_contains(25, "(wrapped to the top)"));
    EXPECT_NE(s.row(25).find("found \"kvue\" on row"), std::string::npos) << s.screen_dump();
    // From the top the same search must reach the station without wrapping.
    s.press("Home");
    s.type("/kvue");
    s.press("Enter");
    ASSERT_TRUE(s.wait_row_contains(25, "found \"kvue\" on row"));
    EXPECT_EQ(s.row(25).find("wrapped"), std::string::npos) << s.screen_dump();
    s.type("q");
    ASSERT_TRUE(s.exits_with(0));
}

}  // namespace

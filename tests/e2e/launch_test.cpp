// Launching from the menu: which file a typed choice runs and how, what the
// launched program finds, the menu after it, and launches that cannot start.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "harness.h"
#include "menu_steps.h"

namespace {

using e2e::Session;
using menu_steps::at_prompt;
using menu_steps::choose;
using menu_steps::reach_menu;

class Launching : public testing::Test {
protected:
    e2e::TempDir dir;
    std::string log = dir.file("comspec.log");
    std::string comspec = e2e::helper_path("fake_comspec");

    e2e::Launch menu() {
        e2e::Launch launch = e2e::program_launch("kavorn", dir.path());
        e2e::set_variable(launch.environment, "COMSPEC", comspec);
        e2e::set_variable(launch.environment, "FAKE_COMSPEC_LOG", log);
        return launch;
    }
    std::vector<e2e::ComspecRun> runs() const { return e2e::read_comspec_log(log); }
    std::vector<std::string> argv_for(const std::string& batch_file) const { return {comspec, "/C", batch_file}; }
};

struct ChoiceCase {
    const char* name;
    const char* typed;
    const char* batch_file;  // nullptr: nothing runs
};

class ChoiceLaunches : public Launching, public testing::WithParamInterface<ChoiceCase> {};

// Each choice, then 9: the menu that comes back takes a fresh line, and
// nothing but the two launches (or only the second) has run.
TEST_P(ChoiceLaunches, TypedChoiceRunsItsBatchFileThroughComspec) {
    const ChoiceCase& c = GetParam();
    Session s(menu());
    ASSERT_TRUE(reach_menu(s));
    ASSERT_TRUE(choose(s, c.typed));
    bool warned = false;
    ASSERT_TRUE(s.wait_until(
        [&] {
            for (const std::string& row : s.screen()) warned |= row.find("W R O N G") != std::string::npos;
            return menu_steps::prompt_shown(s);
        },
        "the menu again"));
    EXPECT_FALSE(warned) << "a choice inside the menu's range sounded the alarm";
    ASSERT_TRUE(choose(s, "9"));
    ASSERT_TRUE(at_prompt(s));

    std::vector<std::vector<std::string>> expected;
    if (c.batch_file) expected.push_back(argv_for(c.batch_file));
    expected.push_back(argv_for("dc-tv.bat"));
    std::vector<e2e::ComspecRun> got = runs();
    ASSERT_EQ(got.size(), expected.size());
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].argv, expected[i]) << "run " << i + 1;
        EXPECT_EQ(got[i].directory, dir.path()) << "run " << i + 1;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Choices, ChoiceLaunches,
    testing::Values(ChoiceCase{"Nine", "9", "dc-tv.bat"}, ChoiceCase{"Two", "2", "alska-tv.bat"},
                    ChoiceCase{"Twelve", "12", "hawi-tv.bat"}, ChoiceCase{"Exponent", "1e1", "fla-tv.bat"},
                    ChoiceCase{"Hex", "&H9", "dc-tv.bat"}, ChoiceCase{"TrailingLetters", "7abc", "conn-tv.bat"},
                    ChoiceCase{"Octal", "&O17", "ind-tv.bat"}, ChoiceCase{"JustAboveTheLowest", "0.95", nullptr},
                    ChoiceCase{"Fraction", "1.5", nullptr}, ChoiceCase{"BetweenPrintAndExit", "52.5", nullptr}),
    [](const testing::TestParamInfo<ChoiceCase>& info) { return std::string(info.param.name); });

// Alt+5 comes as Esc and 5 in one write: one key of code 0 (shown as a
// blank), not Esc erasing the 9 and then a 5, so 9 runs, not 5.
TEST_F(Launching, AltKeyIsOneKeyNotEscapeAndTheKey) {
    Session s(menu());
    ASSERT_TRUE(reach_menu(s));
    s.type("9");
    ASSERT_TRUE(at_prompt(s, "9"));
    s.type("\x1b" "5");
    ASSERT_TRUE(at_prompt(s, "9 "));
    s.press("Enter");
    ASSERT_TRUE(at_prompt(s));
    std::vector<e2e::ComspecRun> got = runs();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].argv, argv_for("dc-tv.bat"));
}

// The launched program gets the terminal as the user had it, the cursor
// shown where the prompt's ENTER left it, the menu still there; afterwards
// the menu is drawn anew on a cleared screen with the cursor hidden until
// the prompt.
TEST_F(Launching, LaunchedProgramFindsTheUsersTerminalAndTheMenuComesBackClean) {
    const std::string shown = "launched program writes here";
    e2e::Launch launch = menu();
    e2e::set_variable(launch.environment, "FAKE_COMSPEC_SHOW", shown);
    e2e::set_variable(launch.environment, "FAKE_COMSPEC_WAIT", "1");
    Session s(launch);
    ASSERT_TRUE(reach_menu(s));
    ASSERT_TRUE(choose(s, "12"));
    ASSERT_TRUE(s.wait_row(24, shown));

    // Its text began at row 24, column 1: the cursor stood there.
    EXPECT_TRUE(s.cursor_visible());
    EXPECT_EQ(s.cursor_row(), 24);
    EXPECT_EQ(s.cursor_column(), static_cast<int>(shown.size()) + 1);
    std::vector<std::string> expected = menu_steps::menu_screen("12");
    expected[23] = shown;
    EXPECT_TRUE(menu_steps::same_screen(s.screen(), expected)) << s.screen_dump();
    EXPECT_TRUE(menu_steps::mode_restored(s)) << "while the launched program runs";
    std::vector<e2e::ComspecRun> got = runs();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].argv, argv_for("hawi-tv.bat"));
    EXPECT_EQ(got[0].terminal, "icanon echo isig icrnl opost onlcr");

    size_t mark = s.cursor_changes().size();
    s.press("Enter");  // the line the launched program waits for
    ASSERT_TRUE(at_prompt(s));
    EXPECT_FALSE(s.mode_now().canonical()) << "the menu reads keys one at a time again";

    const std::vector<e2e::CursorChange>& changes = s.cursor_changes();
    ASSERT_GT(changes.size(), mark + 1);
    EXPECT_FALSE(changes[mark].visible) << "the menu was drawn with the cursor on";
    for (size_t i = mark; i < changes.size(); ++i) {
        const e2e::CursorChange& c = changes[i];
        if (!c.visible) continue;
        EXPECT_TRUE(c.row == 23 && c.column == menu_steps::typing_column && menu_steps::menu_shown(c.screen))
            << "cursor shown at row " << c.row << " column " << c.column << " before the menu was complete";
    }
}

// Nothing is remembered between launches, and each launched program is
// waited for: none is left behind, not even as a zombie.
TEST_F(Launching, SameChoiceTwiceLaunchesTwiceAndLeavesNoChild) {
    Session s(menu());
    ASSERT_TRUE(reach_menu(s));
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(choose(s, "2"));
        ASSERT_TRUE(at_prompt(s));
        for (const e2e::Process& child : e2e::children_of(s.pid()))
            ADD_FAILURE() << "child " << child.pid << " left in state " << child.state << " after launch " << i + 1;
    }
    std::vector<e2e::ComspecRun> got = runs();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].argv, argv_for("alska-tv.bat"));
    EXPECT_EQ(got[1].argv, argv_for("alska-tv.bat"));
}

// The quit key while a launched program runs is that program's business
// (the terminal signals it); the menu comes back and goes on.
TEST_F(Launching, QuitKeyDuringALaunchDoesNotEndTheMenu) {
    e2e::Launch launch = menu();
    e2e::set_variable(launch.environment, "FAKE_COMSPEC_SHOW", "waiting");
    e2e::set_variable(launch.environment, "FAKE_COMSPEC_WAIT", "1");
    Session s(launch);
    ASSERT_TRUE(reach_menu(s));
    ASSERT_TRUE(choose(s, "9"));
    ASSERT_TRUE(s.wait_row(24, "waiting"));
    s.press("Ctrl+\\");
    ASSERT_TRUE(at_prompt(s));
    s.type("4");  // a keyboard poll: a break held over would end the program here
    ASSERT_TRUE(at_prompt(s, "4"));
    EXPECT_FALSE(s.ended()) << s.status().describe();
    EXPECT_EQ(runs().size(), 1u);
}

// ---- through the project's command interpreter -----------------------------

// The menu over a stations folder as shipped, kavorn-cmd as COMSPEC.
class ThroughCmd : public testing::Test {
protected:
    e2e::TempDir dir;

    void SetUp() override { e2e::lay_out_stations(dir.path()); }
    e2e::Launch menu() {
        e2e::Launch launch = e2e::program_launch("kavorn", dir.path());
        e2e::set_variable(launch.environment, "COMSPEC", e2e::program_path("kavorn-cmd"));
        return launch;
    }
    // The screen at the first cursor change from `mark` on that hides the
    // cursor: what the launched program left, just before the menu repaints.
    static std::vector<std::string> screen_when_hidden(const Session& s, size_t mark) {
        const std::vector<e2e::CursorChange>& changes = s.cursor_changes();
        for (size_t i = mark; i < changes.size(); ++i)
            if (!changes[i].visible) return changes[i].screen;
        return {};
    }
};

// Its line stands under the menu, which stays above it, until a key; then
// the menu is drawn on a cleared screen.
TEST_F(ThroughCmd, BatchFileEchoesAndPausesUnderTheMenu) {
    e2e::write_file(dir.file("hawi-tv.bat"), "@echo off\r\necho Aloha from the batch file\r\npause\r\n");
    Session s(menu());
    ASSERT_TRUE(reach_menu(s));
    ASSERT_TRUE(choose(s, "12"));
    ASSERT_TRUE(s.wait_row(25, "Press any key to continue . . ."));
    std::vector<std::string> expected = menu_steps::menu_screen("12");
    expected[23] = "Aloha from the batch file";
    expected[24] = "Press any key to continue . . .";
    EXPECT_TRUE(menu_steps::same_screen(s.screen(), expected)) << s.screen_dump();

    s.type("x");
    ASSERT_TRUE(at_prompt(s));
}

// The interpreter tells of the missing file in its own words; the menu goes on.
TEST_F(ThroughCmd, MissingBatchFileIsToldAndTheMenuComesBack) {
    std::filesystem::remove(dir.file("conn-tv.bat"));
    Session s(menu());
    ASSERT_TRUE(reach_menu(s));
    size_t mark = s.cursor_changes().size();
    ASSERT_TRUE(choose(s, "7"));
    ASSERT_TRUE(at_prompt(s));
    std::vector<std::string> expected = menu_steps::menu_screen("7");
    expected[23] = "Bad command or file name";
    EXPECT_TRUE(menu_steps::same_screen(screen_when_hidden(s, mark), expected));
    s.type("9");
    ASSERT_TRUE(at_prompt(s, "9"));
}

// ---- launches that cannot start --------------------------------------------

struct FailureCase {
    const char* name;
    // The environment entry and its path inside the test folder
    // ("fake_comspec": the recorder itself); an empty name leaves COMSPEC out.
    const char* variable;
    const char* path;
    int error;
};

class LaunchFails : public Launching, public testing::WithParamInterface<FailureCase> {};

// The error report below the menu, exit code 0, the terminal as it was, and
// nothing ran.
TEST_P(LaunchFails, EndsWithTheReportOfTheLaunch) {
    const FailureCase& c = GetParam();
    const std::string report = menu_steps::error_report(c.error, call_site::launch_state);

    // An interpreter that would log its run, without execute permission.
    e2e::write_file(dir.file("not-executable"), e2e::read_file(comspec));
    std::filesystem::permissions(dir.file("not-executable"), std::filesystem::perms(0644));

    e2e::Launch launch = menu();
    e2e::unset_variable(launch.environment, "COMSPEC");
    if (*c.variable) {
        std::string path = std::string(c.path) == "fake_comspec" ? comspec
                           : *c.path                              ? dir.file(c.path)
                                                                  : "";
        e2e::set_variable(launch.environment, c.variable, path);
    }
    Session s(launch);
    ASSERT_TRUE(reach_menu(s));
    ASSERT_TRUE(choose(s, "9"));
    ASSERT_TRUE(s.exits_with(0));

    // ENTER left the cursor on row 24; the report's new line scrolled the
    // window (rows 1-24) by one.
    std::vector<std::string> expected = menu_steps::menu_screen("9");
    expected.erase(expected.begin());
    expected.insert(expected.begin() + 23, menu_steps::trimmed(report));
    EXPECT_TRUE(menu_steps::same_screen(s.screen(), expected)) << s.screen_dump();
    EXPECT_TRUE(e2e::ended_on_fresh_line_after(s, 24, static_cast<int>(report.size()) + 1));
    EXPECT_TRUE(menu_steps::mode_restored(s));
    EXPECT_TRUE(runs().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Failures, LaunchFails,
    testing::Values(FailureCase{"NoComspec", "", "", 5},
                    FailureCase{"OnlyLowerCaseName", "comspec", "fake_comspec", 5},
                    FailureCase{"MissingFile", "COMSPEC", "no-such-interpreter", 53},
                    FailureCase{"EmptyValue", "COMSPEC", "", 53},
                    FailureCase{"MissingFolder", "COMSPEC", "no-such-folder/interpreter", 76},
                    FailureCase{"NotExecutable", "COMSPEC", "not-executable", 75}),
    [](const testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

// Keys typed while a batch file runs wait in the terminal's line mode,
// which makes the CR of Enter an LF: the menu after it takes them as the
// keys they were, Enter included, and runs the choice typed ahead.
TEST_F(ThroughCmd, KeysTypedDuringABatchFileKeepTheirEnter) {
    std::string gate = dir.file("gate");
    ASSERT_EQ(mkfifo(gate.c_str(), 0600), 0);
    e2e::write_file(dir.file("dc-tv.bat"), "@ECHO OFF\r\nECHO READY\r\nTYPE gate\r\n");
    e2e::write_file(dir.file("ca-tv.bat"), "@ECHO OFF\r\nECHO ran > five.txt\r\n");
    Session s(menu());
    ASSERT_TRUE(reach_menu(s));
    ASSERT_TRUE(choose(s, "9"));
    ASSERT_TRUE(s.wait_text("READY"));  // the batch file has the terminal, in its line mode
    s.type("5\r");
    ASSERT_TRUE(s.wait_until(  // the line mode's echo: the keys are in
        [&] {
            std::vector<std::string> rows = s.screen();
            return std::find(rows.begin(), rows.end(), "5") != rows.end();
        },
        "the 5 echoed on a line of its own"));
    int opened = -1;
    ASSERT_TRUE(s.wait_until([&] { return (opened = open(gate.c_str(), O_WRONLY | O_NONBLOCK)) >= 0; },
                             "TYPE to read the gate"));
    close(opened);  // TYPE reads the end: the batch file ends
    ASSERT_TRUE(s.wait_until([&] { return std::filesystem::exists(dir.file("five.txt")); },
                             "choice 5, typed ahead, to run"));
    ASSERT_TRUE(at_prompt(s));
}

}  // namespace

// The ways out of the menu program that the other tests leave out: a hangup,
// a fatal signal, which must put the terminal back before the process ends
// by that signal, and where the shell writes after each end.  (The
// farewell, the breaks, the error report and the failed launches are
// checked with the menu's spine and its sequences.)

#include <csignal>
#include <functional>
#include <string>
#include <vector>

#include "harness.h"
#include "menu_steps.h"

namespace {

using e2e::Session;

using screen_texts::wrong_line;

// A hangup ends the program as a break does: exit code 0, nothing more
// drawn, the terminal's mode put back.
TEST(Exits, HangupEndsWithTheModeAsFound) {
    e2e::TempDir dir;
    Session s(e2e::program_launch("kavorn", dir.path()));
    ASSERT_TRUE(menu_steps::reach_menu(s));
    s.type("7");
    ASSERT_TRUE(menu_steps::at_prompt(s, "7"));
    s.send_signal(SIGHUP);
    ASSERT_TRUE(s.exits_with(0));
    EXPECT_TRUE(menu_steps::menu_shown(s.screen(), "7")) << s.screen_dump();
    EXPECT_TRUE(menu_steps::mode_restored(s));
}

class ExitsFatalSignal : public testing::TestWithParam<int> {};

// Sent from outside while the wrong-choice pause has the cursor hidden: the
// mode comes back and the cursor shows, and the process ends by the signal.
TEST_P(ExitsFatalSignal, RestoresTheModeThenEndsByTheSignal) {
    e2e::TempDir dir;
    // No core file: the signal is the test's, not a fault.
    Session s(e2e::shell_launch("ulimit -c 0; exec '" + e2e::program_path("kavorn") + "'", dir.path()));
    ASSERT_TRUE(menu_steps::reach_menu(s));
    ASSERT_TRUE(menu_steps::choose(s, "0"));
    ASSERT_TRUE(s.wait_until([&] { return s.row(12) == wrong_line && !s.cursor_visible(); },
                             "the wrong-choice warning with the cursor hidden"));
    s.send_signal(GetParam());
    ASSERT_TRUE(s.wait_exit());
    e2e::ExitStatus status = s.status();
    EXPECT_FALSE(status.exited) << status.describe();
    EXPECT_EQ(status.signal, GetParam()) << status.describe();
    EXPECT_EQ(s.row(12), wrong_line);
    EXPECT_TRUE(s.cursor_visible());
    EXPECT_TRUE(menu_steps::mode_restored(s));
}

INSTANTIATE_TEST_SUITE_P(Signals, ExitsFatalSignal, testing::Values(SIGABRT, SIGSEGV, SIGBUS, SIGILL, SIGFPE),
                         [](const testing::TestParamInfo<int>& info) { return std::string(sigabbrev_np(info.param)); });

struct ShellCase {
    const char* name;
    std::function<void(Session& s, int kavorn)> end;
    int last_row;  // the program's last words; 0: an empty screen
};

class ExitsToAShell : public testing::TestWithParam<ShellCase> {};

// The shell's prompt after Kavorn starts a line of its own, below the
// program's last words, none of which it covers or scrolls away.
TEST_P(ExitsToAShell, TheShellWritesOnAFreshLine) {
    e2e::TempDir dir;
    Session s(e2e::shell_launch("'" + e2e::program_path("kavorn") + "'; printf 'C:\\\\>'", dir.path()));
    int kavorn = 0;
    ASSERT_TRUE(s.wait_until(
        [&] {
            std::vector<e2e::Process> children = e2e::children_of(s.pid());
            kavorn = children.size() == 1 ? children[0].pid : 0;
            return kavorn != 0;
        },
        "kavorn under the shell"));
    ASSERT_TRUE(s.wait_row_contains(24, "PRESS ENTER TO START"));
    GetParam().end(s, kavorn);
    ASSERT_TRUE(s.exits_with(0, std::chrono::seconds(20)));
    int prompt_row = GetParam().last_row + 1;
    EXPECT_EQ(s.row(prompt_row), "C:\\>") << s.screen_dump();
    for (int r = prompt_row + 1; r <= 25; ++r) EXPECT_EQ(s.row(r), "") << s.screen_dump();
    if (GetParam().last_row > 0) {
        EXPECT_NE(s.row(GetParam().last_row), "") << s.screen_dump();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Ends, ExitsToAShell,
    testing::Values(ShellCase{"Farewell",
                              [](Session& s, int) {
                                  ASSERT_TRUE(menu_steps::reach_menu(s));
                                  ASSERT_TRUE(menu_steps::choose(s, "53"));
                              },
                              0},
                    ShellCase{"TerminatedAtTheMenuPrompt",
                              [](Session& s, int kavorn) {
                                  ASSERT_TRUE(menu_steps::reach_menu(s));
                                  s.type("7");
                                  ASSERT_TRUE(menu_steps::at_prompt(s, "7"));
                                  kill(kavorn, SIGTERM);
                              },
                              23},
                    ShellCase{"ErrorReport",
                              [](Session& s, int) {
                                  ASSERT_TRUE(s.wait_cursor(24, 54));
                                  s.type("4E38\r");
                              },
                              24}),
    [](const testing::TestParamInfo<ShellCase>& info) { return std::string(info.param.name); });

}  // namespace

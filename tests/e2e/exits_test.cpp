// The ways out of the menu program that the other tests leave out: a hangup,
// and a fatal signal, which must put the terminal back before the process
// ends by that signal.  (The farewell, the breaks, the error report and the
// failed launches are checked with the menu's spine and its sequences.)

#include <csignal>
#include <string>
#include <vector>

#include "harness.h"
#include "menu_steps.h"

namespace {

using e2e::Session;

const std::string wrong_line = "                                 W R O N G !";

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

}  // namespace

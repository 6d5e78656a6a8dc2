// The menu's own sequences in a real terminal: the farewell that ends the
// program, and the warning for a choice off the menu with keys typed ahead
// during its alarm.

#include <string>
#include <vector>

#include "harness.h"
#include "menu_steps.h"

namespace {

using e2e::Session;
using menu_steps::at_prompt;
using menu_steps::choose;
using menu_steps::reach_menu;

using screen_texts::wrong_line;

// Its three lines alone on the screen, then an empty screen to leave on,
// the cursor at its top left, shown, and the terminal as the user had it.
TEST(Farewell, ShowsItsLinesThenLeavesAnEmptyScreen) {
    e2e::TempDir dir;
    Session s(e2e::program_launch("kavorn", dir.path()));
    ASSERT_TRUE(reach_menu(s));
    ASSERT_TRUE(choose(s, "53"));
    std::vector<std::string> farewell = screen_texts::farewell_screen();
    ASSERT_TRUE(s.wait_until([&] { return menu_steps::same_screen(s.screen(), farewell); }, "the farewell"));
    ASSERT_TRUE(s.exits_with(0));
    EXPECT_TRUE(menu_steps::same_screen(s.screen(), std::vector<std::string>(25))) << s.screen_dump();
    EXPECT_EQ(s.cursor_row(), 1);
    EXPECT_EQ(s.cursor_column(), 1);
    EXPECT_TRUE(s.cursor_visible());
    EXPECT_TRUE(menu_steps::mode_restored(s));
}

struct WrongCase {
    const char* name;
    const char* typed;
};

class WrongChoice : public testing::TestWithParam<WrongCase> {};

// The warning alone on row 12; '5' and ENTER typed while it stands wait
// for the menu that follows and launch California's batch file there.
TEST_P(WrongChoice, WarnsThenTheNextPromptTakesKeysTypedMeanwhile) {
    e2e::TempDir dir;
    std::string log = dir.file("comspec.log");
    e2e::Launch launch = e2e::program_launch("kavorn", dir.path());
    e2e::set_variable(launch.environment, "COMSPEC", e2e::helper_path("fake_comspec"));
    e2e::set_variable(launch.environment, "FAKE_COMSPEC_LOG", log);
    Session s(launch);
    ASSERT_TRUE(reach_menu(s));
    ASSERT_TRUE(choose(s, GetParam().typed));
    std::vector<std::string> warning(25);
    warning[11] = wrong_line;
    ASSERT_TRUE(s.wait_until([&] { return menu_steps::same_screen(s.screen(), warning); }, "the warning"));
    EXPECT_FALSE(s.cursor_visible());
    s.type("5\r");

    ASSERT_TRUE(s.wait_until([&] { return !e2e::read_comspec_log(log).empty(); }, "a launch"));
    ASSERT_TRUE(at_prompt(s));
    std::vector<e2e::ComspecRun> runs = e2e::read_comspec_log(log);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].argv, (std::vector<std::string>{e2e::helper_path("fake_comspec"), "/C", "ca-tv.bat"}));
}

INSTANTIATE_TEST_SUITE_P(Choices, WrongChoice,
                         testing::Values(WrongCase{"AboveTheMenu", "99"}, WrongCase{"JustBelowTheLowest", "0.9"},
                                         WrongCase{"EmptyLine", ""}),
                         [](const testing::TestParamInfo<WrongCase>& info) { return std::string(info.param.name); });

}  // namespace

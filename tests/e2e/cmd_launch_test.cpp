// kavorn-cmd as the menu's COMSPEC: a state's batch file runs through it and
// the menu comes back, also when the user breaks off a batch job.

#include <string>

#include "menu_steps.h"

namespace {

using e2e::Session;

// The menu in a folder whose "dc-tv.bat" (choice 9) is the test's own.
e2e::Launch menu_with_batch(const e2e::TempDir& dir, std::string_view content) {
    e2e::write_file(dir.file("dc-tv.bat"), content);
    e2e::Launch launch = e2e::program_launch("kavorn", dir.path());
    e2e::set_variable(launch.environment, "COMSPEC", e2e::program_path("kavorn-cmd"));
    return launch;
}

void choose_dc(Session& s) {
    ASSERT_TRUE(menu_steps::reach_menu(s));
    s.type("9\r");
}

TEST(CmdLaunch, MenuRunsTheStateBatchFileAndComesBack) {
    e2e::TempDir dir;
    Session s(menu_with_batch(dir, "@echo off\r\necho batch file %0 ran\r\npause\r\n"));
    choose_dc(s);
    ASSERT_TRUE(s.wait_text("batch file dc-tv.bat ran"));
    ASSERT_TRUE(s.wait_text("Press any key to continue . . ."));
    s.type(" ");
    ASSERT_TRUE(s.wait_row_contains(23, "SELECT A STATE"));
    ASSERT_TRUE(s.wait_cursor(23, 46));
    s.type("53\r");
    ASSERT_TRUE(s.exits_with(0));
    EXPECT_TRUE(e2e::mode_restored(s));
}

TEST(CmdLaunch, BreakingOffABatchJobReturnsToTheMenu) {
    e2e::TempDir dir;
    Session s(menu_with_batch(dir, "@echo off\r\n:again\r\necho waiting\r\ngoto again\r\n"));
    choose_dc(s);
    ASSERT_TRUE(s.wait_text("waiting"));
    s.press("Ctrl+\\");
    ASSERT_TRUE(s.wait_text("Terminate batch job (Y/N)?"));
    s.type("y");
    // The break was the batch job's: the menu goes on.
    ASSERT_TRUE(s.wait_row_contains(23, "SELECT A STATE"));
    ASSERT_TRUE(s.wait_cursor(23, 46));
    s.type("53\r");
    ASSERT_TRUE(s.exits_with(0));
    EXPECT_TRUE(e2e::mode_restored(s));
}

}  // namespace

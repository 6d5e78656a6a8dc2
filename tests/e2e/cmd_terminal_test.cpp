// kavorn-cmd on a terminal: PAUSE's key, the break question, the program's
// own process group, the prompt; the terminal's mode as it found it.

#include <string>

#include "harness.h"

namespace {

using e2e::Session;

// Runs kavorn-cmd in a terminal session, with a batch file written to a fresh folder or, in the
// last test, at its own prompt. The tests type keys, wait for what the screen or the terminal mode
// shows, and then check the exit code. Each key is sent only after a wait has shown that the
// session has reached the point meant to receive it.
e2e::Launch batch_launch(const e2e::TempDir& dir, std::string_view content) {
    e2e::write_file(dir.file("test.bat"), content);
    e2e::Launch launch = e2e::program_launch("kavorn-cmd", dir.path());
    launch.argv.insert(launch.argv.end(), {"/C", "test.bat"});
    return launch;
}

TEST(CmdTerminal, PauseWaitsForOneKeyInRawModeAndPutsTheModeBack) {
    e2e::TempDir dir;
    Session s(batch_launch(dir, "@echo off\r\necho before\r\npause\r\necho after\r\n"));
    ASSERT_TRUE(s.wait_text("Press any key to continue . . ."));
    ASSERT_TRUE(s.wait_until([&] { return !s.mode_now().canonical() && !s.mode_now().echo(); }, "raw mode"));
    // The index counts from 0 while row() counts from 1, so this is row 3, where "after" appears
    // once a key is pressed.
    EXPECT_EQ(s.screen()[2], "");  // nothing goes on before the key
    s.type("x");
    ASSERT_TRUE(s.exits_with(0));
    EXPECT_EQ(s.row(1), "before");
    EXPECT_EQ(s.row(2), "Press any key to continue . . .");  // the key is not echoed
    EXPECT_EQ(s.row(3), "after");
    EXPECT_TRUE(e2e::mode_restored(s));
}

TEST(CmdTerminal, CtrlBackslashInAGotoLoopAsksAndYEndsIt) {
    e2e::TempDir dir;
    // The loop has no end of its own, so only a break answered with Y can let the session exit.
    Session s(batch_launch(dir, "@echo off\r\n:top\r\necho tick\r\ngoto top\r\necho never\r\n"));
    ASSERT_TRUE(s.wait_text("tick"));
    s.press("Ctrl+\\");
    ASSERT_TRUE(s.wait_text("Terminate batch job (Y/N)?"));
    s.type("n");
    // It goes on: the question scrolls away under new ticks.
    ASSERT_TRUE(s.wait_until([&] { return s.screen_dump().find("Terminate") == std::string::npos; }, "ticks again"));
    s.press("Ctrl+C");
    ASSERT_TRUE(s.wait_text("Terminate batch job (Y/N)?"));
    s.type("y");
    ASSERT_TRUE(s.exits_with(0));
    // The answer is typed as a small y but shown as a capital.
    EXPECT_NE(s.screen_dump().find("Terminate batch job (Y/N)? Y"), std::string::npos) << s.screen_dump();
    EXPECT_TRUE(e2e::mode_restored(s));
}

TEST(CmdTerminal, CtrlCGoesToTheProgramFirst) {
    e2e::TempDir dir;
    // The program deals with the break itself: no question, the batch goes on.
    Session s(batch_launch(dir,
                           "@echo off\r\n"
                           "sh -c \"trap 'echo trapped; exit 0' INT; echo ready; read x\"\r\n"
                           "echo after\r\n"));
    ASSERT_TRUE(s.wait_text("ready"));
    s.press("Ctrl+C");
    ASSERT_TRUE(s.exits_with(0));
    EXPECT_NE(s.screen_dump().find("trapped"), std::string::npos) << s.screen_dump();
    EXPECT_NE(s.screen_dump().find("after"), std::string::npos) << s.screen_dump();
    EXPECT_EQ(s.screen_dump().find("Terminate batch job"), std::string::npos) << s.screen_dump();
}

// The mode belongs to the terminal, not to the process that set it, so what stty changed outlives
// the shell that SIGINT ends. The interpreter has to undo it.
TEST(CmdTerminal, ModeOfAProgramEndedByTheBreakIsPutBack) {
    e2e::TempDir dir;
    Session s(batch_launch(dir,
                           "@echo off\r\n"
                           "sh -c \"stty -icanon -echo; echo ready; read x\"\r\n"
                           "echo after\r\n"));
    ASSERT_TRUE(s.wait_text("ready"));
    ASSERT_TRUE(s.wait_until([&] { return !s.mode_now().canonical(); }, "the program's mode"));
    s.press("Ctrl+C");
    ASSERT_TRUE(s.wait_text("Terminate batch job (Y/N)?"));
    s.type("y");
    ASSERT_TRUE(s.wait_exit());
    // 128 + 2 = 130, as SIGINT is signal 2; the batch job ends with the code of the program that
    // was broken off.
    EXPECT_EQ(s.status().code, 128 + 2);  // ERRORLEVEL of a program ended by SIGINT
    EXPECT_EQ(s.screen_dump().find("after"), std::string::npos) << s.screen_dump();
    EXPECT_TRUE(e2e::mode_restored(s));
}

TEST(CmdTerminal, PromptShowsTheFolderAndCtrlCGivesANewOne) {
    e2e::TempDir dir;
    Session s(e2e::program_launch("kavorn-cmd", dir.path()));
    std::string prompt = dir.path() + ">";
    ASSERT_TRUE(s.wait_text(prompt));
    s.type("echo hello\r");
    ASSERT_TRUE(s.wait_text("hello"));
    // The wait for "hello" can already be met by the echo of the typed command. A cursor row
    // holding the bare prompt shows that the command is done, so the row taken next is a settled
    // one.
    ASSERT_TRUE(s.wait_until([&] { return s.row(s.cursor_row()) == prompt; }, "the next prompt"));
    int row = s.cursor_row();
    s.type("typed but not run");
    s.press("Ctrl+C");
    // With the old prompt on row 4, the new one must be on row 6 or lower, so the unchanged old
    // row can't pass for it.
    ASSERT_TRUE(s.wait_until([&] { return s.cursor_row() > row + 1 && s.row(s.cursor_row()) == prompt; },
                             "a new prompt"));
    s.type("exit 3\r");
    ASSERT_TRUE(s.exits_with(3));
    // The text dropped by Ctrl+C must neither run by itself nor join the command typed after it.
    EXPECT_EQ(s.screen_dump().find("Bad command"), std::string::npos) << s.screen_dump();
    EXPECT_TRUE(e2e::mode_restored(s));
}

}  // namespace

// The harness itself, against /bin/sh one-liners and its helper programs.

#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include "harness.h"

namespace {

using e2e::Session;

TEST(Harness, ReadsPrintedCellsRowsAndCursor) {
    e2e::TempDir dir;
    // The raw string leaves the octal escapes to the shell's printf. \303\251 is the UTF-8 form of
    // é and \342\224\200 that of ─. The two blanks after "hello" are there to prove the trimming.
    Session s(e2e::shell_launch(R"(printf '\033[2J\033[3;5Hhello  \033[10;1Hcaf\303\251 \342\224\200\033[25;80HZ')",
                                dir.path()));
    // Each check below reads the screen after the end, so the wait has to show the last of the
    // output before it reports the exit.
    ASSERT_TRUE(s.exits_with(0));
    EXPECT_EQ(s.row(3), "    hello");
    // Four cells skipped by the cursor move plus five letters make 9 columns. The other 71 read as
    // blanks, whether printed or never touched.
    EXPECT_EQ(s.row_cells(3), "    hello" + std::string(80 - 9, ' '));
    EXPECT_EQ(s.row(10), "café ─");
    EXPECT_EQ(s.cell(3, 5).text, "h");
    EXPECT_EQ(s.cell(3, 4).text, " ");
    EXPECT_EQ(s.cell(25, 80).text, "Z");
    EXPECT_EQ(s.row(1), "");
    // Column 80 of the last row keeps the cursor there, pending.
    EXPECT_EQ(s.cursor_row(), 25);
    EXPECT_EQ(s.cursor_column(), 80);
    std::vector<std::string> screen = s.screen();
    ASSERT_EQ(screen.size(), 25u);
    // The vector counts from 0, so row 10 is at index 9.
    EXPECT_EQ(screen[9], "café ─");
}

TEST(Harness, ReadsColoursAndAttributes) {
    e2e::TempDir dir;
    // The colour codes give the palette index: 34 - 30 = 4 in front, 41 - 40 = 1 behind. The reset
    // before B and again before C shows that attributes do not run on into the next cell.
    Session s(e2e::shell_launch(R"(printf '\033[1;34;41mA\033[0m\033[5;7mB\033[0mC')", dir.path()));
    ASSERT_TRUE(s.exits_with(0));
    e2e::CellView a = s.cell(1, 1), b = s.cell(1, 2), c = s.cell(1, 3);
    // Bold must leave the index at 4 and not shift it to the bright colour 12.
    EXPECT_EQ(a.fg, 4);
    EXPECT_EQ(a.bg, 1);
    EXPECT_TRUE(a.bold);
    EXPECT_TRUE(b.blink);
    EXPECT_TRUE(b.reverse);
    EXPECT_EQ(c.fg, -1);
    EXPECT_EQ(c.bg, -1);
    EXPECT_FALSE(c.bold || c.blink || c.reverse);
}

// A character whose bytes arrive in two reads still shows as itself.
TEST(Harness, JoinsUtf8SplitAcrossReads) {
    e2e::TempDir dir;
    Session s(e2e::shell_launch(R"(stty -echo; printf 'A\342'; read x; printf '\224\200B')", dir.path()));
    // Enter may go out only once both bytes, the A and the first third of the ─, have been read.
    // Sent earlier, it could let the halves arrive together and the split would go untested.
    ASSERT_TRUE(s.wait_until([&] { return s.bytes_total() >= 2; }, "the first half"));
    s.press("Enter");
    ASSERT_TRUE(s.exits_with(0));
    EXPECT_EQ(s.row(1), "A─B");
    // One byte for A, three for ─ and one for B. An echoed line end would raise the count, which
    // is why the script turns echo off first.
    EXPECT_EQ(s.bytes_total(), 5u);
}

// The terminal's replies (the cursor report) reach the program.
TEST(Harness, AnswersCursorPositionRequest) {
    e2e::TempDir dir;
    // The reply ESC [ 5 ; 7 R is six bytes without a line end, so dd takes exactly six and the
    // terminal must be raw to hand them over. ${r#?} drops the ESC, which leaves the rest to be
    // printed as plain text.
    Session s(e2e::shell_launch(R"(stty raw -echo; printf '\033[5;7H\033[6n'; r=$(dd bs=1 count=6 2>/dev/null);)"
                                R"( stty sane; printf '\033[1;1Hgot:%s' "${r#?}")",
                                dir.path()));
    ASSERT_TRUE(s.exits_with(0));
    EXPECT_EQ(s.row(1), "got:[5;7R");
}

TEST(Harness, TracksCursorVisibilityWithTheScreenAtEachChange) {
    e2e::TempDir dir;
    Session s(e2e::shell_launch(R"(printf 'one\033[?25ltwo\033[?25h'; stty -echo; read x; printf '\033[?25l')",
                                dir.path()));
    ASSERT_TRUE(s.wait_row(1, "onetwo"));
    EXPECT_TRUE(s.cursor_visible());
    s.press("Enter");
    ASSERT_TRUE(s.exits_with(0));
    EXPECT_FALSE(s.cursor_visible());

    const std::vector<e2e::CursorChange>& changes = s.cursor_changes();
    ASSERT_GE(changes.size(), 4u);  // the reset's report, then the program's three
    EXPECT_TRUE(changes[0].visible);
    // Counting from the end keeps the checks independent of how many reports came before the
    // program's own.
    std::vector<e2e::CursorChange> last(changes.end() - 3, changes.end());
    EXPECT_FALSE(last[0].visible);
    // "two" follows in the same printf, so a screen copied only after the whole chunk would read
    // "onetwo" here. The cursor stands in column 4, just past the three letters.
    EXPECT_EQ(last[0].screen[0], "one");
    EXPECT_EQ(last[0].column, 4);
    EXPECT_TRUE(last[1].visible);
    EXPECT_EQ(last[1].screen[0], "onetwo");
    EXPECT_FALSE(last[2].visible);
}

TEST(Harness, ReportsExitCodesAndSignals) {
    struct Case {
        const char* script;
        bool exited;
        int code;
        int signal;
    } cases[] = {
        {"exit 0", true, 0, 0},
        {"exit 3", true, 3, 0},
        {"exit 255", true, 255, 0},
        {"kill -TERM $$", false, -1, SIGTERM},
        {"kill -KILL $$", false, -1, SIGKILL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        e2e::TempDir dir;
        Session s(e2e::shell_launch(c.script, dir.path()));
        ASSERT_TRUE(s.wait_exit());
        e2e::ExitStatus st = s.status();
        EXPECT_EQ(st.exited, c.exited);
        EXPECT_EQ(st.code, c.code);
        EXPECT_EQ(st.signal, c.signal);
        // For the two killed shells c.code is -1, the same value status() carries, so exits_with
        // must look at how the program ended and not just compare codes. The explicit operator
        // call turns the AssertionResult into a bool that EXPECT_EQ can compare.
        EXPECT_EQ(s.exits_with(c.code).operator bool(), c.exited);
    }
}

TEST(Harness, SendsSignals) {
    e2e::TempDir dir;
    Session s(e2e::shell_launch("echo ready; read x", dir.path()));
    ASSERT_TRUE(s.wait_row(1, "ready"));
    s.send_signal(SIGTERM);
    ASSERT_TRUE(s.wait_exit());
    EXPECT_EQ(s.status().signal, SIGTERM);
}

// The program owns the terminal: its quit key signals the program.
TEST(Harness, QuitKeyReachesTheProgramAsItsControllingTerminal) {
    e2e::TempDir dir;
    Session s(e2e::shell_launch("echo ready; read x", dir.path()));
    ASSERT_TRUE(s.wait_row(1, "ready"));
    // The key is only the byte 1Ch. The kernel turns it into SIGQUIT for the terminal's foreground
    // process group, so this fails if the program was started without the terminal as its
    // controlling one.
    s.press("Ctrl+\\");
    ASSERT_TRUE(s.wait_exit());
    EXPECT_EQ(s.status().signal, SIGQUIT);
}

TEST(Harness, ResizeIsSeenByTheProgram) {
    e2e::TempDir dir;
    Session s(e2e::shell_launch(R"(trap 'stty size' WINCH; stty size; stty -echo; read x; read x)", dir.path()));
    // The first size is printed after the trap is set. Waiting for it matters because SIGWINCH is
    // ignored by default, and a resize before the trap would leave no trace.
    ASSERT_TRUE(s.wait_row(1, "25 80"));
    s.resize(30, 100);
    EXPECT_EQ(s.rows(), 30);
    EXPECT_EQ(s.columns(), 100);
    s.press("Enter");  // the shell runs its trap once the read is over
    // The script's second read keeps the shell alive while this text is awaited; the next Enter
    // lets it end.
    ASSERT_TRUE(s.wait_text("30 100"));
    s.press("Enter");
    ASSERT_TRUE(s.exits_with(0));
    // size() counts bytes. It equals the column count because row 30 is blank, and a blank is one
    // byte.
    EXPECT_EQ(s.row_cells(30).size(), 100u);
}

TEST(Harness, TypesBytesAndKeysExactly) {
    e2e::TempDir dir;
    // The keys below add up to the nine bytes dd waits for: Left sends three, the other six one
    // each. Raw mode keeps 1Ch and 03h from becoming signals and 0Dh from becoming a line feed.
    // "ready" is printed only after the switch, so no key is typed too early.
    Session s(e2e::shell_launch(
        R"(stty raw -echo; printf 'ready\r\n'; x=$(dd bs=1 count=9 2>/dev/null | od -An -tx1); stty sane; echo "$x")",
        dir.path()));
    ASSERT_TRUE(s.wait_row(1, "ready"));
    s.press("Ctrl+@");
    s.press("Ctrl+\\");
    s.press("Left");
    s.type("a");
    s.press("Enter");
    s.press("Backspace");
    s.press("Ctrl+c");
    ASSERT_TRUE(s.exits_with(0));
    EXPECT_EQ(s.row(2), " 00 1c 1b 5b 44 61 0d 7f 03");
}

TEST(Harness, KeyNames) {
    struct Case {
        const char* name;
        // A std::string and not a char pointer, since the byte for Ctrl+@ is NUL and would end a C
        // string at length 0.
        std::string bytes;
    } cases[] = {
        {"Enter", "\r"},          {"Esc", "\x1b"},          {"Backspace", "\x7f"},
        {"Tab", "\t"},            {"Left", "\x1b[D"},       {"Up", "\x1b[A"},
        {"Home", "\x1b[H"},       {"PgDn", "\x1b[6~"},      {"Del", "\x1b[3~"},
        {"F1", "\x1bOP"},         {"F5", "\x1b[15~"},       {"F12", "\x1b[24~"},
        {"Ctrl+C", "\x03"},       {"Ctrl+z", "\x1a"},       {"Ctrl+[", "\x1b"},
        {"Ctrl+\\", "\x1c"},      {"Ctrl+_", "\x1f"},       {"Ctrl+@", std::string(1, '\0')},
        {"Ctrl+Enter", "\n"},     {"Ctrl+Pause", "\x1b[57362;5u"},
    };
    for (const Case& c : cases) EXPECT_EQ(e2e::key_bytes(c.name), c.bytes) << c.name;
    // Names are matched by case, so "enter" is refused, while a letter after Ctrl+ is taken in
    // either case, as "Ctrl+C" and "Ctrl+z" above show.
    for (const char* bad : {"", "Ctrl+", "Ctrl+1", "F13", "enter", "Ctrl+AB"})
        EXPECT_THROW(e2e::key_bytes(bad), std::invalid_argument) << bad;
}

TEST(Harness, ComparesTerminalModeBeforeAndAfter) {
    e2e::TempDir dir;
    {
        Session s(e2e::shell_launch("true", dir.path()));
        ASSERT_TRUE(s.exits_with(0));
        // The mode is read after the program has gone, so the session must keep the terminal open
        // past the exit.
        EXPECT_EQ(s.mode_now(), s.mode_before()) << e2e::mode_difference(s.mode_before(), s.mode_now());
        EXPECT_TRUE(s.mode_before().canonical());
        EXPECT_TRUE(s.mode_before().echo());
    }
    {
        // A program that leaves the terminal raw is caught after its end.
        Session s(e2e::shell_launch("stty raw -echo", dir.path()));
        ASSERT_TRUE(s.exits_with(0));
        EXPECT_NE(s.mode_now(), s.mode_before());
        EXPECT_FALSE(s.mode_now().canonical());
        EXPECT_FALSE(s.mode_now().echo());
        std::string diff = e2e::mode_difference(s.mode_before(), s.mode_now());
        EXPECT_NE(diff.find("ICANON"), std::string::npos) << diff;
        EXPECT_NE(diff.find("ECHO"), std::string::npos) << diff;
    }
}

TEST(Harness, EnvironmentIsExactlyTheTestsOwn) {
    // Planted in the test's own process, so a harness that passed its caller's environment on
    // would print this path instead of "unset".
    setenv("COMSPEC", "/leaked/from/the/caller", 1);
    e2e::TempDir dir;
    // ${COMSPEC-unset} gives "unset" only when the variable is absent, not when it is empty. The
    // sh delimiter is needed because the script itself contains a parenthesis followed by a quote,
    // which would end a plain raw string.
    e2e::Launch l = e2e::shell_launch(R"sh(printf '%s|%s|%s|%s|%s' "${COMSPEC-unset}" "$TERM" "$LC_ALL" "$EXTRA" "$(pwd)")sh",
                                      dir.path());
    e2e::set_variable(l.environment, "EXTRA", "first");
    // Setting a name again must replace its entry, so the program sees "second".
    e2e::set_variable(l.environment, "EXTRA", "second");
    Session s(l);
    ASSERT_TRUE(s.exits_with(0));
    // The text before the path takes 36 columns, so the path must fit in the remaining 44 for the
    // whole line to stay on row 1.
    EXPECT_EQ(s.row(1), "unset|xterm-256color|C.UTF-8|second|" + dir.path());
    unsetenv("COMSPEC");

    // AB begins with the name being removed and has to stay: the whole name up to the "=" is
    // compared, not a prefix.
    std::vector<std::string> env = {"A=1", "AB=2", "B=3"};
    e2e::unset_variable(env, "A");
    EXPECT_EQ(env, (std::vector<std::string>{"AB=2", "B=3"}));
}

TEST(Harness, StartFailuresAreReportedAtOnce) {
    e2e::TempDir dir;
    struct Case {
        e2e::Launch launch;
        const char* says;
    } cases[] = {
        {e2e::Launch{{dir.file("no-such-program")}, e2e::standard_environment(), dir.path()}, "exec"},
        {e2e::Launch{{"/bin/sh", "-c", "true"}, e2e::standard_environment(), dir.file("no-such-dir")}, "chdir"},
    };
    for (const Case& c : cases) {
        try {
            Session s(c.launch);
            ADD_FAILURE() << "started: " << c.launch.argv[0];
        } catch (const std::runtime_error& e) {
            // The message has to name the step that failed as well as the system's reason, so that
            // a missing program and a missing folder can be told apart.
            EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find("No such file"), std::string::npos) << e.what();
        }
    }
}

TEST(Harness, StdinFromAPipe) {
    e2e::TempDir dir;
    e2e::Launch l = e2e::shell_launch(R"(cat; [ -t 0 ] || echo "not a tty")", dir.path());
    l.stdin_from_pipe = true;
    Session s(l);
    s.write_stdin("hello\n");
    ASSERT_TRUE(s.wait_row(1, "hello"));
    // cat reads until its input ends, so the program lives exactly as long as the pipe is open;
    // close_stdin then lets it reach the terminal test.
    EXPECT_FALSE(s.ended());
    s.close_stdin();
    ASSERT_TRUE(s.exits_with(0));
    EXPECT_EQ(s.row(2), "not a tty");
}

TEST(Harness, WaitsFailWithTheScreen) {
    e2e::TempDir dir;
    {
        Session s(e2e::shell_launch("echo shown; read x", dir.path()));
        // The failure is the wanted result here, so a short timeout spares the full ten seconds.
        testing::AssertionResult r = s.wait_row(1, "never", e2e::Timeout{200});
        EXPECT_FALSE(r);
        EXPECT_NE(std::string(r.message()).find("gave up"), std::string::npos) << r.message();
        EXPECT_NE(std::string(r.message()).find(" 1|shown"), std::string::npos) << r.message();
        EXPECT_FALSE(s.wait_exit(e2e::Timeout{200}));
    }
    {
        // Once the program is gone nothing more can come: no waiting out the timeout.
        Session s(e2e::shell_launch("echo bye", dir.path()));
        testing::AssertionResult r = s.wait_text("never");
        EXPECT_FALSE(r);
        EXPECT_NE(std::string(r.message()).find("the program ended"), std::string::npos) << r.message();
        // Text already on the screen is still found after the end, so the condition must be tested
        // before the wait gives up on an ended program.
        EXPECT_TRUE(s.wait_text("bye"));
    }
}

TEST(Harness, CountsOutputBytes) {
    e2e::TempDir dir;
    // Echo is off so that the Enter below adds nothing to the count, which leaves 3 bytes before
    // the mark and 5 after it.
    Session s(e2e::shell_launch("stty -echo -opost; printf abc; read x; printf defgh", dir.path()));
    ASSERT_TRUE(s.wait_row(1, "abc"));
    uint64_t mark = s.bytes_total();
    EXPECT_EQ(mark, 3u);
    s.press("Enter");
    ASSERT_TRUE(s.exits_with(0));
    EXPECT_EQ(s.bytes_since(mark), 5u);
    EXPECT_EQ(s.row(1), "abcdefgh");
}

// A child left behind in the program's process group dies with the session.
TEST(Harness, EndsTheWholeProcessGroup) {
    e2e::TempDir dir;
    // Declared outside the block because the check comes after the session's destructor has run.
    int left_behind = -1;
    {
        // It ignores the hang-up that closing the terminal sends.
        Session s(e2e::shell_launch("trap '' HUP; sleep 1000 & echo $!; wait", dir.path()));
        // The script prints the pid of its background sleep. An ignored signal stays ignored
        // across exec, so the sleep survives the hang-up too and only the session's own clean-up
        // can end it.
        ASSERT_TRUE(s.wait_until([&] { return !s.row(1).empty(); }, "the child's pid"));
        left_behind = std::stoi(s.row(1));
    }
    // The sleep is the shell's child, not the test's, so waitpid cannot watch it. A pidfd becomes
    // readable when its process ends, and poll then returns 1; a return of 0 means the timeout
    // passed with the process still running.
    int pidfd = static_cast<int>(syscall(SYS_pidfd_open, left_behind, 0));
    if (pidfd < 0) return;  // already gone and reaped
    pollfd p{pidfd, POLLIN, 0};
    EXPECT_EQ(poll(&p, 1, static_cast<int>(e2e::default_timeout.count())), 1) << "pid " << left_behind << " lives on";
    close(pidfd);
}

TEST(FakeComspec, RecordsEachRunAndExitsAsTold) {
    e2e::TempDir dir;
    std::string log = dir.file("comspec.log");
    struct Run {
        std::vector<std::string> args;
        const char* status;
        bool piped_stdin;
    } runs[] = {
        {{"/C", "dc-tv.bat"}, "7", false},
        {{"/C", "two words\nand a line", "", "arg 3 x\nend"}, "0", true},
        {{}, "255", false},
    };
    // The three runs append to one log, which is read once at the end. The second run's arguments
    // hold line ends, an empty string and text that looks like the log's own records, so the log
    // must keep them apart by length.
    for (const Run& r : runs) {
        e2e::Launch l;
        l.argv = {e2e::helper_path("fake_comspec")};
        l.argv.insert(l.argv.end(), r.args.begin(), r.args.end());
        l.environment = e2e::standard_environment();
        e2e::set_variable(l.environment, "FAKE_COMSPEC_LOG", log);
        e2e::set_variable(l.environment, "FAKE_COMSPEC_STATUS", r.status);
        e2e::set_variable(l.environment, "FAKE_COMSPEC_SHOW", "shown by the fake");
        l.directory = dir.path();
        l.stdin_from_pipe = r.piped_stdin;
        Session s(l);
        ASSERT_TRUE(s.exits_with(std::atoi(r.status)));
        EXPECT_EQ(s.row(1), "shown by the fake");
    }
    std::vector<e2e::ComspecRun> got = e2e::read_comspec_log(log);
    ASSERT_EQ(got.size(), std::size(runs));
    for (size_t i = 0; i < got.size(); ++i) {
        std::vector<std::string> argv = {e2e::helper_path("fake_comspec")};
        // The log records argv[0] as well, so the third run, which has no arguments, still yields
        // one entry.
        argv.insert(argv.end(), runs[i].args.begin(), runs[i].args.end());
        EXPECT_EQ(got[i].argv, argv) << i;
        // The working folder a process reports has its symbolic links resolved, so the expected
        // path is resolved the same way.
        EXPECT_EQ(got[i].directory, std::filesystem::canonical(dir.path()).string());
        EXPECT_EQ(got[i].terminal, runs[i].piped_stdin ? "not-a-terminal" : "icanon echo isig icrnl opost onlcr");
    }
}

TEST(FakeComspec, WaitsForALineWhenAsked) {
    e2e::TempDir dir;
    e2e::Launch l;
    l.argv = {e2e::helper_path("fake_comspec")};
    l.environment = e2e::standard_environment();
    e2e::set_variable(l.environment, "FAKE_COMSPEC_WAIT", "1");
    e2e::set_variable(l.environment, "FAKE_COMSPEC_SHOW", "waiting");
    Session s(l);
    ASSERT_TRUE(s.wait_row(1, "waiting"));
    // Still running after 200 ms shows that it waits for the line; the Enter that follows supplies
    // it.
    EXPECT_FALSE(s.wait_exit(e2e::Timeout{200}));
    s.press("Enter");
    ASSERT_TRUE(s.exits_with(0));
}

TEST(FakeComspec, DamagedLogIsRefused) {
    e2e::TempDir dir;
    // In turn: text outside a run, a length that runs past its argument, a length that is no
    // number, a run without its end, an unexpected record, and a good run followed by a cut-off
    // one. The last shows that one bad run refuses the whole log.
    const char* damaged[] = {
        "nonsense\n",
        "run\narg 5 abc\nend\n",
        "run\narg x abc\nend\n",
        "run\narg 3 abc\n",
        "run\nname 1 a\nend\n",
        "run\narg 3 abc\nend\nrun\n",
    };
    for (const char* text : damaged) {
        e2e::write_file(dir.file("log"), text);
        EXPECT_THROW(e2e::read_comspec_log(dir.file("log")), std::runtime_error) << text;
    }
    // The length 3 covers a, the line end and b, so the line break belongs to the argument and
    // does not close the record.
    e2e::write_file(dir.file("log"), "run\narg 3 a\nb\nend\n");
    std::vector<e2e::ComspecRun> ok = e2e::read_comspec_log(dir.file("log"));
    ASSERT_EQ(ok.size(), 1u);
    EXPECT_EQ(ok[0].argv, std::vector<std::string>{"a\nb"});
}

TEST(FakeLp, KeepsEachJobWhole) {
    e2e::TempDir dir;
    std::string lp = e2e::helper_path("fake_lp");
    // The doubled backslash hands \f to the shell's printf, which makes the form feed. && starts
    // the second job only after the first has succeeded, so the numbers job-1 and job-2 are
    // certain.
    Session s(e2e::shell_launch("printf 'page one\\f' | " + lp + " . && printf 'two' | " + lp + " .", dir.path()));
    ASSERT_TRUE(s.exits_with(0));
    EXPECT_EQ(e2e::read_file(dir.file("job-1")), "page one\f");
    EXPECT_EQ(e2e::read_file(dir.file("job-2")), "two");
    int files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.path())) ++files;
    EXPECT_EQ(files, 2);  // no partial job left
}

}  // namespace

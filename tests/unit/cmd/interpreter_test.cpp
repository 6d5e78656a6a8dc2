// kavorn-cmd itself, run as a child process on batch files written into a
// folder of the test's own.

#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "cmd_process.h"

namespace {

namespace fs = std::filesystem;
using cmd_test::CmdProcess;
using cmd_test::Outcome;
using cmd_test::run_cmd;

// Gives each test a folder of its own, which serves as the interpreter's current folder and its
// HOME. Most tests go through batch, which writes test.bat and runs it by way of line.
class Interpreter : public ::testing::Test {
protected:
    void SetUp() override {
        const char* tmp = getenv("TMPDIR");
        std::string pattern = std::string(tmp != nullptr && *tmp ? tmp : "/tmp") + "/kavorn-cmd-test-XXXXXX";
        // mkdtemp writes the final name into pattern itself, so the string must be writable and is
        // used again below.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        // Links in the path are resolved, because the expected prompts and cd output are built
        // from dir and compared exactly.
        dir = fs::canonical(pattern).string();
    }
    void TearDown() override {
        // With an error code given, a failed cleanup does not throw out of the teardown.
        std::error_code ignored;
        fs::remove_all(dir, ignored);
    }

    // Binary mode and a sized view keep carriage returns, end marks and zero bytes as given.
    // Parent folders are made, so "bin/tool.bat" works as a name.
    void write(const std::string& name, std::string_view content, bool executable = false) {
        fs::path path = fs::path(dir) / name;
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << content;
        if (executable) chmod(path.c_str(), 0755);
    }
    // A missing file reads as empty text, so tests that care about the difference also ask whether
    // the file exists.
    std::string read(const std::string& name) {
        std::ifstream file(fs::path(dir) / name, std::ios::binary);
        std::stringstream content;
        content << file.rdbuf();
        return content.str();
    }
    // The child gets just these entries, nothing from the test's own environment. An extra entry
    // replaces the one of the same name. The equals sign is part of the comparison, so
    // KAVORN_PRINTER= does not remove KAVORN_PRINTER_FD=1.
    std::vector<std::string> environment(std::vector<std::string> extra = {}) {
        std::vector<std::string> env{"PATH=/usr/bin:/bin", "HOME=" + dir, "LC_ALL=C", "KAVORN_PRINTER="};
        for (std::string& entry : extra) {
            std::string name = entry.substr(0, entry.find('=') + 1);
            std::erase_if(env, [&](const std::string& e) { return e.starts_with(name); });
            env.push_back(std::move(entry));
        }
        return env;
    }
    // The text goes as one argument after /C, so its inner spaces and quotes reach the interpreter
    // unchanged.
    Outcome line(const std::string& text, std::vector<std::string> extra = {}, std::string_view input = {}) {
        return run_cmd({"/C", text}, environment(std::move(extra)), dir, input);
    }
    Outcome batch(std::string_view content, const std::string& args = "", std::vector<std::string> extra = {}) {
        write("test.bat", content);
        return line("test.bat" + (args.empty() ? "" : " " + args), std::move(extra));
    }
    std::string prompt() const { return dir + ">"; }

    std::string dir;
};

TEST_F(Interpreter, EchoForms) {
    // An echoed line comes after an empty line and the prompt. A leading @ silences its own line,
    // and echo without text tells the current state. Comments, labels and blank lines print
    // nothing once echo is off.
    const std::pair<std::string, std::string> cases[] = {
        {"@echo off\r\necho hello\r\necho.\r\necho\r\n", "hello\n\nECHO is off\n"},
        {"@echo off\necho:x\necho   spaced  \necho.  kept\n", "x\nspaced  \n  kept\n"},
        {"@echo off\n:: a comment\nrem a remark\n:label\n\n   \necho only this\n", "only this\n"},
        {"@echo silent line\n", "silent line\n"},
        {"echo shown\n", "\n" + prompt() + "echo shown\nshown\n"},
        {"@echo off\necho on\necho\n", "\n" + prompt() + "echo\nECHO is on\n"},
        {"rem echoed too\n@echo off\n", "\n" + prompt() + "rem echoed too\n"},
    };
    for (const auto& [content, expected] : cases) {
        Outcome result = batch(content);
        EXPECT_EQ(result.out, expected) << content;
        EXPECT_EQ(result.err, "") << content;
        EXPECT_EQ(result.exit_code, 0) << content;
    }
}

// Variable names ignore case and reach programs in capitals: set as Greeting, read by sh as
// GREETING. Setting one to nothing removes it, and in a batch file it then expands to nothing.
TEST_F(Interpreter, SetAndExpansionReachProgramsToo) {
    Outcome result = batch(
        "@echo off\n"
        "set Greeting=Hello World\n"
        "echo [%GREETING%] [%greeting%]\n"
        "sh -c \"echo $GREETING\"\n"
        "set greeting=\n"
        "echo [%GREETING%]\n"
        "echo 50%% off, %1 and %2\n"
        "set\n",
        "first second");
    EXPECT_EQ(result.err, "");
    // The closing set lists the whole environment after these lines, so just the start is compared
    // and HOME is looked for between line ends.
    EXPECT_TRUE(result.out.starts_with("[Hello World] [Hello World]\nHello World\n[]\n50% off, first and second\n"))
        << result.out;
    EXPECT_NE(result.out.find("\nHOME=" + dir + "\n"), std::string::npos) << result.out;
    EXPECT_EQ(result.out.find("GREETING="), std::string::npos) << result.out;
    EXPECT_EQ(batch("@echo off\nset nothing\n").err, "Syntax error\n");
}

TEST_F(Interpreter, TypedLinesExpandSetVariablesOnly) {
    // Unlike in a batch file, an unset name stays as typed, percent signs included, and so does a
    // lone percent sign.
    EXPECT_EQ(line("echo %HOME% %NOT_SET% 100%").out, dir + " %NOT_SET% 100%\n");
}

TEST_F(Interpreter, GotoFindsLabelsInAnyCase) {
    // The jumps run second, first, end. Labels match in any case, and the colon after goto may be
    // left out.
    Outcome result = batch(
        "@echo off\n"
        "goto second\n"
        ":first\n"
        "echo first\n"
        "goto :END\n"
        ":second\n"
        "echo second\n"
        "GOTO First\n"
        "echo skipped\n"
        ":end\n"
        "echo end\n");
    EXPECT_EQ(result.out, "second\nfirst\nend\n");
    EXPECT_EQ(result.err, "");
}

TEST_F(Interpreter, MissingLabelEndsOnlyThatBatchFile) {
    // sub.bat does not turn echo off, yet its lines are not shown: a called file starts with its
    // caller's echo state.
    write("sub.bat", "goto nowhere\necho not here\n");
    Outcome result = batch("@echo off\ncall sub\necho back\n");
    EXPECT_EQ(result.out, "back\n");
    EXPECT_EQ(result.err, "Label not found\n");
}

TEST_F(Interpreter, IfForms) {
    struct Case {
        std::string lines;
        std::string args;
        bool yes;
    };
    write("present.txt", "x");
    write("sub/inside.txt", "x");
    // Compared strings must match in case, while file names need not. Asking for nul inside a
    // folder tests the folder itself. A level is met when it is at or below the last exit code:
    // after exit 3, levels 2 and 3 hold and 4 does not.
    const Case cases[] = {
        {"if \"%1\"==\"\" echo yes", "", true},
        {"if \"%1\"==\"\" echo yes", "arg", false},
        {"if %1==arg echo yes", "arg", true},
        {"if Arg==arg echo yes", "", false},
        {"if \"a b\"==\"a b\" echo yes", "", true},
        {"if not a==a echo yes", "", false},
        {"if a==a if b==b echo yes", "", true},
        {"if exist present.TXT echo yes", "", true},
        {"if exist SUB\\INSIDE.txt echo yes", "", true},
        {"if exist *.txt echo yes", "", true},
        {"if exist *.doc echo yes", "", false},
        {"if exist sub\\nul echo yes", "", true},
        {"if exist nosuch\\nul echo yes", "", false},
        {"if exist missing.txt echo yes", "", false},
        {"if not exist missing.txt echo yes", "", true},
        {"sh -c \"exit 3\"\nif errorlevel 3 echo yes", "", true},
        {"sh -c \"exit 3\"\nif errorlevel 2 echo yes", "", true},
        {"sh -c \"exit 3\"\nif errorlevel 4 echo yes", "", false},
        {"sh -c \"exit 3\"\nif not errorlevel 4 echo yes", "", true},
        {"if errorlevel 0 echo yes", "", true},
    };
    for (const Case& c : cases) {
        // The closing "done" shows that a condition that does not hold skips its own line and no
        // more.
        Outcome result = batch("@echo off\n" + c.lines + "\necho done\n", c.args);
        EXPECT_EQ(result.out, (c.yes ? "yes\n" : "") + std::string("done\n")) << c.lines << " / " << c.args;
        EXPECT_EQ(result.err, "") << c.lines;
    }
    // A missing left side, file name, number or command is a syntax error that costs one line; the
    // batch goes on.
    for (const char* bad : {"if ==x echo yes", "if exist", "if errorlevel x echo yes", "if a==b"}) {
        Outcome result = batch(std::string("@echo off\n") + bad + "\necho done\n");
        EXPECT_EQ(result.out, "done\n") << bad;
        EXPECT_EQ(result.err, "Syntax error\n") << bad;
    }
}

TEST_F(Interpreter, IfRedirectsOnlyWhenItRuns) {
    // The target must not be created when the condition fails. The space before the > sign belongs
    // to the echoed text, hence "yes " in the file.
    batch("@echo off\nif a==b echo no > never.txt\nif a==a echo yes > ran.txt\n");
    EXPECT_FALSE(fs::exists(fs::path(dir) / "never.txt"));
    EXPECT_EQ(read("ran.txt"), "yes \n");
}

TEST_F(Interpreter, ForRunsTheCommandForEachItemAndFile) {
    // b.txt is written before a.txt so that the expected order A, B shows the matches being sorted
    // and not taken as created.
    write("b.txt", "B\n");
    write("a.txt", "A\n");
    write("printer.out", "");
    // Commas and spaces both part the items, and %1 is replaced before the list is split. A
    // pattern without a match runs nothing. A nested FOR and one without DO are each reported, and
    // the lines after them still run.
    Outcome result = batch(
        "@echo off\n"
        "for %%x in (one,two %1) do echo item %%x\n"
        "for %%f in (*.txt) do type %%f >> all.out\n"
        "for %%f in (*.none) do echo never\n"
        "for %%f in (a) do for %%g in (b) do echo nested\n"
        "for %%f in (a) echo no do\n",
        "three");
    EXPECT_EQ(result.out, "item one\nitem two\nitem three\n");
    EXPECT_EQ(result.err, "FOR cannot be nested\nSyntax error\n");
    EXPECT_EQ(read("all.out"), "A\nB\n");
    // A typed line takes a single percent sign where a batch file needs two.
    EXPECT_EQ(line("for %f in (x y) do echo %f").out, "x\ny\n");
}

// With call, control comes back and the caller's own %1 is intact. Without it the named file
// replaces the caller, so "never" is not reached. %0 is the name as typed, next, not the file's
// NEXT.BAT.
TEST_F(Interpreter, CallReturnsAndABatchFileNamedAloneTakesOver) {
    write("sub.bat", "@echo sub %1\n");
    write("NEXT.BAT", "@echo next %1 %0\n");
    Outcome result = batch(
        "@echo off\n"
        "echo main\n"
        "call SUB one\n"
        "echo after call %1\n"
        "next two\n"
        "echo never\n",
        "first");
    EXPECT_EQ(result.out, "main\nsub one\nafter call first\nnext two next\n");
    EXPECT_EQ(result.err, "");
}

TEST_F(Interpreter, ChainedOutputRedirectedStillEndsTheCaller) {
    write("part.bat", "@echo part\n");
    // The redirection covers all that part.bat prints, and finishing it must not bring control
    // back to this file.
    Outcome result = batch("@echo off\npart > part.txt\necho never\n");
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(read("part.txt"), "part\n");
}

TEST_F(Interpreter, RunawayCallRecursionStops) {
    // The file calls itself without end. The message comes once, not once for each level, so the
    // whole chain of calls ends together.
    Outcome result = batch("@echo off\ncall test.bat\n");
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_EQ(result.err, "Insufficient memory\n");
}

TEST_F(Interpreter, ShiftReachesParametersPastNine) {
    // Shifting moves %0 as well. With ten arguments %9 is first i; after one shift %0 is a and %9
    // is j; after the second %9 is empty and just the full stop prints.
    Outcome result = batch("@echo off\necho %0 %1 %9\nshift\necho %0 %1 %9\nshift\necho %9.\n",
                           "a b c d e f g h i j");
    EXPECT_EQ(result.out, "test.bat a i\na b j\n.\n");
}

TEST_F(Interpreter, RedirectionOfBuiltinsAndPrograms) {
    write("unsorted.txt", "b\na\n");
    // "one>" leaves no space while "two >>" leaves one, which shows in the typed file. A
    // redirection may come before the command, lasts for its own line, and sort leaves its input
    // file as it was.
    Outcome result = batch(
        "@echo off\n"
        "echo one> out.txt\n"
        "echo two >>out.txt\n"
        "type out.txt\n"
        "sort < unsorted.txt\n"
        "type unsorted.txt | sort > sorted.txt\n"
        "type SORTED.TXT\n"
        "echo gone > nul\n"
        ">first.txt echo first\n"
        "echo back on screen\n");
    EXPECT_EQ(result.out, "one\ntwo \na\nb\na\nb\nback on screen\n");
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(read("first.txt"), "first\n");
}

TEST_F(Interpreter, PipelinesOfBuiltinsAndPrograms) {
    // The space before the bar is part of what echo sends, so x passes through both tr programs
    // and arrives as "z ".
    const std::pair<std::string, std::string> cases[] = {
        {"echo b| sort", "b\n"},
        {"echo x | tr x y | tr y z", "z \n"},
        {"sh -c \"printf 'c\\nb\\na\\n'\" | sort | sort -r", "c\nb\na\n"},
    };
    for (const auto& [text, expected] : cases) {
        Outcome result = line(text);
        EXPECT_EQ(result.out, expected) << text;
        EXPECT_EQ(result.err, "") << text;
    }
    // An empty place between two bars makes the whole line a syntax error.
    EXPECT_EQ(line("echo a | | sort").err, "Syntax error\n");
}

TEST_F(Interpreter, RedirectionErrors) {
    // When a redirection cannot be set up, its message is the one thing printed: the command on
    // that line prints nothing, and the batch goes on.
    const std::pair<std::string, std::string> cases[] = {
        {"sort < missing.txt", "File not found\n"},
        {"echo x > nofolder/out.txt", "File creation error\n"},
        {"echo x >", "Syntax error\n"},
        {"echo x > c:\\out.txt", "Invalid drive specification\n"},
    };
    for (const auto& [text, message] : cases) {
        Outcome result = batch("@echo off\n" + text + "\necho next\n");
        EXPECT_EQ(result.out, "next\n") << text;
        EXPECT_EQ(result.err, message) << text;
    }
}

TEST_F(Interpreter, ErrorlevelOfAProgramIsTheExitCode) {
    // A program ended by a signal counts as 128 plus the signal's number, so SIGTERM gives 128 +
    // 15 = 143.
    const std::pair<std::string, int> cases[] = {
        {"sh -c \"exit 0\"", 0},   {"sh -c \"exit 1\"", 1},
        {"sh -c \"exit 42\"", 42}, {"sh -c \"exit 255\"", 255},
        {"sh -c \"kill -TERM $$\"", 128 + SIGTERM},
    };
    for (const auto& [text, code] : cases) EXPECT_EQ(line(text).exit_code, code) << text;
    // echo does not reset the level, so the 6 is still there when the batch ends and becomes the
    // interpreter's own exit code.
    EXPECT_EQ(batch("@echo off\nsh -c \"exit 6\"\necho builtins leave it\n").exit_code, 6);
}

TEST_F(Interpreter, UnknownCommandIsReportedAndTheBatchGoesOn) {
    // A command that is not found also sets the error level, to at least 1, so a batch file can
    // test for it.
    Outcome result = batch("@echo off\nnosuchprogram a b\necho still here\nif errorlevel 1 echo level one\n");
    EXPECT_EQ(result.err, "Bad command or file name\n");
    EXPECT_EQ(result.out, "still here\nlevel one\n");
    EXPECT_EQ(line("c:").err, "Invalid drive specification\n");
    EXPECT_EQ(line("./nosuch.bat").err, "Bad command or file name\n");
}

TEST_F(Interpreter, TheLineIsNeverHandedToAShell) {
    // Dollar signs, semicolons, ampersands and backquotes are plain text here. A shell would have
    // expanded HOME and made the file.
    Outcome result = line("echo $HOME; touch made.txt && echo `id`");
    EXPECT_EQ(result.out, "$HOME; touch made.txt && echo `id`\n");
    EXPECT_FALSE(fs::exists(fs::path(dir) / "made.txt"));
    // Argument bytes reach the program as they are.
    EXPECT_EQ(line("printf %s \"$HOME;*\"").out, "$HOME;*");
}

TEST_F(Interpreter, CommandLineAfterSlashC) {
    // The switch works in either case and with the command joined to it. Separate arguments are
    // put together with one space, while spaces inside one argument are kept.
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{"/C", "echo", "a", "b"}, "a b\n"},
        {{"/c", "echo a  b"}, "a  b\n"},
        {{"/Cecho joined"}, "joined\n"},
        {{"/C", "ECHO", "upper"}, "upper\n"},
    };
    for (const auto& [args, expected] : cases) EXPECT_EQ(run_cmd(args, environment(), dir).out, expected);
}

TEST_F(Interpreter, PrinterGetsTheBytes) {
    std::string printer = dir + "/printer.out";
    write("list.txt", "Line 1\r\nLine 2\r\n\x1a after the end mark");
    // A plain copy to the printer stops at the end mark 0x1a and leaves it out. With /b, or with
    // type redirected to the printer, the mark and the bytes after it go through.
    const std::pair<std::string, std::string> cases[] = {
        {"copy list.txt prn", "Line 1\r\nLine 2\r\n"},
        {"copy /b list.txt lpt1", "Line 1\r\nLine 2\r\n\x1a after the end mark"},
        {"COPY LIST.TXT LPT1:", "Line 1\r\nLine 2\r\n"},
        {"echo to the printer> prn", "to the printer\n"},
        {"type list.txt > prn", "Line 1\r\nLine 2\r\n\x1a after the end mark"},
    };
    for (const auto& [text, expected] : cases) {
        // Removed before each run so that a case cannot pass on bytes left by the one before.
        fs::remove(printer);
        Outcome result = line(text, {"KAVORN_PRINTER=" + printer});
        EXPECT_EQ(read("printer.out"), expected) << text;
        EXPECT_EQ(result.err, "") << text;
        EXPECT_EQ(result.exit_code, 0) << text;
        if (text.starts_with("copy") || text.starts_with("COPY")) {
            EXPECT_EQ(result.out, "        1 file(s) copied\n") << text;
        }
    }
}

TEST_F(Interpreter, OnePrintJobWithTheProgramsItStarts) {
    write("list.txt", "parent\n");
    // Our own job (a pipe): a program started meanwhile prints into it.
    Outcome result = batch("@echo off\ncopy list.txt prn > nul\nsh -c \"echo child >&$KAVORN_PRINTER_FD\"\n", "",
                           {"KAVORN_PRINTER=|cat >> " + dir + "/job.out"});
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(read("job.out"), "parent\nchild\n");
    // A job handed down to us: here our stdout stands for it.
    Outcome inherited = line("copy list.txt prn", {"KAVORN_PRINTER_FD=1", "KAVORN_PRINTER=/dev/full"});
    EXPECT_EQ(inherited.out, "parent\n        1 file(s) copied\n");
}

TEST_F(Interpreter, PrinterFailuresInDosWords) {
    write("list.txt", "some text\r\n");
    // Writing to /dev/full fails as on a full disk, which is told as a lack of paper. An empty
    // setting means no printer, a path that cannot be opened is a write fault, and lpt2 is not
    // ready even with a printer set.
    const std::tuple<std::string, std::string, std::string> cases[] = {
        {"/dev/full", "copy list.txt prn", "Printer out of paper error writing device PRN\n"},
        {"/dev/full", "echo x > lpt1", "Printer out of paper error writing device LPT1\n"},
        {"", "copy list.txt prn", "Not ready error writing device PRN\n"},
        {dir + "/no/such/folder/out", "copy list.txt prn", "Write fault error writing device PRN\n"},
        {dir + "/printer.out", "copy list.txt lpt2", "Not ready error writing device LPT2\n"},
    };
    for (const auto& [printer, text, message] : cases) {
        Outcome result = line(text, {"KAVORN_PRINTER=" + printer});
        EXPECT_EQ(result.err, message) << printer << " " << text;
        EXPECT_EQ(result.exit_code, 1) << printer << " " << text;
        EXPECT_EQ(result.out, "") << printer << " " << text;
    }
    // A printer failure sets the error level but does not end the batch file.
    Outcome goes_on = batch("@echo off\ncopy list.txt prn\nif errorlevel 1 echo failed\n", "",
                            {"KAVORN_PRINTER=/dev/full"});
    EXPECT_EQ(goes_on.out, "failed\n");
}

TEST_F(Interpreter, CopyFiles) {
    write("a.txt", "alpha\r\n\x1atail");
    write("c.txt", "gamma\r\n");
    fs::create_directory(fs::path(dir) / "sub");
    struct Case {
        std::string text;
        std::string file;
        std::string content;
        std::string out;
    };
    // The cases run in order in one folder, and the first needs a.txt and c.txt to be its sole
    // matches, before b.txt and joined.txt exist. A single file is copied whole unless /a stops it
    // at the end mark. Joined files stop there unless /b is given, so "tail" is missing from the
    // first joined.txt. Source names are listed for a pattern or a plus sign.
    const Case cases[] = {
        {"copy *.txt sub\\", "sub/c.txt", "gamma\r\n", "a.txt\nc.txt\n        2 file(s) copied\n"},
        {"copy a.txt b.txt", "b.txt", "alpha\r\n\x1atail", "        1 file(s) copied\n"},
        {"copy /a a.txt b.txt", "b.txt", "alpha\r\n", "        1 file(s) copied\n"},
        {"copy A.TXT sub", "sub/a.txt", "alpha\r\n\x1atail", "        1 file(s) copied\n"},
        {"copy a.txt+c.txt joined.txt", "joined.txt", "alpha\r\ngamma\r\n", "a.txt\nc.txt\n        1 file(s) copied\n"},
        {"copy /b a.txt+c.txt joined.txt", "joined.txt", "alpha\r\n\x1atailgamma\r\n",
         "a.txt\nc.txt\n        1 file(s) copied\n"},
    };
    for (const Case& c : cases) {
        Outcome result = line(c.text);
        EXPECT_EQ(read(c.file), c.content) << c.text;
        EXPECT_EQ(result.out, c.out) << c.text;
        EXPECT_EQ(result.err, "") << c.text;
    }
    // None of these copies anything, and each ends with exit code 1.
    const std::pair<std::string, std::string> errors[] = {
        {"copy missing.txt x.txt", "File not found\n"},
        {"copy a.txt a.txt", "File cannot be copied onto itself\n"},
        {"copy", "Required parameter missing\n"},
        {"copy a b c", "Too many parameters\n"},
        {"copy a.txt d:", "Invalid drive specification\n"},
    };
    for (const auto& [text, message] : errors) {
        Outcome result = line(text);
        EXPECT_EQ(result.err, message) << text;
        EXPECT_EQ(result.exit_code, 1) << text;
    }
}

TEST_F(Interpreter, TypeShowsTheBytesAsTheyAre) {
    // The length has to be given: without it the string would stop at the zero byte, after seven
    // of its ten characters.
    std::string content("a\r\nb\x1a c\0d\xff", 10);
    write("bytes.dat", content);
    EXPECT_EQ(line("type BYTES.DAT").out, content);
    Outcome missing = line("type missing.txt");
    EXPECT_EQ(missing.err, "File not found\n");
    EXPECT_EQ(line("type").err, "Required parameter missing\n");
}

TEST_F(Interpreter, BatchFileLinesEndsAndEndMark) {
    // A lone carriage return, the pair and a lone line feed each end a line. The end mark ends the
    // file, so the text after it is not run.
    EXPECT_EQ(batch("@echo off\recho cr\r\necho crlf\necho lf\n\x1a echo after the end mark\n").out,
              "cr\ncrlf\nlf\n");
    // The last line runs without a line end, and an end mark right after its text is not printed.
    EXPECT_EQ(batch("@echo off\necho no line end").out, "no line end\n");
    EXPECT_EQ(batch("@echo off\necho ends in the mark\x1a").out, "ends in the mark\n");
}

TEST_F(Interpreter, BatchFileThatVanishesWhileRunning) {
    // The file is needed for as long as it runs, not just at the start: once it is gone, the next
    // line is not run.
    Outcome result = batch("@echo off\nrm test.bat\necho after\n");
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "Batch file missing\n");
}

TEST_F(Interpreter, LongLinesAndBinaryBytesDoNotBreakIt) {
    std::string junk;
    // All byte values except the two line ends and the end mark, which would split or end the
    // file. That leaves 253 bytes, zero, quotes and redirection signs among them.
    for (int byte = 0; byte < 256; ++byte)
        if (byte != '\n' && byte != '\r' && byte != 0x1a) junk += static_cast<char>(byte);
    std::string long_text(300, 'x');
    Outcome result = batch("@echo off\necho " + long_text + "\n" + junk + "\n" + junk + junk + "\necho end\n");
    // What the junk lines print is left open; what counts is that no signal ended the interpreter
    // and the last line still ran.
    EXPECT_EQ(result.signal, 0);
    EXPECT_EQ(result.out.substr(0, 301), long_text + "\n");
    EXPECT_TRUE(result.out.ends_with("end\n")) << result.out;
}

TEST_F(Interpreter, AZeroByteNeverCutsANameShort) {
    using namespace std::string_literals;
    // The s suffix keeps the bytes after the zero; a plain literal would be cut there. Each name,
    // if cut short, would be a usable one: it would run sh, make a file called out or set OUT.
    const std::pair<std::string, std::string> cases[] = {
        {"sh\0junk -c \"echo ran\""s, "Bad command or file name\n"},
        {"echo hi > out\0.txt"s, "File creation error\n"},
        {"type out\0.txt"s, "File not found\n"},
        {"copy test.bat out\0/"s, "File creation error\n"},
        {"set OUT\0X=1"s, "Syntax error\n"},
    };
    for (const auto& [text, message] : cases) {
        Outcome result = batch("@echo off\n" + text + "\necho %OUT%.\n");
        // The lone full stop shows that OUT is not set and that the cut name did not run.
        EXPECT_EQ(result.out, ".\n") << text;
        EXPECT_EQ(result.err, message) << text;
        EXPECT_FALSE(fs::exists(fs::path(dir) / "out")) << text;
    }
}

TEST_F(Interpreter, LinesTooLongToRunAreRefusedWhole) {
    // The limit lies between these two lengths. A line above it is dropped whole: it is not
    // shortened and run, and its redirection makes no file.
    std::string kept(30000, 'k'), refused(40000, 'r');
    Outcome result = batch("@echo off\necho " + kept + "\necho " + refused + " > made.txt\necho next\n");
    EXPECT_EQ(result.out, kept + "\nnext\n");
    EXPECT_EQ(result.err, "Line too long\n");
    EXPECT_FALSE(fs::exists(fs::path(dir) / "made.txt"));
    Outcome typed = run_cmd({}, environment(), dir, "echo " + refused + "\r\necho " + kept + "\r\n");
    EXPECT_EQ(typed.err, "Line too long\n");
    EXPECT_NE(typed.out.find(kept + "\n"), std::string::npos);
    // Not even a part of the refused line may show up in the output.
    EXPECT_EQ(typed.out.find("rrr"), std::string::npos);
}

TEST_F(Interpreter, WithoutPathOnlyTheCurrentFolderIsSearched) {
    write("here.bat", "@echo here\n");
    write("test.bat", "@echo off\nsh -c \"exit 0\"\nhere\n");
    // The environment is given directly because the helper would add a PATH. Without one sh is not
    // found, with no built-in list to fall back on, while here.bat is found beside test.bat.
    Outcome result = run_cmd({"/C", "test.bat"}, {"HOME=" + dir, "KAVORN_PRINTER="}, dir);
    EXPECT_EQ(result.err, "Bad command or file name\n");
    EXPECT_EQ(result.out, "here\n");
}

TEST_F(Interpreter, NamesFoundInAnyCaseCurrentFolderFirst) {
    write("Sub.Bat", "@echo sub\n");
    write("Hello", "#!/bin/sh\necho hello from $0\n", true);
    write("bin/tool.bat", "@echo tool from path\n");
    write("bin/other", "#!/bin/sh\necho other from path\n", true);
    std::string path = "PATH=" + dir + "/bin:/usr/bin:/bin";
    // The file's own spelling is what gets started: HELLO runs Hello, and the script sees that
    // name as $0.
    const std::pair<std::string, std::string> cases[] = {
        {"SUB", "sub\n"},
        {"sub.BAT", "sub\n"},
        {"HELLO", "hello from Hello\n"},
        {"tool", "tool from path\n"},
        {"OTHER", "other from path\n"},
        {"./sub", "sub\n"},
    };
    for (const auto& [text, expected] : cases) {
        Outcome result = line(text, {path});
        EXPECT_EQ(result.out, expected) << text;
        EXPECT_EQ(result.err, "") << text;
    }
    // The same name now exists in the current folder as well, and it goes before the one on the
    // PATH.
    write("tool.bat", "@echo tool from here\n");
    EXPECT_EQ(line("tool", {path}).out, "tool from here\n");
}

TEST_F(Interpreter, ChangingFolders) {
    fs::create_directory(fs::path(dir) / "sub");
    // cd without a name prints the folder, as chdir does. The failed cd nosuch changes nothing, so
    // the cd .. after it leads from sub back to the test's folder.
    Outcome result = batch("@echo off\ncd SUB\ncd\ncd nosuch\ncd ..\nchdir\ncd d:\\\n");
    EXPECT_EQ(result.out, dir + "/sub\n" + dir + "\n");
    EXPECT_EQ(result.err, "Invalid directory\nInvalid drive specification\n");
}

TEST_F(Interpreter, ExitEndsEveryLevel) {
    write("inner.bat", "exit 9\n");
    // Exit inside a called file ends the caller as well and passes on its code, where running off
    // the end would return to the caller.
    Outcome result = batch("@echo off\ncall inner\necho not reached\n");
    EXPECT_EQ(result.exit_code, 9);
    EXPECT_EQ(result.out, "");
}

TEST_F(Interpreter, PauseWaitsForOneKeyOrTheEndOfInput) {
    write("test.bat", "@echo off\npause\necho after\n");
    // One waiting key or an input that is already at its end both let the batch go on, with the
    // same output.
    for (std::string_view input : {"k", ""}) {
        Outcome result = run_cmd({"/C", "test.bat"}, environment(), dir, input);
        EXPECT_EQ(result.out, "Press any key to continue . . . \nafter\n");
    }
    EXPECT_EQ(line("pause > nul", {}, "k").out, "");
}

TEST_F(Interpreter, PromptRunsLinesUntilExit) {
    Outcome result = run_cmd({}, environment(), dir, "echo one\nset X=1\necho %x%\nexit 4\necho never\n");
    EXPECT_EQ(result.exit_code, 4);
    // The input is a pipe, so typed lines do not show up in the output. Each prompt comes after an
    // empty line; set prints nothing, so two prompts follow each other there, and the last one is
    // for exit 4.
    EXPECT_EQ(result.out, "\n" + prompt() + "one\n\n" + prompt() + "\n" + prompt() + "1\n\n" + prompt());
    // The last line has no line end and still runs. At the end of input the interpreter leaves
    // with the last error level.
    Outcome at_end = run_cmd({}, environment(), dir, "sh -c \"exit 3\"");
    EXPECT_EQ(at_end.exit_code, 3);
}

TEST_F(Interpreter, BreakAtThePromptGivesANewPrompt) {
    CmdProcess process({}, environment(), dir);
    // The prompt shows that the interpreter is up; a signal sent before it could arrive too early.
    ASSERT_TRUE(process.wait_for(prompt()));
    // Searching from this mark keeps the first prompt from passing as the new one.
    size_t mark = process.out().size();
    process.signal_group(SIGINT);
    ASSERT_TRUE(process.wait_for(prompt(), false, mark));
    process.send("exit 5\n");
    EXPECT_EQ(process.finish().exit_code, 5);
}

// The loop does not end by itself, so just the break can stop it. Both SIGQUIT and SIGINT raise
// the question, which goes to stderr, with the answer shown there as a capital letter.
TEST_F(Interpreter, BreakInAGotoLoopAsksAndYEndsIt) {
    write("loop.bat", "@echo off\n:top\necho tick\ngoto top\n");
    write("test.bat", "@echo off\ncall loop\necho after the loop\n");
    CmdProcess process({"/C", "test.bat"}, environment(), dir);
    ASSERT_TRUE(process.wait_for("tick"));
    process.signal_group(SIGQUIT);
    ASSERT_TRUE(process.wait_for("Terminate batch job (Y/N)? ", true));
    process.send("n");
    ASSERT_TRUE(process.wait_for("N\n", true));
    size_t mark = process.out().size();
    ASSERT_TRUE(process.wait_for("tick", false, mark));  // it went on
    // The first question is still in the collected text, so the second is looked for after this
    // point.
    size_t asked = process.err().size();
    process.signal_group(SIGINT);
    ASSERT_TRUE(process.wait_for("Terminate batch job (Y/N)? ", true, asked));
    process.send("y");
    Outcome result = process.finish();
    EXPECT_EQ(result.signal, 0);
    EXPECT_TRUE(result.err.ends_with("Y\n")) << result.err;
    EXPECT_EQ(result.out.find("after the loop"), std::string::npos);  // every level ended
}

TEST_F(Interpreter, BreakThatEndsAProgramAsksAboutTheBatchFile) {
    // With exec, sleep takes the place of sh, so one process receives the signal. "ready" tells
    // the test that the program is running before it sends the break.
    write("test.bat", "@echo off\nsh -c \"echo ready; exec sleep 100\"\necho after\n");
    for (const auto& [answer, goes_on] : {std::pair{"y", false}, std::pair{"n", true}}) {
        CmdProcess process({"/C", "test.bat"}, environment(), dir);
        ASSERT_TRUE(process.wait_for("ready"));
        process.signal_group(SIGINT);
        ASSERT_TRUE(process.wait_for("Terminate batch job (Y/N)? ", true));
        process.send(answer);
        Outcome result = process.finish();
        EXPECT_EQ(result.out.find("after") != std::string::npos, goes_on) << answer;
        // The code is 128 + 2 = 130 for both answers, because the echo that runs after "n" leaves
        // the level alone.
        EXPECT_EQ(result.exit_code, 128 + SIGINT) << answer;
    }
}

TEST_F(Interpreter, EndedFromOutsideItTakesTheProgramAlong) {
    write("test.bat", "@echo off\nsh -c \"echo ready; exec sleep 100\"\necho after\n");
    for (int sig : {SIGTERM, SIGHUP}) {
        CmdProcess process({"/C", "test.bat"}, environment(), dir);
        ASSERT_TRUE(process.wait_for("ready"));
        // The interpreter alone gets the signal, so it has to end sleep itself.
        process.signal_process(sig);
        // The output ends only when the program holding it has ended too.
        Outcome result = process.finish();
        // It must end by that same signal and not with an ordinary exit code.
        EXPECT_EQ(result.signal, sig);
        // Had sleep lived on, it would have held the pipe open until the 30-second guard wrote its
        // note here.
        EXPECT_EQ(result.err, "");
        EXPECT_EQ(result.out, "ready\n");
    }
}

}  // namespace

// The Windows programs under Wine, read as a user sees them: each test lays
// out a folder as the zip unpacks (the programs beside the batch files and
// the lists) and starts kavorn.exe in it straight on the pseudo-terminal, so
// that it runs in Wine's own console ("unix" console), which draws the
// console's cells on the terminal that libvterm reads.  No pipe: the screen
// is what the console shows.
//
// Where Wine's console is not Windows's, the test says so.  Measured with
// Wine 8: Home, End and the Alt+grey arrows never reach the program; the
// terminal's line discipline turns Ctrl+Z and Ctrl+\ into signals and Ctrl+C
// into a CTRL_C_EVENT; Ctrl+Break cannot be typed on a terminal, and Wine
// refuses to raise its event (GenerateConsoleCtrlEvent), so the console
// probe puts the Ctrl+Break key (VK_CANCEL) into the console's input, as a
// console that passes it on as a key gives it.
//
// The Windows stage of ./test names the programs (KAVORN_WINDOWS_BIN) and
// the Wine prefix (KAVORN_WINE_PREFIX); without them every test is skipped.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "harness.h"
#include "menu_steps.h"
#include "platform/vt/cp437.h"
#include "sound_analysis.h"

namespace {

namespace fs = std::filesystem;
namespace sa = sound_analysis;
using e2e::Session;
using menu_steps::at_prompt;
using menu_steps::choose;
using menu_steps::same_screen;

constexpr auto wine_timeout = std::chrono::seconds(60);

// Wine's console takes the terminal into its own mode only after the
// program has begun to draw; keys typed before are lost.
testing::AssertionResult console_ready(Session& s) {
    if (auto intro = s.wait_row_contains(24, "PRESS ENTER TO START", wine_timeout); !intro) return intro;
    return s.wait_until([&] { return !s.mode_now().canonical(); }, "Wine's console reading the keys", wine_timeout);
}

// ENTER at the intro, once the console reads keys, then the menu.
testing::AssertionResult reach_menu(Session& s) {
    if (auto ready = console_ready(s); !ready) return ready;
    return menu_steps::reach_menu(s);
}

// The menu at its prompt, after a launch that Wine may take its time over.
testing::AssertionResult back_at_prompt(Session& s, const std::string& typed = "") {
    return s.wait_until([&] { return menu_steps::prompt_shown(s, typed); }, "the menu waiting at its prompt",
                        wine_timeout);
}

// Every cell of the screen in the PC's light grey on black, which Wine's
// console gives the terminal as its own colours.
testing::AssertionResult plain_colours(const Session& s) {
    for (int r = 1; r <= s.rows(); ++r)
        for (int c = 1; c <= s.columns(); ++c) {
            e2e::CellView cell = s.cell(r, c);
            if (cell.fg != -1 || cell.bg != -1 || cell.reverse || cell.blink)
                return testing::AssertionFailure() << "row " << r << " column " << c << " has colours " << cell.fg
                                                   << " on " << cell.bg << (cell.reverse ? ", reversed" : "");
        }
    return testing::AssertionSuccess();
}

// The wrong choice's warning alone on the screen.
std::vector<std::string> warning_screen() {
    std::vector<std::string> screen(25);
    screen[11] = screen_texts::wrong_line;
    return screen;
}

std::string setting(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

class WindowsPrograms : public testing::Test {
protected:
    e2e::TempDir dir;
    std::string bin = setting("KAVORN_WINDOWS_BIN"), prefix = setting("KAVORN_WINE_PREFIX");

    void SetUp() override {
        if (bin.empty() || prefix.empty()) GTEST_SKIP() << "KAVORN_WINDOWS_BIN and KAVORN_WINE_PREFIX are not set";
        e2e::lay_out_stations(dir.path());
        for (const char* program : {"kavorn.exe", "kavorn-view.exe", "console_probe.exe"})
            fs::copy_file(fs::path(bin) / program, fs::path(dir.path()) / program);
    }

    // A program of the folder in Wine's console on the pseudo-terminal.
    e2e::Launch in_console(std::vector<std::string> args) const {
        e2e::Launch l;
        l.argv = {e2e::source_path("tests/win32/wine_run.sh"), prefix};
        l.argv.insert(l.argv.end(), args.begin(), args.end());
        l.environment = e2e::standard_environment();
        e2e::set_variable(l.environment, "TZ", "UTC");
        l.directory = dir.path();
        return l;
    }

    e2e::Launch menu() const { return in_console({"kavorn.exe"}); }
};

TEST_F(WindowsPrograms, IntroAndMenuAreExact) {
    Session s(menu());
    ASSERT_TRUE(console_ready(s));
    ASSERT_TRUE(s.wait_cursor(24, screen_texts::intro_typing_column));
    EXPECT_TRUE(same_screen(s.screen(), screen_texts::intro_screen())) << s.screen_dump();
    EXPECT_TRUE(plain_colours(s)) << s.screen_dump();
    EXPECT_TRUE(s.cursor_visible());
    s.press("Enter");
    ASSERT_TRUE(at_prompt(s));
    EXPECT_TRUE(plain_colours(s)) << s.screen_dump();
    s.type("53\r");
    EXPECT_TRUE(s.exits_with(0, wine_timeout));
}

// The farewell's three lines alone, then an empty screen with the cursor
// at its top left, where the shell goes on.
TEST_F(WindowsPrograms, FarewellIsExactThenExitZero) {
    Session s(menu());
    ASSERT_TRUE(reach_menu(s));
    ASSERT_TRUE(choose(s, "53"));
    ASSERT_TRUE(
        s.wait_until([&] { return same_screen(s.screen(), screen_texts::farewell_screen()) && !s.cursor_visible(); },
                     "the farewell, the cursor hidden for its pause", wine_timeout));
    ASSERT_TRUE(s.exits_with(0, wine_timeout));
    EXPECT_TRUE(same_screen(s.screen(), std::vector<std::string>(25))) << s.screen_dump();
    EXPECT_EQ(s.cursor_row(), 1);
    EXPECT_EQ(s.cursor_column(), 1);
    EXPECT_TRUE(s.cursor_visible());
}

// Choice 1 runs ala-tv.bat through Wine's cmd.exe, which finds
// kavorn-view.exe in the folder: the list in the same console, its key list
// naming the break key Windows has, and leaving it brings the menu back
// exactly.
TEST_F(WindowsPrograms, AStatesListThroughCmdAndBack) {
    std::string list = e2e::read_file(dir.file("ala-tv.txt"));
    std::string first_line = list.substr(0, list.find('\r'));
    Session s(menu());
    ASSERT_TRUE(reach_menu(s));
    ASSERT_TRUE(choose(s, "1"));
    ASSERT_TRUE(s.wait_row(1, screen_texts::trimmed(first_line), wine_timeout));
    ASSERT_TRUE(s.wait_row_contains(25, "Q quit"));
    s.type("h");
    ASSERT_TRUE(s.wait_text("Ctrl+Break ends the viewer at once."));
    EXPECT_EQ(s.screen_dump().find("Ctrl+\\"), std::string::npos) << s.screen_dump();
    s.type("q");
    ASSERT_TRUE(s.wait_row(1, screen_texts::trimmed(first_line), wine_timeout));
    s.type("q");
    ASSERT_TRUE(back_at_prompt(s));
    s.type("53\r");
    EXPECT_TRUE(s.exits_with(0, wine_timeout));
}

// Ctrl+C in a list opened from the menu.  Windows's console gives it to the
// viewer as a key (the viewer has turned processed input off), and the
// viewer leaves it alone.  Wine's console raises CTRL_C_EVENT from the
// terminal's Ctrl+C to every process of the console, whatever its input
// mode, and Wine's cmd.exe ends on it while the viewer it started goes on.
// Measured before the menu waited for the viewer: right after the Ctrl+C
// the processes held kavorn-view but no cmd.exe, the menu came back at
// once beside the viewer, and the first key typed at the menu was read by
// the viewer (this test then failed at its first "k").  A program of ours
// in kavorn.exe's place, which only waited for cmd.exe and then read the
// console, saw the same: cmd.exe ended at the Ctrl+C with exit code 0.  So
// it is Wine that ends the interpreter; the program now keeps the console
// from the menu while a program the command started still has it, and no
// key is lost.
TEST_F(WindowsPrograms, CtrlCInAListLosesNoKey) {
    std::string list = e2e::read_file(dir.file("ala-tv.txt"));
    std::string first_line = list.substr(0, list.find('\r'));
    Session s(menu());
    ASSERT_TRUE(reach_menu(s));
    ASSERT_TRUE(choose(s, "1"));
    ASSERT_TRUE(s.wait_row(1, screen_texts::trimmed(first_line), wine_timeout));
    ASSERT_TRUE(s.wait_row_contains(25, "Q quit"));
    const std::string top = s.row(4), next = s.row(5);
    s.press("Ctrl+C");
    // The list still has the keys: each moves its stations a row.
    s.type("j");
    ASSERT_TRUE(s.wait_row(4, next, wine_timeout));
    s.type("k");
    ASSERT_TRUE(s.wait_row(4, top, wine_timeout));
    s.type("q");
    ASSERT_TRUE(back_at_prompt(s));
    s.type("5");
    ASSERT_TRUE(at_prompt(s, "5"));
    s.type("3\r");
    EXPECT_TRUE(s.exits_with(0, wine_timeout));
}

// Every code the viewer can hold in a line, in rows of 32, shows its code
// page 437 glyph in the console's cells; code 0 is a blank.  (Tab, LF, CR
// and Ctrl+Z are a list file's own.)
TEST_F(WindowsPrograms, EveryCodeShowsItsGlyph) {
    auto in_line = [](int code) { return code != '\t' && code != '\n' && code != '\r' && code != 0x1A; };
    std::string file;
    for (int code = 0; code < 256; ++code) {
        file += in_line(code) ? char(code) : ' ';
        if (code % 32 == 31) file += "\r\n";
    }
    e2e::write_file(dir.file("glyphs.txt"), file);
    Session s(in_console({"kavorn-view.exe", "glyphs.txt"}));
    ASSERT_TRUE(s.wait_row_contains(s.rows(), "glyphs.txt", wine_timeout));
    for (int code = 0; code < 256; ++code) {
        std::string want = code == 0 || !in_line(code) ? " " : std::string(vt::cp437_utf8(uint8_t(code)));
        EXPECT_EQ(s.cell(code / 32 + 1, code % 32 + 1).text, want) << "code " << code;
    }
    s.type("q");
    EXPECT_TRUE(s.exits_with(0, wine_timeout));
}

// Control codes typed at the prompt show their PC glyphs, as on Linux and
// the PC, not look-alikes.  Codes the line or the console's output takes as
// controls (7-13, 27, 28-31) are left out, and Ctrl+Z, which
// the terminal under Wine's console makes a stop.
TEST_F(WindowsPrograms, TypedControlCodesShowTheirGlyphs) {
    const std::string letters = "ABCDEFNOPQRSTUVWXY";
    Session s(menu());
    ASSERT_TRUE(reach_menu(s));
    std::string expected, shown;
    for (size_t i = 0; i < letters.size(); ++i) {
        s.press(std::string("Ctrl+") + letters[i]);
        // One at a time: Ctrl+C comes as a control event, which could
        // overtake the keys before it.
        ASSERT_TRUE(s.wait_cursor(23, screen_texts::menu_typing_column + int(i) + 1));
        expected += vt::cp437_utf8(uint8_t(letters[i] & 0x1F));
    }
    for (size_t i = 0; i < letters.size(); ++i) shown += s.cell(23, screen_texts::menu_typing_column + int(i)).text;
    EXPECT_EQ(shown, expected) << s.screen_dump();
    s.press("Esc");
    ASSERT_TRUE(at_prompt(s));
    s.type("53\r");
    EXPECT_TRUE(s.exits_with(0, wine_timeout));
}

TEST_F(WindowsPrograms, TheAlarmIsRecordedSampleExact) {
    e2e::Launch launch = menu();
    e2e::set_variable(launch.environment, "KAVORN_SOUND", "wav:alarm.wav");
    Session s(launch);
    ASSERT_TRUE(reach_menu(s));
    ASSERT_TRUE(choose(s, "99"));
    ASSERT_TRUE(
        s.wait_until([&] { return same_screen(s.screen(), warning_screen()); }, "the warning alone", wine_timeout));
    ASSERT_TRUE(back_at_prompt(s));
    s.type("53\r");
    ASSERT_TRUE(s.exits_with(0, wine_timeout));

    std::string bytes = e2e::read_file(dir.file("alarm.wav"));
    sa::Wav w = sa::parse_wav(std::vector<uint8_t>(bytes.begin(), bytes.end()));
    ASSERT_TRUE(w.valid);
    const std::vector<uint32_t> alarm(std::begin(sa::alarm_divisors), std::end(sa::alarm_divisors));
    sa::Analysis a = sa::analyse(w.samples, alarm, sa::alarm_tone_ticks);
    ASSERT_TRUE(a.found);
    for (size_t k = 0; k < a.tones.size(); k++) {
        const sa::Tone& t = a.tones[k];
        EXPECT_EQ(t.start, t.expected_start) << "tone " << k;
        EXPECT_EQ(t.length, sa::tick_sample((k + 1) * 64) - sa::tick_sample(k * 64)) << "tone " << k;
        for (uint64_t i = 0; i < t.length; i++)
            ASSERT_EQ(w.samples[t.start + i] > 0, sa::ideal_high(i, t.divisor)) << "tone " << k << " sample " << i;
    }
}

// Choice 52 with the printer a file: the header, then every list that
// printall.bat's kavorn-view.exe prints into the same job.
TEST_F(WindowsPrograms, PrintAllToAFile) {
    std::string lists;
    for (const char* stem : screen_texts::list_stems)
        lists += e2e::read_file(dir.file(std::string(stem) + ".txt")) + "\f";
    e2e::Launch launch = menu();
    e2e::set_variable(launch.environment, "KAVORN_PRINTER", "printer.out");
    Session s(launch);
    ASSERT_TRUE(reach_menu(s));
    ASSERT_TRUE(choose(s, "52"));
    ASSERT_TRUE(s.wait_row(14, screen_texts::print_all_ready));
    s.press("Enter");
    ASSERT_TRUE(back_at_prompt(s));
    s.type("53\r");
    ASSERT_TRUE(s.exits_with(0, wine_timeout));

    std::string printed = e2e::read_file(dir.file("printer.out"));
    std::string header_end = "\r\n\r\n\r\n";
    size_t lists_at = printed.find(header_end, menu_steps::print_all_header("").size() - header_end.size());
    ASSERT_NE(lists_at, std::string::npos) << printed.substr(0, 400);
    std::time_t now = std::time(nullptr);
    char date[16];
    std::strftime(date, sizeof date, "%m-%d-%Y", std::gmtime(&now));
    EXPECT_EQ(printed.substr(0, lists_at + header_end.size()), menu_steps::print_all_header(date));
    EXPECT_TRUE(printed.substr(lists_at + header_end.size()) == lists)
        << printed.size() - lists_at << " bytes of lists, expected " << lists.size();
}

// A printer that cannot be opened: the first header byte fails with the I/O
// error, the report on a cleared screen, exit code 0, printall.bat never
// run; the console's cursor then goes on to a fresh line below the report.
TEST_F(WindowsPrograms, APrinterThatCannotBeOpenedEndsWithTheReport) {
    e2e::Launch launch = menu();
    e2e::set_variable(launch.environment, "KAVORN_PRINTER", "no-such-folder\\printer.out");
    Session s(launch);
    ASSERT_TRUE(reach_menu(s));
    ASSERT_TRUE(choose(s, "52"));
    ASSERT_TRUE(s.wait_row(14, screen_texts::print_all_ready));
    s.press("Enter");
    ASSERT_TRUE(s.exits_with(0, wine_timeout));
    std::string report = menu_steps::error_report(57, call_site::print_all_title);
    std::vector<std::string> expected(25);
    expected[1] = menu_steps::trimmed(report);
    EXPECT_TRUE(same_screen(s.screen(), expected)) << s.screen_dump();
    EXPECT_TRUE(e2e::ended_on_fresh_line_after(s, 2, int(report.size()) + 1));
}

// The console probe's RESULT: the console's modes, code page and cursor
// the same after the program as before it.
testing::AssertionResult modes_restored(const std::string& result) {
    size_t before = result.find("before "), after = result.find("after "), raised = result.find("raised as ");
    if (before == std::string::npos || after == std::string::npos || raised == std::string::npos)
        return testing::AssertionFailure() << "no modes in " << result;
    if (result.substr(before + 7, after - before - 7) != result.substr(after + 6, raised - after - 6))
        return testing::AssertionFailure() << "modes changed: " << result;
    return testing::AssertionSuccess();
}

// Ctrl+Break, raised by the console probe in the console kavorn.exe runs
// in.  It ends the program at the next step that looks for it (exit code
// 0), with the screen as the break found it and the console's modes, code
// page and cursor as they were before; after text, on a fresh line.
struct BreakCase {
    const char* name;
    std::function<testing::AssertionResult(Session&)> reach;  // where the break comes
    std::vector<std::string> screen;                          // what it leaves
    int last_row, last_column;  // the program's last row, and the cursor after its words there (0: not shown)
    friend void PrintTo(const BreakCase& c, std::ostream* os) { *os << c.name; }
};

class WindowsBreak : public WindowsPrograms, public testing::WithParamInterface<BreakCase> {};

TEST_P(WindowsBreak, EndsWithTheConsoleRestored) {
    Session s(in_console({"console_probe.exe", "result.txt", "go", "break", "kavorn.exe"}));
    ASSERT_TRUE(GetParam().reach(s));
    e2e::write_file(dir.file("go"), "");
    ASSERT_TRUE(s.exits_with(0, wine_timeout));
    std::string result = e2e::read_file(dir.file("result.txt"));
    ASSERT_EQ(result.rfind("exit 0\n", 0), 0u) << result;
    EXPECT_TRUE(modes_restored(result));
    RecordProperty("ctrl_break", result.substr(result.find("raised as ")));
    EXPECT_TRUE(same_screen(s.screen(), GetParam().screen)) << s.screen_dump();
    EXPECT_TRUE(e2e::ended_on_fresh_line_after(s, GetParam().last_row, GetParam().last_column));
}

INSTANTIATE_TEST_SUITE_P(Breaks, WindowsBreak,
                         testing::Values(BreakCase{"AtTheIntro",
                                                   [](Session& s) {
                                                       if (auto ready = console_ready(s); !ready) return ready;
                                                       return s.wait_cursor(24, screen_texts::intro_typing_column);
                                                   },
                                                   screen_texts::intro_screen(), 24, screen_texts::intro_typing_column},
                                         BreakCase{"AtTheMenu",
                                                   [](Session& s) {
                                                       if (auto menu = reach_menu(s); !menu) return menu;
                                                       s.type("12");
                                                       return at_prompt(s, "12");
                                                   },
                                                   // The cursor moves with the keys typed without being hidden: where
                                                   // it was last shown is the prompt's start.
                                                   screen_texts::menu_screen("12"), 23, 0},
                                         // While the alarm sounds and the pause runs: the break is seen at
                                         // the first step after the pause, the title of the menu about to be
                                         // drawn on a cleared screen, and not at its prompt.
                                         BreakCase{"DuringTheWrongChoicePause",
                                                   [](Session& s) {
                                                       if (auto menu = reach_menu(s); !menu) return menu;
                                                       if (auto chosen = choose(s, "99"); !chosen) return chosen;
                                                       return s.wait_until(
                                                           [&] { return same_screen(s.screen(), warning_screen()); },
                                                           "the warning alone", wine_timeout);
                                                   },
                                                   std::vector<std::string>(25), 1, 0}),
                         [](const testing::TestParamInfo<BreakCase>& info) { return std::string(info.param.name); });

// The console window's closing (CTRL_CLOSE_EVENT), the user's logoff and the
// system's shutdown: Wine cannot raise them from a terminal (a hang-up there
// is a SIGHUP, which ends every process at once), so the console probe
// starts the system's control routine in each process of the console, as
// the console does, and ends what is still running when the time Windows
// allows is over.  Every process, a launched cmd.exe and kavorn-view.exe
// among them, ends before that, the console's modes as they were.
testing::AssertionResult in_a_states_list(Session& s) {
    if (auto menu = reach_menu(s); !menu) return menu;
    if (auto chosen = choose(s, "1"); !chosen) return chosen;
    return s.wait_row_contains(25, "Q quit", wine_timeout);
}

struct EndingCase {
    const char* name;
    const char* event;  // as the console probe names it
    std::function<testing::AssertionResult(Session&)> reach;
    int processes;  // of the console, the probe aside
    friend void PrintTo(const EndingCase& c, std::ostream* os) { *os << c.name; }
};

class WindowsEnding : public WindowsPrograms, public testing::WithParamInterface<EndingCase> {};

TEST_P(WindowsEnding, EndsEveryProcessInTime) {
    Session s(in_console({"console_probe.exe", "result.txt", "go", GetParam().event, "kavorn.exe"}));
    ASSERT_TRUE(GetParam().reach(s));
    e2e::write_file(dir.file("go"), "");
    ASSERT_TRUE(s.exits_with(0, wine_timeout));
    std::string result = e2e::read_file(dir.file("result.txt"));
    std::string told = std::string(GetParam().event) + " to " + std::to_string(GetParam().processes) + " processes";
    EXPECT_NE(result.find("raised as " + told + "\nleft 0\n"), std::string::npos) << result;
    EXPECT_TRUE(modes_restored(result));
}

INSTANTIATE_TEST_SUITE_P(Endings, WindowsEnding,
                         testing::Values(EndingCase{"CloseAtTheMenu", "close", reach_menu, 1},
                                         EndingCase{"CloseInAStatesList", "close", in_a_states_list, 3},
                                         EndingCase{"LogoffInAStatesList", "logoff", in_a_states_list, 3},
                                         EndingCase{"ShutdownInAStatesList", "shutdown", in_a_states_list, 3}),
                         [](const testing::TestParamInfo<EndingCase>& info) { return std::string(info.param.name); });

// From the same CSV, kavorn-import.exe writes the lists byte for byte as
// the Linux importer does.
TEST_F(WindowsPrograms, TheImporterWritesTheSameLists) {
    fs::create_directory(dir.file("windows"));
    std::string command = "'" + e2e::source_path("tests/win32/wine_run.sh") + "' '" + prefix + "' '" + bin +
                          "/kavorn-import.exe' -o '" + dir.file("windows") + "' '" + e2e::fcc_list() +
                          "' >/dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    int compared = 0;
    for (const char* stem : screen_texts::list_stems) {
        std::string name = std::string(stem) + ".txt";
        EXPECT_TRUE(e2e::read_file(dir.file("windows/" + name)) == e2e::read_file(dir.file(name))) << name;
        ++compared;
    }
    EXPECT_EQ(compared, 51);
}

// The finder's chart under Windows is the one Linux draws, byte for byte,
// and replaces the file that was there.
TEST_F(WindowsPrograms, TheFinderDrawsTheSameChart) {
    const std::string args = " --near 10001 --within 300 --date 2027-01-15 --svg ";
    e2e::write_file(dir.file("windows.svg"), "an older chart");
    std::string on_windows = "cd '" + dir.path() + "' && '" + e2e::source_path("tests/win32/wine_run.sh") + "' '" +
                          prefix + "' '" + bin + "/kavorn-find.exe'" + args + "windows.svg >/dev/null 2>&1";
    ASSERT_EQ(std::system(on_windows.c_str()), 0) << on_windows;
    std::string on_linux = "cd '" + dir.path() + "' && '" + e2e::program_path("kavorn-find") + "'" + args +
                        "linux.svg >/dev/null 2>&1";
    ASSERT_EQ(std::system(on_linux.c_str()), 0) << on_linux;
    std::string chart = e2e::read_file(dir.file("linux.svg"));
    EXPECT_NE(chart.find("<title>TV stations round ZIP 10001 on 2027-01-15</title>"), std::string::npos);
    EXPECT_TRUE(e2e::read_file(dir.file("windows.svg")) == chart);
}

// Unzipped, a program finds the data in data\ beside it, whatever folder
// it is started in, and reads the curves, the magnetic model and the ZIP
// points from there.
TEST_F(WindowsPrograms, TheUnzippedFolderFindsItsData) {
    fs::path folder = fs::path(dir.path()) / "unzipped";
    fs::create_directories(folder / "data");
    for (const char* set : {"fcc-curves", "wmm", "zcta"})
        fs::copy(e2e::source_path("data/") + set, folder / "data" / set, fs::copy_options::recursive);
    fs::copy_file(fs::path(bin) / "data_folder_probe.exe", folder / "probe.exe");
    std::string report = dir.file("report");
    std::string command = "cd '" + dir.path() + "' && '" + e2e::source_path("tests/win32/wine_run.sh") + "' '" +
                          prefix + "' '" + (folder / "probe.exe").string() + "' report 78701 10001 00000" +
                          " >/dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    std::string windows_folder = "Z:" + folder.string();
    std::replace(windows_folder.begin(), windows_folder.end(), '/', '\\');
    EXPECT_EQ(e2e::read_file(report), "data " + windows_folder + "\\data\n"
                                      "curves read\n"
                                      "magnetic 2025\n"
                                      "78701 30.270569,-97.742589\n"
                                      "10001 40.75065,-73.997293\n"
                                      "00000 none \n");
}

}  // namespace

// The Windows programs under Wine, through the same terminal and screens as
// the Linux ones: each test lays out a folder as the zip unpacks (the
// programs beside the batch files and the lists) and starts kavorn.exe in
// it, with the interpreter Windows names in ComSpec.
//
// Wine's console passes virtual-terminal sequences on to the terminal but
// counts their bytes as characters, and so breaks lines where the screen has
// none: the screens are read with the program's output through a pipe (the
// same bytes, in code page 437), while its keys come from the console.  The
// console's own modes are checked where Ctrl+Break ends the program.
//
// The Windows stage of ./test names the programs (KAVORN_WINDOWS_BIN) and
// the Wine prefix (KAVORN_WINE_PREFIX); without them every test is skipped.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "harness.h"
#include "menu_steps.h"
#include "sound_analysis.h"

namespace {

namespace fs = std::filesystem;
namespace sa = sound_analysis;
using e2e::Session;
using menu_steps::at_prompt;
using menu_steps::choose;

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
testing::AssertionResult back_at_prompt(Session& s) {
    return s.wait_until([&] { return menu_steps::prompt_shown(s); }, "the menu waiting at its prompt", wine_timeout);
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
        for (const char* program : {"kavorn.exe", "kavorn-view.exe"})
            fs::copy_file(fs::path(bin) / program, fs::path(dir.path()) / program);
    }

    std::vector<std::string> wine(std::vector<std::string> args) const {
        args.insert(args.begin(), {e2e::source_path("tests/win32/wine_run.sh"), prefix});
        return args;
    }

    // kavorn.exe with its output through a pipe, read as code page 437.
    e2e::Launch menu() const {
        e2e::Launch l;
        l.argv = wine({"kavorn.exe"});
        l.argv.insert(l.argv.begin(), {"/bin/bash", "-c", "set -o pipefail; \"$0\" \"$@\" | cat"});
        l.environment = e2e::standard_environment();
        e2e::set_variable(l.environment, "TZ", "UTC");
        l.directory = dir.path();
        l.output_cp437 = true;
        return l;
    }
};

TEST_F(WindowsPrograms, IntroAndMenuAreExact) {
    Session s(menu());
    ASSERT_TRUE(console_ready(s));
    ASSERT_TRUE(s.wait_cursor(24, screen_texts::intro_typing_column));
    EXPECT_TRUE(menu_steps::same_screen(s.screen(), screen_texts::intro_screen())) << s.screen_dump();
    s.press("Enter");
    ASSERT_TRUE(at_prompt(s));
    s.type("53\r");
    EXPECT_TRUE(s.exits_with(0, wine_timeout));
}

// Choice 1 runs ala-tv.bat through cmd.exe, which finds kavorn-view.exe in
// the folder; leaving the list brings the menu back.
TEST_F(WindowsPrograms, AStatesListThroughCmdAndBack) {
    Session s(menu());
    ASSERT_TRUE(reach_menu(s));
    ASSERT_TRUE(choose(s, "1"));
    ASSERT_TRUE(s.wait_row(1, "Alabama television stations", wine_timeout));
    ASSERT_TRUE(s.wait_row_contains(25, "Q quit"));
    s.type("q");
    ASSERT_TRUE(back_at_prompt(s));
    s.type("53\r");
    EXPECT_TRUE(s.exits_with(0, wine_timeout));
}

TEST_F(WindowsPrograms, TheAlarmIsRecordedSampleExact) {
    e2e::Launch launch = menu();
    e2e::set_variable(launch.environment, "KAVORN_SOUND", "wav:alarm.wav");
    Session s(launch);
    ASSERT_TRUE(reach_menu(s));
    ASSERT_TRUE(choose(s, "99"));
    ASSERT_TRUE(s.wait_text("W R O N G !"));
    ASSERT_TRUE(at_prompt(s));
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
    for (const char* stem : screen_texts::list_stems) lists += e2e::read_file(dir.file(std::string(stem) + ".txt")) + "\f";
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
// error, the report on a cleared screen, exit code 0, printall.bat never run.
TEST_F(WindowsPrograms, APrinterThatCannotBeOpenedEndsWithTheReport) {
    e2e::Launch launch = menu();
    e2e::set_variable(launch.environment, "KAVORN_PRINTER", "no-such-folder\\printer.out");
    Session s(launch);
    ASSERT_TRUE(reach_menu(s));
    ASSERT_TRUE(choose(s, "52"));
    ASSERT_TRUE(s.wait_row(14, screen_texts::print_all_ready));
    s.press("Enter");
    ASSERT_TRUE(s.exits_with(0, wine_timeout));
    std::vector<std::string> expected(25);
    expected[1] = menu_steps::trimmed(menu_steps::error_report(57, call_site::print_all_title));
    EXPECT_TRUE(menu_steps::same_screen(s.screen(), expected)) << s.screen_dump();
}

TEST_F(WindowsPrograms, FarewellThenExitZero) {
    Session s(menu());
    ASSERT_TRUE(reach_menu(s));
    ASSERT_TRUE(choose(s, "53"));
    ASSERT_TRUE(s.wait_text("B Y E    Y ' A L L", wine_timeout));
    ASSERT_TRUE(s.exits_with(0, wine_timeout));
    std::string screen = s.screen_dump();
    EXPECT_EQ(screen.find("no sound"), std::string::npos) << screen;  // KAVORN_SOUND=off: nothing to tell
}

// Ctrl+Break raised in the console, as the key does on Windows: the program
// ends with exit code 0 and the console's modes, code page and cursor as
// they were before it.
TEST_F(WindowsPrograms, CtrlBreakEndsWithTheConsoleRestored) {
    fs::copy_file(fs::path(bin) / "console_probe.exe", fs::path(dir.path()) / "console_probe.exe");
    e2e::Launch l;
    l.argv = wine({"console_probe.exe", "result.txt", "go", "kavorn.exe"});
    l.environment = e2e::standard_environment();
    l.directory = dir.path();
    Session s(l);
    ASSERT_TRUE(s.wait_text("PRESS ENTER TO START", wine_timeout));
    e2e::write_file(dir.file("go"), "");
    ASSERT_TRUE(s.exits_with(0, wine_timeout));
    std::string result = e2e::read_file(dir.file("result.txt"));
    ASSERT_EQ(result.rfind("exit 0\n", 0), 0u) << result;
    size_t before = result.find("before "), after = result.find("after "), raised = result.find("raised as ");
    ASSERT_TRUE(before != std::string::npos && after != std::string::npos && raised != std::string::npos) << result;
    EXPECT_EQ(result.substr(before + 7, after - before - 7), result.substr(after + 6, raised - after - 6)) << result;
    RecordProperty("ctrl_break", result.substr(raised));
    std::printf("Ctrl+Break %s", result.substr(raised).c_str());
}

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

}  // namespace

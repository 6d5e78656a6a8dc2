/*
 * Runs the whole menu program on the simulated machine with keys typed in advance, then reads the
 * screen, the launches and the speaker to see what it did. The first Enter passes the intro
 * prompt, and the lines after it answer the menu and the prompts behind it. A run that uses up its
 * keys ends as Ending::idle at a prompt, while a break or an error report gives Ending::ended.
 * Environment, printer, launch handler and keys must be set after sim::reset and before the run,
 * which returns only when the program has ended or is idle.
 */
#include "app/station_menu.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>

#include "app/call_sites.h"
#include "sim_program.h"
#include "tests/screen_texts.h"

namespace {

using screen_texts::menu_prompt;
using screen_texts::menu_rows;
using screen_texts::menu_title;

// The command text of the latest launch, which sits in the tail with four bytes in front and one
// behind. A tail of five bytes or fewer holds no text and gives an empty string.
std::string last_tail_text() {
    if (sim::launches().empty()) return "";
    const std::vector<uint8_t>& t = sim::launches().back().tail;
    return t.size() > 5 ? std::string(t.begin() + 4, t.end() - 1) : "";
}

// Stops at row 22 because row 23 holds the prompt and perhaps an answer. Rows count from 1, the
// vector from 0.
void expect_menu_screen() {
    std::vector<std::string> expected = screen_texts::menu_screen();
    for (int r = 1; r <= 22; ++r) EXPECT_EQ(sim::row_trimmed(r), expected[r - 1]) << r;
}

class StationMenu : public ::testing::Test {
protected:
    void SetUp() override {
        sim::reset();
        sim::set_environment({"PATH=/bin", "COMSPEC=/bin/kavorn-cmd"});
    }
    Outcome run() { return run_program(run_station_menu); }
};

TEST(MenuRows, BuiltRowsEqualTheTableCharacterForCharacter) {
    // ::menu_rows is the program's row count; without the :: the name would mean the table from
    // screen_texts.
    for (int r = 1; r <= ::menu_rows; ++r) EXPECT_EQ(menu_row(r), menu_rows[r - 1]) << r;
    EXPECT_EQ(menu_row(16).size(), 78u);
}

TEST(Catalogue, NumbersAscendAndBatchFilesAreLowerCaseBatNames) {
    for (size_t i = 0; i < state_catalogue.size(); ++i) {
        const StateEntry& e = state_catalogue[i];
        EXPECT_EQ(e.number, static_cast<int16_t>(i + 1));
        std::string name = e.batch_file;
        // With .bat taken off, 9 to 12 characters leave 5 to 8 before the dot, within the 8.3 file
        // name limit.
        EXPECT_GE(name.size(), 9u);
        EXPECT_LE(name.size(), 12u);
        EXPECT_TRUE(std::regex_match(name, std::regex("[a-z-]+\\.bat"))) << name;
    }
}

TEST_F(StationMenu, IntroScreenWaitsAtItsPrompt) {
    // Text left on row 1 makes the comparison below show that the program clears the screen.
    sim::set_cells(1, "previous program");
    Outcome o = run();
    ASSERT_EQ(o.ending, Ending::idle);
    std::vector<std::string> s = sim::screen(), expected = screen_texts::intro_screen();
    for (int r = 1; r <= 23; ++r) {
        if (r == screen_texts::support_number_row || r == screen_texts::support_town_row) continue;
        EXPECT_EQ(s[r - 1], expected[r - 1]) << r;
    }
    // Index 10 is row 11 and index 12 is row 13; only their indent and first character are
    // checked.
    EXPECT_EQ(s[10].substr(0, 35), std::string(34, ' ') + "(");
    EXPECT_EQ(s[12].substr(0, 34), std::string(33, ' ') + "F");
    EXPECT_EQ(sim::row_text(24).substr(0, 53), screen_texts::intro_prompt);
    EXPECT_TRUE(sim::cursor_shown());
    EXPECT_EQ(sim::cursor_row(), 24);
    EXPECT_EQ(sim::cursor_column(), 54);
}

TEST_F(StationMenu, MenuAfterEnterWaitsAtItsPrompt) {
    sim::type("\r");
    Outcome o = run();
    ASSERT_EQ(o.ending, Ending::idle);
    expect_menu_screen();
    EXPECT_EQ(sim::row_text(23).substr(0, 45), menu_prompt);
    EXPECT_EQ(sim::cursor_row(), 23);
    EXPECT_EQ(sim::cursor_column(), 46);
    EXPECT_TRUE(sim::cursor_shown());
    EXPECT_TRUE(sim::launches().empty());
}

struct ChoiceCase {
    const char* typed;
    const char* launched;  // "" for none
    bool wrong;
};

class Choice : public ::testing::TestWithParam<ChoiceCase> {};

TEST_P(Choice, TestsOfTheTypedNumber) {
    const ChoiceCase& c = GetParam();
    sim::reset();
    sim::set_environment({"COMSPEC=/bin/kavorn-cmd"});
    sim::type(std::string("\r") + c.typed + "\r");
    Outcome o = run_program(run_station_menu);
    ASSERT_EQ(o.ending, Ending::idle);  // back at the menu prompt
    EXPECT_EQ(last_tail_text(), c.launched) << c.typed;
    // An empty tail text can mean no launch or a launch without text, so the count settles which
    // it was.
    EXPECT_EQ(sim::launches().size(), std::string(c.launched).empty() ? 0u : 1u);
    EXPECT_EQ(!sim::speaker().empty(), c.wrong) << c.typed;
    expect_menu_screen();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Choice,
    ::testing::Values(ChoiceCase{"9", "dc-tv.bat", false}, ChoiceCase{"2", "alska-tv.bat", false},
                      ChoiceCase{"12", "hawi-tv.bat", false}, ChoiceCase{"1e1", "fla-tv.bat", false},
                      ChoiceCase{"&H9", "dc-tv.bat", false}, ChoiceCase{"7abc", "conn-tv.bat", false},
                      ChoiceCase{"&O17", "ind-tv.bat", false}, ChoiceCase{"51", "wyom-tv.bat", false},
                      ChoiceCase{"1", "ala-tv.bat", false}, ChoiceCase{"0.95", "", false},
                      ChoiceCase{"1.5", "", false}, ChoiceCase{"52.5", "", false}, ChoiceCase{"54", "", true},
                      ChoiceCase{"53.5", "", true}, ChoiceCase{"0", "", true}, ChoiceCase{"-1", "", true},
                      ChoiceCase{"0.9", "", true}, ChoiceCase{"", "", true}, ChoiceCase{"   ", "", true},
                      ChoiceCase{"abc", "", true}, ChoiceCase{"1E30", "", true}));

// One run answers the menu with each number in turn, so it also shows that the menu takes a new
// choice after a launch. Launches are recorded in order, which lets launch i be matched with entry
// i.
TEST_F(StationMenu, EveryStateChoiceLaunchesItsOwnFile) {
    std::string keys = "\r";
    for (const StateEntry& e : state_catalogue) keys += std::to_string(e.number) + "\r";
    sim::type(keys);
    run();
    // This has to be an ASSERT, since the loop below indexes the launches by catalogue position.
    ASSERT_EQ(sim::launches().size(), state_catalogue.size());
    for (size_t i = 0; i < state_catalogue.size(); ++i) {
        const std::vector<uint8_t>& t = sim::launches()[i].tail;
        EXPECT_EQ(std::string(t.begin() + 4, t.end() - 1), state_catalogue[i].batch_file);
        EXPECT_EQ(sim::launches()[i].path, "/bin/kavorn-cmd");
    }
}

TEST_F(StationMenu, BatchFileStartsUnderTheMenuAndTheMenuComesBackCleared) {
    std::vector<std::string> screen_at_launch;
    // Called at the moment of the launch. The screen is copied before all 25 rows are overwritten,
    // so the menu found afterwards must have been drawn again.
    sim::on_launch([&](const sim::Launch&) {
        screen_at_launch = sim::screen();
        for (int r = 1; r <= 25; ++r) sim::set_cells(r, "STATION LIST " + std::to_string(r));
        return machine::ExecResult{true, 0};
    });
    sim::type("\r9\r");
    run();
    ASSERT_EQ(sim::launches().size(), 1u);
    EXPECT_EQ(screen_at_launch[1], menu_title);  // not cleared first
    // The answer was typed on row 23 and its Enter moved the cursor down, so the batch file's
    // output begins below the prompt.
    EXPECT_EQ(sim::launches()[0].cursor_row, 24);
    EXPECT_EQ(sim::launches()[0].cursor_column, 1);
    expect_menu_screen();
    // expect_menu_screen does not look this far down, and the listing had filled this row too.
    EXPECT_EQ(sim::row_trimmed(25), "");
}

// 4E38 is above the largest single-precision number, about 3.4E38, while the 1E30 among the Choice
// cases still fits and only sounds the alarm. The exit code stays 0 even after an error report.
TEST_F(StationMenu, IntroPromptTakesAnyLineButOverflowEndsWithError6) {
    sim::type("4E38\r");
    Outcome o = run();
    EXPECT_EQ(o.ending, Ending::ended);
    EXPECT_EQ(o.exit_code, 0);
    ASSERT_NE(report_row(), 0);
    int line = static_cast<int>(call_site::intro_prompt.number);
    EXPECT_EQ(sim::row_text(report_row()).substr(0, report_text(6, line).size()), report_text(6, line));
}

TEST_F(StationMenu, BreakAtTheMenuPromptEndsAtOnceWithoutFarewell) {
    sim::type("\r");
    sim::break_at(sim::seconds(5));
    Outcome o = run();
    EXPECT_EQ(o.ending, Ending::ended);
    EXPECT_EQ(o.exit_code, 0);
    // The clock still stands at the moment of the break, so no farewell pause has run.
    EXPECT_EQ(sim::now(), sim::seconds(5));
    expect_menu_screen();
    EXPECT_EQ(report_row(), 0);
}

// A start that fails with code 2 is reported as error 53. The answered prompt moves from row 23 to
// row 22, so expect_menu_screen would not match here.
TEST_F(StationMenu, LaunchFailureReportsBelowTheMenuAtTheLaunchCall) {
    sim::on_launch([](const sim::Launch&) { return machine::ExecResult{false, 2}; });
    sim::type("\r1\r");
    Outcome o = run();
    EXPECT_EQ(o.exit_code, 0);
    int line = static_cast<int>(call_site::launch_state.number);
    ASSERT_EQ(report_row(), 24);
    EXPECT_EQ(sim::row_text(24).substr(0, report_text(53, line).size()), report_text(53, line));
    EXPECT_EQ(sim::row_trimmed(22), menu_prompt + "1");  // the window scrolled once
}

TEST_F(StationMenu, NoComspecEndsWithError5) {
    sim::set_environment({"PATH=/bin"});
    sim::type("\r9\r");
    run();
    // The missing COMSPEC is noticed before anything is started, so no launch is on record.
    EXPECT_TRUE(sim::launches().empty());
    EXPECT_EQ(sim::row_text(report_row()).substr(0, 8), "Error 5 ");
}

// The numbers the reports give the call sites are the program's own
// constants: users have seen them, and no edit of the program's text moves
// them.
struct KnownSite {
    const char* name;
    CallSite site;
    uint32_t number;
};

// The numbers are written out again here so that a changed constant fails. The table does not
// follow the program's list by itself: a new call site needs its own entry.
TEST(CallSites, KeepTheNumbersUsersHaveSeen) {
    const KnownSite known[] = {
        {"intro_cursor", call_site::intro_cursor, 77},
        {"intro_prompt", call_site::intro_prompt, 82},
        {"menu_prompt", call_site::menu_prompt, 95},
        {"state_choice_check", call_site::state_choice_check, 99},
        {"print_all_choice_check", call_site::print_all_choice_check, 103},
        {"exit_choice_check", call_site::exit_choice_check, 106},
        {"wrong_choice_check", call_site::wrong_choice_check, 110},
        {"launch_state", call_site::launch_state, 117},
        {"print_all_cursor", call_site::print_all_cursor, 122},
        {"print_all_ready_prompt", call_site::print_all_ready_prompt, 128},
        {"print_all_title", call_site::print_all_title, 131},
        {"print_all_new_line_1", call_site::print_all_new_line_1, 132},
        {"print_all_new_line_2", call_site::print_all_new_line_2, 133},
        {"print_all_date_indent", call_site::print_all_date_indent, 134},
        {"print_all_date", call_site::print_all_date, 136},
        {"print_all_new_line_3", call_site::print_all_new_line_3, 137},
        {"print_all_new_line_4", call_site::print_all_new_line_4, 138},
        {"print_all_new_line_5", call_site::print_all_new_line_5, 139},
        {"print_all_command", call_site::print_all_command, 141},
        {"farewell_cursor", call_site::farewell_cursor, 146},
        {"farewell_pause", call_site::farewell_pause, 159},
        {"farewell_pause_check", call_site::farewell_pause_check, 160},
        {"wrong_choice_cursor", call_site::wrong_choice_cursor, 169},
        {"alarm_tone", call_site::alarm_tone, 173},
        {"alarm_tone_check", call_site::alarm_tone_check, 174},
        {"wrong_choice_pause", call_site::wrong_choice_pause, 176},
        {"wrong_choice_pause_check", call_site::wrong_choice_pause_check, 177},
    };
    std::set<uint32_t> numbers;
    for (const KnownSite& k : known) {
        EXPECT_EQ(k.site.number, k.number) << k.name;
        // insert gives false for a number already in the set, so two sites with one number are
        // caught.
        EXPECT_TRUE(numbers.insert(k.site.number).second) << k.name << " shares its number";
    }
}

// Each call site that a user can make fail, failed, and the number its report
// gives.
struct FailingSite {
    const char* name;
    const char* typed;
    // The number of bytes the printer takes before it fails, which picks the piece that fails: 60
    // lets the title through and stops the first new line, 60 + 2 + 2 = 64 stops the indent, 64 +
    // 37 = 101 the date, and 101 + 10 = 111 the third new line.
    size_t printer_fails_from;  // SIZE_MAX: the printer works
    // In the cases below, 0x20 leads to error 27, 0x08 to error 57 and 0x01 to error 24.
    uint8_t printer_status;
    bool launch_fails;          // the launched command cannot be started (file not found)
    int error;
    int number;
};

class ReportAt : public ::testing::TestWithParam<FailingSite> {};

TEST_P(ReportAt, TheCallSiteThatFailed) {
    const FailingSite& c = GetParam();
    sim::reset();
    sim::set_environment({"COMSPEC=/bin/kavorn-cmd"});
    if (c.printer_fails_from != SIZE_MAX) sim::set_printer_status(0, c.printer_status, c.printer_fails_from);
    sim::on_launch([&](const sim::Launch&) { return machine::ExecResult{!c.launch_fails, 2}; });
    // In the printer cases this is Enter at the intro, 52 at the menu and Enter at the ready
    // prompt.
    sim::type(c.typed);
    Outcome o = run_program(run_station_menu);
    EXPECT_EQ(o.ending, Ending::ended);
    ASSERT_NE(report_row(), 0) << c.name;
    std::string expected = report_text(c.error, c.number);
    EXPECT_EQ(sim::row_text(report_row()).substr(0, expected.size()), expected) << c.name;
}

// The header's bytes: the title (60), CR LF twice, the indent (37), the date
// (10), CR LF three times.
INSTANTIATE_TEST_SUITE_P(
    Sites, ReportAt,
    ::testing::Values(FailingSite{"intro_prompt", "4E38\r", SIZE_MAX, 0, false, 6, 82},
                      FailingSite{"menu_prompt", "\r4E38\r", SIZE_MAX, 0, false, 6, 95},
                      FailingSite{"launch_state", "\r9\r", SIZE_MAX, 0, true, 53, 117},
                      FailingSite{"print_all_ready_prompt", "\r52\r4E38\r", SIZE_MAX, 0, false, 6, 128},
                      FailingSite{"print_all_title", "\r52\r\r", 0, 0x20, false, 27, 131},
                      FailingSite{"print_all_new_line_1", "\r52\r\r", 60, 0x08, false, 57, 132},
                      FailingSite{"print_all_new_line_2", "\r52\r\r", 62, 0x01, false, 24, 133},
                      FailingSite{"print_all_date_indent", "\r52\r\r", 64, 0x20, false, 27, 134},
                      FailingSite{"print_all_date", "\r52\r\r", 101, 0x08, false, 57, 136},
                      FailingSite{"print_all_new_line_3", "\r52\r\r", 111, 0x01, false, 24, 137},
                      FailingSite{"print_all_new_line_4", "\r52\r\r", 113, 0x20, false, 27, 138},
                      FailingSite{"print_all_new_line_5", "\r52\r\r", 115, 0x08, false, 57, 139},
                      FailingSite{"print_all_command", "\r52\r\r", SIZE_MAX, 0, true, 53, 141}));

}  // namespace

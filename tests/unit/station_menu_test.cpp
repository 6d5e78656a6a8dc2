#include "app/station_menu.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>

#include "sim_program.h"

namespace {

const char* const menu_table[] = {
    "   1  = Alabama               19 = Louisiana             37 = Oklahoma",
    "   2  = Alaska                20 = Maine                 38 = Oregon",
    "   3  = Arizona               21 = Maryland              39 = Pennsylvania",
    "   4  = Arkansas              22 = Massachusetts         40 = Rhode Island",
    "   5  = California            23 = Michigan              41 = South Carolina",
    "   6  = Colorado              24 = Minnesota             42 = South Dakota",
    "   7  = Connecticut           25 = Mississippi           43 = Tennessee",
    "   8  = Delaware              26 = Missouri              44 = Texas",
    "   9  = Dist. of Columbia     27 = Montana               45 = Utah",
    "   10 = Florida               28 = Nebraska              46 = Vermont",
    "   11 = Georgia               29 = Nevada                47 = Virginia",
    "   12 = Hawaii                30 = New Hampshire         48 = Washington",
    "   13 = Idaho                 31 = New Jersey            49 = West Virginia",
    "   14 = Illinois              32 = New Mexico            50 = Wisconsin",
    "   15 = Indiana               33 = New York              51 = Wyoming",
    "   16 = Iowa                  34 = North Carolina        52 = Print All States",
    "   17 = Kansas                35 = North Dakota          53 = Exit to DOS",
    "   18 = Kentucky              36 = Ohio",
};

const char* const title = "                            S T A T E      M E N U";
const char* const menu_prompt = "                              SELECT A STATE";
const char* const intro_prompt = "                                PRESS ENTER TO START";

std::string source_of_the_program() {
    std::ifstream in(KAVORN_SOURCE_DIR "/app/station_menu.cpp");
    return {std::istreambuf_iterator<char>(in), {}};
}

// The line of the program's source that holds `text`.
int line_of(const std::string& text) {
    std::string source = source_of_the_program();
    size_t at = source.find(text);
    EXPECT_NE(at, std::string::npos) << text;
    return 1 + static_cast<int>(std::count(source.begin(), source.begin() + static_cast<long>(at), '\n'));
}

std::string last_tail_text() {
    if (sim::launches().empty()) return "";
    const std::vector<uint8_t>& t = sim::launches().back().tail;
    return t.size() > 5 ? std::string(t.begin() + 4, t.end() - 1) : "";
}

void expect_menu_screen() {
    EXPECT_EQ(sim::row_trimmed(1), "");
    EXPECT_EQ(sim::row_trimmed(2), title);
    EXPECT_EQ(sim::row_trimmed(3), "");
    for (int r = 0; r < 18; ++r) EXPECT_EQ(sim::row_trimmed(4 + r), menu_table[r]) << r;
    EXPECT_EQ(sim::row_trimmed(22), "");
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
    for (int r = 1; r <= menu_rows; ++r) EXPECT_EQ(menu_row(r), menu_table[r - 1]) << r;
    EXPECT_EQ(menu_row(16).size(), 78u);
}

TEST(Catalogue, NumbersAscendAndBatchFilesAreLowerCaseBatNames) {
    for (size_t i = 0; i < state_catalogue.size(); ++i) {
        const StateEntry& e = state_catalogue[i];
        EXPECT_EQ(e.number, static_cast<int16_t>(i + 1));
        std::string name = e.batch_file;
        EXPECT_GE(name.size(), 9u);
        EXPECT_LE(name.size(), 12u);
        EXPECT_TRUE(std::regex_match(name, std::regex("[a-z-]+\\.bat"))) << name;
    }
}

TEST_F(StationMenu, IntroScreenWaitsAtItsPrompt) {
    sim::set_cells(1, "previous program");
    Outcome o = run();
    ASSERT_EQ(o.ending, Ending::idle);
    std::vector<std::string> s = sim::screen();
    EXPECT_EQ(s[0], "");
    EXPECT_EQ(s[5], "        This program was written by Tavo Kesk for Morva Systems, Inc.");
    EXPECT_EQ(s[6], "        It is released for general use.  Any problems should be reported");
    EXPECT_EQ(s[7], "        by contacting Tavo Kesk C/O:");
    EXPECT_EQ(s[8], "");
    EXPECT_EQ(s[9], "                                  R/K VANT   BBS");
    EXPECT_EQ(s[10].substr(0, 35), std::string(34, ' ') + "(");
    EXPECT_EQ(s[11], "                                  300/9600 - 8N1");
    EXPECT_EQ(s[12].substr(0, 34), std::string(33, ' ') + "F");
    EXPECT_EQ(s[13], "");
    EXPECT_EQ(s[14], "        This Television Station Database is for general information.  It");
    EXPECT_EQ(s[15], "        is written in state files.  The files can be updated as stations");
    EXPECT_EQ(s[16], "        change by editing the proper state file.");
    EXPECT_EQ(s[17], "");
    EXPECT_EQ(s[18], "        You can print a page while you view the page by using the  [ P ]");
    EXPECT_EQ(s[19], "        key to print the screen or enter [ 52 ] at the Main Menu to print");
    EXPECT_EQ(s[20], "        all the states in order.  Please be aware that the entire list is");
    EXPECT_EQ(s[21], "        32 pages long.");
    EXPECT_EQ(s[22], "");
    EXPECT_EQ(sim::row_text(24).substr(0, 53), std::string(intro_prompt) + " ");
    EXPECT_TRUE(sim::cursor_shown());
    EXPECT_EQ(sim::cursor_row(), 24);
    EXPECT_EQ(sim::cursor_column(), 54);
}

TEST_F(StationMenu, MenuAfterEnterWaitsAtItsPrompt) {
    sim::type("\r");
    Outcome o = run();
    ASSERT_EQ(o.ending, Ending::idle);
    expect_menu_screen();
    EXPECT_EQ(sim::row_text(23).substr(0, 45), std::string(menu_prompt) + " ");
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

TEST_F(StationMenu, EveryStateChoiceLaunchesItsOwnFile) {
    std::string keys = "\r";
    for (const StateEntry& e : state_catalogue) keys += std::to_string(e.number) + "\r";
    sim::type(keys);
    run();
    ASSERT_EQ(sim::launches().size(), state_catalogue.size());
    for (size_t i = 0; i < state_catalogue.size(); ++i) {
        const std::vector<uint8_t>& t = sim::launches()[i].tail;
        EXPECT_EQ(std::string(t.begin() + 4, t.end() - 1), state_catalogue[i].batch_file);
        EXPECT_EQ(sim::launches()[i].path, "/bin/kavorn-cmd");
    }
}

TEST_F(StationMenu, BatchFileStartsUnderTheMenuAndTheMenuComesBackCleared) {
    std::vector<std::string> screen_at_launch;
    sim::on_launch([&](const sim::Launch&) {
        screen_at_launch = sim::screen();
        for (int r = 1; r <= 25; ++r) sim::set_cells(r, "STATION LIST " + std::to_string(r));
        return machine::ExecResult{true, 0};
    });
    sim::type("\r9\r");
    run();
    ASSERT_EQ(sim::launches().size(), 1u);
    EXPECT_EQ(screen_at_launch[1], title);  // not cleared first
    EXPECT_EQ(sim::launches()[0].cursor_row, 24);
    EXPECT_EQ(sim::launches()[0].cursor_column, 1);
    expect_menu_screen();
    EXPECT_EQ(sim::row_trimmed(25), "");
}

TEST_F(StationMenu, IntroPromptTakesAnyLineButOverflowEndsWithError6) {
    sim::type("4E38\r");
    Outcome o = run();
    EXPECT_EQ(o.ending, Ending::ended);
    EXPECT_EQ(o.exit_code, 0);
    ASSERT_NE(report_row(), 0);
    int line = line_of("input_number(intro_prompt);");
    EXPECT_EQ(sim::row_text(report_row()).substr(0, report_text(6, line).size()), report_text(6, line));
}

TEST_F(StationMenu, BreakAtTheMenuPromptEndsAtOnceWithoutFarewell) {
    sim::type("\r");
    sim::break_at(sim::seconds(5));
    Outcome o = run();
    EXPECT_EQ(o.ending, Ending::ended);
    EXPECT_EQ(o.exit_code, 0);
    EXPECT_EQ(sim::now(), sim::seconds(5));
    expect_menu_screen();
    EXPECT_EQ(report_row(), 0);
}

TEST_F(StationMenu, LaunchFailureReportsBelowTheMenuAtTheLaunchCall) {
    sim::on_launch([](const sim::Launch&) { return machine::ExecResult{false, 2}; });
    sim::type("\r1\r");
    Outcome o = run();
    EXPECT_EQ(o.exit_code, 0);
    int line = line_of("run_command(entry.batch_file);");
    ASSERT_EQ(report_row(), 24);
    EXPECT_EQ(sim::row_text(24).substr(0, report_text(53, line).size()), report_text(53, line));
    EXPECT_EQ(sim::row_trimmed(22), std::string(menu_prompt) + " 1");  // the window scrolled once
}

TEST_F(StationMenu, NoComspecEndsWithError5) {
    sim::set_environment({"PATH=/bin"});
    sim::type("\r9\r");
    run();
    EXPECT_TRUE(sim::launches().empty());
    EXPECT_EQ(sim::row_text(report_row()).substr(0, 8), "Error 5 ");
}

// One call of a run-time service to a line: each call site keeps a number
// of its own in the error report.
TEST(CallSites, OneServiceCallToALine) {
    const std::regex call(
        "\\b(begin_program|clear_screen|move_cursor|screen_print_string|screen_new_line|printer_print_string|"
        "printer_new_line|input_number|check_numeric_error|run_command|play_tone|pause_begin|pause_poll|date_text|"
        "end_program)\\(");
    std::istringstream source(source_of_the_program());
    std::string line;
    int number = 0, calls = 0;
    while (std::getline(source, line)) {
        ++number;
        auto n = std::distance(std::sregex_iterator(line.begin(), line.end(), call), std::sregex_iterator());
        EXPECT_LE(n, 1) << "line " << number << ": " << line;
        calls += static_cast<int>(n);
    }
    EXPECT_GT(calls, 40);  // the file really was read
}

}  // namespace

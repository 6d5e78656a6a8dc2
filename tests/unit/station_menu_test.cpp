#include "app/station_menu.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>

#include "sim_program.h"
#include "tests/screen_texts.h"

namespace {

using screen_texts::menu_prompt;
using screen_texts::menu_rows;
using screen_texts::menu_title;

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
    for (int r = 1; r <= ::menu_rows; ++r) EXPECT_EQ(menu_row(r), menu_rows[r - 1]) << r;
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
    std::vector<std::string> s = sim::screen(), expected = screen_texts::intro_screen();
    for (int r = 1; r <= 23; ++r) {
        if (r == screen_texts::support_number_row || r == screen_texts::support_town_row) continue;
        EXPECT_EQ(s[r - 1], expected[r - 1]) << r;
    }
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
    EXPECT_EQ(screen_at_launch[1], menu_title);  // not cleared first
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
    EXPECT_EQ(sim::row_trimmed(22), menu_prompt + "1");  // the window scrolled once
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

// The menu screen and the steps that reach it, shared by the end-to-end
// tests of launching, printing and the menu's own sequences.
#pragma once

#include <cstdio>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "harness.h"

namespace menu_steps {

inline const std::string title = "                            S T A T E      M E N U";
inline const std::string prompt = "                              SELECT A STATE ";
inline constexpr int typing_column = 46;

inline const std::string rows[] = {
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

inline std::string trimmed(std::string s) {
    s.erase(s.find_last_not_of(' ') + 1);
    return s;
}

// Every row of the menu screen, trimmed, with `typed` after the prompt.
inline std::vector<std::string> menu_screen(const std::string& typed = "") {
    std::vector<std::string> screen(25);
    screen[1] = title;
    for (int i = 0; i < 18; ++i) screen[3 + i] = rows[i];
    screen[22] = trimmed(prompt + typed);
    return screen;
}

inline testing::AssertionResult same_screen(const std::vector<std::string>& got,
                                            const std::vector<std::string>& expected) {
    if (got.size() != expected.size())
        return testing::AssertionFailure() << got.size() << " rows, expected " << expected.size();
    for (size_t r = 0; r < got.size(); ++r)
        if (got[r] != expected[r])
            return testing::AssertionFailure() << "row " << r + 1 << ": \"" << got[r] << "\", expected \""
                                               << expected[r] << "\"";
    return testing::AssertionSuccess();
}

// Nothing but the menu (rows 24 and 25 empty): it was drawn on a cleared screen.
inline testing::AssertionResult menu_shown(const std::vector<std::string>& screen, const std::string& typed = "") {
    return same_screen(screen, menu_screen(typed));
}

// The whole menu on the screen now, waiting at its prompt with `typed` echoed.
inline bool prompt_shown(const e2e::Session& s, const std::string& typed = "") {
    int column = typing_column + static_cast<int>(typed.size());
    return s.cursor_row() == 23 && s.cursor_column() == column && s.cursor_visible() &&
           menu_shown(s.screen(), typed);
}

inline testing::AssertionResult at_prompt(e2e::Session& s, const std::string& typed = "") {
    return s.wait_until([&] { return prompt_shown(s, typed); },
                        "the menu waiting at its prompt with \"" + typed + "\" typed");
}

// ENTER at the intro, then the menu.
inline testing::AssertionResult reach_menu(e2e::Session& s) {
    if (auto intro = s.wait_row_contains(24, "PRESS ENTER TO START"); !intro) return intro;
    if (auto cursor = s.wait_cursor(24, 54); !cursor) return cursor;
    s.press("Enter");
    return at_prompt(s);
}

// Types a line at the menu prompt: its echo first, so that a wait for what
// follows cannot match the screen from before the keys.
inline testing::AssertionResult choose(e2e::Session& s, const std::string& line) {
    s.type(line);
    if (auto echoed = at_prompt(s, line); !echoed) return echoed;
    s.press("Enter");
    return testing::AssertionSuccess();
}

// The line of app/station_menu.cpp holding `call`: the number the error
// report gives that call site.  -1 when no line holds it.
inline int call_line(std::string_view call) {
    std::ifstream source(e2e::source_path("app/station_menu.cpp"));
    std::string line;
    for (int n = 1; std::getline(source, line); ++n)
        if (line.find(call) != std::string::npos) return n;
    return -1;
}

// The error report as the program writes it: each number with its sign
// place and one trailing space.
inline std::string error_report(int number, int call_site) {
    return "Error " + std::to_string(number) + "  at pgm-ctr: " + std::to_string(call_site) + " ";
}

inline testing::AssertionResult mode_restored(const e2e::Session& s) {
    if (s.mode_now() == s.mode_before()) return testing::AssertionSuccess();
    return testing::AssertionFailure() << "terminal mode left changed: "
                                       << e2e::mode_difference(s.mode_before(), s.mode_now());
}

}  // namespace menu_steps

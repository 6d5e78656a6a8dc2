// The menu screen and the steps that reach it, shared by the end-to-end
// tests of launching, printing and the menu's own sequences.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "app/call_sites.h"
#include "harness.h"
#include "tests/screen_texts.h"

namespace menu_steps {

using screen_texts::menu_screen;
using screen_texts::trimmed;
inline const std::string& title = screen_texts::menu_title;
inline const std::string& prompt = screen_texts::menu_prompt;
inline constexpr int typing_column = screen_texts::menu_typing_column;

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

// The error report as the program writes it: each number with its sign
// place and one trailing space.
inline std::string error_report(int number, CallSite site) {
    return "Error " + std::to_string(number) + "  at pgm-ctr: " + std::to_string(site.number) + " ";
}

// The five lines choice 52 prints before the lists, dated MM-DD-YYYY.
inline std::string print_all_header(const std::string& date) {
    return screen_texts::print_all_title + "\r\n\r\n" + std::string(37, ' ') + date + "\r\n\r\n\r\n";
}

using e2e::mode_restored;

}  // namespace menu_steps

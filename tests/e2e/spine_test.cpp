// The menu program's spine in a real terminal: the intro screen, the menu,
// the line editor's echo, the error report, and the ways it ends early.

#include <csignal>
#include <memory>
#include <regex>

#include "app/call_sites.h"
#include "harness.h"
#include "tests/screen_texts.h"

namespace {

using e2e::Session;

using screen_texts::intro_prompt;
using screen_texts::menu_prompt;
using screen_texts::menu_rows;
using screen_texts::trimmed;
constexpr int intro_typing_column = screen_texts::intro_typing_column;
constexpr int menu_typing_column = screen_texts::menu_typing_column;

// Rows 11 and 13, the support line's number and town, are checked by their
// form only.
const std::regex intro_number_row("^ {34}\\S.*$");
const std::regex intro_town_row("^ {33}\\S.*, \\S.*$");

// Rows that differ from `expected`, or success.
testing::AssertionResult same_rows(const std::vector<std::string>& got, const std::vector<std::string>& expected) {
    for (int r = 1; r <= 25; ++r)
        if (got[r - 1] != expected[r - 1])
            return testing::AssertionFailure() << "row " << r << ": \"" << got[r - 1] << "\", expected \""
                                               << expected[r - 1] << "\"";
    return testing::AssertionSuccess();
}

// The intro with its prompt on row 24, every other row empty.
testing::AssertionResult intro_shown(const std::vector<std::string>& screen) {
    std::vector<std::string> expected = screen_texts::intro_screen();
    std::vector<std::string> got = screen;
    for (auto [r, form] : {std::pair{screen_texts::support_number_row, &intro_number_row},
                           std::pair{screen_texts::support_town_row, &intro_town_row}}) {
        std::string& row = got[r - 1];
        if (!std::regex_match(row, *form)) return testing::AssertionFailure() << "row " << r << ": \"" << row << "\"";
        row = expected[r - 1];
    }
    return same_rows(got, expected);
}

// The menu with `typed` after its prompt.
testing::AssertionResult menu_shown(const std::vector<std::string>& screen, const std::string& typed = "") {
    return same_rows(screen, screen_texts::menu_screen(typed));
}

class Spine : public testing::Test {
protected:
    void start(bool stdin_from_pipe = false) {
        e2e::Launch launch = e2e::program_launch("kavorn", dir.path());
        launch.stdin_from_pipe = stdin_from_pipe;
        s = std::make_unique<Session>(launch);
    }

    // The intro is drawn and waits at its prompt.
    testing::AssertionResult at_intro_prompt() {
        return s->wait_until(
            [&] {
                return s->cursor_row() == 24 && s->cursor_column() == intro_typing_column && s->cursor_visible() &&
                       s->row(22) == std::end(screen_texts::intro_rows)[-1];
            },
            "the intro prompt");
    }

    testing::AssertionResult at_menu_prompt(const std::string& typed = "") {
        int column = menu_typing_column + static_cast<int>(typed.size());
        return s->wait_until(
            [&] {
                return s->cursor_row() == 23 && s->cursor_column() == column && s->cursor_visible() &&
                       s->row(23) == trimmed(menu_prompt + typed) && s->row(21) == menu_rows[17];
            },
            "the menu prompt with \"" + typed + "\" typed");
    }

    void reach_menu() {
        ASSERT_TRUE(at_intro_prompt());
        s->press("Enter");
        ASSERT_TRUE(at_menu_prompt());
    }

    e2e::TempDir dir;
    std::unique_ptr<Session> s;
};

TEST_F(Spine, IntroScreenExactly) {
    start();
    ASSERT_TRUE(at_intro_prompt());
    EXPECT_TRUE(intro_shown(s->screen())) << s->screen_dump();
    EXPECT_EQ(s->row_cells(24).substr(0, intro_prompt.size()), intro_prompt);
}

TEST_F(Spine, EnterShowsTheMenu) {
    start();
    ASSERT_TRUE(at_intro_prompt());
    s->press("Enter");
    ASSERT_TRUE(at_menu_prompt());
    EXPECT_TRUE(menu_shown(s->screen())) << s->screen_dump();
    EXPECT_EQ(s->row_cells(23).substr(0, menu_prompt.size()), menu_prompt);
}

TEST_F(Spine, AnyLineLeavesTheIntro) {
    start();
    ASSERT_TRUE(at_intro_prompt());
    s->type("abc 12");
    ASSERT_TRUE(s->wait_cursor(24, intro_typing_column + 6));
    EXPECT_EQ(s->row(24), intro_prompt + "abc 12");
    s->press("Enter");
    ASSERT_TRUE(at_menu_prompt());
    EXPECT_TRUE(menu_shown(s->screen())) << s->screen_dump();
}

// The cursor shows only at a prompt whose screen is complete; it is hidden
// before the intro is drawn and again after ENTER, before the menu is.
TEST_F(Spine, CursorVisibleOnlyAtPrompts) {
    start();
    ASSERT_TRUE(at_intro_prompt());
    size_t before_enter = s->cursor_changes().size();
    s->press("Enter");
    ASSERT_TRUE(at_menu_prompt());

    const std::vector<e2e::CursorChange>& changes = s->cursor_changes();
    ASSERT_GE(changes.size(), 1u);
    bool hidden_before_intro = false, hidden_before_menu = false;
    for (size_t i = 1; i < changes.size(); ++i) {
        const e2e::CursorChange& c = changes[i];
        SCOPED_TRACE("cursor change " + std::to_string(i) + " at row " + std::to_string(c.row) + " column " +
                     std::to_string(c.column));
        if (c.visible) {
            bool intro = c.row == 24 && c.column == intro_typing_column && intro_shown(c.screen);
            bool menu = c.row == 23 && c.column == menu_typing_column && menu_shown(c.screen);
            EXPECT_TRUE(intro || menu) << "shown away from a complete prompt";
            EXPECT_EQ(menu, i >= before_enter) << "the prompt shown does not follow the keys typed";
        } else if (i < before_enter) {
            hidden_before_intro |= c.screen[5].empty();
        } else {
            hidden_before_menu |= c.screen[1] != screen_texts::menu_title;
        }
    }
    EXPECT_TRUE(hidden_before_intro) << "the intro was drawn with the cursor on";
    EXPECT_TRUE(hidden_before_menu) << "the menu was drawn with the cursor on";
    EXPECT_TRUE(changes.back().visible);
}

// Typed keys echo after the prompt; Backspace, Ctrl+H and Left erase the
// last one, Esc the whole line, and none of them touches the prompt.
TEST_F(Spine, TypingEchoesAndErases) {
    struct Step {
        const char* keys;  // typed text, or a key name when in braces
        std::string typed;
    } steps[] = {
        {"1", "1"},           {"23", "123"},       {"{Backspace}", "12"}, {"{Left}", "1"},
        {"45", "145"},        {"{Ctrl+H}", "14"},  {"{Esc}", ""},         {"{Backspace}", ""},
        {"{Left}", ""},       {"{Esc}", ""},       {"7", "7"},            {"{Esc}", ""},
        {"9", "9"},
    };
    start();
    reach_menu();
    for (const Step& step : steps) {
        SCOPED_TRACE(step.keys);
        std::string keys = step.keys;
        if (keys.front() == '{')
            s->press(keys.substr(1, keys.size() - 2));
        else
            s->type(keys);
        ASSERT_TRUE(at_menu_prompt(step.typed));
    }
    EXPECT_TRUE(menu_shown(s->screen(), "9")) << s->screen_dump();
}

// Ctrl+C is a character like any other, shown as its glyph.
TEST_F(Spine, CtrlCIsTypedNotABreak) {
    start();
    reach_menu();
    s->press("Ctrl+C");
    s->type("7");
    ASSERT_TRUE(s->wait_cursor(23, menu_typing_column + 2));
    EXPECT_EQ(s->cell(23, menu_typing_column).text, "\u2665");
    EXPECT_EQ(s->cell(23, menu_typing_column + 1).text, "7");
    EXPECT_FALSE(s->ended());
}

// A number beyond single precision at the intro ends the program with the
// error report on a new line below the prompt.
TEST_F(Spine, OverflowAtTheIntroEndsWithErrorSix) {
    const std::string report = "Error 6  at pgm-ctr: " + std::to_string(call_site::intro_prompt.number) + " ";

    start();
    ASSERT_TRUE(at_intro_prompt());
    s->type("4E38");
    s->press("Enter");
    ASSERT_TRUE(s->exits_with(0));
    // ENTER scrolled the window once and the report's new line once more.
    std::vector<std::string> screen = s->screen();
    EXPECT_EQ(screen[21], intro_prompt + "4E38");
    EXPECT_EQ(screen[22], "");
    EXPECT_EQ(screen[23], trimmed(report));
    EXPECT_EQ(screen[24], "");
    EXPECT_EQ(screen[3], screen_texts::intro_rows[0]);
    EXPECT_EQ(screen[19], std::end(screen_texts::intro_rows)[-1]);
    // The cursor stands after the report's trailing space, shown again; the
    // shell's prompt comes on row 25.
    EXPECT_TRUE(e2e::ended_on_fresh_line_after(*s, 24, static_cast<int>(report.size()) + 1));
    EXPECT_TRUE(e2e::mode_restored(*s));
}

// A break at the menu prompt ends the program at once: exit code 0, no
// farewell, the menu and the typed text left on the screen.
struct BreakCase {
    const char* name;
    std::function<void(Session&)> send;
};

class SpineBreak : public Spine, public testing::WithParamInterface<BreakCase> {};

TEST_P(SpineBreak, AtTheMenuPromptEndsAtOnce) {
    start();
    reach_menu();
    s->type("12");
    ASSERT_TRUE(at_menu_prompt("12"));
    EXPECT_FALSE(s->mode_now().canonical()) << "the program reads keys one at a time";
    GetParam().send(*s);
    ASSERT_TRUE(s->exits_with(0));
    EXPECT_TRUE(menu_shown(s->screen(), "12")) << s->screen_dump();
    EXPECT_TRUE(e2e::ended_on_fresh_line_after(*s, 23));  // from after the "12" typed
    EXPECT_TRUE(e2e::mode_restored(*s));
}

INSTANTIATE_TEST_SUITE_P(
    Breaks, SpineBreak,
    testing::Values(BreakCase{"CtrlBackslash", [](Session& s) { s.press("Ctrl+\\"); }},
                    BreakCase{"CtrlPause", [](Session& s) { s.press("Ctrl+Pause"); }},
                    BreakCase{"Sigterm", [](Session& s) { s.send_signal(SIGTERM); }},
                    BreakCase{"Sigint", [](Session& s) { s.send_signal(SIGINT); }}),
    [](const testing::TestParamInfo<BreakCase>& info) { return std::string(info.param.name); });

// Keys from a pipe drive the program as typed keys do; 53 leads it to its
// end (a cleared screen) with the pipe still open.
TEST_F(Spine, DrivenFromAPipe) {
    start(true);
    s->write_stdin("\r53\r");
    ASSERT_TRUE(s->exits_with(0));
    for (int r = 1; r <= 25; ++r) EXPECT_EQ(s->row(r), "") << s->screen_dump();
    EXPECT_EQ(s->cursor_row(), 1);
    EXPECT_EQ(s->cursor_column(), 1);
    EXPECT_TRUE(e2e::mode_restored(*s));
}

// The end of piped input acts like a break at the prompt that waits for it.
TEST_F(Spine, EndOfPipedInputAtTheIntroActsLikeABreak) {
    start(true);
    ASSERT_TRUE(at_intro_prompt());
    s->close_stdin();
    ASSERT_TRUE(s->exits_with(0));
    EXPECT_TRUE(intro_shown(s->screen())) << s->screen_dump();
    EXPECT_TRUE(e2e::mode_restored(*s));
}

TEST_F(Spine, EndOfPipedInputAtTheMenuActsLikeABreak) {
    start(true);
    s->write_stdin("\r4");
    ASSERT_TRUE(at_menu_prompt("4"));
    s->close_stdin();
    ASSERT_TRUE(s->exits_with(0));
    EXPECT_TRUE(menu_shown(s->screen(), "4")) << s->screen_dump();
    EXPECT_TRUE(e2e::mode_restored(*s));
}

}  // namespace

/*
 * Queues keys in the simulated machine, runs read_input_line or input_number inside run_program,
 * and checks the line or number that comes back along with the rows and cursor of the simulated
 * screen. Cursor checks made inside the run see the state right after the read, while checks after
 * it see the screen left behind. The simulated machine is shared by all tests, so each one resets
 * it before queueing its own keys. A run that finds no key left ends as idle instead of hanging.
 */
#include "console/line_input.h"

#include <gtest/gtest.h>

#include "console/screen.h"
#include "sim_program.h"

namespace {

constexpr uint8_t backspace = 8, escape = 27, enter = 13;

struct Key {
    uint8_t code, scan;
};

// Adds to the keys already queued, so it can follow sim::type: "ab" and then bs reach the editor
// as a, b, backspace.
void press(std::initializer_list<Key> keys) {
    for (Key k : keys) sim::press(k.code, k.scan);
}

class LineInput : public ::testing::Test {
protected:
    void SetUp() override { sim::reset(); }
};

// Reads one line after the prompt "> " on row 10 and reports the line, the
// row's text and where the cursor stood before ENTER's new line.
struct Edit {
    // Becomes part of the gtest name, so it may hold only letters, digits and underscores and must
    // be unique in its suite.
    const char* name;
    std::vector<Key> keys;  // ENTER is added
    std::string line;
    // Compared with the trimmed row, so a prompt left without text is ">" and not "> ".
    std::string row;
};

class Editing : public ::testing::TestWithParam<Edit> {};

// Editing has no SetUp of its own, so the reset is done here, before the first key is queued.
TEST_P(Editing, LineAndScreen) {
    const Edit& e = GetParam();
    sim::reset();
    for (Key k : e.keys) sim::press(k.code, k.scan);
    sim::press(enter, 0x1C);
    std::string line;
    run_program([&] {
        clear_screen();
        move_cursor(10, 1, here());
        read_input_line("> ", false, false);
        line = std::string(input_line());
    });
    EXPECT_EQ(line, e.line);
    EXPECT_EQ(sim::row_trimmed(10), e.row);
}

// The cast is required because braces refuse the narrowing from char to uint8_t.
Key ch(char c) { return {static_cast<uint8_t>(c), 0}; }
// The keys left, up and f1 all have code 0, so only the scan code tells them apart.
const Key enter_key{enter, 0x1C}, bs{backspace, 0x0E}, left{0, sim::scan_left}, esc{escape, 0x01}, up{0, sim::scan_up}, f1{0, sim::scan_f1};

// Keys without a character, other than left, store a zero byte: 7, up, 3, F1 make four characters.
// Those strings need an explicit length, as a plain literal would end at the first zero, and they
// are split before the 3 so that it is not read as part of the octal escape.
INSTANTIATE_TEST_SUITE_P(
    Cases, Editing,
    ::testing::Values(Edit{"typed", {ch('4'), ch('2')}, "42", "> 42"},
                      Edit{"backspace", {ch('4'), ch('2'), bs}, "4", "> 4"},
                      Edit{"left_arrow_erases", {ch('4'), ch('2'), left}, "4", "> 4"},
                      Edit{"escape_erases_all", {ch('1'), ch('2'), ch('3'), esc}, "", ">"},
                      Edit{"escape_then_more", {ch('1'), ch('2'), esc, ch('9')}, "9", "> 9"},
                      Edit{"backspace_on_empty_keeps_prompt", {bs, bs, left, esc}, "", ">"},
                      Edit{"other_keys_store_zero", {ch('7'), up, ch('3'), f1}, std::string("7\0" "3\0", 4),
                           std::string("> 7\0" "3\0", 6)},
                      Edit{"control_c_is_a_character", {ch('\x03')}, "\x03", "> \x03"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LineInput, CursorIsShownOnlyWhileALineIsTyped) {
    // Both start as true, so the checks for false also show that the run reached the assignments.
    bool before = true, after = true;
    sim::type("5\r");
    run_program([&] {
        before = sim::cursor_shown();
        input_number("? ", here());
        after = sim::cursor_shown();
    });
    EXPECT_FALSE(before);
    EXPECT_FALSE(after);

    sim::reset();
    // No key is queued after the reset, so the run stops inside the read. The prompt has 8
    // characters, which puts the cursor in column 9.
    Outcome o = run_program([] { input_number("waiting ", here()); });
    ASSERT_EQ(o.ending, Ending::idle);  // stopped while waiting for a key
    EXPECT_TRUE(sim::cursor_shown());
    EXPECT_EQ(sim::cursor_column(), 9);
}

TEST_F(LineInput, PromptIsNotMovedToAFreshRowAndTypingFollowsIt) {
    sim::type("x\r");
    run_program([] {
        clear_screen();
        move_cursor(24, 1, here());
        read_input_line("                                PRESS ENTER TO START ", false, false);
        EXPECT_EQ(screen_cursor_row(), 24);  // the new line scrolled the window
        EXPECT_EQ(screen_cursor_column(), 1);
    });
    // The prompt is 53 characters long, so the x stands at index 53. It was typed on row 24 and
    // moved to row 23 when ENTER scrolled the window.
    EXPECT_EQ(sim::row_text(23).substr(53, 1), "x");
}

TEST_F(LineInput, KeepsAtMost255Characters) {
    sim::type(std::string(300, '7') + "\r");
    std::string line;
    run_program([&] {
        clear_screen();
        read_input_line("", false, false);
        line = std::string(input_line());
    });
    EXPECT_EQ(line, std::string(255, '7'));
    int shown = 0;
    // Counting over the whole screen shows that the 45 characters beyond the limit are not echoed
    // either.
    for (int r = 1; r <= 25; ++r)
        for (char c : sim::row_text(r)) shown += c == '7';
    EXPECT_EQ(shown, 255);
}

TEST_F(LineInput, BackspaceAfterTheLastColumnGoesBackUpARow) {
    sim::type("ab");
    press({bs});
    bool checked = false;
    run_program([&] {
        clear_screen();
        move_cursor(5, 79, here());
        sim::type("\r");
        // With true as the last argument ENTER starts no new row, so the cursor can be checked
        // where the editing left it.
        read_input_line("", false, true);
        EXPECT_EQ(screen_cursor_row(), 5);
        EXPECT_EQ(screen_cursor_column(), 80);
        checked = true;
    });
    EXPECT_TRUE(checked);
    // Index 78 is column 79: the a is still there and the b in column 80 has become a blank.
    EXPECT_EQ(sim::row_text(5).substr(78), "a ");
}

TEST_F(LineInput, TypingIntoTheLastCellOfTheWindowScrollsOnlyAtTheNextKey) {
    run_program([] {
        clear_screen();
        sim::set_cells(1, "top");
        move_cursor(24, 80, here());
        sim::type("a\r");
        read_input_line("", false, true);
        EXPECT_EQ(sim::row_trimmed(1), "top");  // not scrolled yet
        // Column 0 is what is reported while the last cell is filled and the scroll is still
        // pending.
        EXPECT_EQ(screen_cursor_column(), 0);
        sim::type("b");
        press({bs, enter_key});
        read_input_line("", false, true);
    });
    // The b scrolled the window; the backspace erased it.
    EXPECT_EQ(sim::row_text(23).substr(79), "a");
    EXPECT_EQ(sim::row_trimmed(24), "");
}

TEST_F(LineInput, BackspaceWithAScrollPendingScrollsThenErasesOneRowHigher) {
    run_program([] {
        clear_screen();
        sim::set_cells(1, "top");
        move_cursor(24, 80, here());
        sim::type("a");
        press({bs, enter_key});
        read_input_line("", false, true);
        // The a was typed on row 24. The pending scroll lifts it to row 23, and the backspace has
        // to erase it there, in column 80.
        EXPECT_EQ(screen_cursor_row(), 23);
        EXPECT_EQ(screen_cursor_column(), 80);
    });
    EXPECT_EQ(sim::row_trimmed(1), "");  // "top" scrolled away
    EXPECT_EQ(sim::row_trimmed(23), "");
}

TEST_F(LineInput, ErasingATabMovesBackOneColumnOnly) {
    sim::type("\t");
    press({bs, enter_key});
    run_program([] {
        clear_screen();
        read_input_line("", false, true);
        // The tab leads to column 9, and the backspace takes back one column, not the whole jump.
        EXPECT_EQ(screen_cursor_column(), 8);
    });
}

TEST_F(LineInput, TextEndingInTheLastColumnLeavesAnEmptyRowAfterEnter) {
    sim::type(std::string(70, 'z') + "\r");
    run_program([] {
        clear_screen();
        move_cursor(3, 1, here());
        read_input_line("0123456789", false, false);
        // Ten characters of prompt and 70 typed ones fill row 3 exactly. The cursor wraps to row
        // 4, and ENTER moves on from there to row 5.
        EXPECT_EQ(screen_cursor_row(), 5);
        EXPECT_EQ(screen_cursor_column(), 1);
    });
}

struct ControlLine {
    const char* name;
    std::vector<Key> keys;
    float value;
};

class ControlCodesInLine : public ::testing::TestWithParam<ControlLine> {};

TEST_P(ControlCodesInLine, StayInTheLine) {
    sim::reset();
    for (Key k : GetParam().keys) sim::press(k.code, k.scan);
    sim::press(enter, 0x1C);
    // No case expects -1, so a run that stops before the assignment fails the check.
    float got = -1;
    run_program([&] { got = input_number("", here()); });
    EXPECT_EQ(got, GetParam().value);
}

// A line feed is skipped like a blank before the number, but a form feed is not, so a 5 after it
// gives 0. The zero byte stored by a cursor key ends the number: 7, up, 3 gives 7 and not 73.
INSTANTIATE_TEST_SUITE_P(Cases, ControlCodesInLine,
                         ::testing::Values(ControlLine{"digit_then_form_feed", {ch('5'), ch('\x0c')}, 5},
                                           ControlLine{"form_feed_then_digit", {ch('\x0c'), ch('5')}, 0},
                                           ControlLine{"control_enter_is_a_blank", {ch('\n'), ch('5')}, 5},
                                           ControlLine{"cursor_key_ends_the_item", {ch('7'), up, ch('3')}, 7}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(LineInput, FormFeedTypedClearsTheScreen) {
    sim::set_cells(2, "old");
    sim::type("5\x0c\r");
    run_program([] { input_number("", here()); });
    EXPECT_EQ(sim::row_trimmed(2), "");
}

TEST_F(LineInput, KeysTypedBeforeThePromptAreTakenInOrder) {
    sim::type("12\r34\r");
    float first = 0, second = 0;
    run_program([&] {
        // Each call takes the keys up to its own ENTER and leaves the rest queued for the next
        // one.
        first = input_number("", here());
        second = input_number("", here());
    });
    EXPECT_EQ(first, 12);
    EXPECT_EQ(second, 34);
}

TEST_F(LineInput, BreakWhileWaitingEndsAtOnceAndDropsTheKeys) {
    sim::type("99");
    sim::break_at(sim::seconds(1));
    // ENTER would come one second after the break. A clock still at one second shows that the run
    // did not wait for it.
    sim::type_at(sim::seconds(2), "\r");
    bool returned = false;
    Outcome o = run_program([&] {
        input_number("", here());
        returned = true;
    });
    EXPECT_EQ(o.ending, Ending::ended);
    EXPECT_FALSE(returned);
    EXPECT_EQ(sim::now(), sim::seconds(1));
    EXPECT_EQ(report_row(), 0);
}

TEST_F(LineInput, BreakPendingBeforeTheInputEndsAfterThePrompt) {
    run_program([] {
        sim::press_break();
        // The break is already pending here, yet the prompt must still reach the screen before the
        // run ends.
        input_number("shown ", here());
    });
    EXPECT_EQ(sim::row_trimmed(1), "shown");
}

}  // namespace

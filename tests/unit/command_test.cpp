#include "console/command.h"

#include <gtest/gtest.h>

#include <cstring>

#include "console/screen.h"
#include "console/sound_clock.h"
#include "sim_program.h"

namespace {

struct ComspecCase {
    // This becomes part of the test's name, so it has to be unique and made of letters, digits and
    // underscores.
    const char* name;
    std::vector<std::string> environment;
    const char* path;  // nullptr: none found
};

class Comspec : public ::testing::TestWithParam<ComspecCase> {};

// The block has the DOS layout: strings that each end in a zero byte, then one more zero to close
// the list.
TEST_P(Comspec, WalkOfTheEnvironment) {
    std::string block;
    // The character '\0' is appended as a real byte. The string literal "\0" would count as empty
    // and add nothing.
    for (const std::string& e : GetParam().environment) block += e + '\0';
    block += '\0';
    const char* got = find_comspec(block.data());
    // Null means that no variable was found, which is kept apart from one that was found with an
    // empty path.
    if (GetParam().path == nullptr) {
        EXPECT_EQ(got, nullptr);
    } else {
        ASSERT_NE(got, nullptr);
        EXPECT_STREQ(got, GetParam().path);
    }
}

// The name is matched in exact case at the start of a string and has to end there, so COMSPECS and
// COMSPEC_X do not count. One character after the name is passed over, then blanks: in "COMSPEC
// =/x" that character is the blank, which leaves "=/x" as the path. A bare name gives an empty
// path and must not run on into the next string.
INSTANTIATE_TEST_SUITE_P(
    Cases, Comspec,
    ::testing::Values(ComspecCase{"plain", {"PATH=/bin", "COMSPEC=/bin/kavorn-cmd"}, "/bin/kavorn-cmd"},
                      ComspecCase{"lower_case_name", {"comspec=/bin/x"}, nullptr},
                      ComspecCase{"mixed_case_name", {"ComSpec=/bin/x"}, nullptr},
                      ComspecCase{"longer_name", {"COMSPECS=/bin/x", "COMSPEC_X=/y"}, nullptr},
                      ComspecCase{"spaces_skipped_trailing_kept", {"COMSPEC=  /a b  "}, "/a b  "},
                      ComspecCase{"space_after_the_name", {"COMSPEC =/x"}, "=/x"},
                      ComspecCase{"bare_name_gives_empty_path", {"COMSPEC", "NEXT=/not/this"}, ""},
                      ComspecCase{"empty_value", {"COMSPEC="}, ""},
                      ComspecCase{"first_match_wins", {"COMSPEC=/one", "COMSPEC=/two"}, "/one"},
                      ComspecCase{"empty_block", {}, nullptr},
                      ComspecCase{"name_inside_a_value", {"X=COMSPEC=/no"}, nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

// The longest tail takes 261 bytes, a count, three for the switch, 255 of text and two at the end,
// so 300 are enough.
std::vector<uint8_t> tail_of(std::string_view text) {
    uint8_t buffer[300];
    size_t n = build_command_tail(text, buffer);
    return {buffer, buffer + n};
}

std::vector<uint8_t> bytes(std::initializer_list<int> b, std::string_view text = {}, std::initializer_list<int> after = {}) {
    std::vector<uint8_t> v;
    for (int x : b) v.push_back(static_cast<uint8_t>(x));
    v.insert(v.end(), text.begin(), text.end());
    for (int x : after) v.push_back(static_cast<uint8_t>(x));
    return v;
}

// The count covers the switch with its blank and the text, but not the two closing bytes: 3 + 10 =
// 13 for "ala-tv.bat".
TEST(CommandTail, CountSlashCTextCarriageReturn) {
    EXPECT_EQ(tail_of("ala-tv.bat"), bytes({13}, "/C ala-tv.bat", {0x0D, 0}));
    EXPECT_EQ(tail_of("printall.bat"), bytes({15}, "/C printall.bat", {0x0D, 0}));
}

// Without text the switch is left out as well, so the count is 0 and not 3.
TEST(CommandTail, EmptyTextHasNoSwitch) { EXPECT_EQ(tail_of(""), bytes({0, 0x0D, 0})); }

TEST(CommandTail, LongTextIsCutTo255) {
    std::string text(300, 'q');
    // This marks the last character that survives the cut, at index 254 of the text.
    text[254] = 'E';
    std::vector<uint8_t> t = tail_of(text);
    ASSERT_EQ(t.size(), 255u + 6);
    // 3 + 255 is 258, which leaves 2 in a byte, so for a long text the end is shown by the
    // carriage return and not by the count.
    EXPECT_EQ(t[0], static_cast<uint8_t>(3 + 255));  // DOS's count byte wraps
    // The text starts at index 4, after the count byte and the three characters of the switch.
    EXPECT_EQ(t[4 + 254], 'E');
    EXPECT_EQ(t[4 + 255], 0x0D);
}

class Command : public ::testing::Test {
protected:
    // This runs once per test and not once per pass of a loop, so tests that loop over cases
    // repeat both calls themselves.
    void SetUp() override {
        sim::reset();
        sim::set_environment({"PATH=/bin", "COMSPEC=/usr/bin/kavorn-cmd"});
    }
};

TEST_F(Command, LaunchHandsTheMachineOverAndTakesItBack) {
    // Each variable starts with a value that would fail its check, so a program that stopped early
    // could not pass by accident.
    bool hook_after = false, cursor_after = true;
    uint16_t fpu_after = 0;
    uint32_t memory_after = 0;
    run_program([&] {
        clear_screen();
        move_cursor(24, 1, here());
        run_command("ala-tv.bat", here());
        // These are read while the program is still running, because they must show what
        // run_command restored and not what is left after the program has ended.
        hook_after = sim::break_hook_installed();
        fpu_after = sim::fpu_control();
        cursor_after = sim::cursor_shown();
        memory_after = sim::memory_block();
    });
    ASSERT_EQ(sim::launches().size(), 1u);
    const sim::Launch& l = sim::launches()[0];
    EXPECT_EQ(l.path, "/usr/bin/kavorn-cmd");
    // The recorded tail stops at the carriage return, without the zero that build_command_tail
    // puts after it.
    EXPECT_EQ(l.tail, bytes({13}, "/C ala-tv.bat", {0x0D}));
    // This differs from the program's 0x0332 in bits 0, 2 and 3, which on the x87 mask invalid
    // operation, division by zero and overflow. The command runs with them masked, and the program
    // gets its own setting back.
    EXPECT_EQ(l.fpu_control, 0x033F);
    EXPECT_FALSE(l.break_hook_installed);
    EXPECT_TRUE(l.cursor_shown);
    EXPECT_EQ(l.cursor_row, 24);
    EXPECT_EQ(l.cursor_column, 1);
    // The program's memory is cut to this size for the launch and is larger again afterwards.
    EXPECT_EQ(l.memory_block, program_memory_bytes);
    EXPECT_TRUE(hook_after);
    EXPECT_EQ(fpu_after, 0x0332);
    EXPECT_FALSE(cursor_after);
    EXPECT_GT(memory_after, program_memory_bytes);
}

// The command leaves the machine's cursor at row 20, column 30, yet the next print goes to row 5,
// column 7, where the program had put its own. What the command wrote stays on the screen.
TEST_F(Command, OutputGoesOnWhereItWouldHaveGone) {
    sim::on_launch([](const sim::Launch&) {
        sim::set_cells(1, "the command wrote this");
        machine::display_set_cursor(20, 30);
        return machine::ExecResult{true, 0};
    });
    run_program([] {
        clear_screen();
        move_cursor(5, 7, here());
        run_command("x.bat", here());
        screen_print_string("next");
    });
    EXPECT_EQ(sim::row_trimmed(1), "the command wrote this");
    EXPECT_EQ(sim::row_trimmed(5), "      next");
}

// The key is pressed while the program's break hook is out, so the program must not be stopped by
// it. If it were, went_on would stay false.
TEST_F(Command, BreakDuringTheCommandDoesNotReachTheProgram) {
    sim::on_launch([](const sim::Launch&) {
        sim::press_break();
        return machine::ExecResult{true, 0};
    });
    bool went_on = false;
    run_program([&] {
        run_command("x.bat", here());
        screen_print_string("still here");
        went_on = true;
    });
    EXPECT_TRUE(went_on);
}

TEST_F(Command, NoComspecIsError5AndNothingRuns) {
    for (auto environment : {std::vector<std::string>{"PATH=/bin"}, std::vector<std::string>{"comspec=/bin/sh"}}) {
        sim::reset();
        sim::set_environment(environment);
        int line = 0;
        run_program([&] {
            clear_screen();
            // The call has to stay on the very next line, since the report is expected to carry
            // that line number.
            line = __LINE__ + 1;
            run_command("ala-tv.bat", here());
        });
        EXPECT_TRUE(sim::launches().empty());
        EXPECT_EQ(sim::row_text(2).substr(0, report_text(5, line).size()), report_text(5, line));
    }
}

struct DosErrorCase {
    uint16_t dos_error;
    int error;
};

class LaunchFailure : public ::testing::TestWithParam<DosErrorCase> {};

TEST_P(LaunchFailure, DosErrorsMapToErrorNumbers) {
    // This suite does not use the Command fixture, so it prepares the simulator itself.
    sim::reset();
    sim::set_environment({"COMSPEC=/x"});
    uint16_t code = GetParam().dos_error;
    sim::on_launch([code](const sim::Launch&) { return machine::ExecResult{false, code}; });
    bool hook_at_report = false;
    run_program([&] {
        clear_screen();
        run_command("x.bat", here());
    });
    hook_at_report = sim::break_hook_installed();
    ASSERT_NE(report_row(), 0);
    // The length takes in the blank after the number, so an expected 7 cannot be satisfied by a
    // report of 76.
    EXPECT_EQ(sim::row_text(report_row()).substr(0, 6 + std::to_string(GetParam().error).size() + 1),
              "Error " + std::to_string(GetParam().error) + " ");
    EXPECT_FALSE(hook_at_report);  // given back for good
}

// Codes without an entry of their own become 51. That includes 0, because a launch that failed has
// to be reported even when DOS gives no reason, and 255, far above the rest.
INSTANTIATE_TEST_SUITE_P(Table, LaunchFailure,
                         ::testing::Values(DosErrorCase{0, 51}, DosErrorCase{1, 51}, DosErrorCase{2, 53},
                                           DosErrorCase{3, 76}, DosErrorCase{4, 67}, DosErrorCase{5, 75},
                                           DosErrorCase{6, 51}, DosErrorCase{7, 51}, DosErrorCase{8, 7},
                                           DosErrorCase{9, 51}, DosErrorCase{10, 51}, DosErrorCase{11, 51},
                                           DosErrorCase{12, 51}, DosErrorCase{13, 51}, DosErrorCase{14, 51},
                                           DosErrorCase{15, 53}, DosErrorCase{16, 75}, DosErrorCase{17, 74},
                                           DosErrorCase{18, 53}, DosErrorCase{19, 51}, DosErrorCase{255, 51}));

TEST(ErrorMaps, DeviceErrorsByTheirLowFourBits) {
    const uint16_t expected[] = {70, 57, 71, 51, 72, 51, 72, 72, 72, 27, 72, 72, 57, 51, 51, 51};
    for (uint16_t code = 0; code < 16; ++code) {
        EXPECT_EQ(device_error_map(code), expected[code]) << code;
        // Higher bits must not change the result: 9 and 0x79 both give 27.
        EXPECT_EQ(device_error_map(code | 0x70), expected[code]) << code;
    }
}

// The numbers show which error won: device code 9 gives 27, while DOS error 2 alone would give 53.
TEST_F(Command, DeviceErrorWinsEvenWhenDosReportsSuccess) {
    for (bool dos_ok : {true, false}) {
        sim::reset();
        sim::set_environment({"COMSPEC=/x"});
        sim::on_launch([dos_ok](const sim::Launch&) {
            sim::device_error(9);  // printer out of paper
            return machine::ExecResult{dos_ok, 2};
        });
        run_program([] {
            clear_screen();
            run_command("x.bat", here());
        });
        ASSERT_NE(report_row(), 0) << dos_ok;
        EXPECT_EQ(sim::row_text(report_row()).substr(0, 9), "Error 27 ") << dos_ok;
    }
}

// An error from before the launch must not be blamed on the command, so no report appears and
// report_row stays 0.
TEST_F(Command, DeviceErrorOutsideALaunchIsNotRecorded) {
    run_program([] {
        sim::device_error(2);
        run_command("x.bat", here());
    });
    EXPECT_EQ(report_row(), 0);
}

// The launch happens at the time of the last speaker event, so run_command waits for the queue to
// play out instead of dropping it or letting it sound under the command.
TEST_F(Command, TonesQueuedFirstAreHeardThenTheQueueIsEmpty) {
    uint16_t waiting_after = 99;
    run_program([&] {
        play_tone(440, 1, here());
        play_tone(880, 1, here());
        run_command("x.bat", here());
        waiting_after = tones_waiting();
    });
    EXPECT_EQ(sim::speaker().size(), 3u);
    EXPECT_EQ(sim::launches()[0].time, sim::speaker().back().time);
    EXPECT_EQ(waiting_after, 0u);
}

TEST_F(Command, SameCommandTwiceRunsTwice) {
    run_program([] {
        run_command("dc-tv.bat", here());
        run_command("dc-tv.bat", here());
    });
    ASSERT_EQ(sim::launches().size(), 2u);
    EXPECT_EQ(sim::launches()[0].tail, sim::launches()[1].tail);
}

}  // namespace

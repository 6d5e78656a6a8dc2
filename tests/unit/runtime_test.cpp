/*
 * Runs short lambdas through run_program as if they were whole programs on a simulated machine,
 * then judges them by what they leave behind: screen cells, cursor, speaker log and the returned
 * Outcome. The simulated machine is shared state reached through free functions, so it is reset
 * first, then given its inputs, then run. A reported error ends the program inside the failing
 * call, so flags and line numbers captured by reference carry facts out of the lambda. A
 * report_row() of 0 means that no report was written.
 */
#include "console/runtime.h"

#include <gtest/gtest.h>

#include "console/command.h"
#include "console/screen.h"
#include "console/sound_clock.h"
#include "sim_program.h"

namespace {

// The parameterized suites do not derive from this fixture, so their bodies call sim::reset()
// themselves.
class Runtime : public ::testing::Test {
protected:
    void SetUp() override { sim::reset(); }
};

// One machine setup and the text expected on standard output. The case that breaks both limits
// expects the DOS message, which fixes the order: version first, then memory.
struct StartupCase {
    const char* name;
    uint8_t dos_major;
    uint32_t memory;
    const char* message;  // "" when the program starts
};

class Startup : public ::testing::TestWithParam<StartupCase> {};

TEST_P(Startup, ChecksComeFirstAndTheFirstFailureDecides) {
    const StartupCase& c = GetParam();
    sim::reset();
    sim::set_dos_version(c.dos_major, 0);
    sim::set_memory(c.memory);
    sim::set_cursor(12, 5);
    bool ran = false;
    Outcome o = run_program([&] { ran = true; });
    EXPECT_EQ(o.ending, Ending::ended);
    // A refused start still exits with code 0, so only the message and the ran flag tell the two
    // outcomes apart.
    EXPECT_EQ(o.exit_code, 0);
    EXPECT_EQ(sim::stdout_text(), c.message);
    EXPECT_EQ(ran, std::string(c.message).empty());
    if (!ran) {
        EXPECT_TRUE(sim::cursor_shown());  // the display untouched
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Startup,
    ::testing::Values(StartupCase{"dos_1", 1, 640 * 1024, "Requires DOS #2.XX/3.XX"},
                      StartupCase{"dos_2", 2, 640 * 1024, ""}, StartupCase{"dos_3", 3, 640 * 1024, ""},
                      StartupCase{"too_little_memory", 3, 4096, "Program too big to fit in memory"},
                      StartupCase{"just_enough_memory", 3, program_memory_bytes, ""},
                      StartupCase{"dos_1_and_no_memory", 1, 0, "Requires DOS #2.XX/3.XX"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(NumberText, SignDigitsAndOneSpace) {
    // A number that is not negative gets a space where the minus sign would stand, and one space
    // follows the digits in both cases: 53 gives 4 characters, -7 gives 3.
    EXPECT_EQ(number_text(0), " 0 ");
    EXPECT_EQ(number_text(53), " 53 ");
    EXPECT_EQ(number_text(388), " 388 ");
    EXPECT_EQ(number_text(-7), "-7 ");
    EXPECT_EQ(number_text(65536), " 65536 ");
    // The magnitude 2147483648 does not fit in int32_t, so simply negating the value before taking
    // its digits would overflow.
    EXPECT_EQ(number_text(INT32_MIN), "-2147483648 ");
}

TEST_F(Runtime, ReportStartsOnANewLineWhateverTheColumn) {
    for (int column : {1, 40}) {
        sim::reset();
        int line = 0;
        run_program([&] {
            clear_screen();
            move_cursor(5, static_cast<int16_t>(column), here());
            screen_print_string("x");
            // here() records the line of the call below, so this assignment must stay directly
            // above it; a line put between them breaks the expected report text.
            line = __LINE__ + 1;
            move_cursor(99, 1, here());
        });
        // The report ends in a space that row_trimmed drops, so the last character is cut from the
        // expected text here. The next check compares the untrimmed row and so covers that space
        // too.
        EXPECT_EQ(sim::row_trimmed(6), report_text(5, line).substr(0, report_text(5, line).size() - 1)) << column;
        EXPECT_EQ(sim::row_text(6).substr(0, report_text(5, line).size()), report_text(5, line));
        EXPECT_EQ(sim::attribute_at(6, 1), 7);
    }
}

TEST_F(Runtime, ReportOnTheLastRowScrollsTheWindow) {
    run_program([] {
        clear_screen();
        sim::set_cells(1, "first");
        move_cursor(24, 10, here());
        // Row 0 is out of range and raises error 5 with the cursor on row 24. The new line before
        // the report has no row left to go to, so the window scrolls up by one.
        move_cursor(0, 0, here());
    });
    EXPECT_EQ(report_row(), 24);
    EXPECT_EQ(sim::row_trimmed(1), "");  // "first" scrolled off
}

TEST_F(Runtime, EndPutsTheCursorBackShownInTheStartupShape) {
    sim::set_cursor(3, 3);
    run_program([] {
        clear_screen();
        move_cursor(7, 12, here());
        end_program();
    });
    EXPECT_TRUE(sim::cursor_shown());
    EXPECT_EQ(sim::cursor_shape(), 0x0607);
    // The cursor stays where the program last put it, at row 7, column 12, and is not sent home or
    // back to the 3, 3 it had before the run.
    EXPECT_EQ(sim::cursor_row(), 7);
    EXPECT_EQ(sim::cursor_column(), 12);
    EXPECT_FALSE(sim::break_hook_installed());
    EXPECT_EQ(sim::mode_sets(), 0);  // the mode never changed
}

TEST_F(Runtime, BeginProgramEndsOnAPendingBreak) {
    bool after = false;
    Outcome o = run_program([&] {
        sim::press_break();
        // The break is already waiting when this call is made, so the call does not return and the
        // flag below stays false.
        begin_program();
        after = true;
    });
    EXPECT_EQ(o.exit_code, 0);
    EXPECT_FALSE(after);
}

TEST_F(Runtime, BeginProgramHaltsTonesAndClearsErrors) {
    bool returned = false;
    run_program([&] {
        play_tone(500, 100, here());
        record_numeric_error(6);
        begin_program();
        EXPECT_FALSE(tones_playing());
        // With error 6 still recorded this call would report it and end the program, so reaching
        // the next line proves that begin_program dropped it.
        check_numeric_error(here());  // nothing pending any more
        returned = true;
    });
    EXPECT_TRUE(returned);
    EXPECT_EQ(report_row(), 0);
}

// An error of 0 means that nothing is recorded and the program goes on past the check.
struct FaultCase {
    const char* name;
    uint16_t faults;
    NumericStep step;
    int error;
};

class NumericFault : public ::testing::TestWithParam<FaultCase> {};

TEST_P(NumericFault, RecordedThenReportedAtTheNextCheck) {
    const FaultCase& c = GetParam();
    sim::reset();
    int line = 0;
    bool went_on = false;
    run_program([&] {
        clear_screen();
        sim::inject_fpu_faults(c.faults);
        record_numeric_faults(c.step);
        // This text takes row 1, so the report that follows must start on row 2. If recording
        // alone had raised the error, the text would be missing.
        screen_print_string("not yet");  // not reported where it happened
        line = __LINE__ + 1;
        check_numeric_error(here());
        went_on = true;
    });
    if (c.error == 0) {
        EXPECT_TRUE(went_on);
        EXPECT_EQ(report_row(), 0);
        return;
    }
    EXPECT_EQ(sim::row_trimmed(1), "not yet");
    EXPECT_EQ(sim::row_text(2).substr(0, report_text(c.error, line).size()), report_text(c.error, line));
}

// Overflow gives 6 and a zero divide 11, but an invalid operation depends on the step: 6 when
// storing an integer, 11 in a division, 5 in a load or in arithmetic.
INSTANTIATE_TEST_SUITE_P(
    Cases, NumericFault,
    ::testing::Values(FaultCase{"overflow", machine::fpu_overflow, NumericStep::arithmetic, 6},
                      FaultCase{"zero_divide", machine::fpu_zero_divide, NumericStep::division, 11},
                      FaultCase{"invalid_integer_store", machine::fpu_invalid, NumericStep::integer_store, 6},
                      FaultCase{"invalid_load", machine::fpu_invalid, NumericStep::load_store, 5},
                      FaultCase{"invalid_division", machine::fpu_invalid, NumericStep::division, 11},
                      FaultCase{"invalid_arithmetic", machine::fpu_invalid, NumericStep::arithmetic, 5},
                      FaultCase{"none", 0, NumericStep::arithmetic, 0},
                      FaultCase{"underflow_and_inexact_are_masked", 0x30, NumericStep::arithmetic, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Runtime, FirstNumericFaultWinsAndBeatsTheStepError) {
    run_program([] {
        clear_screen();
        sim::inject_fpu_faults(machine::fpu_zero_divide);
        record_numeric_faults(NumericStep::division);
        sim::inject_fpu_faults(machine::fpu_overflow);
        record_numeric_faults(NumericStep::arithmetic);
        // Row 0 would be error 5 by itself, yet the report shows 11: the zero divide was recorded
        // first, and neither the later overflow nor this step replaces it.
        move_cursor(0, 1, here());  // step error 5
    });
    EXPECT_EQ(sim::row_text(2).substr(0, 9), "Error 11 ");
}

TEST_F(Runtime, FaultsMaskedDuringALaunchAreNotRecorded) {
    sim::set_environment({"COMSPEC=/x"});
    sim::on_launch([](const sim::Launch&) {
        // The fault is raised while the launched command runs, so it must not be pending when
        // run_command returns.
        sim::inject_fpu_faults(machine::fpu_overflow);
        return machine::ExecResult{true, 0};
    });
    bool went_on = false;
    run_program([&] {
        run_command("x.bat", here());
        check_numeric_error(here());
        went_on = true;
    });
    EXPECT_TRUE(went_on);
}

TEST_F(Runtime, ReportIsWrittenAfterTheQueuedTones) {
    run_program([] {
        clear_screen();
        for (int16_t f : {200, 75, 200, 50, 250, 50}) play_tone(f, 2, here());
        move_cursor(26, 1, here());
    });
    ASSERT_EQ(sim::speaker().size(), 7u);  // all six heard, then silence
    // Six tones of equal length fill 384 fast ticks, 64 for each, and the first starts at fast
    // tick 1. Silence therefore comes at fast tick 385.
    EXPECT_EQ(sim::speaker()[6].time, sim::fast_tick + 384 * sim::fast_tick);
    EXPECT_NE(report_row(), 0);
}

}  // namespace

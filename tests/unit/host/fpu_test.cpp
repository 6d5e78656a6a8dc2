/*
 * Checks which floating-point exceptions machine::fpu_take_faults reports under a given x87
 * control word. Each table case sets the word, discards flags left from before, runs one
 * arithmetic step and compares what was counted; a set mask bit keeps its fault out of the count.
 * The last test raises a fault while it is masked and unmasks it afterwards.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

#include "platform/machine.h"

namespace {

// Volatile makes the arithmetic happen at run time; folded by the compiler it would raise no flag.
volatile double zero = 0.0, one = 1.0, minus_one = -1.0, largest = DBL_MAX;
volatile long double sink;

void divide_by_zero() { sink = one / zero; }
void invalid() { sink = std::sqrt(minus_one); }
void overflow() { sink = largest * largest; }
void inexact_only() { sink = one / 3.0; }

struct FaultCase {
    const char* name;
    uint16_t control_word;
    void (*step)();
    uint16_t counted;
};

void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.name; }

class Fpu : public testing::TestWithParam<FaultCase> {};

// Raised faults are counted only where the control word unmasks them, and
// never trap: the step finishes and the flags are read afterwards.
TEST_P(Fpu, CountsTheUnmaskedFaults) {
    machine::fpu_set_control(GetParam().control_word);
    machine::fpu_take_faults();
    GetParam().step();
    EXPECT_EQ(machine::fpu_take_faults(), GetParam().counted);
    EXPECT_EQ(machine::fpu_take_faults(), 0) << "taking clears them";
}

// The low six bits are the masks: 0x0332 clears those of invalid, zero divide and overflow (bits
// 0, 2 and 3), 0x033B clears bit 2 alone.
INSTANTIATE_TEST_SUITE_P(
    ControlWords, Fpu,
    testing::Values(FaultCase{"zero_divide_unmasked", 0x0332, divide_by_zero, machine::fpu_zero_divide},
                    FaultCase{"invalid_unmasked", 0x0332, invalid, machine::fpu_invalid},
                    FaultCase{"overflow_unmasked", 0x0332, overflow, machine::fpu_overflow},
                    FaultCase{"inexact_never_counts", 0x0332, inexact_only, 0},
                    FaultCase{"all_masked", 0x033F, divide_by_zero, 0},
                    FaultCase{"all_masked_overflow", 0x037F, overflow, 0},
                    FaultCase{"only_invalid_masked", 0x0333, invalid, 0},
                    FaultCase{"only_zero_divide_unmasked", 0x033B, divide_by_zero, machine::fpu_zero_divide},
                    FaultCase{"only_zero_divide_unmasked_overflow", 0x033B, overflow, 0}));

// The mask is applied when faults are taken, not when they are raised.
TEST(FpuFlags, WhatWasRaisedBeforeUnmaskingIsTakenWithTheNextCall) {
    machine::fpu_set_control(0x033F);
    divide_by_zero();
    machine::fpu_set_control(0x0332);
    EXPECT_EQ(machine::fpu_take_faults(), machine::fpu_zero_divide);
}

}  // namespace

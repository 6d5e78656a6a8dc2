// Typed lines to numbers: the line editor, the first item and the store.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "console/line_input.h"
#include "console/number_conversion.h"
#include "sim_program.h"

namespace {

constexpr float error_6 = 12345.678f;  // marks the lines that end in error 6

struct LineCase {
    const char* typed;
    float expected;
};

// What a typed line gives at a prompt; error_6 when the store overflows.
float value_of_line(const std::string& typed, bool* ended_with_error = nullptr) {
    sim::reset();
    sim::type(typed + "\r");
    float got = -999;
    run_program([&] { got = input_number("", here()); });
    bool error = report_row() != 0;
    if (ended_with_error) *ended_with_error = error;
    return error ? error_6 : got;
}

class TypedLine : public ::testing::TestWithParam<LineCase> {};

TEST_P(TypedLine, GivesItsNumber) {
    const LineCase& c = GetParam();
    float got = value_of_line(c.typed);
    EXPECT_EQ(got, c.expected) << "'" << c.typed << "'";
}

INSTANTIATE_TEST_SUITE_P(
    Examples, TypedLine,
    ::testing::Values(
        LineCase{"", 0}, LineCase{"    ", 0}, LineCase{"abc", 0}, LineCase{"-", 0}, LineCase{".", 0},
        LineCase{"+", 0}, LineCase{",5", 0}, LineCase{"  42  ", 42}, LineCase{"42abc", 42}, LineCase{"4,2", 4},
        LineCase{"5,7", 5}, LineCase{"5 7", 5}, LineCase{"+7", 7}, LineCase{"-3", -3}, LineCase{"- 5", 0},
        LineCase{".5", 0.5f}, LineCase{"5.", 5}, LineCase{"1e3", 1000}, LineCase{"1E+3", 1000},
        LineCase{"1d3", 1000}, LineCase{"1D3", 1000}, LineCase{"2.5E-1", 0.25f}, LineCase{"1E", 0},
        LineCase{"12D", 0}, LineCase{"12E+", 0}, LineCase{"12 D", 12}, LineCase{"5abc", 5},
        LineCase{"12.5.7", 12.5f}, LineCase{"1234567890123456789", 0}, LineCase{"3.14159265358979323846", 0},
        LineCase{"0.0000000000000000001", 0}, LineCase{"123456789012345678", 123456789012345678.0f},
        LineCase{"1E306", error_6}, LineCase{"1E307", 0}, LineCase{"0.5E-306", 0}, LineCase{"1E325", 0},
        LineCase{"1E38", 1e38f}, LineCase{"4E38", error_6}, LineCase{"-4E38", error_6},
        LineCase{"3.4028235E38", 3.4028235e38f}, LineCase{"1E-50", 0}, LineCase{"1e1", 10}, LineCase{"7abc", 7},
        LineCase{"&H9", 9}, LineCase{"&H1F", 31}, LineCase{"&h1f", 31}, LineCase{"&O17", 15},
        LineCase{"&Q17", 15}, LineCase{"&17", 15}, LineCase{"&B101", 5}, LineCase{"&HFFFF", -1},
        LineCase{"&H8000", -32768}, LineCase{"&H7FFF", 32767}, LineCase{"&H10000", 0}, LineCase{"&", 0},
        LineCase{"&H", 0}, LineCase{"-&H1", 0}, LineCase{"-&H10", 0}, LineCase{"&H1G", 1}, LineCase{"&HG", 0},
        LineCase{"&8", 0}, LineCase{"&B2", 0}, LineCase{"&hFfFf", -1}, LineCase{"\t\n 9", 9},
        LineCase{"0.9", 0.9f}, LineCase{"52.5", 52.5f},
        // Just above the halfway point 1 + 2^-24: rounded once, to single, it
        // goes up; through a double on the way it would land on the halfway
        // point and round down to 1.
        LineCase{"1.00000005960464478", 1.00000011920928955078125f}));

TEST(TypedLine, MinusZeroIsANegativeZero) {
    float got = value_of_line("-0");
    EXPECT_EQ(got, 0);
    EXPECT_TRUE(std::signbit(got));
    EXPECT_FALSE(std::signbit(value_of_line("0")));
}

TEST(TypedLine, OneE19BelowIsNotZero) {
    EXPECT_FLOAT_EQ(value_of_line("1E-19"), 1e-19f);
}

TEST(TypedLine, OverflowReportNamesTheInputCall) {
    sim::reset();
    sim::type("4E38\r");
    int line = 0;
    Outcome o = run_program([&] {
        line = __LINE__ + 1;
        input_number("PROMPT ", here());
    });
    EXPECT_EQ(o.exit_code, 0);
    // The prompt and the echo on row 1, the report on a new line.
    EXPECT_EQ(sim::row_trimmed(1), "PROMPT 4E38");
    EXPECT_EQ(sim::row_text(3).substr(0, report_text(6, line).size()), report_text(6, line));
}

struct ConversionCase {
    const char* text;
    extended value;
    size_t used;
};

class Conversion_ : public ::testing::TestWithParam<ConversionCase> {};

TEST_P(Conversion_, ValueInExtendedPrecisionAndLength) {
    const ConversionCase& c = GetParam();
    Conversion got = convert_number_text(reinterpret_cast<const uint8_t*>(c.text), std::strlen(c.text));
    EXPECT_EQ(got.value, c.value) << c.text;
    EXPECT_EQ(got.used, c.used) << c.text;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Conversion_,
    ::testing::Values(ConversionCase{"0.1", 0.1L, 3}, ConversionCase{"123456789012345678", 123456789012345678.0L, 18},
                      ConversionCase{"12.5.7", 12.5L, 4}, ConversionCase{"5abc", 5, 1},
                      ConversionCase{"-2.5e+2x", -250, 7}, ConversionCase{"25E16", 25e16L, 5},
                      ConversionCase{"&HFFFF,", -1, 6}, ConversionCase{"&H1G", 1, 3},
                      ConversionCase{"1.5D-3", 0.0015L, 6}, ConversionCase{"99999999999999999.9", 99999999999999999.9L, 19}));

// Powers beyond the exact table come from 2^(n log2 10).  n log2 10 rounded
// to 64 bits is off by up to half a unit of its last place, 2^-55 for the
// largest n, which bounds the relative error of the power.
TEST(PowerOfTen, ExactTableAndCloseBeyondIt) {
    for (int n = 0; n <= 18; ++n) EXPECT_EQ(power_of_ten(n), std::pow(10.0L, n)) << n;
    for (int n = 19; n <= 324; ++n) {
        extended exact = std::strtold(("1e" + std::to_string(n)).c_str(), nullptr);
        EXPECT_LT(std::fabs(power_of_ten(n) / exact - 1), 0x1p-54L) << n;
    }
}

}  // namespace

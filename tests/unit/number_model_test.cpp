// convert_number_text against an independent model: the decimal value held
// as an exact rational, rounded once to 64 significant bits (ties to even),
// then to single precision.  Within the table of exact powers (a scale of at
// most 18 either way) the two must agree on every line; beyond it the run-time
// forms 10^n as 2^(n log2 10), and the differences are only counted.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <random>

#include "console/number_conversion.h"

namespace {

// Unsigned big integers, 32-bit limbs, least significant first.
using Big = std::vector<uint32_t>;

void trim(Big& a) {
    while (!a.empty() && a.back() == 0) a.pop_back();
}

Big from_u64(uint64_t v) {
    Big a{static_cast<uint32_t>(v), static_cast<uint32_t>(v >> 32)};
    trim(a);
    return a;
}

void multiply_small(Big& a, uint32_t m) {
    uint64_t carry = 0;
    for (uint32_t& limb : a) {
        uint64_t p = uint64_t{limb} * m + carry;
        limb = static_cast<uint32_t>(p);
        carry = p >> 32;
    }
    if (carry) a.push_back(static_cast<uint32_t>(carry));
}

Big power_of_ten_big(int n) {
    Big a{1};
    for (int i = 0; i < n; ++i) multiply_small(a, 10);
    return a;
}

int bit_length(const Big& a) {
    if (a.empty()) return 0;
    return 32 * static_cast<int>(a.size() - 1) + (32 - __builtin_clz(a.back()));
}

int compare(const Big& a, const Big& b) {
    if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
    for (size_t i = a.size(); i-- > 0;)
        if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
    return 0;
}

void subtract(Big& a, const Big& b) {  // a >= b
    int64_t borrow = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        int64_t d = int64_t{a[i]} - (i < b.size() ? b[i] : 0) - borrow;
        borrow = d < 0;
        a[i] = static_cast<uint32_t>(d + (borrow << 32));
    }
    trim(a);
}

void shift_left_1(Big& a) {
    uint32_t carry = 0;
    for (uint32_t& limb : a) {
        uint32_t next = limb >> 31;
        limb = (limb << 1) | carry;
        carry = next;
    }
    if (carry) a.push_back(carry);
}

// numerator / denominator rounded to 64 significant bits, ties to even.
extended round_to_extended(Big numerator, const Big& denominator) {
    if (numerator.empty()) return 0;
    int exponent = bit_length(numerator) - bit_length(denominator);
    // Bring the quotient into [1, 2): numerator / (denominator * 2^exponent).
    Big d = denominator;
    Big n = numerator;
    for (int i = 0; i < -exponent; ++i) shift_left_1(n);
    for (int i = 0; i < exponent; ++i) shift_left_1(d);
    if (compare(n, d) < 0) {
        shift_left_1(n);
        --exponent;
    }
    uint64_t significand = 0;
    for (int i = 0; i < 64; ++i) {
        significand <<= 1;
        if (compare(n, d) >= 0) {
            significand |= 1;
            subtract(n, d);
        }
        shift_left_1(n);
    }
    // n is now the remainder times 2: the guard bit, then the rest.
    bool guard = compare(n, d) >= 0;
    if (guard) subtract(n, d);
    bool sticky = !n.empty();
    if (guard && (sticky || (significand & 1))) {
        if (++significand == 0) {
            significand = uint64_t{1} << 63;
            ++exponent;
        }
    }
    return std::ldexp(static_cast<extended>(significand), exponent - 63);
}

struct Line {
    std::string text;
    uint64_t mantissa;
    int scale;
    bool negative;
};

Line random_line(std::mt19937_64& rng) {
    std::uniform_int_distribution<int> digit_count(1, 18), digit(0, 9), exponent(-60, 60), coin(0, 1);
    Line line{};
    int digits = digit_count(rng);
    int point = std::uniform_int_distribution<int>(0, digits)(rng);
    line.negative = coin(rng);
    if (line.negative) line.text += '-';
    else if (coin(rng)) line.text += '+';
    int fraction_digits = 0;
    for (int i = 0; i < digits; ++i) {
        if (i == point) line.text += '.';
        int d = digit(rng);
        line.text += static_cast<char>('0' + d);
        line.mantissa = line.mantissa * 10 + static_cast<uint64_t>(d);
        if (i >= point) ++fraction_digits;
    }
    int e = 0;
    if (coin(rng)) {
        e = exponent(rng);
        line.text += "EeDd"[std::uniform_int_distribution<int>(0, 3)(rng)];
        line.text += std::to_string(e);
    }
    line.scale = e - fraction_digits;
    return line;
}

extended model_value(const Line& line) {
    Big m = from_u64(line.mantissa);
    extended v;
    if (line.scale >= 0) {
        for (int i = 0; i < line.scale; ++i) multiply_small(m, 10);
        v = round_to_extended(m, Big{1});
    } else {
        v = round_to_extended(m, power_of_ten_big(-line.scale));
    }
    return line.negative ? -v : v;
}

TEST(NumberModel, AgreesWithExactRationalArithmetic) {
    std::mt19937_64 rng(20261222);
    long lines = 0, in_table = 0, differences_in_table = 0, differences_beyond = 0, beyond = 0,
         single_differences_beyond = 0;
    for (int i = 0; i < 200000; ++i) {
        Line line = random_line(rng);
        Conversion c = convert_number_text(reinterpret_cast<const uint8_t*>(line.text.data()), line.text.size());
        ASSERT_EQ(c.used, line.text.size()) << line.text;
        extended model = model_value(line);
        volatile float ours = static_cast<float>(c.value);
        volatile float theirs = static_cast<float>(model);
        bool same = c.value == model && ours == theirs && std::signbit(ours) == std::signbit(theirs);
        ++lines;
        if (line.scale >= -18 && line.scale <= 18) {
            ++in_table;
            if (!same) {
                ++differences_in_table;
                ADD_FAILURE() << line.text << ": " << static_cast<double>(c.value) << " against "
                              << static_cast<double>(model);
            }
        } else {
            ++beyond;
            differences_beyond += !same;
            single_differences_beyond += ours != theirs;
        }
    }
    std::printf("number model: %ld lines, %ld within the exact powers (%ld differences), "
                "%ld beyond them (%ld differ in the last bits of extended precision, %ld once stored "
                "in single precision)\n",
                lines, in_table, differences_in_table, beyond, differences_beyond, single_differences_beyond);
    EXPECT_EQ(differences_in_table, 0);
    EXPECT_GT(in_table, 50000);
}

// The model itself, on values whose rounding is known.
TEST(NumberModel, ModelRoundsAsExpected) {
    EXPECT_EQ(round_to_extended(from_u64(1), from_u64(10)), 0.1L);
    EXPECT_EQ(round_to_extended(from_u64(2), from_u64(3)), 2.0L / 3);
    EXPECT_EQ(round_to_extended(power_of_ten_big(30), Big{1}), 1e30L);
    // 2^64 + 1 lies just above a tie: ties to even keeps 2^64.
    Big tie = {1, 0, 1};  // 2^64 + 1
    EXPECT_EQ(round_to_extended(tie, Big{1}), 0x1p64L);
    Big above = {3, 0, 1};  // 2^64 + 3: past the half, rounds up
    EXPECT_EQ(round_to_extended(above, Big{1}), 0x1p64L + 4);
}

}  // namespace

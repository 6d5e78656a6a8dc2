/*
 * Converts a counted run of characters to an extended number and tells how many it consumed, so
 * the caller can go on behind it. A leading '&' selects the radix reader, anything else the
 * decimal one. Both return 0 for unacceptable text, still with the count of characters passed, and
 * decimal scales its integer mantissa through power_of_ten.
 */
#include "console/number_conversion.h"

#include <cmath>

namespace {

// Eighteen digits stay below 10^18, which fits both uint64_t and the 64-bit significand exactly.
constexpr int max_digits = 18;
constexpr int max_exponent_digits_value = 324;
constexpr int max_scale = 306;
constexpr extended log2_of_ten = 3.321928094887362347870319429489390175864831393L;

constexpr extended exact_powers[] = {
    1e0L,  1e1L,  1e2L,  1e3L,  1e4L,  1e5L,  1e6L,  1e7L,  1e8L,  1e9L,
    1e10L, 1e11L, 1e12L, 1e13L, 1e14L, 1e15L, 1e16L, 1e17L, 1e18L,
};

bool is_digit(uint8_t c) { return c >= '0' && c <= '9'; }

// Gathers all digits as one integer and corrects for the point afterwards. "-12.5E3" gives
// mantissa 125, one fraction digit and exponent 3, so scale is 2 and the result is -(125 * 100) =
// -12500.
Conversion decimal(const uint8_t* t, size_t length) {
    size_t i = 0;
    bool negative = false;
    if (i < length && (t[i] == '+' || t[i] == '-')) negative = t[i++] == '-';

    uint64_t mantissa = 0;
    int digits = 0, fraction_digits = 0;
    auto take_digits = [&](bool fraction) {
        for (; i < length && is_digit(t[i]); ++i) {
            // Leading and trailing zeros count as digits too, so a 19-digit text is refused below
            // whatever its value.
            if (++digits <= max_digits) mantissa = mantissa * 10 + (t[i] - '0');
            if (fraction) ++fraction_digits;
        }
    };
    take_digits(false);
    if (i < length && t[i] == '.') {
        ++i;
        take_digits(true);
    }
    if (digits == 0) return {0, i};

    int exponent = 0;
    bool exponent_too_big = false;
    if (i < length && (t[i] == 'E' || t[i] == 'e' || t[i] == 'D' || t[i] == 'd')) {
        ++i;
        bool exponent_negative = false;
        if (i < length && (t[i] == '+' || t[i] == '-')) exponent_negative = t[i++] == '-';
        // An exponent letter without digits voids the whole number: "12E" gives 0 with three
        // characters used, not 12.
        if (i >= length || !is_digit(t[i])) return {0, i};
        for (; i < length && is_digit(t[i]); ++i) {
            // The remaining digits are still consumed but no longer added, which keeps exponent
            // from overflowing int.
            if (exponent_too_big) continue;
            exponent = exponent * 10 + (t[i] - '0');
            exponent_too_big = exponent > max_exponent_digits_value;
        }
        if (exponent_negative) exponent = -exponent;
    }
    if (digits > max_digits || exponent_too_big) return {0, i};
    int scale = exponent - fraction_digits;
    if (scale < -max_scale || scale > max_scale) return {0, i};

    extended value = static_cast<extended>(mantissa);
    value = scale >= 0 ? value * power_of_ten(scale) : value / power_of_ten(-scale);
    return {negative ? -value : value, i};
}

int digit_value(uint8_t c) {
    if (is_digit(c)) return c - '0';
    if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
    if (c >= 'a' && c <= 'z') return c - 'a' + 10;
    // Above every base used here, so any other character ends the digit loop.
    return 99;
}

Conversion radix(const uint8_t* t, size_t length) {
    size_t i = 1;  // past '&'
    if (i >= length) return {0, i};
    unsigned base = 8;
    switch (t[i]) {
    case 'H': case 'h': base = 16; ++i; break;
    case 'O': case 'o': case 'Q': case 'q': base = 8; ++i; break;
    case 'B': case 'b': base = 2; ++i; break;
    default: break;  // octal, and this character is the first digit
    }
    if (i >= length) return {0, i};
    uint32_t value = 0;
    bool any = false, overflow = false;
    for (int d; i < length && (d = digit_value(t[i])) < static_cast<int>(base); ++i) {
        any = true;
        value = value * base + static_cast<uint32_t>(d);
        overflow = overflow || value > 0xFFFF;
        // Resetting keeps the 32-bit product from wrapping, while the sticky flag still rejects
        // the number at the end.
        if (overflow) value = 0;
    }
    if (!any || overflow) return {0, i};
    // The 16 bits are read as signed: &H7FFF is 32767, &HFFFF is -1.
    return {static_cast<extended>(static_cast<int16_t>(static_cast<uint16_t>(value))), i};
}

}  // namespace

// n must not be negative, as it indexes the table directly; decimal divides by the positive power
// instead.
extended power_of_ten(int n) {
    if (n <= max_digits) return exact_powers[n];
    extended x = n * log2_of_ten;
    extended whole = std::floor(x);
    // 2^f formed as the square of 2^(f/2), the power of two applied last.
    extended root = std::exp2((x - whole) / 2);
    return std::ldexp(root * root, static_cast<int>(whole));
}

Conversion convert_number_text(const uint8_t* text, size_t length) {
    if (length > 0 && text[0] == '&') return radix(text, length);
    return decimal(text, length);
}

// Any bytes as typed text through convert_number_text, with the properties
// that hold whatever the text: the piece used is inside the text and is all
// the conversion looked at, the value is finite and raises no numeric fault,
// and where the exact table of powers applies it is the correctly rounded
// value of the digits.

#include <cerrno>
#include <cfenv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "console/number_conversion.h"

namespace {

void require(bool holds) {
    if (!holds) std::abort();
}

bool same(extended a, extended b) { return a == b && std::signbit(a) == std::signbit(b); }

Conversion convert(const std::string& text) {
    return convert_number_text(reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The decimal piece a conversion used, taken apart: how many digits, how
// many after the point, and the exponent (saturated; only small ones matter).
struct DecimalShape {
    int digits = 0, fraction_digits = 0;
    long exponent = 0;
};

DecimalShape shape_of(const std::string& piece) {
    DecimalShape s;
    size_t i = 0;
    if (i < piece.size() && (piece[i] == '+' || piece[i] == '-')) ++i;
    bool fraction = false;
    for (; i < piece.size(); ++i) {
        char c = piece[i];
        if (c == '.') fraction = true;
        else if (is_digit(c)) ++s.digits, s.fraction_digits += fraction;
        else break;
    }
    if (i == piece.size()) return s;
    ++i;  // the exponent letter
    bool negative = false;
    if (i < piece.size() && (piece[i] == '+' || piece[i] == '-')) negative = piece[i++] == '-';
    for (; i < piece.size(); ++i) s.exponent = std::min(s.exponent * 10 + (piece[i] - '0'), 100000L);
    if (negative) s.exponent = -s.exponent;
    return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);

    std::feclearexcept(FE_ALL_EXCEPT);
    Conversion c = convert(text);
    require(!std::fetestexcept(FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW));
    require(c.used <= size);
    require(std::isfinite(c.value));
    if (c.used == 0) require(same(c.value, 0));

    // The longest leading piece: the piece alone, or followed by a blank,
    // converts the same.
    std::string piece = text.substr(0, c.used);
    for (const std::string& again : {piece, piece + " "}) {
        Conversion d = convert(again);
        require(d.used == c.used && same(d.value, c.value));
    }

    if (size > 0 && text[0] == '&') {
        // The digits' value when it fits sixteen bits, read as signed; else 0.
        require(c.value == std::trunc(c.value) && c.value >= -32768 && c.value <= 32767);
        int base = 8;
        size_t first = 1;
        if (size > 1) {
            char letter = static_cast<char>(text[1] | 0x20);
            if (letter == 'h') base = 16;
            if (letter == 'h' || letter == 'o' || letter == 'q' || letter == 'b') first = 2;
            if (letter == 'b') base = 2;
        }
        std::string digits = c.used > first ? text.substr(first, c.used - first) : "";
        errno = 0;
        unsigned long v = std::strtoul(digits.c_str(), nullptr, base);
        bool fits = !digits.empty() && errno == 0 && v <= 0xFFFF;
        require(c.value == (fits ? static_cast<int16_t>(static_cast<uint16_t>(v)) : 0));
        return 0;
    }

    // A minus sign in front negates a number that has none of its own (a
    // text refused stays a plain 0).
    if (size > 0 && (is_digit(text[0]) || text[0] == '.')) {
        Conversion n = convert("-" + text);
        require(n.used == c.used + 1 && n.value == -c.value);
    }

    if (c.value == 0) return 0;
    DecimalShape s = shape_of(piece);
    require(s.digits >= 1 && s.digits <= 18);
    long scale = s.exponent - s.fraction_digits;
    require(scale >= -306 && scale <= 306);
    require(std::fabs(c.value) >= 0.999999L * 1e-306L);
    if (scale < -18 || scale > 18) return 0;
    // One exact integer times or over one exact power: a single rounding,
    // the same as the C library's correctly rounded reading.
    std::string spelled = piece;
    for (char& ch : spelled)
        if (ch == 'D' || ch == 'd') ch = 'E';
    require(same(c.value, std::strtold(spelled.c_str(), nullptr)));
    return 0;
}

// Typed text to a number: decimal ('-12.5E3', '1d3') or, after '&', hex,
// octal or binary ('&H1F', '&O17', '&B101').
#pragma once

#include <cstddef>
#include <cstdint>

#include "console/extended.h"

struct Conversion {
    extended value;  // 0 when the text holds no acceptable number
    size_t used;     // characters taken
};

Conversion convert_number_text(const uint8_t* text, size_t length);

// 10^n in extended precision: exact from a table up to 10^18, beyond as
// 2^(n log2 10).
extended power_of_ten(int n);

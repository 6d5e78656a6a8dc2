// The run-time's extended precision: IEEE 754 double extended, 64-bit
// significand.  Every conversion and comparison of numbers goes through it.
#pragma once

#include <limits>

using extended = long double;

static_assert(std::numeric_limits<extended>::digits == 64,
              "extended must be the 80-bit double extended format; "
              "on other targets put a software form behind this alias");

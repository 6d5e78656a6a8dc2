// The numeric unit's faults from the floating-point status flags.  Traps stay
// off: a fault is only recorded, and read by the run-time after the step
// that can raise it.

#include <fenv.h>

#include "platform/machine.h"

namespace {

constexpr uint16_t fault_bits = machine::fpu_invalid | machine::fpu_zero_divide | machine::fpu_overflow;

uint16_t counted;  // the faults whose mask bit is clear

}  // namespace

namespace machine {

void fpu_set_control(uint16_t control_word) {
#if defined(__GLIBC__)
    fedisableexcept(FE_ALL_EXCEPT);  // elsewhere the C library starts with every trap off
#endif
    counted = uint16_t(~control_word & fault_bits);
}

uint16_t fpu_take_faults() {
    int raised = fetestexcept(FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW);
    feclearexcept(FE_ALL_EXCEPT);
    uint16_t faults = 0;
    if (raised & FE_INVALID) faults |= fpu_invalid;
    if (raised & FE_DIVBYZERO) faults |= fpu_zero_divide;
    if (raised & FE_OVERFLOW) faults |= fpu_overflow;
    return faults & counted;
}

}  // namespace machine

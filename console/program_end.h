// How the program ends: at its end, on a break, or with the error report
// that names the failing call site.  Every service below runtime.h records
// its call site here on entry and raises its errors here; this calls only
// the screen model, the tone queue and the machine.
#pragma once

#include <cstdint>
#include <string>

// Where the program called a run-time service that can fail: the error
// report names the failing call by this number.  Every such service takes
// one as its last argument, and the program passes a constant of its own
// for each call (app/call_sites.h), so that no edit of the program's text
// moves a number that users have seen.  The services that cannot fail take
// none.
struct CallSite {
    uint32_t number;
};

[[noreturn]] void end_program();

// Each service that can fail records its call site on entry, as the return
// address on the stack would be.
void enter_service(CallSite site);

// Writes the error report for the current call site and ends the program.
[[noreturn]] void raise_error(uint16_t error_number);

// What kind of step a numeric fault came from decides its error number.
enum class NumericStep { arithmetic, division, integer_store, load_store };
void record_numeric_faults(NumericStep step);
void record_numeric_error(uint16_t error_number);  // the first one recorded wins
void check_numeric_error_here();  // check_numeric_error within a service
void forget_numeric_errors();     // a new program: none pending

// A break: the keyboard hook only records it; the next step that checks
// ends the program.
void check_break();
void raise_break_pending();  // the keyboard hook's whole work
void clear_break_pending();

uint16_t dos_error_map(uint16_t dos_error);
uint16_t device_error_map(uint16_t device_error);

// Give back, and take over again, what start-up took from the machine:
// around a launched command and at the end.
void give_back_hooks();
void take_over_hooks();

// The number as the report shows it: sign (a space when not negative),
// digits, one trailing space.
std::string number_text(int32_t n);

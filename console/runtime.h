// Start-up and the program's own steps: the top of the run-time, which
// nothing else in console/ calls.
#pragma once

#include "console/program_end.h"
#include "console/program_settings.h"

// The program's entry: checks the machine, prepares the services, runs the
// program, and ends the process (exit code 0) however it ends.
[[noreturn]] void runtime_main(void (*program)());

void begin_program();
void check_numeric_error(CallSite site);

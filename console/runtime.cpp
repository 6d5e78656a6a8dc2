/*
 * Brings the machine and the services up in a fixed order, runs the program and ends the process,
 * and provides two steps the program calls itself: one that clears the way for a new program, one
 * that checks for numeric errors.
 */
#include "console/runtime.h"

#include "console/screen.h"
#include "console/screen_model.h"
#include "console/tone_queue.h"
#include "platform/machine.h"

namespace {

constexpr char message_dos_version[] = "Requires DOS #2.XX/3.XX";
constexpr char message_memory[] = "Program too big to fit in memory";

[[noreturn]] void startup_failure(const char* message) {
    machine::dos_write_stdout(message);
    machine::dos_exit(0);
}

}  // namespace

void runtime_main(void (*program)()) {
    machine::machine_start();
    if (machine::dos_version().major < 2) startup_failure(message_dos_version);
    if (machine::dos_resize_memory(UINT32_MAX) < program_memory_bytes) startup_failure(message_memory);
    machine::fpu_set_control(fpu_control_running);
    // Taking the faults clears any raised before this point, so the program's first numeric check
    // cannot report them.
    machine::fpu_take_faults();
    screen_startup();
    printer_channel_reset();
    tones_reset();
    take_over_hooks();
    clear_break_pending();
    program();
    end_program();
}

void begin_program() {
    check_break();
    tones_halt();
    forget_numeric_errors();
}

void check_numeric_error(CallSite site) {
    enter_service(site);
    check_numeric_error_here();
}

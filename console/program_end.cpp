#include "console/program_end.h"

#include <atomic>

#include "console/error_numbers.h"
#include "console/program_settings.h"
#include "console/screen_model.h"
#include "console/tone_queue.h"
#include "platform/dos_errors.h"
#include "platform/machine.h"

namespace {

// 0 means none is pending.
uint16_t pending_numeric_error;
uint32_t current_call_site;

// Set by the keyboard hook at any moment, read and cleared by check_break.
std::atomic<uint8_t> break_pending;

// Only sets a flag, as it may run in the middle of any operation; the ending itself waits for
// check_break.
void keyboard_hook() {
    if (break_checking) raise_break_pending();
}

[[noreturn]] void finish() {
    tones_shutdown();
    screen_cursor_for_end();
    give_back_hooks();
    machine::dos_exit(0);
}

}  // namespace

void enter_service(CallSite site) { current_call_site = site.number; }

void end_program() { finish(); }

// The first error is kept; later ones, often its consequences, do not replace it.
void record_numeric_error(uint16_t error_number) {
    if (pending_numeric_error == 0) pending_numeric_error = error_number;
}

void record_numeric_faults(NumericStep step) {
    uint16_t faults = machine::fpu_take_faults();
    if (faults & machine::fpu_invalid) {
        switch (step) {
        case NumericStep::integer_store: record_numeric_error(run_error::overflow); break;
        case NumericStep::division: record_numeric_error(run_error::division_by_zero); break;
        case NumericStep::load_store:
        case NumericStep::arithmetic: record_numeric_error(run_error::illegal_function_call); break;
        }
    } else if (faults & machine::fpu_zero_divide) {
        record_numeric_error(run_error::division_by_zero);
    } else if (faults & machine::fpu_overflow) {
        record_numeric_error(run_error::overflow);
    }
}

void check_numeric_error_here() {
    record_numeric_faults(NumericStep::arithmetic);
    // The 0 is never shown, because raise_error prefers the pending number, known here to be
    // nonzero.
    if (pending_numeric_error != 0) raise_error(0);
}

void forget_numeric_errors() { pending_numeric_error = 0; }

std::string number_text(int32_t n) {
    // Widened before negating, since the lowest int32_t has no positive counterpart in 32 bits. A
    // blank stands where the minus would: 5 becomes " 5 " and -5 becomes "-5 ".
    std::string digits = std::to_string(n < 0 ? -static_cast<int64_t>(n) : n);
    return (n < 0 ? "-" : " ") + digits + " ";
}

// A numeric error pending from an earlier step is the one reported.
void raise_error(uint16_t error_number) {
    uint16_t reported = pending_numeric_error != 0 ? pending_numeric_error : error_number;
    pending_numeric_error = 0;
    int32_t program_counter = static_cast<int32_t>(current_call_site);
    wait_tones_done();
    screen_set_attribute(machine::attr_normal);
    write_screen_text("\r");
    write_screen_text("Error");
    write_screen_text(number_text(reported));
    write_screen_text(" at pgm-ctr:");
    write_screen_text(number_text(program_counter));
    finish();
}

void check_break() {
    // Reading and clearing in one atomic step means a break arriving from the hook in between
    // cannot be lost.
    if (!break_pending.exchange(0)) return;
    machine::key_discard_all();
    end_program();
}

void raise_break_pending() { break_pending = 1; }
void clear_break_pending() { break_pending = 0; }

// Outside a launch the program asks nothing of DOS that could meet a device
// error, so the keyboard hook is all it takes over; a launch puts its own
// critical-error hook in place for its duration.
void give_back_hooks() { machine::keyboard_set_break_hook(nullptr); }
void take_over_hooks() { machine::keyboard_set_break_hook(keyboard_hook); }

uint16_t dos_error_map(uint16_t dos_error) {
    switch (dos_error) {
    case dos::file_not_found:
    case dos::invalid_drive:
    case dos::no_more_files: return run_error::file_not_found;
    case dos::path_not_found: return run_error::path_not_found;
    case dos::too_many_open_files: return run_error::too_many_files;
    case dos::access_denied:
    case dos::remove_current_directory: return run_error::path_file_access_error;
    case dos::insufficient_memory: return run_error::out_of_memory;
    case dos::not_same_device: return run_error::rename_across_disks;
    default: return run_error::internal_error;
    }
}

uint16_t device_error_map(uint16_t device_error) {
    switch (device_error & 0x0F) {  // the high bits are not the code's
    case dos::device_write_protected: return run_error::permission_denied;
    case dos::device_unknown_unit:
    case dos::device_general_failure: return run_error::device_io_error;
    case dos::device_not_ready: return run_error::disk_not_ready;
    case dos::device_crc_error:
    case dos::device_seek_error:
    case dos::device_unknown_media:
    case dos::device_sector_not_found:
    case dos::device_write_fault:
    case dos::device_read_fault: return run_error::disk_media_error;
    case dos::device_out_of_paper: return run_error::out_of_paper;
    default: return run_error::internal_error;
    }
}

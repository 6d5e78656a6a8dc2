#include "console/command.h"

#include <cstring>

#include "console/error_numbers.h"
#include "console/program_settings.h"
#include "console/screen_model.h"
#include "console/tone_queue.h"
#include "platform/machine.h"

namespace {

constexpr char comspec_name[] = "COMSPEC";
constexpr size_t comspec_length = sizeof comspec_name - 1;

// Room for the longest tail: one count byte, three for "/C ", 255 of text, then 0Dh and 00h, 261
// bytes in all.
uint8_t command_tail[command_text_limit + 6];

// Written by the critical-error hook while DOS loads the interpreter.
volatile uint16_t recorded_device_error;

// Stored one higher than the code, so that 0 can mean "no error" while device code 0 is still
// recorded as 1; run_command subtracts the one again.
void device_error_hook(uint16_t code) { recorded_device_error = code + 1; }

}  // namespace

const char* find_comspec(const char* environment) {
    // Entries are zero-terminated strings laid end to end, and an empty one closes the block.
    for (const char* entry = environment; *entry != 0; entry += std::strlen(entry) + 1) {
        if (std::strncmp(entry, comspec_name, comspec_length) != 0) continue;
        char after = entry[comspec_length];
        if (after == 0) return entry + comspec_length;  // a bare name: an empty path
        // A longer name that merely begins with COMSPEC, such as COMSPECX=, is passed over here.
        if (after != '=' && after != ' ') continue;
        const char* path = entry + comspec_length + 1;
        while (*path == ' ') ++path;
        return path;
    }
    return nullptr;
}

size_t build_command_tail(std::string_view text, uint8_t* tail) {
    size_t length = text.size() < command_text_limit ? text.size() : command_text_limit;
    if (length == 0) {
        tail[0] = 0;
        tail[1] = 0x0D;
        tail[2] = 0x00;
        return 3;
    }
    tail[0] = static_cast<uint8_t>(3 + length);
    std::memcpy(tail + 1, "/C ", 3);
    std::memcpy(tail + 4, text.data(), length);
    tail[4 + length] = 0x0D;
    tail[5 + length] = 0x00;
    return length + 6;
}

void run_command(std::string_view text, CallSite site) {
    enter_service(site);
    const char* path = find_comspec(machine::dos_environment());
    if (path == nullptr) raise_error(run_error::illegal_function_call);
    build_command_tail(text, command_tail);

    tones_shutdown();
    machine::dos_resize_memory(program_memory_bytes);
    machine::fpu_set_control(fpu_control_launched);
    give_back_hooks();
    machine::CriticalErrorHook before = machine::dos_set_critical_error_hook(device_error_hook);
    screen_cursor_for_launch();

    recorded_device_error = 0;
    machine::ExecResult result = machine::dos_exec(path, command_tail);

    tones_reset();
    machine::dos_resize_memory(UINT32_MAX);
    machine::dos_set_critical_error_hook(before);
    take_over_hooks();
    machine::fpu_take_faults();  // what the masked stretch raised is not ours
    machine::fpu_set_control(fpu_control_running);
    screen_cursor_after_launch();

    if (recorded_device_error != 0) raise_error(device_error_map(recorded_device_error - 1));
    if (!result.ok) raise_error(dos_error_map(result.dos_error));
}

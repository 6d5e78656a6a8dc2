#include "platform/host/dos_services.h"

#include <string_view>

#include "platform/dos_errors.h"

namespace {

constexpr uint8_t tail_end = 0x0D;
constexpr size_t tail_text_limit = 3 + 255;  // "/C " and the longest text

machine::CriticalErrorHook critical_error_hook = nullptr;

// The bytes before the tail's 0Dh.  The count byte wraps for texts of 253 to
// 255 bytes; where it does not point at the 0Dh, the 0Dh decides.
size_t tail_length(const uint8_t* tail) {
    size_t count = tail[0];
    if (tail[1 + count] == tail_end) return count;
    if (count + 256 <= tail_text_limit && tail[1 + count + 256] == tail_end) return count + 256;
    size_t length = 0;
    while (length < tail_text_limit && tail[1 + length] != tail_end) ++length;
    return length;
}

}  // namespace

namespace host {

std::vector<std::string> exec_arguments(const char* path, const uint8_t* command_tail) {
    std::vector<std::string> args{path};
    size_t length = tail_length(command_tail);
    if (length == 0) return args;
    std::string_view bytes(reinterpret_cast<const char*>(command_tail + 1), length);
    if (bytes.starts_with("/C ")) {
        args.emplace_back("/C");
        bytes.remove_prefix(3);
    }
    args.emplace_back(bytes);
    return args;
}

// A device error goes to the critical-error hook first, as DOS's interrupt
// 24h would have it; the launch then fails as a general failure.
machine::ExecResult failed_launch(uint16_t dos_error) {
    if (dos_error == dos::general_failure && critical_error_hook != nullptr)
        critical_error_hook(dos::device_general_failure);
    return {false, dos_error};
}

}  // namespace host

namespace machine {

DosVersion dos_version() { return {3, 30}; }

// Memory is the operating system's: every request is granted.
uint32_t dos_resize_memory(uint32_t bytes) { return bytes; }

CriticalErrorHook dos_set_critical_error_hook(CriticalErrorHook hook) {
    CriticalErrorHook before = critical_error_hook;
    critical_error_hook = hook;
    return before;
}

}  // namespace machine

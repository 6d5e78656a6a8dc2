// DOS's services on POSIX: version, date, the environment block, memory,
// start-up messages, and load-and-execute as fork and execve.  The launched
// program gets argv {path, "/C", text}: no shell ever sees the text.

#include "platform/posix/dos/dos.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <string_view>

#include "platform/dos_errors.h"
#include "platform/machine.h"
#include "platform/posix/posix.h"
#include "platform/run_program.h"

extern char** environ;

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

void write_all(int fd, const char* bytes, size_t size) {
    while (size > 0) {
        ssize_t n = write(fd, bytes, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;  // nowhere left to tell
        bytes += n;
        size -= static_cast<size_t>(n);
    }
}

}  // namespace

namespace posix {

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

machine::ExecResult exec_failure(int error, const char* path) { return failed_launch(dos_error_from_errno(error, path)); }

}  // namespace posix

namespace machine {

DosVersion dos_version() { return {3, 30}; }

DosDate dos_date() {
    time_t now = time(nullptr);
    struct tm local {};
    if (localtime_r(&now, &local) == nullptr) return {1980, 1, 1};
    return {static_cast<uint16_t>(local.tm_year + 1900), static_cast<uint8_t>(local.tm_mon + 1),
            static_cast<uint8_t>(local.tm_mday)};
}

const char* dos_environment() {
    static const std::string block = [] {
        std::string b;
        for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
            b += *entry;
            b += '\0';
        }
        b += '\0';
        return b;
    }();
    return block.data();
}

uint32_t dos_resize_memory(uint32_t bytes) { return bytes; }

void dos_write_stdout(std::string_view text) { write_all(1, text.data(), text.size()); }

CriticalErrorHook dos_set_critical_error_hook(CriticalErrorHook hook) {
    CriticalErrorHook before = critical_error_hook;
    critical_error_hook = hook;
    return before;
}

ExecResult dos_exec(const char* path, const uint8_t* command_tail) {
    std::vector<std::string> environment;
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) environment.emplace_back(*entry);
    posix::terminal_hand_over();
    ProgramEnd end = run_program(path, posix::exec_arguments(path, command_tail), environment);
    posix::terminal_take_back(end.dos_error == 0);
    if (end.dos_error == 0) return {true, 0};
    return posix::failed_launch(end.dos_error);
}

}  // namespace machine

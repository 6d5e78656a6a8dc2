// DOS's services on POSIX: date, the environment block, start-up messages,
// and load-and-execute as fork and execve.  The launched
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

#include "platform/host/dos_services.h"
#include "platform/machine.h"
#include "platform/posix/posix.h"
#include "platform/run_program.h"

extern char** environ;

namespace {

// Until a break or a termination, where a reader has stopped reading.
void write_all(int fd, const char* bytes, size_t size) {
    sig_atomic_t endings = posix::endings_asked();
    while (size > 0) {
        ssize_t n = write(fd, bytes, size);
        if (n < 0 && errno == EINTR && posix::endings_asked() == endings) continue;
        if (n <= 0) return;  // nowhere left to tell
        bytes += n;
        size -= static_cast<size_t>(n);
    }
}

}  // namespace

namespace posix {

machine::ExecResult exec_failure(int error, const char* path) {
    return host::failed_launch(dos_error_from_errno(error, path));
}

}  // namespace posix

namespace machine {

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

void dos_write_stdout(std::string_view text) { write_all(1, text.data(), text.size()); }

ExecResult dos_exec(const char* path, const uint8_t* command_tail) {
    std::vector<std::string> environment;
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) environment.emplace_back(*entry);
    posix::terminal_hand_over();
    int terminal = isatty(0) ? 0 : -1;
    ProgramEnd end = run_program(path, host::exec_arguments(path, command_tail), environment,
                                 {terminal, false, posix::program_running});
    posix::terminal_take_back(end.dos_error == 0);
    // Asked to end while the program ran: we end now that it has, and the
    // terminal shows what it left.
    if (posix::termination_asked()) dos_exit(0);
    if (end.dos_error == 0) return {true, 0};
    return host::failed_launch(end.dos_error);
}

}  // namespace machine

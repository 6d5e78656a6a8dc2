// DOS's services on POSIX: version, date, the environment block, memory,
// start-up messages, and load-and-execute as fork and execve.  The launched
// program gets argv {path, "/C", text}: no shell ever sees the text.

#include "platform/posix/dos.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <string_view>

#include "platform/machine.h"
#include "platform/posix/posix.h"
#include "platform/posix/printer.h"

extern char** environ;

namespace {

constexpr uint8_t tail_end = 0x0D;
constexpr size_t tail_text_limit = 3 + 255;  // "/C " and the longest text
constexpr std::string_view printer_fd_name = "KAVORN_PRINTER_FD=";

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

bool folder_exists(const char* path) {
    std::string_view p(path);
    size_t slash = p.rfind('/');
    std::string folder = slash == std::string_view::npos ? "." : slash == 0 ? "/" : std::string(p.substr(0, slash));
    struct stat st {};
    return stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The launched program's environment: ours, and the open print job's fd
// when there is one, so that it prints into the same job.
std::vector<char*> child_environment(int job_fd, std::string& printer_fd_entry) {
    std::vector<char*> envp;
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry)
        if (job_fd < 0 || !std::string_view(*entry).starts_with(printer_fd_name)) envp.push_back(*entry);
    if (job_fd >= 0) {
        printer_fd_entry = std::string(printer_fd_name) + std::to_string(job_fd);
        envp.push_back(printer_fd_entry.data());
    }
    envp.push_back(nullptr);
    return envp;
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
machine::ExecResult exec_failure(int error, const char* path) {
    if (error == EIO && critical_error_hook != nullptr) critical_error_hook(device_general_failure);
    return {false, dos_error_from_errno(error, path)};
}

uint16_t dos_error_from_errno(int error, const char* path) {
    switch (error) {
    case ENOENT:
        return folder_exists(path) ? 2 : 3;
    case ENOTDIR:
        return 3;
    case EACCES:
    case EPERM:
        return 5;
    case ENOMEM:
    case E2BIG:
        return 8;
    case EMFILE:
    case ENFILE:
        return 4;
    case ENOEXEC:
        return 11;
    case EIO:
        return dos_general_failure;
    default:
        return 1;
    }
}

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

// Everything the child needs is made before fork: between fork and exec it
// only makes system calls.  An exec failure comes back through a pipe that
// exec closes, so the parent knows at once.
ExecResult dos_exec(const char* path, const uint8_t* command_tail) {
    std::vector<std::string> args = posix::exec_arguments(path, command_tail);
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    int job_fd = posix::printer_job_fd();
    std::string printer_fd_entry;
    std::vector<char*> envp = child_environment(job_fd, printer_fd_entry);

    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0) return posix::exec_failure(errno, path);

    posix::terminal_hand_over();
    sigset_t all, before;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &before);
    pid_t pid = fork();
    if (pid == 0) {
        posix::child_signals_to_defaults();
        if (job_fd >= 0) fcntl(job_fd, F_SETFD, 0);
        execve(argv[0], argv.data(), envp.data());
        int error = errno;
        write_all(report[1], reinterpret_cast<const char*>(&error), sizeof error);
        _exit(127);
    }
    int fork_error = errno;
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    close(report[1]);

    int exec_error = 0;
    ssize_t got = 0;
    if (pid > 0) {
        do got = read(report[0], &exec_error, sizeof exec_error);
        while (got < 0 && errno == EINTR);
        while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
        }
    }
    close(report[0]);
    posix::terminal_take_back(pid > 0 && got != sizeof exec_error);

    if (pid < 0) return posix::exec_failure(fork_error, path);
    if (got == sizeof exec_error) return posix::exec_failure(exec_error, path);
    return {true, 0};
}

}  // namespace machine

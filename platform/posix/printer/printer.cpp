// The POSIX machine's printer device.  Printer 0 is what KAVORN_PRINTER
// names: a device node (raw bytes), a file (appended to), a Unix socket (a
// connection a job), or "|COMMAND", a pipe into the shell command: the
// user's own setting, so running it is the point, and the printed bytes only
// ever reach its standard input.  An empty setting means no printer.  Unset:
// the first of the usual printer devices that exists, or no printer.  The
// port's rules (the job's life, the bytes held back, the deadline) are
// platform/host/printer_port.cpp's; here are only the system calls.
//
// A job is one run of a print command.  A program started with
// KAVORN_PRINTER_FD prints into the job of the program that started it, so
// the menu's header and the lists that its launched commands print come out
// as one job.  A print command that takes nothing for the printer's deadline
// is ended, its whole process group; at the program's end a command gets as
// long again to finish, and is then ended too.
//
// Linked alone by the tools (kavorn_posix_programs): it depends on no other
// device of the POSIX machine.

#include "platform/posix/printer/printer.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#if defined(__linux__)
#include <linux/lp.h>
#endif

#include "platform/machine.h"
#include "platform/posix/posix.h"
#include "platform/posix/process/broken_pipe.h"
#include "platform/posix/process/child_signals.h"
#include "platform/host/printer_device.h"
#include "platform/host/printer_port.h"
#include "platform/host/trouble.h"
#include "platform/posix/time/milliseconds.h"
#include "platform/print_job.h"

extern char** environ;

namespace {

// The parallel port's status lines, as lp and usblp report them.
constexpr int port_paper_out = 0x20;
constexpr int port_selected = 0x10;
constexpr int port_no_error = 0x08;  // active low
#if defined(__linux__)
static_assert(port_paper_out == LP_POUTPA && port_selected == LP_PSELECD && port_no_error == LP_PERRORP);
#endif

constexpr uint8_t status_ready = machine::printer_not_busy | machine::printer_selected;
constexpr const char* default_devices[] = {"/dev/usb/lp0", "/dev/lp0"};
constexpr int command_grace_ms = 100;
constexpr int command_stop_ms = 1000;  // from asking a command to stop to making it
static_assert(host::printer_held_limit <= PIPE_BUF);

enum class Job { none, path, device, pipe, inherited };

// A pipe's command, and the file its standard error goes to: it must not
// write over the screen, and what it says is told when the program has ended.
struct Command {
    pid_t pid;
    int said_fd;
    std::string text;  // as the user wrote it after "|"
};

struct Device {
    Job job = Job::none;
    int fd = -1;
    Command command{-1, -1, {}};
    bool asks_lp_status = false;  // a device that may answer LPGETSTATUS
    std::vector<Command> ended_commands;  // their job is over, they have not exited yet
};

// Built at first use, as the port's state is (platform/host/printer_port.cpp).
Device& the_device() {
    static Device device;
    return device;
}

// A command that has exited: anything it said, or a failing status, is
// kept to be told.
void command_exited(const Command& c, int status) {
    std::string said;
    char buffer[512];
    ssize_t n;
    if (lseek(c.said_fd, 0, SEEK_SET) == 0)
        while (said.size() < 2048 && (n = read(c.said_fd, buffer, sizeof buffer)) > 0) said.append(buffer, size_t(n));
    close(c.said_fd);
    while (!said.empty() && (said.back() == '\n' || said.back() == '\r')) said.pop_back();
    bool failed = !WIFEXITED(status) || WEXITSTATUS(status) != 0;
    if (failed) host::printer_note_failure();
    if (failed || !said.empty()) {
        std::string trouble = "the print command \"" + c.text + "\"";
        if (WIFEXITED(status) && WEXITSTATUS(status) != 0)
            trouble += " ended with status " + std::to_string(WEXITSTATUS(status));
        else if (WIFSIGNALED(status))
            trouble += " was ended by signal " + std::to_string(WTERMSIG(status));
        trouble += said.empty() ? "" : ": " + said;
        host::keep_trouble(host::Trouble::printer, std::move(trouble));
    }
}

// True when it has exited (and is dealt with).
bool reap(const Command& c, int options) {
    int status = 0;
    pid_t got;
    do got = waitpid(c.pid, &status, options);
    while (got < 0 && errno == EINTR);
    if (got == 0) return false;
    command_exited(c, got == c.pid ? status : 0);
    return true;
}

void reap_ended_commands() {
    std::erase_if(the_device().ended_commands, [](const Command& c) { return reap(c, WNOHANG); });
}

void pause_ms(long ms) {
    struct timespec pause {0, ms * 1000000};
    nanosleep(&pause, nullptr);
}

// Whether it has exited, without reaping it: while it is unreaped, its
// process group cannot pass to a new process.
bool has_exited(const Command& c) {
    siginfo_t info{};
    return waitid(P_PID, id_t(c.pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == c.pid;
}

// Its whole process group, the shell and all it started: asked to stop, made
// to after a moment, reaped.  Why is told (the first trouble is the one told).
void end_command(const Command& c, std::string why) {
    host::keep_trouble(host::Trouble::printer, "the print command \"" + c.text + "\" " + why);
    host::printer_note_failure();
    kill(-c.pid, SIGTERM);
    for (int64_t until = posix::monotonic_ms() + command_stop_ms; !has_exited(c) && posix::monotonic_ms() < until;)
        pause_ms(10);
    kill(-c.pid, SIGKILL);
    reap(c, 0);
}

// The fd a starting program handed down in KAVORN_PRINTER_FD, if it is open for writing.
int inherited_fd() {
    const char* text = std::getenv("KAVORN_PRINTER_FD");
    if (text == nullptr || *text < '0' || *text > '9') return -1;
    char* end = nullptr;
    errno = 0;
    long fd = std::strtol(text, &end, 10);
    if (*end != 0 || errno != 0 || fd > INT_MAX) return -1;
    int flags = fcntl(static_cast<int>(fd), F_GETFL);
    if (flags < 0 || (flags & O_ACCMODE) == O_RDONLY) return -1;
    return static_cast<int>(fd);
}

const char* printer_setting() {
    if (const char* setting = std::getenv("KAVORN_PRINTER")) return *setting != 0 ? setting : nullptr;
    for (const char* path : default_devices)
        if (access(path, F_OK) == 0) return path;
    return nullptr;
}

// Put fd on target in a child, without close-on-exec.
void place_fd(int fd, int target) {
    if (fd == target)
        fcntl(fd, F_SETFD, 0);
    else
        dup2(fd, target);
}

// The command in its own process group: the user's Ctrl+\ for the program
// must not kill the print job half-way.  Its output is not the screen's.
int said_file() {
    const char* folder = std::getenv("TMPDIR");
    std::string name = std::string(folder && *folder ? folder : "/tmp") + "/kavorn-print-XXXXXX";
    int fd = mkostemp(name.data(), O_CLOEXEC);
    if (fd >= 0) unlink(name.c_str());
    return fd;
}

int start_command(const char* command) {
    Device& device = the_device();
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) return -1;
    int devnull = open("/dev/null", O_WRONLY | O_CLOEXEC);
    int said = said_file();
    if (devnull < 0 || said < 0) {
        close(ends[0]);
        close(ends[1]);
        if (devnull >= 0) close(devnull);
        if (said >= 0) close(said);
        return -1;
    }
    char shell[] = "/bin/sh";
    char dash_c[] = "-c";
    char* argv[] = {shell, dash_c, const_cast<char*>(command), nullptr};

    sigset_t all, before;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &before);
    pid_t pid = fork();
    if (pid == 0) {
        setpgid(0, 0);
        place_fd(ends[0], 0);
        place_fd(devnull, 1);
        place_fd(said, 2);
        posix::child_signals_to_defaults();
        execve(shell, argv, environ);
        _exit(127);
    }
    int fork_error = errno;
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    close(ends[0]);
    close(devnull);
    if (pid < 0) {
        close(ends[1]);
        close(said);
        errno = fork_error;
        return -1;
    }
    // A command that is missing, or that refuses the job at once (a queue
    // that does not exist), is gone before it reads a byte: give it a moment,
    // so that the first byte fails rather than vanish into the pipe.
    struct pollfd reader_gone {ends[1], 0, 0};
    if (poll(&reader_gone, 1, command_grace_ms) > 0) {
        close(ends[1]);
        device.ended_commands.push_back({pid, said, command});
        reap_ended_commands();
        errno = EPIPE;
        return -1;
    }
    device.command = {pid, said, command};
    return ends[1];
}

// A listening Unix socket takes each job as one connection: its end is the
// job's end (kavorn-web collects the print-outs so).
int connect_socket(const char* path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (strlen(path) >= sizeof address.sun_path) {
        errno = ENAMETOOLONG;
        return -1;
    }
    strcpy(address.sun_path, path);
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        int error = errno;
        close(fd);
        errno = error;
        return -1;
    }
    return fd;
}

// Opened without waiting (an lp device then opens even off line, so that its
// status can be read; a fifo without a reader fails at once), written with.
int open_path(const char* path) {
    int fd = open(path, O_WRONLY | O_APPEND | O_CREAT | O_NOCTTY | O_NONBLOCK | O_CLOEXEC, 0644);
    if (fd < 0 && errno == ENXIO) return connect_socket(path);  // what open says of a socket
    if (fd < 0) return -1;
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

bool is_device(int fd) {
    struct stat st {};
    return fstat(fd, &st) == 0 && S_ISCHR(st.st_mode);
}

int seconds(int ms) { return ms / 1000; }

}  // namespace

namespace host {

PrinterOpened printer_device_open() {
    Device& device = the_device();
    reap_ended_commands();
    posix::keep_broken_pipes_harmless();
    if (int fd = inherited_fd(); fd >= 0) {
        device.job = Job::inherited;
        device.fd = fd;
        device.asks_lp_status = false;
        return {0, true, false};
    }
    const char* setting = printer_setting();
    if (setting == nullptr) return {machine::printer_timeout, false, false};
    bool command = setting[0] == '|';
    int fd = command ? start_command(setting + 1) : open_path(setting);
    if (fd < 0) return {machine::printer_io_error, false, false};
    bool node = !command && is_device(fd);
    device.job = command ? Job::pipe : node ? Job::device : Job::path;
    device.fd = fd;
    device.asks_lp_status = node;
    return {0, false, node};
}

// The device's own word on paper, errors and being on line, where it has one.
uint8_t printer_device_status() {
    Device& device = the_device();
#if defined(__linux__)
    if (device.asks_lp_status) {
        int lines = 0;
        if (ioctl(device.fd, LPGETSTATUS, &lines) == 0) return posix::printer_status_from_lp(lines);
        device.asks_lp_status = false;  // not an lp driver: only write errors count
    }
#endif
    return status_ready;
}

bool printer_device_writable(int wait_ms) {
    struct pollfd p {the_device().fd, POLLOUT, 0};
    return poll(&p, 1, wait_ms) > 0;  // an interruption is looked at again by the port
}

// A pipe that polls writable takes printer_held_limit bytes whole.
PrinterWritten printer_device_write(const char* bytes, size_t size) {
    ssize_t n = write(the_device().fd, bytes, std::min(size, printer_held_limit));
    if (n > 0) return {size_t(n), 0};
    if (n == 0) return {0, machine::printer_io_error};
    if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) return {0, 0};  // an inherited fd may be non-blocking
    return {0, posix::printer_status_from_errno(errno)};
}

// Nothing will make a command that has stopped reading take the rest.
void printer_device_stalled() {
    Device& device = the_device();
    if (device.job != Job::pipe || device.command.pid <= 0) return;
    end_command(device.command,
                "took nothing for " + std::to_string(seconds(printer_deadline_ms)) + " s and was stopped");
    device.command.pid = -1;
}

void printer_device_close() {
    Device& device = the_device();
    switch (device.job) {
    case Job::none:
    case Job::inherited:
        break;
    case Job::path:
    case Job::device:
        close(device.fd);
        break;
    case Job::pipe:
        close(device.fd);  // the command's end of input: it finishes the job
        if (device.command.pid > 0 && !reap(device.command, WNOHANG)) device.ended_commands.push_back(device.command);
        break;
    }
    device.job = Job::none;
    device.fd = -1;
    device.command = {-1, -1, {}};
}

void printer_device_let_go() {  // never closed here: it is not ours
    Device& device = the_device();
    device.job = Job::none;
    device.fd = -1;
}

bool printer_device_settled(int wait_ms) {
    int64_t until = posix::monotonic_ms() + wait_ms;
    long step_ms = 1;
    for (reap_ended_commands(); !the_device().ended_commands.empty(); reap_ended_commands()) {
        int64_t left = until - posix::monotonic_ms();
        if (left <= 0) return false;
        pause_ms(std::min<int64_t>(step_ms, left));
        step_ms = std::min(step_ms * 2, 50L);
    }
    return true;
}

void printer_device_stop_unsettled() {
    Device& device = the_device();
    for (const Command& c : device.ended_commands)
        end_command(c, "was still running " + std::to_string(seconds(printer_deadline_ms)) + " s after the end; stopped");
    device.ended_commands.clear();
}

}  // namespace host

namespace posix {

uint8_t printer_status_from_lp(int lines) {
    uint8_t status = 0;
    if (lines & port_paper_out) status |= machine::printer_out_of_paper;
    if (!(lines & port_no_error)) status |= machine::printer_io_error;
    if (!(lines & port_selected)) status |= machine::printer_timeout;
    if (status == 0) return status_ready;
    return status | ((lines & port_selected) ? machine::printer_selected : 0);
}

uint8_t printer_status_from_errno(int error) {
    switch (error) {
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
        return machine::printer_out_of_paper;
    default:
        return machine::printer_io_error;
    }
}

int printer_job_fd() {
    host::printer_write_held();  // a launched program's bytes come after ours
    return the_device().fd;
}

}  // namespace posix

namespace machine {

bool print_command_running() {
    Device& device = the_device();
    reap_ended_commands();
    return device.job == Job::pipe || !device.ended_commands.empty();
}

}  // namespace machine

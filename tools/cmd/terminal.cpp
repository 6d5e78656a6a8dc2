// The interpreter's console: Ctrl+C and Ctrl+\ only record a break (the
// batch runner asks what to do with it), a key read in raw mode with the mode
// always put back, and unbuffered output so that programs started and
// redirections never see output still held in a buffer.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>

#include "platform/posix/process/broken_pipe.h"
#include "tools/cmd/shell.h"

namespace cmd {

namespace {

// What the break handler records, and its self-pipe, which ends a wait.
struct Breaks {
    volatile sig_atomic_t pending = 0;
    volatile sig_atomic_t typed = 0;  // counts them: a write that waits ends at one
    int wake[2] = {-1, -1};
} breaks;

// The controlling terminal, and the mode to put back while a key is read
// raw: an end by a signal puts it back too.
struct Terminal {
    int fd = -1;
    struct termios saved_mode;
    volatile sig_atomic_t raw_fd = -1;  // raw mode is on here
} terminal;

// The program being waited for, which an end by a signal takes along.
struct Running {
    volatile sig_atomic_t pid = 0;
    volatile sig_atomic_t group = 0;  // its own process group, or 0
} running;

// Standard input read past the end of a line.
struct LineInput {
    std::string buffer;
    bool overlong = false;  // the buffer holds the start of a line too long to run
} input;

}  // namespace

static void on_break(int) {
    int saved = errno;
    breaks.pending = 1;
    breaks.typed = breaks.typed + 1;
    if (breaks.wake[1] >= 0) {
        ssize_t ignored = write(breaks.wake[1], "", 1);
        (void)ignored;
    }
    errno = saved;
}

// Until fd has input (true) or a break is recorded (false).  The self-pipe
// closes the gap between testing the flag and starting to wait.
static bool wait_readable(int fd) {
    for (;;) {
        if (break_pending()) return false;
        struct pollfd fds[2] = {{fd, POLLIN, 0}, {breaks.wake[0], POLLIN, 0}};
        int ready = poll(fds, breaks.wake[0] >= 0 ? 2 : 1, -1);
        if (ready < 0 && errno != EINTR) return true;  // let the read report it
        if (ready > 0 && (fds[1].revents & POLLIN)) {
            char drained[64];
            while (read(breaks.wake[0], drained, sizeof drained) > 0) {
            }
        }
        if (break_pending()) return false;
        if (ready > 0 && (fds[0].revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL))) return true;
    }
}

void set_running_program(int pid, bool own_group) {
    running.group = own_group ? pid : 0;
    running.pid = pid;
}

// An end the interpreter did not choose: the program running goes with it,
// the terminal is put back, then we die of the same signal so that whoever
// started us sees it.
static void on_fatal(int sig) {
    if (running.pid > 0) kill(running.group > 0 ? -running.group : running.pid, sig);
    if (running.group > 0 && terminal.fd >= 0) {
        sigset_t ttou;
        sigemptyset(&ttou);
        sigaddset(&ttou, SIGTTOU);
        sigprocmask(SIG_BLOCK, &ttou, nullptr);
        tcsetpgrp(terminal.fd, getpgrp());
    }
    if (terminal.raw_fd >= 0) tcsetattr(terminal.raw_fd, TCSANOW, &terminal.saved_mode);
    signal(sig, SIG_DFL);
    raise(sig);
}

void record_breaks_and_open_tty() {
    // Redirections save and restore fds 0 to 2: each must be open.
    for (int fd = 0; fd < 3; ++fd)
        if (fcntl(fd, F_GETFD) < 0) open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    terminal.fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (pipe2(breaks.wake, O_CLOEXEC | O_NONBLOCK) != 0) breaks.wake[0] = breaks.wake[1] = -1;
    struct sigaction action {};
    sigemptyset(&action.sa_mask);
    action.sa_handler = on_break;  // no SA_RESTART: a waiting read ends with EINTR
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGQUIT, &action, nullptr);
    action.sa_handler = on_fatal;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGHUP, &action, nullptr);
    posix::keep_broken_pipes_harmless();
}

void close_tty() {
    if (terminal.fd >= 0) close(terminal.fd);
    terminal.fd = -1;
}

int tty_fd() { return terminal.fd; }

bool take_break() {
    if (!breaks.pending) return false;
    breaks.pending = 0;
    return true;
}
void raise_break() { breaks.pending = 1; }
void clear_break() { breaks.pending = 0; }
bool break_pending() { return breaks.pending != 0; }

// Whole, unless a break comes while a reader that has stopped reading
// holds the write: the rest is then left unwritten.
bool write_all(int fd, std::string_view text) {
    sig_atomic_t typed_before = breaks.typed;
    while (!text.empty()) {
        ssize_t done = write(fd, text.data(), text.size());
        if (done > 0) text.remove_prefix(static_cast<size_t>(done));
        else if (!(done < 0 && errno == EINTR)) return false;
        if (!text.empty() && breaks.typed != typed_before) return false;
    }
    return true;
}

void write_out(std::string_view text) { write_all(1, text); }
void write_err(std::string_view text) { write_all(2, text); }

// The rest of a key that sends several bytes (an escape sequence, a UTF-8
// character) arrives with its first byte: take what is already there.
static void drain_key(int fd, unsigned char first) {
    if (first != 0x1b && first < 0xc0) return;
    char rest[64];
    struct pollfd waiting {fd, POLLIN, 0};
    while (poll(&waiting, 1, first == 0x1b ? 30 : 0) > 0 && (waiting.revents & POLLIN)) {
        if (read(fd, rest, sizeof rest) <= 0) break;
    }
}

int read_key(int fd) {
    struct termios mode;
    bool raw = isatty(fd) && tcgetattr(fd, &mode) == 0;
    if (raw) {
        terminal.saved_mode = mode;
        struct termios keys = mode;
        keys.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
        keys.c_cc[VMIN] = 1;
        keys.c_cc[VTIME] = 0;
        keys.c_cc[VSUSP] = _POSIX_VDISABLE;  // Ctrl+Z is a key here; Ctrl+C and Ctrl+\ still break
        terminal.raw_fd = fd;
        tcsetattr(fd, TCSANOW, &keys);
    }
    int key = -1;
    for (;;) {
        if (!wait_readable(fd)) {
            key = -2;
            break;
        }
        unsigned char byte;
        ssize_t got = read(fd, &byte, 1);
        if (got == 1) {
            key = byte;
            if (raw) drain_key(fd, byte);
            break;
        }
        if (got < 0 && errno == EINTR) {
            if (break_pending()) {
                key = -2;
                break;
            }
            continue;
        }
        break;  // end of input or an error
    }
    if (raw) {
        tcsetattr(fd, TCSANOW, &terminal.saved_mode);
        terminal.raw_fd = -1;
    }
    return key;
}

bool ask_terminate_batch() {
    int out = terminal.fd >= 0 ? terminal.fd : 2;
    int in = terminal.fd >= 0 ? terminal.fd : 0;
    write_all(out, "\nTerminate batch job (Y/N)? ");
    for (;;) {
        clear_break();
        int key = read_key(in);
        // Another break, or no one left to answer: the user wants out.
        if (key < 0 || key == 'y' || key == 'Y' || key == 3 || key == 0x1c) {
            write_all(out, "Y\n");
            clear_break();
            return true;
        }
        if (key == 'n' || key == 'N') {
            write_all(out, "N\n");
            return false;
        }
    }
}

std::optional<std::string> read_line() {
    for (;;) {
        // Of a line too long to run only enough is kept to tell it is one,
        // even with its CR taken off.
        constexpr size_t kept = longest_line + 2;
        size_t end = input.buffer.find('\n', input.overlong ? kept : 0);
        if (end != std::string::npos) {
            std::string line = input.buffer.substr(0, std::min(end, kept));
            input.buffer.erase(0, end + 1);
            input.overlong = false;
            if (!line.empty() && line.back() == '\r') line.pop_back();
            return line;
        }
        if (input.buffer.size() > kept) {
            input.buffer.resize(kept);
            input.overlong = true;
        }
        if (!wait_readable(0)) {
            input.buffer.clear();
            input.overlong = false;
            return std::string();
        }
        char chunk[4096];
        ssize_t got = read(0, chunk, sizeof chunk);
        if (got > 0) {
            input.buffer.append(chunk, static_cast<size_t>(got));
            continue;
        }
        if (got < 0 && errno == EINTR) {
            if (break_pending()) {
                input.buffer.clear();
                return std::string();
            }
            continue;
        }
        if (input.buffer.empty()) return std::nullopt;
        std::string line = std::move(input.buffer);
        input.buffer.clear();
        input.overlong = false;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        return line;
    }
}

}  // namespace cmd

// The PC's display, keyboard and halt on a POSIX terminal.  Display memory
// is ours; each flush hands it to the renderer and writes what it returns
// in one write.  The keyboard is standard input in raw mode, decoded into
// key events; a halt sleeps in poll on it, on a pipe that the signal
// handlers write and on the eventfd of wake_main.

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/machine.h"
#include "platform/vt/cp437.h"
#include "platform/vt/display.h"
#include "platform/vt/key_decoder.h"
#include "platform/host/host.h"
#include "platform/posix/posix.h"
#include "platform/posix/process/broken_pipe.h"
#include "platform/posix/time/milliseconds.h"
#include "platform/print_job.h"
#include "platform/vt/renderer.h"

namespace {

using machine::KeyEvent;

constexpr int input_fd = 0, output_fd = 1;
// How long an Esc waits for the rest of a key's sequence, as vim's
// ttimeoutlen: long enough for a sequence cut in two over ssh.
// KAVORN_ESCDELAY sets it in ms.
constexpr int64_t escape_pause_default_ms = 100, escape_pause_most_ms = 10000;
constexpr int64_t report_wait_ms = 250;
constexpr int64_t stuck_output_ms = 2000;
constexpr int64_t clock_tick_ms = 55;
constexpr size_t key_capacity = 4096;
constexpr uint8_t quit_key = 0x1C;  // Ctrl+\, the terminal's Ctrl+Break

// ---- output ---------------------------------------------------------------

bool output_terminal;
bool started, finished;

// ---- keyboard -------------------------------------------------------------

KeyEvent keys[key_capacity];
size_t key_first, key_count;
bool input_terminal;
bool input_open = true;
int64_t last_byte_ms;  // when the decoder last got a byte
bool report_seen;
int64_t escape_pause_ms = escape_pause_default_ms;
const char* escape_delay_refused;  // a setting that is not a number of ms, told at the end

std::atomic<machine::BreakHook> break_hook{nullptr};  // read by signal handlers
static_assert(std::atomic<machine::BreakHook>::is_always_lock_free);
bool break_owed;  // the input ended while nobody listened

// ---- terminal mode and signals ----------------------------------------------

termios user_mode;
volatile sig_atomic_t raw_mode_on;
volatile sig_atomic_t terminal_gone;  // hung up or unwritable: nothing more is drawn
bool output_stuck;                    // an output pipe whose reader has stopped reading
volatile sig_atomic_t style_set;      // a cursor style of ours is in force
volatile sig_atomic_t resized, continued;
int signal_pipe[2] = {-1, -1};
int wake_fd = -1;

// ---- the terminal's mode ------------------------------------------------------

void enter_raw_mode() {
    if (!input_terminal) return;
    termios raw = user_mode;
    raw.c_lflag &= tcflag_t(~(ECHO | ECHONL | ICANON | IEXTEN));
    raw.c_lflag |= ISIG;
    raw.c_iflag &= tcflag_t(~(ICRNL | INLCR | IGNCR | IXON | ISTRIP));
    raw.c_oflag |= OPOST | ONLCR;
    raw.c_oflag &= tcflag_t(~(OCRNL | ONOCR | ONLRET));
    raw.c_cc[VMIN] = 0;  // a read never waits: poll does the waiting
    raw.c_cc[VTIME] = 0;
    raw.c_cc[VQUIT] = quit_key;
    raw.c_cc[VINTR] = _POSIX_VDISABLE;
    raw.c_cc[VSUSP] = _POSIX_VDISABLE;
#ifdef VDSUSP
    raw.c_cc[VDSUSP] = _POSIX_VDISABLE;
#endif
    // Not TCSAFLUSH: keys typed ahead stay keys.
    if (tcsetattr(input_fd, TCSANOW, &raw) == 0) raw_mode_on = 1;
}

void leave_raw_mode() {
    if (!raw_mode_on) return;
    tcsetattr(input_fd, terminal_gone ? TCSANOW : TCSADRAIN, &user_mode);
    raw_mode_on = 0;
}

// From a signal handler or an exit path: nothing but async-signal-safe calls.
void restore_in_haste() {
    if (output_terminal && !terminal_gone && started && !finished) {
        static const char plain[] = "\x1b[m\x1b[?25h";
        static const char with_style[] = "\x1b[m\x1b[?25h\x1b[0 q";
        if (style_set) (void)!write(output_fd, with_style, sizeof with_style - 1);
        else (void)!write(output_fd, plain, sizeof plain - 1);
    }
    if (raw_mode_on) tcsetattr(input_fd, TCSANOW, &user_mode);
    raw_mode_on = 0;
}

// ---- output -------------------------------------------------------------------

// One write; a partial one (a full terminal) is finished, but the terminal
// going away ends all drawing, and one that takes nothing for long enough
// loses this picture: it is painted whole at the next flush.  A pipe is only
// written in pieces it has room for, so that a reader that has stopped
// reading cannot hold the program for ever.
void write_out(const std::string& bytes) {
    size_t done = 0;
    int64_t waited_since = -1;
    while (done < bytes.size() && !terminal_gone) {
        size_t piece = bytes.size() - done;
        if (!output_terminal) {
            // Waited for once; while the reader stays stuck, pictures are
            // dropped at once rather than each waited for.
            pollfd room{output_fd, POLLOUT, 0};
            if (poll(&room, 1, output_stuck ? 0 : int(stuck_output_ms)) <= 0 || !(room.revents & POLLOUT)) {
                if (room.revents & (POLLERR | POLLHUP | POLLNVAL)) terminal_gone = 1;
                output_stuck = true;
                vt::renderer_forget();
                return;
            }
            output_stuck = false;
            if (piece > PIPE_BUF) piece = PIPE_BUF;
        }
        ssize_t n = write(output_fd, bytes.data() + done, piece);
        if (n > 0) {
            done += size_t(n);
            waited_since = -1;
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno == EAGAIN) {
            if (waited_since < 0) waited_since = posix::monotonic_ms();
            int64_t left = waited_since + stuck_output_ms - posix::monotonic_ms();
            pollfd p{output_fd, POLLOUT, 0};
            if (left > 0 && poll(&p, 1, int(left)) >= 0) continue;
            vt::renderer_forget();
            return;
        }
        terminal_gone = 1;  // EIO, EPIPE, or a descriptor that is not there
    }
}

void terminal_size(int& rows, int& columns) {
    rows = machine::display_rows;
    columns = machine::display_max_columns;
    winsize ws{};
    if (output_terminal && ioctl(output_fd, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) {
        rows = ws.ws_row;
        columns = ws.ws_col;
    }
}

bool output_translates_newline() {
    termios t;
    return output_terminal && tcgetattr(output_fd, &t) == 0 && (t.c_oflag & OPOST) && (t.c_oflag & ONLCR);
}

void apply_signals() {
    if (continued) {
        continued = 0;
        if (raw_mode_on) enter_raw_mode();  // the shell may have reset it
        vt::renderer_forget();
    }
    if (resized) {
        resized = 0;
        int rows, columns;
        terminal_size(rows, columns);
        vt::renderer_resize(rows, columns);
    }
}

void flush(bool handing_over) {
    if (!started || finished) return;
    apply_signals();
    if (terminal_gone) return;
    std::string bytes = vt::display_draw(handing_over);
    if (bytes.empty()) return;
    write_out(bytes);
    style_set = vt::renderer_style_changed();
}

// ---- input --------------------------------------------------------------------

void push_key(KeyEvent k) {
    if (key_count == key_capacity) return;  // reading stops before this can happen
    keys[(key_first + key_count++) % key_capacity] = k;
}

void poke();

// Also wakes the halt that may follow: the run-time looks at its flag next.
void request_break() {
    if (machine::BreakHook hook = break_hook.load()) hook();
    poke();
}

void cursor_report(int row, int column) {
    report_seen = true;
    if (!started) machine::display_set_cursor(row - 1, column - 1);
}

void end_of_input() {
    input_open = false;
    vt::key_decoder_pause();
    if (break_hook.load() != nullptr) request_break();
    else break_owed = true;
}

// What standard input has ready, without waiting.  Each byte makes at most
// two keys (Esc and the key after it), so no more is read than fits.
bool read_input() {
    if (!input_open) return false;
    size_t room = key_capacity - key_count;
    if (room < 3) return false;
    uint8_t buffer[1024];
    size_t most = std::min(sizeof buffer, (room - 1) / 2);

    pollfd p{input_fd, POLLIN, 0};
    if (poll(&p, 1, 0) <= 0) return false;
    if (p.revents & POLLNVAL) {
        end_of_input();
        return false;
    }
    ssize_t n = read(input_fd, buffer, most);
    if (n > 0) {
        vt::key_decoder_feed(buffer, size_t(n));
        last_byte_ms = posix::monotonic_ms();
        return true;
    }
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) return false;
    // A terminal in our mode reads 0 bytes when there are none; only a
    // hangup ends it.  Anything else reads 0 at its end.
    if (n == 0 && input_terminal && !(p.revents & (POLLHUP | POLLERR))) return false;
    end_of_input();
    return false;
}

// A lone Esc (or a cut sequence) once nothing has followed for a while.
// The time left until then, or -1 when nothing waits.
int64_t settle_pause() {
    if (!vt::key_decoder_holding()) return -1;
    int64_t left = last_byte_ms + escape_pause_ms - posix::monotonic_ms();
    if (left > 0) return left;
    vt::key_decoder_pause();
    return -1;
}

void drain(int fd) {
    char sink[64];
    while (fd >= 0 && read(fd, sink, sizeof sink) > 0) {
    }
}

// The answer to DSR, for a short while; keys typed meanwhile are kept.
void ask_cursor_position() {
    static const char ask[] = "\x1b[6n";
    vt::key_decoder_expect_report();
    write_out(std::string(ask, sizeof ask - 1));
    int64_t deadline = posix::monotonic_ms() + report_wait_ms;
    while (!report_seen && input_open && !terminal_gone) {
        int64_t left = deadline - posix::monotonic_ms();
        if (left <= 0) break;
        pollfd p{input_fd, POLLIN, 0};
        if (poll(&p, 1, int(left)) > 0) read_input();
    }
}

bool same_terminal() {
    struct stat in {}, out {};
    return fstat(input_fd, &in) == 0 && fstat(output_fd, &out) == 0 && in.st_rdev == out.st_rdev;
}

// ---- signals ------------------------------------------------------------------

void poke() {
    int saved = errno;
    if (signal_pipe[1] >= 0) (void)!write(signal_pipe[1], "", 1);
    errno = saved;
}

void on_break_signal(int) { request_break(); }

void on_hangup(int) {
    terminal_gone = 1;
    request_break();
}

void on_resize(int) {
    resized = 1;
    poke();
}

void on_continue(int) {
    continued = 1;
    poke();
}

void on_fatal(int sig) {
    restore_in_haste();
    signal(sig, SIG_DFL);
    raise(sig);
}

// Handlers rather than SIG_IGN, so that a launched program gets the
// default dispositions back at exec.
void install(int sig, void (*handler)(int), int flags) {
    struct sigaction a {};
    a.sa_handler = handler;
    sigemptyset(&a.sa_mask);
    a.sa_flags = flags;
    sigaction(sig, &a, nullptr);
}

void install_signal_handlers() {
    for (int sig : {SIGQUIT, SIGINT, SIGTERM}) install(sig, on_break_signal, SA_RESTART);
    install(SIGHUP, on_hangup, SA_RESTART);
    install(SIGWINCH, on_resize, SA_RESTART);
    install(SIGCONT, on_continue, SA_RESTART);
    posix::keep_broken_pipes_harmless();
    for (int sig : {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT}) install(sig, on_fatal, SA_RESETHAND | SA_NODEFER);
}

void at_exit() {
    if (started && !finished) posix::terminal_finish();
    restore_in_haste();
    if (escape_delay_refused)
        std::fprintf(stderr, "\n%s: KAVORN_ESCDELAY=%s is not a number of ms from 0 to %d; %d ms used\n",
                     program_invocation_short_name, escape_delay_refused, int(escape_pause_most_ms),
                     int(escape_pause_default_ms));
}

void read_escape_delay() {
    const char* setting = std::getenv("KAVORN_ESCDELAY");
    if (setting == nullptr || *setting == 0) return;
    char* end;
    errno = 0;
    long ms = std::strtol(setting, &end, 10);
    if (*end != 0 || errno != 0 || ms < 0 || ms > escape_pause_most_ms || !(*setting >= '0' && *setting <= '9')) {
        escape_delay_refused = setting;
        return;
    }
    escape_pause_ms = ms;
}

}  // namespace

namespace posix {

void terminal_start() {
    if (started) return;
    // A closed standard descriptor would be taken by our own pipes below.
    for (int fd = 0; fd <= 2; ++fd)
        if (fcntl(fd, F_GETFD) < 0 && errno == EBADF) open("/dev/null", O_RDWR);
    input_terminal = isatty(input_fd) && tcgetattr(input_fd, &user_mode) == 0;
    output_terminal = isatty(output_fd);
    if (pipe2(signal_pipe, O_CLOEXEC | O_NONBLOCK) != 0) signal_pipe[0] = signal_pipe[1] = -1;
    wake_fd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    install_signal_handlers();
    std::atexit(at_exit);
    read_escape_delay();

    int rows, columns;
    terminal_size(rows, columns);
    vt::display_start(columns, 0, 0);
    bool utf8 = vt::locale_is_utf8(std::getenv("LC_ALL"), std::getenv("LC_CTYPE"), std::getenv("LANG"));
    vt::key_decoder_start({push_key, request_break, cursor_report}, utf8);
    enter_raw_mode();
    vt::renderer_reset({utf8, output_translates_newline()}, rows, columns);

    if (input_terminal && output_terminal && same_terminal()) ask_cursor_position();
    started = true;
}

void terminal_hand_over() {
    flush(true);
    leave_raw_mode();
}

void terminal_take_back(bool command_ran) {
    enter_raw_mode();
    if (!command_ran) return;
    vt::display_given_away();
}

void terminal_finish() {
    if (!started || finished) return;
    flush(true);
    leave_raw_mode();
    finished = true;
}

}  // namespace posix

namespace host {

void wake_main() {
    int saved = errno;
    uint64_t one = 1;
    if (wake_fd >= 0) (void)!write(wake_fd, &one, sizeof one);
    errno = saved;
}

void display_flush() { flush(false); }

}  // namespace host

namespace machine {

bool key_waiting() {
    if (key_count == 0) read_input();
    settle_pause();
    return key_count > 0;
}

KeyEvent key_read() {
    while (!key_waiting()) cpu_halt();
    KeyEvent k = keys[key_first];
    key_first = (key_first + 1) % key_capacity;
    --key_count;
    return k;
}

// Also what the terminal has ready but we have not read; a bounded number
// of reads, so that endless input cannot keep us here.
void key_discard_all() {
    for (int reads = 0; reads < 64; ++reads) {
        key_first = key_count = 0;
        if (!read_input()) break;
    }
    key_first = key_count = 0;
}

void keyboard_set_break_hook(BreakHook hook) {
    break_hook.store(hook);
    if (hook != nullptr && break_owed) {
        break_owed = false;
        request_break();
    }
}

void cpu_halt() {
    host::display_flush();
    machine::printer_end_job();
    pollfd fds[3];
    nfds_t n = 0;
    bool watch_input = input_open && key_capacity - key_count >= 3;
    if (watch_input) fds[n++] = {input_fd, POLLIN, 0};
    if (signal_pipe[0] >= 0) fds[n++] = {signal_pipe[0], POLLIN, 0};
    if (wake_fd >= 0) fds[n++] = {wake_fd, POLLIN, 0};
    int64_t left = settle_pause();
    if (n == 0 && left < 0) left = clock_tick_ms;  // nothing to wake us: never sleep for ever
    poll(fds, n, left < 0 ? -1 : int(left));
    drain(signal_pipe[0]);
    drain(wake_fd);
    if (watch_input && fds[0].revents != 0) read_input();
    settle_pause();
}

}  // namespace machine

// The PC's display, keyboard and halt on a POSIX terminal.  Each flush
// writes what platform/vt's display memory draws, in one write.  The
// keyboard is standard input in raw mode, decoded into key events; a halt
// sleeps in poll on it, on a pipe that the signal handlers write and on the
// eventfd of wake_main.  The handlers only record: a break for the
// run-time's hook, an end that a program we run gets first, a stop that the
// main flow takes.

#include <fcntl.h>
#include <langinfo.h>
#include <locale.h>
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
#include <utility>

#include "platform/machine.h"
#include "platform/vt/display.h"
#include "platform/vt/key_decoder.h"
#include "platform/host/host.h"
#include "platform/host/real_machine.h"
#include "platform/posix/posix.h"
#include "platform/posix/process/broken_pipe.h"
#include "platform/posix/time/milliseconds.h"
#include "platform/print_job.h"
#include "platform/vt/renderer.h"

namespace {

using machine::KeyEvent;
using host::clock_tick_ms, host::key_capacity;

constexpr int input_fd = 0, output_fd = 1;
// How long an Esc waits for the rest of a key's sequence, as vim's
// ttimeoutlen: long enough for a sequence cut in two over ssh.
// KAVORN_ESCDELAY sets it in ms.
constexpr int64_t escape_pause_default_ms = 100, escape_pause_most_ms = 10000;
constexpr int64_t report_wait_ms = 250;
constexpr int64_t stuck_output_ms = 2000;
constexpr uint8_t quit_key = 0x1C;  // Ctrl+\, the terminal's Ctrl+Break

// ---- the states -----------------------------------------------------------------

// The terminal we found: what its ends are, its user's mode, and what we
// have learnt of it.  The character set and the cursor's place are asked
// only when first needed, since asking costs more than the first screen.
struct Terminal {
    bool input_is_tty, output_is_tty;
    termios user_mode;
    bool started, finished;
    bool output_stuck;  // an output pipe whose reader has stopped reading
    bool charset_known, utf8;
    bool decoder_started;  // it waits for the character set
    bool wheel_wanted;     // by the program, also while a launched one has the terminal
    bool awaiting_report;  // the cursor question is out
    bool report_seen;
    int report_row, report_column;  // 1-based, as the terminal tells them
} tty;

// Keys decoded and not yet taken, and the input they come from.
struct Keyboard {
    KeyEvent keys[key_capacity];
    size_t first, count;
    bool input_open = true;
    int64_t last_byte_ms;  // when the decoder last got a byte
    int64_t escape_pause_ms = escape_pause_default_ms;
    const char* escape_delay_refused;  // a setting that is not a number of ms, told at the end
    // Bytes still to read that a launched command's line mode took in, with
    // the CR of Enter made LF there.
    int line_mode_bytes;
    // The last read took all there was; the halt that follows looks again,
    // so the look for keys before it need not.
    bool drained;
} keyboard;

// What the signal handlers read and write (only these), and the
// descriptors that end a halt.
struct Signals {
    std::atomic<machine::BreakHook> break_hook{nullptr};
    volatile sig_atomic_t raw_mode_on;
    volatile sig_atomic_t terminal_gone;  // hung up or unwritable: nothing more is drawn
    volatile sig_atomic_t style_set;      // a cursor style of ours is in force
    volatile sig_atomic_t wheel_reported;  // the terminal reports the mouse to us
    volatile sig_atomic_t resized, continued;
    volatile sig_atomic_t stop_asked;  // SIGTSTP with no program of ours running
    // A break that came while nobody listened (the input's end, a termination
    // asked for), given to the run-time's hook once it is back.
    volatile sig_atomic_t break_owed;
    volatile sig_atomic_t termination;   // SIGTERM or SIGHUP came: the process is to end
    volatile sig_atomic_t program_pid;   // a program we run, which a termination reaches first
    volatile sig_atomic_t ending_asked;  // counts breaks and terminations: a wait ends at one
    volatile sig_atomic_t write_fd = 1;  // the terminal's output, blocking until a wait must end
    int pipe[2] = {-1, -1};  // written by the handlers
    int wake_fd = -1;        // written by wake_main
} signals;
static_assert(std::atomic<machine::BreakHook>::is_always_lock_free);

// ---- the terminal's mode ------------------------------------------------------

void enter_raw_mode() {
    if (!tty.input_is_tty) return;
    termios raw = tty.user_mode;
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
    if (tcsetattr(input_fd, TCSANOW, &raw) == 0) signals.raw_mode_on = 1;
}

// After the output has gone out, unless the terminal takes nothing more (or
// a break or a termination stops that wait).
void leave_raw_mode() {
    if (!signals.raw_mode_on) return;
    bool drain = !signals.terminal_gone && !tty.output_stuck;
    if (!drain || tcsetattr(input_fd, TCSADRAIN, &tty.user_mode) != 0) tcsetattr(input_fd, TCSANOW, &tty.user_mode);
    signals.raw_mode_on = 0;
}

constexpr char mouse_on[] = "\x1b[?1000h\x1b[?1006h";  // button events, SGR form
constexpr char mouse_off[] = "\x1b[?1006l\x1b[?1000l";

// From a signal handler or an exit path: nothing but async-signal-safe calls.
void restore_in_haste() {
    if (tty.output_is_tty && !signals.terminal_gone && signals.wheel_reported)
        (void)!write(output_fd, mouse_off, sizeof mouse_off - 1);
    signals.wheel_reported = 0;
    if (tty.output_is_tty && !signals.terminal_gone && tty.started && !tty.finished) {
        static const char plain[] = "\x1b[m\x1b[?25h";
        static const char with_style[] = "\x1b[m\x1b[?25h\x1b[0 q";
        if (signals.style_set) (void)!write(signals.write_fd, with_style, sizeof with_style - 1);
        else (void)!write(signals.write_fd, plain, sizeof plain - 1);
    }
    if (signals.raw_mode_on) tcsetattr(input_fd, TCSANOW, &tty.user_mode);
    signals.raw_mode_on = 0;
}

// ---- output -------------------------------------------------------------------

// Once a break or a termination has come while a write waited, the
// terminal is written through a descriptor of our own that never waits
// (O_NONBLOCK on descriptor 1 would be the shell's too), so that a terminal
// that takes nothing more costs pictures, not the end.
void write_without_waiting() {
    if (signals.write_fd != output_fd) return;
    const char* name = ttyname(output_fd);
    int fd = name != nullptr ? open(name, O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC) : -1;
    if (fd >= 0) signals.write_fd = fd;
    else signals.terminal_gone = 1;  // no wait could be bounded: nothing more is drawn
}

// The picture could not be written whole: it is painted anew next time.
void drop_picture() {
    tty.output_stuck = true;
    vt::renderer_forget();
}

// One write; a partial one (a full terminal) is finished, but the terminal
// going away ends all drawing, and one that takes nothing for long enough
// loses this picture (and later ones are dropped at once until it takes
// again).  A pipe is only written in pieces it has room for, so that a
// reader that has stopped reading cannot hold the program for ever.
void write_out(const std::string& bytes) {
    size_t done = 0;
    int64_t waited_since = -1;
    sig_atomic_t endings = signals.ending_asked;
    while (done < bytes.size() && !signals.terminal_gone) {
        size_t piece = bytes.size() - done;
        if (!tty.output_is_tty) {
            pollfd room{output_fd, POLLOUT, 0};
            if (poll(&room, 1, tty.output_stuck ? 0 : int(stuck_output_ms)) <= 0 || !(room.revents & POLLOUT)) {
                if (room.revents & (POLLERR | POLLHUP | POLLNVAL)) signals.terminal_gone = 1;
                drop_picture();
                return;
            }
            if (piece > PIPE_BUF) piece = PIPE_BUF;
        }
        ssize_t n = write(signals.write_fd, bytes.data() + done, piece);
        if (n > 0) {
            done += size_t(n);
            waited_since = -1;
            tty.output_stuck = false;
        } else if (n < 0 && errno == EAGAIN) {
            if (waited_since < 0) waited_since = posix::monotonic_ms();
            int64_t left = tty.output_stuck ? 0 : waited_since + stuck_output_ms - posix::monotonic_ms();
            pollfd p{signals.write_fd, POLLOUT, 0};
            if (left <= 0 || poll(&p, 1, int(left)) < 0) {
                drop_picture();
                return;
            }
        } else if (!(n < 0 && errno == EINTR)) {
            signals.terminal_gone = 1;  // EIO, EPIPE, or a descriptor that is not there
        }
        if (signals.ending_asked != endings && tty.output_is_tty) write_without_waiting();
    }
}

void terminal_size(int& rows, int& columns) {
    rows = machine::display_rows;
    columns = machine::display_max_columns;
    winsize ws{};
    if (tty.output_is_tty && ioctl(output_fd, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) {
        rows = ws.ws_row;
        columns = ws.ws_col;
    }
}

bool output_translates_newline() {
    termios t;
    return tty.output_is_tty && tcgetattr(output_fd, &t) == 0 && (t.c_oflag & OPOST) && (t.c_oflag & ONLCR);
}

// The locale's character set, asked of the C library once it matters, and
// told to the renderer.  Only LC_CTYPE is loaded, and the program's own
// locale is put back to "C", so that nothing else in it changes with the
// user's locale.
bool locale_utf8() {
    if (!tty.charset_known) {
        tty.charset_known = true;
        tty.utf8 = setlocale(LC_CTYPE, "") != nullptr && std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
        setlocale(LC_CTYPE, "C");
        vt::renderer_set_kind({tty.utf8, output_translates_newline()});
    }
    return tty.utf8;
}

void push_key(KeyEvent k);

// True when a tool's display has taken a new size: the tool draws it anew
// before it is worth showing.
bool apply_signals() {
    if (signals.continued) {
        signals.continued = 0;
        if (signals.raw_mode_on) enter_raw_mode();  // the shell may have reset it
        vt::renderer_forget();
        signals.resized = 1;  // a resize while stopped went to the shell, not to us
    }
    if (!signals.resized) return false;
    signals.resized = 0;
    int rows, columns;
    terminal_size(rows, columns);
    vt::renderer_resize(rows, columns);
    if (!vt::display_terminal_size(rows, columns)) return false;
    push_key({0, machine::scan_display_resized});
    return true;
}

void flush(bool handing_over) {
    if (!tty.started || tty.finished) return;
    if (apply_signals() && !handing_over) return;
    if (signals.terminal_gone) return;
    if (!tty.charset_known && vt::display_needs_charset()) locale_utf8();
    std::string bytes = vt::display_draw(handing_over);
    if (bytes.empty()) return;
    write_out(bytes);
    signals.style_set = vt::renderer_style_changed();
}

// ---- input --------------------------------------------------------------------

void push_key(KeyEvent k) {
    if (keyboard.count == key_capacity) return;  // reading stops before this can happen
    keyboard.keys[(keyboard.first + keyboard.count++) % key_capacity] = k;
}

void poke();

// Also wakes the halt that may follow: the run-time looks at its flag next.
void request_break() {
    if (machine::BreakHook hook = signals.break_hook.load()) hook();
    poke();
}

void cursor_report(int row, int column) {
    if (!tty.awaiting_report) return;
    tty.report_seen = true;
    tty.report_row = row;
    tty.report_column = column;
}

// The decoder starts with the first byte it is given, when the character
// set is asked.
void start_decoder() {
    if (tty.decoder_started) return;
    tty.decoder_started = true;
    vt::key_decoder_start({push_key, request_break, cursor_report}, locale_utf8());
    vt::key_decoder_expect_mouse(tty.wheel_wanted);
}

bool decoder_holding() { return tty.decoder_started && vt::key_decoder_holding(); }

void end_of_input() {
    keyboard.input_open = false;
    if (tty.decoder_started) vt::key_decoder_pause();
    if (signals.break_hook.load() != nullptr) request_break();
    else signals.break_owed = true;
}

bool input_has_room() { return keyboard.input_open && key_capacity - keyboard.count >= 3; }

// Reads what standard input has ready, as poll has just reported it
// (`revents`).  Each byte makes at most two keys (Esc and the key after
// it), so no more is read than fits.
bool read_ready_input(short revents) {
    if (!input_has_room()) return false;
    if (revents & POLLNVAL) {
        end_of_input();
        return false;
    }
    uint8_t buffer[1024];
    size_t most = std::min(sizeof buffer, (key_capacity - keyboard.count - 1) / 2);
    ssize_t n = read(input_fd, buffer, most);
    keyboard.drained = n >= 0 && size_t(n) < most;
    for (ssize_t i = 0; i < n && keyboard.line_mode_bytes > 0; ++i, --keyboard.line_mode_bytes)
        if (buffer[i] == '\n') buffer[i] = '\r';
    if (n > 0) {
        start_decoder();
        vt::key_decoder_feed(buffer, size_t(n));
        keyboard.last_byte_ms = posix::monotonic_ms();
        return true;
    }
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) return false;
    // A terminal in our mode reads 0 bytes when there are none; only a
    // hangup ends it.  Anything else reads 0 at its end.
    if (n == 0 && tty.input_is_tty && !(revents & (POLLHUP | POLLERR))) return false;
    end_of_input();
    return false;
}

// What standard input has ready, without waiting: a pipe's read would wait.
bool read_input() {
    if (!input_has_room()) return false;
    pollfd p{input_fd, POLLIN, 0};
    if (poll(&p, 1, 0) <= 0) return false;
    return read_ready_input(p.revents);
}

// A lone Esc (or a cut sequence) once nothing has followed for a while.
// The time left until then, or -1 when nothing waits.
int64_t settle_pause() {
    if (!decoder_holding()) return -1;
    int64_t left = keyboard.last_byte_ms + keyboard.escape_pause_ms - posix::monotonic_ms();
    if (left > 0) return left;
    vt::key_decoder_pause();
    return -1;
}

void drain(int fd) {
    char sink[64];
    while (fd >= 0 && read(fd, sink, sizeof sink) > 0) {
    }
}

bool same_terminal() {
    struct stat in {}, out {};
    return fstat(input_fd, &in) == 0 && fstat(output_fd, &out) == 0 && in.st_rdev == out.st_rdev;
}

// Where the terminal's cursor stands, by DSR, for a short while; keys typed
// meanwhile are kept.  Asked when the run-time first wants the cursor it
// has not set itself; left at the top left when no answer comes.
void ask_cursor_position(int& row, int& column) {
    if (!tty.input_is_tty || !tty.output_is_tty || !same_terminal()) return;
    static const char ask[] = "\x1b[6n";
    start_decoder();
    vt::key_decoder_expect_report();
    tty.awaiting_report = true;
    sig_atomic_t endings = signals.ending_asked;
    write_out(std::string(ask, sizeof ask - 1));
    int64_t deadline = posix::monotonic_ms() + report_wait_ms;
    while (!tty.report_seen && keyboard.input_open && !signals.terminal_gone && signals.ending_asked == endings) {
        int64_t left = deadline - posix::monotonic_ms();
        if (left <= 0) break;
        pollfd p{input_fd, POLLIN, 0};
        if (poll(&p, 1, int(left)) > 0) read_ready_input(p.revents);
    }
    tty.awaiting_report = false;
    if (!tty.report_seen) return;
    row = tty.report_row - 1;
    column = tty.report_column - 1;
}

// ---- signals ------------------------------------------------------------------

void poke() {
    int saved = errno;
    if (signals.pipe[1] >= 0) (void)!write(signals.pipe[1], "", 1);
    errno = saved;
}

void on_break_signal(int) {
    signals.ending_asked = signals.ending_asked + 1;
    request_break();
}

// The process is to end: a break while the run-time listens; while a
// program of ours runs, that program gets the signal first, and we end when
// it has; before the run-time listens, a break kept for it.
void on_termination(int sig) {
    if (sig == SIGHUP) signals.terminal_gone = 1;
    signals.termination = sig;
    signals.ending_asked = signals.ending_asked + 1;
    int saved = errno;
    if (signals.program_pid > 0) kill(signals.program_pid, sig);
    errno = saved;
    if (signals.break_hook.load() == nullptr) signals.break_owed = 1;
    request_break();
}

void on_stop(int) {
    signals.stop_asked = 1;
    poke();
}

void on_resize(int) {
    signals.resized = 1;
    poke();
}

void on_continue(int) {
    signals.continued = 1;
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

// No SA_RESTART for the breaks, the terminations and the stop: a call that
// waits returns with EINTR, and every wait looks whether to go on.
void install_signal_handlers() {
    for (int sig : {SIGQUIT, SIGINT}) install(sig, on_break_signal, 0);
    for (int sig : {SIGTERM, SIGHUP}) install(sig, on_termination, 0);
    struct sigaction stop {};
    if (sigaction(SIGTSTP, nullptr, &stop) == 0 && stop.sa_handler != SIG_IGN) install(SIGTSTP, on_stop, 0);
    install(SIGWINCH, on_resize, SA_RESTART);
    install(SIGCONT, on_continue, SA_RESTART);
    posix::keep_broken_pipes_harmless();
    for (int sig : {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT}) install(sig, on_fatal, SA_RESETHAND | SA_NODEFER);
}

// Asked to stop with no program of ours running: the terminal is handed
// back as for a launch, we stop, and once continued we take it again and
// paint it whole.  The kernel drops the stop where nobody could continue
// us (an orphaned process group).
void stop_when_asked() {
    if (!signals.stop_asked) return;
    signals.stop_asked = 0;
    vt::display_stop();
    posix::terminal_hand_over();
    struct sigaction standard {}, ours {};
    standard.sa_handler = SIG_DFL;
    sigemptyset(&standard.sa_mask);
    sigaction(SIGTSTP, &standard, &ours);
    raise(SIGTSTP);
    sigaction(SIGTSTP, &ours, nullptr);
    posix::terminal_take_back(false);
    vt::display_resume();
    vt::renderer_forget();
}

void at_exit() {
    if (tty.started && !tty.finished) posix::terminal_finish();
    restore_in_haste();
    if (keyboard.escape_delay_refused)
        std::fprintf(stderr, "\n%s: KAVORN_ESCDELAY=%s is not a number of ms from 0 to %d; %d ms used\n",
                     program_invocation_short_name, keyboard.escape_delay_refused, int(escape_pause_most_ms),
                     int(escape_pause_default_ms));
}

void read_escape_delay() {
    const char* setting = std::getenv("KAVORN_ESCDELAY");
    if (setting == nullptr || *setting == 0) return;
    char* end;
    errno = 0;
    long ms = std::strtol(setting, &end, 10);
    if (*end != 0 || errno != 0 || ms < 0 || ms > escape_pause_most_ms || !(*setting >= '0' && *setting <= '9')) {
        keyboard.escape_delay_refused = setting;
        return;
    }
    keyboard.escape_pause_ms = ms;
}

}  // namespace

namespace posix {

void terminal_start() {
    if (tty.started) return;
    // A closed standard descriptor would be taken by our own pipes below.
    for (int fd = 0; fd <= 2; ++fd)
        if (fcntl(fd, F_GETFD) < 0 && errno == EBADF) open("/dev/null", O_RDWR);
    tty.input_is_tty = isatty(input_fd) && tcgetattr(input_fd, &tty.user_mode) == 0;
    tty.output_is_tty = isatty(output_fd);
    if (pipe2(signals.pipe, O_CLOEXEC | O_NONBLOCK) != 0) signals.pipe[0] = signals.pipe[1] = -1;
    signals.wake_fd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    install_signal_handlers();
    std::atexit(at_exit);
    read_escape_delay();

    int rows, columns;
    terminal_size(rows, columns);
    vt::display_start(columns, 0, 0);
    vt::display_terminal_size(rows, columns);
    vt::display_cursor_asked_later(ask_cursor_position);
    enter_raw_mode();
    // ASCII until the character set is asked: the first draw that shows
    // anything else asks it.
    vt::renderer_reset({false, output_translates_newline()}, rows, columns);
    tty.started = true;
}

void terminal_hand_over() {
    flush(true);
    bool wheel = tty.wheel_wanted;
    machine::keyboard_report_wheel(false);
    tty.wheel_wanted = wheel;
    leave_raw_mode();
}

void terminal_take_back(bool command_ran) {
    // Keys typed while the command ran wait in the terminal.  Those its line
    // mode took in have had the CR of Enter made LF (ICRNL), and are taken
    // in order as the keys they were: there an LF is Enter.  In that mode
    // only whole lines are counted, and the part line after them holds no LF.
    termios now;
    int queued = 0;
    keyboard.line_mode_bytes = 0;
    keyboard.drained = false;  // keys may have come while it was away
    if (tty.input_is_tty && tcgetattr(input_fd, &now) == 0 && (now.c_iflag & ICRNL) && !(now.c_iflag & INLCR) &&
        ioctl(input_fd, FIONREAD, &queued) == 0)
        keyboard.line_mode_bytes = queued;
    enter_raw_mode();
    if (tty.wheel_wanted) machine::keyboard_report_wheel(true);
    if (!command_ran) return;
    vt::display_given_away();
}

void program_running(int pid, bool) {
    signals.program_pid = pid;
    if (pid > 0 && signals.termination) kill(pid, signals.termination);  // it came as the program started
}

bool termination_asked() { return signals.termination != 0; }

sig_atomic_t endings_asked() { return signals.ending_asked; }

void terminal_finish() {
    if (!tty.started || tty.finished) return;
    machine::keyboard_report_wheel(false);
    vt::display_end();
    flush(true);
    if (tty.output_is_tty && !signals.terminal_gone && vt::display_ends_mid_line()) write_out("\r\n");
    leave_raw_mode();
    tty.finished = true;
}

}  // namespace posix

namespace host {

void wake_main() {
    int saved = errno;
    uint64_t one = 1;
    if (signals.wake_fd >= 0) (void)!write(signals.wake_fd, &one, sizeof one);
    errno = saved;
}

void display_flush() { flush(false); }

}  // namespace host

namespace machine {

bool key_waiting() {
    if (keyboard.count == 0 && !std::exchange(keyboard.drained, false)) read_input();
    settle_pause();
    return keyboard.count > 0;
}

KeyEvent key_read() {
    while (!key_waiting()) cpu_halt();
    KeyEvent k = keyboard.keys[keyboard.first];
    keyboard.first = (keyboard.first + 1) % key_capacity;
    --keyboard.count;
    return k;
}

// Also what the terminal has ready but we have not read; a bounded number
// of reads, so that endless input cannot keep us here.
void key_discard_all() {
    for (int reads = 0; reads < 64; ++reads) {
        keyboard.first = keyboard.count = 0;
        if (!read_input()) break;
    }
    keyboard.first = keyboard.count = 0;
}

void keyboard_report_wheel(bool on) {
    tty.wheel_wanted = on;
    if (tty.decoder_started) vt::key_decoder_expect_mouse(on);
    if (!tty.output_is_tty || signals.terminal_gone || bool(signals.wheel_reported) == on) return;
    if (on) write_out(std::string(mouse_on, sizeof mouse_on - 1));
    else write_out(std::string(mouse_off, sizeof mouse_off - 1));
    signals.wheel_reported = on;
}

void keyboard_set_break_hook(BreakHook hook) {
    signals.break_hook.store(hook);
    if (hook != nullptr && signals.break_owed) {
        signals.break_owed = false;
        request_break();
    }
}

// Most terminals send nothing for Ctrl+Break itself.
const char* keyboard_break_keys() { return "Ctrl+\\ (Ctrl+Break)"; }

void cpu_halt() {
    stop_when_asked();
    size_t keys_before = keyboard.count;
    host::display_flush();
    if (keyboard.count > keys_before) return;  // a tool's display has a new size: the tool draws first
    machine::printer_end_job();
    // Only what poll reports is read: a key costs the poll and its read.
    pollfd fds[3];
    pollfd *input = nullptr, *signal_pipe = nullptr, *wake = nullptr;
    nfds_t n = 0;
    if (input_has_room()) fds[n] = {input_fd, POLLIN, 0}, input = &fds[n++];
    if (signals.pipe[0] >= 0) fds[n] = {signals.pipe[0], POLLIN, 0}, signal_pipe = &fds[n++];
    if (signals.wake_fd >= 0) fds[n] = {signals.wake_fd, POLLIN, 0}, wake = &fds[n++];
    int64_t left = settle_pause();
    if (n == 0 && left < 0) left = clock_tick_ms;  // nothing to wake us: never sleep for ever
    keyboard.drained = false;
    poll(fds, n, left < 0 ? -1 : int(left));
    if (signal_pipe && signal_pipe->revents != 0) drain(signals.pipe[0]);
    if (wake && wake->revents != 0) drain(signals.wake_fd);
    stop_when_asked();
    if (input && input->revents != 0) read_ready_input(input->revents);
    settle_pause();
}

}  // namespace machine

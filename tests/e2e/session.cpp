// The program in a pseudo-terminal, its output through libvterm.

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <vterm.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "harness.h"
#include "platform/vt/cp437.h"

namespace e2e {

namespace {

using Clock = std::chrono::steady_clock;

// How long one poll may sleep before the predicate of a wait is looked at
// again, for predicates that no output announces (a file appearing).
constexpr Timeout recheck_interval{20};
// After the program is reaped, how long to go on reading for output that a
// child it left behind may still hold the terminal open for.
constexpr Timeout reap_grace{1000};

// Takes the error number as an argument, so the caller reads errno at the throw, before building
// the string can change it.
std::string errno_text(const char* what, int error) {
    return std::string(what) + ": " + std::strerror(error);
}

// Length of the incomplete UTF-8 sequence at the end of data, 0 when it
// ends on a character boundary.  libvterm 0.1.4 turns a character split
// between two writes into U+FFFD, so such a tail waits for the next read.
size_t incomplete_utf8_tail(const std::string& data) {
    // For a tail of E2 94, back=1 sees the continuation byte 94 and moves on, then back=2 sees E2,
    // which needs 3 bytes; 3 > 2, so 2 bytes are held back. Three bytes back is far enough,
    // because a four-byte character lacking its last byte has its lead byte there.
    size_t n = data.size();
    for (size_t back = 1; back <= 3 && back <= n; ++back) {
        unsigned char b = static_cast<unsigned char>(data[n - back]);
        if ((b & 0xC0) == 0x80) continue;  // a continuation byte: look further back
        size_t need = (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : (b & 0xF8) == 0xF0 ? 4 : 1;
        return need > back ? back : 0;
    }
    return 0;
}

// Encodes one code point by its range. U+2554 falls in the three-byte branch: E0|2, 80|15, 80|14
// gives E2 95 94.
void append_utf8(std::string& out, uint32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

std::string trim_right(std::string s) {
    // On a line of blanks, or an empty one, find_last_not_of returns npos; npos + 1 wraps to 0, so
    // the whole string is erased.
    s.erase(s.find_last_not_of(' ') + 1);
    return s;
}

// Copies the settings field by field, the control characters and both speeds included, so that the
// mode before the program ran can be compared with the mode after it.
TerminalMode copy_mode(const termios& t) {
    TerminalMode m;
    m.iflag = t.c_iflag;
    m.oflag = t.c_oflag;
    m.cflag = t.c_cflag;
    m.lflag = t.c_lflag;
    m.cc.assign(t.c_cc, t.c_cc + NCCS);
    m.ispeed = cfgetispeed(&t);
    m.ospeed = cfgetospeed(&t);
    return m;
}

// Returns the palette index of a cell's colour, or -1 for the terminal's default. The default test
// comes first, so that a default colour is reported as -1 whatever index or RGB value it also
// carries.
int color_index(const VTermColor& c, bool foreground) {
    if (foreground ? VTERM_COLOR_IS_DEFAULT_FG(&c) : VTERM_COLOR_IS_DEFAULT_BG(&c)) return -1;
    if (VTERM_COLOR_IS_INDEXED(&c)) return c.indexed.idx;
    return -2;  // a direct RGB colour: no palette index
}

}  // namespace

// Holds the running program and the terminal that shows its output. Control goes through pump():
// it writes the queued input, polls the pty master and the pidfd, passes output through feed()
// into libvterm, and notes the program's end. libvterm calls back into this object during feed(),
// recording cursor and mouse changes and bells and queueing terminal replies in to_program. There
// is no reader thread, so the screen and the state change only while a Session call pumps.
struct Session::Impl {
    // The program's process id. It is also its process group, as the child calls setsid(), which
    // is why kill(-pid) reaches children that stayed in the group.
    pid_t pid = -1;
    int master = -1;
    // Becomes readable when the program ends, which lets one poll wait for output and for the end
    // together.
    int pidfd = -1;
    // The write end of the program's standard input, or -1 when its input is the terminal or
    // close_stdin() has been called.
    int stdin_pipe = -1;
    bool output_cp437 = false;
    bool output_ended = false;  // EIO on the master: every slave closed
    bool reaped = false;
    // Has a meaning once reaped is true; the grace period in finished() counts from here.
    Clock::time_point reaped_at;
    int wait_status = 0;
    TerminalMode before;

    VTerm* vt = nullptr;
    VTermScreen* vscreen = nullptr;
    int rows = 0, columns = 0;
    bool cursor_visible = true;
    bool mouse_reported = false;
    int bells = 0;
    std::vector<CursorChange> cursor_changes;

    std::string held;        // an incomplete UTF-8 tail
    std::string to_program;  // typed bytes and terminal replies not yet written
    // Raw bytes read from the master. bytes_fed below counts the UTF-8 handed to libvterm, so the
    // two differ while a tail is held back or when CP437 is converted.
    uint64_t bytes_total = 0;
    uint64_t bytes_fed = 0;
    Clock::time_point last_output = Clock::now();

    Impl() = default;
    // Not copyable: the object owns descriptors and a child process, and libvterm keeps its
    // address for the callbacks.
    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;

    // Also runs when the constructor gives up half-way.
    ~Impl() {
        // Skipped once the program is reaped and the terminal closed, as the number may then
        // belong to another group.
        if (pid > 0 && !(reaped && output_ended)) kill(-pid, SIGKILL);  // leftovers of the group too
        if (pid > 0 && !reaped) {
            // The group may not exist yet if the child has not reached setsid(), so the process
            // itself is killed as well. The waitpid then cannot block for long and leaves no
            // zombie.
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        if (stdin_pipe >= 0) close(stdin_pipe);
        if (pidfd >= 0) close(pidfd);
        if (master >= 0) close(master);
        if (vt) vterm_free(vt);
    }

    std::vector<std::string> snapshot() const {
        std::vector<std::string> lines;
        for (int r = 1; r <= rows; ++r) lines.push_back(trim_right(row_cells(r)));
        return lines;
    }

    // Joins the cells of row r, counted from 1, into UTF-8, padding empty cells with blanks. The
    // string's length is in bytes, so an offset in it is not a column once the row holds anything
    // beyond ASCII.
    std::string row_cells(int r) const {
        std::string out;
        for (int c = 1; c <= columns; ++c) {
            VTermScreenCell cell;
            vterm_screen_get_cell(vscreen, VTermPos{r - 1, c - 1}, &cell);
            // The wide glyph was added from its left cell, so a blank here would push the rest of
            // the row one place to the right.
            if (cell.chars[0] == static_cast<uint32_t>(-1)) continue;  // right half of a wide glyph
            if (cell.chars[0] == 0) {
                out += ' ';
                continue;
            }
            for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && cell.chars[i]; ++i) append_utf8(out, cell.chars[i]);
        }
        return out;
    }

    // Counted from 0 as in libvterm; callers add 1 for the rows and columns that tests use.
    VTermPos cursor() const {
        VTermPos pos;
        vterm_state_get_cursorpos(vterm_obtain_state(vt), &pos);
        return pos;
    }

    // Runs inside vterm_input_write, so the snapshot shows the screen at the very moment the
    // cursor was shown or hidden, not after the rest of the chunk. bytes_fed still has its value
    // from before that chunk.
    static int on_settermprop(VTermProp prop, VTermValue* value, void* user) {
        auto* self = static_cast<Impl*>(user);
        if (prop == VTERM_PROP_CURSORVISIBLE) {
            self->cursor_visible = value->boolean;
            VTermPos pos = self->cursor();
            self->cursor_changes.push_back(
                CursorChange{self->cursor_visible, pos.row + 1, pos.col + 1, self->bytes_fed, self->snapshot()});
        }
        if (prop == VTERM_PROP_MOUSE) self->mouse_reported = value->number != VTERM_PROP_MOUSE_NONE;
        return 1;
    }

    static int on_bell(void* user) {
        ++static_cast<Impl*>(user)->bells;
        return 1;
    }

    // Terminal replies (DSR's cursor report) come out inside
    // vterm_input_write; they are queued and written once it has returned.
    static void on_output(const char* bytes, size_t len, void* user) {
        static_cast<Impl*>(user)->to_program.append(bytes, len);
    }

    // The entries are matched by position with the fields of VTermScreenCallbacks: settermprop is
    // fourth and bell fifth.
    static constexpr VTermScreenCallbacks screen_callbacks = {
        nullptr, nullptr, nullptr, &Impl::on_settermprop, &Impl::on_bell, nullptr, nullptr, nullptr,
    };

    // The size is stored first because the reset at the end can call on_settermprop, which takes a
    // snapshot from rows, columns and vscreen.
    void start_terminal(int r, int c) {
        rows = r;
        columns = c;
        vt = vterm_new(rows, columns);
        vterm_set_utf8(vt, 1);
        vterm_output_set_callback(vt, &Impl::on_output, this);
        vscreen = vterm_obtain_screen(vt);
        vterm_screen_enable_altscreen(vscreen, 1);
        vterm_screen_set_callbacks(vscreen, &screen_callbacks, this);
        vterm_screen_reset(vscreen, 1);  // after the callbacks: the first cursor state is reported
    }

    // Converts output to UTF-8 where needed and passes on whole characters, keeping a split one in
    // held. If a read ends in E2 95, those two bytes stay back and go out together with the 94
    // that starts the next read.
    void feed(const char* data, size_t len) {
        bytes_total += len;
        last_output = Clock::now();
        if (output_cp437) {
            for (size_t i = 0; i < len; ++i) {
                uint8_t b = static_cast<uint8_t>(data[i]);
                if (b < 0x80) held += static_cast<char>(b);
                else held += vt::cp437_utf8(b);
            }
        } else {
            held.append(data, len);
        }
        size_t complete = held.size() - incomplete_utf8_tail(held);
        if (complete == 0) return;
        vterm_input_write(vt, held.data(), complete);
        bytes_fed += complete;
        held.erase(0, complete);
    }

    // Writes as much as the terminal takes. On EAGAIN the rest stays queued, and pump() then polls
    // for POLLOUT as well.
    void flush_to_program() {
        while (!to_program.empty() && !output_ended) {
            ssize_t n = write(master, to_program.data(), to_program.size());
            if (n > 0) {
                to_program.erase(0, static_cast<size_t>(n));
            } else if (n < 0 && errno == EINTR) {
                continue;
            } else if (n < 0 && errno == EAGAIN) {
                return;
            } else {
                to_program.clear();  // the terminal is gone: nobody reads it
            }
        }
    }

    // Reads until EAGAIN, which relies on the master being non-blocking; on a blocking one this
    // loop would hang after the last byte. The final flush sends the replies that the output has
    // just drawn from the terminal.
    void read_master() {
        char buf[65536];
        for (;;) {
            ssize_t n = read(master, buf, sizeof buf);
            if (n > 0) {
                feed(buf, static_cast<size_t>(n));
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && errno == EAGAIN) break;
            // EIO once the last slave is closed, after all output before it.
            output_ended = true;
            // No further read will complete the tail, so it is handed over as it is and counted.
            if (!held.empty()) {
                vterm_input_write(vt, held.data(), held.size());
                bytes_fed += held.size();
                held.clear();
            }
            break;
        }
        flush_to_program();
    }

    // Collects the exit status without blocking. Once it has succeeded the pid may be reused, so
    // code that signals the program checks reaped first.
    void reap() {
        if (reaped) return;
        int st = 0;
        pid_t r = waitpid(pid, &st, WNOHANG);
        if (r == pid) {
            reaped = true;
            reaped_at = Clock::now();
            wait_status = st;
        }
    }

    // One round: write what is queued, wait up to `timeout` for output or
    // the program's end, read all there is.
    void pump(Timeout timeout) {
        flush_to_program();
        pollfd fds[2];
        int n = 0;
        int master_slot = -1, pid_slot = -1;
        if (!output_ended) {
            master_slot = n;
            // POLLOUT is asked for only while input is queued; a master that can take bytes would
            // otherwise make each poll return at once.
            fds[n++] = pollfd{master, static_cast<short>(POLLIN | (to_program.empty() ? 0 : POLLOUT)), 0};
        }
        if (!reaped) {
            pid_slot = n;
            fds[n++] = pollfd{pidfd, POLLIN, 0};
        }
        // With the program reaped and the terminal closed there is nothing to poll, and this
        // returns without sleeping. Loops around pump() therefore need an exit of their own, such
        // as finished().
        if (n == 0) return;
        int ready = poll(fds, static_cast<nfds_t>(n), static_cast<int>(timeout.count()));
        // A time-out or an interrupted poll ends the round with nothing done; the callers loop and
        // look at their own deadline.
        if (ready <= 0) return;
        // The output first: everything written before the end is shown.
        if (master_slot >= 0 && fds[master_slot].revents) read_master();
        if (pid_slot >= 0 && fds[pid_slot].revents) reap();
    }

    // Nothing more can happen once the program is gone and its terminal
    // closed (or a leftover child has held it past the grace).
    bool finished() const {
        // With a leftover child holding the terminal, a program reaped at t counts as finished
        // from t + 1000 ms; with the terminal closed, it does so at once.
        return reaped && (output_ended || Clock::now() - reaped_at >= reap_grace);
    }

    // Until the program is reaped this returns a default ExitStatus, which is neither exited nor
    // signalled.
    ExitStatus status() const {
        ExitStatus s;
        if (!reaped) return s;
        if (WIFEXITED(wait_status)) {
            s.exited = true;
            s.code = WEXITSTATUS(wait_status);
        } else if (WIFSIGNALED(wait_status)) {
            s.signal = WTERMSIG(wait_status);
        }
        return s;
    }
};

namespace {

// What the child sends through the report pipe when it cannot start the program. The stage is the
// index into the constructor's table of stage names.
struct ChildFailure {
    int stage;  // 0 chdir, 1 exec, 2 terminal
    int error;
};

[[noreturn]] void child_fail(int report, int stage) {
    // errno is saved before write() can change it. _exit then skips the exit handlers and stdio
    // buffers inherited from the test process, which must not run or be flushed twice.
    ChildFailure f{stage, errno};
    ssize_t ignored = write(report, &f, sizeof f);
    (void)ignored;
    _exit(127);
}

// Between fork and exec: async-signal-safe calls on prepared data only.
[[noreturn]] void run_child(int slave, int stdin_fd, int report, const char* directory, char* const* argv,
                            char* const* envp) {
    auto fail = [report](int stage) { child_fail(report, stage); };
    // setsid() comes first, since only a session leader without a terminal can take one as its
    // controlling terminal.
    if (setsid() < 0 || ioctl(slave, TIOCSCTTY, 0) < 0) fail(2);
    // The copies made by dup2 do not inherit close-on-exec, so 0, 1 and 2 survive the exec
    // although their originals are closed by it.
    if (dup2(stdin_fd, 0) < 0 || dup2(slave, 1) < 0 || dup2(slave, 2) < 0) fail(2);
    // Nothing of the test process leaks into the program.
    syscall(SYS_close_range, 3U, ~0U, 4U /* CLOSE_RANGE_CLOEXEC */);
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    // An ignored signal stays ignored across exec, and so does the signal mask, so both are reset
    // to keep the test process's settings out of the program. The calls for SIGKILL and SIGSTOP
    // fail, which does no harm.
    for (int sig = 1; sig < NSIG; ++sig) sigaction(sig, &dfl, nullptr);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    // An empty directory means staying where the test runs. The change comes before execve, so a
    // relative argv[0] is looked up in the new directory.
    if (directory[0] && chdir(directory) < 0) fail(0);
    execve(argv[0], argv, envp);
    child_fail(report, 1);
}

// Builds the null-ended array that execve needs. The pointers lead into v's own strings, so v must
// outlive the result and stay unchanged.
std::vector<char*> c_strings(const std::vector<std::string>& v) {
    std::vector<char*> out;
    for (const std::string& s : v) out.push_back(const_cast<char*>(s.c_str()));
    out.push_back(nullptr);
    return out;
}

void set_nonblocking(int fd) { fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK); }

}  // namespace

namespace {

// A descriptor closed when the constructor leaves, however it leaves.
struct OwnedFd {
    int fd = -1;
    OwnedFd() = default;
    OwnedFd(const OwnedFd&) = delete;
    OwnedFd& operator=(const OwnedFd&) = delete;
    ~OwnedFd() { reset(); }
    void reset() {
        if (fd >= 0) close(fd);
        fd = -1;
    }
};

}  // namespace

// Prepares the terminal, pipes and argument arrays, forks, then waits on a pipe to learn whether
// the exec worked. Each failure throws, and the partly filled Impl frees what it holds by then.
Session::Session(const Launch& launch) : impl_(std::make_unique<Impl>()) {
    Impl& s = *impl_;
    if (launch.argv.empty()) throw std::invalid_argument("Launch.argv is empty");

    s.master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (s.master < 0 || grantpt(s.master) < 0 || unlockpt(s.master) < 0)
        throw std::runtime_error(errno_text("posix_openpt", errno));
    char slave_name[128];
    if (ptsname_r(s.master, slave_name, sizeof slave_name) != 0)
        throw std::runtime_error(errno_text("ptsname_r", errno));
    OwnedFd slave;
    // O_NOCTTY keeps the test process from gaining this as its own controlling terminal; the child
    // claims it explicitly.
    slave.fd = open(slave_name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slave.fd < 0) throw std::runtime_error(errno_text(slave_name, errno));
    winsize ws{};
    ws.ws_row = static_cast<unsigned short>(launch.rows);
    ws.ws_col = static_cast<unsigned short>(launch.columns);
    // Set before the fork, so the program finds the right size however early it asks.
    if (ioctl(s.master, TIOCSWINSZ, &ws) < 0) throw std::runtime_error(errno_text("TIOCSWINSZ", errno));
    termios t;
    if (tcgetattr(slave.fd, &t) < 0) throw std::runtime_error(errno_text("tcgetattr", errno));
    // Read before the program exists, so this is the mode it should hand back at its end.
    s.before = copy_mode(t);
    s.output_cp437 = launch.output_cp437;
    s.start_terminal(launch.rows, launch.columns);

    OwnedFd stdin_read;
    if (launch.stdin_from_pipe) {
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) < 0) throw std::runtime_error(errno_text("pipe2", errno));
        stdin_read.fd = fds[0];
        s.stdin_pipe = fds[1];
    }
    OwnedFd report_read, report_write;
    {
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) < 0) throw std::runtime_error(errno_text("pipe2", errno));
        report_read.fd = fds[0];
        report_write.fd = fds[1];
    }

    // Built before the fork because allocating memory in the child is not async-signal-safe.
    std::vector<char*> argv = c_strings(launch.argv);
    std::vector<char*> envp = c_strings(launch.environment);
    const char* directory = launch.directory.c_str();

    s.pid = fork();
    if (s.pid < 0) throw std::runtime_error(errno_text("fork", errno));
    if (s.pid == 0)
        run_child(slave.fd, launch.stdin_from_pipe ? stdin_read.fd : slave.fd, report_write.fd, directory,
                  argv.data(), envp.data());

    // The program holds the only slave now: its end shows as EIO.
    slave.reset();
    // With the test's copy of the read end closed, the pipe has no reader left once the program
    // lets go of its own.
    stdin_read.reset();
    // The read below sees the end of the pipe only when no write end is open, so keeping this one
    // would make it wait forever.
    report_write.reset();
    // Opened before anything reaps the child, so the pid still names it. The result is checked
    // after the child's report, which explains a failed start better.
    s.pidfd = static_cast<int>(syscall(SYS_pidfd_open, s.pid, 0));
    ChildFailure failure{};
    ssize_t got;
    // Blocks until the child's fate is known: a successful exec closes its end and gives 0 bytes,
    // a failure delivers a whole ChildFailure.
    do got = read(report_read.fd, &failure, sizeof failure);
    while (got < 0 && errno == EINTR);
    if (got == static_cast<ssize_t>(sizeof failure)) {
        waitpid(s.pid, nullptr, 0);
        // These two flags tell ~Impl that the child is already collected, so it signals neither
        // the pid nor the group.
        s.reaped = true;
        s.output_ended = true;
        static const char* const stages[] = {"chdir", "exec", "terminal setup"};
        std::string what = std::string(stages[failure.stage]) + " " +
                           (failure.stage == 0 ? launch.directory : launch.argv[0]);
        throw std::runtime_error(errno_text(what.c_str(), failure.error));
    }
    if (s.pidfd < 0) throw std::runtime_error(errno_text("pidfd_open", errno));
    // Done last, before the first pump(), whose read and write loops depend on EAGAIN.
    set_nonblocking(s.master);
}

Session::~Session() = default;

int Session::rows() const { return impl_->rows; }
int Session::columns() const { return impl_->columns; }

std::string Session::row_cells(int r) const {
    if (r < 1 || r > impl_->rows) throw std::out_of_range("row " + std::to_string(r));
    return impl_->row_cells(r);
}

std::string Session::row(int r) const { return trim_right(row_cells(r)); }

// Unlike row_cells(), which skips it, the right half of a wide glyph reads as a blank here, since
// each column has to answer for itself.
CellView Session::cell(int r, int c) const {
    if (r < 1 || r > impl_->rows || c < 1 || c > impl_->columns)
        throw std::out_of_range("cell " + std::to_string(r) + "," + std::to_string(c));
    VTermScreenCell cell;
    vterm_screen_get_cell(impl_->vscreen, VTermPos{r - 1, c - 1}, &cell);
    CellView v;
    if (cell.chars[0] == 0 || cell.chars[0] == static_cast<uint32_t>(-1)) {
        v.text = " ";
    } else {
        for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && cell.chars[i]; ++i) append_utf8(v.text, cell.chars[i]);
    }
    v.fg = color_index(cell.fg, true);
    v.bg = color_index(cell.bg, false);
    v.bold = cell.attrs.bold;
    v.blink = cell.attrs.blink;
    v.reverse = cell.attrs.reverse;
    return v;
}

std::vector<std::string> Session::screen() const { return impl_->snapshot(); }

// Numbers the rows from 1 and adds the cursor and, once reaped, the exit status, so that a failed
// wait shows its whole state in the test log.
std::string Session::screen_dump() const {
    std::string out;
    std::vector<std::string> lines = screen();
    for (size_t i = 0; i < lines.size(); ++i) {
        char num[24];
        std::snprintf(num, sizeof num, "%2zu|", i + 1);
        out += num + lines[i] + "\n";
    }
    out += "cursor row " + std::to_string(cursor_row()) + " column " + std::to_string(cursor_column()) +
           (cursor_visible() ? ", visible" : ", hidden");
    if (impl_->reaped) out += "; program ended: " + status().describe();
    return out;
}

int Session::cursor_row() const { return impl_->cursor().row + 1; }
int Session::cursor_column() const { return impl_->cursor().col + 1; }
bool Session::cursor_visible() const { return impl_->cursor_visible; }
bool Session::mouse_reported() const { return impl_->mouse_reported; }
int Session::bells() const { return impl_->bells; }
const std::vector<CursorChange>& Session::cursor_changes() const { return impl_->cursor_changes; }

// Pumps once without waiting, so the first check sees output that has already arrived. The
// predicate is tested before finished() and the deadline, so a condition met by the program's last
// output still succeeds.
testing::AssertionResult Session::wait_until(const std::function<bool()>& done, std::string_view what,
                                             Timeout timeout) {
    Impl& s = *impl_;
    Clock::time_point deadline = Clock::now() + timeout;
    s.pump(Timeout{0});
    for (;;) {
        if (done()) return testing::AssertionSuccess();
        if (s.finished())
            return testing::AssertionFailure() << "the program ended before " << what << "\n" << screen_dump();
        Clock::time_point now = Clock::now();
        if (now >= deadline)
            return testing::AssertionFailure()
                   << "gave up after " << timeout.count() << " ms waiting for " << what << "\n"
                   << screen_dump();
        // The cast drops fractions, so 0.4 ms left would become 0 and the loop would spin until
        // the deadline; the extra millisecond makes it sleep. With 500 ms left, the wait is still
        // cut to the 20 ms recheck interval.
        auto left = std::chrono::duration_cast<Timeout>(deadline - now) + Timeout{1};
        s.pump(std::min(left, recheck_interval));
    }
}

// For conditions that need no session: it checks every 5 ms and reads no program's output itself,
// so a program under test can stall on a full terminal meanwhile.
testing::AssertionResult wait_for(const std::function<bool()>& done, std::string_view what, Timeout timeout) {
    Clock::time_point deadline = Clock::now() + timeout;
    while (!done()) {
        if (Clock::now() >= deadline)
            return testing::AssertionFailure() << "gave up after " << timeout.count() << " ms waiting for " << what;
        poll(nullptr, 0, 5);
    }
    return testing::AssertionSuccess();
}

testing::AssertionResult Session::wait_row(int r, std::string_view text, Timeout timeout) {
    // Compares the whole row after its trailing blanks are cut, so a text that ends in a blank can
    // never match.
    return wait_until([&] { return row(r) == text; },
                      "row " + std::to_string(r) + " to read \"" + std::string(text) + "\"", timeout);
}

testing::AssertionResult Session::wait_row_contains(int r, std::string_view text, Timeout timeout) {
    return wait_until([&] { return row(r).find(text) != std::string::npos; },
                      "row " + std::to_string(r) + " to contain \"" + std::string(text) + "\"", timeout);
}

// Searches row by row, so a text that wraps onto the next row is not found.
testing::AssertionResult Session::wait_text(std::string_view text, Timeout timeout) {
    return wait_until(
        [&] {
            for (const std::string& line : screen())
                if (line.find(text) != std::string::npos) return true;
            return false;
        },
        "\"" + std::string(text) + "\" on the screen", timeout);
}

testing::AssertionResult Session::wait_cursor(int r, int c, Timeout timeout) {
    return wait_until([&] { return cursor_row() == r && cursor_column() == c; },
                      "the cursor at row " + std::to_string(r) + " column " + std::to_string(c), timeout);
}

testing::AssertionResult Session::wait_quiet(Timeout quiet, Timeout timeout) {
    Impl& s = *impl_;
    // The silence is measured from this call, so quiet time that had already passed does not
    // count. feed() moves the mark with each read, and a closed terminal counts as quiet at once.
    s.last_output = Clock::now();
    return wait_until([&] { return s.output_ended || Clock::now() - s.last_output >= quiet; },
                      "no output for " + std::to_string(quiet.count()) + " ms", timeout);
}

// Waits for finished(), not just for the process to end, so the screen checked afterwards includes
// output that was still in the terminal.
testing::AssertionResult Session::wait_exit(Timeout timeout) {
    Impl& s = *impl_;
    Clock::time_point deadline = Clock::now() + timeout;
    for (;;) {
        if (s.finished()) return testing::AssertionSuccess();
        Clock::time_point now = Clock::now();
        if (now >= deadline)
            return testing::AssertionFailure() << "still running after " << timeout.count() << " ms\n"
                                               << screen_dump();
        auto left = std::chrono::duration_cast<Timeout>(deadline - now) + Timeout{1};
        s.pump(std::min(left, recheck_interval));
    }
}

testing::AssertionResult Session::exits_with(int code, Timeout timeout) {
    testing::AssertionResult ended = wait_exit(timeout);
    if (!ended) return ended;
    ExitStatus st = status();
    // A program killed by a signal fails here for any expected code, as exited is then false.
    if (st.exited && st.code == code) return testing::AssertionSuccess();
    return testing::AssertionFailure() << "expected exit code " << code << ", got " << st.describe() << "\n"
                                       << screen_dump();
}

// True as soon as the process is reaped, when its last output may still be unread; wait_exit()
// waits for that too.
bool Session::ended() const { return impl_->reaped; }
ExitStatus Session::status() const { return impl_->status(); }
int Session::pid() const { return impl_->pid; }

// Returns when the terminal has taken the bytes, which does not mean that the program has read
// them; tests wait for the echo or the effect. Terminal replies share the queue, so keys go out
// behind any reply already waiting.
void Session::type(std::string_view bytes) {
    Impl& s = *impl_;
    s.to_program.append(bytes);
    // The terminal's input queue is small; keep reading the output while it
    // drains so that neither side blocks the other.
    Clock::time_point deadline = Clock::now() + default_timeout;
    while (!s.to_program.empty() && !s.output_ended) {
        if (Clock::now() >= deadline) throw std::runtime_error("typed input not taken within the timeout");
        s.pump(recheck_interval);
    }
    s.pump(Timeout{0});
}

void Session::press(std::string_view key) { type(key_bytes(key)); }

// Output already there is read first, at the size it was drawn for. The emulator is resized before
// the ioctl, because the ioctl sends SIGWINCH and the redraw it causes must meet the new size.
void Session::resize(int r, int c) {
    Impl& s = *impl_;
    s.pump(Timeout{0});
    vterm_set_size(s.vt, r, c);
    s.rows = r;
    s.columns = c;
    winsize ws{};
    ws.ws_row = static_cast<unsigned short>(r);
    ws.ws_col = static_cast<unsigned short>(c);
    if (ioctl(s.master, TIOCSWINSZ, &ws) < 0) throw std::runtime_error(errno_text("TIOCSWINSZ", errno));
}

void Session::send_signal(int sig) {
    // Signals the program alone, not its group, and does nothing once it is reaped, when the pid
    // may belong to another process.
    if (!impl_->reaped && kill(impl_->pid, sig) < 0) throw std::runtime_error(errno_text("kill", errno));
}

void Session::write_stdin(std::string_view bytes) {
    Impl& s = *impl_;
    if (s.stdin_pipe < 0) throw std::logic_error("standard input is not a pipe the test holds");
    // A write may take part of the bytes, so the view is advanced until it is empty. This pipe is
    // blocking: when it is full, the call waits for the program to read.
    while (!bytes.empty()) {
        ssize_t n = write(s.stdin_pipe, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throw std::runtime_error(errno_text("write to stdin", errno));
        bytes.remove_prefix(static_cast<size_t>(n));
    }
}

// Gives the program end of file on its input. Setting -1 makes a second call harmless and keeps
// ~Impl from closing the number again.
void Session::close_stdin() {
    if (impl_->stdin_pipe >= 0) close(impl_->stdin_pipe);
    impl_->stdin_pipe = -1;
}

const TerminalMode& Session::mode_before() const { return impl_->before; }

TerminalMode Session::mode_now() const {
    // On Linux the master answers with its slave's mode, even once every
    // slave is closed.
    termios t;
    if (tcgetattr(impl_->master, &t) < 0) throw std::runtime_error(errno_text("tcgetattr", errno));
    return copy_mode(t);
}

uint64_t Session::bytes_total() const { return impl_->bytes_total; }

// The three outcomes are told apart by exited, then by a nonzero signal; a status with neither is
// that of a program not yet reaped.
std::string ExitStatus::describe() const {
    if (exited) return "exit code " + std::to_string(code);
    if (signal) return std::string("killed by signal ") + std::to_string(signal) + " (" + strsignal(signal) + ")";
    return "still running";
}

}  // namespace e2e

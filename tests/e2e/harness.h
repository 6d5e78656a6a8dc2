// End-to-end harness: a real program in a pseudo-terminal whose output runs
// through libvterm, so a test types keys and reads cells, the cursor and its
// visibility as a user's terminal would show them.
//
//     e2e::TempDir dir;
//     e2e::Session s(e2e::program_launch("kavorn", dir.path()));
//     ASSERT_TRUE(s.wait_row(24, "PRESS ENTER TO START"));
//     s.press("Enter");
//     ASSERT_TRUE(s.wait_cursor(23, 46));
//
// Rows and columns count from 1.  Row texts are UTF-8 with trailing blanks
// trimmed (row_cells keeps the full width).  The wait_* calls pump the
// program's output all the while and give up after a generous timeout that
// only guards against a hang; their failure message carries the screen.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace e2e {

// ---- where things are ----------------------------------------------------

std::string program_path(std::string_view name);  // a built program: kavorn, kavorn-cmd, ...
std::string helper_path(std::string_view name);   // fake_comspec, fake_lp
std::string source_path(std::string_view relative);  // inside the repository
std::string fcc_list();                           // the FCC's list the project ships in data/

// A fresh folder for one test, removed with everything in it at the end.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }
    std::string file(std::string_view name) const { return path_ + "/" + std::string(name); }

private:
    std::string path_;
};

// A stations folder as the menu runs in, laid out in `dir`: the shipped batch
// files and the 51 lists kavorn-import makes of fcc_list().  The lists in
// the repository's stations/ are the user's and are never read.
void lay_out_stations(const std::string& dir);

std::string read_file(const std::string& path);  // empty when missing
void write_file(const std::string& path, std::string_view bytes);

// ---- processes, from /proc -----------------------------------------------

struct Process {
    int pid;
    char state;  // R, S, T (stopped), Z (ended, waiting for its reaper), ...
    int parent, group;
};
std::vector<Process> processes();
std::vector<Process> children_of(int parent);
// The processes of process group `group` that still run; zombies, which
// only wait for their reaper, are left out.
std::vector<int> live_group_members(int group);
char process_state(int pid);  // 0 when there is no such process

// ---- environment ---------------------------------------------------------

// The whole environment a program under test gets: TERM=xterm-256color,
// LANG and LC_ALL C.UTF-8, PATH with the built programs first, HOME, and
// KAVORN_SOUND=off so that no test makes noise.  Nothing else of the
// caller's: no COMSPEC, no KAVORN_PRINTER unless the test sets them.
std::vector<std::string> standard_environment();
void set_variable(std::vector<std::string>& environment, std::string_view name, std::string_view value);
void unset_variable(std::vector<std::string>& environment, std::string_view name);

// ---- starting a program --------------------------------------------------

struct Launch {
    std::vector<std::string> argv;         // argv[0] is the program's path
    std::vector<std::string> environment;  // complete: nothing is inherited
    std::string directory;                 // working folder; empty keeps the test's
    int rows = 25;
    int columns = 80;
    // Standard input a pipe the test feeds (write_stdin, close_stdin) instead
    // of the terminal; output still goes to the terminal.
    bool stdin_from_pipe = false;
    // The program writes code page 437 (a Windows program whose output is
    // not a console): each byte from 80h up is shown as its PC glyph.
    bool output_cp437 = false;
};

// argv {program_path(name)}, the standard environment, working in directory.
Launch program_launch(std::string_view name, const std::string& directory);
// /bin/sh -c script, the standard environment, working in directory.
Launch shell_launch(const std::string& script, const std::string& directory);

struct ExitStatus {
    bool exited = false;  // ended through exit: code is valid
    int code = -1;
    int signal = 0;       // the signal that ended it, when not exited
    std::string describe() const;
};

// The terminal's mode (termios), copied out field by field.
struct TerminalMode {
    uint32_t iflag = 0, oflag = 0, cflag = 0, lflag = 0;
    std::vector<uint8_t> cc;
    uint32_t ispeed = 0, ospeed = 0;
    bool operator==(const TerminalMode&) const = default;
    bool canonical() const;
    bool echo() const;
};
// The flags and control characters in which two modes differ, by name.
std::string mode_difference(const TerminalMode& a, const TerminalMode& b);

struct CellView {
    std::string text;  // UTF-8, " " for an empty cell
    int fg = -1;       // palette index, -1 the default colour
    int bg = -1;
    bool bold = false;
    bool blink = false;
    bool reverse = false;
};

// A cursor visibility change, with the screen as it stood at that moment
// (visible or hidden while the same output chunk was being interpreted).
struct CursorChange {
    bool visible;
    int row, column;
    uint64_t bytes_before;  // output bytes fully shown before this chunk
    std::vector<std::string> screen;  // rows 1..N, trimmed
};

using Timeout = std::chrono::milliseconds;
constexpr Timeout default_timeout{10000};

class Session {
public:
    // Starts the program; throws std::runtime_error when it cannot (a
    // missing program, a bad working folder), naming the cause.
    explicit Session(const Launch& launch);
    ~Session();  // ends the program's whole process group and reaps it
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // ---- the screen
    int rows() const;
    int columns() const;
    std::string row(int r) const;        // trailing blanks trimmed
    std::string row_cells(int r) const;  // every column, blanks kept
    CellView cell(int r, int c) const;
    std::vector<std::string> screen() const;  // every row, trimmed
    std::string screen_dump() const;          // numbered rows and the cursor, for messages
    int cursor_row() const;
    int cursor_column() const;
    bool cursor_visible() const;
    bool mouse_reported() const;  // the program has the terminal report the mouse
    int bells() const;  // BEL characters seen
    const std::vector<CursorChange>& cursor_changes() const;

    // ---- waiting (the output is pumped meanwhile)
    testing::AssertionResult wait_until(const std::function<bool()>& done, std::string_view what,
                                        Timeout timeout = default_timeout);
    testing::AssertionResult wait_row(int r, std::string_view text, Timeout timeout = default_timeout);
    testing::AssertionResult wait_row_contains(int r, std::string_view text,
                                               Timeout timeout = default_timeout);
    testing::AssertionResult wait_text(std::string_view text, Timeout timeout = default_timeout);
    testing::AssertionResult wait_cursor(int r, int c, Timeout timeout = default_timeout);
    // No output for `quiet`: the program has settled (a guard, not a measure).
    testing::AssertionResult wait_quiet(Timeout quiet, Timeout timeout = default_timeout);
    testing::AssertionResult wait_exit(Timeout timeout = default_timeout);
    // wait_exit, then the exit code must be `code`.
    testing::AssertionResult exits_with(int code, Timeout timeout = default_timeout);
    bool ended() const;  // reaped
    ExitStatus status() const;
    int pid() const;

    // ---- input
    void type(std::string_view bytes);  // written to the terminal in full
    void press(std::string_view key);   // a key by name, see key_bytes
    void resize(int rows, int columns);  // the kernel sends SIGWINCH
    void send_signal(int signal);
    void write_stdin(std::string_view bytes);  // stdin_from_pipe only
    void close_stdin();

    // ---- the terminal's mode, as the program found it and as it is now
    const TerminalMode& mode_before() const;
    TerminalMode mode_now() const;

    // ---- output volume
    uint64_t bytes_total() const;
    uint64_t bytes_since(uint64_t mark) const { return bytes_total() - mark; }

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

// A condition outside the program's screen (processes, files) that comes
// true within the timeout, whether the program still runs or not.
testing::AssertionResult wait_for(const std::function<bool()>& done, std::string_view what,
                                  Timeout timeout = default_timeout);

// The terminal's mode after the program is the mode it found, or which
// flags differ.
testing::AssertionResult mode_restored(const Session& s);

// The program ended with its cursor on `row` (shown last at `column`, after
// its last words, when that is not 0), then went on to the start of the row
// below, which is empty: where a shell writes its prompt next, as DOS's did
// after a program.
testing::AssertionResult ended_on_fresh_line_after(const Session& s, int row, int column = 0);

// ---- keys ----------------------------------------------------------------

// The bytes an xterm sends for a key: Enter, Esc, Tab, Backspace (DEL),
// Left, Right, Up, Down, Home, End, PgUp, PgDn, Ins, Del, F1-F12, Space,
// Ctrl+A..Ctrl+Z, Ctrl+@, Ctrl+[, Ctrl+\, Ctrl+], Ctrl+^, Ctrl+_,
// Ctrl+Enter (LF), Ctrl+Pause (the kitty protocol's form).
// Throws std::invalid_argument for a name it does not know.
std::string key_bytes(std::string_view name);

// ---- the fake command interpreter's log ----------------------------------

// One run of fake_comspec.  It reads FAKE_COMSPEC_LOG (the log to append
// to), FAKE_COMSPEC_STATUS (its exit code, default 0), FAKE_COMSPEC_SHOW
// (text it writes to the terminal) and FAKE_COMSPEC_WAIT=1 (it then reads
// standard input up to a line end or its end before leaving).
struct ComspecRun {
    std::vector<std::string> argv;
    std::string directory;  // its working folder
    std::string terminal;   // standard input's mode: "not-a-terminal" or flags such as "icanon echo isig"
};
// Every run in the log, oldest first; throws std::runtime_error on a
// damaged log.
std::vector<ComspecRun> read_comspec_log(const std::string& path);

}  // namespace e2e

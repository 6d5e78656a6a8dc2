// What the interpreter's pieces need of one another.  The grammar is in
// parse.h; everything here does I/O.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tools/cmd/parse.h"

namespace cmd {

// ---- interp.cpp: running lines --------------------------------------------
// A longer line is refused whole rather than run cut short.  Readers keep
// one byte more than this of such a line so that it shows.
constexpr size_t longest_line = 32768;
void run_typed_line(std::string_view line);  // a /C line or one typed at the prompt
void run_batch_text(std::string_view line);  // a batch file's line, %-expanded, echoed
// One command (no |), its own redirections applied; as_call: a batch file it
// names returns here instead of taking over the running one.
void run_command(std::string_view command, bool as_call);
int errorlevel();
void set_errorlevel(int level);
bool echo_on();
void set_echo(bool on);
bool exit_requested();
void request_exit(int code);
int exit_code();
std::string prompt_text();  // the current folder and '>'

// A builtin's or the interpreter's failure: the message on stderr, ERRORLEVEL 1.
void fail(std::string_view message);

// ---- batch.cpp: batch files -----------------------------------------------
bool in_batch();
// Run a batch file: nested when called (or from the prompt, or with its
// output redirected), else in place of the running one.
void run_batch(const std::string& path, std::vector<std::string> params, bool as_call);
void batch_goto(std::string_view label);
void batch_shift();
std::vector<std::string> batch_params();  // %0 to %9 as they stand now

// ---- builtins.cpp, copy.cpp -----------------------------------------------
void run_builtin(Builtin builtin, std::string_view tail);
void builtin_copy(std::string_view tail);

// ---- env.cpp: the process environment, names in any case --------------------
std::optional<std::string> env_get(std::string_view name);
void env_set(const std::string& name, const std::string& value);  // stored upper case
void env_remove(std::string_view name);
std::vector<std::string> env_entries();  // "NAME=value", in order

// ---- files.cpp: names as DOS users type them --------------------------------
// Each part of a path as it is, or else the one entry in its folder that
// matches it in another case; parts that match nothing stay as typed.
std::string resolve_path(std::string_view name);
bool is_regular_file(const std::string& path);
bool is_directory(const std::string& path);
bool exists(const std::string& path);
// The regular files that a name with * or ? matches in its folder, sorted.
std::vector<std::string> match_files(std::string_view pattern);

struct Found {
    enum Kind { none, program, batch } kind;
    std::string path;
};
// The command word as a program or batch file: a word with '/' is a path;
// else the current folder, then each folder of PATH.
Found find_command(std::string_view word);

// ---- launch.cpp: other programs -----------------------------------------------
void run_program(const std::string& path, const std::vector<std::string>& argv);

// ---- redirect.cpp: standard input and output of a command -------------------
struct Redirections {
    int saved[2] = {-1, -1};     // the interpreter's own stdin and stdout while replaced
    int spool = -1;              // output bound for a printer, printed at the end
    Device spool_device = Device::none;
};
// Replace fd 0 or 1 with an open file (taken over).
void redirect_fd(Redirections& state, int target, int fd);
bool apply_redirections(Redirections& state, const std::vector<Redirection>& redirections);
void undo_redirections(Redirections& state);
bool output_redirected();  // a redirection or pipe is in force
int make_temp_file();      // read-write, already unlinked; -1 after reporting

// ---- printing.cpp: the printer ports ---------------------------------------
// Each byte to the printer, stopping at the first failing status with DOS's
// message for the device; false then.
bool print_bytes(Device device, std::string_view bytes);

// ---- terminal.cpp: signals, keys, output -----------------------------------
// At start: fds 0 to 2 open, the controlling terminal opened, Ctrl+C and
// Ctrl+\ recorded as breaks, an end by SIGTERM or SIGHUP made clean.
void record_breaks_and_open_tty();
void close_tty();
bool take_break();       // true once for each Ctrl+C / Ctrl+\ recorded
void raise_break();
void clear_break();
bool break_pending();
int tty_fd();            // the controlling terminal, or -1
// The program being waited for (pid 0: none), so that an end by SIGTERM or
// SIGHUP takes it along.
void set_running_program(int pid, bool own_group);
// One key from fd, the terminal (when it is one) in raw mode meanwhile.
// -1 at end of input, -2 when a break came instead.
int read_key(int fd);
bool ask_terminate_batch();  // "Terminate batch job (Y/N)?"
void write_out(std::string_view text);   // stdout, all of it
void write_err(std::string_view text);   // stderr, all of it
bool write_all(int fd, std::string_view text);
// A line from stdin without its line end; nothing at end of input.  A break
// while waiting gives an empty line and leaves the break recorded.
std::optional<std::string> read_line();

}  // namespace cmd

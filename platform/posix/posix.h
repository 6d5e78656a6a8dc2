// What the pieces of the POSIX machine need of one another.  Nothing outside
// platform/posix includes this.
#pragma once

#include <csignal>

namespace posix {

// ---- terminal.cpp: display, keyboard, signals, halting -------------------
void terminal_start();      // raw mode, signal handlers, size; the cursor is asked with DSR when first read
void terminal_hand_over();  // before a launch: flush, the user's own mode, cursor shown
// After a launch: raw mode again, keys typed meanwhile kept as they were.
// When the command ran, the screen is the command's until the program
// draws; when it never started, the screen is still exactly what the
// program had drawn.
void terminal_take_back(bool command_ran);
// At the end: last flush, a fresh line where the cursor stands after the
// program's words, the user's own mode, cursor shown.
void terminal_finish();
// The program we run, for the termination signals (run_program's running).
void program_running(int pid, bool own_group);
bool termination_asked();  // SIGTERM or SIGHUP has come: the process is to end
// Breaks and terminations so far: a wait that sees the count change stops.
sig_atomic_t endings_asked();
// It also gives platform/host its wake_main (async-signal-safe here) and
// display_flush.

// ---- printer/: the printer ports (also linked alone by kavorn-cmd) -------
int printer_job_fd();  // the open job a launched program writes into, or -1

}  // namespace posix

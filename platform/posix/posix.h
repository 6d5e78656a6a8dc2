// What the pieces of the POSIX machine need of one another.  Nothing outside
// platform/posix includes this.
#pragma once

namespace posix {

// ---- terminal.cpp: display, keyboard, signals, halting -------------------
void terminal_start();      // raw mode, signal handlers, size, cursor asked with DSR
void terminal_hand_over();  // before a launch: flush, the user's own mode, cursor shown
// After a launch: raw mode again.  When the command ran, the screen is the
// command's until the program draws; when it never started, the screen is
// still exactly what the program had drawn.
void terminal_take_back(bool command_ran);
void terminal_finish();     // at the end: last flush, the user's own mode, cursor shown
// It also gives platform/host its wake_main (async-signal-safe here) and
// display_flush.

// ---- printer/: the printer ports (also linked alone by kavorn-cmd) -------
int printer_job_fd();  // the open job a launched program writes into, or -1

}  // namespace posix

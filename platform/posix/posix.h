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
void wake_main();           // async-signal-safe: end the main thread's cpu_halt
void display_flush();       // show the display's changes on the terminal now

// ---- timer.cpp and sound_*.cpp: clock, fast ticks, speaker, sound sinks --
void sound_start();   // choose the sink (KAVORN_SOUND), quietly
void sound_finish();  // stop the fast ticks, close the sink; its trouble told on stderr

// ---- printer/: the printer ports (also linked alone by kavorn-cmd) -------
int printer_job_fd();  // the open job a launched program writes into, or -1

}  // namespace posix

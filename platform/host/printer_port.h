// The printer port's rules, once for every real machine: the job's life
// from its first byte to its end, the bytes held back and written at once,
// the failure that sticks to a job, and the printer's deadline.  What it
// needs of the machine's printer is printer_device.h.  Nothing but the real
// machines and their tests includes this.
#pragma once

#include <cstddef>
#include <cstdint>

namespace host {

// The printer's deadline: a write that the reader takes nothing of for this
// long is a time-out, as a printer that stays busy is; and what still prints
// for the job when it has ended (a print command, a program we started) gets
// as long to finish before it is stopped.
constexpr int printer_deadline_ms = 10000;

// The bytes a job holds back before it writes them: the pipe's PIPE_BUF, so
// that a pipe that can take bytes takes a write of this whole at once.
constexpr size_t printer_held_limit = 4096;

// What the deadline is measured on.  The machine's monotonic clock, unless a
// test gives its own, on which time passes only while the port waits.
struct PrinterClock {
    int64_t (*now_ms)();
    // Waits at most ms for `until` to come true; whether it did.  until(n)
    // waits at most n ms itself, so the machine's clock only hands it ms.
    bool (*wait)(int ms, bool (*until)(int within_ms));
};
PrinterClock printer_machine_clock();
void printer_use_clock(const PrinterClock& clock);
int64_t printer_now_ms();  // on the clock in use

// What is held goes out now: ready, or the job's failure (an open job's
// failure stays; with no job open, ready).  Before a launch, so that what
// we printed comes before what the launched program prints.
uint8_t printer_write_held();

// Bytes that a program we started printed into our job (the Windows
// machine passes them on from a pipe): held and written as our own are.
// Ready, or the job's failure, after which it takes no more.
uint8_t printer_pass_on(const char* bytes, size_t size);

// Something printed did not go through whole (a print command failed, a
// spooler did not complete the job), found by the machine after the byte
// that sent it: printer_finish() answers false.
void printer_note_failure();

}  // namespace host

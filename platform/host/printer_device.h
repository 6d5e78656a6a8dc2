// What the printer port (printer_port.cpp) needs of a machine's printer:
// the device that KAVORN_PRINTER names, opened, written and closed with the
// machine's own system calls.  Each real machine (posix/, win32/) provides
// these; the port calls them from one thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>

namespace host {

struct PrinterOpened {
    // 0, or the status the failed open gives the byte.  Nothing is kept of
    // a failure: the next byte tries again.
    uint8_t failure;
    // The job of the program that started us: it goes on after our jobs end,
    // and at our end it is let go of, never closed.
    bool inherited;
    // A port with status lines, which the port reads before each byte.
    bool status_lines;
};
PrinterOpened printer_device_open();

// The status lines as the BIOS reports them; ready when none is amiss.
uint8_t printer_device_status();

// Waits at most wait_ms for the device to take bytes; whether it will.
bool printer_device_writable(int wait_ms);

struct PrinterWritten {
    size_t taken;     // of the bytes given; 0 when it took none just now
    uint8_t failure;  // 0, or the status of a write that failed
};
// As much as the device takes now, at most printer_held_limit bytes.
PrinterWritten printer_device_write(const char* bytes, size_t size);

// The device took nothing for the printer's deadline: a print command of
// ours feeding it is stopped, and why is told.
void printer_device_stalled();

// The job's end: the device closed, a print command left to finish.
void printer_device_close();
void printer_device_let_go();  // an inherited job, at our end

// Waits at most wait_ms for the print commands of ended jobs to finish;
// whether none is left running.
bool printer_device_settled(int wait_ms);
// Those still running past the deadline are stopped, and told.
void printer_device_stop_unsettled();

}  // namespace host

// The simulated machine: what unit tests run the run-time on.  Virtual time
// (nothing sleeps), keys queued by the test, printer status set by the test,
// speaker changes and launches recorded, process end thrown as Ended.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/machine.h"
#include "platform/pc_keys.h"

namespace sim {

// Thrown by dos_exit: the test catches it and looks at what is left.
struct Ended {
    int code;
};

// Thrown by cpu_halt when nothing scheduled can ever wake it: the program
// waits for a key the test never typed.
struct Idle {};

// A fresh machine: mode 3, blank screen in attribute 7, cursor at row 1
// column 1 with shape 0607h, time 0, DOS 3.30, plenty of memory, the date
// 1999-03-05, an empty environment, printer 0 ready, no keys; a terminal of
// 25 rows and the mode's columns, the mouse wheel not reported.
void reset(int mode = 3);

// ---- time: counts of the 1193182 Hz timer input since power-on
uint64_t now();
void run_until(uint64_t time);  // let time pass, everything due running on the way
// Runs `observe` when virtual time reaches `time` (during a wait of the
// program): a test's way to look at the machine in the middle of a run.
void call_at(uint64_t time, std::function<void()> observe);
constexpr uint64_t clock_tick = machine::clock_tick_counts;
constexpr uint64_t fast_tick = machine::fast_tick_counts;
constexpr uint64_t seconds(double s) { return static_cast<uint64_t>(s * machine::timer_hz); }

// ---- display, rows and columns counted from 1
int columns();  // of the display in force
int rows();
// The terminal's size, which a tool's display takes: now (blank, no key),
// or at a virtual time as a resize the program is told of.
void set_terminal_size(int rows, int columns);
void resize_at(uint64_t time, int rows, int columns);
// Runs `observe` at each display_flush of the program: what it had drawn
// then.
void on_display_flush(std::function<void()> observe);
std::string row_text(int row);  // all columns, code page 437 bytes
std::string row_trimmed(int row);
std::vector<std::string> screen();  // every row, trimmed
uint8_t attribute_at(int row, int column);
void set_cursor(int row, int column);  // where the previous program left it
int cursor_row();
int cursor_column();
uint16_t cursor_shape();
bool cursor_shown();
void set_cells(int row, std::string_view text);  // text left by a previous program
int mode_sets();

// ---- keyboard
void type(std::string_view text);  // waiting at once, in order
void press(uint8_t code, uint8_t scan);
void type_at(uint64_t time, std::string_view text);  // arrive at that time
void press_at(uint64_t time, uint8_t code, uint8_t scan);
void press_break();  // the keyboard hook runs now (ignored when none is installed)
void break_at(uint64_t time);
size_t keys_waiting();
bool break_hook_installed();
bool wheel_reported();
using pc::scan_f1;
using pc::scan_left;
using pc::scan_up;

// ---- timer and speaker
struct SpeakerChange {
    uint64_t time;
    uint16_t divisor;  // 0: off
};
const std::vector<SpeakerChange>& speaker();
bool fast_tick_running();
uint64_t fast_ticks_run();
int timer_holds();  // how deep the foreground holds the timer now

// ---- printer
const std::vector<uint8_t>& printed(int printer = 0);
std::string printed_text(int printer = 0);
// Status returned for the bytes offered from `from_byte` (0-based count of
// bytes offered to that printer) for `count` bytes; with from_byte 0 and the
// default count, for every byte.  A byte answered with a status that has an
// error bit is offered but not printed.
void set_printer_status(int printer, uint8_t status, size_t from_byte = 0, size_t count = SIZE_MAX);
size_t printer_offers(int printer = 0);
// From now on the port holds the bytes sent until printer_flush, as a port
// that writes a buffer at a time does: each is answered ready when sent, the
// statuses set above apply when it is written, and the flush answers with
// the first failure; that byte and those after it are not printed.
void hold_printer_bytes(int printer = 0);

// ---- DOS
void set_dos_version(uint8_t major, uint8_t minor);
void set_memory(uint32_t bytes);
uint32_t memory_block();
void set_date(uint16_t year, uint8_t month, uint8_t day);
void set_environment(const std::vector<std::string>& entries);
void set_environment_block(std::string block);  // raw bytes, for odd blocks
std::string stdout_text();

struct Launch {
    std::string path;
    std::vector<uint8_t> tail;  // count byte up to and including 0Dh
    uint64_t time;
    uint16_t fpu_control;
    bool break_hook_installed;
    bool cursor_shown;
    int cursor_row, cursor_column;
    uint32_t memory_block;
    bool fast_tick_running;
};
const std::vector<Launch>& launches();
// What the launched program does: may write the display, type keys, report
// device errors; the result is what DOS answers.  Default: ok.
using Launcher = std::function<machine::ExecResult(const Launch&)>;
void on_launch(Launcher launcher);
void device_error(uint16_t code);  // through the installed critical-error hook

// ---- numeric unit
void inject_fpu_faults(uint16_t faults);  // as if the last step raised them
uint16_t fpu_control();

}  // namespace sim

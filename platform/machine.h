// The machine under the run-time: the PC's devices and DOS's services at the
// level the run-time uses them (a cell of display memory, a key event, a byte
// to the printer, a timer rate).  Every rule of behaviour lives above this
// line, in console/; the two machines (posix/ for real use, sim/ for tests)
// only provide the devices.  Chosen at link time.
#pragma once

#include <cstdint>
#include <string_view>

namespace machine {

// Power on: bring the devices up.  The run-time's start-up calls it first.
void machine_start();

// ---- display -------------------------------------------------------------
// Rows and columns here count from 0, as the video service does.

struct Cell {
    uint8_t ch;    // code page 437 character
    uint8_t attr;  // bits 0-3 foreground, 4-6 background, 7 blink
};

// Light grey on black, what a cleared page holds and the error report is
// written in; and black on light grey, its inverse.
constexpr uint8_t attr_normal = 0x07;
constexpr uint8_t attr_inverse = 0x70;

constexpr int display_rows = 25;
constexpr int display_max_columns = 80;

// Video mode in force: 3 (80 x 25 colour text) or 1 (40 x 25); 7 is the
// monochrome 80-column mode.
int display_mode();
void display_set_mode(int mode);  // as the video service does: clears the page

// The columns of a text mode: 40 in modes 0 and 1, else 80.
constexpr int display_columns(int mode) { return mode == 0 || mode == 1 ? 40 : 80; }

// Display memory of the active page: display_rows rows of as many cells as
// the mode has columns, row after row.  The run-time stores straight into it.
Cell* display_cells();

// A tool's display: not one of the PC's modes (a video mode is a byte), but
// display memory of the terminal's own size, up to the most below, which
// follows the terminal when it is resized.  display_set_mode sets it as any
// mode: blank, cursor home.  After each change of its size display memory is
// blank in the new size (display_cells may move) and the key
// scan_display_resized comes.  Where there is no terminal it is 25 x 80.  At
// the program's end its last row is blanked and the cursor put there, so
// that what the shell writes next comes below it.
constexpr int display_mode_terminal = 0x100;
constexpr int display_terminal_most_rows = 250;
constexpr int display_terminal_most_columns = 500;

// Rows and columns of the display in force: 25 and the mode's columns, or
// the tool's display's own.
void display_size(int& rows, int& columns);

// Display memory is shown at every halt.  A tool that draws and then keeps
// working (reading the rest of a long list) shows what it drew at once.
void display_flush();

// Hardware cursor (video service functions 03h, 02h, 01h).  The shape is the
// BIOS's CX: start scan line in the high byte, end in the low byte; bit 13
// (cursor_hidden) switches it off.
constexpr uint16_t cursor_hidden = 0x2000;
void display_cursor(int& row, int& column);
void display_set_cursor(int row, int column);
uint16_t display_cursor_shape();
void display_set_cursor_shape(uint16_t shape);

// ---- keyboard ------------------------------------------------------------

struct KeyEvent {
    uint8_t code;  // character code; 0 for keys without a character
    uint8_t scan;  // PC scan code
};

bool key_waiting();    // keyboard service 01h: never removes the key
KeyEvent key_read();   // keyboard service 00h: oldest key, halting until one comes
void key_discard_all();

// What a tool may get besides the PC's keys: code 0 with a scan code no key
// of the PC has.  The mouse wheel, one key a notch, while the terminal is
// asked to report it (keyboard_report_wheel; off at the start, and the
// machine turns it off on every way out); a resize of the tool's display.
constexpr uint8_t scan_wheel_up = 0xF5;
constexpr uint8_t scan_wheel_down = 0xF6;
constexpr uint8_t scan_display_resized = 0xF7;
void keyboard_report_wheel(bool on);

// The run-time's keyboard hook for Ctrl+Break.  The machine calls it, at any
// moment, when the user asks for a break; it must only record.  nullptr
// gives the hook back: breaks are then ignored (a launched command owns them).
using BreakHook = void (*)();
void keyboard_set_break_hook(BreakHook hook);
// The keys that ask for Ctrl+Break on this machine, as its user presses
// them: for a tool's list of keys.
const char* keyboard_break_keys();

// ---- timer and speaker ---------------------------------------------------
// Input clock 1193182 Hz.  Clock tick: 65536 counts; fast tick: 2048 counts.
// Both run on one grid: 32 fast ticks make exactly one clock tick.

constexpr uint32_t timer_hz = 1193182;
constexpr uint32_t clock_tick_counts = 65536;
constexpr uint32_t fast_tick_counts = 2048;

uint32_t clock_ticks();   // time-of-day service: ticks counted so far
void clock_wait_tick();   // halt until the next clock tick boundary has passed

// The periodic fast-tick handler (the tone player).  It runs with the timer
// interrupt held off.  Its result says whether it changed something a halted
// foreground may be waiting for: only then does the fast tick end cpu_halt.
// fast_tick_stop may be called from inside the handler or with the timer held.
using FastTickHandler = bool (*)();
void fast_tick_start(FastTickHandler handler);
void fast_tick_stop();

// "Timer interrupt held off": the foreground's lock against the handler.
void timer_hold();
void timer_release();

// Speaker: a square wave of timer_hz / divisor Hz while on.
void speaker_on(uint16_t divisor);
void speaker_off();

// ---- printer -------------------------------------------------------------
// Printer service 00h: send one byte to printer 0-2, get the status back.
constexpr uint8_t printer_timeout = 0x01;
constexpr uint8_t printer_io_error = 0x08;
constexpr uint8_t printer_selected = 0x10;
constexpr uint8_t printer_out_of_paper = 0x20;
constexpr uint8_t printer_acknowledge = 0x40;
constexpr uint8_t printer_not_busy = 0x80;
uint8_t printer_send(int printer, uint8_t byte);

// The port may hold the bytes sent back, to write many at once; each of them
// was answered ready.  This writes what it holds, at the end of a print
// step: ready, or the status of the failure, as printer_send gives it.
uint8_t printer_flush(int printer);

// The byte did not go when any of these is set.  Where several are, the
// trouble is named by the first of them in this order: out of paper, then
// I/O error, then time-out.  0 when the byte went.
constexpr uint8_t printer_failure(uint8_t status) {
    for (uint8_t bit : {printer_out_of_paper, printer_io_error, printer_timeout})
        if (status & bit) return bit;
    return 0;
}

// ---- DOS -----------------------------------------------------------------

struct DosVersion {
    uint8_t major;
    uint8_t minor;
};
DosVersion dos_version();

struct DosDate {
    uint16_t year;
    uint8_t month;  // 1-12
    uint8_t day;    // 1-31
};
DosDate dos_date();

// The environment block: "NAME=value" entries, each ended by a zero byte,
// the block ended by an empty entry.
const char* dos_environment();

// Resize the program's memory block; returns the size it has afterwards
// (the request when DOS grants it, else the largest DOS allows).
uint32_t dos_resize_memory(uint32_t bytes);

// Load and execute: path up to its zero byte, command tail in DOS's layout
// (count byte, text, 0Dh).  Returns when the program has ended, or at once
// when it cannot be started.  A device error met while loading goes to the
// critical-error hook, which must only record; DOS then carries on.
struct ExecResult {
    bool ok;
    uint16_t dos_error;  // when not ok
};
ExecResult dos_exec(const char* path, const uint8_t* command_tail);

using CriticalErrorHook = void (*)(uint16_t device_error_code);
CriticalErrorHook dos_set_critical_error_hook(CriticalErrorHook hook);

void dos_write_stdout(std::string_view text);  // start-up messages
[[noreturn]] void dos_exit(int code);

// ---- numeric unit --------------------------------------------------------
// Faults are the x87 status bits; a fault is raised when its mask bit in the
// control word is clear.
constexpr uint16_t fpu_invalid = 0x01;
constexpr uint16_t fpu_zero_divide = 0x04;
constexpr uint16_t fpu_overflow = 0x08;
void fpu_set_control(uint16_t control_word);
uint16_t fpu_take_faults();  // unmasked faults raised since the last call

// ---- processor -----------------------------------------------------------
// Halt until something happens that the foreground may be waiting for: a key,
// a break, a fast tick whose handler asked for it.  Every wait of the run-time
// is a loop around its own condition with this in the body.
void cpu_halt();

}  // namespace machine

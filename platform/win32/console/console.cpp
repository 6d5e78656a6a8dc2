// The PC's display, keyboard and halt on a Windows console.  Display memory
// is platform/vt's.  On a console each flush writes it through the cell
// writer (the console's own cells, no virtual-terminal sequence); output
// that is not a console (a pipe, a file) gets the renderer's bytes in code
// page 437.  Keys are the console's key events through the key table.  A
// halt waits on the console's input handle and on an event that the fast
// ticks and the console's control handler set; a pause's wait watches the
// input too.  The console's modes, code page and cursor are the user's
// again on every way out.
//
// Standard input that is not a console (a pipe, a file) is read as terminal
// bytes through the key decoder, as on the terminal machine; a pipe cannot
// be waited on, so a halt then looks at it again every clock tick.

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <string>

#include "platform/host/host.h"
#include "platform/host/real_machine.h"
#include "platform/machine.h"
#include "platform/print_job.h"
#include "platform/vt/display.h"
#include "platform/vt/key_decoder.h"
#include "platform/vt/renderer.h"
#include "platform/win32/console/cell_writer.h"
#include "platform/win32/console/key_table.h"
#include "platform/win32/win32.h"

namespace {

using machine::KeyEvent;
using host::clock_tick_ms, host::key_capacity;

constexpr UINT code_page = 437;  // what a raster font shows the cells in
// No line input, echo or processed input: every key, Ctrl+C among them,
// comes as a key event.  The user's quick edit and insert modes are kept.
constexpr DWORD input_mode_ours = ENABLE_WINDOW_INPUT | ENABLE_EXTENDED_FLAGS;
constexpr DWORD input_mode_kept = ENABLE_QUICK_EDIT_MODE | ENABLE_INSERT_MODE;
// The cells need no output mode; the end's fresh line is CR LF.
constexpr DWORD output_mode_ours = ENABLE_PROCESSED_OUTPUT;
constexpr DWORD escape_pause_ms = 40;
// Windows ends a process 5 s after its console window is closed (and at a
// logoff or shutdown); the launched programs get part of it to end on
// their own, the program the rest.
constexpr DWORD close_wait_ms = 4000;
constexpr DWORD close_launch_grace_ms = 1500;
constexpr size_t console_read = 64;  // input records read at once

enum class Input { console, pipe, other };

// ---- the states -----------------------------------------------------------------

// The console we found: what its two ends are, and its user's settings.
struct Console {
    HANDLE input = INVALID_HANDLE_VALUE, output = INVALID_HANDLE_VALUE;
    bool input_console, output_console;
    Input input_kind = Input::other;
    DWORD user_input_mode, user_output_mode;
    UINT user_code_page;
    CONSOLE_CURSOR_INFO user_cursor{25, TRUE};
    bool cursor_known;
    bool started, finished;
} console;

// Keys read and not yet taken, and the input they come from.
struct Keyboard {
    KeyEvent keys[key_capacity];
    size_t first, count;
    bool input_open = true;
    DWORD last_byte_at;  // GetTickCount of the last byte fed to the decoder
    bool wheel_wanted;   // a tool asks for the mouse wheel: the console's mouse events are ours
} keyboard;

// What the control handler's thread shares with the main one, and the
// events that end a halt.
struct Shared {
    std::atomic<machine::BreakHook> break_hook{nullptr};
    std::atomic<int> ctrl_c_owed;    // Ctrl+C that came as a control event
    std::atomic<bool> break_owed;    // the console went while nobody listened
    std::atomic<bool> resized;
    std::atomic<bool> ours_in_force;  // our modes are set: a way out must restore the user's
    std::atomic<bool> style_set;      // output through a pipe: a cursor style of ours is in force
    std::atomic<bool> console_gone;   // the window closed, the user logged off: nothing more is drawn
    HANDLE wake_event, ended_event;
} shared;

// ---- keyboard -------------------------------------------------------------

void push_key(KeyEvent k) {
    if (keyboard.count == key_capacity) return;  // reading stops before this can happen
    keyboard.keys[(keyboard.first + keyboard.count++) % key_capacity] = k;
}

size_t key_room() { return key_capacity - keyboard.count; }

// Also wakes the halt that may follow: the run-time looks at its flag next.
void request_break() {
    if (machine::BreakHook hook = shared.break_hook.load()) hook();
    if (shared.wake_event) SetEvent(shared.wake_event);
}

void end_of_input() {
    keyboard.input_open = false;
    vt::key_decoder_pause();
    if (shared.break_hook.load() != nullptr) request_break();
    else shared.break_owed = true;
}

void ignore_report(int, int) {}

void take_record(const INPUT_RECORD& record) {
    if (record.EventType == WINDOW_BUFFER_SIZE_EVENT) shared.resized = true;
    if (record.EventType == MOUSE_EVENT && keyboard.wheel_wanted) {
        const MOUSE_EVENT_RECORD& m = record.Event.MouseEvent;
        bool up = short(HIWORD(m.dwButtonState)) > 0;
        if (m.dwEventFlags & MOUSE_WHEELED) push_key({0, up ? machine::scan_wheel_up : machine::scan_wheel_down});
    }
    if (record.EventType != KEY_EVENT) return;
    const KEY_EVENT_RECORD& e = record.Event.KeyEvent;
    win32::KeyTranslation t = win32::translate_key(e);
    if (t.meaning == win32::KeyMeaning::break_request) request_break();
    if (t.meaning != win32::KeyMeaning::key) return;
    for (WORD n = e.wRepeatCount == 0 ? 1 : e.wRepeatCount; n > 0 && key_room() > 1; --n) push_key(t.key);
}

// What the console has ready, while the keys have room; how many records
// were read.
DWORD read_console_events() {
    INPUT_RECORD records[console_read];
    DWORD waiting = 0, read = 0;
    while (key_room() > console_read && GetNumberOfConsoleInputEvents(console.input, &waiting) && waiting > 0) {
        DWORD got = 0;
        if (!ReadConsoleInputW(console.input, records, waiting < console_read ? waiting : DWORD(console_read), &got) ||
            got == 0)
            break;
        for (DWORD i = 0; i < got; ++i) take_record(records[i]);
        read += got;
    }
    return read;
}

// What a pipe or file has ready, without waiting.  Each byte makes at most
// two keys (Esc and the key after it), so no more is read than fits.
void read_bytes() {
    if (!keyboard.input_open || key_room() < 3) return;
    uint8_t buffer[1024];
    DWORD most = DWORD(std::min(sizeof buffer, (key_room() - 1) / 2));
    if (console.input_kind == Input::pipe) {
        DWORD ready = 0;
        if (!PeekNamedPipe(console.input, nullptr, 0, nullptr, &ready, nullptr)) return end_of_input();  // the writer is gone
        if (ready == 0) return;
        if (ready < most) most = ready;
    }
    DWORD got = 0;
    if (!ReadFile(console.input, buffer, most, &got, nullptr) || got == 0) return end_of_input();
    vt::key_decoder_feed(buffer, got);
    keyboard.last_byte_at = GetTickCount();
}

void read_input() {
    int owed = shared.ctrl_c_owed.exchange(0);
    for (; owed > 0 && key_room() > 1; --owed) push_key(win32::ctrl_c_key);
    if (console.input_kind == Input::console) read_console_events();
    else read_bytes();
}

// A lone Esc from a pipe once nothing has followed for a while; the time
// left until then, or INFINITE when nothing waits.
DWORD settle_pause() {
    if (console.input_kind == Input::console || !vt::key_decoder_holding()) return INFINITE;
    DWORD waited = GetTickCount() - keyboard.last_byte_at;
    if (waited < escape_pause_ms) return escape_pause_ms - waited;
    vt::key_decoder_pause();
    return INFINITE;
}

bool console_input_watched() {
    return console.input_kind == Input::console && keyboard.input_open && key_room() > console_read &&
           !shared.console_gone;
}

// ---- display ----------------------------------------------------------------

// The size the display takes: the console's window, else the PC's screen.
void window_size(int& rows, int& columns) {
    rows = machine::display_rows;
    columns = machine::display_max_columns;
    if (console.output_console) win32::cell_writer_window(rows, columns);
}

void write_out(const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size() && !shared.console_gone) {
        DWORD wrote = 0;
        if (!WriteFile(console.output, bytes.data() + done, DWORD(bytes.size() - done), &wrote, nullptr) ||
            wrote == 0) {
            shared.console_gone = true;  // a pipe nobody reads
            return;
        }
        done += wrote;
    }
}

void flush(bool handing_over) {
    if (!console.started || console.finished || shared.console_gone) return;
    if (shared.resized.exchange(false)) {
        if (console.output_console) win32::cell_writer_take_window();
        int rows, columns;
        window_size(rows, columns);
        if (!console.output_console) vt::renderer_resize(rows, columns);
        if (vt::display_terminal_size(rows, columns)) {
            push_key({0, machine::scan_display_resized});
            if (!handing_over) return;  // the tool draws the new size first
        }
    }
    if (console.output_console) {
        if (!win32::cell_writer_draw(handing_over)) shared.console_gone = true;  // a closed console
        return;
    }
    std::string bytes = vt::display_draw(handing_over);
    if (bytes.empty()) return;
    write_out(bytes);
    shared.style_set = vt::renderer_style_changed();
}

// ---- the console's modes --------------------------------------------------------

// The mouse's events, for the wheel, only while a tool asks: quick edit
// would take them for selecting.
DWORD input_mode() {
    DWORD mode = input_mode_ours | (console.user_input_mode & input_mode_kept);
    return keyboard.wheel_wanted ? (mode | ENABLE_MOUSE_INPUT) & ~DWORD(ENABLE_QUICK_EDIT_MODE) : mode;
}

void enter_our_modes() {
    if (console.input_console) SetConsoleMode(console.input, input_mode());
    if (console.output_console) {
        SetConsoleMode(console.output, console.user_output_mode | output_mode_ours);
        SetConsoleOutputCP(code_page);
    }
    shared.ours_in_force = true;
}

void leave_our_modes() {
    if (!shared.ours_in_force.exchange(false)) return;
    if (console.input_console) SetConsoleMode(console.input, console.user_input_mode);
    if (console.output_console) {
        SetConsoleMode(console.output, console.user_output_mode);
        SetConsoleOutputCP(console.user_code_page);
        if (console.cursor_known) SetConsoleCursorInfo(console.output, &console.user_cursor);
    }
}

// From another thread or a crash: the modes and the cursor back; through a
// pipe the colours and the cursor too, without the renderer.
void restore_in_haste() {
    if (!shared.ours_in_force) return;
    if (!console.output_console && !shared.console_gone && console.started && !console.finished) {
        static const char plain[] = "\x1b[m\x1b[?25h";
        static const char with_style[] = "\x1b[m\x1b[?25h\x1b[0 q";
        DWORD wrote;
        if (shared.style_set) WriteFile(console.output, with_style, sizeof with_style - 1, &wrote, nullptr);
        else WriteFile(console.output, plain, sizeof plain - 1, &wrote, nullptr);
    }
    leave_our_modes();
}

// ---- control events ---------------------------------------------------------------

// On the system's own thread.  Ctrl+Break is the PC's; Ctrl+C is a
// character while the program has the keyboard; either belongs to the
// launched command while one runs.  A closed window, a logoff or a shutdown
// end the program as a hang-up does on a terminal, within the time Windows
// gives before it ends the process itself: the launched programs, which
// get the same event, are ended if they have not gone by themselves
// meanwhile, so that the program's own end can follow.
BOOL WINAPI on_control(DWORD event) {
    switch (event) {
    case CTRL_BREAK_EVENT:
        request_break();
        return TRUE;
    case CTRL_C_EVENT:
        if (shared.break_hook.load() != nullptr) {
            shared.ctrl_c_owed++;
            SetEvent(shared.wake_event);
        }
        return TRUE;
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT: {
        DWORD start = GetTickCount();
        restore_in_haste();
        shared.console_gone = true;
        if (shared.break_hook.load() == nullptr) shared.break_owed = true;
        request_break();
        win32::launches_end(close_launch_grace_ms);
        DWORD spent = GetTickCount() - start;
        WaitForSingleObject(shared.ended_event, spent < close_wait_ms ? close_wait_ms - spent : 0);
        return TRUE;
    }
    }
    return FALSE;
}

LONG WINAPI on_crash(EXCEPTION_POINTERS*) {
    restore_in_haste();
    return EXCEPTION_CONTINUE_SEARCH;
}

void at_exit() {
    if (console.started && !console.finished) win32::console_finish();
    restore_in_haste();
}

Input kind_of_input() {
    if (console.input_console) return Input::console;
    DWORD type = GetFileType(console.input);
    return type == FILE_TYPE_PIPE ? Input::pipe : Input::other;
}

}  // namespace

namespace win32 {

void console_start() {
    if (console.started) return;
    console.input = GetStdHandle(STD_INPUT_HANDLE);
    console.output = GetStdHandle(STD_OUTPUT_HANDLE);
    console.input_console = GetConsoleMode(console.input, &console.user_input_mode);
    console.output_console = GetConsoleMode(console.output, &console.user_output_mode);
    console.input_kind = kind_of_input();
    keyboard.input_open = console.input != nullptr && console.input != INVALID_HANDLE_VALUE;
    int cursor_row = 0, cursor_column = 0;
    if (console.output_console) {
        console.user_code_page = GetConsoleOutputCP();
        console.cursor_known = GetConsoleCursorInfo(console.output, &console.user_cursor);
        win32::cell_writer_start(console.output, console.user_cursor);
        CONSOLE_SCREEN_BUFFER_INFO info;
        if (GetConsoleScreenBufferInfo(console.output, &info)) {
            cursor_row = info.dwCursorPosition.Y - info.srWindow.Top;
            cursor_column = info.dwCursorPosition.X - info.srWindow.Left;
        }
    }
    shared.wake_event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    shared.ended_event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    SetConsoleCtrlHandler(on_control, TRUE);
    SetUnhandledExceptionFilter(on_crash);
    std::atexit(at_exit);

    int rows, columns;
    window_size(rows, columns);
    vt::display_start(columns, cursor_row, cursor_column);
    vt::display_terminal_size(rows, columns);
    vt::key_decoder_start({push_key, request_break, ignore_report}, true);
    enter_our_modes();
    // Through a pipe, in code page 437: LF returns to column 1 at the far
    // end, as the usual terminal's does.
    if (!console.output_console) vt::renderer_reset({false, true, true}, rows, columns);
    console.started = true;
}

void console_hand_over() {
    flush(true);
    leave_our_modes();
}

void console_take_back(bool command_ran) {
    enter_our_modes();
    if (!command_ran) return;
    vt::display_given_away();
    if (console.output_console) win32::cell_writer_forget();
    shared.resized = true;  // the command may have changed the window
}

void console_finish() {
    if (!console.started || console.finished) return;
    vt::display_end();
    flush(true);
    // The shell's prompt on a row of its own, as DOS's came after a program.
    if (console.output_console && !shared.console_gone && vt::display_ends_mid_line())
        win32::cell_writer_fresh_line();
    leave_our_modes();
    console.finished = true;
    SetEvent(shared.ended_event);
}

}  // namespace win32

namespace host {

void wake_main() {
    if (shared.wake_event) SetEvent(shared.wake_event);
}

void display_flush() { flush(false); }

// Waits on the console's input while more than a millisecond is left, each
// record taken in as it comes; the last of it on the precise clock.
void pause_until_ns(uint64_t ns) {
    for (uint64_t now = host::clock_ns(); console_input_watched() && now + 1000000 < ns; now = host::clock_ns()) {
        if (WaitForSingleObject(console.input, DWORD((ns - now) / 1000000)) != WAIT_OBJECT_0) break;
        if (read_console_events() == 0) break;  // signalled with nothing to read: never spin
    }
    host::sleep_until_ns(ns);
}

}  // namespace host

namespace machine {

bool key_waiting() {
    if (keyboard.count == 0) read_input();
    settle_pause();
    return keyboard.count > 0;
}

KeyEvent key_read() {
    while (!key_waiting()) cpu_halt();
    KeyEvent k = keyboard.keys[keyboard.first];
    keyboard.first = (keyboard.first + 1) % key_capacity;
    --keyboard.count;
    return k;
}

// Also what the console has ready but we have not read.
void key_discard_all() {
    keyboard.first = keyboard.count = 0;
    shared.ctrl_c_owed = 0;
    if (console.input_kind == Input::console) {
        FlushConsoleInputBuffer(console.input);
        return;
    }
    for (int reads = 0; reads < 64 && keyboard.input_open; ++reads) {
        keyboard.first = keyboard.count = 0;
        DWORD before = keyboard.last_byte_at;
        read_bytes();
        if (keyboard.last_byte_at == before && keyboard.count == 0) break;
    }
    keyboard.first = keyboard.count = 0;
}

void keyboard_report_wheel(bool on) {
    keyboard.wheel_wanted = on;
    vt::key_decoder_expect_mouse(on);  // input from a pipe: a terminal at its far end
    if (console.input_console && shared.ours_in_force) SetConsoleMode(console.input, input_mode());
}

void keyboard_set_break_hook(BreakHook hook) {
    shared.break_hook.store(hook);
    if (hook != nullptr && shared.break_owed.exchange(false)) request_break();
}

// Ctrl+C is a character, as on the PC; Ctrl+\ is nothing special.
const char* keyboard_break_keys() { return "Ctrl+Break"; }

void cpu_halt() {
    size_t keys_before = keyboard.count;
    host::display_flush();
    if (keyboard.count > keys_before) return;  // a tool's display has a new size: the tool draws first
    machine::printer_end_job();
    HANDLE handles[2];
    DWORD n = 0;
    if (console_input_watched()) handles[n++] = console.input;
    handles[n++] = shared.wake_event;
    DWORD timeout = settle_pause();
    if (console.input_kind == Input::pipe && keyboard.input_open && timeout == INFINITE) timeout = clock_tick_ms;
    WaitForMultipleObjects(n, handles, FALSE, timeout);
    read_input();
    settle_pause();
}

}  // namespace machine

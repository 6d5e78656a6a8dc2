// The PC's display, keyboard and halt on a Windows console.  Display memory
// is platform/vt's; each flush hands it to the renderer and writes what it
// returns in one WriteFile, the console in virtual-terminal mode with code
// page 437.  Keys are the console's key events through the key table.  A
// halt waits on the console's input handle and on an event that the fast
// ticks and the console's control handler set.  The console's modes, code
// page and cursor are the user's again on every way out.
//
// Standard input that is not a console (a pipe, a file) is read as terminal
// bytes through the key decoder, as on the terminal machine; a pipe cannot
// be waited on, so a halt then looks at it again every clock tick.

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
#include "platform/win32/console/key_table.h"
#include "platform/win32/win32.h"

namespace {

using machine::KeyEvent;
using host::clock_tick_ms, host::key_capacity;

constexpr UINT code_page = 437;
// No line input, echo or processed input: every key, Ctrl+C among them,
// comes as a key event.  The user's quick edit and insert modes are kept.
constexpr DWORD input_mode_ours = ENABLE_WINDOW_INPUT | ENABLE_EXTENDED_FLAGS;
constexpr DWORD input_mode_kept = ENABLE_QUICK_EDIT_MODE | ENABLE_INSERT_MODE;
constexpr DWORD output_mode_ours =
    ENABLE_PROCESSED_OUTPUT | ENABLE_WRAP_AT_EOL_OUTPUT | ENABLE_VIRTUAL_TERMINAL_PROCESSING;
constexpr DWORD escape_pause_ms = 40;
// Windows ends a process 5 s after its console window is closed.
constexpr DWORD close_wait_ms = 4000;

HANDLE input = INVALID_HANDLE_VALUE, output = INVALID_HANDLE_VALUE;
bool input_console, output_console;
enum class Input { console, pipe, other };
Input input_kind = Input::other;

// The user's, as found at start.
struct Modes {
    DWORD input = 0, output = 0;
    UINT output_code_page = 0;
    CONSOLE_CURSOR_INFO cursor{};
    bool cursor_known = false;
};
Modes user;
std::atomic<bool> ours_in_force;  // our modes are set: a way out must restore the user's
std::atomic<bool> style_set;      // a cursor style of ours is in force

bool started, finished;
std::atomic<bool> console_gone;  // the window closed, the user logged off: nothing more is drawn
HANDLE wake_event, ended_event;

// ---- keyboard -------------------------------------------------------------

KeyEvent keys[key_capacity];
size_t key_first, key_count;
bool input_open = true;
DWORD last_byte_at;  // GetTickCount of the last byte fed to the decoder

std::atomic<machine::BreakHook> break_hook{nullptr};  // read by the control handler's thread
std::atomic<int> ctrl_c_owed;     // Ctrl+C that came as a control event
std::atomic<bool> break_owed;     // the console went while nobody listened
std::atomic<bool> resized;
bool wheel_wanted;  // a tool asks for the mouse wheel: the console's mouse events are ours

void push_key(KeyEvent k) {
    if (key_count == key_capacity) return;  // reading stops before this can happen
    keys[(key_first + key_count++) % key_capacity] = k;
}

size_t key_room() { return key_capacity - key_count; }

// Also wakes the halt that may follow: the run-time looks at its flag next.
void request_break() {
    if (machine::BreakHook hook = break_hook.load()) hook();
    if (wake_event) SetEvent(wake_event);
}

void end_of_input() {
    input_open = false;
    vt::key_decoder_pause();
    if (break_hook.load() != nullptr) request_break();
    else break_owed = true;
}

void ignore_report(int, int) {}

void read_console_events() {
    INPUT_RECORD records[64];
    DWORD waiting = 0;
    while (key_room() > 64 && GetNumberOfConsoleInputEvents(input, &waiting) && waiting > 0) {
        DWORD got = 0;
        if (!ReadConsoleInputW(input, records, waiting < 64 ? waiting : 64, &got) || got == 0) return;
        for (DWORD i = 0; i < got; ++i) {
            if (records[i].EventType == WINDOW_BUFFER_SIZE_EVENT) resized = true;
            if (records[i].EventType == MOUSE_EVENT && wheel_wanted) {
                const MOUSE_EVENT_RECORD& m = records[i].Event.MouseEvent;
                bool up = short(HIWORD(m.dwButtonState)) > 0;
                if (m.dwEventFlags & MOUSE_WHEELED) push_key({0, up ? machine::scan_wheel_up : machine::scan_wheel_down});
            }
            if (records[i].EventType != KEY_EVENT) continue;
            const KEY_EVENT_RECORD& e = records[i].Event.KeyEvent;
            win32::KeyTranslation t = win32::translate_key(e);
            if (t.meaning == win32::KeyMeaning::break_request) request_break();
            if (t.meaning != win32::KeyMeaning::key) continue;
            for (WORD n = e.wRepeatCount == 0 ? 1 : e.wRepeatCount; n > 0 && key_room() > 1; --n) push_key(t.key);
        }
    }
}

// What a pipe or file has ready, without waiting.  Each byte makes at most
// two keys (Esc and the key after it), so no more is read than fits.
void read_bytes() {
    if (!input_open || key_room() < 3) return;
    uint8_t buffer[1024];
    DWORD most = DWORD(std::min(sizeof buffer, (key_room() - 1) / 2));
    if (input_kind == Input::pipe) {
        DWORD ready = 0;
        if (!PeekNamedPipe(input, nullptr, 0, nullptr, &ready, nullptr)) return end_of_input();  // the writer is gone
        if (ready == 0) return;
        if (ready < most) most = ready;
    }
    DWORD got = 0;
    if (!ReadFile(input, buffer, most, &got, nullptr) || got == 0) return end_of_input();
    vt::key_decoder_feed(buffer, got);
    last_byte_at = GetTickCount();
}

void read_input() {
    int owed = ctrl_c_owed.exchange(0);
    for (; owed > 0 && key_room() > 1; --owed) push_key(win32::ctrl_c_key);
    if (input_kind == Input::console) read_console_events();
    else read_bytes();
}

// A lone Esc from a pipe once nothing has followed for a while; the time
// left until then, or INFINITE when nothing waits.
DWORD settle_pause() {
    if (input_kind == Input::console || !vt::key_decoder_holding()) return INFINITE;
    DWORD waited = GetTickCount() - last_byte_at;
    if (waited < escape_pause_ms) return escape_pause_ms - waited;
    vt::key_decoder_pause();
    return INFINITE;
}

// ---- display ----------------------------------------------------------------

void window_size(int& rows, int& columns) {
    rows = machine::display_rows;
    columns = machine::display_max_columns;
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (output_console && GetConsoleScreenBufferInfo(output, &info)) {
        rows = info.srWindow.Bottom - info.srWindow.Top + 1;
        columns = info.srWindow.Right - info.srWindow.Left + 1;
    }
}

void write_out(const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size() && !console_gone) {
        DWORD wrote = 0;
        if (!WriteFile(output, bytes.data() + done, DWORD(bytes.size() - done), &wrote, nullptr) || wrote == 0) {
            console_gone = true;  // a closed console, a pipe nobody reads
            return;
        }
        done += wrote;
    }
}

void flush(bool handing_over) {
    if (!started || finished || console_gone) return;
    if (resized.exchange(false)) {
        int rows, columns;
        window_size(rows, columns);
        vt::renderer_resize(rows, columns);
        if (vt::display_terminal_size(rows, columns)) {
            push_key({0, machine::scan_display_resized});
            if (!handing_over) return;  // the tool draws the new size first
        }
    }
    std::string bytes = vt::display_draw(handing_over);
    if (bytes.empty()) return;
    write_out(bytes);
    style_set = vt::renderer_style_changed();
}

// ---- the console's modes --------------------------------------------------------

// The mouse's events, for the wheel, only while a tool asks: quick edit
// would take them for selecting.
DWORD input_mode() {
    DWORD mode = input_mode_ours | (user.input & input_mode_kept);
    return wheel_wanted ? (mode | ENABLE_MOUSE_INPUT) & ~DWORD(ENABLE_QUICK_EDIT_MODE) : mode;
}

bool enter_our_modes() {
    bool ok = true;
    if (input_console) SetConsoleMode(input, input_mode());
    if (output_console) {
        ok = SetConsoleMode(output, output_mode_ours);
        SetConsoleOutputCP(code_page);
    }
    ours_in_force = true;
    return ok;
}

void leave_our_modes() {
    if (!ours_in_force.exchange(false)) return;
    if (input_console) SetConsoleMode(input, user.input);
    if (output_console) {
        SetConsoleMode(output, user.output);
        SetConsoleOutputCP(user.output_code_page);
        if (user.cursor_known) SetConsoleCursorInfo(output, &user.cursor);
    }
}

// From another thread or a crash: the colours and the cursor back, then the
// modes, without the renderer.
void restore_in_haste() {
    if (!ours_in_force) return;
    if (output_console && !console_gone && started && !finished) {
        static const char plain[] = "\x1b[m\x1b[?25h";
        static const char with_style[] = "\x1b[m\x1b[?25h\x1b[0 q";
        DWORD wrote;
        if (style_set) WriteFile(output, with_style, sizeof with_style - 1, &wrote, nullptr);
        else WriteFile(output, plain, sizeof plain - 1, &wrote, nullptr);
    }
    leave_our_modes();
}

// ---- control events ---------------------------------------------------------------

// On the system's own thread.  Ctrl+Break is the PC's; Ctrl+C is a
// character while the program has the keyboard; either belongs to the
// launched command while one runs.  A closed window, a logoff or a shutdown
// end the program as a hang-up does on a terminal, within the time Windows
// gives before it ends the process itself.
BOOL WINAPI on_control(DWORD event) {
    switch (event) {
    case CTRL_BREAK_EVENT:
        request_break();
        return TRUE;
    case CTRL_C_EVENT:
        if (break_hook.load() != nullptr) {
            ctrl_c_owed++;
            SetEvent(wake_event);
        }
        return TRUE;
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
        restore_in_haste();
        console_gone = true;
        if (break_hook.load() == nullptr) break_owed = true;
        request_break();
        WaitForSingleObject(ended_event, close_wait_ms);
        return TRUE;
    }
    return FALSE;
}

LONG WINAPI on_crash(EXCEPTION_POINTERS*) {
    restore_in_haste();
    return EXCEPTION_CONTINUE_SEARCH;
}

void at_exit() {
    if (started && !finished) win32::console_finish();
    restore_in_haste();
}

Input kind_of_input() {
    if (input_console) return Input::console;
    DWORD type = GetFileType(input);
    return type == FILE_TYPE_PIPE ? Input::pipe : Input::other;
}

}  // namespace

namespace win32 {

void console_start() {
    if (started) return;
    input = GetStdHandle(STD_INPUT_HANDLE);
    output = GetStdHandle(STD_OUTPUT_HANDLE);
    input_console = GetConsoleMode(input, &user.input);
    output_console = GetConsoleMode(output, &user.output);
    input_kind = kind_of_input();
    input_open = input != nullptr && input != INVALID_HANDLE_VALUE;
    if (output_console) {
        user.output_code_page = GetConsoleOutputCP();
        user.cursor_known = GetConsoleCursorInfo(output, &user.cursor);
    }
    wake_event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    ended_event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    SetConsoleCtrlHandler(on_control, TRUE);
    SetUnhandledExceptionFilter(on_crash);
    std::atexit(at_exit);

    int rows, columns;
    window_size(rows, columns);
    int cursor_row = 0, cursor_column = 0;
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (output_console && GetConsoleScreenBufferInfo(output, &info)) {
        cursor_row = info.dwCursorPosition.Y - info.srWindow.Top;
        cursor_column = info.dwCursorPosition.X - info.srWindow.Left;
    }
    vt::display_start(columns, cursor_row, cursor_column);
    vt::display_terminal_size(rows, columns);
    vt::key_decoder_start({push_key, request_break, ignore_report}, true);
    if (!enter_our_modes()) {
        leave_our_modes();
        static const char why[] =
            "This console cannot show Kavorn: it has no virtual-terminal mode (Windows 10 or later has).\r\n";
        DWORD wrote;
        WriteFile(GetStdHandle(STD_ERROR_HANDLE), why, sizeof why - 1, &wrote, nullptr);
        ExitProcess(1);
    }
    // A console's LF returns to column 1 (processed output); so does the
    // usual terminal's at the far end of a pipe.
    vt::renderer_reset({false, true, true}, rows, columns);
    started = true;
}

void console_hand_over() {
    flush(true);
    leave_our_modes();
}

void console_take_back(bool command_ran) {
    enter_our_modes();
    if (!command_ran) return;
    vt::display_given_away();
    resized = true;  // the command may have changed the window
}

void console_finish() {
    if (!started || finished) return;
    vt::display_end();
    flush(true);
    leave_our_modes();
    finished = true;
    SetEvent(ended_event);
}

}  // namespace win32

namespace host {

void wake_main() {
    if (wake_event) SetEvent(wake_event);
}

void display_flush() { flush(false); }

}  // namespace host

namespace machine {

bool key_waiting() {
    if (key_count == 0) read_input();
    settle_pause();
    return key_count > 0;
}

KeyEvent key_read() {
    while (!key_waiting()) cpu_halt();
    KeyEvent k = keys[key_first];
    key_first = (key_first + 1) % key_capacity;
    --key_count;
    return k;
}

// Also what the console has ready but we have not read.
void key_discard_all() {
    key_first = key_count = 0;
    ctrl_c_owed = 0;
    if (input_kind == Input::console) {
        FlushConsoleInputBuffer(input);
        return;
    }
    for (int reads = 0; reads < 64 && input_open; ++reads) {
        key_first = key_count = 0;
        DWORD before = last_byte_at;
        read_bytes();
        if (last_byte_at == before && key_count == 0) break;
    }
    key_first = key_count = 0;
}

void keyboard_report_wheel(bool on) {
    wheel_wanted = on;
    vt::key_decoder_expect_mouse(on);  // input from a pipe: a terminal at its far end
    if (input_console && ours_in_force) SetConsoleMode(input, input_mode());
}

void keyboard_set_break_hook(BreakHook hook) {
    break_hook.store(hook);
    if (hook != nullptr && break_owed.exchange(false)) request_break();
}

void cpu_halt() {
    size_t keys_before = key_count;
    host::display_flush();
    if (key_count > keys_before) return;  // a tool's display has a new size: the tool draws first
    machine::printer_end_job();
    HANDLE handles[2];
    DWORD n = 0;
    bool watch_console = input_kind == Input::console && input_open && key_room() > 64 && !console_gone;
    if (watch_console) handles[n++] = input;
    handles[n++] = wake_event;
    DWORD timeout = settle_pause();
    if (input_kind == Input::pipe && input_open && timeout == INFINITE) timeout = clock_tick_ms;
    WaitForMultipleObjects(n, handles, FALSE, timeout);
    read_input();
    settle_pause();
}

}  // namespace machine

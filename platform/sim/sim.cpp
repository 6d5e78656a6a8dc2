/*
 * Keeps one simulated machine in a single global value and puts two interfaces over it: the
 * machine calls a program makes, and the sim calls with which a test prepares and inspects it.
 * Time stands still while code computes; it moves on in run_events_at and run_until, reached when
 * the program waits or the test lets time pass. Those two run scheduled arrivals and fast ticks as
 * plain calls on the caller's own stack. A test normally calls reset first, since everything
 * recorded stays in the shared value until then.
 */
#include "platform/sim/sim.h"

#include "platform/print_job.h"

#include <algorithm>
#include <cfenv>
#include <cstring>
#include <deque>
#include <optional>

namespace {

// One scheduled happening. deliver looks at observe first, then is_break, so key counts only when
// observe is empty and is_break is false.
struct Arrival {
    uint64_t time;
    bool is_break;
    machine::KeyEvent key;
    std::function<void()> observe;
};

// The odd range is half-open and counted in offers, not in printed bytes; SIZE_MAX in odd_from
// means there is no such range.
struct PrinterState {
    std::vector<uint8_t> bytes;
    size_t offers = 0;
    uint8_t status = machine::printer_not_busy | machine::printer_selected;
    uint8_t odd_status = 0;
    size_t odd_from = SIZE_MAX, odd_until = SIZE_MAX;
    bool holds = false;
    std::vector<std::pair<size_t, uint8_t>> held;  // offer number, byte
    bool refused = false;                          // some byte's status said it did not go
};

// The member initializers are the power-on state. reset assigns a fresh value, so a new field
// needs its initializer here and no code there.
struct Machine {
    uint64_t time = 0;
    int mode = 3;
    std::vector<machine::Cell> cells = std::vector<machine::Cell>(machine::display_rows * machine::display_max_columns);
    int terminal_rows = machine::display_rows, terminal_columns = machine::display_max_columns;
    bool wheel_reported = false;
    int cursor_row = 0, cursor_column = 0;
    uint16_t shape = 0x0607;
    int mode_sets = 0;
    std::function<void()> on_flush;

    std::deque<machine::KeyEvent> keys;
    std::vector<Arrival> arrivals;  // kept sorted by time
    machine::BreakHook break_hook = nullptr;

    machine::FastTickHandler fast_handler = nullptr;
    // Means something only while fast_handler is set; fast_tick_start computes it anew after a
    // stop.
    uint64_t next_fast_tick = 0;
    uint64_t fast_ticks_run = 0;
    // Depth of timer_hold calls not yet released, plus one while the fast-tick handler runs.
    int holds = 0;
    std::vector<sim::SpeakerChange> speaker;
    uint16_t speaker_divisor = 0;

    PrinterState printers[3];

    machine::DosVersion version{3, 30};
    uint32_t memory_available = 640 * 1024;
    uint32_t memory_block = 0;
    machine::DosDate date{1999, 3, 5};
    std::string environment{'\0'};
    std::string out;
    std::vector<sim::Launch> launches;
    sim::Launcher launcher;
    machine::CriticalErrorHook critical_hook = nullptr;

    uint16_t fpu_control = 0x037F;
    uint16_t injected_faults = 0;
};

Machine m;

bool tool_display() { return m.mode == machine::display_mode_terminal; }
// The clamp keeps at least one column whatever size a test sets: 0 columns are shown as 1.
int width() {
    return tool_display() ? std::clamp(m.terminal_columns, 1, machine::display_terminal_most_columns)
                          : machine::display_columns(m.mode);
}
int height() {
    return tool_display() ? std::clamp(m.terminal_rows, 1, machine::display_terminal_most_rows) : machine::display_rows;
}

// The buffer never gets smaller than the largest PC screen, even for a tiny terminal. The assign
// may move the cells, so a pointer taken from display_cells has to be fetched again after a mode
// set or a resize.
void blank_display() {
    constexpr size_t pc_cells = machine::display_rows * machine::display_max_columns;
    m.cells.assign(std::max(size_t(height()) * size_t(width()), pc_cells), machine::Cell{' ', machine::attr_normal});
}

uint8_t default_scan(uint8_t code) {
    switch (code) {
    case pc::key_enter: return pc::scan_enter;
    case pc::key_escape: return pc::scan_escape;
    case pc::key_backspace: return pc::scan_backspace;
    case pc::key_tab: return pc::scan_tab;
    default: return 0;
    }
}

// upper_bound inserts behind arrivals of the same time, so equal times keep the order of the
// calls: type_at(t, "ab") delivers a before b.
void schedule(Arrival a) {
    auto at = std::upper_bound(m.arrivals.begin(), m.arrivals.end(), a.time,
                               [](uint64_t t, const Arrival& x) { return t < x.time; });
    m.arrivals.insert(at, a);
}

// A break with no hook installed is dropped; it never turns into a key.
void deliver(const Arrival& a) {
    if (a.observe) {
        a.observe();
    } else if (a.is_break) {
        if (m.break_hook) m.break_hook();
    } else {
        m.keys.push_back(a.key);
    }
}

// Strictly after t, on a grid counted from time 0: with 2048 counts to a tick, 2047 gives 2048 and
// 2048 gives 4096.
uint64_t first_fast_tick_after(uint64_t t) { return (t / sim::fast_tick + 1) * sim::fast_tick; }

// The earliest thing that can happen, if any.
std::optional<uint64_t> next_event() {
    std::optional<uint64_t> at;
    if (!m.arrivals.empty()) at = m.arrivals.front().time;
    if (m.fast_handler && (!at || m.next_fast_tick < *at)) at = m.next_fast_tick;
    return at;
}

// Runs everything due at time t (which must be the next event's time).
void run_events_at(uint64_t t) {
    m.time = t;
    // The front is looked at afresh each time round, so an arrival that an observer schedules for
    // this same instant still runs in this pass.
    while (!m.arrivals.empty() && m.arrivals.front().time <= t) {
        // Copied and erased before delivery, because an observer may schedule more and so move the
        // vector's elements.
        Arrival a = m.arrivals.front();
        m.arrivals.erase(m.arrivals.begin());
        deliver(a);
    }
    // Comes after the arrivals, so one that stops the fast tick at this instant also prevents this
    // tick.
    if (m.fast_handler && m.next_fast_tick <= t) {
        // Advanced before the handler runs, so a wait inside the handler sees the following tick
        // as next and not this one again.
        m.next_fast_tick += sim::fast_tick;
        ++m.fast_ticks_run;
        machine::FastTickHandler handler = m.fast_handler;
        ++m.holds;  // the handler runs with the timer interrupt held off
        handler();
        --m.holds;
    }
}

// Logs changes only: a repeated divisor adds nothing, nor does speaker_off while the speaker is
// already silent.
void record_speaker(uint16_t divisor) {
    if (m.speaker_divisor == divisor) return;
    m.speaker_divisor = divisor;
    m.speaker.push_back({m.time, divisor});
}

}  // namespace

namespace machine {

void machine_start() {}

int display_mode() { return m.mode; }
void display_set_mode(int mode) {
    m.mode = mode;
    // Counts every call, also one that sets the mode already in force.
    ++m.mode_sets;
    blank_display();
    // Only the terminal display homes the cursor; in the other modes it stays where it was.
    if (tool_display()) m.cursor_row = m.cursor_column = 0;
}
Cell* display_cells() { return m.cells.data(); }
void display_flush() {
    if (m.on_flush) m.on_flush();
}
void display_size(int& rows, int& columns) {
    rows = height();
    columns = width();
}
void display_cursor(int& row, int& column) {
    row = m.cursor_row;
    column = m.cursor_column;
}
void display_set_cursor(int row, int column) {
    m.cursor_row = row;
    m.cursor_column = column;
}
uint16_t display_cursor_shape() { return m.shape; }
void display_set_cursor_shape(uint16_t shape) { m.shape = shape; }

bool key_waiting() { return !m.keys.empty(); }
// Each halt runs the next event, which need not be a key, hence the loop. When nothing is
// scheduled, Idle passes through here to the test.
KeyEvent key_read() {
    while (m.keys.empty()) cpu_halt();
    KeyEvent k = m.keys.front();
    m.keys.pop_front();
    return k;
}
void key_discard_all() { m.keys.clear(); }
void keyboard_set_break_hook(BreakHook hook) { m.break_hook = hook; }

const char* keyboard_break_keys() { return "Ctrl+Break"; }
void keyboard_report_wheel(bool on) { m.wheel_reported = on; }

uint32_t clock_ticks() { return static_cast<uint32_t>(m.time / sim::clock_tick); }

// Waits for the next boundary, never zero time: with 65536 counts to a tick, both 65536 and 70000
// lead to 131072.
void clock_wait_tick() { sim::run_until((m.time / sim::clock_tick + 1) * sim::clock_tick); }

void fast_tick_start(FastTickHandler handler) {
    // Changing the handler while the tick runs keeps its timing; only a start from stopped picks a
    // new boundary.
    if (!m.fast_handler) m.next_fast_tick = first_fast_tick_after(m.time);
    m.fast_handler = handler;
}
void fast_tick_stop() { m.fast_handler = nullptr; }
void timer_hold() { ++m.holds; }
void timer_release() { --m.holds; }

void speaker_on(uint16_t divisor) { record_speaker(divisor); }
void speaker_off() { record_speaker(0); }

uint8_t status_of(const PrinterState& p, size_t offer) {
    return offer >= p.odd_from && offer < p.odd_until ? p.odd_status : p.status;
}

uint8_t printer_send(int printer, uint8_t byte) {
    if (printer < 0 || printer > 2) return printer_timeout;
    PrinterState& p = m.printers[printer];
    // Every byte offered takes a number, refused and held ones too, so the ranges of
    // set_printer_status stay in step with what the program sent.
    size_t offer = p.offers++;
    if (p.holds) {
        p.held.push_back({offer, byte});
        return printer_not_busy | printer_selected;
    }
    uint8_t status = status_of(p, offer);
    if (printer_failure(status) == 0)
        p.bytes.push_back(byte);
    else
        p.refused = true;
    return status;
}

uint8_t printer_flush(int printer) {
    if (printer < 0 || printer > 2) return printer_not_busy | printer_selected;
    PrinterState& p = m.printers[printer];
    std::vector<std::pair<size_t, uint8_t>> held;
    // Emptied before anything is written, so bytes behind a failure are lost and not tried again.
    // With offers 0 to 4 held and a failing status from 2 on, 0 and 1 are printed and a second
    // flush finds nothing.
    held.swap(p.held);
    for (auto [offer, byte] : held) {
        uint8_t status = status_of(p, offer);
        if (printer_failure(status) != 0) {
            p.refused = true;
            return status;
        }
        p.bytes.push_back(byte);
    }
    return printer_not_busy | printer_selected;
}

// No print commands here: a job is over once its bytes are written.
void printer_end_job() { printer_flush(0); }

// Flushes first, since a held byte can be refused only when it is written. The refused mark lasts
// until reset, so one early failure makes every later call false.
bool printer_finish() {
    printer_end_job();
    return !m.printers[0].refused;
}

bool print_command_running() { return false; }

DosVersion dos_version() { return m.version; }
DosDate dos_date() { return m.date; }
const char* dos_environment() { return m.environment.data(); }

// Grants what there is when asked for more; the caller learns of the shortfall from the returned
// size.
uint32_t dos_resize_memory(uint32_t bytes) {
    m.memory_block = std::min(bytes, m.memory_available);
    return m.memory_block;
}

ExecResult dos_exec(const char* path, const uint8_t* tail) {
    sim::Launch l;
    l.path = path;
    size_t n = 1;  // past the count, which may itself be 0Dh
    while (tail[n] != 0x0D && n < 300) ++n;
    // The end is n + 1 so that the 0Dh is copied too: for 2, 'A', 'B', 0Dh the scan stops at n = 3
    // and four bytes are kept.
    l.tail.assign(tail, tail + n + 1);
    l.time = m.time;
    l.fpu_control = m.fpu_control;
    l.break_hook_installed = m.break_hook != nullptr;
    l.cursor_shown = (m.shape & cursor_hidden) == 0;
    l.cursor_row = m.cursor_row + 1;
    l.cursor_column = m.cursor_column + 1;
    l.memory_block = m.memory_block;
    l.fast_tick_running = m.fast_handler != nullptr;
    // Recorded before the launcher runs, so the state noted is the one at the launch, not what the
    // launched program makes of it.
    m.launches.push_back(l);
    if (m.launcher) return m.launcher(m.launches.back());
    return {true, 0};
}

// Hands back the previous hook so that the caller can reinstall it.
CriticalErrorHook dos_set_critical_error_hook(CriticalErrorHook hook) {
    CriticalErrorHook before = m.critical_hook;
    m.critical_hook = hook;
    return before;
}

void dos_write_stdout(std::string_view text) { m.out.append(text); }

// The exception unwinds the program's frames, so their destructors run, while the simulated
// machine stays as it was for the test to inspect.
[[noreturn]] void dos_exit(int code) { throw sim::Ended{code}; }

void fpu_set_control(uint16_t control_word) { m.fpu_control = control_word; }

// Joins the host's real floating-point exceptions with the injected ones. Both are cleared by the
// call, so a fault is reported once at most, and one masked in the control word is dropped, not
// kept for later.
uint16_t fpu_take_faults() {
    uint16_t raised = m.injected_faults;
    if (std::fetestexcept(FE_INVALID)) raised |= fpu_invalid;
    if (std::fetestexcept(FE_DIVBYZERO)) raised |= fpu_zero_divide;
    if (std::fetestexcept(FE_OVERFLOW)) raised |= fpu_overflow;
    std::feclearexcept(FE_ALL_EXCEPT);
    m.injected_faults = 0;
    return raised & ~m.fpu_control & (fpu_invalid | fpu_zero_divide | fpu_overflow);
}

// Jumps straight to the next event. While a fast-tick handler is installed there is always one, so
// Idle comes only with it stopped.
void cpu_halt() {
    std::optional<uint64_t> at = next_event();
    if (!at) throw sim::Idle{};
    run_events_at(*at);
}

}  // namespace machine

namespace sim {

void reset(int mode) {
    m = Machine{};
    m.mode = mode;
    m.terminal_columns = machine::display_columns(mode);
    // Has to follow the mode and the columns, which decide the size of the buffer.
    blank_display();
    // These flags belong to the host thread, not to the machine value, and would otherwise carry
    // over from an earlier test.
    std::feclearexcept(FE_ALL_EXCEPT);
}

uint64_t now() { return m.time; }

void run_until(uint64_t time) {
    for (;;) {
        std::optional<uint64_t> at = next_event();
        // An event due exactly at the given time still runs; later ones stay scheduled.
        if (!at || *at > time) break;
        run_events_at(*at);
    }
    // The maximum keeps time from going back when the target is already past or an observer has
    // waited beyond it.
    m.time = std::max(m.time, time);
}

int columns() { return width(); }
int rows() { return height(); }

void set_terminal_size(int rows, int columns) {
    m.terminal_rows = rows;
    m.terminal_columns = columns;
    // In a PC mode the size is only remembered, and takes effect once the terminal mode is set.
    if (tool_display()) blank_display();
}

void resize_at(uint64_t time, int rows, int columns) {
    call_at(time, [rows, columns] {
        set_terminal_size(rows, columns);
        // The mode is looked at when the time comes, not when the resize is scheduled; a PC mode
        // gets no key.
        if (tool_display()) m.keys.push_back({0, machine::scan_display_resized});
    });
}

bool wheel_reported() { return m.wheel_reported; }

// Rows count from 1 and are not checked, so the caller keeps them between 1 and rows().
std::string row_text(int row) {
    std::string s;
    for (int c = 0; c < width(); ++c) s.push_back(static_cast<char>(m.cells[(row - 1) * width() + c].ch));
    return s;
}

std::string row_trimmed(int row) {
    std::string s = row_text(row);
    // For a blank row the search gives npos, and adding 1 wraps to 0, so the whole string is
    // erased.
    s.erase(s.find_last_not_of(' ') + 1);
    return s;
}

std::vector<std::string> screen() {
    std::vector<std::string> rows;
    for (int r = 1; r <= height(); ++r) rows.push_back(row_trimmed(r));
    return rows;
}

uint8_t attribute_at(int row, int column) { return m.cells[(row - 1) * width() + column - 1].attr; }

void set_cursor(int row, int column) {
    m.cursor_row = row - 1;
    m.cursor_column = column - 1;
}
int cursor_row() { return m.cursor_row + 1; }
int cursor_column() { return m.cursor_column + 1; }
uint16_t cursor_shape() { return m.shape; }
bool cursor_shown() { return (m.shape & machine::cursor_hidden) == 0; }

// Text beyond the right edge is cut off, not wrapped to the next row.
void set_cells(int row, std::string_view text) {
    for (size_t i = 0; i < text.size() && static_cast<int>(i) < width(); ++i)
        m.cells[(row - 1) * width() + i] = {static_cast<uint8_t>(text[i]), machine::attr_normal};
}

int mode_sets() { return m.mode_sets; }

void type(std::string_view text) {
    for (char ch : text) press(static_cast<uint8_t>(ch), default_scan(static_cast<uint8_t>(ch)));
}
void press(uint8_t code, uint8_t scan) { m.keys.push_back({code, scan}); }
void type_at(uint64_t time, std::string_view text) {
    for (char ch : text) press_at(time, static_cast<uint8_t>(ch), default_scan(static_cast<uint8_t>(ch)));
}
void press_at(uint64_t time, uint8_t code, uint8_t scan) { schedule({time, false, {code, scan}, {}}); }
void on_display_flush(std::function<void()> observe) { m.on_flush = std::move(observe); }
void call_at(uint64_t time, std::function<void()> observe) { schedule({time, false, {0, 0}, std::move(observe)}); }
void press_break() {
    if (m.break_hook) m.break_hook();
}
void break_at(uint64_t time) { schedule({time, true, {0, 0}, {}}); }
size_t keys_waiting() { return m.keys.size(); }
bool break_hook_installed() { return m.break_hook != nullptr; }

const std::vector<SpeakerChange>& speaker() { return m.speaker; }
bool fast_tick_running() { return m.fast_handler != nullptr; }
uint64_t fast_ticks_run() { return m.fast_ticks_run; }
int timer_holds() { return m.holds; }

const std::vector<uint8_t>& printed(int printer) { return m.printers[printer].bytes; }
std::string printed_text(int printer) {
    const std::vector<uint8_t>& b = m.printers[printer].bytes;
    return std::string(b.begin(), b.end());
}
// Holds one odd range per printer; a new range replaces the last. From 3 with count 2 covers
// offers 3 and 4, and the general status holds elsewhere.
void set_printer_status(int printer, uint8_t status, size_t from_byte, size_t count) {
    PrinterState& p = m.printers[printer];
    if (from_byte == 0 && count == SIZE_MAX) {
        p.status = status;
        p.odd_from = SIZE_MAX;
        return;
    }
    p.odd_status = status;
    p.odd_from = from_byte;
    // An unlimited count is kept as it is, because adding from_byte would wrap: 3 + SIZE_MAX is 2,
    // an empty range.
    p.odd_until = count == SIZE_MAX ? SIZE_MAX : from_byte + count;
}
size_t printer_offers(int printer) { return m.printers[printer].offers; }
void hold_printer_bytes(int printer) { m.printers[printer].holds = true; }

void set_dos_version(uint8_t major, uint8_t minor) { m.version = {major, minor}; }
void set_memory(uint32_t bytes) { m.memory_available = bytes; }
uint32_t memory_block() { return m.memory_block; }
void set_date(uint16_t year, uint8_t month, uint8_t day) { m.date = {year, month, day}; }

void set_environment(const std::vector<std::string>& entries) {
    std::string block;
    for (const std::string& e : entries) {
        block += e;
        block.push_back('\0');
    }
    // One more NUL ends the list, as in a DOS environment block: "A=1" and "B=2" become A=1, NUL,
    // B=2, NUL, NUL.
    block.push_back('\0');
    m.environment = block;
}
void set_environment_block(std::string block) {
    block.append(2, '\0');  // however odd the test's block, it ends
    m.environment = block;
}
std::string stdout_text() { return m.out; }

const std::vector<Launch>& launches() { return m.launches; }
void on_launch(Launcher launcher) { m.launcher = std::move(launcher); }
void device_error(uint16_t code) {
    if (m.critical_hook) m.critical_hook(code);
}

// Faults add up over several calls until fpu_take_faults collects them.
void inject_fpu_faults(uint16_t faults) { m.injected_faults |= faults; }
uint16_t fpu_control() { return m.fpu_control; }

}  // namespace sim

#include "tools/view/pager.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "platform/machine.h"
#include "platform/pc_keys.h"
#include "platform/print_job.h"
#include "tools/view/page_print.h"
#include "tools/view/screen_rows.h"

namespace view {

namespace {

using namespace pc;  // the key and scan codes

constexpr size_t find_limit = 60;
constexpr int wheel_rows = 3;  // a notch of the mouse wheel

constexpr uint8_t ctrl(char letter) { return uint8_t(letter & 0x1F); }

// What a key does.
enum class Act {
    row_on, row_back, page_on, page_back, half_on, half_back, wheel_on, wheel_back, first, last,
    find_below, find_above, next, previous, print, help, quit, fit,
};

struct Binding {
    uint8_t code;      // 0: a key without a character, told by its scan code
    uint8_t scan;
    const char* name;  // as the list of keys shows it; none for what the user does not press
    Act act;
};

// Every key the pager takes: the viewer's own, and less's where they mean
// nothing else here.
constexpr Binding bindings[] = {
    {0, scan_down, "Down", Act::row_on}, {'j', 0, "j", Act::row_on}, {'e', 0, "e", Act::row_on},
    {key_enter, 0, "Enter", Act::row_on}, {ctrl('N'), 0, "Ctrl+N", Act::row_on}, {ctrl('E'), 0, "Ctrl+E", Act::row_on},
    {0, scan_up, "Up", Act::row_back}, {'k', 0, "k", Act::row_back}, {'y', 0, "y", Act::row_back},
    {ctrl('P'), 0, "Ctrl+P", Act::row_back}, {ctrl('Y'), 0, "Ctrl+Y", Act::row_back},
    {ctrl('K'), 0, "Ctrl+K", Act::row_back},
    {0, scan_page_down, "PgDn", Act::page_on}, {' ', 0, "Space", Act::page_on}, {'f', 0, "f", Act::page_on},
    {ctrl('F'), 0, "Ctrl+F", Act::page_on},
    {0, scan_page_up, "PgUp", Act::page_back}, {'b', 0, "b", Act::page_back}, {ctrl('B'), 0, "Ctrl+B", Act::page_back},
    {'d', 0, "d", Act::half_on}, {ctrl('D'), 0, "Ctrl+D", Act::half_on},
    {'u', 0, "u", Act::half_back}, {ctrl('U'), 0, "Ctrl+U", Act::half_back},
    {0, machine::scan_wheel_down, "wheel down", Act::wheel_on},
    {0, machine::scan_wheel_up, "wheel up", Act::wheel_back},
    {0, scan_home, "Home", Act::first}, {'g', 0, "g", Act::first}, {'<', 0, "<", Act::first},
    {0, scan_end, "End", Act::last}, {'G', 0, "G", Act::last}, {'>', 0, ">", Act::last},
    {'/', 0, "/", Act::find_below},
    {'?', 0, "?", Act::find_above},
    {'n', 0, "n", Act::next},
    {'N', 0, "N", Act::previous},
    {'P', 0, "P", Act::print}, {'p', 0, "p", Act::print},
    {'h', 0, "h", Act::help}, {'H', 0, "H", Act::help},
    {'q', 0, "q", Act::quit}, {'Q', 0, "Q", Act::quit}, {key_escape, 0, "Esc", Act::quit},
    {0, machine::scan_display_resized, nullptr, Act::fit},
};

// What each act does, for the list of keys; in the order of Act.
constexpr const char* act_texts[] = {
    "one row on",
    "one row back",
    "a page on",
    "a page back",
    "half a page on",
    "half a page back",
    "three rows on",
    "three rows back",
    "to the first rows",
    "to the last rows",
    "find a text below, any case (Enter: again)",
    "find a text above",
    "the next match, the way the last find went",
    "the next match the other way",
    "print the page shown",
    "this list of keys",
    "quit (from this list: back to the stations)",
    "",
};
static_assert(std::size(act_texts) == size_t(Act::fit) + 1);

const Binding* binding_for(machine::KeyEvent key)
{
    bool by_scan = key.code == 0 || key.code == key_extended;
    for (const Binding& b : bindings)
        if (by_scan ? b.code == 0 && b.scan == key.scan : b.code == key.code)
            return &b;
    return nullptr;
}

// One list being paged: the station list, or the list of keys over it.
struct Paged {
    std::vector<std::string> top;
    std::vector<std::string> body;  // the rows, then the bottom: what scrolls
    int rows = 0;                   // of the body, the station rows; -1 while the list is read
    ListReading* rest = nullptr;    // the list being read, until all of it is in
    std::string name;               // on the status line
    bool is_help = false;
    int first = 0;        // body line on the first scrolling row
    int found_line = -1;  // the match marked, -1 for none
    int found_column = 0;
};

// A long list is read a piece at a time: the first page waits only for the
// first piece (as less does), the rest comes between keys.
constexpr size_t rest_piece_bytes = 256 * 1024;

Paged* paged;
Paged* station_list;  // the list read, whichever list is shown
std::string find_text;  // the last text found, for every list paged
bool finding_below = true;
std::string message;  // replaces the key hints until the next key
std::atomic<bool> break_requested;

void on_break() { break_requested = true; }

void start_paging(Paged& p, const ListFile& list, std::string name, bool is_help)
{
    p.top = list.top;
    p.body = list.rows;
    p.body.insert(p.body.end(), list.bottom.begin(), list.bottom.end());
    p.rows = int(list.rows.size());
    p.name = std::move(name);
    p.is_help = is_help;
}

// The lines read so far into the body; once all are in, where its rows end.
void take_lines(Paged& p)
{
    ListReading& reading = *p.rest;
    p.body.insert(p.body.end(), std::make_move_iterator(reading.lines.begin()),
                  std::make_move_iterator(reading.lines.end()));
    reading.lines.clear();
    if (reading.ended) {
        p.rows = int(bottom_start(p.body, 0));
        p.rest = nullptr;
    }
}

// A piece more of the list (all of it with 0).  A read that fails ends the
// list where it got to, and says so.
void read_on(Paged& p, size_t bytes)
{
    std::string error;
    if (!read_more(*p.rest, bytes, error)) {
        p.rest->ended = true;
        message = error;
    }
    take_lines(p);
}

// Begins paging a list being read: its top from its first lines.
void start_reading(Paged& p, ListReading& reading, const std::string& file)
{
    std::string error;
    while (!reading.ended && reading.lines.size() < max_top_lines)
        if (!read_more(reading, first_piece_bytes, error)) {
            reading.ended = true;
            message = error;
        }
    std::vector<std::string>& lines = reading.lines;
    size_t top = top_length(lines);
    p.top.assign(std::make_move_iterator(lines.begin()), std::make_move_iterator(lines.begin() + long(top)));
    lines.erase(lines.begin(), lines.begin() + long(top));
    p.rest = &reading;
    p.rows = -1;
    take_lines(p);
    p.name = list_name(ListFile{p.top, {}, {}}, file);
}

// The station list read at least up to body line `count`.
void need_lines(int count)
{
    while (station_list->rest && int(station_list->body.size()) < count)
        read_on(*station_list, first_piece_bytes);
}

void need_all()
{
    if (station_list->rest)
        read_on(*station_list, 0);
}

int body_size() { return int(paged->body.size()); }

// The fixed top, as much of it as leaves a row to scroll above the status line.
int top_rows()
{
    int top = int(std::min(paged->top.size(), max_top_lines));
    return std::clamp(top, 0, std::max(screen_rows() - 2, 0));
}
int status_row() { return screen_rows() - 1; }
int page_height() { return std::max(status_row() - top_rows(), 0); }
// What the page moves and stands on: on a terminal of one row, where the
// page shows none, the line where it stands.
int page_step() { return std::max(page_height(), 1); }
int last_first() { return std::max(0, body_size() - page_step()); }
void scroll_to(int line)
{
    if (paged == station_list)
        need_lines(line + 2 * page_step());  // this page, and the next ready
    paged->first = std::clamp(line, 0, last_first());
}
bool visible(int line) { return line >= paged->first && line < paged->first + page_height(); }

// While the list is still read its count is not known yet: the rows so far
// are told without it.
std::string position_text()
{
    bool counted = paged->rows >= 0;
    int rows = counted ? paged->rows : body_size();
    int first = paged->first;
    if (rows == 0)
        return paged->is_help ? "" : "no stations";
    if (first >= rows)
        return "after row " + std::to_string(rows);
    std::string count = counted ? " of " + std::to_string(rows) : "";
    if (page_height() == 0)
        return "row " + std::to_string(first + 1) + count;
    int last = std::min(rows, first + page_height());
    return "rows " + std::to_string(first + 1) + "-" + std::to_string(last) + count;
}

// How far into the list the page's last line is, as less tells it.
std::string percent_text()
{
    if (body_size() == 0 || paged->rows < 0)
        return "";
    int shown = std::min(body_size(), paged->first + page_step());
    return std::to_string(shown * 100 / body_size()) + "%";
}

std::string joined(std::initializer_list<std::string> parts)
{
    std::string text;
    for (const std::string& part : parts)
        if (!part.empty())
            text += (text.empty() ? "" : "  ") + part;
    return text;
}

// The left part and the right one far apart, if both fit.
bool fits(const std::string& left, const std::string& right, std::string& line)
{
    int columns = screen_columns();
    if (int(left.size() + 2 + right.size()) > columns)
        return false;
    line = left + std::string(size_t(columns) - left.size() - right.size(), ' ') + right;
    return true;
}

// Where the page stands and which list it is, on the left; a message or
// the key hints that fit on the right.  Hints go first, then the name; a
// message matters more than the rest.
std::string status_text()
{
    std::string position = " ", named = " ";
    position += joined({position_text(), percent_text()});
    named += joined({position_text(), percent_text(), paged->name});
    std::string line;
    if (!message.empty()) {
        for (const std::string& left : {named, position})
            if (fits(left, message + " ", line))
                return line;
        return " " + message;
    }
    static const std::vector<std::string> list_hints = {
        "/ ? find  n N next  h help  P print  Q quit ", "n N next  h help  P print  Q quit ",
        "h help  P print  Q quit ", "h help  Q quit ", "Q quit ", "",
    };
    static const std::vector<std::string> help_hints = {"q back ", ""};
    for (const std::string& left : {named, position})
        for (const std::string& right : paged->is_help ? help_hints : list_hints)
            if (fits(left, right, line))
                return line;
    return named;
}

void draw_status() { put_row(status_row(), status_text(), inverse_attr); }

void draw()
{
    for (int r = 0; r < top_rows(); ++r)
        put_row(r, paged->top[size_t(r)], text_attr);
    for (int r = 0; r < page_height(); ++r) {
        int line = paged->first + r;
        put_row(top_rows() + r, line < body_size() ? paged->body[size_t(line)] : std::string(), text_attr);
        if (line == paged->found_line)
            mark_cells(top_rows() + r, paged->found_column, int(find_text.size()), inverse_attr);
    }
    draw_status();
}

// The next key, or false on a break.  Until a key comes, the rest of a
// long list is read, a piece at a time, what is drawn shown first.  When
// all is in the page is drawn again for the count, unless the status line
// is `typing` a text to find.
bool wait_for_key(machine::KeyEvent& key, bool typing = false)
{
    while (!machine::key_waiting()) {
        if (break_requested)
            return false;
        if (station_list->rest) {
            machine::display_flush();
            read_on(*station_list, rest_piece_bytes);
            if (!station_list->rest && paged == station_list && !typing)
                draw();
            continue;
        }
        machine::cpu_halt();
    }
    if (break_requested)
        return false;
    key = machine::key_read();
    return true;
}

// ---- finding -------------------------------------------------------------

char lower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

bool matches_at(const std::string& line, size_t at)
{
    if (at + find_text.size() > line.size())
        return false;
    for (size_t i = 0; i < find_text.size(); ++i)
        if (lower(line[at + i]) != lower(find_text[i]))
            return false;
    return true;
}

// The first match starting at `from` or after it, or -1.
int match_from(const std::string& line, int from)
{
    for (size_t at = size_t(std::max(from, 0)); at + find_text.size() <= line.size(); ++at)
        if (matches_at(line, at))
            return int(at);
    return -1;
}

// The last match starting before `before`, or -1.
int match_before(const std::string& line, int before)
{
    if (line.size() < find_text.size())
        return -1;
    int last = std::min(before - 1, int(line.size() - find_text.size()));
    for (int at = last; at >= 0; --at)
        if (matches_at(line, size_t(at)))
            return at;
    return -1;
}

struct Found {
    int line = -1, column = 0;
    bool wrapped = false;
};

// From (line, column) on, or before it, to the end of the list and then
// round from the other end back to where it began.
Found search(bool below, int line, int column)
{
    if (paged == station_list)
        need_all();
    const auto& body = paged->body;
    int lines = body_size();
    for (int pass = 0; pass < 2; ++pass) {
        for (int step = 0; step <= lines; ++step) {
            int l = below ? (pass == 0 ? line + step : step) : (pass == 0 ? line - step : lines - 1 - step);
            if (l < 0 || l >= lines || (pass == 1 && (below ? l > line : l < line)))
                break;
            const std::string& text = body[size_t(l)];
            int at;
            if (below)
                at = match_from(text, pass == 0 && l == line ? column : 0);
            else
                at = match_before(text, pass == 0 && l == line ? column : INT_MAX);
            if (at >= 0 && pass == 1 && l == line && (below ? at >= column : at < column))
                at = -1;  // where the first pass began
            if (at >= 0)
                return {l, at, pass == 1};
        }
    }
    return {};
}

// The next match below or above: after the one marked while it is on the
// page, else from the page's top (below) or its bottom (above).
void find_again(bool below)
{
    if (find_text.empty()) {
        message = "nothing to find yet: press /";
        return;
    }
    Found f;
    if (paged->found_line >= 0 && visible(paged->found_line))
        f = search(below, paged->found_line, paged->found_column + (below ? 1 : 0));
    else if (below)
        f = search(true, paged->first, 0);
    else
        f = search(false, std::min(paged->first + page_step(), body_size()) - 1, INT_MAX);
    if (f.line < 0) {
        message = "\"" + find_text + "\" not found";
        return;
    }
    paged->found_line = f.line;
    paged->found_column = f.column;
    if (!visible(f.line))
        scroll_to(f.line);
    message = "found \"" + find_text + "\"";
    if (f.line < paged->rows)
        message += " on row " + std::to_string(f.line + 1);
    if (f.wrapped)
        message += below ? " (wrapped to the top)" : " (wrapped to the end)";
}

// The text to find, typed on the status line.  False when cancelled.
bool ask_find_text(const std::string& prompt, std::string& text)
{
    text.clear();
    uint16_t shape = machine::display_cursor_shape();
    machine::display_set_cursor_shape(shape & ~machine::cursor_hidden);
    bool done = false, ok = false;
    while (!done) {
        std::string shown = prompt + text;
        put_row(status_row(), shown, inverse_attr);
        machine::display_set_cursor(status_row(), std::min(int(shown.size()), screen_columns() - 1));
        machine::KeyEvent key;
        if (!wait_for_key(key, true))
            break;
        if (key.code == 0 && key.scan == machine::scan_display_resized) {
            scroll_to(paged->first);
            draw();
        } else if (key.code == key_enter) {
            done = ok = true;
        } else if (key.code == key_escape) {
            done = true;
        } else if (key.code == key_backspace) {
            if (!text.empty())
                text.pop_back();
        } else if (key.code >= ' ' && key.code != 0x7F && key.code != key_extended && text.size() < find_limit &&
                   int(prompt.size() + text.size()) + 1 < screen_columns()) {
            text += char(key.code);
        }
    }
    machine::display_set_cursor_shape(shape | machine::cursor_hidden);
    return ok;
}

void find(bool below)
{
    std::string typed;
    if (!ask_find_text(below ? " Find: " : " Find above: ", typed))
        return;
    if (!typed.empty()) {  // a text typed is found from the page's top; none: the last one again
        find_text = typed;
        paged->found_line = -1;
    }
    finding_below = below;
    find_again(below);
}

// ---- the rest --------------------------------------------------------------

void print_page()
{
    std::vector<std::string> lines(paged->top.begin(), paged->top.begin() + top_rows());
    for (int r = 0; r < page_height() && paged->first + r < body_size(); ++r)
        lines.push_back(paged->body[size_t(paged->first + r)]);
    uint8_t status = print_text(printed_lines(lines) + "\f");
    message = status ? std::string("not printed: printer ") + printer_problem(status) : "page sent to the printer";
}

// Each act with its keys, as the table has them.
ListFile key_list()
{
    ListFile keys;
    keys.top = {"kavorn-view: the keys", "---------------------"};
    for (size_t act = 0; act < size_t(Act::fit); ++act) {
        std::string names;
        for (const Binding& b : bindings)
            if (size_t(b.act) == act && b.name != nullptr)
                names += (names.empty() ? "" : "  ") + std::string(b.name);
        std::string line = " " + names;
        line += std::string(line.size() < 36 ? 36 - line.size() : 2, ' ');
        keys.rows.push_back(line + act_texts[act]);
    }
    keys.bottom = {"---------------------", std::string(machine::keyboard_break_keys()) + " ends the viewer at once."};
    return keys;
}

bool page_through();

void show_keys()
{
    static const ListFile keys = key_list();
    Paged help;
    start_paging(help, keys, "keys", true);
    Paged* list = paged;
    paged = &help;
    bool broke = !page_through();
    paged = list;
    scroll_to(paged->first);  // the terminal may have changed its size meanwhile
    if (broke)
        break_requested = true;
}

// False when the pager should end.
bool act_on(machine::KeyEvent key)
{
    const Binding* b = binding_for(key);
    if (b == nullptr)
        return true;
    int first = paged->first;
    switch (b->act) {
    case Act::row_on: scroll_to(first + 1); break;
    case Act::row_back: scroll_to(first - 1); break;
    case Act::page_on: scroll_to(first + page_step()); break;
    case Act::page_back: scroll_to(first - page_step()); break;
    case Act::half_on: scroll_to(first + std::max(page_height() / 2, 1)); break;
    case Act::half_back: scroll_to(first - std::max(page_height() / 2, 1)); break;
    case Act::wheel_on: scroll_to(first + wheel_rows); break;
    case Act::wheel_back: scroll_to(first - wheel_rows); break;
    case Act::first: scroll_to(0); break;
    case Act::last:
        if (paged == station_list)
            need_all();
        scroll_to(last_first());
        break;
    case Act::find_below: find(true); break;
    case Act::find_above: find(false); break;
    case Act::next: find_again(finding_below); break;
    case Act::previous: find_again(!finding_below); break;
    case Act::print: print_page(); break;
    case Act::help:
        if (!paged->is_help)
            show_keys();
        break;
    case Act::quit: return false;
    case Act::fit: scroll_to(first); break;
    }
    return !break_requested;
}

// Until a quit (true) or a break (false).
bool page_through()
{
    for (;;) {
        draw();
        machine::KeyEvent key;
        if (!wait_for_key(key))
            return false;
        if (!(key.code == 0 && key.scan == machine::scan_display_resized))
            message.clear();
        if (!act_on(key))
            return !break_requested;
    }
}

}  // namespace

std::string list_name(const ListFile& list, const std::string& file)
{
    constexpr std::string_view named = " television stations";
    std::string title = list.top.empty() ? std::string() : list.top[0];
    title.erase(0, title.find_first_not_of(' '));
    if (title.size() > named.size() && title.ends_with(named))
        return title.substr(0, title.size() - named.size());
    if (!file.empty())
        return file.substr(file.find_last_of('/') + 1);
    return title;
}

namespace {

void page_list(Paged& list)
{
    paged = station_list = &list;
    scroll_to(0);  // a list being read: the first page's lines, and the next page's
    machine::keyboard_set_break_hook(on_break);
    machine::keyboard_report_wheel(true);
    page_through();
    machine::keyboard_report_wheel(false);
    if (machine::print_command_running()) {  // the end waits for it
        message = "the page is being printed...";
        draw_status();
    }
    machine::keyboard_set_break_hook(nullptr);
    paged = station_list = nullptr;
}

void start_pager()
{
    find_text.clear();
    finding_below = true;
    message.clear();
    break_requested = false;
    take_tool_display();
}

}  // namespace

void run_pager(const ListFile& shown, const std::string& file)
{
    start_pager();
    Paged list;
    start_paging(list, shown, list_name(shown, file), false);
    page_list(list);
}

void run_pager(ListReading& reading, const std::string& file)
{
    start_pager();
    Paged list;
    start_reading(list, reading, file);
    page_list(list);
}

}  // namespace view

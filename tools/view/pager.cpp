#include "tools/view/pager.h"

#include <algorithm>
#include <atomic>
#include <string>
#include <vector>

#include "platform/machine.h"
#include "platform/pc_keys.h"
#include "platform/print_job.h"
#include "tools/view/page_print.h"

namespace view {

namespace {

constexpr uint8_t text_attr = 0x07;     // the menu's light grey on black
constexpr uint8_t inverse_attr = 0x70;  // status line, found line
constexpr int status_row = machine::display_rows - 1;
constexpr size_t find_limit = 60;

using namespace pc;  // the key and scan codes

const ListFile* list;
std::vector<const std::string*> body;  // the rows, then the bottom: what scrolls
int top_rows;                          // fixed lines shown
int first;                             // body line on the first scrolling row
int found = -1;                        // body line of the last match
std::string find_text;
std::string message;                   // replaces the key help until the next key
std::atomic<bool> break_requested;

void on_break() { break_requested = true; }

int columns() { return machine::display_columns(machine::display_mode()); }
int page_height() { return status_row - top_rows; }
int last_first() { return std::max(0, int(body.size()) - page_height()); }

void put_text(int row, const std::string& text, uint8_t attr)
{
    machine::Cell* cells = machine::display_cells() + row * columns();
    for (int c = 0; c < columns(); ++c)
        cells[c] = {c < int(text.size()) ? static_cast<uint8_t>(text[c]) : uint8_t(' '), attr};
}

std::string position_text()
{
    int rows = int(list->rows.size());
    if (rows == 0)
        return "no stations";
    if (first >= rows)
        return "after row " + std::to_string(rows);
    int last = std::min(rows, first + page_height());
    return "rows " + std::to_string(first + 1) + "-" + std::to_string(last) + " of " +
           std::to_string(rows);
}

void draw_status()
{
    std::string left = " " + position_text();
    std::string right = message.empty()
                            ? std::string("\x18 \x19 PgUp PgDn Home End  / find  n next  P print  Q quit ")
                            : message + " ";
    std::string line = left;
    if (left.size() + 2 + right.size() <= size_t(columns()))
        line += std::string(columns() - left.size() - right.size(), ' ') + right;
    else if (!message.empty())
        line = " " + message;  // a message matters more than the position
    put_text(status_row, line, inverse_attr);
}

void draw()
{
    for (int r = 0; r < top_rows; ++r)
        put_text(r, list->top[r], text_attr);
    for (int r = 0; r < page_height(); ++r) {
        int line = first + r;
        bool have = line < int(body.size());
        put_text(top_rows + r, have ? *body[line] : std::string(),
                 line == found ? inverse_attr : text_attr);
    }
    draw_status();
}

void scroll_to(int line) { first = std::clamp(line, 0, last_first()); }

bool visible(int line) { return line >= first && line < first + page_height(); }

bool wait_for_key()
{
    while (!machine::key_waiting()) {
        if (break_requested)
            return false;
        machine::cpu_halt();
    }
    return !break_requested;
}

char lower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

bool contains(const std::string& line, const std::string& text)
{
    return std::search(line.begin(), line.end(), text.begin(), text.end(),
                       [](char a, char b) { return lower(a) == lower(b); }) != line.end();
}

void find_next()
{
    if (find_text.empty()) {
        message = "nothing to find yet: press /";
        return;
    }
    int from = found >= 0 && visible(found) ? found + 1 : first;
    for (int line = from; line < int(body.size()); ++line)
        if (contains(*body[line], find_text)) {
            found = line;
            if (!visible(line))
                scroll_to(line);
            message = "found \"" + find_text + "\"";
            if (line < int(list->rows.size()))
                message += " on row " + std::to_string(line + 1);
            return;
        }
    message = "\"" + find_text + "\" not found below";
}

// The text to find, typed on the status line.  False when cancelled.
bool ask_find_text(std::string& text)
{
    text.clear();
    uint16_t shape = machine::display_cursor_shape();
    machine::display_set_cursor_shape(shape & ~machine::cursor_hidden);
    bool done = false, ok = false;
    while (!done) {
        std::string prompt = " Find: " + text;
        put_text(status_row, prompt, inverse_attr);
        machine::display_set_cursor(status_row, std::min(int(prompt.size()), columns() - 1));
        if (!wait_for_key())
            break;
        machine::KeyEvent key = machine::key_read();
        if (key.code == key_enter) {
            done = ok = true;
        } else if (key.code == key_escape) {
            done = true;
        } else if (key.code == key_backspace) {
            if (!text.empty())
                text.pop_back();
        } else if (key.code >= ' ' && key.code != 0x7F && key.code != 0xE0 &&
                   text.size() < find_limit && int(text.size()) + 8 < columns()) {
            text += char(key.code);
        }
    }
    machine::display_set_cursor_shape(shape | machine::cursor_hidden);
    return ok;
}

void print_page()
{
    std::vector<std::string> lines(list->top.begin(), list->top.begin() + top_rows);
    for (int r = 0; r < page_height() && first + r < int(body.size()); ++r)
        lines.push_back(*body[first + r]);
    uint8_t status = print_text(printed_lines(lines) + "\f");
    message = status ? std::string("not printed: printer ") + printer_problem(status)
                     : "page sent to the printer";
}

// False when the pager should end.
bool handle(machine::KeyEvent key)
{
    if (key.code == 0 || key.code == key_extended) {
        switch (key.scan) {
        case scan_up: scroll_to(first - 1); break;
        case scan_down: scroll_to(first + 1); break;
        case scan_page_up: scroll_to(first - page_height()); break;
        case scan_page_down: scroll_to(first + page_height()); break;
        case scan_home: scroll_to(0); break;
        case scan_end: scroll_to(last_first()); break;
        }
        return true;
    }
    switch (key.code) {
    case ' ': scroll_to(first + page_height()); break;
    case '/': {
        std::string typed;
        if (ask_find_text(typed)) {
            if (!typed.empty() && typed != find_text) {  // empty: the last text again
                find_text = typed;
                found = -1;
            }
            find_next();
        } else if (break_requested) {
            return false;
        }
        break;
    }
    case 'n':
    case 'N': find_next(); break;
    case 'p':
    case 'P': print_page(); break;
    case 'q':
    case 'Q':
    case key_escape: return false;
    }
    return true;
}

}  // namespace

void run_pager(const ListFile& shown)
{
    list = &shown;
    body.clear();
    for (const auto& line : shown.rows)
        body.push_back(&line);
    for (const auto& line : shown.bottom)
        body.push_back(&line);
    top_rows = int(std::min(shown.top.size(), max_top_lines));
    first = 0;
    found = -1;
    find_text.clear();
    message.clear();
    break_requested = false;

    machine::keyboard_set_break_hook(on_break);
    machine::display_set_cursor_shape(machine::display_cursor_shape() | machine::cursor_hidden);
    for (;;) {
        draw();
        if (!wait_for_key())
            break;
        machine::KeyEvent key = machine::key_read();
        message.clear();
        if (!handle(key))
            break;
    }
    if (machine::print_command_running()) {  // the end waits for it
        message = "the page is being printed...";
        draw_status();
    }
    machine::keyboard_set_break_hook(nullptr);
}

}  // namespace view

#include "platform/vt/renderer.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "platform/vt/cp437.h"

namespace {

using machine::Cell;
constexpr int rows_max = machine::display_terminal_most_rows;
constexpr int columns_max = machine::display_terminal_most_columns;

// Cells row after row.
struct Grid {
    int columns = 0;
    std::vector<Cell> cells;
    void size(int rows, int width, Cell fill) {
        columns = width;
        cells.assign(size_t(rows) * size_t(width), fill);
    }
    Cell* operator[](int row) { return cells.data() + size_t(row) * size_t(columns); }
    const Cell* operator[](int row) const { return cells.data() + size_t(row) * size_t(columns); }
};

// What the terminal shows, as far as we know, on as much of it as a picture
// can cover.  Cells are kept as they look (see appearance), by terminal row.
struct Shown {
    bool known = false;
    Grid cells;
    int row = -1, column = -1;  // the terminal's cursor; column -1 also after the last column (pending wrap)
    int pen = -1;               // attribute whose colours are in force
    int visible = -1;
    int style = 0;  // DECSCUSR in force: 0 the terminal's own, 1 block, 3 underline
    int top = 0;    // display row on the terminal's first row
};

Shown shown;
vt::TerminalKind kind;
int terminal_rows = machine::display_rows, terminal_columns = machine::display_max_columns;

bool operator==(Cell a, Cell b) { return a.ch == b.ch && a.attr == b.attr; }
bool is_blank(Cell c) { return c.ch == ' '; }
int background(int attr) { return attr >> 4 & 7; }

// Light grey on black is the terminal's own colours, and black on light grey
// its own colours reversed: the PC's inverse reads on a dark theme and a
// light one alike.
bool is_inverse(int attr) { return (attr & 0x7F) == machine::attr_inverse; }

// What shows in a blank cell: its background, or for the inverse the
// terminal's own foreground (8).
int blank_look(int attr) { return is_inverse(attr) ? 8 : background(attr); }

// Blank cells look alike whatever their foreground and blink.
Cell appearance(Cell c) {
    if (c.ch != 0 && c.ch != ' ') return c;
    int look = blank_look(c.attr);
    return {' ', uint8_t(look == 8 ? machine::attr_inverse : look << 4 | machine::attr_normal)};
}

// A pen paints a blank as it looks; a blinking inverse pen might blink it.
bool paints_blank(int pen, int blank_attr) {
    return pen >= 0 && blank_look(pen) == blank_look(blank_attr) && !(is_inverse(pen) && (pen & 0x80));
}

// ---- colours ---------------------------------------------------------------

constexpr int ansi_order[8] = {0, 4, 2, 6, 1, 5, 3, 7};

struct Colours {
    int fg, bg;  // SGR parameters; 39 and 49 the terminal's own
    bool blink;
    bool reverse;
};

// Black is the terminal's own background and light grey on it its own
// foreground, so that users' themes show through the usual screens.
Colours colours(int attr) {
    int fg = attr & 15, bg = background(attr);
    Colours c;
    c.blink = attr & 0x80;
    c.reverse = is_inverse(attr);
    if (c.reverse) {
        c.fg = 39, c.bg = 49;
        return c;
    }
    c.bg = bg == 0 ? 49 : 40 + ansi_order[bg];
    c.fg = bg == 0 && fg == 7 ? 39 : fg < 8 ? 30 + ansi_order[fg] : 90 + ansi_order[fg - 8];
    return c;
}

void append_number(std::string& s, int n) { s += std::to_string(n); }

std::string sgr_from_reset(const Colours& to) {
    if (to.fg == 39 && to.bg == 49 && !to.blink && !to.reverse) return "\x1b[m";
    std::string s = "\x1b[0";
    if (to.fg != 39) s += ';', append_number(s, to.fg);
    if (to.bg != 49) s += ';', append_number(s, to.bg);
    if (to.blink) s += ";5";
    if (to.reverse) s += ";7";
    return s + 'm';
}

std::string sgr(int from, int to) {
    if (from == to) return {};
    Colours t = colours(to);
    std::string reset = sgr_from_reset(t);
    if (from < 0) return reset;
    Colours f = colours(from);
    std::string step = "\x1b[";
    auto add = [&](int n) {
        if (step.size() > 2) step += ';';
        append_number(step, n);
    };
    if (f.fg != t.fg) add(t.fg);
    if (f.bg != t.bg) add(t.bg);
    if (f.blink != t.blink) add(t.blink ? 5 : 25);
    if (f.reverse != t.reverse) add(t.reverse ? 7 : 27);
    if (step.size() == 2) return {};  // the same colours under another attribute
    step += 'm';
    return step.size() < reset.size() ? step : reset;
}

// The cheapest pen that paints a blank as it looks (an attribute from
// appearance).
int pen_for_blank(int pen, int blank_attr) {
    if (paints_blank(pen, blank_attr)) return pen;
    int same_foreground = pen >= 0 ? (pen & 0x8F) | (blank_attr & 0x70) : blank_attr;
    if (!paints_blank(same_foreground, blank_attr)) return blank_attr;
    return sgr(pen, blank_attr).size() <= sgr(pen, same_foreground).size() ? blank_attr : same_foreground;
}

// ---- bytes -------------------------------------------------------------------

std::string_view glyph(uint8_t code) {
    static char ascii[256];
    if (kind.cp437 && code >= 0x20 && code != 0x7F) {
        ascii[code] = char(code);
        return {&ascii[code], 1};
    }
    if (kind.utf8 && !kind.cp437) return vt::cp437_utf8(code);
    ascii[code] = vt::cp437_ascii(code);
    return {&ascii[code], 1};
}

// What the bytes cost on the line: a translated LF is two.
size_t cost(std::string_view bytes) {
    size_t n = bytes.size();
    if (kind.newline_returns) n += size_t(std::count(bytes.begin(), bytes.end(), '\n'));
    return n;
}

std::string csi(int n, char final, int omitted = 1) {
    std::string s = "\x1b[";
    if (n != omitted) append_number(s, n);
    return s + final;
}

std::string cursor_position(int row, int column) {
    std::string s = "\x1b[";
    if (row > 0) append_number(s, row + 1);
    if (column > 0) s += ';', append_number(s, column + 1);
    return s + 'H';
}

std::string horizontal(int from, int to) {
    if (to > from) return csi(to - from, 'C');
    if (to < from - 3) return csi(from - to, 'D');
    return std::string(size_t(from - to), '\b');  // shorter than CUB for a few columns
}

// Unchanged cells between the cursor and `column` written again, when the
// pen in force shows them as they are; else nothing (empty and false).
bool reprint(const Shown& s, int row, int column, std::string& bytes) {
    for (int c = s.column; c < column; ++c) {
        Cell cell = s.cells[row][c];
        bool same_look = is_blank(cell) ? paints_blank(s.pen, cell.attr) : cell.attr == s.pen;
        if (s.pen < 0 || !same_look) return false;
        bytes += glyph(cell.ch);
    }
    return true;
}

void go_to(Shown& s, int row, int column, std::string& out) {
    if (s.row == row && s.column == column) return;
    // A short gap on the row written again in the pen in force, when that
    // is shorter than any move could be (CUF takes 3 bytes for one column,
    // 4 for up to nine; CR and CUP more): the search below would pick it.
    if (s.row == row && s.column >= 0 && column > s.column && column - s.column <= 3) {
        std::string again;
        if (reprint(s, row, column, again) && cost(again) < (column - s.column == 1 ? 3u : 4u)) {
            out += again;
            s.column = column;
            return;
        }
    }
    std::string best = cursor_position(row, column);
    auto consider = [&](const std::string& candidate) {
        if (cost(candidate) < cost(best)) best = candidate;
    };
    if (s.row >= 0) {
        int down = row - s.row;
        std::string feeds(size_t(std::max(down, 0)), '\n');
        for (bool carriage_return : {false, true}) {
            std::string start = carriage_return ? "\r" : "";
            int from = carriage_return ? 0 : s.column;
            // A translated LF starts with a CR, so it also ends a pending wrap.
            if (down > 0 && kind.newline_returns) consider(start + feeds + horizontal(0, column));
            if (from < 0) continue;
            if (down == 0) consider(start + horizontal(from, column));
            if (down > 0) consider(start + csi(down, 'B') + horizontal(from, column));
            if (down > 0 && !kind.newline_returns) consider(start + feeds + horizontal(from, column));
            if (down < 0) consider(start + csi(-down, 'A') + horizontal(from, column));
        }
        std::string again;
        if (down == 0 && s.column >= 0 && s.column < column && reprint(s, row, column, again)) consider(again);
    }
    out += best;
    s.row = row;
    s.column = column;
}

void set_pen(Shown& s, int pen, std::string& out) {
    out += sgr(s.pen, pen);
    s.pen = pen;
}

void put(Shown& s, int row, int column, Cell cell, std::string& out) {
    go_to(s, row, column, out);
    set_pen(s, is_blank(cell) ? pen_for_blank(s.pen, cell.attr) : cell.attr, out);
    out += glyph(cell.ch);
    s.cells[row][column] = cell;
    s.column = column + 1 < terminal_columns ? column + 1 : -1;
}

constexpr Cell erased = {' ', machine::attr_normal};

void erase_to_end_of_line(Shown& s, int row, int column, std::string& out) {
    go_to(s, row, column, out);
    set_pen(s, pen_for_blank(s.pen, erased.attr), out);
    out += "\x1b[K";
    std::fill(s.cells[row] + column, s.cells[row] + s.cells.columns, erased);
}

void erase_screen(Shown& s, std::string& out) {
    set_pen(s, pen_for_blank(s.pen, erased.attr), out);
    out += "\x1b[2J";
    std::fill(s.cells.cells.begin(), s.cells.cells.end(), erased);
    s.known = true;
}

// ---- painting --------------------------------------------------------------------

struct Target {
    Grid cells;
    int rows, columns;  // shown on the terminal
};

// What painting one row can change of Shown: the row's cells, the cursor
// and the pen.  Two ways of painting the row's end are tried from the same
// state, without copying the whole screen for each.
struct RowState {
    Cell cells[columns_max];
    int row, column, pen;
};

RowState row_state(const Shown& s, int row) {
    RowState r;
    std::copy(s.cells[row], s.cells[row] + s.cells.columns, r.cells);
    r.row = s.row;
    r.column = s.column;
    r.pen = s.pen;
    return r;
}

void set_row_state(Shown& s, int row, const RowState& r) {
    std::copy(r.cells, r.cells + s.cells.columns, s.cells[row]);
    s.row = r.row;
    s.column = r.column;
    s.pen = r.pen;
}

void paint_row(Shown& s, const Target& t, int row, std::string& out) {
    const Cell* want = t.cells[row];
    int tail = t.columns;  // from here on the row is blank on the terminal's own background
    while (tail > 0 && want[tail - 1] == erased) --tail;
    for (int c = 0; c < t.columns; ++c) {
        if (want[c] == s.cells[row][c]) continue;
        if (c >= tail) {
            // The rest is blank: erase it with EL or write the spaces, whichever is shorter.
            int last = t.columns - 1;
            while (want[last] == s.cells[row][last]) --last;
            RowState before = row_state(s, row);
            std::string written;
            for (int d = c; d <= last; ++d)
                if (!(want[d] == s.cells[row][d])) put(s, row, d, want[d], written);
            RowState spaces = row_state(s, row);
            set_row_state(s, row, before);
            std::string erasing;
            erase_to_end_of_line(s, row, c, erasing);
            bool erase = cost(erasing) <= cost(written);
            if (!erase) set_row_state(s, row, spaces);
            out += erase ? erasing : written;
            return;
        }
        put(s, row, c, want[c], out);
    }
}

void paint(Shown& s, const Target& t, std::string& out) {
    for (int row = 0; row < t.rows; ++row) paint_row(s, t, row, out);
}

int cursor_style(uint16_t shape) {
    shape &= uint16_t(~machine::cursor_hidden);
    if (shape == vt::cursor_shape_default) return 0;
    return (shape >> 8 & 0x1F) <= 2 ? 1 : 3;  // blinking block, blinking underline
}

bool cursor_shown(const vt::Picture& p) { return (p.cursor_shape & machine::cursor_hidden) == 0; }

void place_cursor(Shown& s, const vt::Picture& p, const Target& t, std::string& out) {
    if (!cursor_shown(p)) return;
    int row = std::clamp(p.cursor_row - s.top, 0, t.rows - 1);
    int column = std::clamp(p.cursor_column, 0, t.columns - 1);
    go_to(s, row, column, out);
    int style = cursor_style(p.cursor_shape);
    if (style != s.style) {
        out += csi(style, ' ', -1) + 'q';
        s.style = style;
    }
    if (s.visible != 1) out += "\x1b[?25h";
    s.visible = 1;
}

// A visible cursor is hidden while more than a few cells are painted, so
// that it never wanders over a screen being drawn; for an echo or two the
// pair would cost more than it spares.
constexpr size_t hide_while_painting = 12;

std::string compose(Shown& s, const vt::Picture& p, const Target& t, bool erase) {
    std::string cells;
    if (erase) erase_screen(s, cells);
    paint(s, t, cells);
    bool hide = s.visible != 0 && (!cursor_shown(p) || cost(cells) > hide_while_painting);
    std::string out;
    if (hide) {
        out = "\x1b[?25l";
        s.visible = 0;
    }
    out += cells;
    place_cursor(s, p, t, out);
    return out;
}

}  // namespace

namespace vt {

void renderer_reset(const TerminalKind& k, int rows, int columns) {
    kind = k;
    shown = Shown{};
    renderer_resize(rows, columns);
}

void renderer_set_kind(const TerminalKind& k) { kind = k; }

void renderer_resize(int rows, int columns) {
    terminal_rows = std::max(rows, 1);
    terminal_columns = std::max(columns, 1);
    shown.cells.size(std::min(terminal_rows, rows_max), std::min(terminal_columns, columns_max), erased);
    renderer_forget();
}

void renderer_forget() {
    shown.known = false;
    shown.row = shown.column = -1;
    shown.pen = -1;
    shown.visible = -1;
}

std::string renderer_draw(const Picture& p) {
    if (shown.cells.cells.empty()) renderer_resize(terminal_rows, terminal_columns);
    static Target t;
    t.rows = std::min({terminal_rows, p.rows, rows_max});
    t.columns = std::min({p.columns, terminal_columns, columns_max});
    t.cells.size(t.rows, t.columns, erased);
    int top = vt::picture_top(p, t.rows, shown.top);
    size_t glyphs = 0;  // a repaint writes each of them at least
    for (int row = 0; row < t.rows; ++row)
        for (int c = 0; c < t.columns; ++c) {
            t.cells[row][c] = appearance(p.cells[(top + row) * p.columns + c]);
            glyphs += !is_blank(t.cells[row][c]);
        }

    // From what is shown, and from an erased screen; the shorter wins.
    static Shown changed, fresh;
    std::string changes, repaint;
    bool incremental = shown.known && shown.top == top;
    if (incremental) {
        changed = shown;
        changes = compose(changed, p, t, false);
        if (cost(changes) <= glyphs) {
            shown = changed;
            return changes;
        }
    }
    if (!incremental) {  // nothing to weigh it against: painted on what is shown
        shown.top = top;
        return compose(shown, p, t, true);
    }
    fresh = shown;
    fresh.top = top;
    repaint = compose(fresh, p, t, true);
    if (cost(changes) <= cost(repaint)) {
        shown = changed;
        return changes;
    }
    shown = fresh;
    return repaint;
}

std::string renderer_release() {
    std::string bytes = sgr(shown.pen, machine::attr_normal);
    shown.pen = machine::attr_normal;
    return bytes;
}

bool renderer_style_changed() { return shown.style != 0; }

int picture_top(const Picture& p, int rows, int previous) {
    if (rows >= p.rows) return 0;
    int cursor = std::clamp(p.cursor_row, 0, p.rows - 1);
    int top = std::clamp(previous, 0, p.rows - rows);
    if (cursor < top) top = cursor;
    if (cursor >= top + rows) top = cursor - rows + 1;
    return top;
}

}  // namespace vt

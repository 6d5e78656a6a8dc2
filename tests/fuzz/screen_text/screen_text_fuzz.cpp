// Any bytes through write_screen_text on the simulated machine's screen,
// filled beforehand so that every scroll shows.  The first byte chooses 80
// or 40 columns, the next two where the previous program left the cursor.
//
// After each byte the screen and cursor must be exactly what the rules of
// screen text give (a small model beside the run-time's: glyphs, the control
// codes, wrapping, the pending scroll, the window of rows 1-24), and so:
// the cursor on the screen, the column 0 only on row 24, row 25 untouched
// unless the cursor stood there, attribute 7 everywhere, the display's
// cursor hidden.  Written in one call, the text gives the same screen.

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "console/screen.h"
#include "console/tone_queue.h"
#include "platform/machine.h"
#include "platform/sim/sim.h"

namespace {

void require(bool holds) {
    if (!holds) std::abort();
}

constexpr int rows = 25, window = 24;

struct Model {
    int width;
    std::string text;  // rows 1-25, one after the other
    int row, column;   // column 0: a scroll is pending

    char& at(int r, int c) { return text[(r - 1) * width + (c - 1)]; }

    void scroll() {
        text.erase(0, width);
        text.insert((window - 1) * width, std::string(width, ' '));
    }
    void wrap() {
        column = 1;
        if (++row > window) row = window, column = 0;
    }
    void store(char ch) {
        at(row, column) = ch;
        if (++column == width + 1) wrap();
    }
    void write(uint8_t b) {
        if (column == 0) scroll(), row = window, column = 1;
        switch (b) {
        case 7: break;
        case 9:
            for (int n = 8 - (column - 1) % 8; n > 0; --n) store(' ');
            break;
        case 10:
        case 13:
            column = 1;
            if (++row > window) row = window, scroll();
            break;
        case 11: row = column = 1; break;
        case 12:
            text.assign(text.size(), ' ');
            row = column = 1;
            break;
        case 28:
            if (column < width) ++column;
            else if (row < window) ++row, column = 1;
            break;
        case 29:
            if (column > 1) --column;
            else if (row > 1) --row, column = width;
            break;
        case 30:
            if (row > 1) --row;
            break;
        case 31:
            if (row < window) ++row;
            break;
        default: store(static_cast<char>(b));
        }
    }
};

// The screen the previous program left: every row different.
void fill(int width) {
    for (int r = 1; r <= rows; ++r) {
        std::string t;
        for (int c = 0; c < width; ++c) t += static_cast<char>('A' + (r * 7 + c) % 26);
        sim::set_cells(r, t);
    }
}

Model start(uint8_t mode_byte, uint8_t row_byte, uint8_t column_byte) {
    int mode = (mode_byte & 1) ? 1 : 3;
    sim::reset(mode);
    int width = sim::columns();
    fill(width);
    int row = row_byte % rows + 1, column = column_byte % width + 1;
    sim::set_cursor(row, column);
    screen_startup();
    tones_reset();
    Model m{width, {}, row, column};
    for (int r = 1; r <= rows; ++r) m.text += sim::row_text(r);
    return m;
}

// Cell by cell, attributes too: nothing but the current attribute 7.  Run
// after every byte, so kept out of the coverage the fuzzer steers by.
#if defined(__clang__)
__attribute__((no_sanitize("coverage")))
#endif
bool cells_match(const Model& m, int first_row, int last_row) {
    const machine::Cell* cells = machine::display_cells();
    for (int i = (first_row - 1) * m.width; i < last_row * m.width; ++i)
        if (cells[i].ch != static_cast<uint8_t>(m.text[i]) || cells[i].attr != 7) return false;
    return true;
}

void require_matches(const Model& m) {
    require(screen_cursor_row() == m.row && screen_cursor_column() == m.column);
    require(cells_match(m, 1, rows));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3) return 0;
    std::string_view text(reinterpret_cast<const char*>(data + 3), size - 3);

    Model m = start(data[0], data[1], data[2]);
    for (char ch : text) {
        uint8_t b = static_cast<uint8_t>(ch);
        bool row_25_may_change = m.row == rows || b == 12;
        write_screen_text(std::string_view(&ch, 1));
        // Row 25 is looked at before the model moves on: untouched means as
        // it was before this byte.
        if (!row_25_may_change) require(cells_match(m, rows, rows));
        m.write(b);
        require_matches(m);

        int row = screen_cursor_row(), column = screen_cursor_column();
        require(row >= 1 && row <= rows && column >= 0 && column <= m.width);
        if (column == 0) require(row == window);
        require(!sim::cursor_shown());
    }

    start(data[0], data[1], data[2]);
    write_screen_text(text);
    require_matches(m);
    return 0;
}

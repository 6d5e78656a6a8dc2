// What the renderer writes for the station menu's screens, and how long a
// draw takes.  Run by bench/renderer_bytes.sh, by hand.

#include <chrono>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "platform/vt/renderer.h"
#include "tests/screen_texts.h"

namespace {

using machine::Cell;
constexpr int columns = 80;
constexpr uint16_t hidden = machine::cursor_hidden;

// A full screen held in memory, row after row, that picture() presents to the renderer. The cursor
// is hidden unless screen_of gives the screen a visible one.
struct Screen {
    Cell cells[machine::display_rows * columns];
    int cursor_row = 0, cursor_column = 0;
    uint16_t shape = vt::cursor_shape_default | hidden;
    vt::Picture picture() const { return {cells, columns, cursor_row, cursor_column, shape}; }
};

Screen blank() {
    Screen s;
    for (Cell& c : s.cells) c = {' ', 7};
    return s;
}

// Lays the lines over a blank screen from the top left. No line may be longer than 80 characters,
// or it would run on into the next row, and there may be no more lines than display_rows.
Screen screen_of(const std::vector<std::string>& lines, int row, int column, const char* typed = "") {
    Screen s = blank();
    for (size_t r = 0; r < lines.size(); ++r)
        for (size_t c = 0; c < lines[r].size(); ++c) s.cells[r * columns + c] = {uint8_t(lines[r][c]), 7};
    // Each typed character moves the cursor on: "53" typed at column 44 fills columns 44 and 45
    // and leaves the cursor at 46.
    for (int i = 0; typed[i] != 0; ++i) s.cells[row * columns + column++] = {uint8_t(typed[i]), 7};
    s.cursor_row = row;
    s.cursor_column = column;
    s.shape = vt::cursor_shape_default;
    return s;
}

// Bytes on the line: the terminal's line discipline makes each LF two.
size_t wire(const std::string& bytes) {
    // "ab\n" is three bytes in the string and counts as four.
    size_t n = bytes.size();
    for (char c : bytes) n += c == '\n';
    return n;
}

void row(const char* what, const std::string& bytes) { std::printf("%-40s %6zu\n", what, wire(bytes)); }

// Draws the two screens in turn, so each draw starts from the other one; the time is shared over
// 4000 draws. Passing the same screen twice measures a draw that changes nothing.
double microseconds_per_draw(const Screen& a, const Screen& b) {
    constexpr int rounds = 2000;
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < rounds; ++i) {
        vt::renderer_draw(a.picture());
        vt::renderer_draw(b.picture());
    }
    std::chrono::duration<double, std::micro> spent = std::chrono::steady_clock::now() - start;
    return spent.count() / (2 * rounds);
}

// The first screen of a run: nothing known, everything painted.
double microseconds_per_first_draw(const Screen& a) {
    constexpr int rounds = 2000;
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < rounds; ++i) {
        // Forgetting in every round makes each draw a full paint; otherwise all after the first
        // would find the screen unchanged.
        vt::renderer_forget();
        vt::renderer_draw(a.picture());
    }
    std::chrono::duration<double, std::micro> spent = std::chrono::steady_clock::now() - start;
    return spent.count() / rounds;
}

}  // namespace

int main() {
    std::vector<std::string> intro_lines = screen_texts::intro_screen(), menu_lines = screen_texts::menu_screen();
    Screen empty = blank(), intro = screen_of(intro_lines, 23, 52), menu = screen_of(menu_lines, 22, 44);
    Screen typed = screen_of(menu_lines, 22, 44, "53");

    vt::renderer_reset({true, true}, 25, 80);
    std::printf("%-40s %6s\n", "transition (UTF-8, 80 x 25)", "bytes");
    // The order of these draws matters: the renderer keeps what it drew last, so each count is the
    // cost of going from the line above to this one.
    row("nothing known -> intro", vt::renderer_draw(intro.picture()));
    row("intro -> menu", vt::renderer_draw(menu.picture()));
    row("menu -> same menu", vt::renderer_draw(menu.picture()));
    row("menu -> \"53\" typed", vt::renderer_draw(typed.picture()));
    row("menu -> empty screen", vt::renderer_draw(empty.picture()));
    row("empty screen -> menu", vt::renderer_draw(menu.picture()));

    Screen colours = blank();
    // The letter changes with every cell and the attribute every 13 cells: cell 25 is 'Z' with
    // attribute 1, cell 26 is 'A' with attribute 2.
    for (int i = 0; i < machine::display_rows * columns; ++i) colours.cells[i] = {uint8_t('A' + i % 26), uint8_t(i / 13)};
    // Makes the next count a full paint, not the difference from the menu drawn last.
    vt::renderer_forget();
    row("nothing known -> every attribute", vt::renderer_draw(colours.picture()));

    std::printf("\n%-40s %6s\n", "draw time", "us");
    std::printf("%-40s %6.1f\n", "nothing known -> intro", microseconds_per_first_draw(intro));
    std::printf("%-40s %6.1f\n", "intro <-> menu", microseconds_per_draw(intro, menu));
    std::printf("%-40s %6.1f\n", "menu <-> typed", microseconds_per_draw(menu, typed));
    std::printf("%-40s %6.1f\n", "menu, unchanged", microseconds_per_draw(menu, menu));
    return 0;
}

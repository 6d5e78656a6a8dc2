// Display memory onto a terminal: remembers what the terminal shows and
// gives the shortest bytes it finds that bring it to a new picture of the
// display (ECMA-48 / xterm sequences).  No I/O: the caller writes the bytes.
#pragma once

#include <cstdint>
#include <string>

#include "platform/machine.h"

namespace vt {

struct Picture {
    const machine::Cell* cells;  // `rows` rows of `columns` cells
    int columns;                 // 40 or 80; a tool's display as many as it has
    int cursor_row, cursor_column;  // 0-based
    uint16_t cursor_shape;          // the BIOS's CX; cursor_hidden switches it off
    int rows = machine::display_rows;
};

// The start-up shape: the cursor in the terminal's own style.
constexpr uint16_t cursor_shape_default = 0x0607;

struct TerminalKind {
    bool utf8;             // else the glyphs' ASCII look-alikes
    bool newline_returns;  // LF goes to column 1 (ONLCR) and costs 2 bytes
    // The terminal's own code page is 437 (a Windows console): each glyph
    // is its code, except the codes it takes as controls (below 20h, 7Fh),
    // which are sent as their look-alikes.  Wins over utf8.
    bool cp437 = false;
};

// What the terminal shows is unknown: the next draw paints everything.
void renderer_reset(const TerminalKind& kind, int rows, int columns);
void renderer_resize(int rows, int columns);  // and paint everything again
void renderer_forget();                       // the terminal was drawn on by others
// The kind learnt later: what the terminal shows stays known.
void renderer_set_kind(const TerminalKind& kind);

// The bytes from what the terminal shows to `picture`; afterwards the
// terminal is taken to show it.  Nothing when it already does.
std::string renderer_draw(const Picture& picture);

// The bytes that put the terminal's own colours back, for whoever writes
// after us; the terminal is then taken to be in them.
std::string renderer_release();

// A cursor style other than the terminal's own has been set and is still
// in force: whoever hands the terminal back must reset it.
bool renderer_style_changed();

// The display row on the first of a terminal's `rows` when it has fewer rows
// than the picture: where it was (`previous`), unless the cursor has left
// the rows shown.  0 when every row fits.
int picture_top(const Picture& picture, int rows, int previous);

}  // namespace vt

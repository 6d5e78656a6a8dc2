// The PC's display memory, cursor and video mode for a machine that shows
// them on a VT-style terminal through the renderer: the machine's display_*
// functions, and what the machine asks before it writes.  The terminal shows
// what someone else left (the shell before us, a launched command) until the
// run-time stores its first cell: until then nothing is drawn.
#pragma once

#include <string>

#include "platform/vt/renderer.h"

namespace vt {

// At start: the mode that fits the terminal's columns (3, or 1 when it is
// narrower than 80), the cursor where the terminal has it (0-based, clamped
// to the display), and display memory not yet the program's.
void display_start(int terminal_columns, int cursor_row, int cursor_column);
// Or the cursor is not known at start: `ask` tells where the terminal has it
// (0-based, left as it is when it cannot tell) once the run-time reads the
// cursor before it has set it.  A terminal takes a round trip to tell.
using CursorQuestion = void (*)(int& row, int& column);
void display_cursor_asked_later(CursorQuestion ask);

// Whether drawing display memory now depends on the character set: only
// the glyphs outside printable ASCII differ between UTF-8 and look-alikes.
bool display_needs_charset();

// The terminal's size, at the start and after each change: a tool's display
// takes it (blank).  True when the display in force is a tool's, whose
// program is then to be told of its new size.
bool display_terminal_size(int rows, int columns);

// The bytes that bring the terminal to display memory; when handing over
// (a launch, the end), with the cursor in its start-up shape and the
// terminal's own colours back.  Empty while the program has not drawn.
std::string display_draw(bool handing_over);
// The same picture for a machine that writes the cells itself (a console's
// cell API) rather than through the renderer; false while the program has
// not drawn.  It points into display memory until the next change.
bool display_picture(bool handing_over, Picture& picture);

// A launched command ran: the terminal shows its screen until the program
// draws again.
void display_given_away();

// The program ends: a tool's display ends below what it shows, its last row
// (the tool's status line) blank with the cursor at its start, so that what
// the shell writes next comes under it; a PC mode stays as the program left
// it.
void display_end();
// A stop hands the terminal to the shell as the end does (a tool's last row
// blank with the cursor there); on continuing, what the row and the cursor
// held comes back, to be painted again.  A PC mode stays as it is.
void display_stop();
void display_resume();
// After the end's last draw: whether the cursor stands after text of the
// program's (a PC mode's screen left as it was), where the shell's prompt
// would land on it.  The terminal then goes on to a fresh line, as DOS did
// before its prompt.
bool display_ends_mid_line();

}  // namespace vt

// Display memory onto a Windows console through its cell API, as full-screen
// console programs draw: WriteConsoleOutputW of the part of each row that
// changed, every cell its code page 437 glyph in Unicode with the PC's
// attribute as console colours, and the cursor through
// SetConsoleCursorPosition and SetConsoleCursorInfo.  No virtual-terminal
// sequence goes to the console, so a console that takes them in part, or
// counts their bytes as characters (Wine's), shows the screen exactly.
//
// The display lies on the console's window as it stood when the writer
// started (or last took the window's size), whatever the user scrolls.
#pragma once

#include <windows.h>

namespace win32 {

// The window of `output` as it stands; `user_cursor` is the cursor's look
// that the PC's start-up shape stands for.  What the window shows is unknown.
void cell_writer_start(HANDLE output, const CONSOLE_CURSOR_INFO& user_cursor);
void cell_writer_window(int& rows, int& columns);  // its size, as last taken
void cell_writer_take_window();                    // the window again (its size may have changed): painted anew
void cell_writer_forget();                         // others drew on the window: painted anew

// Brings the window to display memory; false when the console takes no
// more (closed).  Handing over (a launch, the end): the cursor in the
// user's own look.
bool cell_writer_draw(bool handing_over);

// At the end, when the cursor stands after text: on to the start of the
// next row, the window scrolling at its foot as a terminal's would.
void cell_writer_fresh_line();

}  // namespace win32

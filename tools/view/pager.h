// The full-screen pager over one list, on a display of the terminal's own
// size: the list's top stays on the first rows, its station rows scroll
// below, the status line is the last row.  The viewer's keys and less's
// where the viewer had none, all in one table; h shows them.
#pragma once

#include <string>

#include "tools/view/list_file.h"

namespace view {

// Shows the list until q, Q, Esc or a break; the machine must be started.
// The status line names the list by its title's state, else by `file`.
// Leaves the last screen in display memory.
void run_pager(const ListFile& list, const std::string& file = "");
// The same for a list being read (open, perhaps a piece in): the first page
// is shown as soon as its lines are in, and the rest is read between keys;
// the status line gives the count of rows once all are in.
void run_pager(ListReading& list, const std::string& file);

// The state a list's title names ("Alabama" of "Alabama television
// stations"); else the file's name without its folder; else the title.
std::string list_name(const ListFile& list, const std::string& file);

}  // namespace view

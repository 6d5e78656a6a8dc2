// The full-screen pager over one list: the list's top stays on the first
// rows, its station rows scroll below, the status line is the last row.
#pragma once

#include "tools/view/list_file.h"

namespace view {

// Shows the list until Q, Esc or a break; the machine must be started.
// Leaves the last screen in display memory.
void run_pager(const ListFile& list);

}  // namespace view

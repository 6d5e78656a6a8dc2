// kavorn-view --print: whole lists to the printer, without a screen.
#pragma once

#include <string>
#include <vector>

namespace view {

// Each file on a new page: a form feed before each but the first and one
// after the last.  Every file is read before the first byte goes, so that a
// missing one prints nothing.  Messages go to stderr; the exit code is 0, or
// 1 for a file that cannot be read, a printer that fails, or a print command
// that fails or has to be stopped.
int print_lists(const std::vector<std::string>& paths);

}  // namespace view

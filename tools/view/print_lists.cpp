#include "tools/view/print_lists.h"

#include <cstdio>

#include "platform/print_job.h"
#include "tools/view/list_file.h"
#include "tools/view/page_print.h"

namespace view {

int print_lists(const std::vector<std::string>& paths)
{
    if (paths.empty()) {
        std::fputs("kavorn-view: --print needs at least one list file\n", stderr);
        return 1;
    }
    std::string text;
    for (size_t i = 0; i < paths.size(); ++i) {
        ListFile list;
        std::string error;
        if (!read_list_file(paths[i], list, error)) {
            std::fprintf(stderr, "kavorn-view: %s; nothing printed\n", error.c_str());
            return 1;
        }
        if (i)
            text += '\f';
        text += printed_lines(list.top) + printed_lines(list.rows) + printed_lines(list.bottom);
    }
    text += '\f';
    if (uint8_t status = print_text(text)) {
        std::fprintf(stderr, "kavorn-view: printer %s; printing stopped\n", printer_problem(status));
        return 1;
    }
    // Printed only once a print command has taken it all and ended well;
    // what it said is told as the program ends.
    return machine::printer_finish() ? 0 : 1;
}

}  // namespace view

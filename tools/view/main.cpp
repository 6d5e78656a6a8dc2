// kavorn-view FILE: page through one station list; P prints the page shown.
// kavorn-view --print FILE...: print whole lists, each on a new page.
#include <cstdio>
#include <string>
#include <vector>

#include "platform/machine.h"
#include "tools/view/list_file.h"
#include "tools/view/pager.h"
#include "tools/view/print_lists.h"
#include "tools/view/unreadable_list.h"

static const char usage[] =
    "usage: kavorn-view FILE\n"
    "       kavorn-view --print FILE...\n";

int main(int argc, char** argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    if (!args.empty() && args[0] == "--print") {
        int code = view::print_lists(std::vector<std::string>(args.begin() + 1, args.end()));
        machine::dos_exit(code);  // also completes the print job
    }
    if (args.size() != 1 || (args[0].size() > 1 && args[0][0] == '-')) {
        std::fputs(usage, stderr);
        return 1;
    }
    view::ListFile list;
    std::string error;
    bool readable = view::read_list_file(args[0], list, error);
    if (!readable)
        std::fprintf(stderr, "kavorn-view: %s\n", error.c_str());
    machine::machine_start();
    if (readable)
        view::run_pager(list);
    else
        view::show_unreadable(error);
    machine::dos_exit(readable ? 0 : 1);
}

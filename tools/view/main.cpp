// kavorn-view FILE: page through one station list; P prints the page shown.
// kavorn-view --print FILE...: print whole lists, each on a new page.
#include <cstdio>
#include <string>
#include <vector>

#include "cli/options.h"
#include "platform/machine.h"
#include "tools/view/list_file.h"
#include "tools/view/pager.h"
#include "tools/view/print_lists.h"
#include "tools/view/unreadable_list.h"

// Turns the command line into one of two runs: whole lists printed without a screen, or one list
// paged. For paging, the list is opened and its first piece read before the machine starts; the
// same ListReading then goes to the pager, which reads the rest between keys. Both runs end
// through dos_exit, which takes the exit status.
static const char usage[] =
    "Usage: kavorn-view FILE\n"
    "       kavorn-view --print FILE...\n"
    "Shows a station list a screen at a time, with the keys of less too: Up,\n"
    "Down, PgUp, PgDn, Home, End, Space, j, k, f, b, d, u, g, G, the mouse wheel;\n"
    "/ and ? find, n and N find the next match, P prints the page shown, h lists\n"
    "every key, q or Esc ends.\n"
    "\n"
    "  --print    print the whole lists, each on a new page, as one print job,\n"
    "             without the screen\n"
    "  --help     show this help and exit\n"
    "  --version  show the version and exit\n"
    "\n"
    "KAVORN_PRINTER names the printer.  See kavorn-view(1).\n";
static const cli::Program program{"kavorn-view", usage};

int main(int argc, char** argv)
{
    bool print = false;
    int first = cli::parse_options(program, argc, argv, {{"print", 0, false}},
                                   [&](int, const char*) { print = true; });
    // parse_options gives the index of the first file name: for "--print a b" that is 2, so files
    // holds a and b.
    std::vector<std::string> files(argv + first, argv + argc);
    if (print) {
        if (files.empty())
            cli::usage_error(program, "--print needs at least one list file");
        machine::dos_exit(view::print_lists(files));  // also completes the print job
    }
    if (files.empty())
        cli::usage_error(program, "no list file named");
    if (files.size() > 1)
        cli::usage_error(program, "one list file at a time (--print takes several)");
    view::ListReading list;
    std::string error;
    // The && matters: a failed open leaves list.file null, and read_more would hand that to fread.
    bool readable = view::open_list_file(files[0], list, error) && view::read_more(list, view::first_piece_bytes, error);
    if (!readable)
        std::fprintf(stderr, "kavorn-view: %s\n", error.c_str());
    machine::machine_start();
    if (readable)
        view::run_pager(list, files[0]);
    else
        view::show_unreadable(error);
    // Only the open and the first piece decide this status; a read that fails later is told on the
    // pager's status line and still ends with 0.
    machine::dos_exit(readable ? 0 : 1);
}

// Drives the menu through choice 52 in a pseudo-terminal, for the print
// queue test: ENTER at the intro, 52, ENTER at the confirmation, and 53
// once the menu is back, so that the program ends and its print command
// has handed the job over.  KAVORN_PRINTER, CUPS_SERVER and TZ are passed on
// from its own environment; kavorn-cmd is the command interpreter.
//
//     cups_menu_print FOLDER    (the folder the menu runs in, printall.bat in it)
//
// Exit code 0 when every step was seen, 1 with the reason on stderr if not.
//
//     cups_menu_print --header MM-DD-YYYY    (the print-all header of that date, on stdout)

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "harness.h"
#include "menu_steps.h"

namespace {

bool seen(const testing::AssertionResult& step, const char* what) {
    if (!step) std::fprintf(stderr, "cups_menu_print: %s: %s\n", what, step.message());
    return static_cast<bool>(step);
}

bool print_all(const std::string& folder) {
    e2e::Launch launch = e2e::program_launch("kavorn", folder);
    e2e::set_variable(launch.environment, "COMSPEC", e2e::program_path("kavorn-cmd"));
    for (const char* name : {"KAVORN_PRINTER", "CUPS_SERVER", "TZ"})
        if (const char* value = std::getenv(name)) e2e::set_variable(launch.environment, name, value);

    e2e::Session s(launch);
    if (!seen(menu_steps::reach_menu(s), "the menu")) return false;
    if (!seen(menu_steps::choose(s, "52"), "choice 52")) return false;
    if (!seen(s.wait_cursor(15, 1), "the confirmation prompt")) return false;
    s.press("Enter");
    if (!seen(menu_steps::at_prompt(s), "the menu after printing")) return false;
    if (!seen(menu_steps::choose(s, "53"), "choice 53")) return false;
    // The end waits for the print command to finish handing the job over.
    return seen(s.exits_with(0, std::chrono::seconds(30)), "the program's end");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "--header") {
        std::string header = menu_steps::print_all_header(argv[2]);
        return std::fwrite(header.data(), 1, header.size(), stdout) == header.size() ? 0 : 1;
    }
    if (argc != 2) {
        std::fprintf(stderr, "usage: cups_menu_print FOLDER | --header MM-DD-YYYY\n");
        return 2;
    }
    try {
        return print_all(argv[1]) ? 0 : 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "cups_menu_print: %s\n", e.what());
        return 1;
    }
}

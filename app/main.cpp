// kavorn: the station menu.  Without arguments it runs the menu in its
// stations folder; the options only choose that folder or answer at once.
#include <cstdio>
#include <string>

#include "app/station_menu.h"
#include "cli/installed.h"
#include "cli/options.h"
#include "cli/stations_folder.h"
#include "console/runtime.h"

static const char usage[] =
    "Usage: kavorn [--stations DIR]\n"
    "A menu of U.S. television stations, one list per state.  Type a state's\n"
    "number and Enter to see its stations; 52 prints every list, 53 ends.\n"
    "\n"
    "  --stations DIR  run in DIR, the folder of the batch files and lists;\n"
    "                  default KAVORN_STATIONS, else your own copy of the\n"
    "                  lists ($XDG_DATA_HOME/kavorn/stations, first made from\n"
    "                  the installed ones), else the current folder\n"
    "  --help          show this help and exit\n"
    "  --version       show the version and exit\n"
    "\n"
    "Settings in the environment: KAVORN_PRINTER, KAVORN_SOUND, COMSPEC,\n"
    "KAVORN_STATIONS.  See kavorn(1).\n";
static const cli::Program program{"kavorn", usage};

int main(int argc, char** argv) {
    // Stays null when --stations is not given, and enter_stations_folder gets that null instead of
    // a folder name.
    const char* stations = nullptr;
    // The result is the index of the first argument left over after the options; the callback runs
    // while the options are parsed, so the folder is known by the next line.
    int first = cli::parse_options(program, argc, argv, {{"stations", 0, true}},
                                   [&](int, const char* folder) { stations = folder; });
    // The program takes no plain arguments: with "kavorn foo" first is 1 and less than argc, so
    // "foo" is reported.
    if (first < argc) cli::usage_error(program, std::string("unexpected argument '") + argv[first] + "'");
    std::string why;
    // A failure must end the run here, before the menu starts, because the batch files are named
    // without a path.
    if (!cli::enter_stations_folder(stations, why)) {
        std::fprintf(stderr, "kavorn: %s\n", why.c_str());
        return 1;
    }
    cli::use_installed_companions();
    // run_station_menu is handed over as a function, not called here, and it does not return by
    // itself: the menu loop has no exit of its own.
    runtime_main(run_station_menu);
}

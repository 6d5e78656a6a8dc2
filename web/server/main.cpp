// kavorn-web: Kavorn in a browser page.  Each tab that opens the page gets
// its own kavorn in a pseudo-terminal here, drawn by xterm.js.
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iostream>

#include "cli/installed.h"
#include "cli/options.h"
#include "cli/stations_folder.h"
#include "web/server/access.h"
#include "web/server/options.h"
#include "web/server/page.h"
#include "web/server/server.h"
#include "web/server/token_file.h"

namespace {

const cli::Program program{
    "kavorn-web",
    "Usage: kavorn-web [--listen ADDR:PORT] [--stations DIR] [--max-sessions N]\n"
    "                  [--ping SECONDS] [--token-file FILE]\n"
    "Serve the Kavorn station menu to web browsers: each browser tab that opens\n"
    "the page gets its own menu, running here in a terminal of 80 x 25.\n"
    "\n"
    "  --listen ADDR:PORT  where to answer (default 127.0.0.1:8437; [::1]:PORT for\n"
    "                      IPv6, PORT 0 for any free port).  Off the loopback\n"
    "                      address every session needs the access token\n"
    "  --stations DIR      the folder of the batch files and lists, as for kavorn\n"
    "  --max-sessions N    tabs served at once (default 8)\n"
    "  --ping SECONDS      how often a quiet tab is pinged (default 20); one that\n"
    "                      does not answer in as long again is ended\n"
    "  --token-file FILE   the access token, read from FILE (default: made at\n"
    "                      start, when needed, and printed in the address)\n"
    "  --help              show this help and exit\n"
    "  --version           show the version and exit\n"
    "\n"
    "It prints the address to open and serves until Ctrl+C.  See kavorn-web(1).\n"};

// Session numbers of four digits fit at start; each session checks its own.
constexpr long sessions_sure_to_fit = 1000;

// Gives back the exit code, so main can report and leave in one return.
int fail(const std::string& why) {
    std::cerr << "kavorn-web: " << why << std::endl;
    return 1;
}

// Where the sessions' sound FIFOs and printer sockets live: a folder only
// we can enter.
bool make_private_dir(std::string& dir, std::string& why) {
    const char* tmp = getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/kavorn-web-XXXXXX";
    if (web::printer_socket_path(pattern, sessions_sure_to_fit).size() >= web::socket_path_room) {
        why = "TMPDIR is too long a path for the sessions' sockets: " + pattern;
        return false;
    }
    if (!mkdtemp(pattern.data())) {
        why = "no folder for the sessions in " + pattern + ": " + strerror(errno);
        return false;
    }
    dir = pattern;
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    web::Config config;
    static const char* const names[] = {"listen", "stations", "max-sessions", "ping", "token-file"};
    int first = cli::parse_options(program, argc, argv,
                                   {{names[0], 0, true},
                                    {names[1], 0, true},
                                    {names[2], 0, true},
                                    {names[3], 0, true},
                                    {names[4], 0, true}},
                                   [&](int key, const char* value) {
                                       std::string why;
                                       if (!web::take_option(config.options, names[key - cli::long_only_base], value, why))
                                           cli::usage_error(program, why);
                                   });
    if (first < argc) cli::usage_error(program, std::string("unexpected argument '") + argv[first] + "'");

    std::string why;
    config.bin_dir = cli::own_folder();
    if (config.bin_dir.empty()) return fail("cannot tell where kavorn-web is");
    for (const char* companion : {"kavorn", "kavorn-cmd"}) {
        std::string path = config.bin_dir + "/" + companion;
        if (access(path.c_str(), X_OK) != 0) return fail(path + " is missing (it is built and installed beside kavorn-web)");
    }
    config.data_dir = cli::data_folder();
    if (!web::load_page(config.bin_dir + "/" + KAVORN_WEB_PAGE_FROM_BIN, KAVORN_WEB_FONT_DIR, why)) return fail(why);
    // Before the stations folder is entered: a relative name is the user's,
    // from where the server was started.
    if (!config.options.token_file.empty()) {
        std::string warning;
        if (!web::read_token_file(config.options.token_file, config.token, warning, why)) return fail(why);
        if (!warning.empty()) std::cerr << "kavorn-web: warning: " << warning << std::endl;
    } else if (!web::is_loopback_host(config.options.host)) {
        config.token = web::new_token();
        if (config.token.empty()) return fail("no randomness for the access token: " + std::string(strerror(errno)));
    }
    if (!cli::enter_stations_folder(config.options.stations, why)) return fail(why);
    std::error_code error;
    config.stations = std::filesystem::current_path(error).string();
    if (error) return fail("the stations folder cannot be told: " + error.message());

    // A page gone mid-write is an error on that socket, not the server's end.
    signal(SIGPIPE, SIG_IGN);
    if (!make_private_dir(config.private_dir, why)) return fail(why);
    // Where the sessions' numbers start: lets a test see the numbers of a
    // server that has served for months.
    if (const char* first = getenv("KAVORN_WEB_FIRST_SESSION")) config.first_session = std::max(1L, atol(first));
    int code = web::run_server(config);
    std::filesystem::remove_all(config.private_dir, error);
    return code;
}

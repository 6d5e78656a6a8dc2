// kavorn-web: Kavorn in a browser page.  Each tab that opens the page gets
// its own kavorn in a pseudo-terminal here, drawn by xterm.js.
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include "web/server/access.h"
#include "web/server/options.h"
#include "web/server/page.h"
#include "web/server/server.h"

namespace {

constexpr size_t socket_path_room = 108;  // sockaddr_un's sun_path
constexpr const char longest_device_name[] = "/1000.printer";

int fail(const std::string& why) {
    std::cerr << "kavorn-web: " << why << std::endl;
    return 1;
}

bool read_token(const std::string& file, std::string& token, std::string& why) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        why = "the token file " + file + " cannot be read: " + strerror(errno);
        return false;
    }
    std::stringstream text;
    text << in.rdbuf();
    token = text.str();
    while (!token.empty() && std::isspace(static_cast<unsigned char>(token.back()))) token.pop_back();
    if (token.empty()) {
        why = "the token file " + file + " is empty";
        return false;
    }
    return true;
}

// Where the sessions' sound FIFOs and printer sockets live: a folder only
// we can enter.
bool make_private_dir(std::string& dir, std::string& why) {
    const char* tmp = getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/kavorn-web-XXXXXX";
    if (pattern.size() + sizeof longest_device_name > socket_path_room) {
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
    std::string why;
    if (!web::parse_options(argc, argv, config.options, why)) {
        std::cerr << "kavorn-web: " << why << "\n" << web::usage;
        return 2;
    }
    if (config.options.help) {
        std::cout << web::usage;
        return 0;
    }
    std::error_code error;
    std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) return fail("cannot find where kavorn-web is: " + error.message());
    config.bin_dir = self.parent_path().string();
    for (const char* program : {"kavorn", "kavorn-cmd"}) {
        std::string path = config.bin_dir + "/" + program;
        if (access(path.c_str(), X_OK) != 0) return fail(path + " is missing (it is built beside kavorn-web)");
    }
    if (!web::load_page((self.parent_path().parent_path() / "share/kavorn-web").string(), why)) return fail(why);

    std::filesystem::path stations = std::filesystem::canonical(config.options.stations, error);
    if (error || !std::filesystem::is_directory(stations))
        return fail("the stations folder " + config.options.stations + " is not a folder");
    config.stations = stations.string();

    if (!config.options.token_file.empty()) {
        if (!read_token(config.options.token_file, config.token, why)) return fail(why);
    } else if (!web::is_loopback_host(config.options.host)) {
        config.token = web::new_token();
        if (config.token.empty()) return fail("no randomness for the access token: " + std::string(strerror(errno)));
    }

    // A page gone mid-write is an error on that socket, not the server's end.
    signal(SIGPIPE, SIG_IGN);
    if (!make_private_dir(config.private_dir, why)) return fail(why);
    int code = web::run_server(config);
    std::filesystem::remove_all(config.private_dir, error);
    return code;
}

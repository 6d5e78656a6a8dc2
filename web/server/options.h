// kavorn-web's options, checked one by one as the command line gives them
// (cli/ parses the command line itself).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace web {

struct Options {
    std::string host = "127.0.0.1";  // an IP address (no brackets)
    uint16_t port = 8437;            // 0: any free port
    const char* stations = nullptr;  // nullptr: the menu's own choice of folder
    int max_sessions = 8;
    int ping_seconds = 20;           // a quiet page is pinged this often, and ended unanswered as long again
    std::string token_file;          // empty: a token is made at start when one is needed
};

// One option by its long name ("listen", "max-sessions", "ping", "token-file"); false
// with why when its value will not do.
bool take_option(Options& options, std::string_view name, const char* value, std::string& why);

// "ADDR:PORT", "[V6ADDR]:PORT" or "localhost:PORT".
bool parse_listen(std::string_view text, std::string& host, uint16_t& port);

// A literal loopback address (127.0.0.0/8, ::1) or "localhost".
bool is_loopback_host(std::string_view host);

}  // namespace web

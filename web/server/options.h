// kavorn-web's command line.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace web {

struct Options {
    std::string host = "127.0.0.1";  // an IP address (no brackets) or "localhost"
    uint16_t port = 8437;            // 0: any free port
    std::string stations = ".";
    int max_sessions = 8;
    std::string token_file;          // empty: a token is made at start when one is needed
    bool help = false;
};

extern const char usage[];

// Fills options from the arguments; false with why on a mistake.
bool parse_options(int argc, char** argv, Options& options, std::string& why);

// "ADDR:PORT", "[V6ADDR]:PORT" or "localhost:PORT".
bool parse_listen(std::string_view text, std::string& host, uint16_t& port);

// A literal loopback address (127.0.0.0/8, ::1) or "localhost".
bool is_loopback_host(std::string_view host);

}  // namespace web

#include "web/server/options.h"

#include <arpa/inet.h>

#include <charconv>

namespace web {

const char usage[] =
    "usage: kavorn-web [--listen ADDR:PORT] [--stations DIR] [--max-sessions N] [--token-file FILE]\n"
    "  --listen ADDR:PORT  where to answer (default 127.0.0.1:8437; PORT 0 takes a free one).\n"
    "                      Off the loopback address every session needs the access token.\n"
    "  --stations DIR      the folder with the batch files and lists (default: this folder)\n"
    "  --max-sessions N    browser tabs served at once (default 8)\n"
    "  --token-file FILE   the access token, read from FILE (default: made at start and\n"
    "                      printed with the address)\n";

namespace {

constexpr int most_sessions = 1000;

bool parse_number(std::string_view text, long& value) {
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size();
}

bool is_address(const std::string& host, bool& loopback) {
    in_addr v4{};
    in6_addr v6{};
    if (inet_pton(AF_INET, host.c_str(), &v4) == 1) {
        loopback = (ntohl(v4.s_addr) >> 24) == 127;
        return true;
    }
    if (inet_pton(AF_INET6, host.c_str(), &v6) == 1) {
        loopback = IN6_IS_ADDR_LOOPBACK(&v6);
        return true;
    }
    return false;
}

}  // namespace

bool parse_listen(std::string_view text, std::string& host, uint16_t& port) {
    size_t colon = text.rfind(':');
    if (colon == std::string_view::npos) return false;
    std::string_view name = text.substr(0, colon);
    if (name.size() >= 2 && name.front() == '[' && name.back() == ']')
        name = name.substr(1, name.size() - 2);
    else if (name.find(':') != std::string_view::npos)
        return false;  // a v6 address needs its brackets
    long number = 0;
    if (!parse_number(text.substr(colon + 1), number) || number < 0 || number > 65535) return false;
    bool loopback = false;
    std::string candidate(name);
    if (candidate != "localhost" && !is_address(candidate, loopback)) return false;
    host = candidate == "localhost" ? "127.0.0.1" : candidate;
    port = static_cast<uint16_t>(number);
    return true;
}

bool is_loopback_host(std::string_view host) {
    if (host == "localhost") return true;
    bool loopback = false;
    return is_address(std::string(host), loopback) && loopback;
}

bool parse_options(int argc, char** argv, Options& options, std::string& why) {
    for (int i = 1; i < argc; i++) {
        std::string_view arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            options.help = true;
            continue;
        }
        std::string_view name = arg, value;
        bool inline_value = false;
        if (size_t equals = arg.find('='); arg.starts_with("--") && equals != std::string_view::npos) {
            name = arg.substr(0, equals);
            value = arg.substr(equals + 1);
            inline_value = true;
        }
        if (name != "--listen" && name != "--stations" && name != "--max-sessions" && name != "--token-file") {
            why = "unknown option " + std::string(arg);
            return false;
        }
        if (!inline_value) {
            if (i + 1 >= argc) {
                why = std::string(name) + " needs a value";
                return false;
            }
            value = argv[++i];
        }
        if (name == "--listen") {
            if (!parse_listen(value, options.host, options.port)) {
                why = "--listen wants ADDR:PORT, such as 127.0.0.1:8437 or [::1]:8437, not " + std::string(value);
                return false;
            }
        } else if (name == "--stations") {
            if (value.empty()) {
                why = "--stations needs a folder";
                return false;
            }
            options.stations = value;
        } else if (name == "--max-sessions") {
            long number = 0;
            if (!parse_number(value, number) || number < 1 || number > most_sessions) {
                why = "--max-sessions wants a number from 1 to " + std::to_string(most_sessions) + ", not " +
                      std::string(value);
                return false;
            }
            options.max_sessions = static_cast<int>(number);
        } else {
            if (value.empty()) {
                why = "--token-file needs a file";
                return false;
            }
            options.token_file = value;
        }
    }
    return true;
}

}  // namespace web

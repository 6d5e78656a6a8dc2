/*
 * Checks option values and stores them in Options, one call of take_option for each option.
 * Numbers go through parse_number and then a range check, while the listening address goes through
 * parse_listen, which accepts only literal addresses and localhost, so no name is ever looked up.
 * A refused value gives false and a sentence in why.
 */
#include "web/server/options.h"

#include <arpa/inet.h>

#include <charconv>

namespace web {

namespace {

constexpr int most_sessions = 1000;
constexpr int longest_ping = 300;

// Takes a minus sign but no plus, space or trailing text, and fails on empty text. The range is
// left to the caller.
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
    // The last colon splits off the port, so "[::1]:8437" gives "[::1]" and 8437. "::1:8437"
    // leaves "::1" without brackets and is refused below.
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
    // Written only after every check has passed, so a refused text leaves host and port as they
    // were. localhost is stored as an address, which keeps Options::host a literal IP.
    host = candidate == "localhost" ? "127.0.0.1" : candidate;
    port = static_cast<uint16_t>(number);
    return true;
}

bool is_loopback_host(std::string_view host) {
    if (host == "localhost") return true;
    bool loopback = false;
    // The copy gives inet_pton the zero-terminated string it needs, which a view does not promise.
    return is_address(std::string(host), loopback) && loopback;
}

bool take_option(Options& options, std::string_view name, const char* value, std::string& why) {
    // A string_view must not be built from a null pointer, so a missing value is read as empty
    // text.
    std::string_view text = value ? value : "";
    if (name == "listen") {
        if (parse_listen(text, options.host, options.port)) return true;
        why = "--listen wants ADDR:PORT, such as 127.0.0.1:8437 or [::1]:8437, not '" + std::string(text) + "'";
    } else if (name == "stations") {
        // Only the pointer is kept, so the value must live as long as the options. It is stored
        // before the check, even when it is then refused.
        options.stations = value;
        if (!text.empty()) return true;
        why = "--stations needs a folder";
    } else if (name == "max-sessions") {
        long number = 0;
        if (parse_number(text, number) && number >= 1 && number <= most_sessions) {
            options.max_sessions = static_cast<int>(number);
            return true;
        }
        why = "--max-sessions wants a number from 1 to " + std::to_string(most_sessions) + ", not '" +
              std::string(text) + "'";
    } else if (name == "ping") {
        long number = 0;
        if (parse_number(text, number) && number >= 1 && number <= longest_ping) {
            options.ping_seconds = static_cast<int>(number);
            return true;
        }
        why = "--ping wants seconds from 1 to " + std::to_string(longest_ping) + ", not '" + std::string(text) + "'";
    } else if (name == "token-file") {
        options.token_file = text;
        if (!text.empty()) return true;
        why = "--token-file needs a file";
    } else {
        why = "no option --" + std::string(name);
    }
    // Reached only by refusals, each of which has set why.
    return false;
}

}  // namespace web

/*
 * Answers yes-or-no questions about the raw header text of a request, picks its target apart and
 * makes session tokens. Host and Origin are lowercased before comparison, while paths, query
 * values and tokens keep their case. No state is kept between calls.
 */
#include "web/server/access.h"

#include <sys/random.h>

#include <cctype>
#include <cerrno>

#include "web/server/options.h"

namespace web {

namespace {

std::string lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// An escape counts only with two hex digits after it: "%41" becomes 4 * 16 + 1 = 65, "A", while
// "%4" stays as typed. Decoded text is not decoded again, so "%2541" gives "%41".
std::string percent_decoded(std::string_view text) {
    std::string out;
    for (size_t i = 0; i < text.size(); i++) {
        int high = -1, low = -1;
        if (text[i] == '%' && i + 2 < text.size() && (high = hex_value(text[i + 1])) >= 0 &&
            (low = hex_value(text[i + 2])) >= 0) {
            out += static_cast<char>(high * 16 + low);
            i += 2;
        } else {
            out += text[i] == '+' ? ' ' : text[i];
        }
    }
    return out;
}

}  // namespace

bool host_is_loopback(std::string_view host_header) {
    std::string host = lower(host_header);
    std::string_view name = host;
    // Brackets come first because an IPv6 address has colons of its own: "[::1]:8437" gives "::1",
    // where a cut at the first colon would leave "[".
    if (name.starts_with('[')) {
        size_t close = name.find(']');
        if (close == std::string_view::npos) return false;
        std::string_view rest = name.substr(close + 1);
        if (!rest.empty() && !rest.starts_with(':')) return false;
        name = name.substr(1, close - 1);
    } else if (size_t colon = name.find(':'); colon != std::string_view::npos) {
        name = name.substr(0, colon);
    }
    return is_loopback_host(name);
}

bool origin_is_own(std::string_view origin, std::string_view host_header) {
    if (host_header.empty()) return false;
    std::string given = lower(origin), host = lower(host_header);
    return given == "http://" + host || given == "https://" + host;
}

// A difference in length is noted first and the loop still runs over all of expected. An empty
// expected token matches nothing, not even an empty given one.
bool token_matches(std::string_view given, std::string_view expected) {
    unsigned char differ = given.size() == expected.size() ? 0 : 1;
    for (size_t i = 0; i < expected.size(); i++)
        differ |= static_cast<unsigned char>(expected[i] ^ (i < given.size() ? given[i] : 0));
    return differ == 0 && !expected.empty();
}

std::string_view target_path(std::string_view target) { return target.substr(0, target.find('?')); }

// Splitting comes before decoding, so an escaped "&" or "=" stays inside its name or value.
// "/x?a=1&b" gives ("a", "1") and ("b", "").
std::vector<std::pair<std::string, std::string>> query_pairs(std::string_view target) {
    std::vector<std::pair<std::string, std::string>> pairs;
    size_t question = target.find('?');
    if (question == std::string_view::npos) return pairs;
    std::string_view query = target.substr(question + 1);
    while (!query.empty()) {
        size_t amp = query.find('&');
        std::string_view pair = query.substr(0, amp);
        query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
        size_t equals = pair.find('=');
        pairs.emplace_back(percent_decoded(pair.substr(0, equals)),
                           equals == std::string_view::npos ? "" : percent_decoded(pair.substr(equals + 1)));
    }
    return pairs;
}

// The first of several equal names wins, and an absent name looks the same as an empty value.
std::string query_value(std::string_view target, std::string_view name) {
    for (auto& [key, value] : query_pairs(target))
        if (key == name) return value;
    return "";
}

std::string new_token() {
    unsigned char bytes[32];
    size_t got = 0;
    // getrandom may be interrupted or give fewer bytes than asked, so the loop goes on from what
    // it has.
    while (got < sizeof bytes) {
        ssize_t n = getrandom(bytes + got, sizeof bytes - got, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return "";
        got += size_t(n);
    }
    static const char digits[] = "0123456789abcdef";
    std::string token;
    for (unsigned char b : bytes) {
        token += digits[b >> 4];
        token += digits[b & 15];
    }
    return token;
}

}  // namespace web

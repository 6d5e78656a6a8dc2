// Who may have a session: the checks on a WebSocket upgrade.  A page on
// another site must not drive a tab's program (its Origin is not ours), a
// page reached through a name that only resolves to the loopback address
// must not either (its Host is not a loopback name), and off the loopback
// address only someone holding the token gets in.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace web {

// Host header "127.0.0.1:8437", "localhost:8437", "[::1]:8437": a loopback name.
bool host_is_loopback(std::string_view host_header);

// The Origin of a page that this server gave out, as reached under host_header.
bool origin_is_own(std::string_view origin, std::string_view host_header);

// In time that does not depend on where the two first differ.
bool token_matches(std::string_view given, std::string_view expected);

// The path of a request target, without its query.
std::string_view target_path(std::string_view target);

// The target's query as NAME=VALUE pairs in their order, each percent-decoded
// (and + a blank); a pair without = has an empty value.
std::vector<std::pair<std::string, std::string>> query_pairs(std::string_view target);

// The value of name=VALUE in the target's query, percent-decoded; empty when absent.
std::string query_value(std::string_view target, std::string_view name);

// 32 random bytes as 64 hexadecimal digits; empty when the system has no randomness to give.
std::string new_token();

}  // namespace web

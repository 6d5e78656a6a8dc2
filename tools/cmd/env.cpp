// The process environment with DOS's names: any case finds a variable, SET
// stores the name in upper case.  Programs started get it as it stands.

#include <stdlib.h>
#include <unistd.h>

#include <cstring>

#include "tools/cmd/shell.h"

namespace cmd {

// The names of the entries that match name in any case, the exact one first.
static std::vector<std::string> names_matching(std::string_view name) {
    std::vector<std::string> names;
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
        const char* equals = std::strchr(*entry, '=');
        if (equals == nullptr) continue;
        std::string_view entry_name(*entry, static_cast<size_t>(equals - *entry));
        if (!equal_nocase(entry_name, name)) continue;
        if (entry_name == name)
            names.insert(names.begin(), std::string(entry_name));
        else
            names.emplace_back(entry_name);
    }
    return names;
}

std::optional<std::string> env_get(std::string_view name) {
    if (name.empty() || name.find('\0') != std::string_view::npos) return std::nullopt;
    std::string wanted = upper(name);
    if (const char* value = getenv(wanted.c_str())) return std::string(value);
    std::vector<std::string> names = names_matching(name);
    if (names.empty()) return std::nullopt;
    const char* value = getenv(names.front().c_str());
    return value != nullptr ? std::optional<std::string>(value) : std::nullopt;
}

void env_remove(std::string_view name) {
    for (const std::string& match : names_matching(name)) unsetenv(match.c_str());
}

void env_set(const std::string& name, const std::string& value) {
    env_remove(name);
    setenv(upper(name).c_str(), value.c_str(), 1);
}

std::vector<std::string> env_entries() {
    std::vector<std::string> entries;
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) entries.emplace_back(*entry);
    return entries;
}

}  // namespace cmd

#include "platform/host/trouble.h"

#include <cstdio>
#include <cstdlib>

#if defined(_WIN32)
#include <windows.h>
#else
#include <errno.h>
#endif

namespace host {

namespace {

// The program's own short name: "kavorn", "kavorn-view".
std::string program_name() {
#if defined(_WIN32)
    char path[MAX_PATH];
    DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string name(path, length < MAX_PATH ? length : 0);
    name.erase(0, name.find_last_of("\\/") + 1);
    if (name.size() > 4 && name.ends_with(".exe")) name.resize(name.size() - 4);
    return name;
#else
    return program_invocation_short_name;
#endif
}

struct Kept {
    const char* lead;  // after the program's name
    std::string text;
};

// In the order they are told.
Kept kept[] = {{"", {}}, {"no sound: ", {}}};

Kept& of(Trouble kind) { return kept[static_cast<int>(kind)]; }

void tell_troubles() {
    for (const Kept& k : kept) {
        if (k.text.empty()) continue;
        // On a line of its own: the cursor may stand after the program's last words.
        std::string line = "\n";
        line += program_name();
        line += ": ";
        line += k.lead;
        line += k.text;
        line += "\n";
        std::fwrite(line.data(), 1, line.size(), stderr);
        std::fflush(stderr);
    }
}

// Registered before main, so it runs after every exit handler the program
// installs later, the terminal's restore among them.
[[maybe_unused]] const int tell_troubles_registered = std::atexit(tell_troubles);

}  // namespace

void keep_trouble(Trouble kind, std::string text) {
    if (of(kind).text.empty()) of(kind).text = std::move(text);
}

const std::string& trouble_text(Trouble kind) { return of(kind).text; }

void forget_trouble(Trouble kind) { of(kind).text.clear(); }

}  // namespace host

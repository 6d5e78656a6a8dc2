#include "platform/posix/process/trouble.h"

#include <errno.h>
#include <stdlib.h>
#include <unistd.h>

namespace posix {

namespace {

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
        std::string line = "\n" + std::string(program_invocation_short_name) + ": " + k.lead + k.text + "\n";
        (void)!write(STDERR_FILENO, line.data(), line.size());
    }
}

// Registered before main, so it runs after every exit handler the program
// installs later, the terminal's restore among them.
[[maybe_unused]] const int tell_troubles_registered = atexit(tell_troubles);

}  // namespace

void keep_trouble(Trouble kind, std::string text) {
    if (of(kind).text.empty()) of(kind).text = std::move(text);
}

const std::string& trouble_text(Trouble kind) { return of(kind).text; }

void forget_trouble(Trouble kind) { of(kind).text.clear(); }

}  // namespace posix

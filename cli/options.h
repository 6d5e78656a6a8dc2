// The command line every program of Kavorn shares: --help prints the usage
// on standard output, --version prints "NAME VERSION" and the licence's line,
// and an option that is
// unknown or lacks its argument is told in one line with a pointer to
// --help, exit code 2.  The program's own options are parsed alongside.
#pragma once

#include <functional>
#include <initializer_list>
#include <string>

namespace cli {

struct Program {
    const char* name;   // as the user types it: "kavorn-view"
    const char* usage;  // the whole --help text
    // Options stop at the first operand (kavorn-cmd's /C LINE may hold
    // dashes of its own); otherwise they may come anywhere.
    bool options_first = false;
};

struct Option {
    const char* long_name;  // without "--"; nullptr: a short option only
    char short_name;        // 0: a long option only
    bool takes_argument;
};

// The option a callback is handed: its short name, or for a long-only
// option its index in the list plus long_only_base.
constexpr int long_only_base = 256;

// Parses argv, calling take(key, argument) for each of the program's
// options in order (argument nullptr for an option without one); exits for
// --help, --version and a wrong option.  Returns the index of the first
// operand in argv.
int parse_options(const Program& program, int argc, char** argv, std::initializer_list<Option> options,
                  const std::function<void(int key, const char* argument)>& take);

// A wrong command line found after the options (a missing or extra
// operand): "NAME: what" and the pointer to --help, exit code 2.
[[noreturn]] void usage_error(const Program& program, const std::string& what);
[[noreturn]] void show_help(const Program& program);

// The version of this build, the same for every program and the package.
const char* version();

// The licence in the one line --version gives it.
const char* licence();

}  // namespace cli

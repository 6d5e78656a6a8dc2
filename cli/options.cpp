#include "cli/options.h"

#include <getopt.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace cli {

namespace {

constexpr int help_key = long_only_base - 2;
constexpr int version_key = long_only_base - 1;

// The long option getopt stopped at, as the user wrote it, up to any "=".
std::string written(char** argv) {
    std::string_view arg = argv[optind - 1];
    return std::string(arg.substr(0, arg.find('=')));
}

bool is_long(char** argv) { return optind >= 1 && std::string_view(argv[optind - 1]).starts_with("--"); }

// What is wrong, from what getopt returned.  An unknown long option leaves
// optopt 0; a long option given "=VALUE" it has no use for leaves its key
// (as '?', or ':' from MinGW's getopt_long).
std::string fault(int key, char** argv) {
    bool long_form = is_long(argv);
    std::string name = long_form ? written(argv) : std::string("-") + char(optopt);
    if (long_form && optopt == 0) return "unknown option '" + name + "'";
    if (long_form && std::string_view(argv[optind - 1]).find('=') != std::string_view::npos)
        return "option '" + name + "' takes no argument";
    if (key == ':') return "option '" + name + "' needs a value";
    return "unknown option '-" + std::string(1, char(optopt)) + "'";
}

}  // namespace

const char* version() { return KAVORN_VERSION; }

const char* licence() { return "Copyright (c) 2026 the Kavorn authors; the MIT licence."; }

namespace {
// Exits 0 when all of stdout's text went out, else 1: a text longer than
// stdio's buffer fails in the writing itself, with nothing left to flush.
[[noreturn]] void exit_when_written() {
    bool flushed = std::fflush(stdout) == 0;
    std::exit(flushed && !std::ferror(stdout) ? 0 : 1);
}
}  // namespace

void show_help(const Program& program) {
    std::fputs(program.usage, stdout);
    exit_when_written();
}

void usage_error(const Program& program, const std::string& what) {
    std::fprintf(stderr, "%s: %s\nTry '%s --help' for more information.\n", program.name, what.c_str(), program.name);
    std::exit(2);
}

int parse_options(const Program& program, int argc, char** argv, std::initializer_list<Option> options,
                  const std::function<void(int key, const char* argument)>& take) {
    // ':' first: a missing argument is told apart from an unknown option.
    std::string shorts = program.options_first ? "+:" : ":";
    std::vector<option> longs;
    int index = 0;
    for (const Option& o : options) {
        int key = o.short_name ? o.short_name : long_only_base + index;
        if (o.short_name) shorts += std::string(1, o.short_name) + (o.takes_argument ? ":" : "");
        if (o.long_name)
            longs.push_back({o.long_name, o.takes_argument ? required_argument : no_argument, nullptr, key});
        ++index;
    }
    longs.push_back({"help", no_argument, nullptr, help_key});
    longs.push_back({"version", no_argument, nullptr, version_key});
    longs.push_back({nullptr, 0, nullptr, 0});

    opterr = 0;  // the messages are ours
    optind = 0;  // a full restart of getopt's own state
    for (int key; (key = getopt_long(argc, argv, shorts.c_str(), longs.data(), nullptr)) != -1;) {
        if (key == help_key) show_help(program);
        if (key == version_key) {
            std::printf("%s %s\n%s\n", program.name, version(), licence());
            exit_when_written();
        }
        if (key == '?' || key == ':') usage_error(program, fault(key, argv));
        take(key, optarg);
    }
    return optind;
}

}  // namespace cli

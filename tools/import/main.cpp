// kavorn-import [-o DIR] FILE: the 51 state lists from the FCC's station list.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

#include "cli/options.h"
#include "tools/import/import_lists.h"
#include "tools/import/input_error.h"
#include "tools/import/state_table.h"

static const char usage[] =
    "Usage: kavorn-import [-o DIR] FILE\n"
    "Builds the 51 state list files in DIR (default: the current folder) from\n"
    "FILE, the FCC's list of TV stations (CSV).  Puerto Rico, Guam and the\n"
    "Virgin Islands are counted but not written: the menu has no entry for them.\n"
    "\n"
    "  -o, --output DIR  write the lists into DIR\n"
    "  -h, --help        show this help and exit\n"
    "      --version     show the version and exit\n"
    "\n"
    "See kavorn-import(1).\n";
static const cli::Program program{"kavorn-import", usage};

// Gives back the exit status, so that main can report and leave in one return.
static int fail(const std::string& message)
{
    std::fprintf(stderr, "kavorn-import: %s\n", message.c_str());
    return 1;
}

static void print_report(const import::Imported& imported, const std::string& dir, size_t changed)
{
    // Goes through the whole menu, so a list left unchanged or without stations gets its line too.
    for (const import::StateList& s : import::state_lists())
        std::printf("%-14s %-20s %5zu\n", import::list_file_name(s.number).c_str(), s.state,
                    imported.lists[s.number - 1].size());
    if (changed == 51)
        std::printf("51 lists written in %s: %ld stations.\n", dir.c_str(), imported.stations);
    else
        std::printf("%zu of 51 lists written in %s, the others already as imported: %ld stations.\n", changed,
                    dir.c_str(), imported.stations);
    long left_out = 0;
    std::string detail;
    for (const auto& [code, count] : imported.territories) {
        left_out += count;
        // The map keeps its codes sorted, so the detail reads, for example, "GU 3, PR 10".
        detail += (detail.empty() ? "" : ", ") + code + " " + std::to_string(count);
    }
    if (left_out)
        std::printf("Not written, outside the menu: %ld stations (%s).\n", left_out,
                    detail.c_str());
}

int main(int argc, char** argv)
{
    std::string dir = ".";
    int first =
        cli::parse_options(program, argc, argv, {{"output", 'o', true}, {nullptr, 'h', false}},
                           [&](int key, const char* folder) {
                               if (key == 'h')
                                   cli::show_help(program);
                               // Any key but h lands here and sets the folder, so a further option
                               // in the list above needs a branch of its own.
                               dir = folder;
                           });
    // The code below relies on usage_error not returning: with first equal to argc, argv[first] is
    // a null pointer, which a std::string cannot be made from.
    if (first == argc)
        cli::usage_error(program, "no input file");
    if (argc - first > 1)
        cli::usage_error(program, "one input file only");
    std::string file = argv[first];

    std::error_code ec;
    // On Linux a folder can be opened for reading and fail only at the first read, so it is told
    // apart beforehand for a clear message.
    if (std::filesystem::is_directory(file, ec))
        return fail(file + " is a folder, not the station list");
    // Cleared so that the message below does not pick up an error left by an earlier call.
    errno = 0;
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    // An empty file sets the fail state on text, not on in, so it passes the check below and
    // read_station_list reports it as empty.
    if (in)
        text << in.rdbuf();
    if (!in || in.bad())
        return fail("cannot read " + file + (errno ? std::string(": ") + std::strerror(errno) : ""));

    try {
        import::Imported imported = import::read_station_list(text.str());
        size_t changed = import::write_lists(dir, imported);
        print_report(imported, dir, changed);
    } catch (const import::InputError& e) {
        return fail(file + (e.line ? ", line " + std::to_string(e.line) : std::string()) + ": " +
                    e.message + "\nNo list file was changed.");
    } catch (const std::exception& e) {
        return fail(e.what());
    }
    return 0;
}

// The station lists as the project ships them.  The lists in stations/ are
// the user's to edit or to fill anew, so tests never read them there: in a
// git checkout they come from the committed tree, and only a source tree
// without git history, where the files are all there is, is read as it lies.
#pragma once

#include <cstdio>
#include <filesystem>
#include <string>

#include "tests/unit/tool_run.h"

namespace shipped {

// What a command prints; false when it cannot be run or fails.
inline bool command_output(const std::string& command, std::string& out)
{
    out.clear();
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return false;
    char buffer[8192];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        out.append(buffer, n);
    return pclose(pipe) == 0;
}

inline const std::filesystem::path& source_dir()
{
    static const std::filesystem::path dir = std::filesystem::canonical(KAVORN_SOURCE_DIR);
    return dir;
}

inline bool in_git_checkout()
{
    static const bool checkout = [] {
        std::string top;
        if (!command_output("git -C '" + source_dir().string() +
                                "' rev-parse --show-toplevel 2>/dev/null",
                            top))
            return false;
        while (!top.empty() && (top.back() == '\n' || top.back() == '\r'))
            top.pop_back();
        std::error_code ec;
        return std::filesystem::equivalent(top, source_dir(), ec);
    }();
    return checkout;
}

// The shipped text of stations/NAME; false, with the reason, when there is none.
inline bool station_file(const std::string& name, std::string& text, std::string& why)
{
    if (!in_git_checkout()) {
        std::filesystem::path p = source_dir() / "stations" / name;
        text = tool_run::read_text(p);
        why = "no " + p.string();
        return std::filesystem::is_regular_file(p);
    }
    why = "stations/" + name + " is not committed";
    return command_output("git -C '" + source_dir().string() + "' cat-file blob HEAD:stations/" +
                              name + " 2>/dev/null",
                          text);
}

}  // namespace shipped

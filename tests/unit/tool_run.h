// The tools run as their users run them, for the tests of kavorn-import and
// kavorn-find: a fresh folder, files read and written whole, a program's
// exit code and both its output streams.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace tool_run {

inline std::string read_text(const std::filesystem::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void write_text(const std::filesystem::path& p, const std::string& text)
{
    std::ofstream(p, std::ios::binary) << text;
}

// A new folder under the tests' temporary folder, named from `prefix`.
inline std::filesystem::path fresh_folder(const std::string& prefix)
{
    std::filesystem::path p = std::filesystem::path(testing::TempDir()) /
                              (prefix + "-" + std::to_string(std::random_device()()));
    std::filesystem::create_directories(p);
    return p;
}

struct Result {
    int code;  // the exit code, -1 for a program ended by a signal
    std::string out, err;
};

// `program` with `args` (each quoted for the shell) and no input, in `dir`
// (the tests' own folder when empty); its streams go through files in
// `scratch`.
inline Result run(const std::filesystem::path& dir, const std::filesystem::path& scratch,
                  const std::string& program, const std::vector<std::string>& args)
{
    std::string command = dir.empty() ? "" : "cd '" + dir.string() + "' && ";
    command += "'" + program + "'";
    for (const auto& a : args)
        command += " '" + a + "'";
    command += " >'" + (scratch / "out").string() + "' 2>'" + (scratch / "err").string() +
               "' </dev/null";
    int status = std::system(command.c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, read_text(scratch / "out"),
            read_text(scratch / "err")};
}

}  // namespace tool_run

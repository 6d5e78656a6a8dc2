// Every program answers --help, --version and a wrong command line the same
// way, before it touches a terminal or a file.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "tests/unit/tool_run.h"

namespace fs = std::filesystem;

namespace {

// Cuts the build's comma-separated list into names, so "a,b" gives two. An empty list gives none,
// and a doubled comma would give an empty name. The suite's instances below are made from the
// result.
std::vector<std::string> program_names() {
    std::vector<std::string> names;
    std::stringstream list(KAVORN_PROGRAM_NAMES);
    for (std::string name; std::getline(list, name, ',');) names.push_back(name);
    return names;
}

// The built programs, or an install's when KAVORN_PROGRAMS_DIR names it.
std::string program_path(const std::string& name) {
    const char* dir = std::getenv("KAVORN_PROGRAMS_DIR");
    // A null dir must be ruled out before *dir is read. An empty variable counts as unset, so that
    // the path does not become "/kavorn".
    return std::string(dir && *dir ? dir : KAVORN_BIN_DIR) + "/" + name;
}

// Takes one program name as its parameter, so the tests below run once for it, in a folder that
// SetUp makes and TearDown removes.
class Programs : public testing::TestWithParam<std::string> {
protected:
    // The random suffix keeps test processes running at the same time out of one another's
    // folders.
    fs::path work = fs::path(testing::TempDir()) / ("kavorn-cli-" + std::to_string(std::random_device()()));
    void SetUp() override { fs::create_directories(work); }
    void TearDown() override { fs::remove_all(work); }

    tool_run::Result run(const std::vector<std::string>& args) {
        return tool_run::run(work, work, program_path(GetParam()), args);
    }
    std::string wrong(const std::string& what) const {
        return GetParam() + ": " + what + "\nTry '" + GetParam() + " --help' for more information.\n";
    }
};

TEST_P(Programs, HelpIsTheUsageOnStandardOutput) {
    tool_run::Result r = run({"--help"});
    EXPECT_EQ(r.code, 0);
    // The blank after the name matters: without it the usage of kavorn-view would also pass for
    // kavorn's.
    EXPECT_TRUE(r.out.starts_with("Usage: " + GetParam() + " ")) << r.out;
    EXPECT_TRUE(r.out.ends_with("\n"));
    EXPECT_EQ(r.err, "");
}

TEST_P(Programs, VersionIsTheNameAndTheProjectsVersionThenTheLicence) {
    tool_run::Result r = run({"--version"});
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out, GetParam() + " " + KAVORN_VERSION + "\n" +
                         "Copyright (c) 2026 the Kavorn authors; the MIT licence.\n");
    EXPECT_EQ(r.err, "");
}

// An answer that cannot be written is a failure, not a success.
TEST_P(Programs, AnAnswerToAFullOutputExitsOne) {
    for (const char* option : {"--help", "--version"}) {
        std::string command = "'" + program_path(GetParam()) + "' " + option + " >/dev/full 2>/dev/null";
        int status = std::system(command.c_str());
        // std::system gives a wait status, not an exit code: code 1 arrives as 256 on Linux, and
        // can be taken out once WIFEXITED has ruled out a signal.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << option << ": status " << status;
    }
}

TEST_P(Programs, AWrongOptionIsToldOnStandardErrorWithCodeTwo) {
    // told[i] is the answer to cases[i], so a new case needs its entry in both arrays, at the same
    // place.
    const std::vector<std::string> cases[] = {{"--no-such-option"}, {"-%"}, {"--version=2"}};
    const std::string told[] = {"unknown option '--no-such-option'", "unknown option '-%'",
                                "option '--version' takes no argument"};
    for (size_t i = 0; i < std::size(cases); ++i) {
        tool_run::Result r = run(cases[i]);
        EXPECT_EQ(r.code, 2) << told[i];
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, wrong(told[i]));
    }
    // The run went no further: the folder holds only the test's out and err.
    EXPECT_EQ(std::distance(fs::directory_iterator(work), fs::directory_iterator()), 2);
}

INSTANTIATE_TEST_SUITE_P(Each, Programs, testing::ValuesIn(program_names()), [](const auto& info) {
    std::string name = info.param;
    // GoogleTest takes letters, digits and underscores in an instance's name, so kavorn-view
    // becomes kavorn_view.
    for (char& c : name)
        if (c == '-') c = '_';
    return name;
});

// A value or an operand missing, program by program.
struct Missing {
    const char* program;
    std::vector<std::string> args;
    const char* told;
};

class MissingArgument : public testing::TestWithParam<Missing> {};

TEST_P(MissingArgument, IsToldWithCodeTwo) {
    const Missing& m = GetParam();
    fs::path work = fs::path(testing::TempDir()) / ("kavorn-cli-" + std::to_string(std::random_device()()));
    fs::create_directories(work);
    tool_run::Result r = tool_run::run(work, work, program_path(m.program), m.args);
    // The folder can go before the checks, which need just the texts and the code already held in
    // r.
    fs::remove_all(work);
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err,
              std::string(m.program) + ": " + m.told + "\nTry '" + m.program + " --help' for more information.\n");
}

// Named by index, since a program occurs more than once here and two instances may not share a
// name.
INSTANTIATE_TEST_SUITE_P(
    Cases, MissingArgument,
    testing::Values(Missing{"kavorn", {"--stations"}, "option '--stations' needs a value"},
                    Missing{"kavorn", {"stations"}, "unexpected argument 'stations'"},
                    Missing{"kavorn-view", {}, "no list file named"},
                    Missing{"kavorn-view", {"a.txt", "b.txt"}, "one list file at a time (--print takes several)"},
                    Missing{"kavorn-view", {"--print"}, "--print needs at least one list file"},
                    Missing{"kavorn-import", {"-o"}, "option '-o' needs a value"},
                    Missing{"kavorn-import", {}, "no input file"},
                    Missing{"kavorn-find", {"--near"}, "option '--near' needs a value"}),
    [](const auto& info) { return std::to_string(info.index); });

}  // namespace

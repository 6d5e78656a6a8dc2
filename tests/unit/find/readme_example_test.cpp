// The README's examples of kavorn-find, run over the lists made from the
// FCC's list in data/, print what the README shows.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/unit/tool_run.h"
namespace fs = std::filesystem;

namespace {

using tool_run::read_text;

struct Example {
    std::string arguments;  // as typed after the program's name
    std::string output;
};

// "    $ build/bin/kavorn-find ARGS" and the indented lines under it.
std::vector<Example> readme_examples()
{
    // The prompt includes the indent, so it has to be tested before the plain indent, or a second
    // command would be taken for output of the first.
    const std::string indent = "    ", prompt = indent + "$ build/bin/kavorn-find ";
    std::istringstream readme(read_text(README));
    std::vector<Example> examples;
    bool in_example = false;
    for (std::string line; std::getline(readme, line);) {
        if (line.starts_with(prompt)) {
            examples.push_back({line.substr(prompt.size()), ""});
            in_example = true;
        } else if (in_example && line.starts_with(indent)) {
            // getline drops the line end, so it is put back to match what the program prints.
            examples.back().output += line.substr(indent.size()) + "\n";
        } else {
            // A line without the indent, a blank one included, closes the example; indented text
            // further down is then not taken for output.
            in_example = false;
        }
    }
    return examples;
}

TEST(ReadmeExample, PrintsWhatTheReadmeShows)
{
    std::vector<Example> examples = readme_examples();
    // Without this a README whose examples had changed form would pass with nothing run.
    ASSERT_GE(examples.size(), 2u) << "no kavorn-find examples in " << README;

    fs::path work = tool_run::fresh_folder("kavorn-readme");
    fs::create_directories(work / "stations");
    std::string import = std::string("'") + KAVORN_IMPORT + "' -o '" + (work / "stations").string() +
                         "' '" + FCC_LIST + "' >/dev/null";
    ASSERT_EQ(std::system(import.c_str()), 0) << import;

    for (const Example& e : examples) {
        SCOPED_TRACE(e.arguments);
        // The arguments go to the shell unquoted so that it splits them into words. Characters
        // with a meaning of their own to the shell are refused before the command is built.
        ASSERT_EQ(e.arguments.find_first_of("'\"\\$`;|&<>"), std::string::npos)
            << "an example for the shell to run as written";
        std::string command = "cd '" + work.string() + "' && '" + KAVORN_FIND + "' " + e.arguments +
                              " >'" + (work / "out").string() + "'";
        int status = std::system(command.c_str());
        // std::system gives a wait status; its exit code has a meaning only if the program exited
        // by itself.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        EXPECT_EQ(read_text(work / "out"), e.output);
    }
    fs::remove_all(work);
}

}  // namespace

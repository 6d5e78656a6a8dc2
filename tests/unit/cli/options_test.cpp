// The shared parser in this process: the options a program declares reach
// it in order, the common three and every wrong command line end the run.
#include "cli/options.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

// The third field keeps its default here, which lets options follow operands: FILE --flag still
// delivers the flag.
const cli::Program program{"prog", "Usage: prog [-o DIR] [--flag] FILE\n"};
// With the third field true, parsing stops at the first operand, and the words from there on stay
// as they are.
const cli::Program first_program{"prog", "Usage: prog [/C LINE]\n", true};

// What one parse delivered: the callback's calls in the order they came, then the operands left
// over.
struct Parsed {
    std::vector<std::pair<int, std::string>> taken;
    std::vector<std::string> operands;
};

// The words are taken by value because argv points into their characters. They must not change
// once the pointers are taken, and a null pointer closes argv as it does for main.
Parsed parse(const cli::Program& p, std::vector<std::string> words) {
    words.insert(words.begin(), "prog");
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    Parsed parsed;
    int first = cli::parse_options(
        p, int(words.size()), argv.data(), {{"output", 'o', true}, {"flag", 0, false}},
        [&](int key, const char* argument) { parsed.taken.emplace_back(key, argument ? argument : "(none)"); });
    // Operands are read through argv, not words, because the parser moves them behind the options.
    // FILE --flag leaves prog --flag FILE, so first is 2 and the one operand is FILE.
    for (int i = first; i < int(words.size()); ++i) parsed.operands.push_back(argv[i]);
    return parsed;
}

// An option without a short letter is told by its place in the table: flag is entry 1 in parse.
// Reordering that table changes this key.
constexpr int flag_key = cli::long_only_base + 1;

TEST(Options, ReachTheProgramInOrderWithTheirValues) {
    struct Case {
        std::vector<std::string> words;
        std::vector<std::pair<int, std::string>> taken;
        std::vector<std::string> operands;
    };
    // A value may stand apart, joined to its letter or after an equals sign, with the same result.
    // A lone dash is an operand, and after a double dash even -o is one.
    const Case cases[] = {
        {{}, {}, {}},
        {{"FILE"}, {}, {"FILE"}},
        {{"-o", "D", "FILE"}, {{'o', "D"}}, {"FILE"}},
        {{"-oD", "FILE"}, {{'o', "D"}}, {"FILE"}},
        {{"--output=D", "--flag", "FILE"}, {{'o', "D"}, {flag_key, "(none)"}}, {"FILE"}},
        {{"--out", "D", "FILE"}, {{'o', "D"}}, {"FILE"}},  // a unique abbreviation
        {{"FILE", "--flag"}, {{flag_key, "(none)"}}, {"FILE"}},
        {{"--", "-o"}, {}, {"-o"}},
        {{"-"}, {}, {"-"}},
    };
    for (const Case& c : cases) {
        Parsed p = parse(program, c.words);
        EXPECT_EQ(p.taken, c.taken) << testing::PrintToString(c.words);
        EXPECT_EQ(p.operands, c.operands) << testing::PrintToString(c.words);
    }
}

TEST(Options, StopAtTheFirstOperandWhenTheProgramSaysSo) {
    // The flag before /C is still taken. The --help after it stays an operand, otherwise the run
    // would end here.
    Parsed p = parse(first_program, {"--flag", "/C", "echo", "-o", "--help"});
    EXPECT_EQ(p.taken, (std::vector<std::pair<int, std::string>>{{flag_key, "(none)"}}));
    EXPECT_EQ(p.operands, (std::vector<std::string>{"/C", "echo", "-o", "--help"}));
}

TEST(OptionsDeathTest, WrongCommandLinesAreToldInOneLineWithTheWayToHelp) {
    struct Case {
        std::vector<std::string> words;
        const char* told;
    };
    const Case cases[] = {
        {{"--colour"}, "prog: unknown option '--colour'"},
        {{"--colour=red"}, "prog: unknown option '--colour'"},
        {{"-x", "FILE"}, "prog: unknown option '-x'"},
        {{"FILE", "-o"}, "prog: option '-o' needs a value"},
        {{"--output"}, "prog: option '--output' needs a value"},
        {{"--flag=yes"}, "prog: option '--flag' takes no argument"},
        {{"--version=2"}, "prog: option '--version' takes no argument"},
    };
    for (const Case& c : cases) {
        // This is a regular expression matched against the child's standard error. The anchors at
        // both ends make any extra output a failure.
        std::string expected = std::string("^") + c.told + "\nTry 'prog --help' for more information.\n$";
        EXPECT_EXIT(parse(program, c.words), testing::ExitedWithCode(2), expected) << testing::PrintToString(c.words);
    }
}

TEST(OptionsDeathTest, HelpAndVersionEndTheRunWithZero) {
    EXPECT_EXIT(parse(program, {"FILE", "--help"}), testing::ExitedWithCode(0), "^$");
    // The unknown --colour is not reached, since --version ends the run first.
    EXPECT_EXIT(parse(program, {"--version", "--colour"}), testing::ExitedWithCode(0), "^$");
    EXPECT_EXIT(cli::usage_error(program, "no input file"), testing::ExitedWithCode(2),
                "^prog: no input file\nTry 'prog --help' for more information.\n$");
}

TEST(Options, VersionIsTheProjects) { EXPECT_STREQ(cli::version(), KAVORN_VERSION); }

}  // namespace

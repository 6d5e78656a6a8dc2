// The interpreter's grammar, case by case.

#include "tools/cmd/parse.h"

#include <gtest/gtest.h>

#include <map>

namespace {

using namespace cmd;

// The returned function holds its own copy of the map, so it stays valid after the argument is
// gone. It upper-cases the name asked for but not the keys, so the keys in a test have to be
// written in upper case: %name% then finds NAME, while a key "name" would not be found.
Lookup environment_of(std::map<std::string, std::string> variables) {
    return [variables](std::string_view name) -> std::optional<std::string> {
        auto found = variables.find(upper(name));
        // An unset variable gives nullopt and a variable set to nothing gives an empty string.
        // Callers need the difference, since a typed line leaves %UNSET% standing as written.
        if (found == variables.end()) return std::nullopt;
        return found->second;
    };
}

// The digit after the percent sign is the index into params, so params[0] is the batch file's own
// name and %1 is the second element.
struct BatchExpansion {
    std::string line;
    std::vector<std::string> params;
    std::string expected;
};

// A digit right after % takes one parameter and needs no closing %, other text up to the next % is
// a variable name, and a missing parameter or variable becomes nothing. Pairs are read from left
// to right: in %%1 the first two signs give one literal %, and the 1 is plain text. In %NAME%%1
// the second % closes the name, so the third is free to open %1, which gives "Alap".
TEST(Expansion, BatchLines) {
    Lookup env = environment_of({{"NAME", "Ala"}, {"EMPTY", ""}, {"A B", "spaced"}});
    const BatchExpansion cases[] = {
        {"echo %1 and %2", {"x.bat", "one", "two"}, "echo one and two"},
        {"%0", {"x.bat"}, "x.bat"},
        {"[%3]", {"x.bat", "one"}, "[]"},
        {"%name% %NAME% %Name%", {}, "Ala Ala Ala"},
        {"[%UNSET%]", {}, "[]"},
        {"[%EMPTY%]", {}, "[]"},
        {"%A B%", {}, "spaced"},
        {"100%%", {}, "100%"},
        {"%%1 is %1", {"x", "p"}, "%1 is p"},
        {"50% off", {}, "50 off"},  // a % that opens nothing is dropped
        {"end %", {}, "end "},
        {"%1%2", {"x", "a", "b"}, "ab"},
        {"%NAME%%1", {"x", "p"}, "Alap"},
        {"", {}, ""},
    };
    // A mismatch does not stop the loop, so one run shows each failing row, named by its input
    // line.
    for (const BatchExpansion& c : cases)
        EXPECT_EQ(expand_batch_line(c.line, c.params, env), c.expected) << c.line;
}

// At the prompt there are no parameters, so %1 and %% stay as typed, and so does an unknown name.
// In "50% and %PATH%" the first two signs enclose " and ", which is not set. Only the first sign
// may then be passed over as text: if the second went with it, nothing would be left to open PATH.
TEST(Expansion, TypedLinesKeepWhatIsNotAVariable) {
    Lookup env = environment_of({{"NAME", "Ala"}, {"PATH", "/bin"}});
    const std::pair<std::string, std::string> cases[] = {
        {"echo %NAME%", "echo Ala"},
        {"echo %UNSET%", "echo %UNSET%"},
        {"echo 50% and %PATH%", "echo 50% and /bin"},
        {"echo 100%", "echo 100%"},
        {"echo %%", "echo %%"},
        {"echo %1", "echo %1"},
        {"%name%%name%", "AlaAla"},
    };
    for (const auto& [line, expected] : cases) EXPECT_EQ(expand_typed_line(line, env), expected) << line;
}

// The tail is what follows the command word, with the character that ended the word still in
// front.
struct BuiltinCase {
    std::string text;
    Builtin builtin;
    std::string tail;
};

// The spelling after the word matters later, so the delimiter is kept: parse_echo tells "." from a
// blank by it. A word that merely starts like a builtin, such as "echoes" or "settle", is none,
// and its tail is filled in all the same. Quotes around the word do not keep it from being a
// builtin.
TEST(Commands, BuiltinsAndTheirDosSpellings) {
    const BuiltinCase cases[] = {
        {"echo hello", Builtin::echo, " hello"},
        {"ECHO.", Builtin::echo, "."},
        {"Echo.text", Builtin::echo, ".text"},
        {"echo:x", Builtin::echo, ":x"},
        {"echo,x", Builtin::echo, ",x"},
        {"  SET A=1", Builtin::set, " A=1"},
        {"cd..", Builtin::cd, ".."},
        {"chdir /tmp", Builtin::cd, " /tmp"},
        {"CD/tmp", Builtin::cd, "/tmp"},
        {"copy/b a prn", Builtin::copy, "/b a prn"},
        {"goto:end", Builtin::goto_, ":end"},
        {"if a==b x", Builtin::if_, " a==b x"},
        {"FOR %f in (a) do x", Builtin::for_, " %f in (a) do x"},
        {"rem anything | at > all", Builtin::rem, " anything | at > all"},
        {"echoes", Builtin::none, ""},
        {"settle x", Builtin::none, " x"},
        {"kavorn-view ala-tv.txt", Builtin::none, " ala-tv.txt"},
        {"\"echo\" x", Builtin::echo, " x"},
        {"", Builtin::none, ""},
    };
    for (const BuiltinCase& c : cases) {
        // The two calls are tested as a pair because the cut depends on the word: "CD/tmp" has to
        // come out as cd with the tail "/tmp", while split_command leaves the dots and slashes of
        // "./sub/prog" inside the word.
        BuiltinCall call = find_builtin(split_command(c.text));
        EXPECT_EQ(call.builtin, c.builtin) << c.text;
        EXPECT_EQ(call.tail, c.tail) << c.text;
    }
}

// Leading blanks are skipped and the delimiter stays at the head of the tail. A quoted word loses
// its quotes but keeps its blanks, and an unclosed quote runs to the end of the text, leaving an
// empty tail.
TEST(Commands, CommandWordEndsAtADelimiterOrItsQuote) {
    const std::tuple<std::string, std::string, std::string> cases[] = {
        {"prog a b", "prog", " a b"},
        {"prog,a", "prog", ",a"},
        {"./sub/prog x", "./sub/prog", " x"},
        {"\"my prog\" x", "my prog", " x"},
        {"\"unclosed", "unclosed", ""},
        {"\t prog", "prog", ""},
    };
    for (const auto& [text, word, tail] : cases) {
        CommandWord command = split_command(text);
        EXPECT_EQ(command.word, word) << text;
        EXPECT_EQ(command.tail, tail) << text;
    }
}

// The text is the command with its redirections cut out and every other character left alone, and
// the list keeps the order in which they were written.
struct RedirectionCase {
    std::string command;
    std::string text;
    std::vector<std::pair<Redirection::Kind, std::string>> redirections;
};

// Just the operator, any blanks before its target and the target itself are removed. "sort <in
// >out" therefore keeps the blank before each operator and ends in two of them. Quotes around a
// target are dropped, but a > inside quotes is ordinary text and its quotes stay.
TEST(Redirections, TakenOutAnywhereInOrder) {
    using R = Redirection;
    const RedirectionCase cases[] = {
        {"echo hi > out.txt", "echo hi ", {{R::output, "out.txt"}}},
        {"echo hi>out.txt", "echo hi", {{R::output, "out.txt"}}},
        {"echo hi >>log", "echo hi ", {{R::append, "log"}}},
        {"sort <in >out", "sort  ", {{R::input, "in"}, {R::output, "out"}}},
        {">first echo x", " echo x", {{R::output, "first"}}},
        {"echo \"a>b\" >\"my file\"", "echo \"a>b\" ", {{R::output, "my file"}}},
        {"echo a>x b", "echo a b", {{R::output, "x"}}},
        {"type a<b", "type a", {{R::input, "b"}}},
        {"echo plain", "echo plain", {}},
    };
    for (const RedirectionCase& c : cases) {
        std::optional<Redirected> result = extract_redirections(c.command);
        // The lines below dereference the result, so an empty one has to end the test here.
        ASSERT_TRUE(result) << c.command;
        EXPECT_EQ(result->text, c.text) << c.command;
        // Equal sizes are needed before the loop uses one index for both lists.
        ASSERT_EQ(result->redirections.size(), c.redirections.size()) << c.command;
        for (size_t i = 0; i < c.redirections.size(); ++i) {
            EXPECT_EQ(result->redirections[i].kind, c.redirections[i].first) << c.command;
            EXPECT_EQ(result->redirections[i].target, c.redirections[i].second) << c.command;
        }
    }
}

// A target has to be a non-empty word, and another > or a | cannot start one. Failure is nullopt,
// which differs from a command without redirections: that one succeeds with an empty list.
TEST(Redirections, WithoutATargetIsAnError) {
    for (const char* command : {"echo >", "echo hi >>  ", "sort <", "echo > >x", "echo >|x"})
        EXPECT_FALSE(extract_redirections(command)) << command;
}

// Each stage keeps its blanks, and a line without a bar is a pipeline of one. A stage that is
// empty or all blanks makes the whole line fail, so "a || b" is an error because of the empty
// stage between its bars.
TEST(Pipelines, CutAtBarsOutsideQuotes) {
    EXPECT_EQ(split_pipeline("type a | sort"), (std::vector<std::string>{"type a ", " sort"}));
    EXPECT_EQ(split_pipeline("echo \"a|b\""), (std::vector<std::string>{"echo \"a|b\""}));
    EXPECT_EQ(split_pipeline("a|b|c"), (std::vector<std::string>{"a", "b", "c"}));
    for (const char* line : {"| sort", "type a |", "a || b", "a |  | b"}) EXPECT_FALSE(split_pipeline(line)) << line;
}

// Only blanks and tabs separate here, so "a,b=c;d" is one argument. Quotes can open in the middle
// of a word, which turns x"y z"w into "xy zw", and an empty pair still counts as an argument.
TEST(Arguments, ProgramsGetQuotesGroupedAndRemoved) {
    const std::pair<std::string, std::vector<std::string>> cases[] = {
        {" a  b\tc ", {"a", "b", "c"}},
        {" \"a b\" c", {"a b", "c"}},
        {" x\"y z\"w", {"xy zw"}},
        {" \"\" end", {"", "end"}},
        {" a,b=c;d", {"a,b=c;d"}},
        {"", {}},
    };
    for (const auto& [tail, expected] : cases) EXPECT_EQ(split_arguments(tail), expected) << tail;
}

// Unlike program arguments, these also split at comma, semicolon and equals sign. The quotes are
// kept, so "a b" is still one word if it is put into a line and split again.
TEST(Arguments, BatchParametersSplitOnDelimitersAndKeepQuotes) {
    const std::pair<std::string, std::vector<std::string>> cases[] = {
        {" a b", {"a", "b"}},
        {" a,b;c=d", {"a", "b", "c", "d"}},
        {" \"a b\" c", {"\"a b\"", "c"}},
        {"   ", {}},
    };
    for (const auto& [tail, expected] : cases) EXPECT_EQ(split_parameters(tail), expected) << tail;
}

// The words on and off count only when they are the whole tail apart from blanks, so "on and on"
// is printed. A dot directly after the command makes the rest literal: ".off" prints "off", "."
// alone prints an empty line, and blanks after the dot survive. Without the dot leading blanks go,
// while trailing ones are printed.
TEST(Echo, FormsOfTheCommand) {
    const std::tuple<std::string, EchoCommand::Kind, std::string> cases[] = {
        {"", EchoCommand::report, ""},
        {"   ", EchoCommand::report, ""},
        {" on", EchoCommand::on, ""},
        {" OFF  ", EchoCommand::off, ""},
        {" hello  world ", EchoCommand::print, "hello  world "},
        {"   indented", EchoCommand::print, "indented"},
        {".", EchoCommand::print, ""},
        {".  kept", EchoCommand::print, "  kept"},
        {".off", EchoCommand::print, "off"},
        {" on and on", EchoCommand::print, "on and on"},
    };
    for (const auto& [tail, kind, text] : cases) {
        EchoCommand echo = parse_echo(tail);
        EXPECT_EQ(echo.kind, kind) << tail;
        EXPECT_EQ(echo.text, text) << tail;
    }
}

// The cut is at the first equals sign, so a value may contain more of them, and blanks at its end
// belong to it. Names come back in upper case. An empty value means removal, and a syntax error
// leaves both name and value empty.
TEST(Set, FormsOfTheCommand) {
    const std::tuple<std::string, SetCommand::Kind, std::string, std::string> cases[] = {
        {"", SetCommand::list, "", ""},
        {" name=value ", SetCommand::assign, "NAME", "value "},
        {" a=b=c", SetCommand::assign, "A", "b=c"},
        {" Path=", SetCommand::remove, "PATH", ""},
        {" noequals", SetCommand::syntax_error, "", ""},
        {" =value", SetCommand::syntax_error, "", ""},
    };
    for (const auto& [tail, kind, name, value] : cases) {
        SetCommand set = parse_set(tail);
        EXPECT_EQ(set.kind, kind) << tail;
        EXPECT_EQ(set.name, name) << tail;
        EXPECT_EQ(set.value, value) << tail;
    }
}

// Fields a kind does not use stay empty or 0: exist fills only left, errorlevel only level. The
// rest is the command to run, not yet parsed.
struct IfCase {
    std::string tail;
    bool negate;
    IfCommand::Kind kind;
    std::string left, right;
    int level;
    std::string rest;
};

// A file name after exist loses its quotes, but both sides of a comparison keep them. That is what
// makes "%1"=="" work: with no parameter the left side expands to a bare pair of quotes and equals
// the right. A keyword directly followed by == is an ordinary operand, as in exist==exist.
TEST(If, FormsOfTheCondition) {
    const IfCase cases[] = {
        {" exist a.txt echo yes", false, IfCommand::exist, "a.txt", "", 0, "echo yes"},
        {" NOT EXIST \"my file\" goto x", true, IfCommand::exist, "my file", "", 0, "goto x"},
        {" errorlevel 2 echo two", false, IfCommand::errorlevel, "", "", 2, "echo two"},
        {" not ErrorLevel 10 echo less", true, IfCommand::errorlevel, "", "", 10, "echo less"},
        {" \"%1\"==\"\" goto none", false, IfCommand::compare, "\"%1\"", "\"\"", 0, "goto none"},
        {" a == b echo x", false, IfCommand::compare, "a", "b", 0, "echo x"},
        {" \"a b\"==\"a b\" echo same > out", false, IfCommand::compare, "\"a b\"", "\"a b\"", 0, "echo same > out"},
        {" exist==exist echo k", false, IfCommand::compare, "exist", "exist", 0, "echo k"},
        {" not x==y if a==a echo nested", true, IfCommand::compare, "x", "y", 0, "if a==a echo nested"},
    };
    for (const IfCase& c : cases) {
        std::optional<IfCommand> command = parse_if(c.tail);
        ASSERT_TRUE(command) << c.tail;
        EXPECT_EQ(command->negate, c.negate) << c.tail;
        EXPECT_EQ(command->kind, c.kind) << c.tail;
        EXPECT_EQ(command->left, c.left) << c.tail;
        EXPECT_EQ(command->right, c.right) << c.tail;
        EXPECT_EQ(command->level, c.level) << c.tail;
        EXPECT_EQ(command->rest, c.rest) << c.tail;
    }
}

// Each form needs its operands and then a command, so " exist x" and " errorlevel 1" fail for want
// of something to run. A single equals sign does not compare, and a level has to be a number.
TEST(If, SyntaxErrors) {
    for (const char* tail : {"", " ==x echo", " a== echo", " a=b echo", " a==b", " exist", " exist x",
                             " errorlevel x echo", " errorlevel", " not", " errorlevel 1"})
        EXPECT_FALSE(parse_if(tail)) << tail;
}

TEST(For, VariableSetAndCommand) {
    // The set splits at commas and blanks with quotes kept, and "*.bat" comes back as a pattern,
    // not as file names. The redirection stays in the command text for whoever runs it.
    std::optional<ForCommand> command = parse_for(" %f in (a.txt,*.bat \"b c\") do type %f > prn");
    ASSERT_TRUE(command);
    EXPECT_EQ(command->variable, 'f');
    EXPECT_EQ(command->items, (std::vector<std::string>{"a.txt", "*.bat", "\"b c\""}));
    EXPECT_EQ(command->command, "type %f > prn");
    EXPECT_EQ(substitute_for(command->command, 'f', "x.txt"), "type x.txt > prn");
    // The letter is matched in its exact case, so %F stays. In %%f the first % is not followed by
    // f and is copied, then %f is replaced, which leaves "%1".
    EXPECT_EQ(substitute_for("%f%F%%f", 'f', "1"), "1%F%1");
    // An empty set is valid, and IN and DO are read in any case.
    EXPECT_TRUE(parse_for(" %A IN () DO echo"));
    // Each tail breaks one part of the form: the percent sign, a single letter that is not %, the
    // word in, either parenthesis, the word do, or the command after it.
    for (const char* tail : {"", " f in (a) do x", " %% in (a) do x", " %fx in (a) do x", " %f (a) do x",
                             " %f in a do x", " %f in (a do x", " %f in (a) x", " %f in (a) do "})
        EXPECT_FALSE(parse_for(tail)) << tail;
}

// Names joined by + are sources and the next name is the destination, which stays empty when none
// is given. Blanks around a + make no difference: " a+ b+c d" has the sources a, b and c and the
// destination d. A switch is accepted between the names and is not counted as one.
TEST(Copy, SourcesDestinationAndMode) {
    struct Case {
        std::string tail;
        std::vector<std::string> sources;
        std::string destination;
        CopyCommand::Mode mode;
        bool concatenate;
    };
    const Case cases[] = {
        {" a.txt prn", {"a.txt"}, "prn", CopyCommand::automatic, false},
        {" /b a.txt lpt1", {"a.txt"}, "lpt1", CopyCommand::binary, false},
        {" a.txt /A b.txt", {"a.txt"}, "b.txt", CopyCommand::text, false},
        {" a+b c", {"a", "b"}, "c", CopyCommand::automatic, true},
        {" a + b c", {"a", "b"}, "c", CopyCommand::automatic, true},
        {" a+ b+c d", {"a", "b", "c"}, "d", CopyCommand::automatic, true},
        {" *.txt", {"*.txt"}, "", CopyCommand::automatic, false},
        {" \"my list.txt\" /tmp/x", {"my list.txt"}, "/tmp/x", CopyCommand::automatic, false},
    };
    for (const Case& c : cases) {
        // The error comes back beside the command because there are two kinds of failure to tell
        // apart.
        CopyParse parsed = parse_copy(c.tail);
        ASSERT_EQ(parsed.error, CopyError::none) << c.tail;
        EXPECT_EQ(parsed.command.sources, c.sources) << c.tail;
        EXPECT_EQ(parsed.command.destination, c.destination) << c.tail;
        EXPECT_EQ(parsed.command.mode, c.mode) << c.tail;
        EXPECT_EQ(parsed.command.concatenate, c.concatenate) << c.tail;
    }
    EXPECT_EQ(parse_copy("").error, CopyError::missing_parameter);
    // Neither a switch nor a lone + counts as a name, so these fail like an empty tail.
    EXPECT_EQ(parse_copy(" /b").error, CopyError::missing_parameter);
    EXPECT_EQ(parse_copy(" +").error, CopyError::missing_parameter);
    EXPECT_EQ(parse_copy(" a b c").error, CopyError::too_many_parameters);
    // The name b is already the destination, and only sources can be joined, so +c is one name too
    // many.
    EXPECT_EQ(parse_copy(" a b+c").error, CopyError::too_many_parameters);
}

// A label is the first word after the colon, and text behind it is ignored. Both label_of and
// goto_target drop the colon and keep the case as written, so their results have to be compared
// with label_matches, which ignores case.
TEST(Labels, NamesAndTargets) {
    EXPECT_EQ(label_of(":end"), "end");
    EXPECT_EQ(label_of("  :Loop  here"), "Loop");
    // A line that starts with two colons still counts as a label, named ":", rather than as a
    // command.
    EXPECT_EQ(label_of(":: a comment"), ":");
    EXPECT_EQ(label_of("echo :x"), std::nullopt);
    EXPECT_EQ(label_of(""), std::nullopt);
    EXPECT_EQ(goto_target(" :end"), "end");
    EXPECT_EQ(goto_target(" LOOP now"), "LOOP");
    EXPECT_EQ(goto_target(""), "");
    EXPECT_TRUE(label_matches("Loop", "LOOP"));
    EXPECT_FALSE(label_matches("printall1", "printall2"));  // every character counts
    // A goto without a name gives an empty target, and this rule keeps it from matching.
    EXPECT_FALSE(label_matches("", ""));
}

// A star may stand for nothing, but ? needs one character. A trailing ".*" also accepts a name
// without a dot, so "ala.*" finds "ala" and "*.*" finds "README". The pattern has to cover the
// whole name: "aXbY" fails for lack of the final c.
TEST(Names, WildcardsInAnyCase) {
    const std::tuple<std::string, std::string, bool> cases[] = {
        {"*.txt", "ala-tv.TXT", true},
        {"*.txt", "ala-tv.bat", false},
        {"a?a-tv.*", "ala-tv.txt", true},
        {"ala.*", "ala", true},
        {"*.*", "README", true},
        {"*", "anything.at.all", true},
        {"a*b*c", "aXbYc", true},
        {"a*b*c", "aXbY", false},
        {"?", "", false},
        {"**x", "x", true},
    };
    for (const auto& [pattern, name, matches] : cases)
        EXPECT_EQ(wildcard_match(pattern, name), matches) << pattern << " " << name;
}

// A directory in front and a colon behind are ignored, so "sub\NUL" is still the device, but an
// extension makes "prn.txt" an ordinary file.
TEST(Names, DevicesAndDrives) {
    EXPECT_EQ(device_named("prn"), Device::prn);
    EXPECT_EQ(device_named("LPT1:"), Device::lpt1);
    EXPECT_EQ(device_named("sub\\NUL"), Device::nul);
    EXPECT_EQ(device_named("prn.txt"), Device::none);
    EXPECT_EQ(device_named("lpt4"), Device::none);
    // Printers are numbered from 0, so a caller has to test for -1, not for zero, to find out that
    // a device is no printer.
    EXPECT_EQ(printer_of(Device::prn), 0);
    EXPECT_EQ(printer_of(Device::lpt3), 2);
    EXPECT_EQ(printer_of(Device::con), -1);
    EXPECT_TRUE(has_drive("c:"));
    EXPECT_TRUE(has_drive("D:\\TV"));
    EXPECT_FALSE(has_drive("1:"));
    // The letter and its colon have to be the first two characters.
    EXPECT_FALSE(has_drive("./c:"));
    EXPECT_EQ(dos_slashes_to_posix("LISTS\\ALA.TXT"), "LISTS/ALA.TXT");
}

// Blanks and at signs are skipped in any mix, and one @ is enough to make the line silent. Leading
// blanks go even when there is no @.
TEST(Lines, AtSignsAndBlanks) {
    LineHead head = strip_at("  @ @echo off");
    EXPECT_TRUE(head.silent);
    EXPECT_EQ(head.rest, "echo off");
    head = strip_at("\techo on");
    EXPECT_FALSE(head.silent);
    EXPECT_EQ(head.rest, "echo on");
}

}  // namespace

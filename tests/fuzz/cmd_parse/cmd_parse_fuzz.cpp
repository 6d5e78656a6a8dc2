// Any bytes as a batch line, through every step the interpreter takes with
// one, with the properties that must hold whatever the input.

#include <cstdint>
#include <cstdlib>
#include <string>

#include "tools/cmd/parse.h"

namespace {

// Aborts instead of using assert, so the checks also hold in a build with NDEBUG and libFuzzer
// records the input as a crash.
void require(bool holds) {
    if (!holds) std::abort();
}

std::optional<std::string> nothing_set(std::string_view) { return std::nullopt; }

// EMPTY is set to an empty string while other names give nullopt, so expansion meets both a
// variable that is set but empty and one that is not set.
std::optional<std::string> some_set(std::string_view name) {
    if (cmd::equal_nocase(name, "PATH")) return std::string("/usr/bin:/bin");
    if (cmd::equal_nocase(name, "EMPTY")) return std::string();
    return std::nullopt;
}

// Most results are dropped: those calls only have to return without crashing. IF and FOR hold
// commands of their own, which come back here one level deeper.
void run_command(std::string_view text, int depth) {
    std::optional<cmd::Redirected> redirected = cmd::extract_redirections(text);
    if (redirected) {
        // Text left over plus targets cannot outgrow the input, as the redirection signs are taken
        // out: "echo a>b" has 8 characters, of which at most 7 remain.
        size_t kept = redirected->text.size();
        for (const cmd::Redirection& redirection : redirected->redirections) {
            require(!redirection.target.empty());
            kept += redirection.target.size();
        }
        require(kept <= text.size());
        text = redirected->text;
    }
    cmd::CommandWord command = cmd::split_command(text);
    cmd::BuiltinCall builtin = cmd::find_builtin(command);
    cmd::split_arguments(builtin.tail);
    cmd::split_parameters(builtin.tail);
    cmd::device_named(command.word);
    cmd::has_drive(command.word);
    switch (builtin.builtin) {
    case cmd::Builtin::echo: cmd::parse_echo(builtin.tail); break;
    case cmd::Builtin::set: {
        cmd::SetCommand set = cmd::parse_set(builtin.tail);
        if (set.kind == cmd::SetCommand::assign || set.kind == cmd::SetCommand::remove) require(!set.name.empty());
        break;
    }
    case cmd::Builtin::copy: {
        cmd::CopyParse copy = cmd::parse_copy(builtin.tail);
        // The sources are only promised when parsing reports no error, so a failed COPY is not
        // checked.
        if (copy.error == cmd::CopyError::none) require(!copy.command.sources.empty());
        break;
    }
    case cmd::Builtin::goto_: cmd::goto_target(builtin.tail); break;
    case cmd::Builtin::if_:
        if (std::optional<cmd::IfCommand> condition = cmd::parse_if(builtin.tail)) {
            require(!condition->rest.empty());
            // Depth runs from 0 to 8, so a long chain of nested IFs cannot exhaust the stack.
            if (depth < 8) run_command(condition->rest, depth + 1);
        }
        break;
    case cmd::Builtin::for_:
        if (std::optional<cmd::ForCommand> loop = cmd::parse_for(builtin.tail)) {
            require(!loop->command.empty());
            // Nested loops multiply: three items at each of two levels make nine commands, so the
            // depth limit bounds the time too.
            for (const std::string& item : loop->items)
                if (depth < 8) run_command(cmd::substitute_for(loop->command, loop->variable, item), depth + 1);
        }
        break;
    default: break;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view line(reinterpret_cast<const char*>(data), size);

    // With nothing set a typed line stays exactly as typed.
    require(cmd::expand_typed_line(line, nothing_set) == line);
    // A batch line with nothing to put in can only get shorter.
    require(cmd::expand_batch_line(line, {}, nothing_set).size() <= line.size());

    cmd::label_of(line);
    // The argument "%1" looks like a parameter itself and "a b" holds a space, so inserted values
    // can carry text that matters to later steps.
    std::string expanded = cmd::expand_batch_line(line, {"TEST.BAT", "%1", "a b"}, some_set);
    cmd::expand_typed_line(line, some_set);
    cmd::LineHead head = cmd::strip_at(expanded);
    if (std::optional<std::vector<std::string>> parts = cmd::split_pipeline(head.rest)) {
        for (const std::string& part : *parts) run_command(part, 0);
    }

    // A name without wildcards matches itself, in any case.
    size_t half = size / 2;
    // One input serves as both pattern and name: 5 bytes give a pattern of 2 and a name of 3.
    std::string_view pattern = line.substr(0, half), name = line.substr(half);
    cmd::wildcard_match(pattern, name);
    if (!cmd::has_wildcards(name)) require(cmd::wildcard_match(name, cmd::upper(name)));
    return 0;
}

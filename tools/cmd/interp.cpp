// Running a line: the label and comment forms, the pipeline, then each
// command with its redirections, then the builtin, batch file or program it
// names.  The interpreter's own state (ERRORLEVEL, ECHO, EXIT) lives here.

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <system_error>

#include "tools/cmd/messages.h"
#include "tools/cmd/shell.h"

namespace cmd {

// Takes one line of text down to the commands it runs. A typed or batch line is checked for length
// and %-expanded, then run_line drops labels and REM and cuts the rest at each |. One command goes
// to run_command, several to run_pipeline, and both use run_segment, which applies redirections
// before dispatch picks a builtin, batch file or program. IF, FOR and CALL come back through
// run_command, so commands nest, each level with its own Redirections. A requested exit is only a
// flag that the loops test.
static int level = 0;
static bool echoing = true;
static bool exiting = false;
static int exit_status = 0;

int errorlevel() { return level; }
void set_errorlevel(int new_level) { level = new_level; }
bool echo_on() { return echoing; }
void set_echo(bool on) { echoing = on; }
bool exit_requested() { return exiting; }
int exit_code() { return exit_status; }

void request_exit(int code) {
    exiting = true;
    exit_status = code;
}

// Written to fd 2, which redirections leave alone, so the message stays out of a command's
// redirected output.
void fail(std::string_view message) {
    write_err(std::string(message) + "\n");
    level = 1;
}

std::string prompt_text() {
    std::error_code error;
    std::string folder = std::filesystem::current_path(error).string();
    return (error ? std::string("?") : folder) + ">";
}

static bool condition_holds(const IfCommand& command) {
    switch (command.kind) {
    case IfCommand::errorlevel:
        // At least, not equal: with ERRORLEVEL 2, IF ERRORLEVEL 1 holds as well.
        return level >= command.level;
    case IfCommand::compare:
        return command.left == command.right;
    case IfCommand::exist:
        break;
    }
    const std::string& name = command.left;
    if (has_drive(name)) return false;
    if (has_wildcards(name)) return !match_files(name).empty();
    if (device_named(name) != Device::none) {
        // "folder\NUL" is DOS's way of asking whether a folder is there.
        std::string posix_name = dos_slashes_to_posix(name);
        size_t slash = posix_name.rfind('/');
        // The slash stays on the folder, so "\NUL" asks about "/" and not about an empty name.
        // "TEMP\NUL" has its slash at 4 and asks about "TEMP/". A bare device name is always
        // there.
        return slash == std::string::npos || is_directory(resolve_path(posix_name.substr(0, slash + 1)));
    }
    return exists(resolve_path(name));
}

static void run_if(std::string_view tail) {
    std::optional<IfCommand> command = parse_if(tail);
    if (!command) {
        fail(message::syntax_error);
        return;
    }
    // NOT flips the result: at ERRORLEVEL 0, IF NOT ERRORLEVEL 1 compares false with true, which
    // differ, so the command runs.
    if (condition_holds(*command) != command->negate) run_command(command->rest, false);
}

static void run_for(std::string_view tail) {
    std::optional<ForCommand> command = parse_for(tail);
    if (!command) {
        fail(message::syntax_error);
        return;
    }
    if (find_builtin(split_command(command->command)).builtin == Builtin::for_) {
        fail(message::for_nested);
        return;
    }
    for (const std::string& item : command->items) {
        // A wildcard that matches nothing gives no values, so the command does not run for it; a
        // plain item is used as it is, whether or not such a file exists.
        std::vector<std::string> values = has_wildcards(item) ? match_files(item) : std::vector<std::string>{item};
        for (const std::string& value : values) {
            // Tested before each run, so an EXIT or a break in one round keeps the command from
            // running for the values and items left.
            if (exiting || break_pending()) break;
            run_command(substitute_for(command->command, command->variable, value), false);
        }
    }
}

// The command word and what follows, redirections already applied.
static void dispatch(std::string_view text, bool as_call) {
    CommandWord command = split_command(text);
    // Redirections alone end here: "> x" has by now created or emptied x, and there is nothing to
    // run.
    if (command.word.empty()) return;
    BuiltinCall builtin = find_builtin(command);
    switch (builtin.builtin) {
    case Builtin::none:
        break;
    // run_segment looks for IF and FOR before redirections are taken out; one that only shows
    // afterwards is caught here.
    case Builtin::if_:
        run_if(builtin.tail);
        return;
    case Builtin::for_:
        run_for(builtin.tail);
        return;
    case Builtin::call:
        // CALL's own redirections are already in force, and the command after it starts with a
        // fresh set on top of them.
        if (!trim_blanks(builtin.tail).empty()) run_command(builtin.tail, true);
        return;
    default:
        run_builtin(builtin.builtin, builtin.tail);
        return;
    }
    if (has_drive(command.word)) {
        fail(message::invalid_drive);
        return;
    }
    Found found = find_command(command.word);
    switch (found.kind) {
    case Found::batch: {
        // The word as typed becomes %0. Delimiters split the rest, so "MAKE a,b" gives %1 as a and
        // %2 as b, where a program would get the single argument "a,b".
        std::vector<std::string> params{command.word};
        for (std::string& param : split_parameters(command.tail)) params.push_back(std::move(param));
        run_batch(found.path, std::move(params), as_call);
        return;
    }
    case Found::program: {
        std::vector<std::string> argv{command.word};
        for (std::string& argument : split_arguments(command.tail)) argv.push_back(std::move(argument));
        run_program(found.path, argv);
        return;
    }
    case Found::none:
        fail(message::bad_command);
        return;
    }
}

static void run_segment(std::string_view text, Redirections& state, bool as_call) {
    // IF and FOR keep their redirections for the command they run.
    BuiltinCall builtin = find_builtin(split_command(text));
    if (builtin.builtin == Builtin::if_) {
        run_if(builtin.tail);
        return;
    }
    if (builtin.builtin == Builtin::for_) {
        run_for(builtin.tail);
        return;
    }
    std::optional<Redirected> redirected = extract_redirections(text);
    if (!redirected) {
        fail(message::syntax_error);
        return;
    }
    // The failure has been reported already. What was applied before it stays in state for the
    // caller to undo.
    if (!apply_redirections(state, redirected->redirections)) return;
    dispatch(redirected->text, as_call);
}

// The undo runs however run_segment returns, which is why that method may leave early. It also
// prints any output spooled for a printer, so this must come after the command has ended.
void run_command(std::string_view command, bool as_call) {
    Redirections state;
    run_segment(command, state, as_call);
    undo_redirections(state);
}

// As DOS does it: each command in turn, its output in an intermediate file
// that the next one reads.
static void run_pipeline(const std::vector<std::string>& parts) {
    int previous = -1;
    for (size_t i = 0; i < parts.size() && !exiting && !break_pending(); ++i) {
        Redirections state;
        if (previous >= 0) {
            // The writer's stdout was a duplicate of this descriptor and shared its offset, which
            // now stands at the end of the output. Without the rewind the next command would read
            // nothing.
            lseek(previous, 0, SEEK_SET);
            redirect_fd(state, 0, previous);
            // redirect_fd has taken the descriptor over and closed it; forgetting it here prevents
            // a second close.
            previous = -1;
        }
        if (i + 1 < parts.size()) {
            int next = make_temp_file();
            if (next < 0) {
                fail(message::pipe_file_error);
                // Standard input may already be the previous command's file, so it has to be put
                // back before leaving.
                undo_redirections(state);
                return;
            }
            previous = next;
            // A duplicate, because redirect_fd closes what it is given and the original is still
            // needed as the next command's input.
            redirect_fd(state, 1, fcntl(next, F_DUPFD_CLOEXEC, 0));
        }
        // The command's own redirections go into the same state after the pipe's and so win: in
        // "dir > x | more" the output goes to x and more reads an empty file.
        run_segment(parts[i], state, false);
        undo_redirections(state);
    }
    if (previous >= 0) close(previous);
}

static void run_line(std::string_view text) {
    std::string_view rest = strip_at(text).rest;
    if (rest.empty() || rest.front() == ':') return;  // a label means nothing here
    // Tested before the pipeline is cut, so a | in a remark starts nothing and cannot be a syntax
    // error.
    if (find_builtin(split_command(rest)).builtin == Builtin::rem) return;
    std::optional<std::vector<std::string>> parts = split_pipeline(rest);
    if (!parts) {
        fail(message::syntax_error);
        return;
    }
    if (parts->size() == 1)
        run_command(parts->front(), false);
    else
        run_pipeline(*parts);
}

static std::optional<std::string> lookup(std::string_view name) { return env_get(name); }

static bool too_long(std::string_view line) {
    if (line.size() <= longest_line) return false;
    fail(message::line_too_long);
    return true;
}

void run_typed_line(std::string_view line) {
    if (!too_long(line)) run_line(expand_typed_line(line, lookup));
}

void run_batch_text(std::string_view line) {
    // Both tests see the line as written, before expansion can lengthen it or change its first
    // character.
    if (label_of(line) || too_long(line)) return;
    std::string expanded = expand_batch_line(line, batch_params(), lookup);
    // head.rest points into expanded, which must therefore stay alive and unchanged until run_line
    // returns.
    LineHead head = strip_at(expanded);
    if (head.rest.empty()) return;
    if (echoing && !head.silent) write_out("\n" + prompt_text() + std::string(head.rest) + "\n");
    run_line(head.rest);
}

}  // namespace cmd

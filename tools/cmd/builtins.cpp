// The builtins other than COPY, IF, FOR and CALL.  Errors are reported in DOS's
// words and set ERRORLEVEL 1; a builtin that succeeds leaves ERRORLEVEL as
// the last program set it, as in DOS.

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "platform/print_job.h"
#include "tools/cmd/messages.h"
#include "tools/cmd/shell.h"

namespace cmd {

// Carries out the builtins for dispatch: run_builtin picks a handler and hands it the raw tail,
// which the handler takes apart itself. The handlers keep no state of their own. The echo flag,
// the exit request and the error level belong to the interpreter, variables to the process
// environment and the current folder to the process, so a change made by one line holds for the
// lines after it.
static void builtin_echo(std::string_view tail) {
    EchoCommand echo = parse_echo(tail);
    switch (echo.kind) {
    case EchoCommand::report: write_out(echo_on() ? "ECHO is on\n" : "ECHO is off\n"); break;
    case EchoCommand::on: set_echo(true); break;
    case EchoCommand::off: set_echo(false); break;
    case EchoCommand::print: write_out(echo.text + "\n"); break;
    }
}

static void builtin_pause() {
    write_out("Press any key to continue . . . ");
    machine::printer_end_job();  // the user is asked: what was printed is one job
    read_key(0);
    write_out("\n");
}

// A file's bytes to stdout as they are; false when it cannot be read.
static bool copy_to_stdout(const std::string& path) {
    // Opening a folder for reading succeeds and only the read fails, so a folder is refused here
    // to be reported like a missing file.
    if (is_directory(path)) return false;
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    char chunk[16384];
    while (!break_pending()) {
        ssize_t got = read(fd, chunk, sizeof chunk);
        // A read cut short by a signal goes back through the loop condition, which is where a
        // pending break is noticed.
        if (got < 0 && errno == EINTR) continue;
        // The test on got comes first, so the cast only ever sees a positive count.
        if (got <= 0 || !write_all(1, std::string_view(chunk, static_cast<size_t>(got)))) break;
    }
    close(fd);
    return true;
}

static void builtin_type(std::string_view tail) {
    std::vector<std::string> names = split_arguments(tail);
    if (names.empty()) {
        fail(message::required_parameter_missing);
        return;
    }
    for (const std::string& name : names) {
        if (has_drive(name)) {
            fail(message::invalid_drive);
            continue;
        }
        if (device_named(name) == Device::nul) continue;
        std::vector<std::string> paths = has_wildcards(name) ? match_files(name) : std::vector{resolve_path(name)};
        if (paths.empty()) fail(message::file_not_found);
        for (const std::string& path : paths)
            if (!copy_to_stdout(path)) fail(message::file_not_found);
    }
}

static void builtin_set(std::string_view tail) {
    SetCommand set = parse_set(tail);
    switch (set.kind) {
    case SetCommand::list:
        for (const std::string& entry : env_entries()) write_out(entry + "\n");
        break;
    case SetCommand::assign:
    case SetCommand::remove:
        if (set.name.find('\0') != std::string::npos)
            fail(message::syntax_error);  // the name would be cut short
        else if (set.kind == SetCommand::assign)
            env_set(set.name, set.value);
        else
            env_remove(set.name);
        break;
    case SetCommand::syntax_error: fail(message::syntax_error); break;
    }
}

static void builtin_path(std::string_view tail) {
    std::string_view text = trim_blanks(tail);
    // The equals sign is optional: "PATH=/bin" and "PATH /bin" both store "/bin". "PATH=" alone
    // leaves nothing and so prints the path, while ";" is what removes it.
    if (!text.empty() && text.front() == '=') text = trim_blanks(text.substr(1));
    if (text.empty()) {
        std::optional<std::string> path = env_get("PATH");
        write_out(path ? "PATH=" + *path + "\n" : std::string("No Path\n"));
    } else if (text == ";") {
        env_remove("PATH");
    } else {
        env_set("PATH", std::string(text));
    }
}

static void builtin_cd(std::string_view tail) {
    std::string folder;
    for (char c : trim_blanks(tail))
        if (c != '"') folder += c;
    std::error_code error;
    if (folder.empty()) {
        std::string here = std::filesystem::current_path(error).string();
        if (error)
            fail(message::invalid_directory);
        else
            write_out(here + "\n");
        return;
    }
    if (has_drive(folder)) {
        fail(message::invalid_drive);
        return;
    }
    if (chdir(resolve_path(folder).c_str()) != 0) {
        fail(message::invalid_directory);
        return;
    }
    std::string here = std::filesystem::current_path(error).string();
    if (!error && env_get("PWD")) env_set("PWD", here);  // for the programs started from here
}

static void builtin_exit(std::string_view tail) {
    std::vector<std::string> words = split_arguments(tail);
    int code = errorlevel();
    // Anything but plain digits, such as "-1" or "3x", is ignored and the current ERRORLEVEL
    // becomes the exit code.
    if (!words.empty() && !words[0].empty() && words[0].find_first_not_of("0123456789") == std::string::npos)
        code = std::atoi(words[0].substr(0, 9).c_str());
    request_exit(code);
}

void run_builtin(Builtin builtin, std::string_view tail) {
    switch (builtin) {
    case Builtin::echo: builtin_echo(tail); break;
    case Builtin::cls: write_out("\x1b[H\x1b[2J"); break;
    case Builtin::pause: builtin_pause(); break;
    case Builtin::type: builtin_type(tail); break;
    case Builtin::copy: builtin_copy(tail); break;
    case Builtin::set: builtin_set(tail); break;
    case Builtin::goto_: batch_goto(goto_target(tail)); break;
    case Builtin::exit: builtin_exit(tail); break;
    case Builtin::cd: builtin_cd(tail); break;
    case Builtin::shift: batch_shift(); break;
    case Builtin::path: builtin_path(tail); break;
    // dispatch handles IF, FOR and CALL before it gets here. REM can still arrive, for example as
    // the command after an IF, and does nothing.
    case Builtin::none:
    case Builtin::rem:
    case Builtin::if_:
    case Builtin::for_:
    case Builtin::call: break;
    }
}

}  // namespace cmd

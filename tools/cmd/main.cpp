// kavorn-cmd: the command interpreter that COMSPEC names.  "/C LINE" runs
// one line and ends with the last ERRORLEVEL; without /C it prompts with the
// current folder until EXIT or the end of input.

#include <unistd.h>

#include "cli/installed.h"
#include "cli/options.h"
#include "platform/print_job.h"
#include "tools/cmd/shell.h"

namespace {

const char usage[] =
    "Usage: kavorn-cmd [/C LINE]\n"
    "The DOS-style command interpreter that runs Kavorn's batch files.\n"
    "/C LINE runs one command line and exits with its ERRORLEVEL; without it\n"
    "kavorn-cmd prompts for commands until EXIT or the end of input.\n"
    "\n"
    "  --help     show this help and exit\n"
    "  --version  show the version and exit\n"
    "\n"
    "See kavorn-cmd(1).\n";
// Options come before the first word: what follows /C is the line's own.
const cli::Program program{"kavorn-cmd", usage, true};

// The words after /C (any case) make the line: a launcher may pass it as
// one argument or split on blanks.
std::optional<std::string> command_line(int first, int argc, char** argv) {
    for (int i = first; i < argc; ++i) {
        std::string_view arg = argv[i];
        if (arg.size() < 2 || arg[0] != '/' || cmd::ascii_upper(arg[1]) != 'C') continue;
        std::string line(arg.substr(2));  // "/Cdir" is "/C dir"
        for (int j = i + 1; j < argc; ++j) {
            if (!line.empty()) line += ' ';
            line += argv[j];
        }
        return line;
    }
    return std::nullopt;
}

void interact() {
    if (isatty(0)) cmd::write_out("Kavorn command interpreter.  Type EXIT to return.\n");
    while (!cmd::exit_requested()) {
        cmd::clear_break();
        machine::printer_end_job();  // the user is asked: what was printed is one job
        if (cmd::echo_on()) cmd::write_out("\n" + cmd::prompt_text());
        std::optional<std::string> line = cmd::read_line();
        if (!line) break;
        if (cmd::take_break()) {
            cmd::write_out("\n");
            continue;
        }
        cmd::run_typed_line(*line);
    }
}

}  // namespace

int main(int argc, char** argv) {
    int first = cli::parse_options(program, argc, argv, {}, [](int, const char*) {});
    // The batch files name their companions (kavorn-view) without a folder.
    cli::use_installed_companions();
    cmd::record_breaks_and_open_tty();
    if (std::optional<std::string> line = command_line(first, argc, argv))
        cmd::run_typed_line(*line);
    else
        interact();
    machine::printer_finish();
    cmd::close_tty();
    return (cmd::exit_requested() ? cmd::exit_code() : cmd::errorlevel()) & 0xff;
}

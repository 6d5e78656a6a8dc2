// Other programs, never through a shell.  On a terminal the program gets a
// process group of its own and the terminal's foreground, so Ctrl+C and
// Ctrl+\ reach it first; the interpreter waits, takes the terminal back, and
// treats the program's death by one of those signals as the user's break.

#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include "platform/dos_errors.h"
#include "platform/run_program.h"
#include "tools/cmd/messages.h"
#include "tools/cmd/shell.h"

namespace cmd {

// What DOS's command interpreter says when a program cannot be started.
static std::string_view start_failure_words(uint16_t dos_error) {
    switch (dos_error) {
    case dos::insufficient_memory: return message::insufficient_memory;
    case dos::too_many_open_files: return message::too_many_open_files;
    case dos::access_denied: return message::access_denied;
    default: return message::bad_command;
    }
}

void run_program(const std::string& path, const std::vector<std::string>& args) {
    int terminal = tty_fd();
    bool own_group = terminal >= 0 && tcgetpgrp(terminal) == getpgrp();
    struct termios mode;
    bool have_mode = terminal >= 0 && tcgetattr(terminal, &mode) == 0;

    machine::ProgramEnd end =
        machine::run_program(path, args, env_entries(), {terminal, own_group, set_running_program});
    if (end.dos_error != 0) {
        fail(start_failure_words(end.dos_error));
        return;
    }
    if (end.signal != 0) {
        if (have_mode) tcsetattr(terminal, TCSANOW, &mode);  // it had no chance to put it back
        set_errorlevel(128 + end.signal);
        if (end.signal == SIGINT || end.signal == SIGQUIT)
            raise_break();
        else
            clear_break();
    } else {
        set_errorlevel(end.exit_code);
        clear_break();  // the program had the break and dealt with it
    }
}

}  // namespace cmd

// Another program run to its end, for the command interpreter and the
// machine's own load-and-execute.  The program gets the environment given,
// plus the open print job, so that what it prints joins the same job.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace machine {

struct ProgramEnd {
    uint16_t dos_error = 0;  // not 0: it never started, for this DOS reason
    int exit_code = 0;       // it exited with this code,
    int signal = 0;          // or a signal (this one, not 0) ended it
};

struct ProgramSetting {
    // A terminal (not -1): the program gets a process group of its own and
    // the terminal's foreground, and a program stopped by a signal is resumed
    // rather than left hanging.  -1: it runs in our group, and we simply wait.
    int terminal = -1;
    // Told the process and whether it has a group of its own once it runs,
    // and (0, false) once it has ended: for a signal handler that passes an
    // end on to it.
    void (*running)(int pid, bool own_group) = nullptr;
};

// args[0] is the program's own name; environment entries are "NAME=value".
// Never through a shell.
ProgramEnd run_program(const std::string& path, const std::vector<std::string>& args,
                       const std::vector<std::string>& environment, const ProgramSetting& setting = {});

}  // namespace machine

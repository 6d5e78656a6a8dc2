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
    // Our controlling terminal, or -1 when we have none.  A program that
    // leaves another group in its foreground when it ends (a program of its
    // own, orphaned by its end) has it taken back, and that group is ended
    // as a hangup would end it.
    int terminal = -1;
    // The program gets a process group of its own and the terminal's
    // foreground; else it runs in ours.
    bool own_group = false;
    // Told the process and whether it has a group of its own once it runs,
    // and (0, false) once it has ended: for a signal handler that passes an
    // end on to it.
    void (*running)(int pid, bool own_group) = nullptr;
};

// Stops are the job's: a program that stops stops us too, so that whoever
// started us sees the whole job stop (a shell gives its prompt back), and
// when we are continued so is the program.  A stop asked of us (SIGTSTP)
// while it runs is passed to it first.  Where nobody could continue us (an
// orphaned process group) the program goes on at once.
// args[0] is the program's own name; environment entries are "NAME=value".
// Never through a shell.
ProgramEnd run_program(const std::string& path, const std::vector<std::string>& args,
                       const std::vector<std::string>& environment, const ProgramSetting& setting = {});

}  // namespace machine

// The program of one session: kavorn in a new pseudo-terminal of 80 x 25,
// in a session of its own, and the ways to end that session.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace web {

struct ChildSetup {
    std::string program;    // kavorn's path
    std::string directory;  // the stations folder
    std::vector<std::string> environment;
};

struct Child {
    pid_t pid = -1;   // the session leader: its id is the session's
    int master = -1;  // the pseudo-terminal's master side, non-blocking, close-on-exec
};

// The environment kavorn gets: the server's own, with the terminal, a UTF-8
// locale, the programs' folder first on PATH, COMSPEC the interpreter beside
// kavorn, KAVORN_STATIONS the folder the server chose (the user's own
// KAVORN_STATIONS must not beat --stations), and the session's own sound
// and printer; nothing that would send a print job elsewhere.
std::vector<std::string> child_environment(char** base, const std::string& bin_dir, const std::string& stations,
                                           const std::string& sound_fifo, const std::string& printer_socket);

// False with why when the program could not be started.
bool start_child(const ChildSetup& setup, Child& child, std::string& why);

// The signal to every process left in the session (kavorn's launched
// programs live in process groups of their own); whether any was there.
bool signal_session(pid_t session, int signal);

}  // namespace web

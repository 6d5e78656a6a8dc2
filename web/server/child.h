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

// Makes this process the reaper of its descendants' orphans: a program that
// outlives its parent in a session stays in our tree, and its end reaches us
// as SIGCHLD, so nothing of a session is lost from sight.
void adopt_orphans();

// Reaps our children that have ended and lead no session (`is_leader`
// says which do: their zombies are kept until their session is swept).
void reap_orphans(bool (*is_leader)(pid_t));

// The processes of the session led by `leader` (kavorn's launched programs
// live in process groups of their own): the leader, its descendants still in
// its session, and the session's orphans we adopted.  Only these processes'
// own entries in /proc are read.
std::vector<pid_t> session_processes(pid_t leader);

// The signal to every process of the session; whether any but the leader
// is there.
bool signal_session(pid_t leader, int signal);

// Every path in /proc that the two above open, for a test to watch.
struct ProcWatch {
    void (*opened)(const std::string& path) = nullptr;
};
extern ProcWatch proc_watch;

}  // namespace web

/*
 * Starts a program in a pseudo-terminal and later finds, signals and reaps the processes that came
 * from it. The forked child becomes a session leader, and its pid is the key by which the rest of
 * its session is recognised. Finding processes means walking the children lists in /proc, from the
 * leader and from this process, since adopt_orphans makes orphaned descendants our own children.
 * That call must therefore come before any session whose orphans are to be found.
 */
#include "web/server/child.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/close_range.h>
#include <pty.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "platform/machine.h"
#include "platform/posix/process/child_signals.h"

namespace web {

namespace {

bool named(const std::string& entry, std::string_view name) {
    return entry.size() > name.size() && entry.compare(0, name.size(), name) == 0 && entry[name.size()] == '=';
}

// A process or thread may end during the walk; whatever can no longer be opened is skipped, so the
// result may be empty or already out of date.
std::vector<pid_t> children_of(pid_t pid) {
    std::vector<pid_t> children;
    // A child is listed under the thread that forked it.
    std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    if (proc_watch.opened) proc_watch.opened(tasks);
    DIR* dir = opendir(tasks.c_str());
    if (!dir) return children;
    while (dirent* task = readdir(dir)) {
        // Thread folders are named by number; this passes over "." and "..".
        if (task->d_name[0] < '1' || task->d_name[0] > '9') continue;
        std::string path = tasks + "/" + task->d_name + "/children";
        if (proc_watch.opened) proc_watch.opened(path);
        FILE* list = fopen(path.c_str(), "re");
        if (!list) continue;
        for (long child; fscanf(list, "%ld", &child) == 1;) children.push_back(static_cast<pid_t>(child));
        fclose(list);
    }
    closedir(dir);
    return children;
}

}  // namespace

std::vector<std::string> child_environment(char** base, const std::string& bin_dir, const std::string& stations,
                                           const std::string& sound_fifo, const std::string& printer_socket) {
    static constexpr std::string_view replaced[] = {"TERM",         "LANG",           "LC_ALL",
                                                    "COMSPEC",      "PATH",           "KAVORN_STATIONS",
                                                    "KAVORN_SOUND", "KAVORN_PRINTER", "KAVORN_PRINTER_FD",
                                                    "COLUMNS",      "LINES"};
    std::vector<std::string> environment;
    std::string path = "/usr/local/bin:/usr/bin:/bin";
    for (char** entry = base; entry && *entry; entry++) {
        std::string text = *entry;
        // PATH is in the replaced list too, so the inherited entry is dropped, but its value is
        // kept here to follow bin_dir below.
        if (named(text, "PATH")) path = text.substr(5);
        bool drop = false;
        for (std::string_view name : replaced) drop = drop || named(text, name);
        if (!drop) environment.push_back(text);
    }
    environment.push_back("TERM=xterm-256color");
    environment.push_back("LANG=C.UTF-8");
    environment.push_back("LC_ALL=C.UTF-8");
    // The colon is left out when path is empty, since an empty PATH element means the current
    // directory.
    environment.push_back("PATH=" + bin_dir + (path.empty() ? "" : ":" + path));
    environment.push_back("COMSPEC=" + bin_dir + "/kavorn-cmd");
    environment.push_back("KAVORN_STATIONS=" + stations);
    environment.push_back("KAVORN_SOUND=events:" + sound_fifo);
    environment.push_back("KAVORN_PRINTER=" + printer_socket);
    return environment;
}

bool start_child(const ChildSetup& setup, Child& child, std::string& why) {
    // Both arrays point into setup's strings and are built before the fork, so the child allocates
    // nothing for them between fork and exec.
    std::vector<char*> argv = {const_cast<char*>(setup.program.c_str()), nullptr};
    std::vector<char*> envp;
    for (const std::string& entry : setup.environment) envp.push_back(const_cast<char*>(entry.c_str()));
    envp.push_back(nullptr);
    winsize size{};
    size.ws_row = machine::display_rows;
    size.ws_col = machine::display_max_columns;

    int report[2];  // the child's errno when it could not start the program
    if (pipe2(report, O_CLOEXEC) != 0) {
        why = std::string("no pipe: ") + strerror(errno);
        return false;
    }
    int master = -1;
    pid_t pid = forkpty(&master, nullptr, nullptr, &size);
    if (pid == 0) {
        // Nothing of the server's reaches the program: every other descriptor
        // closes at exec (the report pipe too, once exec has worked).
        syscall(SYS_close_range, 3u, UINT_MAX, CLOSE_RANGE_CLOEXEC);
        posix::child_signals_to_defaults();
        // execve returns only on failure, so the comma expression yields its errno; a failed chdir
        // gives its own and the program is not tried.
        int error = chdir(setup.directory.c_str()) == 0 ? (execve(argv[0], argv.data(), envp.data()), errno) : errno;
        (void)!write(report[1], &error, sizeof error);
        // _exit leaves alone the exit handlers and stdio buffers copied from the server.
        _exit(127);
    }
    // Saved at once, because the close below may change errno.
    int fork_error = errno;
    // While the parent held this end open, the read below would never see end of file after a
    // successful exec.
    close(report[1]);
    if (pid < 0) {
        close(report[0]);
        why = std::string("no pseudo-terminal: ") + strerror(fork_error);
        return false;
    }
    int error = 0;
    ssize_t got;
    do got = read(report[0], &error, sizeof error);
    while (got < 0 && errno == EINTR);
    close(report[0]);
    // A whole int means that chdir or execve failed. After a successful exec the pipe has closed
    // with nothing in it, and read gives 0.
    if (got == sizeof error) {
        close(master);
        waitpid(pid, nullptr, 0);  // it is on its way out
        why = setup.program + " in " + setup.directory + ": " + strerror(error);
        return false;
    }
    fcntl(master, F_SETFD, FD_CLOEXEC);
    fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
    child.pid = pid;
    child.master = master;
    return true;
}

ProcWatch proc_watch;

void adopt_orphans() { prctl(PR_SET_CHILD_SUBREAPER, 1); }

// Each child is waited for by its own pid, because waiting for any child could take a leader's
// zombie. WNOHANG leaves those still running alone.
void reap_orphans(bool (*is_leader)(pid_t)) {
    for (pid_t child : children_of(getpid())) {
        if (is_leader(child)) continue;
        int ignored;
        while (waitpid(child, &ignored, WNOHANG) < 0 && errno == EINTR) {
        }
    }
}

std::vector<pid_t> session_processes(pid_t leader) {
    std::vector<pid_t> found;
    // The walk starts from the leader and from our other children, as an orphan can no longer be
    // reached through the leader. Those children may belong to other sessions, which the getsid
    // check sorts out.
    std::vector<pid_t> next = {leader};
    for (pid_t orphan : children_of(getpid()))
        if (orphan != leader) next.push_back(orphan);
    // A process is looked into only once it is known to be the session's.
    while (!next.empty()) {
        pid_t pid = next.back();
        next.pop_back();
        // A process that has moved to a session of its own is left out, and its children are not
        // looked at through it.
        if (getsid(pid) != leader) continue;
        found.push_back(pid);
        for (pid_t child : children_of(pid)) next.push_back(child);
    }
    return found;
}

// The walk is finished before the first signal goes out, so a parent killed early cannot hide its
// children from it. The result tells which processes were found, not whether kill succeeded.
bool signal_session(pid_t leader, int signal) {
    bool others = false;
    for (pid_t pid : session_processes(leader)) {
        kill(pid, signal);
        others = others || pid != leader;
    }
    return others;
}

}  // namespace web

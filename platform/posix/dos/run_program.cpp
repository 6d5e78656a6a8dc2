// Another program, by fork and execve: never through a shell.  Everything
// the child needs is made before fork, and between fork and exec it only
// makes system calls.  An exec failure comes back through a pipe that exec
// closes, so the parent knows at once.

#include "platform/run_program.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>

#include "platform/dos_errors.h"
#include "platform/posix/dos/dos.h"
#include "platform/posix/posix.h"
#include "platform/posix/process/child_signals.h"

namespace {

constexpr std::string_view printer_fd_name = "KAVORN_PRINTER_FD=";

// tcsetpgrp from a background group raises SIGTTOU unless it is blocked.
void give_terminal(int terminal, pid_t group) {
    sigset_t ttou, old;
    sigemptyset(&ttou);
    sigaddset(&ttou, SIGTTOU);
    sigprocmask(SIG_BLOCK, &ttou, &old);
    tcsetpgrp(terminal, group);
    sigprocmask(SIG_SETMASK, &old, nullptr);
}

// The program waited for, for the stop handler.
volatile sig_atomic_t waited_pid, waited_group;

void pass_stop_on(int) {
    int saved = errno;
    if (waited_pid > 0) kill(waited_group > 0 ? -waited_group : waited_pid, SIGTSTP);
    errno = saved;
}

// SIGTSTP while the program runs goes to it; its stop comes back to us
// through waitpid.  A stop that whoever started us ignores stays ignored.
struct sigaction pass_stops_on() {
    struct sigaction passing {}, before {};
    sigaction(SIGTSTP, nullptr, &before);
    if (before.sa_handler == SIG_IGN) return before;
    passing.sa_handler = pass_stop_on;
    sigemptyset(&passing.sa_mask);
    sigaction(SIGTSTP, &passing, nullptr);
    return before;
}

// The program has stopped: so do we, by the default action of SIGTSTP
// (which the kernel drops in an orphaned process group), and once we go
// on again, so does the program, with the terminal if it had it.
void stop_with(pid_t child, bool own_group, int terminal) {
    struct sigaction standard {}, kept {};
    standard.sa_handler = SIG_DFL;
    sigemptyset(&standard.sa_mask);
    sigaction(SIGTSTP, &standard, &kept);
    if (kept.sa_handler != SIG_IGN) raise(SIGTSTP);
    sigaction(SIGTSTP, &kept, nullptr);
    if (own_group) give_terminal(terminal, child);
    kill(own_group ? -child : child, SIGCONT);
}

// A group the program left in the terminal's foreground, other than ours,
// the program's own (gone with it) and that of whoever started us (theirs,
// if we were put in the background meanwhile), is one of the program's own
// programs, orphaned by its end: it would hold the terminal for ever, and
// our next change of the terminal's mode would stop us with SIGTTOU.
void reclaim_terminal(int terminal, pid_t child, bool own_group) {
    pid_t front = tcgetpgrp(terminal);
    if (front <= 0 || front == getpgrp()) return;
    bool left_behind = !(own_group && front == child) && front != getpgid(getppid()) && front != tcgetsid(terminal);
    give_terminal(terminal, getpgrp());
    if (!left_behind) return;
    kill(-front, SIGHUP);
    kill(-front, SIGCONT);
}

[[noreturn]] void exec_child(const char* path, char* const argv[], char* const envp[], int terminal, int job_fd,
                             int report) {
    if (terminal >= 0) {
        setpgid(0, 0);
        give_terminal(terminal, getpid());
    }
    posix::child_signals_to_defaults();
    if (job_fd >= 0) fcntl(job_fd, F_SETFD, 0);
    execve(path, argv, envp);
    int error = errno;
    (void)!write(report, &error, sizeof error);
    _exit(127);
}

}  // namespace

namespace machine {

ProgramEnd run_program(const std::string& path, const std::vector<std::string>& args,
                       const std::vector<std::string>& environment, const ProgramSetting& setting) {
    std::vector<char*> argv;
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    int job_fd = posix::printer_job_fd();
    std::string job_entry = std::string(printer_fd_name) + std::to_string(job_fd);
    std::vector<char*> envp;
    for (const std::string& entry : environment)
        if (job_fd < 0 || !entry.starts_with(printer_fd_name)) envp.push_back(const_cast<char*>(entry.c_str()));
    if (job_fd >= 0) envp.push_back(job_entry.data());
    envp.push_back(nullptr);

    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0) return {posix::dos_error_from_errno(errno, path.c_str())};
    int terminal = setting.terminal;
    bool own_group = terminal >= 0 && setting.own_group;
    bool foreground = terminal >= 0 && tcgetpgrp(terminal) == getpgrp();
    // Every signal is held from before the fork until the one who passes an
    // end on has been told the program: the program may run, print and be
    // seen by then, and an end that came before would be passed to nobody,
    // leaving the program behind.
    sigset_t all, before;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &before);
    pid_t child = fork();
    if (child == 0) exec_child(path.c_str(), argv.data(), envp.data(), own_group ? terminal : -1, job_fd, report[1]);
    close(report[1]);
    if (child < 0) {  // no room for another process
        pthread_sigmask(SIG_SETMASK, &before, nullptr);
        close(report[0]);
        return {dos::insufficient_memory};
    }
    if (own_group) {
        setpgid(child, child);
        give_terminal(terminal, child);
    }
    waited_group = own_group ? child : 0;
    waited_pid = child;
    struct sigaction stops_before = pass_stops_on();
    if (setting.running != nullptr) setting.running(child, own_group);
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    int exec_error = 0;
    ssize_t got;
    do got = read(report[0], &exec_error, sizeof exec_error);
    while (got < 0 && errno == EINTR);
    close(report[0]);

    int status = 0;
    for (;;) {
        pid_t done = waitpid(child, &status, WUNTRACED);
        if (done < 0 && errno == EINTR) continue;
        if (done < 0 || !WIFSTOPPED(status)) break;
        stop_with(child, own_group, terminal);
    }
    if (setting.running != nullptr) setting.running(0, false);
    waited_pid = 0;
    sigaction(SIGTSTP, &stops_before, nullptr);
    if (foreground) reclaim_terminal(terminal, child, own_group);

    if (got == static_cast<ssize_t>(sizeof exec_error)) return {posix::dos_error_from_errno(exec_error, path.c_str())};
    if (WIFSIGNALED(status)) return {0, 0, WTERMSIG(status)};
    return {0, WIFEXITED(status) ? WEXITSTATUS(status) : 1, 0};
}

}  // namespace machine

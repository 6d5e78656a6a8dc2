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
#include "platform/posix/printer/printer.h"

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
    sigset_t all, before;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &before);
    pid_t child = fork();
    if (child == 0) exec_child(path.c_str(), argv.data(), envp.data(), terminal, job_fd, report[1]);
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    close(report[1]);
    if (child < 0) {  // no room for another process
        close(report[0]);
        return {dos::insufficient_memory};
    }
    bool own_group = terminal >= 0;
    if (own_group) {
        setpgid(child, child);
        give_terminal(terminal, child);
    }
    if (setting.running != nullptr) setting.running(child, own_group);
    int exec_error = 0;
    ssize_t got;
    do got = read(report[0], &exec_error, sizeof exec_error);
    while (got < 0 && errno == EINTR);
    close(report[0]);

    int status = 0;
    for (;;) {
        pid_t done = waitpid(child, &status, own_group ? WUNTRACED : 0);
        if (done < 0 && errno == EINTR) continue;
        if (done < 0 || !WIFSTOPPED(status)) break;
        give_terminal(terminal, child);
        kill(-child, SIGCONT);
    }
    if (setting.running != nullptr) setting.running(0, false);
    if (own_group) give_terminal(terminal, getpgrp());

    if (got == static_cast<ssize_t>(sizeof exec_error)) return {posix::dos_error_from_errno(exec_error, path.c_str())};
    if (WIFSIGNALED(status)) return {0, 0, WTERMSIG(status)};
    return {0, WIFEXITED(status) ? WEXITSTATUS(status) : 1, 0};
}

}  // namespace machine

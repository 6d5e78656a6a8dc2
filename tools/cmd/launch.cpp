// Other programs: fork and execv of the file found, never through a shell.
// On a terminal the program gets a process group of its own and the
// terminal's foreground, so Ctrl+C and Ctrl+\ reach it first; the
// interpreter waits, takes the terminal back, and treats the program's death
// by one of those signals as the user's break.

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/posix/posix.h"
#include "tools/cmd/shell.h"

namespace cmd {

// tcsetpgrp from a background group raises SIGTTOU unless it is blocked.
static void give_terminal(int terminal, pid_t group) {
    sigset_t ttou, old;
    sigemptyset(&ttou);
    sigaddset(&ttou, SIGTTOU);
    sigprocmask(SIG_BLOCK, &ttou, &old);
    tcsetpgrp(terminal, group);
    sigprocmask(SIG_SETMASK, &old, nullptr);
}

// Between fork and exec: async-signal-safe calls only.
[[noreturn]] static void exec_child(const char* path, char* const argv[], char* const envp[], int terminal,
                                    bool own_group, int printer_fd, int report) {
    if (own_group) {
        setpgid(0, 0);
        give_terminal(terminal, getpid());
    }
    struct sigaction standard {};
    standard.sa_handler = SIG_DFL;
    sigemptyset(&standard.sa_mask);
    for (int sig : {SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGPIPE, SIGTSTP, SIGTTIN, SIGTTOU})
        sigaction(sig, &standard, nullptr);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    if (printer_fd >= 0) fcntl(printer_fd, F_SETFD, 0);
    execve(path, argv, envp);
    int error = errno;
    ssize_t ignored = write(report, &error, sizeof error);
    (void)ignored;
    _exit(127);
}

static std::string_view exec_failure_words(int error) {
    switch (error) {
    case ENOMEM:
    case E2BIG: return "Insufficient memory";
    case EMFILE:
    case ENFILE: return "Too many open files";
    case EACCES:
    case EPERM: return "Access denied";
    default: return "Bad command or file name";
    }
}

void run_program(const std::string& path, const std::vector<std::string>& args) {
    // Everything the child needs is ready before fork.
    std::vector<char*> argv;
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    int printer_fd = posix::printer_job_fd();
    std::vector<std::string> environment = env_entries();
    if (printer_fd >= 0) {  // our open print job: the program prints into it
        std::erase_if(environment, [](const std::string& entry) { return entry.starts_with("KAVORN_PRINTER_FD="); });
        environment.push_back("KAVORN_PRINTER_FD=" + std::to_string(printer_fd));
    }
    std::vector<char*> envp;
    for (std::string& entry : environment) envp.push_back(entry.data());
    envp.push_back(nullptr);

    int terminal = tty_fd();
    bool own_group = terminal >= 0 && tcgetpgrp(terminal) == getpgrp();
    struct termios mode;
    bool have_mode = terminal >= 0 && tcgetattr(terminal, &mode) == 0;

    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0) {
        fail("Insufficient memory");
        return;
    }
    pid_t child = fork();
    if (child == 0) exec_child(path.c_str(), argv.data(), envp.data(), terminal, own_group, printer_fd, report[1]);
    close(report[1]);
    if (child < 0) {
        close(report[0]);
        fail("Insufficient memory");
        return;
    }
    if (own_group) {
        setpgid(child, child);
        give_terminal(terminal, child);
    }
    set_running_program(child, own_group);
    int error = 0;
    ssize_t got;
    do got = read(report[0], &error, sizeof error);
    while (got < 0 && errno == EINTR);
    close(report[0]);

    int status = 0;
    for (;;) {
        pid_t done = waitpid(child, &status, WUNTRACED);
        if (done < 0 && errno == EINTR) continue;
        if (done < 0) break;
        if (!WIFSTOPPED(status)) break;
        // No job control here: a stopped program is resumed, never left hanging.
        if (own_group) give_terminal(terminal, child);
        kill(own_group ? -child : child, SIGCONT);
    }
    set_running_program(0, false);
    if (own_group) give_terminal(terminal, getpgrp());

    if (got == static_cast<ssize_t>(sizeof error)) {
        fail(exec_failure_words(error));
        return;
    }
    if (WIFSIGNALED(status)) {
        int sig = WTERMSIG(status);
        if (have_mode) tcsetattr(terminal, TCSANOW, &mode);  // it had no chance to put it back
        set_errorlevel(128 + sig);
        if (sig == SIGINT || sig == SIGQUIT)
            raise_break();
        else
            clear_break();
    } else {
        set_errorlevel(WIFEXITED(status) ? WEXITSTATUS(status) : 1);
        clear_break();  // the program had the break and dealt with it
    }
}

}  // namespace cmd

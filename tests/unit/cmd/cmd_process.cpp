/*
 * Starts the interpreter with its standard streams on pipes and gathers what it prints until it
 * ends. The constructor forks the child, send feeds its stdin, and wait_for and finish both read
 * through pump, which appends to one shared result. That result just grows, so a caller can note
 * its size and later wait for text beyond that mark. finish closes stdin, drains both streams and
 * reaps the child; the destructor kills and reaps a child that was not finished.
 */
#include "cmd_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <stdexcept>

namespace cmd_test {

// Only a guard against a hanging program: no test measures time with it.
static constexpr auto failure_guard = std::chrono::seconds(30);

CmdProcess::CmdProcess(const std::vector<std::string>& args, const std::vector<std::string>& environment,
                       const std::string& folder) {
    signal(SIGPIPE, SIG_IGN);  // a child that closed its stdin must not end the test
    std::vector<std::string> argv_text{KAVORN_CMD};
    argv_text.insert(argv_text.end(), args.begin(), args.end());
    std::vector<char*> argv, envp;
    for (std::string& arg : argv_text) argv.push_back(arg.data());
    argv.push_back(nullptr);
    std::vector<std::string> env_text = environment;
    for (std::string& entry : env_text) envp.push_back(entry.data());
    envp.push_back(nullptr);

    int in[2], out[2], err[2];
    // Close-on-exec keeps the spare pipe ends out of the program. With a write end of its own
    // stdin it would never see the end of input. The copies dup2 makes do not carry the flag.
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe");
    child = fork();
    if (child < 0) throw std::runtime_error("fork");
    if (child == 0) {
        // The child leads a new process group whose number is its pid, which is what makes
        // kill(-child) reach it and the programs it starts.
        setsid();
        dup2(in[0], 0);
        dup2(out[1], 1);
        dup2(err[1], 2);
        if (chdir(folder.c_str()) == 0) execve(argv[0], argv.data(), envp.data());
        // Reached when the folder cannot be entered or the program cannot be started. _exit skips
        // the exit handlers and buffers copied from the test process.
        _exit(126);
    }
    // The parent gives up the child's ends; an output end left open here would keep the streams
    // from ever ending.
    close(in[0]);
    close(out[1]);
    close(err[1]);
    input = in[1];
    streams[0] = out[0];
    streams[1] = err[0];
}

CmdProcess::~CmdProcess() {
    if (input >= 0) close(input);
    for (int fd : streams)
        if (fd >= 0) close(fd);
    if (child > 0) {
        kill(-child, SIGKILL);
        // Also sent to the process itself, since the group does not exist until the child has
        // called setsid.
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
    }
}

void CmdProcess::send(std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t done = write(input, bytes.data(), bytes.size());
        if (done < 0 && errno == EINTR) continue;
        // A closed stdin ends the sending quietly and the remaining bytes are dropped.
        if (done <= 0) return;
        bytes.remove_prefix(static_cast<size_t>(done));
    }
}

void CmdProcess::signal_group(int sig) { kill(-child, sig); }
void CmdProcess::signal_process(int sig) { kill(child, sig); }

// One round of reading; false when both streams have ended.
bool CmdProcess::pump(int timeout_ms) {
    struct pollfd fds[2];
    int count = 0;
    int index[2];
    for (int i = 0; i < 2; ++i) {
        if (streams[i] < 0) continue;
        fds[count] = {streams[i], POLLIN, 0};
        // Maps a poll slot back to its stream: once stdout has ended, slot 0 stands for stderr.
        index[count++] = i;
    }
    if (count == 0) return false;
    int ready = poll(fds, static_cast<nfds_t>(count), timeout_ms);
    if (ready < 0 && errno != EINTR) return false;
    for (int k = 0; k < count && ready > 0; ++k) {
        if (!(fds[k].revents & (POLLIN | POLLHUP | POLLERR))) continue;
        char chunk[65536];
        ssize_t got = read(fds[k].fd, chunk, sizeof chunk);
        std::string& sink = index[k] == 0 ? result.out : result.err;
        if (got > 0) {
            sink.append(chunk, static_cast<size_t>(got));
        } else if (got == 0 || errno != EINTR) {
            close(streams[index[k]]);
            streams[index[k]] = -1;
        }
    }
    // True also after a timeout or an interrupted poll, so callers must check the clock
    // themselves.
    return true;
}

bool CmdProcess::wait_for(std::string_view text, bool on_err, size_t from) {
    auto give_up = std::chrono::steady_clock::now() + failure_guard;
    for (;;) {
        const std::string& sink = on_err ? result.err : result.out;
        // Searched before reading, so text that came in earlier counts, and text split over two
        // reads is found once whole.
        if (sink.size() > from && sink.find(text, from) != std::string::npos) return true;
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(give_up - std::chrono::steady_clock::now());
        if (left.count() <= 0 || !pump(static_cast<int>(left.count()))) return false;
    }
}

Outcome CmdProcess::finish() {
    if (input >= 0) close(input);
    input = -1;
    auto give_up = std::chrono::steady_clock::now() + failure_guard;
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(give_up - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            kill(-child, SIGKILL);
            kill(child, SIGKILL);
            // The note goes into stderr so that a test comparing it fails with the reason in view.
            result.err += "\n[test guard: the program did not end]\n";
            break;
        }
        if (!pump(static_cast<int>(left.count()))) break;
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    // Tells the destructor that there is nothing left to kill; the pid may soon belong to another
    // process.
    child = -1;
    if (WIFEXITED(status)) result.exit_code = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
    return result;
}

Outcome run_cmd(const std::vector<std::string>& args, const std::vector<std::string>& environment,
                const std::string& folder, std::string_view input) {
    CmdProcess process(args, environment, folder);
    process.send(input);
    return process.finish();
}

}  // namespace cmd_test

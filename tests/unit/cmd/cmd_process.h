// kavorn-cmd as a child process: its own session (no controlling terminal),
// stdin, stdout and stderr on pipes, a given environment and folder.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>
#include <vector>

namespace cmd_test {

struct Outcome {
    std::string out;
    std::string err;
    int exit_code = -1;  // -1 when ended by a signal
    int signal = 0;
};

class CmdProcess {
public:
    CmdProcess(const std::vector<std::string>& args, const std::vector<std::string>& environment,
               const std::string& folder);
    ~CmdProcess();
    CmdProcess(const CmdProcess&) = delete;
    CmdProcess& operator=(const CmdProcess&) = delete;

    void send(std::string_view bytes);
    void signal_group(int sig);
    void signal_process(int sig);  // the interpreter alone
    // Read the output until text shows up in it (stderr when on_err) at or
    // after byte from; false when the program ended first or the failure
    // guard ran out.
    bool wait_for(std::string_view text, bool on_err = false, size_t from = 0);
    const std::string& out() const { return result.out; }
    const std::string& err() const { return result.err; }
    // Close stdin, read everything, reap.
    Outcome finish();

private:
    bool pump(int timeout_ms);
    pid_t child = -1;
    int input = -1;
    int streams[2] = {-1, -1};
    Outcome result;
};

// Run to the end with input on stdin.
Outcome run_cmd(const std::vector<std::string>& args, const std::vector<std::string>& environment,
                const std::string& folder, std::string_view input = {});

}  // namespace cmd_test

// Where the programs are, per-test folders, the environment, launches, and
// the fake command interpreter's log.

#include <stdlib.h>

#include <cstdlib>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "harness.h"

namespace e2e {

// Supplies the end-to-end tests with paths, scratch folders, environments and views of running
// processes. Launch values are only filled in here: they start from a fixed environment, which a
// test may alter with set_variable before it hands the launch to a session. The log reader and the
// /proc readers both go through read_file, which gives an empty string for a file it can't open,
// so a missing log means no runs and a vanished process is passed over.
std::string program_path(std::string_view name) { return std::string(KAVORN_BIN_DIR) + "/" + std::string(name); }

std::string helper_path(std::string_view name) {
    return std::string(KAVORN_E2E_HELPER_DIR) + "/" + std::string(name);
}

std::string source_path(std::string_view relative) {
    return (std::filesystem::path(KAVORN_SOURCE_DIR) / relative).lexically_normal().string();
}

std::string fcc_list() { return KAVORN_FCC_LIST; }

TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "kavorn-e2e-XXXXXX").string();
    // mkdtemp replaces the X's in place, so pattern holds the real folder name only after the
    // call.
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed for " + pattern);
    path_ = pattern;
}

TempDir::~TempDir() {
    // With an error code passed in, remove_all reports a failed removal there instead of throwing
    // out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

// Fills dir with the batch files from the source tree, then with what kavorn-import makes of the
// FCC list. copy_file throws when the target exists, so dir must not already hold files of the
// same names.
void lay_out_stations(const std::string& dir) {
    for (const auto& entry : std::filesystem::directory_iterator(source_path("stations")))
        if (entry.path().extension() == ".bat")
            std::filesystem::copy_file(entry.path(), std::filesystem::path(dir) / entry.path().filename());
    // The single quotes keep paths with spaces whole in the shell; a path must not itself contain
    // a single quote.
    std::string command =
        "'" + program_path("kavorn-import") + "' -o '" + dir + "' '" + fcc_list() + "' >/dev/null";
    if (std::system(command.c_str()) != 0) throw std::runtime_error("failed: " + command);
}

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void write_file(const std::string& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + path);
}

// The list is built from scratch rather than taken from the test runner, so the runner's own
// settings don't leak into a launch. Sound is off unless a test sets it otherwise.
std::vector<std::string> standard_environment() {
    return {
        "TERM=xterm-256color",
        "LANG=C.UTF-8",
        "LC_ALL=C.UTF-8",
        "PATH=" + std::string(KAVORN_BIN_DIR) + ":/usr/local/bin:/usr/bin:/bin",
        "HOME=" + std::filesystem::temp_directory_path().string(),
        "KAVORN_SOUND=off",
    };
}

void unset_variable(std::vector<std::string>& environment, std::string_view name) {
    std::erase_if(environment, [&](const std::string& entry) {
        // The '=' must follow the name directly, so removing TERM leaves TERMINFO=x alone. The
        // size test comes first and keeps entry[name.size()] within the entry.
        return entry.size() > name.size() && entry.compare(0, name.size(), name) == 0 && entry[name.size()] == '=';
    });
}

void set_variable(std::vector<std::string>& environment, std::string_view name, std::string_view value) {
    // Old entries go first, so the name ends up in the list exactly once.
    unset_variable(environment, name);
    environment.push_back(std::string(name) + "=" + std::string(value));
}

Launch program_launch(std::string_view name, const std::string& directory) {
    Launch l;
    l.argv = {program_path(name)};
    l.environment = standard_environment();
    l.directory = directory;
    return l;
}

Launch shell_launch(const std::string& script, const std::string& directory) {
    Launch l;
    l.argv = {"/bin/sh", "-c", script};
    l.environment = standard_environment();
    l.directory = directory;
    return l;
}

// The log is a series of records written by fake_comspec, one per run:
//     run\n  then fields "<key> <length> <bytes>\n"  then  end\n
// Lengths make any byte in an argument unambiguous.
std::vector<ComspecRun> read_comspec_log(const std::string& path) {
    std::string log = read_file(path);
    std::vector<ComspecRun> runs;
    size_t at = 0;
    // The position is captured by reference, so the message gives the byte reached when the error
    // is found.
    auto damaged = [&](const std::string& why) {
        return std::runtime_error(path + ": damaged log at byte " + std::to_string(at) + ": " + why);
    };
    // Reads up to a space or newline and leaves the position on that delimiter, so the caller can
    // tell "end\n" from a key followed by a length. Since a delimiter was found, log[at] is valid
    // afterwards.
    auto take_line_word = [&]() {
        size_t end = log.find_first_of(" \n", at);
        if (end == std::string::npos) throw damaged("cut short");
        std::string word = log.substr(at, end - at);
        at = end;
        return word;
    };
    while (at < log.size()) {
        if (log.compare(at, 4, "run\n") != 0) throw damaged("expected run");
        at += 4;
        ComspecRun run;
        for (;;) {
            std::string key = take_line_word();
            if (key == "end" && log[at] == '\n') {
                ++at;
                break;
            }
            if (log[at] != ' ') throw damaged("expected a length after " + key);
            ++at;
            std::string length_text = take_line_word();
            if (log[at] != ' ' || length_text.empty() ||
                length_text.find_first_not_of("0123456789") != std::string::npos)
                throw damaged("bad length");
            ++at;
            size_t length = std::stoul(length_text);
            // The value must be followed by its newline inside the log, hence >= and not >. For
            // "arg 2 /C\n" the length is 2, the byte after /C is the newline, and the position
            // then moves on by 3.
            if (at + length >= log.size() || log[at + length] != '\n') throw damaged("bad field length");
            std::string value = log.substr(at, length);
            at += length + 1;
            if (key == "arg")
                run.argv.push_back(value);
            else if (key == "cwd")
                run.directory = value;
            else if (key == "terminal")
                run.terminal = value;
            else
                throw damaged("unknown field " + key);
        }
        runs.push_back(run);
    }
    return runs;
}

// Takes a snapshot of /proc, where the folders with all-digit names are processes. One that ends
// between the listing and the read yields no usable stat text and is left out.
std::vector<Process> processes() {
    std::vector<Process> found;
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", ignored)) {
        std::string name = entry.path().filename().string();
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
        // "PID (COMM) STATE PPID PGRP ...": COMM may hold anything, so read after its last ')'.
        std::string stat = read_file(entry.path().string() + "/stat");
        size_t close = stat.rfind(')');
        if (close == std::string::npos) continue;
        std::istringstream fields(stat.substr(close + 1));
        Process p{std::stoi(name), 0, 0, 0};
        if (fields >> p.state >> p.parent >> p.group) found.push_back(p);
    }
    return found;
}

std::vector<Process> children_of(int parent) {
    std::vector<Process> children;
    for (const Process& p : processes())
        if (p.parent == parent) children.push_back(p);
    return children;
}

// Zombies are skipped: they have ended and only wait for their parent to collect them.
std::vector<int> live_group_members(int group) {
    std::vector<int> members;
    for (const Process& p : processes())
        if (p.group == group && p.state != 'Z') members.push_back(p.pid);
    return members;
}

char process_state(int pid) {
    std::string stat = read_file("/proc/" + std::to_string(pid) + "/stat");
    size_t close = stat.rfind(')');
    // The state letter stands two past the last ')': in "7 (sh) S 1" the bracket is at 5 and S at
    // 7. The result is 0 when the process is gone.
    return close == std::string::npos || close + 2 >= stat.size() ? 0 : stat[close + 2];
}

}  // namespace e2e

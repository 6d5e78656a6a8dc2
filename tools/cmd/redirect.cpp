// A command's standard input and output: files, DOS's devices (NUL, CON,
// PRN and LPT1-3) and the intermediate files of a pipeline.  Output for a
// printer is spooled to a file and printed when the command has ended, so a
// builtin and a program print the same way, with the same status checks.

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>

#include "tools/cmd/messages.h"
#include "tools/cmd/shell.h"

namespace cmd {

// Swaps the interpreter's own fds 0 and 1 for a command and puts them back afterwards.
// apply_redirections opens each target in order and redirect_fd installs it, saving the original
// the first time only; undo_redirections restores both and then prints whatever was spooled for a
// printer. A Redirections must be undone once its command has ended, or the interpreter keeps the
// replaced streams. Among the open functions, -2 means a failure already reported and -1 means
// nothing to install.
static int in_force = 0;  // redirection sets applied and not yet undone

// Kept apart from -1, which marks a stream that was never replaced and that the undo must not
// touch.
static constexpr int was_closed = -2;

bool output_redirected() { return in_force > 0; }

void redirect_fd(Redirections& state, int target, int fd) {
    int& saved = state.saved[target];
    if (saved == -1) {
        // Counts sets, not streams: "sort < a > b" adds one, at its first replacement.
        if (state.saved[0] == -1 && state.saved[1] == -1) ++in_force;
        // The copy goes to 10 or above, clear of the standard descriptors, and closes on exec so
        // that programs do not inherit it.
        saved = fcntl(target, F_DUPFD_CLOEXEC, 10);
        if (saved < 0) saved = was_closed;
    }
    // When fd already is the target, closing it would throw away the stream just installed.
    if (fd != target) {
        dup2(fd, target);
        close(fd);
    }
}

int make_temp_file() {
    const char* folder = getenv("TMPDIR");
    // An empty TMPDIR counts as unset. mkostemp writes the final name over the Xs in place, so
    // name must be a buffer of its own.
    std::string name = std::string(folder != nullptr && *folder != 0 ? folder : "/tmp") + "/kavorn-cmd-XXXXXX";
    int fd = mkostemp(name.data(), O_CLOEXEC);
    // With the name gone, the file disappears when its last descriptor is closed, even if the
    // interpreter is killed.
    if (fd >= 0) unlink(name.c_str());
    return fd;
}

// The terminal for CON, or nothing when there is none (the stream stays).
static int open_console() { return tty_fd() >= 0 ? fcntl(tty_fd(), F_DUPFD_CLOEXEC, 0) : -1; }

static int open_input(const Redirection& redirection) {
    switch (device_named(redirection.target)) {
    case Device::nul: return open("/dev/null", O_RDONLY | O_CLOEXEC);
    case Device::con: return open_console();
    case Device::none: break;
    default:
        fail(message::file_not_found);  // printers give nothing to read
        return -2;
    }
    if (has_drive(redirection.target)) {
        fail(message::invalid_drive);
        return -2;
    }
    std::string path = resolve_path(redirection.target);
    int fd = is_directory(path) ? -1 : open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) fail(message::file_not_found);
    return fd < 0 ? -2 : fd;
}

static int open_output(Redirections& state, const Redirection& redirection) {
    Device device = device_named(redirection.target);
    switch (device) {
    case Device::nul: return open("/dev/null", O_WRONLY | O_CLOEXEC);
    case Device::con: return open_console();
    case Device::none: break;
    default:
        // One spool serves the whole set and the last printer named gets it: "> LPT1 > LPT2"
        // prints on LPT2.
        if (state.spool < 0) {
            state.spool = make_temp_file();
            if (state.spool < 0) {
                fail(message::file_creation_error);
                return -2;
            }
        }
        state.spool_device = device;
        // redirect_fd closes its argument, so it gets a duplicate and the spool stays open for
        // printing.
        return fcntl(state.spool, F_DUPFD_CLOEXEC, 0);
    }
    if (has_drive(redirection.target)) {
        fail(message::invalid_drive);
        return -2;
    }
    std::string path = resolve_path(redirection.target);
    int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (redirection.kind == Redirection::append ? O_APPEND : O_TRUNC);
    int fd = is_directory(path) ? -1 : open(path.c_str(), flags, 0666);
    if (fd < 0) {
        fail(errno == EACCES ? message::access_denied : message::file_creation_error);
        return -2;
    }
    return fd;
}

bool apply_redirections(Redirections& state, const std::vector<Redirection>& redirections) {
    for (const Redirection& redirection : redirections) {
        bool input = redirection.kind == Redirection::input;
        int fd = input ? open_input(redirection) : open_output(state, redirection);
        if (fd == -2) return false;
        // Every target is opened even when a later one replaces it: "> a > b" creates or empties
        // both files, and the output goes to b.
        if (fd >= 0) redirect_fd(state, input ? 0 : 1, fd);
    }
    return true;
}

static void print_spool(Redirections& state) {
    // The command wrote through a duplicate that shares this offset, so reading has to start over
    // from the beginning.
    if (lseek(state.spool, 0, SEEK_SET) != 0) return;
    char chunk[4096];
    for (;;) {
        ssize_t got = read(state.spool, chunk, sizeof chunk);
        // Ctrl+C can interrupt the read; after the retry, print_bytes sees the pending break and
        // stops.
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        if (!print_bytes(state.spool_device, std::string_view(chunk, static_cast<size_t>(got)))) break;
    }
}

void undo_redirections(Redirections& state) {
    // Taken before the loop resets both entries to -1, to match the single increment in
    // redirect_fd.
    bool counted = state.saved[0] != -1 || state.saved[1] != -1;
    for (int target = 0; target < 2; ++target) {
        int& saved = state.saved[target];
        if (saved >= 0) {
            dup2(saved, target);
            close(saved);
        } else if (saved == was_closed) {
            close(target);
        }
        saved = -1;
    }
    if (counted) --in_force;
    if (state.spool >= 0) {
        // Standard output is the interpreter's own again by now, and the command has written all
        // it will.
        print_spool(state);
        close(state.spool);
        state.spool = -1;
    }
}

}  // namespace cmd
